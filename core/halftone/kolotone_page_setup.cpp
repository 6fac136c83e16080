// Page set-up: the thread count, the output ink list and its groups, the
// images as kolotone receives them, the layer values, then the instances,
// their page start and the band work's page.
#include "core/halftone/kolotone_controller.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/halftone/halftone_layers.h"
#include "core/page/prt_info_set.h"
#include "core/params/param_ids.h"
#include "core/params/param_table.h"

namespace {

// Read by ReadThreadCount. A table without this value gives one worker.
constexpr int32_t kParamThreadNum = param_id::kThreadNum;              // 289, "HT_ThreadNum"
constexpr int32_t kParamInkSetAll = KRIDS32_PRT_INKSET_ALL;            // 786
constexpr int32_t kParamLayerCount = param_id::kOutGroupCount;         // 791, one-pass layers
constexpr int32_t kParamLayerReverse = param_id::kOnePassLayerSelect;  // 1044
constexpr int32_t kParamLayerBase = 0x618;                             // 1560
constexpr int32_t kParamLayerModulus = 0x623;                          // 1571
constexpr int32_t kParamLayerShift = 0x62F;                            // 1583
constexpr int32_t kParamLayerOffset = 0x630;                           // 1584
constexpr int32_t kParamBitsPerColor = IDS32_H_PRT_BIT_P_COLOR;        // 1568
// An image of this data type is given at the printer's resolution and takes
// the print mode's full ink set.
constexpr int32_t kDataTypeFullInkSet = 7;

}  // namespace

// Turns exceptions into status codes, so none leaves this call. CreateInstances grows two vectors
// on the way, and a failed allocation there comes back as KOLO_ERR_MEMORY.
KOLO_RESULT KolotoneController::SetupPage(CPRTInfoSet* job_info, int32_t banner_mode) {
  try {
    return SetupPageSteps(job_info, banner_mode);
  } catch (const std::bad_alloc&) {
    return KOLO_ERR_MEMORY;
  } catch (...) {
    return KOLO_ERR_INTERNAL;
  }
}

KOLO_RESULT KolotoneController::SetupPageSteps(CPRTInfoSet* job_info, int32_t banner_mode) {
  // A null argument keeps the record set earlier. The check below fails if neither call supplied
  // one.
  if (job_info != nullptr) job_info_ = job_info;
  if (!bound_ || table_ == nullptr || store_ == nullptr || job_info_ == nullptr) return KOLO_ERR_INTERNAL;
  const CPRTInfoSet& job = *job_info_;
  if (job.BaseInfo() == nullptr || job.Convs() == nullptr || job.Images() == nullptr) return KOLO_ERR_PARAM;
  const HTIF_FUNCTIONS& f = library_->Functions();

  // The thread count comes first because CreateInstances sizes its tasks as conversions times
  // threads. CopyImages also has to run before it, since the initialisation records point at
  // images_ and carry image_num_.
  KOLO_RESULT r = ReadThreadCount();
  if (r != KOLO_OK) return r;
  if ((r = BuildOutputInks(job)) != KOLO_OK) return r;
  if ((r = CopyImages(job)) != KOLO_OK) return r;
  // In repeat mode the banner mode is ignored and the page counts as a fresh one, so the line
  // counters below are reset.
  continuation_ = repeat_ != 0 ? 0 : banner_mode;
  if ((r = CreateInstances(job)) != KOLO_OK) return r;
  if ((r = StartInstancePages()) != KOLO_OK) return r;

  int32_t lines = 0;
  // One instance answers for the whole page: its line count becomes the step for the rest as well.
  if ((r = f.GetProcessLine(instances_[0][0], &lines)) != KOLO_OK) return r;
  // Band heights are rounded to whole steps: a step must hold a line.
  if (lines < 1) return KOLO_ERR_INTERNAL | KOLO_CAT_HALFTONE;
  lines_per_step_ = lines;

  // A page that continues the one before skips this block and keeps its line offset, line count
  // and positions.
  if (continuation_ == 0) {
    line_offset_ = 0;
    lines_done_ = 0;
    if ((r = ResetPositions()) != KOLO_OK) return r;
  }

  // Input that is already halftoned is copied by the band work at the
  // printer's bits per colour, so that value must be there.
  halftoned_bits_ = 0;
  for (int32_t i = 0; i < image_num_; ++i) {
    if (images_[i].data_type != KOLO_HALFTONE_DIRECT) continue;
    if (!table_->ReadFirstInt(kParamBitsPerColor, &halftoned_bits_)) return KOLO_ERR_INTERNAL;
    break;
  }

  // ComputeLayers has just stored the offset at which its layers ended. Outside repeat mode that
  // is replaced by 0; in repeat mode the test stops early and the stored offset stays.
  if (repeat_ == 0 && (r = StoreLayerOffset(0)) != KOLO_OK) return r;

  const BASE_INFO& base = *job.BaseInfo();
  ccc_num_ = 0;
  if (base.p_color_conv_ch_info != nullptr)
    for (int32_t i = 0; i < std::min(base.color_conv_ch_info_num, kConvMax); ++i)
      ccc_images_[ccc_num_++] = base.p_color_conv_ch_info[i].image_index;
  std::memset(ccc_bitmaps_, 0, sizeof(ccc_bitmaps_));

  instances_started_ = 1;
  first_slot_ = 0;
  // The dump status is returned only after StartBandWork, so a dump that fails to open still
  // leaves the band work with its page.
  r = OpenInkDumps(job);
  StartBandWork(job);
  return r;
}

void KolotoneController::StartBandWork(const CPRTInfoSet& job) {
  // Plain pointers for the band work; ink_dumps_ keeps the ownership.
  for (int32_t c = 0; c < kConvMax; ++c) band_ink_dumps_[c] = ink_dumps_[c].get();
  // The record is local, but it carries pointers into this controller and the job record, so those
  // have to stay in place while the band work uses them.
  BAND_PAGE page = {};
  page.functions = &library_->Functions();
  page.instances = &instances_[0][0];
  page.conv_num = page_conv_num_;
  page.convs = job.Convs();
  page.image_num = image_num_;
  page.images = images_;
  page.source_images = job.Images();
  page.group_num = job.GroupCount();
  page.groups = job.Groups();
  page.output_ink_num = output_ink_num_;
  page.output_inks = output_inks_;
  // Handed over flat: group g starts at g times the declared row length of head_inks_, not at g
  // times output_ink_num_.
  page.head_inks = &head_inks_[0][0];
  page.thread_num = thread_num_;
  page.lines_per_step = lines_per_step_;
  page.spool_type = job.SpoolType();
  page.continuation = continuation_;
  page.line_offset = line_offset_;
  page.ccc_num = ccc_num_;
  page.ccc_images = ccc_images_;
  page.ink_dumps = band_ink_dumps_;
  page.halftoned_bits = halftoned_bits_;
  page.table = table_;
  page.log = log_;
  page.pool = &pool_;
  band_.StartPage(page);
}

KOLO_RESULT KolotoneController::ReadThreadCount() {
  int32_t threads = 1;
  // A missing value means one worker, whereas a stored 0 or negative value is refused below.
  if (!table_->ReadFirstInt(kParamThreadNum, &threads)) threads = 1;
  // The slot arrays hold kSlotMax workers; no worker means no instance to
  // halftone with.
  if (threads <= 0) {
    Report(" Thread num <= 0\n");
    return KOLO_ERR_PARAM;
  }
  thread_num_ = std::min(threads, kSlotMax);
  return KOLO_OK;
}

// Builds the page's ink list, then marks which of its inks each group prints. Without a full-set
// image the list follows the groups, and inside a group the job's ink order, with no code twice.
// Job inks 1, 2, 3, 4 with group codes {3, 1} and {4, 3} give 1, 3, 4.
KOLO_RESULT KolotoneController::BuildOutputInks(const CPRTInfoSet& job) {
  // Goes in as the room in ink_all_ and comes back as the number of inks, so it is checked before
  // it bounds a loop.
  int32_t count = kInkMax;
  if (table_->GetValue(kParamInkSetAll, ink_all_, &count, 0) != KOLO_OK || count < 0 || count > kInkMax) {
    ink_all_num_ = 0;
    Report("PrintModeIndex resource file(KRIDS32_PRT_INKSET_ALL) is wrong. \n");
    return KOLO_ERR_INTERNAL;
  }
  ink_all_num_ = count;

  bool full_set = false;
  // Limited here because CopyImages, which refuses too many images, runs later.
  const int32_t image_num = std::min(job.ImageCount(), kImageMax);
  for (int32_t i = 0; i < image_num; ++i)
    if (job.Images()[i].data_type == kDataTypeFullInkSet) full_set = true;

  output_ink_num_ = 0;
  auto listed = [this](int32_t code) {
    return std::find(output_inks_, output_inks_ + output_ink_num_, code) != output_inks_ + output_ink_num_;
  };
  if (full_set) {
    std::copy(ink_all_, ink_all_ + ink_all_num_, output_inks_);
    output_ink_num_ = ink_all_num_;
  } else {
    const int32_t group_num = std::min(job.GroupCount(), kGroupMax);
    const int32_t set_num = std::min(job.OutputInkCount(), kInkMax);
    for (int32_t g = 0; g < group_num; ++g) {
      const OUTGROUP& group = job.Groups()[g];
      if (group.p_out_ink_code == nullptr) continue;
      const int32_t* codes = group.p_out_ink_code;
      const int32_t num = std::min(group.out_ink_num, kInkMax);
      for (int32_t k = 0; k < set_num && output_ink_num_ < kInkMax; ++k) {
        const int32_t code = job.OutputInks()[k];
        // A negative ink count is taken as 0, which makes the searched range empty.
        if (std::find(codes, codes + std::max(num, 0), code) != codes + std::max(num, 0) && !listed(code))
          output_inks_[output_ink_num_++] = code;
      }
    }
  }

  std::memset(head_inks_, 0, sizeof(head_inks_));
  const int32_t group_num = std::min(job.GroupCount(), kGroupMax);
  for (int32_t g = 0; g < group_num; ++g) {
    // The flags follow the order of ink_all_, the columns of head_inks_ that of output_inks_, so
    // the ink code links the two. With ink_all_ 5, 6, 7 and output_inks_ 7, 5, a flag at j = 2
    // sets column 0.
    const int32_t* flags = job.GroupInkFlags(g);
    for (int32_t j = 0; j < ink_all_num_; ++j) {
      if (flags[j] != 1) continue;
      const int32_t* at = std::find(output_inks_, output_inks_ + output_ink_num_, ink_all_[j]);
      if (at != output_inks_ + output_ink_num_) head_inks_[g][at - output_inks_] = 1;
    }
  }
  return KOLO_OK;
}

KOLO_RESULT KolotoneController::CopyImages(const CPRTInfoSet& job) {
  if (job.ImageCount() < 0 || job.ImageCount() > kImageMax) return KOLO_ERR_PARAM_OUTRANGE;
  image_num_ = job.ImageCount();
  for (int32_t i = 0; i < image_num_; ++i) {
    const IMAGE_INFO& source = job.Images()[i];
    IMAGE_INFO& image = images_[i];
    // The controller works on its own copy because fields are changed below. The channel codes are
    // copied too, and the pointer is redirected to them, so the copy does not lean on the source's
    // array.
    image = source;
    const int32_t channels = std::clamp(source.data_ch_num, 0, kInkMax);
    std::memset(image_codes_[i], 0, sizeof(image_codes_[i]));
    if (source.p_data_ch_code != nullptr) std::copy(source.p_data_ch_code, source.p_data_ch_code + channels, image_codes_[i]);
    image.p_data_ch_code = image_codes_[i];
    // kolotone takes 8-bit samples only: a 16-bit image reaches it as the
    // pixel-interleaved 8-bit copy the band work makes of it.
    const bool wide = source.data_type >= -4 && source.data_type <= -1;
    is16_[i] = wide ? 1 : 0;
    bytes16_[i] = wide ? static_cast<int16_t>(source.bytes_for_next_pixel) : 0;
    if (wide) {
      // Type -3 with 3 channels and 6 bytes per pixel becomes type 3 with 3 bytes per pixel.
      // bytes16_ keeps the 6.
      image.data_type = -source.data_type;
      image.bytes_for_next_pixel = source.data_ch_num;
    }
  }
  return KOLO_OK;
}

// Fills layers_, one value per conversion, and stores the offset where they end. CreateInstances
// must have set page_conv_num_ before.
KOLO_RESULT KolotoneController::ComputeLayers(const CPRTInfoSet& job) {
  HT_LAYER_SETTINGS s = {};
  bool have = table_->ReadFirstInt(kParamLayerBase, &s.base) && table_->ReadFirstInt(kParamLayerModulus, &s.modulus) &&
              table_->ReadFirstInt(kParamLayerShift, &s.shift) && table_->ReadFirstInt(kParamLayerOffset, &s.offset) &&
              table_->ReadFirstInt(kParamLayerCount, &s.layer_count);
  // With one layer the reverse setting is not read and stays 0, so a table without it is accepted.
  if (have && s.layer_count > 1) have = table_->ReadFirstInt(kParamLayerReverse, &s.reverse);
  if (!have) return KOLO_ERR_PARAM_OUTRANGE;
  const BASE_INFO& base = *job.BaseInfo();
  const int32_t group_num = std::clamp(base.out_group_info_num, 0, std::min(job.GroupCount(), kGroupMax));
  int32_t next = 0;
  const KOLO_RESULT r = ComputeLayerValues(job.Groups(), group_num, page_conv_num_, s, layers_, &next);
  if (r != KOLO_OK) return r;
  return StoreLayerOffset(next);
}
