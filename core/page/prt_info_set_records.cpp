// Page validation, the other records: conversions with their custom
// parameters, output groups, colour-convert channels and the paper.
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

namespace {

int32_t PercentToFixed(int32_t percent) {
  return SaturateDouble(static_cast<double>(percent) * kFixedFull / 100.0 + 0.5);
}

int32_t ReadWord(const void* values, int32_t index) {
  int32_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(values) + static_cast<size_t>(index) * 4, 4);
  return v;
}

}  // namespace

// The conversions.
KOLO_RESULT CPRTInfoSet::CheckConvs(int32_t m, const CONV_INFO* convs, int32_t image_num,
                                    const Limits& limits) {
  const int32_t conv_max = std::min(limits.conv_max, kRecordMax);
  if (m > conv_max) {
    Fail("conv_info_num (%d) < support_conv_index_max(%d)\n", conv_max, m);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  if (m < 1) {
    Fail("conv_info_num (%d) < 1\n", m);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  for (int32_t i = 0; i < m; ++i) {
    const CONV_INFO& c = convs[i];
    if (c.image_index < 0) {
      Fail("CONV_INFO image_index (%d) < 0\n", c.image_index);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (c.image_index > limits.image_max) {
      Fail("CONV_INFO image_index (%d) > support image index max (%d)\n", c.image_index,
           limits.image_max);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (c.image_index >= image_num) {
      Fail("CONV_INFO image_index (%d) => image_info_num(%d)\n", c.image_index, image_num);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (c.out_ink_num < 1 || c.out_ink_num > ink_all_num_) {
      Fail("CONV_INFO out_ink_num (%d)  (not support)\n", c.out_ink_num);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (c.out_ink_num > kInkMax) {
      Fail("CONV_INFO[%d] out_ink_num < %d (need rebuild)\n", i, kInkMax);
      return KOLO_ERR_PARAM;
    }
    if (!c.p_out_ink_code) {
      Fail("CONV_INFO[%d] out_ink_code == NULL\n", i);
      return KOLO_ERR_PARAM_NOT_SUPPORT;
    }
    for (int32_t k = 0; k < c.out_ink_num; ++k) {
      if (!Contains(limits.ink_codes, c.p_out_ink_code[k])) {
        Fail("CONV_INFO[%d] out_ink_code (%d)\n", i, c.p_out_ink_code[k]);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
    }
    if (table_->CheckColorReproduction(c.color_reproduction) != KOLO_OK) {
      Fail("CONV_INFO[%d] color_reproduction (%d) is not supported by current PMI.\n", i,
           c.color_reproduction);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (c.custom_param_num < 0) {
      Fail("CONV_INFO[%d] custom_pram_num < 0]\n", i);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (c.custom_param_num > 0 && !c.p_custom_param) {
      Fail("CONV_INFO[%d] p_custom_param = NULL\n", i);
      return KOLO_ERR_PARAM_NOT_SUPPORT;
    }
    for (int32_t k = 0; k < c.custom_param_num; ++k) {
      const KOLO_CUSTOM_PARAM& p = c.p_custom_param[k];
      if (p.num <= 0) {
        Fail("CONV_INFO[%d] p_custom_param[%d].num <= 0\n", i, k);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
      if (!p.the_value) {
        Fail("CONV_INFO[%d] p_custom_param[%d].the_value = NULL\n", i, k);
        return KOLO_ERR_PARAM_NOT_SUPPORT;
      }
      int32_t internal_id = 0;
      KOLO_RESULT r = table_->ConvertParamID(p.param_id, &internal_id);
      if (r != KOLO_OK) {
        Fail("CONV_INFO[%d] p_custom_param[%d].param_id is not supported \n", i, k);
        return r;
      }
      r = table_->CheckValue(internal_id, p.the_value, p.num);
      if (r != KOLO_OK) {
        Fail("CONV_INFO[%d] p_custom_param[%d] is invalid \n", i, k);
        return r;
      }
    }
  }
  return KOLO_OK;
}

bool CPRTInfoSet::ExpandInks(const int32_t* codes, int32_t num, int32_t* out, int32_t* out_num,
                             int32_t* bad, bool* overflow) const {
  // Spool types 2 and 3 hand the host planes of the source inks.
  const bool source = spool_type_ == KOLO_SPOOL_INKAMOUNT || spool_type_ == KOLO_SPOOL_HALFTONE;
  return ExpandCodes(codes, num, source, false, out, out_num, bad, overflow);
}

bool CPRTInfoSet::ExpandCodes(const int32_t* codes, int32_t num, bool source, bool allow_tag,
                              int32_t* out, int32_t* out_num, int32_t* bad, bool* overflow) const {
  const int32_t* all = source ? ink_sets_ + 2 * kInkMax : ink_sets_;
  const int32_t all_num = source ? src_all_num_ : ink_all_num_;
  const int32_t* color = source ? ink_sets_ + 3 * kInkMax : ink_sets_ + kInkMax;
  const int32_t color_num = source ? src_color_num_ : ink_color_num_;
  *overflow = false;
  int32_t count = 0;
  for (int32_t k = 0; k < num; ++k) {
    const int32_t code = codes[k];
    const int32_t* group = nullptr;
    int32_t group_num = 1;
    if (code == KOLO_CH_SRC_ALL_INKS) {
      group = all;
      group_num = all_num;
    } else if (code == KOLO_CH_SRC_COLOR_INKS) {
      group = color;
      group_num = color_num;
    } else if (code == KOLO_CH_TINTED_WHITE_INKS) {
      group = tinted_white_inks_;
      group_num = tinted_white_num_;
    } else if (!(allow_tag && code == KOLO_CH_TAG) && !IsSingleInk(code)) {
      *bad = code;
      return false;
    }
    if (count + group_num > kInkMax) {
      *overflow = true;
      return false;
    }
    for (int32_t j = 0; j < group_num; ++j) out[count++] = group ? group[j] : code;
  }
  *out_num = count;
  return true;
}

// The conversion copies.
KOLO_RESULT CPRTInfoSet::CopyConvs(int32_t m, const CONV_INFO* convs) {
  customs_.clear();
  try {
    customs_.resize(static_cast<size_t>(m));
  } catch (const std::bad_alloc&) {
    Fail("Memory allocation error for KOLO_CUSTOM_PARAM of conv_info[%d] (%dbytes)\n", 0,
         static_cast<int32_t>(sizeof(CustomCopy)) * m);
    return KOLO_ERR_MEMORY;
  }
  for (int32_t i = 0; i < m; ++i) {
    const CONV_INFO& c = convs[i];
    CONV_INFO& d = convs_[i];
    d = c;
    int32_t bad = 0;
    bool overflow = false;
    if (!ExpandInks(c.p_out_ink_code, c.out_ink_num, conv_codes_[i], &d.out_ink_num, &bad,
                    &overflow)) {
      if (overflow)
        Fail("CONV_INFO[%d] p_out_ink_code expands to more than %d inks\n", i, kInkMax);
      else
        Fail("p_out_ink_code (%d)   (not support)\n", bad);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    d.p_out_ink_code = conv_codes_[i];
    KOLO_RESULT r = CopyCustomParams(i, c, &customs_[static_cast<size_t>(i)]);
    if (r != KOLO_OK) {
      customs_.clear();
      return r;
    }
    d.p_custom_param = c.custom_param_num > 0 ? customs_[static_cast<size_t>(i)].entries.data()
                                              : nullptr;
  }
  return KOLO_OK;
}

KOLO_RESULT CPRTInfoSet::CopyCustomParams(int32_t i, const CONV_INFO& conv, CustomCopy* copy) {
  const int32_t num = conv.custom_param_num;
  const size_t table_bytes = sizeof(KOLO_CUSTOM_PARAM) * static_cast<size_t>(num);
  try {
    copy->entries.resize(static_cast<size_t>(num));
    copy->values.resize(static_cast<size_t>(num));
  } catch (const std::bad_alloc&) {
    Fail("Memory allocation error for KOLO_CUSTOM_PARAM of conv_info[%d] (%dbytes)\n", i,
         Saturate(static_cast<int64_t>(table_bytes)));
    return KOLO_ERR_MEMORY;
  }
  const int32_t* all = ink_sets_;
  const int32_t* color = ink_sets_ + kInkMax;
  for (int32_t k = 0; k < num; ++k) {
    const KOLO_CUSTOM_PARAM& p = conv.p_custom_param[k];
    KOLO_CUSTOM_PARAM& e = copy->entries[static_cast<size_t>(k)];
    std::vector<int32_t>& buffer = copy->values[static_cast<size_t>(k)];
    e = p;
    int64_t bytes = 0;
    try {
      switch (p.param_id) {
        case kCustomLevelPerInk:
          buffer.resize(static_cast<size_t>(p.num));
          for (int32_t v = 0; v < p.num; ++v) buffer[static_cast<size_t>(v)] = PercentToFixed(ReadWord(p.the_value, v));
          break;
        case kCustomLevelColor:
        case kCustomLevel218:
        case kCustomLevel219: {
          const int32_t level = PercentToFixed(ReadWord(p.the_value, 0));
          buffer.assign(static_cast<size_t>(ink_all_num_), kFixedFull);
          for (int32_t j = 0; j < ink_all_num_; ++j) {
            const bool hit = p.param_id == kCustomLevelColor ? Contains(color, ink_color_num_, all[j])
                             : p.param_id == kCustomLevel218 ? all[j] == kInkCode218
                                                             : all[j] == kInkCode219;
            if (hit) buffer[static_cast<size_t>(j)] = level;
          }
          break;
        }
        default: {
          int32_t internal_id = 0;
          PARAM_TYPE type = kParamTypeNone;
          table_->ConvertParamID(p.param_id, &internal_id);
          store_->GetType(internal_id, &type);
          bytes = static_cast<int64_t>(p.num) * std::max(ParamElementBytes(type), 1);
          buffer.resize(static_cast<size_t>((bytes + 3) / 4));
          std::memcpy(buffer.data(), p.the_value, static_cast<size_t>(bytes));
          e.the_value = buffer.data();
          continue;
        }
      }
    } catch (const std::bad_alloc&) {
      if (bytes == 0) bytes = static_cast<int64_t>(std::max(p.num, ink_all_num_)) * 4;
      Fail("Memory allocation error for KOLO_CUSTOM_PARAM[%d] of conv_info[%d] (%dbytes)\n", k, i,
           Saturate(bytes));
      return KOLO_ERR_MEMORY;
    }
    e.param_id = kCustomLevelTable;
    e.num = static_cast<int32_t>(buffer.size());
    e.the_value = buffer.data();
  }
  return KOLO_OK;
}

// The base record: paper, output groups and colour-convert channels.
KOLO_RESULT CPRTInfoSet::CheckBase(const BASE_INFO& base, int32_t m, const Limits& limits) {
  if (base.paper_size_id < 0) {
    Fail("BASE_INFO paper_size_id (%d) < 0]\n", base.paper_size_id);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  if (base.paper_size_x < 1) {
    Fail("BASE_INFO paper_size_x(%d) < 1\n", base.paper_size_x);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  if (base.paper_size_y < 1) {
    Fail("BASE_INFO paper_size_y(%d) < 1\n", base.paper_size_y);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  const int32_t groups = base.out_group_info_num;
  if (groups < 0) {
    Fail("out_group_info_num (%d) < 0\n", groups);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  if (groups >= 4) {
    Fail("out_group_info_num (%d) > max out_group_info num (need rebuild)\n", groups);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  if (groups > limits.group_max) {
    Fail("out_group_info_num (%d) < %d\n", groups, limits.group_max);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  int32_t head_split = 0;
  if (!table_->ReadFirstInt(kOutGroupCount, &head_split)) {
    Fail("GetValue(head split num) can't get\n");
    return KOLO_ERR_INTERNAL;
  }
  // A count of 0 means one group, on either side.
  if (std::max(groups, 1) != std::max(head_split, 1)) {
    Fail("OUTGROUP num(%d) != head split num(%d)\n", groups, head_split);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  if (groups > 0) {
    if (!base.p_out_group_info) {
      Fail("BASE_INFO out_group_info_num(%d) = KR_NULL\n", groups);
      return KOLO_ERR_PARAM_NOT_SUPPORT;
    }
    for (int32_t i = 0; i < groups; ++i) {
      const OUTGROUP& g = base.p_out_group_info[i];
      if (g.out_ink_num < 0) {
        Fail("OUTGROUP[%d].out_ink_num (%d) < 0\n", i, g.out_ink_num);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
      if (g.out_ink_num > kInkMax) {
        Fail("OUTGROUP[%d].out_ink_num (%d) > %d (need rebuild)\n", i, g.out_ink_num, kInkMax);
        return KOLO_ERR_PARAM;
      }
      if (g.out_ink_num > ink_all_num_) {
        Fail("OUTGROUP[%d] out_ink_num (%d) > ALL inkset num (%d)\n", i, g.out_ink_num, ink_all_num_);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
      if (!g.p_out_ink_code) {
        Fail("OUTGROUP[%d] p_out_ink_code = KR_NULL\n", i);
        return KOLO_ERR_PARAM_NOT_SUPPORT;
      }
      for (int32_t k = 0; k < g.out_ink_num; ++k) {
        if (!Contains(limits.ink_codes, g.p_out_ink_code[k])) {
          Fail("OUTGROUP[%d] out_ink_code (%d) (Not found support value)\n", i, g.p_out_ink_code[k]);
          return KOLO_ERR_PARAM_OUTRANGE;
        }
      }
      if (g.use_conv_num < 1) {
        Fail("OUTGROUP[%d] use_conv_num (%d) < 1\n", i, g.use_conv_num);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
      if (g.use_conv_num > kRecordMax) {
        Fail("OUTGROUP[%d] use_conv_num (%d) > %d (need rebuild)\n", i, g.use_conv_num, kRecordMax);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
      if (!g.p_use_conv_index) {
        Fail("OUTGROUP[%d] p_use_conv_index = KR_NULL\n", i);
        return KOLO_ERR_PARAM_NOT_SUPPORT;
      }
      for (int32_t k = 0; k < g.use_conv_num; ++k) {
        const int32_t index = g.p_use_conv_index[k];
        if (index < 0) {
          Fail("OUTGROUP[%d] p_use_conv_index[%d] (%d) < 0\n", i, k, index);
          return KOLO_ERR_PARAM_OUTRANGE;
        }
        if (index >= m) {
          Fail("OUTGROUP[%d].use_conv_index[%d] (%d) => conv_info num (%d)\n", i, k, index, m);
          return KOLO_ERR_PARAM_OUTRANGE;
        }
      }
    }
  }

  const int32_t ccc_num = base.color_conv_ch_info_num;
  const int32_t ccc_max = std::min(limits.ccc_max, kRecordMax);
  const int32_t conv_max = std::min(limits.conv_max, kRecordMax);
  if (ccc_num > ccc_max) {
    Fail("ccc_info_num (%d) > support CCC max(%d)\n", ccc_num, ccc_max);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  if (ccc_num < 0) {
    Fail("CCC num (%d) < 0\n", ccc_num);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  if (ccc_num > kRecordMax) {
    Fail("CCC num (%d) < %d (need rebuild)\n", ccc_num, kRecordMax);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  if (ccc_num == 0) return KOLO_OK;
  if (!base.p_color_conv_ch_info) {
    Fail("CCC num (%d) = KR_NULL\n", ccc_num);
    return KOLO_ERR_PARAM_NOT_SUPPORT;
  }
  for (int32_t i = 0; i < ccc_num; ++i) {
    const CCC& c = base.p_color_conv_ch_info[i];
    if (!Contains(ccc_images_, c.image_index)) {
      Fail("CCC[%d] image_index (%d) is not include ccc data. ccc file index is (%d)\n", i,
           c.image_index, ccc_images_.empty() ? -1 : ccc_images_[0]);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (c.color_conv_index_value_num < 1) {
      Fail("CCC[%d] color_conv_index_value_num (%d) < 1\n", i, c.color_conv_index_value_num);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (c.color_conv_index_value_num > conv_max) {
      Fail("CCC[%d] color_conv_index_value_num (%d) < support conv index max(%d)\n", i,
           c.color_conv_index_value_num, conv_max);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (!c.p_conv_info_index) {
      Fail("CCC[%d]  p_conv_info_index = KR_NULL\n", i);
      return KOLO_ERR_PARAM_NOT_SUPPORT;
    }
    if (!c.p_color_conv_ch_value) {
      Fail("CCC[%d] p_color_conv_ch_value = KR_NULL\n", i);
      return KOLO_ERR_PARAM_NOT_SUPPORT;
    }
    for (int32_t k = 0; k < c.color_conv_index_value_num; ++k) {
      const int32_t index = c.p_conv_info_index[k];
      if (index < 0) {
        Fail("CCC[%d]  p_conv_info_index[%d] (%d) < 0\n", i, k, index);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
      if (index >= conv_max) {
        Fail("CCC[%d] p_color_conv_ch_info p_conv_info_index[%d] (%d) < support conv_index_max(%d)\n",
             i, k, index, conv_max);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
      const int32_t value = c.p_color_conv_ch_value[k];
      if (value < 0) {
        Fail("CCC[%d] p_color_conv_ch_value < 0\n", i);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
      if (value > 255) {
        Fail("CCC[%d] p_color_conv_ch_value > 255\n", i);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
    }
  }
  return KOLO_OK;
}

// The base copy with its groups and colour-convert channels.
KOLO_RESULT CPRTInfoSet::CopyBase(const BASE_INFO& base, int32_t m) {
  base_ = base;
  base_.p_out_group_info = groups_;
  const int32_t groups = base.out_group_info_num;
  if (groups > 0) {
    for (int32_t g = 0; g < groups; ++g) {
      const OUTGROUP& src = base.p_out_group_info[g];
      OUTGROUP& d = groups_[g];
      int32_t bad = 0;
      bool overflow = false;
      if (!ExpandInks(src.p_out_ink_code, src.out_ink_num, group_inks_[g], &d.out_ink_num, &bad,
                      &overflow)) {
        if (overflow)
          Fail("OUTGROUP[%d] p_out_ink_code expands to more than %d inks\n", g, kInkMax);
        else
          Fail("p_out_ink_code (%d)   (not support)\n", bad);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
      d.p_out_ink_code = group_inks_[g];
      d.use_conv_num = src.use_conv_num;
      std::memcpy(group_convs_[g], src.p_use_conv_index,
                  sizeof(int32_t) * static_cast<size_t>(src.use_conv_num));
      d.p_use_conv_index = group_convs_[g];
    }
  } else {
    const int32_t all = KOLO_CH_SRC_ALL_INKS;
    int32_t bad = 0;
    bool overflow = false;
    OUTGROUP& d = groups_[0];
    ExpandInks(&all, 1, group_inks_[0], &d.out_ink_num, &bad, &overflow);
    d.p_out_ink_code = group_inks_[0];
    d.use_conv_num = m;
    for (int32_t k = 0; k < m; ++k) group_convs_[0][k] = k;
    d.p_use_conv_index = group_convs_[0];
  }
  for (int32_t g = 0; g < std::max(groups, 1); ++g)
    for (int32_t j = 0; j < kInkMax; ++j)
      group_ink_flags_[g][j] =
          j < ink_all_num_ && Contains(group_inks_[g], groups_[g].out_ink_num, ink_sets_[j]) ? 1 : 0;

  // The colour-convert-channel records and their arrays are the page's own.
  cccs_.clear();
  ccc_arrays_.clear();
  const int32_t ccc_num = base.color_conv_ch_info_num;
  try {
    cccs_.resize(static_cast<size_t>(ccc_num));
    ccc_arrays_.resize(static_cast<size_t>(ccc_num));
    for (int32_t i = 0; i < ccc_num; ++i) {
      const CCC& src = base.p_color_conv_ch_info[i];
      const size_t n = static_cast<size_t>(src.color_conv_index_value_num);
      std::vector<int32_t>& a = ccc_arrays_[static_cast<size_t>(i)];
      a.resize(2 * n);
      std::memcpy(a.data(), src.p_conv_info_index, n * sizeof(int32_t));
      std::memcpy(a.data() + n, src.p_color_conv_ch_value, n * sizeof(int32_t));
      CCC& d = cccs_[static_cast<size_t>(i)];
      d = src;
      d.p_conv_info_index = a.data();
      d.p_color_conv_ch_value = a.data() + n;
    }
  } catch (const std::bad_alloc&) {
    Fail("Memory allocation error for CCC (%d records)\n", ccc_num);
    return KOLO_ERR_MEMORY;
  }
  base_.p_color_conv_ch_info = ccc_num > 0 ? cccs_.data() : nullptr;
  return KOLO_OK;
}

// The paper covers the image and its margins.
KOLO_RESULT CPRTInfoSet::RaisePaperSize(const IMAGE_INFO& image0) {
  const int32_t margin_ids[] = {kMargin515, kMargin528, kMargin529, kMargin530};
  int32_t margins[4];
  for (int32_t k = 0; k < 4; ++k)
    if (!table_->ReadFirstInt(margin_ids[k], &margins[k])) margins[k] = kMarginDefault;
  int32_t unit_x = 0;
  int32_t unit_y = 0;
  if (!table_->ReadFirstInt(kDerivedFactorX, &unit_x)) unit_x = 0;
  if (!table_->ReadFirstInt(kDerivedFactorY, &unit_y)) unit_y = 0;
  if (unit_x == 0 || unit_y == 0) {
    Fail("Internal parameter(PaperSize) error\n");
    return KOLO_ERR_INTERNAL;
  }
  const int64_t width =
      static_cast<int64_t>(margins[3]) +
      SaturateDouble(static_cast<double>(image0.image_size_x) * unit_x / image0.image_res_x + 0.9) +
      margins[2];
  const int64_t height =
      static_cast<int64_t>(margins[1]) +
      SaturateDouble(static_cast<double>(image0.image_size_y) * unit_y / image0.image_res_y + 0.9) +
      margins[0];
  base_.paper_size_x = std::max(base_.paper_size_x, Saturate(width));
  base_.paper_size_y = std::max(base_.paper_size_y, Saturate(height));
  return KOLO_OK;
}
