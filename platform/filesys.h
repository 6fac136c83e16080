// File-system status queries.
#pragma once

#include <cstdint>

namespace platform {

enum class PathKind { kNone = 0, kFile = 1, kDirectory = 2 };

// What the path names; kNone for anything but a regular file or a directory,
// and for a path that does not exist.
PathKind GetPathKind(const char* path);

// Size of a regular file in bytes, or -1 when it cannot be examined.
int64_t FileSize(const char* path);

}  // namespace platform
