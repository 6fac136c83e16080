/*
 * Answers both queries with stat, which follows symbolic links, so a link is reported as its
 * target and a dangling one as nonexistent.
 */
#include "platform/filesys.h"

#include <sys/stat.h>

namespace platform {

PathKind GetPathKind(const char* path) {
  if (!path || !*path) return PathKind::kNone;
  struct stat st;
  if (stat(path, &st) != 0) return PathKind::kNone;
  if (S_ISDIR(st.st_mode)) return PathKind::kDirectory;
  if (S_ISREG(st.st_mode)) return PathKind::kFile;
  return PathKind::kNone;
}

int64_t FileSize(const char* path) {
  if (!path || !*path) return -1;
  struct stat st;
  // Directories and devices also give -1, while an empty file gives 0.
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

}  // namespace platform
