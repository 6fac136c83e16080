// The Highway frame of a vectorised source file: the file is compiled once
// per instruction set Highway targets, and its vector code is chosen at run
// time for the machine, or skipped when the switch of common/vector_code.h
// turns the vector code off.
//
// The file defines HWY_TARGET_INCLUDE as its own path and includes this
// header in place of hwy/foreach_target.h and hwy/highway.h. Highway then
// reads the file, and with it this header, once per target, so the header
// has no include guard around the two includes. The per-target code stands
// in namespace HWY_NAMESPACE between HWY_BEFORE_NAMESPACE() and
// HWY_AFTER_NAMESPACE(); its exports and their callers under #if HWY_ONCE.
// A vector function does the part of a loop that fills whole vectors and
// returns how far it got; the caller's scalar code does the rest:
//
//   #define HWY_TARGET_INCLUDE "tone/example/double.cpp"
//   #include "common/vector_targets.h"
//   HWY_BEFORE_NAMESPACE();
//   namespace example {
//   namespace HWY_NAMESPACE {
//   int DoubleVector(const uint8_t* in, int count, uint8_t* out) { ...; return done; }
//   }  // namespace HWY_NAMESPACE
//   }  // namespace example
//   HWY_AFTER_NAMESPACE();
//   #if HWY_ONCE
//   namespace example {
//   HWY_EXPORT(DoubleVector);
//   void Double(const uint8_t* in, int count, uint8_t* out) {
//     DoubleScalar(in, KOLO_VECTOR_PART(DoubleVector, in, count, out), count, out);
//   }
//   }  // namespace example
//   #endif
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

#ifndef KOLO_COMMON_VECTOR_TARGETS_H_
#define KOLO_COMMON_VECTOR_TARGETS_H_

#include "common/vector_code.h"

// The items the machine's member of F (a per-target function exported with
// HWY_EXPORT, which returns how many of the first items it did) did with
// the arguments; 0, without calling it, when the vector code is off.
#define KOLO_VECTOR_PART(F, ...) (VectorCodeEnabled() ? HWY_DYNAMIC_DISPATCH(F)(__VA_ARGS__) : 0)

#endif  // KOLO_COMMON_VECTOR_TARGETS_H_
