/*
 * Holds the exceptions' out-of-line destructors and throws a code with its name.
 */
#include "common/exception.h"

KoloException::~KoloException() = default;
TdffException::~TdffException() = default;

void ThrowKolo(KOLO_RESULT code) { throw KoloException(code, KoloMainCodeName(code)); }
