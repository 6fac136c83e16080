// The workers: each slot halftones its share step by step on its own
// kolotone instances, on the caller's thread or on threads of their own.
#include "core/halftone/band_submission_work.h"

#include <algorithm>
#include <cstring>

#include "core/halftone/band_work_checks.h"
#include "core/halftone/worker_pool.h"
#include "core/trace/raster_dump.h"

using namespace band_work;

// Gives each conversion its bytes per ink line before the first step: the buffer's line over all
// inks, divided by the ink count and, for a split conversion, by the heads. A 4000-byte line of 4
// inks gives 1000, or 500 when split over 2 heads. out_ink_num must not be 0.
KOLO_RESULT BandSubmissionWork::LineSizes(Slot& slot, void* fallback) {
  for (int32_t c = 0; c < conv_num_; ++c) {
    void* instance = Instance(c, slot.index);
    if (instance == nullptr) instance = fallback;
    int32_t split = 0;
    int32_t heads = 1;
    const KOLO_RESULT r = page_.functions->GetMsshtInfo(instance, &split, &heads);
    if (r != KOLO_OK) return r | KOLO_CAT_HALFTONE;
    int32_t line = Convs()[static_cast<size_t>(c)].line / page_.convs[c].out_ink_num;
    if (split != 0 && heads > 0) line /= heads;
    slot.conv_line[c] = line;
  }
  const int32_t groups = std::clamp(page_.group_num, 1, kBandGroupMax);
  for (int32_t h = 0; h < groups; ++h) {
    // Group rasters run in the reverse order of the page's groups: with 3 groups, raster 0 takes
    // its line size from group 2. A group without a usable first conversion starts at 0 until
    // MergeStep sets its size.
    const OUTGROUP& group = page_.groups[groups - 1 - h];
    const int32_t c0 = group.use_conv_num > 0 && group.p_use_conv_index != nullptr ? group.p_use_conv_index[0] : -1;
    slot.group_line[h] = c0 >= 0 && c0 < conv_num_ ? slot.conv_line[c0] : 0;
  }
  return KOLO_OK;
}

KOLO_RESULT BandSubmissionWork::Step(Slot& slot, int32_t conv, HTIF_DO_OUTPUT& out) {
  void* instance = Instance(conv, slot.index);
  const HTIF_DO_PARAM& rec = records_[static_cast<size_t>(conv) * kBandSlotMax + static_cast<size_t>(slot.index)];
  const HTIF_FUNCTIONS& f = *page_.functions;
  const KOLO_RESULT r = page_.spool_type == kSpoolInkAmount ? f.DoConvertColor(instance, &rec, &out)
                                                            : f.DoHalftone(instance, &rec, &out);
  if (r != KOLO_OK) return r | KOLO_CAT_HALFTONE;
  const int32_t buffer_line = Convs()[static_cast<size_t>(conv)].line / page_.convs[conv].out_ink_num;
  // The descriptor is checked against the buffer's full line before its sizes are used, because
  // Work turns conv_line into the next step's output address. A step without lines leaves the size
  // in use as it was.
  if (!FitsConv(conv, out, buffer_line)) return KOLO_ERR_INTERNAL | KOLO_CAT_HALFTONE;
  if (out.outputLineNum > 0) slot.conv_line[conv] = out.outputLineSize / out.inkNum;
  return KOLO_OK;
}

// The conversions' lines of a step into the slot's group rasters, and the
// slot's count of lines.
KOLO_RESULT BandSubmissionWork::MergeStep(Slot& slot, int32_t group_num) {
  const KOLO_RESULT r = Merge(slot.convs.data(), slot.conv_line, slot.groups);
  if (r != KOLO_OK) return r | KOLO_CAT_HALFTONE;
  for (int32_t h = 0; h < group_num; ++h)
    if (slot.groups[h].inkNum > 0) slot.group_line[h] = slot.groups[h].outputLineSize / slot.groups[h].inkNum;
  const HTIF_DO_OUTPUT& first = slot.convs[0];
  // Conversion 0 speaks for all conversions: its first vPos marks where the slot's output begins,
  // and its line count moves every conversion's next output address.
  if (slot.first_vpos < 0) slot.first_vpos = first.vPos;
  slot.lines += first.outputLineNum;
  return KOLO_OK;
}

KOLO_RESULT BandSubmissionWork::CopyWork(Slot& slot) {
  const int32_t k = slot.index;
  const int32_t group_num = std::clamp(page_.group_num, 1, kBandGroupMax);
  const int64_t at = slot.base;
  for (int32_t h = 0; h < group_num; ++h)
    slot.groups[h].outputData = shared_groups_[h].outputData + at * slot.group_line[h];
  for (int32_t c = 0; c < conv_num_; ++c) {
    const size_t index = static_cast<size_t>(c) * kBandSlotMax + static_cast<size_t>(k);
    const int32_t m = page_.convs[c].image_index;
    if (m < 0 || m >= page_.image_num) return KOLO_ERR_INTERNAL;
    HTIF_DO_OUTPUT& out = slot.convs[static_cast<size_t>(c)];
    out.outputData = Convs()[static_cast<size_t>(c)].bytes.data() + at * slot.conv_line[c];
    // The last count passed is the room left below the slot's base, so a share cannot run past the
    // end of the band buffers.
    const KOLO_RESULT r = copier_.CopyShare(records_[index], page_.images[m], page_.convs[c], share_rows_[index],
                                            slot.conv_line[c], static_cast<int32_t>(buffer_lines_ - at), &out);
    if (r != KOLO_OK) return r;
  }
  // With no rows there is nothing to merge, and first_vpos stays -1, as Work set it.
  if (slot.convs[0].outputLineNum == 0) return KOLO_OK;
  return MergeStep(slot, group_num);
}

KOLO_RESULT BandSubmissionWork::Work(Slot& slot) {
  slot.first_vpos = -1;
  slot.lines = 0;
  slot.ran = true;
  const int32_t k = slot.index;
  for (int32_t c = 0; c < conv_num_; ++c)
    if (Instance(c, k) == nullptr) return KOLO_ERR_INTERNAL;
  // Each worker starts from private copies of the shared descriptors, so slots running side by
  // side do not overwrite each other's line counts and addresses.
  std::copy(shared_convs_.begin(), shared_convs_.begin() + conv_num_, slot.convs.begin());
  std::memcpy(slot.groups, shared_groups_, sizeof(slot.groups));
  KOLO_RESULT r = LineSizes(slot, Instance(0, k));
  if (r != KOLO_OK) return r;
  if (page_.halftoned_bits != 0) return CopyWork(slot);

  const HTIF_DO_PARAM& rec0 = records_[static_cast<size_t>(k)];
  const int32_t group_num = std::clamp(page_.group_num, 1, kBandGroupMax);
  const int32_t step_lines = page_.lines_per_step;
  // Enough calls for the share, a line held back from the band before and
  // the call that reports the share used up.
  const int64_t max_steps = static_cast<int64_t>(rec0.height) * rec0.yExpand + step_lines + 1;
  // The bound ends the loop even if lines keep coming: 100 rows at yExpand 2 with 8 lines a step
  // allow at most 200 + 8 + 1 = 209 calls.
  for (int64_t step = 0; step < max_steps; ++step) {
    const int64_t at = static_cast<int64_t>(slot.base) + slot.lines;
    if (at + step_lines > buffer_lines_) return KOLO_ERR_INTERNAL | KOLO_CAT_HALFTONE;
    for (int32_t h = 0; h < group_num; ++h)
      slot.groups[h].outputData = shared_groups_[h].outputData + at * slot.group_line[h];
    bool ended = false;
    for (int32_t c = 0; c < conv_num_; ++c) {
      HTIF_DO_OUTPUT& out = slot.convs[static_cast<size_t>(c)];
      out.outputData = Convs()[static_cast<size_t>(c)].bytes.data() + at * slot.conv_line[c];
      r = Step(slot, c, out);
      if (r != KOLO_OK) return r;
      if (page_.spool_type == kSpoolInkAmount) {
        // For ink amounts, the first conversion without lines ends the share and the conversions
        // after it are not called. Otherwise every conversion gets its call and conversion 0
        // decides below.
        if (out.outputLineNum == 0) {
          ended = true;
          break;
        }
        RasterDumpWriter* dump = page_.ink_dumps != nullptr ? page_.ink_dumps[c] : nullptr;
        if (dump != nullptr) {
          // A conversion's dump is shared by all slots, so its writes must not overlap.
          // active_lock_ is set only while several shares run on the pool.
          EnterLock(active_lock_);
          const KOLO_RESULT d = dump->WriteInkLines(out.outputData, out.vPos, slot.conv_line[c], out.outputLineNum,
                                                    out.inkNum, out.inkOffset);
          LeaveLock(active_lock_);
          if (d != KOLO_OK) return d;
        }
      }
    }
    // Leaving before the merge keeps the empty last call out of the slot's line count.
    if (ended || slot.convs[0].outputLineNum == 0) break;
    if ((r = MergeStep(slot, group_num)) != KOLO_OK) return r;
  }
  return KOLO_OK;
}

void BandSubmissionWork::ShareTask(void* work, int32_t share) {
  BandSubmissionWork* self = static_cast<BandSubmissionWork*>(work);
  // Shares go round the slots from first_slot_: with 4 slots and first slot 3, share 2 runs on
  // slot (3 + 2) % 4 = 1. The result stays in the slot until all shares are done.
  Slot& slot = self->slots_[(self->first_slot_ + share) % self->PageSlots()];
  slot.result = self->Work(slot);
}

// Needs the share count, slot records and buffers of the band to be in place. The line bases are
// set for all slots before a worker starts, and MergeSlots runs only when every share has
// succeeded.
KOLO_RESULT BandSubmissionWork::RunThreads() {
  const int32_t n = band_threads_;
  if (n < 1) {
    Report(" Thread num <= 0\n");
    return KOLO_ERR_PARAM;
  }
  if (band_width_ <= 0 || band_height_ <= 0 || page_.functions == nullptr) return KOLO_ERR_INTERNAL;

  // Line bases: each share's rows start where the shares before it end; a
  // line held back goes first, before the first share's own rows.
  for (int32_t t = 0; t < n; ++t) {
    Slot& slot = slots_[(first_slot_ + t) % PageSlots()];
    const HTIF_DO_PARAM& rec = records_[static_cast<size_t>(slot.index)];
    int64_t base = static_cast<int64_t>(expansion_) * (static_cast<int64_t>(rec.yOffset) - clip_top_);
    if (t > 0 && base > 0) base += held_;
    if (base < 0 || base > buffer_lines_) return KOLO_ERR_INTERNAL;
    slot.base = static_cast<int32_t>(base);
  }

  // A single share runs right here, without pool or lock.
  if (n == 1) {
    Slot& slot = slots_[first_slot_ % PageSlots()];
    slot.result = Work(slot);
    if (slot.result != KOLO_OK) {
      Report("Halftone process error\n");
      return slot.result;
    }
    MergeSlots();
    return KOLO_OK;
  }

  // The shares run on the pool's threads, which stay for the job; the
  // caller's thread takes a share too.
  if (page_.pool == nullptr) return KOLO_ERR_INTERNAL;
  // Reserved before the lock is made, so a failure here leaves no lock to delete.
  const KOLO_RESULT started = page_.pool->Reserve(n - 1);
  if (started != KOLO_OK) return started;
  if (!InitLock(&lock_)) return KOLO_ERR_MEMORY;
  active_lock_ = &lock_;
  for (int32_t t = 0; t < n; ++t) slots_[(first_slot_ + t) % PageSlots()].result = KOLO_OK;
  page_.pool->Run(n, n, &BandSubmissionWork::ShareTask, this);
  // Cleared before the lock goes, so that a later band with one share does not reach a deleted
  // lock.
  active_lock_ = nullptr;
  DeleteLock(&lock_);
  // Read in share order, so the error returned is that of the earliest failed share, whichever
  // worker finished first.
  for (int32_t t = 0; t < n; ++t) {
    const Slot& slot = slots_[(first_slot_ + t) % PageSlots()];
    if (slot.result != KOLO_OK) {
      Report("Halftone process error\n");
      return slot.result;
    }
  }
  MergeSlots();
  return KOLO_OK;
}
