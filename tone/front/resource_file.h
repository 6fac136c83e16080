// The halftone resources as the resource manager reads them: every engine
// resource is the byte block stored under {0x40000015, id} of a TDFF file of
// kind "JAR"; the white-print reduction table lies under {0x40000021, 0}.
// Print modes above 100000000 lay a second file over the first, named after
// the print mode ("krmc_rsp" + index + ".tdf" in the overlay folder), whose
// listed ids take precedence.
//
// Documents are opened per request; nothing stays open between requests, so
// the files may be replaced while no engine job starts.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "common/strings.h"

class CResourceBase {
 public:
  static constexpr int32_t kResourceKey = 0x40000015;

  virtual ~CResourceBase();
  // Path of the resource file (kept, not copied: the caller keeps it for the
  // object's life) and the overlay folder (may be null where unused).
  virtual KOLO_RESULT Open(const char* path, const char* folder) = 0;
  // The value {key, id} as a new block the caller gives back with Release,
  // or null when it cannot be read (*size then stays as it was).
  virtual void* Get(int32_t key, int32_t id, int32_t* size) = 0;
  void* GetById(int32_t id, int32_t* size) { return Get(kResourceKey, id, size); }
  // Frees a block of Get; null is allowed.
  virtual void Release(void* data);
  // *size := the length of {0x40000015, id}.
  virtual KOLO_RESULT GetSize(int32_t id, int32_t* size) = 0;
};

// The halftone resource file.
class CResourceFile : public CResourceBase {
 public:
  // 0x0A000000 for a null path; the folder is not used.
  KOLO_RESULT Open(const char* path, const char* folder) override;
  void* Get(int32_t key, int32_t id, int32_t* size) override;
  // 0x0C000000 when the file cannot be opened or the value not sized.
  KOLO_RESULT GetSize(int32_t id, int32_t* size) override;

  // The same reads on any file.
  static void* ReadValue(const char* path, int32_t key, int32_t id, int32_t* size);
  static KOLO_RESULT ReadSize(const char* path, int32_t id, int32_t* size);

 private:
  const char* path_ = nullptr;
};

// The ids an overlay file lists under 0x40000015.
class CResourceIdList {
 public:
  static constexpr int32_t kIdMax = 10;

  CResourceIdList();
  // Reads the list of folder/krmc_rsp<overlay>.tdf. 0x0A000000 for a null
  // folder or a path longer than 259 characters; 0x0C000000 when the file
  // cannot be read or lists more than kIdMax ids. A file without the key
  // lists none.
  KOLO_RESULT Load(const char* folder, int32_t overlay);
  bool Contains(int32_t id) const;
  int32_t Count() const { return count_; }
  int32_t Overlay() const { return overlay_; }
  const char* Path() const { return path_; }

 private:
  int32_t overlay_ = 0;
  char path_[kPathSize];
  int32_t count_ = 0;
  int32_t ids_[kIdMax];
};

// The resource file with the overlay of one print mode over it.
class CResourceOverlay : public CResourceBase {
 public:
  explicit CResourceOverlay(int32_t overlay) : overlay_(overlay) {}
  // 0x0A000000 for a null path or folder; the failures of the base file
  // and of the id list.
  KOLO_RESULT Open(const char* path, const char* folder) override;
  void* Get(int32_t key, int32_t id, int32_t* size) override;
  KOLO_RESULT GetSize(int32_t id, int32_t* size) override;

  int32_t ListedCount() const { return listed_; }
  const char* OverlayPath() const { return ids_.Path(); }

 private:
  CResourceFile base_;
  CResourceIdList ids_;
  const char* folder_ = nullptr;
  int32_t overlay_;
  int32_t listed_ = 0;
};
