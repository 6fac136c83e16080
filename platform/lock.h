// A critical section: initialise, enter, leave, delete.
#pragma once

#include <mutex>
#include <new>

namespace platform {

// Storage for a lock whose life the owner runs with Init and Delete, as the
// owner's record may be created without constructors.
class CriticalSection {
 public:
  bool Init();
  void Delete();
  bool Enter();
  void Leave();
  bool IsInitialised() const { return live_; }

 private:
  alignas(std::mutex) unsigned char storage_[sizeof(std::mutex)] = {};
  bool live_ = false;
  std::mutex* mutex() { return std::launder(reinterpret_cast<std::mutex*>(storage_)); }
};

// RAII holder for a section that may be null (then it does nothing).
class SectionGuard {
 public:
  explicit SectionGuard(CriticalSection* section) : section_(section) {
    if (section_) section_->Enter();
  }
  ~SectionGuard() {
    if (section_) section_->Leave();
  }
  SectionGuard(const SectionGuard&) = delete;
  SectionGuard& operator=(const SectionGuard&) = delete;

 private:
  CriticalSection* section_;
};

}  // namespace platform
