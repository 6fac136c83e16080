// The INI file reader: sections in square brackets, key=value lines, "//"
// comments, blanks and tabs trimmed. The static lookups parse the whole file
// anew on every call; the file is small and read only at instance creation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/status.h"

class CIniSection {
 public:
  virtual ~CIniSection();
  int32_t valid = 1;
  int32_t index = 0;  // 0, 1, 2, ... in order of appearance; 0 is the implicit first section
  std::string name;   // exactly the characters between the brackets
};

class CIniKey {
 public:
  virtual ~CIniKey();
  int32_t valid = 1;
  int32_t section_index = 0;  // the last section opened before the key
  std::string key;
  std::string value;
};

class CIniFile {
 public:
  // A line holds at most this many bytes, its terminator included.
  static constexpr int32_t kMaxLineBytes = 1024;

  CIniFile();
  virtual ~CIniFile();
  CIniFile(const CIniFile&) = delete;
  CIniFile& operator=(const CIniFile&) = delete;

  // Reads the file and fills the lists. 0x04000000 for a null path,
  // 0x06000000 when it cannot be opened, 0x09000000 when memory runs out.
  // A line of kMaxLineBytes without terminator ends the parsing there.
  KOLO_RESULT Parse(const char* path);

  // The first key of that name in the sections of that name, in file order;
  // a null section means the implicit first section (empty name).
  const CIniKey* FindKey(const char* section, const char* key) const;

  // Copies the key's value, or the default when the key is missing, cut to
  // size characters; out must hold size + 1 bytes. The length copied; 0 when
  // key, out or default is null or size is not positive.
  int32_t CopyValue(const char* section, const char* key, char* out, int32_t size,
                    const char* default_value) const;

  // CopyValue over a freshly parsed file; 0 when the file cannot be parsed.
  static int32_t GetString(const char* ini_path, const char* section, const char* key, char* out,
                           int32_t size, const char* default_value);
  // The value's decimal conversion ("12abc" gives 12), or the default when
  // the value is missing or empty.
  static int32_t GetInt(const char* ini_path, const char* section, const char* key,
                        int32_t default_value);
  // A path value: cut to size characters, double quotes removed, and a value
  // beginning with '.' resolved against the INI file's folder ("./" when the
  // INI path has no '/'). out must hold size + 1 bytes. The length of the
  // path, 0 when it is missing or when the resolved path would be longer
  // than size.
  static int32_t GetPath(const char* ini_path, const char* section, const char* key, char* out,
                         int32_t size, const char* default_value);
  // The folder of the INI file with its trailing '/'; "./" when the path
  // names no folder. Relative path values are resolved against it.
  static std::string Folder(const std::string& ini_path);

  const std::vector<std::unique_ptr<CIniSection>>& Sections() const { return sections_; }
  const std::vector<std::unique_ptr<CIniKey>>& Keys() const { return keys_; }
  const std::vector<std::string>& OtherLines() const { return other_lines_; }

 private:
  void Clear();
  void AddLine(const std::string& content);

  std::vector<std::unique_ptr<CIniSection>> sections_;
  std::vector<std::unique_ptr<CIniKey>> keys_;
  std::vector<std::string> other_lines_;
};
