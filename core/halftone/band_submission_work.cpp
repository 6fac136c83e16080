/*
 * Keeps the page's set-up for the band steps. StartPage copies the page record and resets what
 * carries over between bands; it must run before a band, as Instance, PageSlots and ReadInt all
 * read that copy.
 */
#include "core/halftone/band_submission_work.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "core/params/param_table.h"
#include "core/trace/api_trace_log.h"

BandSubmissionWork::BandSubmissionWork() {
  message_[0] = '\0';
  std::memset(shared_groups_, 0, sizeof(shared_groups_));
  std::memset(ccc_bitmaps_, 0, sizeof(ccc_bitmaps_));
  // ShareTask picks slots by rotation, so a slot carries its own number to find its instances and
  // records.
  for (int32_t i = 0; i < kBandSlotMax; ++i) slots_[i].index = i;
}

BandSubmissionWork::~BandSubmissionWork() = default;

void BandSubmissionWork::Report(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int32_t written = FormatV(message_, kMessageSize, format, args);
  va_end(args);
  if (written > 0 && page_.log != nullptr) page_.log->WriteError(message_);
}

bool BandSubmissionWork::ReadInt(int32_t id, int32_t* value) const {
  return page_.table != nullptr && page_.table->ReadFirstInt(id, value);
}

// Entries lie conversion by conversion, kBandSlotMax to each: conversion 2, slot 3 is entry 2 * 16
// + 3 = 35.
void* BandSubmissionWork::Instance(int32_t conv, int32_t slot) const {
  if (page_.instances == nullptr || conv < 0 || conv >= page_.conv_num || conv >= kBandConvMax || slot < 0 ||
      slot >= kBandSlotMax)
    return nullptr;
  return page_.instances[conv * kBandSlotMax + slot];
}

// At least 1, so the slot rotation can take it as a modulus even when thread_num is 0.
int32_t BandSubmissionWork::PageSlots() const { return std::clamp(page_.thread_num, 1, kBandSlotMax); }

const HTIF_DO_PARAM& BandSubmissionWork::WorkRecord(int32_t conv, int32_t slot) const {
  static const HTIF_DO_PARAM kNone = {};
  const size_t at = static_cast<size_t>(conv) * kBandSlotMax + static_cast<size_t>(slot);
  if (conv < 0 || slot < 0 || slot >= kBandSlotMax || at >= records_.size()) return kNone;
  return records_[at];
}

void BandSubmissionWork::StartPage(const BAND_PAGE& page) {
  page_ = page;
  first_slot_ = 0;
  held_ = 0;
  lines_done_ = 0;
  band_width_ = band_height_ = 0;
  EndPending();
  // The rounding needs the images as the page gave them, because page.images shows 16-bit input as
  // 8-bit.
  rounding_.StartPage(page.image_num, page.source_images != nullptr ? page.source_images : page.images);
  copier_.Setup(page.halftoned_bits);
}
