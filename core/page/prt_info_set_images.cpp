// Page validation, images: the checks of the page's images and their
// channel maps.
#include "core/page/prt_info_set.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/page/prt_info_set_helpers.h"
#include "core/params/param_store.h"
#include "core/params/param_table.h"
#include "core/pmi/pm_info_reader.h"
#include "kolo/kolocore.h"

using namespace prt_info;

// The images.
KOLO_RESULT CPRTInfoSet::CheckImages(int32_t n, const IMAGE_INFO* images, const Limits& limits) {
  const int32_t image_max = static_cast<int32_t>(
      std::min<int64_t>(static_cast<int64_t>(limits.image_max) + limits.ccc_max, kRecordMax));
  if (n < 1) {
    Fail("image_info_num(%d) >= 1\n", n);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  if (n > image_max) {
    Fail("image_info_num (%d) > support_image_index_max (%d)\n", n, image_max);
    return KOLO_ERR_PARAM_OUTRANGE;
  }

  halftone_direct_ = 0;
  bool any_direct = false;
  for (int32_t i = 0; i < n; ++i) any_direct = any_direct || images[i].data_type == KOLO_HALFTONE_DIRECT;
  if (any_direct) {
    for (int32_t i = 0; i < n; ++i) {
      if (images[i].data_type != KOLO_HALFTONE_DIRECT) {
        Fail("IMAGE_INFO[i] data_type is not KOLO_HALFTONE_DIRECT\n");
        return KOLO_ERR_PARAM_NOT_SUPPORT;
      }
    }
    int32_t bits = 0;
    if (!table_->ReadFirstInt(IDS32_H_PRT_BIT_P_COLOR, &bits)) {
      Fail("Can't get IDS32_H_PRT_BIT_P_COLOR value\n");
      return KOLO_ERR_INTERNAL;
    }
    if (bits == 1 && images[0].bytes_for_next_pixel != KOLO_HALFTONE_1BIT_PER_PIXEL) {
      Fail("IMAGE_INFO[0] bytes_for_next_pixel(%d) != KOLO_HALFTONE_1BIT_PER_PIXEL\n",
           images[0].bytes_for_next_pixel);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (bits == 2 && images[0].bytes_for_next_pixel != KOLO_HALFTONE_2BIT_PER_PIXEL) {
      Fail("IMAGE_INFO[0] bytes_for_next_pixel(%d) != KOLO_HALFTONE_2BIT_PER_PIXEL\n",
           images[0].bytes_for_next_pixel);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    int32_t res_x = 0;
    int32_t res_y = 0;
    if (!table_->ReadFirstInt(KRIDS32_PRT_RES_X, &res_x)) {
      Fail("Can't get KRIDS32_PRT_RES_X value\n");
      return KOLO_ERR_INTERNAL;
    }
    if (!table_->ReadFirstInt(KRIDS32_PRT_RES_y, &res_y)) {
      Fail("Can't get KRIDS32_PRT_RES_y value\n");
      return KOLO_ERR_INTERNAL;
    }
    if (images[0].image_res_x != res_x || images[0].image_res_y != res_y) {
      Fail("Resolution of IMAGE_INFO[0] (%dx%d) is not supported\n", images[0].image_res_x,
           images[0].image_res_y);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (images[0].image_size_x <= 0) {
      Fail("IMAGE_INFO[0] image_size_x (%d) <= 0\n", images[0].image_size_x);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (images[0].image_size_y <= 0) {
      Fail("IMAGE_INFO[0] image_size_y (%d) <= 0\n", images[0].image_size_y);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    halftone_direct_ = 1;
  }

  ccc_images_.clear();
  for (int32_t i = 0; i < n; ++i) {
    if (!images[i].p_data_ch_code) {
      Fail("IMAGE_INFO[%d].p_data_ch_code = KR_NULL\n", i);
      return KOLO_ERR_PARAM_NOT_SUPPORT;
    }
    // Channel counts above the limit are refused below; no more codes than
    // that are read here.
    const int32_t codes = std::min(images[i].data_ch_num, kInkMax);
    if (Contains(images[i].p_data_ch_code, codes, KOLO_CH_CCC)) {
      if (images[i].data_ch_num != 1) {
        Fail("IMAGE_INFO[%d].data_ch_num of color_convert_channel_info > 1\n", i);
        return KOLO_ERR_PARAM_NOT_SUPPORT;
      }
      ccc_images_.push_back(i);
    }
  }
  if (n == 1 && ccc_images_.size() == 1) {
    Fail("(not support)image_info_num = 1, ccc only\n");
    return KOLO_ERR_PARAM_NOT_SUPPORT;
  }
  if (static_cast<int32_t>(ccc_images_.size()) > limits.ccc_max) {
    Fail("ccc_num (%d) > %d\n", static_cast<int32_t>(ccc_images_.size()), limits.ccc_max);
    return KOLO_ERR_PARAM_OUTRANGE;
  }

  bool seen_sub_type = false;
  for (int32_t i = 0; i < n; ++i) {
    const IMAGE_INFO& im = images[i];
    if (im.data_ch_num > kInkMax) {
      Fail("IMAGE_INFO[%d] data_ch_num (%d) > KOLO_INK_NUM_MAX  (need rebuild)\n", i, im.data_ch_num);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (im.data_ch_num < 1) {
      Fail("IMAGE_INFO[%d] data_ch_num (%d) < 1 \n", i, im.data_ch_num);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    for (int32_t c = 0; c < im.data_ch_num; ++c) {
      if (!Contains(limits.channel_codes, im.p_data_ch_code[c])) {
        Fail("IMAGE_INFO[%d] p_data_ch_code (Not found support value)\n", i);
        return KOLO_ERR_PARAM_NOT_SUPPORT;
      }
      if (Contains(im.p_data_ch_code, c, im.p_data_ch_code[c])) {
        Fail("IMAGE_INFO[%d] p_data_ch_code (%d). The same value is set.\n", i,
             im.p_data_ch_code[c]);
        return KOLO_ERR_PARAM_NOT_SUPPORT;
      }
    }
    const struct {
      int32_t value;
      const char* message;
    } positives[] = {
        {im.image_res_x, "IMAGE_INFO[%d] image_res_x (%d) <= 0\n"},
        {im.image_res_y, "IMAGE_INFO[%d] image_res_y (%d) <= 0\n"},
        {im.image_size_x, "IMAGE_INFO[%d] image_size_x (%d) <= 0\n"},
        {im.image_size_y, "IMAGE_INFO[%d] image_size_y (%d) <= 0\n"},
    };
    for (const auto& p : positives) {
      if (p.value <= 0) {
        Fail(p.message, i, p.value);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
    }
    if (im.bytes_for_next_pixel == 0) {
      Fail("IMAGE_INFO[%d] bytes_for_next_pixel (%d)\n", i, im.bytes_for_next_pixel);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (im.bytes_for_next_pixel < 0 && im.data_type != KOLO_HALFTONE_DIRECT) {
      Fail("IMAGE_INFO[%d] bytes_for_next_pixel (%d) < 0\n", i, im.bytes_for_next_pixel);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (im.bytes_for_next_pixel < KOLO_HALFTONE_2BIT_PER_PIXEL) {
      Fail("IMAGE_INFO[%d] bytes_for_next_pixel (%d) < KOLO_HALFTONE_2BIT_PER_PIXEL\n", i,
           im.bytes_for_next_pixel);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    KOLO_RESULT r = CheckResolution(i, im);
    if (r != KOLO_OK) return r;
    if (Contains(data_types_, im.data_type)) {
      if (seen_sub_type) {
        Fail("IMAGE_INFO[%d] data_type ( order error )\n", i);
        return KOLO_ERR_PARAM_NOT_SUPPORT;
      }
    } else if (Contains(limits.data_types_sub, im.data_type)) {
      seen_sub_type = true;
    } else {
      Fail("IMAGE_INFO[%d] data_type (Not found support value)\n", i);
      return KOLO_ERR_PARAM_NOT_SUPPORT;
    }
    if (spool_type_ == KOLO_SPOOL_INKAMOUNT && im.data_type == KOLO_HALFTONE_DIRECT)
      return KOLO_ERR_PARAM_NOT_SUPPORT;
    if (!Contains(limits.channel_counts, im.data_ch_num)) {
      Fail("IMAGE_INFO[%d] data_ch_num (Not found support value)\n", i);
      return KOLO_ERR_PARAM_NOT_SUPPORT;
    }
  }
  return CheckConsistency(n, images);
}

KOLO_RESULT CPRTInfoSet::CheckResolution(int32_t i, const IMAGE_INFO& im) {
  bool supported = false;
  if (im.data_type == KOLO_HALFTONE_DIRECT) {
    int32_t x = 0;
    int32_t y = 0;
    supported = table_->ReadFirstInt(kHtPrtResolutionX, &x) &&
                table_->ReadFirstInt(kHtPrtResolutionY, &y) && im.image_res_x == x &&
                im.image_res_y == y;
  } else {
    std::vector<int32_t> pairs;
    if (ReadList(kSupportResolutions, &pairs) != KOLO_OK || pairs.size() % 2 != 0) pairs.clear();
    if (!pairs.empty()) {
      for (size_t k = 0; k + 1 < pairs.size() && !supported; k += 2)
        supported = pairs[k] == im.image_res_x && pairs[k + 1] == im.image_res_y;
    } else {
      supported = (im.image_res_x == 360 || im.image_res_x == 720) &&
                  (im.image_res_y == 360 || im.image_res_y == 720);
    }
  }
  if (supported) return KOLO_OK;
  Fail("Resolution of IMAGE_INFO[%d] (%dx%d) is not supported\n", i, im.image_res_x, im.image_res_y);
  return KOLO_ERR_PARAM_OUTRANGE;
}

KOLO_RESULT CPRTInfoSet::CheckConsistency(int32_t n, const IMAGE_INFO* images) {
  int32_t ref = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (images[i].data_type != kDataTypeOther7) {
      ref = i;
      break;
    }
  }
  int32_t res_x = 0;
  if (!table_->ReadFirstInt(KRIDS32_PRT_RES_X, &res_x)) {
    Fail("Can't get KRIDS32_PRT_RES_X value\n");
    return ReadInt(KRIDS32_PRT_RES_X, &res_x);
  }
  const IMAGE_INFO& r = images[ref];
  for (int32_t j = 0; j < n; ++j) {
    if (j == ref) continue;
    const IMAGE_INFO& im = images[j];
    if (im.data_type == kDataTypeOther7) {
      if (im.image_res_x != res_x) {
        Fail("KRIDS32_PRT_RES_X value (%d) != IMAGE_INFO[%d].image_res_x (%d)\n", res_x, j,
             im.image_res_x);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
      if (im.image_res_y != r.image_res_y) {
        Fail("IMAGE_INFO[%d].image_res_y (%d) != IMAGE_INFO[%d].image_res_y (%d)\n", ref,
             r.image_res_y, j, im.image_res_y);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
      const int32_t size_x = Saturate(static_cast<int64_t>(res_x) * r.image_size_x / r.image_res_x);
      if (im.image_size_x != size_x) {
        Fail("output image_size_x of IMAGE_INFO[%d] (%d) != IMAGE_INFO[%d].image_size_x (%d)\n", ref,
             size_x, j, im.image_size_x);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
      continue;
    }
    const struct {
      int32_t ref_value;
      int32_t value;
      const char* message;
    } fields[] = {
        {r.image_res_x, im.image_res_x, "IMAGE_INFO[%d].image_res_x  (%d) != IMAGE_INFO[%d].image_res_x (%d)\n"},
        {r.image_res_y, im.image_res_y, "IMAGE_INFO[%d].image_res_y  (%d) != IMAGE_INFO[%d].image_res_y (%d)\n"},
        {r.image_size_x, im.image_size_x, "IMAGE_INFO[%d].image_size_x (%d) != IMAGE_INFO[%d].image_size_x (%d)\n"},
        {r.image_size_y, im.image_size_y, "IMAGE_INFO[%d].image_size_y (%d) != IMAGE_INFO[%d].image_size_y (%d)\n"},
    };
    for (const auto& f : fields) {
      if (f.ref_value != f.value) {
        Fail(f.message, ref, f.ref_value, j, f.value);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
    }
  }
  return KOLO_OK;
}

// The derived images: channel codes become ink codes.
KOLO_RESULT CPRTInfoSet::MapChannels(int32_t n, const IMAGE_INFO* images) {
  for (int32_t i = 0; i < n; ++i) {
    const IMAGE_INFO& im = images[i];
    const int32_t* codes = im.p_data_ch_code;
    const int32_t first = codes[0];
    int32_t* map = image_codes_[i];
    int32_t count = 0;
    switch (im.data_type) {
      case KOLO_DATA_TYPE_RGB:
      case KOLO_DATA_TYPE_RGB16:
        if (im.data_ch_num != 1 || first != KOLO_CH_RGB) {
          Fail("(Not support) RGB IMAGE_INFO[%d] data_ch_num (%d), p_data_ch_code (%d)\n", i,
               im.data_ch_num, first);
          return KOLO_ERR_PARAM_NOT_SUPPORT;
        }
        for (int32_t k = 0; k < 4; ++k) map[count++] = k;
        break;
      case KOLO_DATA_TYPE_CMYK:
      case KOLO_DATA_TYPE_CMYK16:
        if (im.data_ch_num != 1 || (first != KOLO_CH_CMYK && first != KOLO_CH_CMYK_EXTRA)) {
          Fail("(Not support) CMYK IMAGE_INFO[%d] data_ch_num (%d), p_data_ch_code (%d)\n", i,
               im.data_ch_num, first);
          return KOLO_ERR_PARAM_NOT_SUPPORT;
        }
        for (int32_t k = 4; k < 8; ++k) map[count++] = k;
        if (first == KOLO_CH_CMYK_EXTRA) map[count++] = KOLO_CH_TAG;
        break;
      case KOLO_DATA_TYPE_INK_DIRECT:
      case KOLO_DATA_TYPE_INK_DIRECT16:
      case KOLO_HALFTONE_DIRECT: {
        // Channels carry the source inks; each holds one ink, so group codes
        // may not expand past the channels a record carries.
        int32_t bad = 0;
        bool overflow = false;
        if (!ExpandCodes(codes, im.data_ch_num, true, true, map, &count, &bad, &overflow)) {
          if (overflow) {
            Fail("(Not support)InkDirect IMAGE_INFO[%d] p_data_ch_code expands to more than %d "
                 "channels\n",
                 i, kInkMax);
            return KOLO_ERR_PARAM_OUTRANGE;
          }
          Fail("(Not support)InkDirect IMAGE_INFO[%d] p_data_ch_code (%d)\n", i, bad);
          return KOLO_ERR_PARAM_NOT_SUPPORT;
        }
        CParamTable::TagDuplicateInks(map, count);
        break;
      }
      case KOLO_DATA_TYPE_MONO16:
        if (first == KOLO_CH_CCC) {
          Fail("(Not support)Mono16 IMAGE_INFO[%d] data_ch_code (%d) <- Group Parameter)\n", i, first);
          return KOLO_ERR_PARAM_NOT_SUPPORT;
        }
        [[fallthrough]];
      case KOLO_DATA_TYPE_MONO:
        if (im.data_ch_num != 1) {
          Fail("(Not support)Mono IMAGE_INFO[%d] data_ch_num (%d) = 1\n", i, im.data_ch_num);
          return KOLO_ERR_PARAM_NOT_SUPPORT;
        }
        if (first == KOLO_CH_RGB || first == KOLO_CH_CMYK || first == KOLO_CH_SRC_ALL_INKS ||
            first == KOLO_CH_SRC_COLOR_INKS || first == KOLO_CH_TINTED_WHITE_INKS) {
          Fail("(Not support)Mono IMAGE_INFO[%d] data_ch_code (%d) <- Group Parameter)\n", i, first);
          return KOLO_ERR_PARAM_NOT_SUPPORT;
        }
        map[count++] = first;
        break;
      default:
        Fail("IMAGE_INFO[%d] data_type (%d) (Unkown)\n", i, im.data_type);
        return KOLO_ERR_PARAM_NOT_SUPPORT;
    }

    IMAGE_INFO& d = images_[i];
    d = im;
    d.data_ch_num = count;
    d.p_data_ch_code = map;
    source_ch_num_[i] = im.data_ch_num;
    source_first_code_[i] = first;
    if (ink_amount_on_) {
      const int64_t k = static_cast<int64_t>(skip_pixel_) + 1;
      const int64_t step = static_cast<int64_t>(im.bytes_for_next_pixel) * k;
      // Halftoned images have negative steps.
      if (step > std::numeric_limits<int32_t>::max() || step < std::numeric_limits<int32_t>::min()) {
        Fail("IMAGE_INFO[%d] bytes_for_next_pixel (%d) x %lld is too large\n", i,
             im.bytes_for_next_pixel, static_cast<long long>(k));
        return KOLO_ERR_PARAM_OUTRANGE;
      }
      d.image_size_x = SaturateDouble(static_cast<double>(im.image_size_x) / k + 0.9999);
      d.image_size_y = SaturateDouble(static_cast<double>(im.image_size_y) / k + 0.9999);
      d.bytes_for_next_pixel = static_cast<int32_t>(step);
    }
  }
  return KOLO_OK;
}
