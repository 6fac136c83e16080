#include "core/params/ini_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/file.h"
#include "common/strings.h"

namespace {

constexpr char kSeparator = '/';
// A value counts only when it ends within this many characters.
constexpr size_t kMaxValueScan = 1025;
constexpr int32_t kMaxValueLength = 1024;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Trims blanks and tabs at both ends; a text made only of blanks stays as it is.
std::string TrimBlanks(const std::string& text) {
  size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  if (first == text.size()) return text;
  size_t last = text.size();
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// The name between the brackets when the content is a section line. The
// latest '[' and ']' are remembered; once both are, a ']' after the '['
// closes the name, otherwise both are forgotten.
bool SectionName(const std::string& content, std::string* name) {
  if (content.size() < 2) return false;
  size_t open = std::string::npos;
  size_t close = std::string::npos;
  for (size_t i = 0; i < content.size(); ++i) {
    if (content[i] == '[') open = i;
    if (content[i] == ']') close = i;
    if (open != std::string::npos && close != std::string::npos) {
      if (close > open) {
        *name = content.substr(open + 1, close - open - 1);
        return true;
      }
      open = close = std::string::npos;
    }
  }
  return false;
}

size_t CountOccurrences(const std::string& text, const char* pattern) {
  size_t count = 0;
  const size_t step = std::strlen(pattern);
  for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + step))
    ++count;
  return count;
}

// A value of the form "../../rest": the folder loses one level per "../" of
// the value and the text after the value's last "./" follows. The root of an
// absolute folder stays when the levels run out. A relative folder that runs
// out of levels, or whose levels to drop are themselves "." or "..", keeps
// the value unresolved behind it, so the file system walks the levels.
std::string ResolveParentValue(const std::string& folder, const std::string& value) {
  const size_t levels = CountOccurrences(value, "../");
  const std::string tail = value.substr(value.rfind("./") + 2);
  const bool absolute = folder[0] == kSeparator;
  size_t end = folder.size() - 1;  // the folder's last separator
  for (size_t level = 0; level < levels; ++level) {
    if (end == 0 && absolute) break;  // at the root
    size_t previous = end == 0 ? std::string::npos : folder.rfind(kSeparator, end - 1);
    size_t start = previous == std::string::npos ? 0 : previous + 1;
    const std::string component = folder.substr(start, end - start);
    if (component == "." || component == "..") return folder + value;
    if (previous == std::string::npos) {
      if (level + 1 < levels) return folder + value;
      return std::string(".") + kSeparator + tail;  // the current directory itself
    }
    end = previous;
  }
  return folder.substr(0, end + 1) + tail;
}

}  // namespace

CIniSection::~CIniSection() = default;
CIniKey::~CIniKey() = default;
CIniFile::CIniFile() = default;
CIniFile::~CIniFile() = default;

void CIniFile::Clear() {
  sections_.clear();
  keys_.clear();
  other_lines_.clear();
}

void CIniFile::AddLine(const std::string& line) {
  if (line.size() < 2) return;
  std::string content = line.substr(0, line.find("//"));
  content = TrimBlanks(content);

  std::string name;
  if (SectionName(content, &name)) {
    auto section = std::make_unique<CIniSection>();
    section->index = static_cast<int32_t>(sections_.size());
    section->name = name;
    sections_.push_back(std::move(section));
    return;
  }
  const size_t equals = content.find('=');
  if (equals == std::string::npos || equals == 0) {
    other_lines_.push_back(content);
    return;
  }
  auto key = std::make_unique<CIniKey>();
  key->section_index = sections_.back()->index;
  key->key = TrimBlanks(content.substr(0, equals));
  key->value = TrimBlanks(content.substr(equals + 1));
  keys_.push_back(std::move(key));
}

KOLO_RESULT CIniFile::Parse(const char* path) {
  if (!path) return KOLO_ERR_PARAM_NOT_SUPPORT;
  CFile file;
  file.Init(path, kFileModeReadBinary);
  if (!file.Open()) return KOLO_ERR_FILE_OPEN;
  try {
    Clear();
    sections_.push_back(std::make_unique<CIniSection>());
    std::string line;
    for (;;) {
      line.clear();
      int32_t count = 0;
      bool terminated = false;
      bool at_end = false;
      while (count < kMaxLineBytes) {
        unsigned char byte;
        if (file.Read(&byte, 1) != 1) {
          at_end = true;
          break;
        }
        ++count;
        if (byte == '\n' || byte == '\r') {
          terminated = true;
          break;
        }
        line.push_back(static_cast<char>(byte));
      }
      if (count == 0) break;                 // end of the file
      if (!terminated && !at_end) break;     // over-long line: the rest is ignored
      AddLine(line);
      if (at_end) break;
    }
  } catch (const std::bad_alloc&) {
    Clear();
    return KOLO_ERR_MEMORY;
  } catch (...) {
    Clear();
    return KOLO_ERR_INTERNAL;
  }
  return KOLO_OK;
}

const CIniKey* CIniFile::FindKey(const char* section, const char* key) const {
  if (!key) return nullptr;
  const char* wanted = section ? section : "";
  for (const auto& s : sections_) {
    if (s->name != wanted) continue;
    for (const auto& k : keys_)
      if (k->section_index == s->index && k->key == key) return k.get();
  }
  return nullptr;
}

int32_t CIniFile::CopyValue(const char* section, const char* key, char* out, int32_t size,
                            const char* default_value) const {
  if (!key || !out || !default_value || size <= 0) return 0;
  const CIniKey* found = FindKey(section, key);
  const char* source = found ? found->value.c_str() : default_value;
  size_t length = strnlen(source, kMaxValueScan);
  if (length == kMaxValueScan) length = 0;
  length = std::min(length, static_cast<size_t>(size));
  std::memcpy(out, source, length);
  out[length] = '\0';
  return static_cast<int32_t>(length);
}

int32_t CIniFile::GetString(const char* ini_path, const char* section, const char* key, char* out,
                            int32_t size, const char* default_value) {
  if (!ini_path) return 0;
  CIniFile ini;
  if (ini.Parse(ini_path) != KOLO_OK) return 0;
  return ini.CopyValue(section, key, out, size, default_value);
}

int32_t CIniFile::GetInt(const char* ini_path, const char* section, const char* key,
                         int32_t default_value) {
  char text[kPathSize];
  if (GetString(ini_path, section, key, text, kPathSize - 1, "") > 0) return StrToInt(text);
  return default_value;
}

int32_t CIniFile::GetPath(const char* ini_path, const char* section, const char* key, char* out,
                          int32_t size, const char* default_value) {
  if (!out || size <= 0) return 0;
  out[0] = '\0';
  int32_t ini_length = 0;
  if (!ini_path || StrLength(ini_path, &ini_length, size) != 0) return 0;

  // No value is longer than a line, so this buffer holds any cut.
  char raw[kMaxValueLength + 1];
  const int32_t raw_length =
      GetString(ini_path, section, key, raw, std::min(size, kMaxValueLength), default_value);
  if (raw_length <= 0) return 0;

  try {
    std::string value(raw, static_cast<size_t>(raw_length));
    if (value[0] == '"') {
      value.erase(0, 1);
      value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
    }
    std::string path;
    if (!value.empty() && value[0] == '.') {
      const std::string folder = CIniFile::Folder(std::string(ini_path, static_cast<size_t>(ini_length)));
      if (value.compare(0, 2, "./") == 0)
        path = folder + value.substr(2);
      else if (value.compare(0, 3, "../") == 0)
        path = ResolveParentValue(folder, value);
      else
        path = value.substr(1);
      if (path.size() > static_cast<size_t>(size)) return 0;
    } else {
      path = value;
    }
    std::memcpy(out, path.data(), path.size());
    out[path.size()] = '\0';
    return static_cast<int32_t>(path.size());
  } catch (...) {
    out[0] = '\0';
    return 0;
  }
}

std::string CIniFile::Folder(const std::string& ini_path) {
  const size_t last = ini_path.rfind(kSeparator);
  if (last == std::string::npos) return std::string(".") + kSeparator;
  return ini_path.substr(0, last + 1);
}
