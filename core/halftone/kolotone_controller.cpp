/*
 * Keeps the table of kolotone instances by conversion and worker slot and carries them through job
 * start, page end and termination. LoadModule sets the bound flag that guards the library calls
 * made here. A null table entry means no instance, and the loops over the table skip it. Band
 * calls pass on to the band work object, whose line count EndPage takes over to carry the vertical
 * numbering from page to page.
 */
#include "core/halftone/kolotone_controller.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>

#include "core/page/prt_info_set.h"
#include "core/params/param_ids.h"
#include "core/params/param_store.h"
#include "core/params/param_table.h"
#include "core/trace/api_trace_log.h"

namespace {

constexpr int32_t kParamImageDumpFolder = param_id::kIniPathIB;  // 299, "IB"
constexpr int32_t kParamLayerOffset = 0x630;                     // 1584

}  // namespace


// The loops over instances rely on null handles from the start, before any page has been set up.
KolotoneController::KolotoneController(DumpFactory make_dump) : make_dump_(std::move(make_dump)) {
  std::memset(instances_, 0, sizeof(instances_));
  std::memset(band_ink_dumps_, 0, sizeof(band_ink_dumps_));
  std::memset(ink_all_, 0, sizeof(ink_all_));
  std::memset(output_inks_, 0, sizeof(output_inks_));
  std::memset(head_inks_, 0, sizeof(head_inks_));
  std::memset(images_, 0, sizeof(images_));
  std::memset(image_codes_, 0, sizeof(image_codes_));
  std::memset(is16_, 0, sizeof(is16_));
  std::memset(bytes16_, 0, sizeof(bytes16_));
  std::memset(layers_, 0, sizeof(layers_));
  std::memset(ccc_images_, 0, sizeof(ccc_images_));
  std::memset(ccc_bitmaps_, 0, sizeof(ccc_bitmaps_));
  std::memset(slot_messages_, 0, sizeof(slot_messages_));
  std::memset(message_, 0, sizeof(message_));
}

// After an earlier Teardown the table is empty and the bound flag is off, so no instance is
// terminated twice.
KolotoneController::~KolotoneController() { Teardown(); }

void KolotoneController::SetParamTable(CParamTable* table, CParamStore* store) {
  table_ = table;
  store_ = store;
  // The gate hands the same store to the instances after the first, so it must change together
  // with store_.
  gate_.store = store;
}

void KolotoneController::Report(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The text is built in the one shared message buffer, so this is for the host's thread only. A
  // negative result from formatting is not logged.
  const int32_t written = FormatV(message_, kMessageSize, format, args);
  va_end(args);
  if (written >= 0 && log_ != nullptr) log_->WriteError(message_);
}

bool KolotoneController::HasValue(int32_t id) const {
  const PARAM_ENTRY* entry = store_ != nullptr ? store_->FindEntry(id) : nullptr;
  // An entry that exists but holds no values counts as absent.
  return entry != nullptr && entry->count > 0 && entry->values != nullptr;
}

void* KolotoneController::Instance(int32_t conv, int32_t slot) const {
  if (conv < 0 || conv >= kConvMax || slot < 0 || slot >= kSlotMax) return nullptr;
  return instances_[conv][slot];
}

// The bound is the page's image count, not the array size, since entries past it do not belong to
// the page.
bool KolotoneController::Is16Bit(int32_t image) const { return image >= 0 && image < image_num_ && is16_[image]; }

int32_t KolotoneController::Bytes16(int32_t image) const {
  return image >= 0 && image < image_num_ ? bytes16_[image] : 0;
}

bool KolotoneController::HeadInk(int32_t group, int32_t k) const {
  return group >= 0 && group < kGroupMax && k >= 0 && k < kInkMax && head_inks_[group][k] != 0;
}

int32_t KolotoneController::LayerValue(int32_t conv) const {
  return conv >= 0 && conv < page_conv_num_ ? layers_[conv] : 0;
}

char* KolotoneController::SlotMessageBuffer(int32_t slot) {
  return slot >= 0 && slot < kSlotMax ? slot_messages_[slot] : nullptr;
}

// ---------------------------------------------------------------------------
// Library and job

KOLO_RESULT KolotoneController::LoadModule() {
  // Cleared before loading, so that after a failed load Functions() answers null and SubmitBand
  // and RunThreads refuse to work.
  bound_ = false;
  const KOLO_RESULT result = LoadHalftoneModule(store_, log_, &library_);
  bound_ = result == KOLO_OK;
  return result;
}

KOLO_RESULT KolotoneController::StartJob() {
  instances_started_ = 0;
  // The dumps follow the presence of a value for the dump folder, read anew for each job.
  dumps_on_ = HasValue(kParamImageDumpFolder);
  for (int32_t c = 0; c < kConvMax; ++c) {
    // Writers are made only once a job asks for dumps; one that cannot be
    // made leaves that conversion without dump.
    if (!ink_dumps_[c] && dumps_on_ && make_dump_) ink_dumps_[c] = make_dump_();
    // Writers of an earlier job are kept, so they must be switched off explicitly when this job
    // wants no dumps.
    if (ink_dumps_[c]) ink_dumps_[c]->Enable(dumps_on_ ? 1 : 0);
  }
  return KOLO_OK;
}

KOLO_RESULT KolotoneController::StartRepeatMode() {
  // The flag is set even when storing the offset fails. It stays set until TerminateInstances
  // reaches its end.
  repeat_ = 1;
  return StoreLayerOffset(0);
}

KOLO_RESULT KolotoneController::StoreLayerOffset(int32_t value) {
  // Without a parameter table nothing is stored and the caller gets an internal error.
  if (table_ == nullptr) return KOLO_ERR_INTERNAL;
  return table_->SetValue(kParamLayerOffset, &value, 1, 0);
}

// ---------------------------------------------------------------------------
// Instances and dumps of the page

KOLO_RESULT KolotoneController::ResetPositions() {
  // The library must be bound here, which EndPage checks before calling.
  const HTIF_FUNCTIONS& f = library_->Functions();
  for (int32_t c = 0; c < page_conv_num_; ++c)
    for (int32_t j = 0; j < kSlotMax; ++j) {
      if (instances_[c][j] == nullptr) continue;
      const KOLO_RESULT r = f.SetVPosition(instances_[c][j], 0);
      // The halftone category is merged into the library's code, so the caller can tell where the
      // failure came from. The first failure ends the loop.
      if (r != KOLO_OK) return r | KOLO_CAT_HALFTONE;
    }
  return KOLO_OK;
}

KOLO_RESULT KolotoneController::OpenInkDumps(const CPRTInfoSet& job) {
  if (!dumps_on_) return KOLO_OK;
  const char* prefix = log_ != nullptr ? log_->GetImageDumpPrefix() : "";
  for (int32_t c = 0; c < page_conv_num_; ++c) {
    // Slot 0 stands for the conversion: without that instance, or without a writer, the conversion
    // has no dump.
    if (instances_[c][0] == nullptr || !ink_dumps_[c]) continue;
    const int32_t m = job.Convs()[c].image_index;
    if (m < 0 || m >= image_num_) continue;
    const IMAGE_INFO& image = job.Images()[m];
    // Ink amounts are 8 bits a pixel, or 16 where kolotone's ink lines hold
    // two bytes a pixel (the gray table's amounts): two lines of one ink.
    int32_t size = 0;
    // Two lines are asked for, so at a width of 1000 the answer is about 2000 bytes for 8-bit
    // amounts and at least 4000 for 16-bit ones. A failed query counts as size 0 and gives 8 bits.
    if (library_->Functions().GetInkBufferSize(instances_[c][0], &size, 2, 1) != KOLO_OK) size = 0;
    // The width test keeps an image of width 0 at 8 bits, since any size would reach 4 times 0.
    const int32_t bits = image.image_size_x > 0 && size >= 4 * static_cast<int64_t>(image.image_size_x) ? 16 : 8;
    char name[32];
    Format(name, sizeof(name), "INK[%d]", c);
    if (ink_dumps_[c]->OpenInkPage(prefix, name, image.image_res_x, image.image_res_y, image.image_size_x,
                                   image.image_size_y, ink_all_num_, ink_all_, c, bits) != KOLO_OK) {
      Report("Fail [Debug] file open()\n");
      return KOLO_ERR_OUTPUT;
    }
  }
  return KOLO_OK;
}

KOLO_RESULT KolotoneController::GetInkOrder(int32_t* ink_num, int32_t* ink_codes, uint8_t* order) {
  if (ink_num == nullptr || ink_codes == nullptr || order == nullptr) return KOLO_ERR_PARAM;
  // The list of output inks is empty until a page has been set up, and there is no order to give
  // before that.
  if (output_ink_num_ == 0) return KOLO_ERR_INTERNAL;
  if (!bound_) return KOLO_ERR_INTERNAL;
  int32_t count = 0;
  unsigned char* bytes = nullptr;
  const KOLO_RESULT r = library_->Functions().GetInkOrder(instances_[0][0], &count, &bytes);
  if (r != KOLO_OK) {
    Report("Can't get ink order\n");
    return r;
  }
  // kolotone gives one byte per ink of the full ink set; each output ink
  // takes the byte of its position there.
  const int32_t known = bytes != nullptr ? std::min(count, ink_all_num_) : 0;
  for (int32_t i = 0; i < output_ink_num_; ++i) {
    // With a full set of 1, 2, 3, 4, bytes of 3, 0, 1, 2 and output inks 2 and 4, the order is 0
    // and 2. An ink not found leaves the caller's byte as it was.
    const int32_t* at = std::find(ink_all_, ink_all_ + known, output_inks_[i]);
    if (at != ink_all_ + known) order[i] = bytes[at - ink_all_];
  }
  *ink_num = output_ink_num_;
  std::copy(output_inks_, output_inks_ + output_ink_num_, ink_codes);
  return KOLO_OK;
}

// ---------------------------------------------------------------------------
// Page and job end

KOLO_RESULT KolotoneController::EndPage() {
  if (!bound_) return KOLO_ERR_INTERNAL;
  lines_done_ = band_.LinesDone();
  if (continuation_ == 0) {
    line_offset_ = 0;
    lines_done_ = 0;
    const KOLO_RESULT r = ResetPositions();
    if (r != KOLO_OK) return r;
  } else {
    // The next page's rows continue the numbering.
    line_offset_ += lines_done_;
    lines_done_ = 0;
  }
  // A failing instance does not stop the others from ending their page, and the first failure is
  // the one answered.
  KOLO_RESULT first = KOLO_OK;
  for (int32_t c = 0; c < page_conv_num_; ++c)
    for (int32_t j = 0; j < kSlotMax; ++j) {
      if (instances_[c][j] == nullptr) continue;
      const KOLO_RESULT r = library_->Functions().EndPage(instances_[c][j]);
      if (r != KOLO_OK && first == KOLO_OK) first = r | KOLO_CAT_HALFTONE;
    }
  return first;
}

KOLO_RESULT KolotoneController::TerminateInstances() {
  // The workers' threads end with the job; no band runs now.
  KOLO_RESULT recorded = pool_.Stop();
  for (int32_t c = 0; c < kConvMax; ++c)
    for (int32_t j = 0; j < kSlotMax; ++j) {
      line_offset_ = 0;
      lines_done_ = 0;
      // A reference into the table, so clearing it below empties the entry itself.
      void*& handle = instances_[c][j];
      if (handle == nullptr || !bound_) continue;
      const HTIF_FUNCTIONS& f = library_->Functions();
      // With continuation EndPage did not reset the vertical positions, so it is done here before
      // the instance goes.
      if (continuation_ != 0) {
        const KOLO_RESULT r = f.SetVPosition(handle, 0);
        if (r != KOLO_OK && recorded == KOLO_OK) recorded = r | KOLO_CAT_HALFTONE;
      }
      const KOLO_RESULT r = f.Terminate(handle, 0);
      // The instance is gone whatever kolotone answers.
      handle = nullptr;
      if (r != KOLO_OK && recorded == KOLO_OK) return r | KOLO_CAT_HALFTONE;
    }
  repeat_ = 0;
  return recorded;
}

KOLO_RESULT KolotoneController::Teardown() {
  // The threads stop before the instances and the library they work with are released.
  pool_.Stop();
  for (int32_t c = 0; c < kConvMax; ++c)
    for (int32_t j = 0; j < kSlotMax; ++j) {
      // Results are ignored, as teardown goes on regardless. This must come before the library is
      // released, because Terminate is one of its entry points.
      if (instances_[c][j] != nullptr && bound_) library_->Functions().Terminate(instances_[c][j], 0);
      instances_[c][j] = nullptr;
    }
  // Cleared before the library goes, because Functions() follows library_ whenever this flag is
  // set.
  bound_ = false;
  library_.reset();
  return KOLO_OK;
}

// ---------------------------------------------------------------------------
// Band work

KOLO_RESULT KolotoneController::SubmitBand(const BAND_AREA* areas, int32_t area_num, BANDBMP_INFO2* bitmaps,
                                           int32_t bitmap_num, const IMAGE_INFO* images, int32_t image_num,
                                           int32_t conv_num) {
  // The band work calls kolotone through the bound entry points, so no band is accepted without
  // them.
  if (!bound_) return KOLO_ERR_INTERNAL;
  return band_.SubmitBand(areas, area_num, bitmaps, bitmap_num, images, image_num, conv_num);
}

KOLO_RESULT KolotoneController::RunThreads() { return bound_ ? band_.RunThreads() : KOLO_ERR_INTERNAL; }

KOLO_RESULT KolotoneController::GetOutput(BAND_OUTPUT_COUNTS* counts, RECT_INFO* rects, HEAD_RASTER_INFO* heads,
                                          INK_RASTER_INFO* inks) {
  return band_.GetOutput(counts, rects, heads, inks);
}

// Unlike SubmitBand and RunThreads, this answers success when no library is bound.
KOLO_RESULT KolotoneController::Remaind() { return bound_ ? band_.Remaind() : KOLO_OK; }

std::unique_ptr<HalftoneController> NewKolotoneController(KolotoneController::DumpFactory make_dump) {
  // Running out of memory is reported as a null pointer instead of an exception, so the caller
  // must test the result.
  try {
    return std::unique_ptr<HalftoneController>(new KolotoneController(std::move(make_dump)));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
