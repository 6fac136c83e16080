#include "core/output/print_data_writer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "common/mwif_records.h"
#include "core/params/param_ids.h"

namespace {

void* HeapAllocate(size_t bytes, void*) { return std::malloc(bytes); }
void HeapRelease(void* block, void*) { std::free(block); }

// A record is a 32-bit little-endian size and that many bytes; a size of -1
// (or 0) is a sync mark.
constexpr size_t kRecordHead = 4;
constexpr int32_t kSyncMark = -1;
// Room for a sync mark and a one-byte record at least.
constexpr size_t kMinRingBytes = 2 * kRecordHead + 1;

void EncodeSize(int32_t size, unsigned char out[kRecordHead]) {
  uint32_t v = static_cast<uint32_t>(size);
  for (size_t i = 0; i < kRecordHead; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

int32_t DecodeSize(const unsigned char in[kRecordHead]) {
  uint32_t v = 0;
  for (size_t i = 0; i < kRecordHead; ++i) v |= static_cast<uint32_t>(in[i]) << (8 * i);
  return static_cast<int32_t>(v);
}

// The ring's counters under its lock.
struct Guard {
  explicit Guard(KOLO_LOCK* lock) : lock_(lock) { EnterLock(lock_); }
  ~Guard() { LeaveLock(lock_); }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  KOLO_LOCK* lock_;
};

}  // namespace

PrintDataWriter::RingMemory PrintDataWriter::DefaultRingMemory() {
  return RingMemory{kMegabyte, HeapAllocate, HeapRelease, nullptr};
}

PrintDataWriter::PrintDataWriter(int32_t spool_type, void* spool_function, void* user_data)
    : spool_type_(spool_type), user_(user_data) {
  switch (spool_type) {
    case KOLO_SPOOL_HALFTONE:
      halftone_ = reinterpret_cast<CallBack_Halftone>(spool_function);
      break;
    case KOLO_SPOOL_INKAMOUNT:
      ink_amount_ = reinterpret_cast<CallBack_InkAmount>(spool_function);
      break;
    case KOLO_SPOOL_PHASED:
      func_ex_ = reinterpret_cast<SPOOL_FUNC_EX>(spool_function);
      break;
    default:
      func_ = reinterpret_cast<SPOOL_FUNC>(spool_function);
      break;
  }
  if (spool_type != KOLO_SPOOL_HALFTONE && spool_type != KOLO_SPOOL_INKAMOUNT) {
    ring_.spool_type = spool_type;
    ring_.host_func = func_;
    ring_.host_func_ex = func_ex_;
    ring_.host_user = user_data;
  }
  InitLock(&ring_.lock);
}

PrintDataWriter::~PrintDataWriter() {
  StopCallbackThread();
  FreeRing();
  DeleteLock(&ring_.lock);
}

void PrintDataWriter::SetParamTable(void* table, PARAM_SET_VALUE_FUNC set_value) {
  param_table_ = table;
  param_set_ = set_value;
}

int32_t PrintDataWriter::Write(const unsigned char* data, int32_t size) {
  if (holding_) return HoldBlock(data, size);
  if (spool_type_ == KOLO_SPOOL_PHASED) return func_ex_ ? func_ex_(user_, data, size, phase_) : 0;
  return func_ ? func_(user_, data, size) : 0;
}

int32_t PrintDataWriter::HoldBlock(const unsigned char* data, int32_t size) {
  if (size < 0 || (size > 0 && !data)) return 0;
  const size_t offset = held_bytes_.size();
  try {
    held_bytes_.insert(held_bytes_.end(), data, data + size);
    held_.push_back(HeldBlock{offset, size, phase_});
  } catch (const std::bad_alloc&) {
    held_bytes_.resize(offset);
    return 0;
  }
  return 1;
}

int32_t PrintDataWriter::DeliverHeld() {
  int32_t ok = 1;
  for (const HeldBlock& block : held_) {
    const unsigned char* data = held_bytes_.data() + block.offset;
    ok = spool_type_ == KOLO_SPOOL_PHASED ? (func_ex_ ? func_ex_(user_, data, block.size, block.phase) : 0)
                                          : (func_ ? func_(user_, data, block.size) : 0);
    if (!ok) break;
  }
  // Kept for the next band: the blocks' memory is reused.
  held_.clear();
  held_bytes_.clear();
  return ok != 0 ? 1 : 0;
}

KOLO_RESULT PrintDataWriter::SetPhase(WRITER_PHASE phase) {
  phase_ = phase;
  if (!ring_.running) return KOLO_OK;
  {
    Guard g(&ring_.lock);
    if (ring_.phase == phase) return KOLO_OK;
  }
  // The consumer stamps records with the ring phase when it delivers them,
  // so the phase may change only once everything queued has gone out. A
  // failure empties the ring as well, so the new phase is taken either way.
  int32_t drained = WaitDrained(&ring_);
  {
    Guard g(&ring_.lock);
    ring_.phase = phase;
  }
  return drained ? KOLO_OK : KOLO_ERR_OUTPUT;
}

int32_t PrintDataWriter::CallHalftone(unsigned char** planes, int32_t ink_num, int32_t* ink_order,
                                      RECT_INFO* rect, int32_t bit_per_pixel,
                                      int32_t bytes_for_next_line, int32_t layer_number) {
  if (!halftone_) return 0;
  return halftone_(user_, planes, ink_num, ink_order, rect, bit_per_pixel, bytes_for_next_line,
                   layer_number);
}

int32_t PrintDataWriter::CallInkAmount(unsigned char** planes, int32_t ink_num, int32_t* ink_order,
                                       RECT_INFO* rect, int32_t bit_per_pixel,
                                       int32_t bytes_for_next_line, int32_t layer_number) {
  if (!ink_amount_) return 0;
  return ink_amount_(user_, planes, ink_num, ink_order, rect, bit_per_pixel, bytes_for_next_line,
                     layer_number);
}

KOLO_RESULT PrintDataWriter::AllocateRing(int32_t* buffer_size_mb) {
  FreeRing();
  const RingMemory& memory = ring_.memory;
  int32_t n = *buffer_size_mb;
  while (n >= 1) {
    size_t units = static_cast<size_t>(n);
    if (memory.unit_bytes > 0 && units <= SIZE_MAX / memory.unit_bytes && memory.allocate &&
        units * memory.unit_bytes >= kMinRingBytes) {
      size_t bytes = units * memory.unit_bytes;
      void* block = memory.allocate(bytes, memory.context);
      if (block) {
        ring_.base = static_cast<unsigned char*>(block);
        ring_.size = bytes;
        ring_.write_pos = ring_.read_pos = ring_.in_use = 0;
        return KOLO_OK;
      }
    }
    // A request the platform cannot meet degrades in steps, and the
    // parameter shows the size actually tried.
    n -= kRetryStepMegabytes;
    *buffer_size_mb = n;
  }
  *buffer_size_mb = 0;
  return KOLO_ERR_MEMORY;
}

void PrintDataWriter::FreeRing() {
  if (!ring_.base) return;
  if (ring_.memory.release) ring_.memory.release(ring_.base, ring_.memory.context);
  ring_.base = nullptr;
  ring_.size = ring_.write_pos = ring_.read_pos = ring_.in_use = 0;
}

void PrintDataWriter::UseHostFunctions() {
  func_ = ring_.host_func;
  func_ex_ = ring_.host_func_ex;
  user_ = ring_.host_user;
}

KOLO_RESULT PrintDataWriter::StartCallbackThread(int32_t* buffer_size_mb) {
  if (spool_type_ == KOLO_SPOOL_HALFTONE || spool_type_ == KOLO_SPOOL_INKAMOUNT) return KOLO_OK;
  if (!buffer_size_mb || *buffer_size_mb == 0) return KOLO_OK;
  // A ring still running from an earlier job is drained and stopped before
  // its memory is given up.
  if (ring_.running) {
    KOLO_RESULT stopped = StopCallbackThread();
    if (stopped != KOLO_OK) return stopped;
  }
  KOLO_RESULT r = AllocateRing(buffer_size_mb);
  if (r != KOLO_OK) return r;

  ring_.stop = 0;
  ring_.flush = 0;
  ring_.ok = 1;
  ring_.phase = phase_;
  func_ = RingSpoolFunc;
  func_ex_ = RingSpoolFuncWithPhase;
  user_ = &ring_;
  ring_.thread = THREAD_INFO{};
  ring_.thread.start_routine = CallbackThread;
  ring_.thread.argument = &ring_;
  r = StartThread(&ring_.thread);
  if (r != KOLO_OK) {
    UseHostFunctions();
    return r;
  }
  ring_.running = 1;
  return KOLO_OK;
}

int32_t PrintDataWriter::Sync() {
  if (!ring_.running) return 1;
  if (!WaitRoom(&ring_, kRecordHead)) return 0;
  unsigned char head[kRecordHead];
  EncodeSize(kSyncMark, head);
  size_t pos = ring_.write_pos;
  CopyIn(&ring_, &pos, head, kRecordHead);
  Guard g(&ring_.lock);
  ring_.write_pos = pos;
  ring_.in_use += kRecordHead;
  return 1;
}

int32_t PrintDataWriter::WaitEmpty() {
  if (!ring_.running) return 1;
  return WaitDrained(&ring_);
}

int32_t PrintDataWriter::Flush() {
  if (!ring_.running) return 1;
  {
    Guard g(&ring_.lock);
    ring_.flush = 1;
  }
  int32_t drained = WaitDrained(&ring_);
  // Served: a request left standing would change how later data is paced.
  Guard g(&ring_.lock);
  ring_.flush = 0;
  return drained;
}

KOLO_RESULT PrintDataWriter::StopCallbackThread() {
  if (!ring_.running) return KOLO_OK;
  WaitDrained(&ring_);
  {
    Guard g(&ring_.lock);
    ring_.stop = 1;
  }
  WaitThreads(&ring_.thread, 1);
  KOLO_RESULT r = CloseThreadHandles(&ring_.thread, 1);
  if (r != KOLO_OK) return r;
  ring_.running = 0;
  FreeRing();
  UseHostFunctions();
  return KOLO_OK;
}

// Producer side (the host's thread).

int32_t PrintDataWriter::RingSpoolFunc(void* ring, const unsigned char* data, int32_t size) {
  if (!ring) return 1;
  SpoolRing* r = static_cast<SpoolRing*>(ring);
  return Put(r, data, size, r->phase);
}

int32_t PrintDataWriter::RingSpoolFuncWithPhase(void* ring, const unsigned char* data, int32_t size,
                                                int32_t phase) {
  if (!ring) return 1;
  return Put(static_cast<SpoolRing*>(ring), data, size, phase);
}

int32_t PrintDataWriter::Put(SpoolRing* ring, const unsigned char* data, int32_t size,
                             int32_t direct_phase) {
  // Without a buffer the bytes go straight to the host, in the phase the
  // writer is in.
  if (!ring->base || !ring->running) return CallHost(ring, data, size, direct_phase);
  if (size < 0 || (size > 0 && !data)) return 0;
  if (size == 0) return 1;
  size_t need = static_cast<size_t>(size) + kRecordHead;
  if (need > ring->size) {
    // Too large to ever find room: delivered here once everything queued
    // before it has gone out, so order and phase stay as written.
    if (!WaitDrained(ring)) return 0;
    WRITER_PHASE phase;
    {
      Guard g(&ring->lock);
      phase = ring->phase;
    }
    return CallHost(ring, data, size, phase);
  }
  if (!WaitRoom(ring, need)) return 0;
  unsigned char head[kRecordHead];
  EncodeSize(size, head);
  // Only the producer moves the write position, and it writes only into
  // free space, so the copy runs outside the lock.
  size_t pos = ring->write_pos;
  CopyIn(ring, &pos, head, kRecordHead);
  CopyIn(ring, &pos, data, static_cast<size_t>(size));
  Guard g(&ring->lock);
  ring->write_pos = pos;
  ring->in_use += need;
  return 1;
}

int32_t PrintDataWriter::WaitRoom(SpoolRing* ring, size_t bytes) {
  for (;;) {
    size_t in_use;
    int32_t ok;
    {
      Guard g(&ring->lock);
      in_use = ring->in_use;
      ok = ring->ok;
      ring->ok = 1;
    }
    if (!ok) return 0;
    if (ring->size - in_use >= bytes) return 1;
    SleepMs(kPollMs);
  }
}

// Drained: room for the whole ring (the bytes in use never exceed its size).
int32_t PrintDataWriter::WaitDrained(SpoolRing* ring) { return WaitRoom(ring, ring->size); }

void PrintDataWriter::CopyIn(SpoolRing* ring, size_t* pos, const unsigned char* data, size_t length) {
  size_t first = ring->size - *pos;
  if (first > length) first = length;
  std::memcpy(ring->base + *pos, data, first);
  std::memcpy(ring->base, data + first, length - first);
  *pos += length;
  if (*pos >= ring->size) *pos -= ring->size;
}

void PrintDataWriter::CopyOut(const SpoolRing* ring, size_t pos, unsigned char* data, size_t length) {
  size_t first = ring->size - pos;
  if (first > length) first = length;
  std::memcpy(data, ring->base + pos, first);
  std::memcpy(data + first, ring->base, length - first);
}

// Consumer side (the callback thread).

uint32_t PrintDataWriter::CallbackThread(void* argument) {
  if (!argument) return 1;
  SpoolRing* ring = static_cast<SpoolRing*>(argument);
  for (;;) {
    size_t read_pos;
    size_t used;
    WRITER_PHASE phase;
    int32_t flush;
    {
      Guard g(&ring->lock);
      if (ring->stop) break;
      read_pos = ring->read_pos;
      used = ring->in_use;
      phase = ring->phase;
      if (used == 0) ring->flush = 0;  // served
      flush = ring->flush;
    }
    if (used > 0) Deliver(ring, read_pos, used, phase);
    // A waiting flush is served without pausing between rounds.
    if (!flush) SleepMs(kPollMs);
  }
  return 0;
}

int32_t PrintDataWriter::Deliver(SpoolRing* ring, size_t read_pos, size_t used, WRITER_PHASE phase) {
  size_t r = read_pos;
  while (used > 0) {
    if (used < kRecordHead) {
      ResetFailed(ring);
      return 0;
    }
    unsigned char head[kRecordHead];
    CopyOut(ring, r, head, kRecordHead);
    int32_t n = DecodeSize(head);
    r += kRecordHead;
    if (r >= ring->size) r -= ring->size;
    used -= kRecordHead;
    if (n == kSyncMark || n == 0) {
      Guard g(&ring->lock);
      ring->in_use -= kRecordHead;
      ring->read_pos = r;
      if (ring->stop) return 1;
      continue;
    }
    // A size that cannot be right means the ring is damaged.
    if (n < 0 || static_cast<size_t>(n) > used) {
      ResetFailed(ring);
      return 0;
    }
    size_t length = static_cast<size_t>(n);
    size_t first = ring->size - r;
    if (first > length) first = length;
    int32_t ok = CallHost(ring, ring->base + r, static_cast<int32_t>(first), phase);
    if (ok && first < length) ok = CallHost(ring, ring->base, static_cast<int32_t>(length - first), phase);
    if (!ok) {
      ResetFailed(ring);
      return 0;
    }
    r += length;
    if (r >= ring->size) r -= ring->size;
    used -= length;
    Guard g(&ring->lock);
    ring->in_use -= length + kRecordHead;
    ring->read_pos = r;
    if (ring->stop) return 1;
  }
  return 1;
}

int32_t PrintDataWriter::CallHost(SpoolRing* ring, const unsigned char* data, int32_t size,
                                  WRITER_PHASE phase) {
  if (ring->spool_type == KOLO_SPOOL_PHASED)
    return ring->host_func_ex ? ring->host_func_ex(ring->host_user, data, size, phase) : 0;
  return ring->host_func ? ring->host_func(ring->host_user, data, size) : 0;
}

void PrintDataWriter::ResetFailed(SpoolRing* ring) {
  // The queued bytes are dropped; the producer learns of the failure at its
  // next call.
  Guard g(&ring->lock);
  ring->read_pos = ring->write_pos;
  ring->in_use = 0;
  ring->ok = 0;
}

int32_t PrintDataWriter::RasterOut(const unsigned char* data, int32_t length) {
  if (length >= 2 && data && data[0] == 0x1B && data[1] == 0x69 && param_table_ && param_set_) {
    int32_t started = 1;
    // The mark is best effort: a store that refuses it does not stop output.
    param_set_(param_table_, param_id::kRasterBlockStarted, &started, 1);
  }
  return Write(data, length);
}

extern "C" int32_t MicroweaveRasterOut(void* writer, const unsigned char* data, int32_t length) {
  if (!writer) return 0;
  return static_cast<PrintDataWriter*>(writer)->RasterOut(data, length);
}

static_assert(std::is_same<decltype(&MicroweaveRasterOut), MWIF_RASTER_OUT_FUNC>::value,
              "raster-output function");
