// The parameter store's read and write callbacks, the form in which kolocore
// hands its store to kolotone, koloweave and the command resource.
#pragma once

#include <cstdint>

// Read: (store, internal id, value pointer out, element size out, type out)
// -> element count; 0 when the id has no value. The value pointer points
// into the store's own memory.
typedef int32_t (*ParamGetValueFunc)(void* store, int32_t id, void** value, int32_t* element_size,
                                     int32_t* type);

// Write: (store, internal id, values, count) -> the count stored, 0 on failure.
typedef int32_t (*ParamSetValueFunc)(void* store, int32_t id, const void* values, int32_t count);
