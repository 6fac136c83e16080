// Run-time loading of a shared library and lookup of its symbols by name.
#pragma once

#include <string>

namespace platform {

class DynLib {
 public:
  DynLib() = default;
  ~DynLib() { Close(); }
  DynLib(const DynLib&) = delete;
  DynLib& operator=(const DynLib&) = delete;

  // Loads the library at path (symbols bound now, kept local). On failure
  // returns false and leaves the loader's text in *error when given.
  bool Open(const char* path, std::string* error);
  // The address of an exported symbol, or null with the loader's text.
  void* Symbol(const char* name, std::string* error) const;
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }

 private:
  void* handle_ = nullptr;
};

}  // namespace platform
