#include "tdff/tdff_guard.h"

void ThrowTdff(int code) { throw TdffException(static_cast<uint32_t>(code), TdffErrorName(code)); }
