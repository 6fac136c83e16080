// The one way output leaves kolocore: the host's spool function in the form
// its spool type asks for, the raster callbacks of spool types 2 and 3, and,
// when a spool buffer is configured, a ring buffer drained into the spool
// function by a callback thread while the host's thread goes on rendering.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/param_callbacks.h"
#include "common/status.h"
#include "common/threads.h"
#include "kolo/kolocore.h"

class PrintDataWriter {
 public:
  // Where the ring's bytes come from. The ring holds N units for a buffer
  // size parameter of N; tests inject a small unit and failing allocators.
  struct RingMemory {
    size_t unit_bytes;
    void* (*allocate)(size_t bytes, void* context);  // null when refused
    void (*release)(void* block, void* context);
    void* context;
  };
  static constexpr size_t kMegabyte = size_t{1} << 20;
  static constexpr int32_t kRetryStepMegabytes = 50;
  static constexpr uint32_t kPollMs = 20;
  static RingMemory DefaultRingMemory();

  // The spool function is stored by type: 3 CallBack_Halftone,
  // 2 CallBack_InkAmount, 1 SPOOL_FUNC_EX, any other SPOOL_FUNC.
  PrintDataWriter(int32_t spool_type, void* spool_function, void* user_data);
  virtual ~PrintDataWriter();
  PrintDataWriter(const PrintDataWriter&) = delete;
  PrintDataWriter& operator=(const PrintDataWriter&) = delete;

  // The parameter table that receives the raster-block mark, through a write
  // callback so that the store or the table behind it can serve it.
  void SetParamTable(void* table, PARAM_SET_VALUE_FUNC set_value);
  // Takes effect at the next StartCallbackThread.
  void SetRingMemory(const RingMemory& memory) { ring_.memory = memory; }

  int32_t SpoolType() const { return spool_type_; }
  WRITER_PHASE Phase() const { return phase_; }

  // Hands bytes to the current spool function; its result (nonzero success).
  int32_t Write(const unsigned char* data, int32_t size);
  // The phase of what is written next. With the ring running it first waits
  // until the ring is empty, so queued bytes keep the phase they were written
  // in; 0x0D000000 when the callback thread reported a failure meanwhile.
  KOLO_RESULT SetPhase(WRITER_PHASE phase);

  // MicroweaveRasterOut's work: marks a raster block (ESC 'i') in the
  // parameter table, then writes.
  int32_t RasterOut(const unsigned char* data, int32_t length);

  // The raster callbacks of spool types 3 and 2, with the host's user data
  // first; 0 when the writer has no such callback.
  int32_t CallHalftone(unsigned char** planes, int32_t ink_num, int32_t* ink_order, RECT_INFO* rect,
                       int32_t bit_per_pixel, int32_t bytes_for_next_line, int32_t layer_number);
  int32_t CallInkAmount(unsigned char** planes, int32_t ink_num, int32_t* ink_order, RECT_INFO* rect,
                        int32_t bit_per_pixel, int32_t bytes_for_next_line, int32_t layer_number);

  // Allocates a ring of *buffer_size_mb units (dropping 50 at a time when the
  // memory is refused, and storing the size used back) and starts the
  // callback thread. 0 and nothing done for spool types 2 and 3, a null
  // pointer or a value 0; 0x09000000 when no ring could be had (the value
  // becomes 0); the thread start's status when it cannot start (output then
  // goes directly to the host).
  KOLO_RESULT StartCallbackThread(int32_t* buffer_size_mb);
  // Puts a sync mark. 1, or 0 once after the callback thread failed.
  int32_t Sync();
  // Waits until the ring is empty. 1, or 0 once after the callback thread
  // failed. Without a running ring 1 at once.
  int32_t WaitEmpty();
  // Asks the callback thread to deliver at once and waits until the ring is
  // empty; nothing queued is dropped.
  int32_t Flush();
  // Delivers what is queued, stops the thread, frees the ring and gives the
  // host's functions back. 0, or the thread close status (the ring is kept).
  KOLO_RESULT StopCallbackThread();
  bool IsCallbackThreadRunning() const { return ring_.running != 0; }

  // While held, and the ring is not running, written bytes wait in the
  // writer instead of reaching the host: a band written out on another
  // thread leaves the host's spool function to the host's thread.
  // DeliverHeld, on the host's thread, hands them over in the order and
  // phase they were written: 1, or 0 when the host refused a block (the
  // blocks after it are dropped, and none is delivered twice). With the
  // ring running, writes go into the ring as always.
  void Hold(bool on) { holding_ = on && ring_.running == 0; }
  int32_t DeliverHeld();

 private:
  struct SpoolRing {
    int32_t spool_type = 0;
    SPOOL_FUNC host_func = nullptr;
    SPOOL_FUNC_EX host_func_ex = nullptr;
    void* host_user = nullptr;
    unsigned char* base = nullptr;  // null: no ring
    size_t size = 0;
    size_t write_pos = 0;  // offsets from base
    size_t in_use = 0;
    size_t read_pos = 0;
    THREAD_INFO thread = {};
    int32_t stop = 0;
    int32_t running = 0;  // touched by the host's thread only
    int32_t flush = 0;
    int32_t ok = 1;
    WRITER_PHASE phase = 0;
    KOLO_LOCK lock;
    RingMemory memory = DefaultRingMemory();
  };

  static int32_t RingSpoolFunc(void* ring, const unsigned char* data, int32_t size);
  static int32_t RingSpoolFuncWithPhase(void* ring, const unsigned char* data, int32_t size,
                                        int32_t phase);
  static uint32_t CallbackThread(void* ring);
  static int32_t Put(SpoolRing* ring, const unsigned char* data, int32_t size, int32_t phase);
  static int32_t Deliver(SpoolRing* ring, size_t read_pos, size_t used, WRITER_PHASE phase);
  static int32_t CallHost(SpoolRing* ring, const unsigned char* data, int32_t size, WRITER_PHASE phase);
  static int32_t WaitRoom(SpoolRing* ring, size_t bytes);
  static int32_t WaitDrained(SpoolRing* ring);
  static void ResetFailed(SpoolRing* ring);
  static void CopyIn(SpoolRing* ring, size_t* pos, const unsigned char* data, size_t length);
  static void CopyOut(const SpoolRing* ring, size_t pos, unsigned char* data, size_t length);
  KOLO_RESULT AllocateRing(int32_t* buffer_size_mb);
  void FreeRing();
  void UseHostFunctions();

  int32_t spool_type_;
  SPOOL_FUNC func_ = nullptr;
  SPOOL_FUNC_EX func_ex_ = nullptr;
  CallBack_InkAmount ink_amount_ = nullptr;
  CallBack_Halftone halftone_ = nullptr;
  void* user_ = nullptr;
  void* param_table_ = nullptr;
  PARAM_SET_VALUE_FUNC param_set_ = nullptr;
  WRITER_PHASE phase_ = 0;
  SpoolRing ring_;

  struct HeldBlock {
    size_t offset;  // in held_bytes_
    int32_t size;
    WRITER_PHASE phase;
  };
  int32_t HoldBlock(const unsigned char* data, int32_t size);
  bool holding_ = false;
  std::vector<unsigned char> held_bytes_;
  std::vector<HeldBlock> held_;
};

// The raster-output function handed to koloweave: forwards its bytes to the
// writer and marks in the parameter table when a raster block (ESC 'i')
// starts. 0 for a null writer.
extern "C" int32_t MicroweaveRasterOut(void* writer, const unsigned char* data, int32_t length);
