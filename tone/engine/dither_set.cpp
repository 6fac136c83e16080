#include "tone/engine/dither_set.h"

#include "tone/engine/resource_provider.h"

int32_t DitherSet_GetSharePolicy(int32_t kind) {
  // Colour and dot resources may differ between the planes; ink resources,
  // matrices and origins must be the first plane's.
  static const int32_t kPolicy[] = {0, 1, 1, 0, 0, 0, 0, 0};
  return kind >= kResKindIndex && kind <= kResKindOrigins ? kPolicy[kind] : -1;
}
