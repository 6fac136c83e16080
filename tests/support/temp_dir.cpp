/*
 * Makes a folder with a name of its own under the system's temporary folder and deletes the whole
 * tree when the object goes. The file helpers beside it answer missing files and folders with an
 * empty result or false, while a folder that cannot be created or a file that cannot be opened for
 * writing throws.
 */
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace kolo_test {

namespace {
// Atomic, so folders made on several threads of one process still get different numbers.
std::atomic<unsigned> g_counter{0};
}

TempDir::TempDir() {
  std::random_device random;
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::ostringstream name;
    name << "kolo_test_" << std::hex << random() << "_" << g_counter++;
    fs::path candidate = base / name.str();
    std::error_code error;
    // For a name that is already taken this returns false, and the next attempt draws a new one.
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code error;
  // Restores permissions that a test took away, so everything goes.
  for (auto it = fs::recursive_directory_iterator(path_, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(path_, error);
}

std::string TempDir::File(const std::string& name) const { return path_ + "/" + name; }

std::array<char, 260> TempDir::PathBuffer() const {
  std::array<char, 260> buffer = {};
  // Copies at most 259 characters, so the last byte stays zero and a longer path is cut.
  path_.copy(buffer.data(), buffer.size() - 1);
  return buffer;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file reads the same as an empty one; Exists tells them apart.
  if (!in) return std::string();
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool Exists(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error);
}

std::vector<std::string> ListDir(const std::string& path) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(path, error))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, so tests could not compare the list unsorted.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kolo_test
