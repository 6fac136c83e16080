// Status-code helpers shared by the three libraries.
#pragma once

#include <cstdint>

#include "kolo/kolo_result.h"

constexpr KOLO_RESULT KOLO_OK = 0;

constexpr KOLO_RESULT KoloMainCode(KOLO_RESULT code) { return code & KOLO_MAIN_MASK; }
constexpr KOLO_RESULT KoloCategory(KOLO_RESULT code) { return code & KOLO_CATEGORY_MASK; }
constexpr KOLO_RESULT KoloDetail(KOLO_RESULT code) { return code & KOLO_DETAIL_MASK; }

// Folds a data-file library code into a status code: the TDFF code stays in
// the detail, the category becomes 0x60, the main code follows the code's
// high byte. 0 stays 0.
KOLO_RESULT FoldTdffCode(uint32_t tdff_code);

// The name of a status code's main code ("KOLO_ERR_MEMORY"); the text that
// KoloException carries. Unknown main codes give "KOLO_ERR_INTERNAL".
const char* KoloMainCodeName(KOLO_RESULT code);
