#include "tests/tone/kernels/rgb_kernel_harness.h"

#include <sstream>

#include "tone/engine/kernel_services.h"
#include "tone/engine/line_buf.h"
#include "tone/kernels/rgb_kernels.h"

namespace rgb_test {

using kolo_test::NextRandom;
using rgb_reference::Option;
using rgb_reference::Shape;

namespace {

// The members N = 4 to 12 of a family, and N = 1 where it has one.
#define KOLO_TEST_MEMBERS_4_TO_12(F) \
  {4, F<4>}, {5, F<5>}, {6, F<6>}, {7, F<7>}, {8, F<8>}, {9, F<9>}, {10, F<10>}, {11, F<11>}, { 12, F<12> }
#define KOLO_TEST_MEMBERS(F) {1, F<1>}, KOLO_TEST_MEMBERS_4_TO_12(F)

uint8_t Clamp(int v) {
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

const std::vector<Family>& AllFamilies() {
  const Option plain{};
  const Option tag{true, false, false};
  const Option w_print{false, true, false};
  const Option limit{false, false, true};
  const Option limit_tag{true, false, true};
  static const std::vector<Family> families = {
      {"RgbRowKernel", Shape::kRow, plain, {KOLO_TEST_MEMBERS(RgbRowKernel)}, {2, 4, 8}, false},
      {"RgbBlockKernel", Shape::kBlock, plain, {KOLO_TEST_MEMBERS(RgbBlockKernel)}, {1, 2, 4, 8}, true},
      {"RgbHalfWidthKernel", Shape::kHalfWidth, plain, {KOLO_TEST_MEMBERS(RgbHalfWidthKernel)}, {0x20001}, true},
      {"RgbTagBlockKernel", Shape::kBlock, tag, {KOLO_TEST_MEMBERS(RgbTagBlockKernel)}, {1, 2, 4, 8}, true},
      {"RgbWPrintRowKernel", Shape::kRow, w_print, {KOLO_TEST_MEMBERS(RgbWPrintRowKernel)}, {2, 4, 8}, false},
      {"RgbWPrintBlockKernel", Shape::kBlock, w_print, {KOLO_TEST_MEMBERS(RgbWPrintBlockKernel)}, {1, 2, 4, 8}, true},
      {"RgbLimitRowKernel", Shape::kRow, limit, {KOLO_TEST_MEMBERS_4_TO_12(RgbLimitRowKernel)}, {2, 4, 8}, false},
      {"RgbLimitBlockKernel", Shape::kBlock, limit, {KOLO_TEST_MEMBERS_4_TO_12(RgbLimitBlockKernel)}, {1, 2, 4, 8},
       true},
      {"RgbLimitHalfWidthKernel", Shape::kHalfWidth, limit, {KOLO_TEST_MEMBERS_4_TO_12(RgbLimitHalfWidthKernel)},
       {0x20001}, true},
      {"RgbLimitTagBlockKernel", Shape::kBlock, limit_tag, {KOLO_TEST_MEMBERS_4_TO_12(RgbLimitTagBlockKernel)},
       {1, 2, 4, 8}, true},
  };
  return families;
}

Scene LineScene(const Family& family, int32_t inks, int32_t factor, int32_t width) {
  Scene scene;
  scene.inks = inks;
  scene.factor = factor;
  scene.width = width;
  scene.x1 = width;
  scene.single_row = !family.two_rows;
  return scene;
}

void FillRandom(Scene& scene, uint32_t seed, int tag_mix) {
  uint32_t state = seed * 2654435761u + 7;
  const size_t pixels = static_cast<size_t>(scene.width) + 2;
  for (int row = 0; row < 2; ++row) {
    scene.rgb[row].assign(pixels * 3, 0);
    scene.tag[row].assign(pixels, 0);
  }
  scene.low.resize(pixels * 6);
  int current[3] = {128, 128, 128};
  uint8_t tag = 0;
  for (size_t p = 0; p < pixels; ++p) {
    const uint32_t choice = NextRandom(state) % 16;
    for (int ch = 0; ch < 3; ++ch) {
      const int limit = ch == 2 ? 22 : 10;  // around the smoothing thresholds
      if (choice < 6) {
        // a run: the pixel repeats
      } else if (choice < 11) {
        current[ch] += static_cast<int>(NextRandom(state) % (2 * limit + 1)) - limit;
      } else if (choice < 13) {
        current[ch] += static_cast<int>(NextRandom(state) % 53) - 26;
      } else if (choice < 15) {
        current[ch] = static_cast<int>(NextRandom(state) % 256);
      } else {
        current[ch] = (NextRandom(state) & 1) ? 255 : 0;
      }
      current[ch] = Clamp(current[ch]);
      scene.rgb[0][p * 3 + ch] = static_cast<uint8_t>(current[ch]);
      const uint32_t near = NextRandom(state) % 8;
      const int below = near < 5 ? current[ch] + static_cast<int>(NextRandom(state) % 53) - 26
                                 : (near < 7 ? current[ch] : static_cast<int>(NextRandom(state) % 256));
      scene.rgb[1][p * 3 + ch] = Clamp(below);
    }
    if (tag_mix > 0 && NextRandom(state) % 6 == 0) {
      static const uint8_t kClassTags[] = {0x00, 0x01, 0x02, 0x03, 0x05, 0x11};
      static const uint8_t kTableTags[] = {0x00, 0x01, 0x04, 0x05, 0x14, 0x03};
      tag = tag_mix == 1 ? kClassTags[NextRandom(state) % 6] : kTableTags[NextRandom(state) % 6];
    }
    scene.tag[0][p] = tag;
    scene.tag[1][p] = NextRandom(state) % 8 == 0 ? static_cast<uint8_t>(tag ^ 0x01) : tag;
  }
  for (uint8_t& v : scene.low) v = static_cast<uint8_t>(NextRandom(state));
}

void FillFlat(Scene& scene, int r, int g, int b, uint8_t t) {
  const size_t pixels = static_cast<size_t>(scene.width) + 2;
  for (int row = 0; row < 2; ++row) {
    scene.rgb[row].clear();
    for (size_t p = 0; p < pixels; ++p) {
      scene.rgb[row].push_back(static_cast<uint8_t>(r));
      scene.rgb[row].push_back(static_cast<uint8_t>(g));
      scene.rgb[row].push_back(static_cast<uint8_t>(b));
    }
    scene.tag[row].assign(pixels, t);
  }
  scene.low.assign(pixels * 6, 0x5A);
}

namespace {

// Class 0 straight tone, class 1 a double-gamma pair.
const kolo_test::DenseLutFixture& SharedLut(int32_t inks, int cls) {
  static std::map<std::pair<int32_t, int>, std::unique_ptr<kolo_test::DenseLutFixture>> luts;
  auto& lut = luts[{inks, cls}];
  if (!lut) {
    lut = cls == 0 ? std::make_unique<kolo_test::DenseLutFixture>(inks, 1000 + inks, 100, 100)
                   : std::make_unique<kolo_test::DenseLutFixture>(inks, 2000 + inks, 160, 70);
  }
  return *lut;
}

}  // namespace

Tables::Tables(int32_t ink_count, uint32_t seed, bool two_luts) : inks(ink_count), pair{}, w_print{} {
  lut[0] = *SharedLut(inks, 0).get();
  lut[1] = *SharedLut(inks, 1).get();
  pair.lut[0] = &lut[0];
  pair.lut[1] = two_luts ? &lut[1] : &lut[0];
  uint32_t state = seed * 7 + 3;
  tag_nodes.resize(static_cast<size_t>(256) * ((inks + 3) / 4));
  for (uint32_t& word : tag_nodes) word = NextRandom(state);
  pair.tag_nodes = tag_nodes.data();
  color_scale.resize(256);
  white_scale.resize(256);
  RandomWPrint(seed, kWPrintWhiteAndColour, 0, 0);
}

void Tables::RandomWPrint(uint32_t seed, int32_t mode, int32_t flags, int32_t white) {
  uint32_t state = seed * 11 + 5;
  W_PRINT_PARAMS& p = w_print;
  p.output_mode = mode;
  p.flags = flags;
  p.white_index = white;
  for (int k = 0; k < kConvertInkMax; ++k) {
    p.reduction_rate[k] = k == white ? 0 : NextRandom(state) % 0x8001;
    p.reduction_w_min[k] = k == white ? 0 : (NextRandom(state) % 0xFF001) << 8;
  }
  const uint32_t a = NextRandom(state) % 0xFF001, b = NextRandom(state) % 0xFF001;
  p.w_max = (a > b ? a : b) << 8;
  p.w_min = (a > b ? b : a) << 8;
  p.rate = NextRandom(state) % 17;
  const uint64_t hi = static_cast<uint64_t>(p.w_max) * p.rate, lo = static_cast<uint64_t>(p.w_min) * p.rate;
  p.white_hi = static_cast<uint32_t>(hi < 0xFF00000 ? hi : 0xFF00000);
  p.white_lo = static_cast<uint32_t>(lo < 0xFF00000 ? lo : 0xFF00000);
  for (int ch = 0; ch < 3; ++ch) p.range_color[ch] = static_cast<int32_t>(NextRandom(state) % 256);
  p.range_max = p.range_color[0];
  for (int ch = 1; ch < 3; ++ch) p.range_max = p.range_color[ch] > p.range_max ? p.range_color[ch] : p.range_max;
  for (int i = 0; i < 256; ++i) {
    color_scale[i] = static_cast<int32_t>(NextRandom(state) % 4097);
    white_scale[i] = static_cast<int32_t>(NextRandom(state) % 4097);
  }
  p.color_scale = color_scale.data();
  p.white_scale = white_scale.data();
}

void Tables::SetLimits(int32_t class0_ink0, int32_t class0_ink2, int32_t class1_ink0, int32_t class1_ink2) {
  for (int k = 0; k < kConvertInkMax; ++k) {
    // Only entries 0 and 2 may matter; the others carry noise.
    lut[0].limit[k] = 77;
    lut[1].limit[k] = 99;
  }
  lut[0].limit[0] = class0_ink0;
  lut[0].limit[2] = class0_ink2;
  lut[1].limit[0] = class1_ink0;
  lut[1].limit[2] = class1_ink2;
}

std::vector<uint32_t>& Tables::OwnNodes0() {
  if (own_nodes0.empty()) {
    const size_t words = static_cast<size_t>(64 * 64 * 64) * static_cast<size_t>(NodeWordCount(inks));
    own_nodes0.assign(lut[0].nodes, lut[0].nodes + words);
    lut[0].nodes = own_nodes0.data();
  }
  return own_nodes0;
}

const void* Tables::TableArg(const Option& option) const {
  if (option.w_print) return &w_print;
  if (option.tag_nodes) return tag_nodes.data();
  return nullptr;
}

Output Run(const KernelCall& kernel, const Scene& scene, const Tables& tables, const void* table_arg,
           int32_t preset_start, int32_t preset_end) {
  // Planes of the input step's interleave: pixel p of channel ch at sample
  // p x step + ch, or p x step + 2 - ch with reversed planes (the step is at
  // least 3 when it interleaves).
  const int32_t step = scene.input_step;
  const size_t pixels = static_cast<size_t>(scene.width) + 2;
  const size_t samples = pixels * static_cast<size_t>(step) + 3;
  std::vector<uint8_t> planes[2];
  std::vector<uint8_t> tags[2];
  for (int row = 0; row < 2; ++row) {
    planes[row].assign(samples * 3 * static_cast<size_t>(scene.sample_type), 0xEE);
    for (size_t p = 0; p < pixels; ++p) {
      for (int ch = 0; ch < 3; ++ch) {
        // Planar (step 1): three planes one after the other; interleaved:
        // one plane of step samples per pixel.
        const size_t place = static_cast<size_t>(scene.reversed_planes ? 2 - ch : ch);
        const size_t index = step == 1 ? place * samples + p : p * static_cast<size_t>(step) + place;
        const uint8_t value = scene.rgb[row][p * 3 + ch];
        if (scene.sample_type == 1) {
          planes[row][index] = value;
        } else {
          planes[row][index * 2] = scene.low[(row * pixels + p) * 3 + ch];
          planes[row][index * 2 + 1] = value;
        }
      }
    }
    // Tags tag step bytes apart, noise between them.
    const size_t tag_step = static_cast<size_t>(scene.tag_step);
    tags[row].assign(pixels * tag_step + 1, 0x77);
    for (size_t p = 0; p < pixels; ++p) tags[row][p * tag_step] = scene.tag[row][p];
  }
  const uint8_t no_tag = 0;
  const uint8_t* rows[6];
  for (int row = 0; row < 2; ++row) {
    const int source = scene.single_row ? 0 : row;
    for (int ch = 0; ch < 3; ++ch) {
      const size_t place = static_cast<size_t>(scene.reversed_planes ? 2 - ch : ch);
      const size_t first = step == 1 ? place * samples : place;
      rows[row * 3 + ch] = planes[source].data() + first * static_cast<size_t>(scene.sample_type);
    }
  }
  const uint8_t* tag_rows[2] = {&no_tag, &no_tag};
  if (scene.tags) {
    tag_rows[0] = tags[0].data();
    tag_rows[1] = scene.single_row ? tags[0].data() : tags[1].data();
  }
  const uint8_t* rows_before[6];
  for (int i = 0; i < 6; ++i) rows_before[i] = rows[i];
  const uint8_t* tags_before[2] = {tag_rows[0], tag_rows[1]};

  const bool half = scene.factor > 0x10000;
  const int32_t cells = half ? (scene.width + 1) / 2 : scene.width * scene.factor;
  kolo_test::LineBufFixture buffer(scene.inks, cells, true);
  buffer.Fill(0xA5);
  LineBuf_SetSingleLine(buffer.get(), scene.single_row ? 1 : 0);
  LineBuf_SetAverageMode(buffer.get(), scene.average_mode);
  LineBuf_SetRange(buffer.get(), preset_start, preset_end);

  const uint8_t** row_array = rows;
  kernel(&tables.pair, table_arg, buffer.get(), scene.noise, step, scene.sample_type, scene.factor, &row_array,
         tag_rows, scene.tags ? scene.tag_step : 0, scene.x0, scene.x1);

  Output out;
  out.data = buffer.Data();
  LineBuf_GetRange(buffer.get(), &out.range_start, &out.range_count);
  for (int i = 0; i < 6; ++i) out.moved.push_back(static_cast<long>(rows[i] - rows_before[i]));
  for (int i = 0; i < 2; ++i) out.moved.push_back(static_cast<long>(tag_rows[i] - tags_before[i]));
  return out;
}

Output RunMember(const Family& family, const Scene& scene, const Tables& tables) {
  return Run(family.members.at(scene.inks), scene, tables, tables.TableArg(family.option));
}

Output RunReference(const Family& family, const Scene& scene, const Tables& tables) {
  const auto reference = [&family, &scene](const LUT_PAIR* luts, const void* table_arg, QCE_LINE_BUF* buffer,
                                          uint32_t noise, int32_t step, int32_t sample_type, int32_t factor,
                                          const uint8_t*** rows, const uint8_t** tag_rows, int32_t tag_step,
                                          int32_t x0, int32_t x1) {
    rgb_reference::Convert(family.shape, family.option, scene.inks, luts, table_arg, buffer, noise, step,
                           sample_type, factor, rows, tag_rows, tag_step, x0, x1);
  };
  return Run(reference, scene, tables, tables.TableArg(family.option));
}

std::string FirstDifference(const Output& a, const Output& b, const Scene& scene) {
  std::ostringstream text;
  if (a.range_start != b.range_start || a.range_count != b.range_count) {
    text << "range " << a.range_start << "+" << a.range_count << " vs " << b.range_start << "+" << b.range_count;
  }
  if (a.moved != b.moved) text << " pointer moves differ";
  const bool half = scene.factor > 0x10000;
  const size_t width = static_cast<size_t>((((half ? (scene.width + 1) / 2 : scene.width * scene.factor) + 8) / 8) * 8);
  for (size_t i = 0; i < a.data.size() && i < b.data.size(); ++i) {
    if (a.data[i] != b.data[i]) {
      const size_t line = i / width;
      text << " first cell difference: " << (line / 2 < static_cast<size_t>(scene.inks) ? "ink " : "tag line ")
           << line / 2 << " line " << line % 2 << " cell " << i % width << ": " << int(a.data[i]) << " vs "
           << int(b.data[i]);
      break;
    }
  }
  return text.str();
}

}  // namespace rgb_test
