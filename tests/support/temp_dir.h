// A fresh temporary folder per test, removed with everything in it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace kolo_test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, without a trailing '/'.
  const std::string& Path() const { return path_; }
  // Path() + "/" + name.
  std::string File(const std::string& name) const;
  // Path() in a writable 260-character buffer, the form the logger's folder
  // calls take (they trim the text in place).
  std::array<char, 260> PathBuffer() const;

 private:
  std::string path_;
};

// A test fixture that owns one temporary folder.
class TempDirTest : public ::testing::Test {
 protected:
  const TempDir& Dir() const { return dir_; }
  std::string File(const std::string& name) const { return dir_.File(name); }

 private:
  TempDir dir_;
};

// Whole-file helpers; Write creates or replaces the file.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
// The names in a folder, sorted.
std::vector<std::string> ListDir(const std::string& path);

}  // namespace kolo_test
