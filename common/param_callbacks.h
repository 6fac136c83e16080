// The parameter store's read and write callbacks as kolocore hands them to
// kolotone and koloweave. The three libraries compile this one header so the
// function types stay identical on both sides of the boundary.
#ifndef KOLO_COMMON_PARAM_CALLBACKS_H
#define KOLO_COMMON_PARAM_CALLBACKS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Reads parameter `id` of `store` in place. Returns the element count (0 when
// the parameter has no value or the id is unknown) and writes a pointer to the
// store's own value, the element size in bytes and the parameter type. The
// pointer stays valid until the store reallocates or frees that value; the
// caller may write through it without changing count or capacity.
typedef int32_t (*PARAM_GET_VALUE_FUNC)(void* store, int32_t id, void** value,
                                        int32_t* element_size, int32_t* type);

// Stores `count` elements at `values` into parameter `id` of `store`, with the
// value checks but without the access check. Returns the count given on
// success, 0 on failure.
typedef int32_t (*PARAM_SET_VALUE_FUNC)(void* store, int32_t id, const void* values,
                                        int32_t count);

#ifdef __cplusplus
}
#endif

#endif  // KOLO_COMMON_PARAM_CALLBACKS_H
