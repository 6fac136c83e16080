// The one switch of the vector code. Every vectorised loop asks it before it
// takes its vector path: KOLO_NOSIMD in the environment, set to anything but
// "" or "0", makes them all take their scalar path instead, which gives the
// same bytes (a test switch: the tests run both). Read at the first question
// and kept for the life of the process.
#pragma once

#include <cstdlib>
#include <cstring>

inline bool VectorCodeEnabled() {
  static const bool enabled = [] {
    const char* off = std::getenv("KOLO_NOSIMD");
    return off == nullptr || *off == '\0' || std::strcmp(off, "0") == 0;
  }();
  return enabled;
}
