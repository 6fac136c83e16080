/*
 * Fills the constant tables that pair an ink count with its kernels, and picks two kernels out of
 * one of them. Row templates name the kernels for each N at compile time, and the macros string
 * the rows together. Each table closes with kTableEnd, and the lookup walks to that row, so a
 * table without it would be read past its last element. No kernel is called here; the caller gets
 * pointers.
 */
#include "tone/engine/executors/kernel_tables.h"

#include "tone/kernels/cmyk_kernels.h"
#include "tone/kernels/rgb_kernels.h"

// A slot with this kernel is not null, so a lookup that lands on it returns 0 and the pair simply
// does nothing.
void NullKernel(const LUT_PAIR*, const void*, QCE_LINE_BUF*, uint32_t, int32_t, int32_t, int32_t, const uint8_t***,
                const uint8_t**, int32_t, int32_t, int32_t) {}

namespace {

constexpr KERNEL_SET_ROW kTableEnd = {-1, nullptr, nullptr, nullptr};

// The ink count still matches, but the null slots make the lookup return 1.
template <int N>
constexpr KERNEL_SET_ROW EmptyRow() {
  return {N, nullptr, nullptr, nullptr};
}
// Every CMYK row, from the table's option: the tag tables name the
// tag-block kernel in the row and block slots; only the options without
// tags and white clearing have a half-width kernel.
template <class Option, int N>
constexpr KERNEL_SET_ROW CmykRow() {
  // Tags are tested first, so an option with both flags gets the tag-block layout. The branches
  // not taken are not instantiated, so the half-width shape is never built for options with tags
  // or white clearing.
  if constexpr (Option::kTagNodes) {
    return {N, &CmykBlockShape<Option, N>, &CmykBlockShape<Option, N>, NullKernel};
  } else if constexpr (Option::kWhiteClear) {
    return {N, &CmykRowShape<Option, N>, &CmykBlockShape<Option, N>, NullKernel};
  } else {
    return {N, &CmykRowShape<Option, N>, &CmykBlockShape<Option, N>, &CmykHalfWidthShape<Option, N>};
  }
}
template <int N>
constexpr KERNEL_SET_ROW RgbRow() {
  return {N, RgbRowKernel<N>, RgbBlockKernel<N>, RgbHalfWidthKernel<N>};
}
template <int N>
constexpr KERNEL_SET_ROW RgbLimitRow() {
  return {N, RgbLimitRowKernel<N>, RgbLimitBlockKernel<N>, RgbLimitHalfWidthKernel<N>};
}
template <int N>
constexpr KERNEL_SET_ROW RgbWPrintRow() {
  return {N, RgbWPrintRowKernel<N>, RgbWPrintBlockKernel<N>, NullKernel};
}
template <int N>
constexpr KERNEL_SET_ROW RgbTagRow() {
  return {N, RgbTagBlockKernel<N>, RgbTagBlockKernel<N>, NullKernel};
}
template <int N>
constexpr KERNEL_SET_ROW RgbLimitTagRow() {
  return {N, RgbLimitTagBlockKernel<N>, RgbLimitTagBlockKernel<N>, NullKernel};
}

}  // namespace

// One row per ink count 4 to 12, from a row template.
#define KOLO_ROWS_4_TO_12(Row) Row<4>(), Row<5>(), Row<6>(), Row<7>(), Row<8>(), Row<9>(), Row<10>(), Row<11>(), Row<12>()
#define KOLO_CMYK_TABLE(Option)                                                                                   \
  {                                                                                                               \
    CmykRow<Option, 4>(), CmykRow<Option, 5>(), CmykRow<Option, 6>(), CmykRow<Option, 7>(), CmykRow<Option, 8>(), \
        CmykRow<Option, 9>(), CmykRow<Option, 10>(), CmykRow<Option, 11>(), CmykRow<Option, 12>(), kTableEnd      \
  }

// Ink counts 2 and 3 have no row, so a lookup for them returns 1.
const KERNEL_SET_ROW RgbKernels[] = {RgbRow<1>(), KOLO_ROWS_4_TO_12(RgbRow), kTableEnd};
const KERNEL_SET_ROW RgbLimitKernels[] = {EmptyRow<1>(), KOLO_ROWS_4_TO_12(RgbLimitRow), kTableEnd};
const KERNEL_SET_ROW RgbWPrintKernels[] = {RgbWPrintRow<1>(), KOLO_ROWS_4_TO_12(RgbWPrintRow), kTableEnd};
const KERNEL_SET_ROW RgbTagKernels[] = {RgbTagRow<1>(), KOLO_ROWS_4_TO_12(RgbTagRow), kTableEnd};
const KERNEL_SET_ROW RgbLimitTagKernels[] = {EmptyRow<1>(), KOLO_ROWS_4_TO_12(RgbLimitTagRow), kTableEnd};

const KERNEL_SET_ROW CmykKernels[] = KOLO_CMYK_TABLE(CmykPlain);
const KERNEL_SET_ROW CmykLimitKernels[] = KOLO_CMYK_TABLE(CmykLimit);
const KERNEL_SET_ROW CmykWhiteClearKernels[] = KOLO_CMYK_TABLE(CmykWhiteClear);
const KERNEL_SET_ROW CmykWhiteClearLimitKernels[] = KOLO_CMYK_TABLE(CmykWhiteClearLimit);
const KERNEL_SET_ROW CmykTagKernels[] = KOLO_CMYK_TABLE(CmykTag);
const KERNEL_SET_ROW CmykLimitTagKernels[] = KOLO_CMYK_TABLE(CmykLimitTag);
const KERNEL_SET_ROW CmykWhiteClearTagKernels[] = KOLO_CMYK_TABLE(CmykWhiteClearTag);
const KERNEL_SET_ROW CmykWhiteClearLimitTagKernels[] = KOLO_CMYK_TABLE(CmykWhiteClearLimitTag);

int32_t KernelTable_Lookup(const KERNEL_SET_ROW* table, int32_t ink_count, int32_t factor, KERNEL_PAIR* pair) {
  if (pair == nullptr) return 1;
  // Cleared before the table is checked, so a failed lookup leaves no kernel from an earlier one.
  pair->slot[0] = nullptr;
  pair->slot[1] = nullptr;
  if (table == nullptr) return 1;
  for (const KERNEL_SET_ROW* row = table; row->ink_count != -1; ++row) {
    if (row->ink_count != ink_count) continue;
    // This test comes before the parity test because a fraction can be even: 0x18000 would
    // otherwise get the block and row kernels. 0x10000 itself is not above the limit and counts as
    // even.
    if (factor > 0x10000) {
      pair->slot[0] = pair->slot[1] = row->half_width;
    } else if (factor & 1) {
      pair->slot[0] = pair->slot[1] = row->block;
    } else {
      pair->slot[0] = row->block;
      pair->slot[1] = row->row;
    }
    return pair->slot[0] != nullptr && pair->slot[1] != nullptr ? 0 : 1;
  }
  return 1;
}

int32_t GetRgbGridNodes() {
  return kRgbGridNodes;
}

int32_t GetCmykGridNodes() {
  return kCmykGridNodes;
}
