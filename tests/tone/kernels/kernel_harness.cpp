/*
 * Builds test scenes, runs a kernel on them and records what the call changed. A Fill function
 * sets the samples and tags, ApplyLayout says how they are to be laid out in memory, and Run turns
 * both into planes, calls the kernel on a prefilled line buffer and returns an Output. Cell and
 * FirstDifference then read that Output, and need the same Scene because the line stride and ink
 * count come from it. Width, channels and inks must be set before filling and stay unchanged
 * afterwards.
 */
#include "tests/tone/kernels/kernel_harness.h"

#include <sstream>

#include "tests/support/kernel_fixture.h"
#include "tone/kernels/line_buf.h"

namespace kernel_test {

using kolo_test::NextRandom;

namespace {

uint8_t Clamp(int v) {
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

// The seed fixes the whole scene through one chain of draws, so adding, removing or reordering a
// NextRandom call changes everything after it. Channels do a random walk from 128.
void FillRandom(Scene& scene, uint32_t seed, TagMix tags) {
  uint32_t state = seed * 2654435761u + 7;
  // Two spare pixels follow the width, for kernels that step in pairs past an odd end. Run copies
  // the same count, so the fill functions and Run must agree on it.
  const size_t pixels = static_cast<size_t>(scene.width) + 2;
  const int channels = scene.channels;
  for (int row = 0; row < 2; ++row) {
    scene.samples[row].assign(pixels * channels, 0);
    scene.tag[row].assign(pixels, 0);
  }
  scene.low.resize(pixels * channels * 2);
  std::vector<int> current(static_cast<size_t>(channels), 128);
  uint8_t tag = 0;
  for (size_t p = 0; p < pixels; ++p) {
    const uint32_t choice = NextRandom(state) % 16;
    // Half of the draws of 15 make the whole pixel 0; the other half send each channel to 0 or 255
    // on its own.
    const bool zero = choice == 15 && NextRandom(state) % 2 == 0;
    for (int ch = 0; ch < channels; ++ch) {
      const int limit = ch == 2 ? 22 : 10;  // around the smoothing thresholds
      int& v = current[static_cast<size_t>(ch)];
      if (choice < 6) {
        // a run: the pixel repeats
      } else if (choice < 11) {
        // A limit of 10 gives steps from -10 to 10, and 22 gives -22 to 22, so steps fall on both
        // sides of the smoothing tolerances of 8 and 20.
        v += static_cast<int>(NextRandom(state) % (2 * limit + 1)) - limit;
      } else if (choice < 13) {
        v += static_cast<int>(NextRandom(state) % 53) - 26;
      } else if (choice < 15) {
        v = static_cast<int>(NextRandom(state) % 256);
      } else {
        v = zero ? 0 : (NextRandom(state) & 1) ? 255 : 0;
      }
      // v refers to the walk's own state, so the next pixel continues from the clamped value.
      v = Clamp(v);
      scene.At(0, p, ch) = static_cast<uint8_t>(v);
      // Of eight draws, five put the second row within 26 of the first, two copy it and one is
      // unrelated, so both uniform and mixed blocks can occur.
      const uint32_t near = NextRandom(state) % 8;
      const int below = near < 5 ? v + static_cast<int>(NextRandom(state) % 53) - 26
                                 : (near < 7 ? v : static_cast<int>(NextRandom(state) % 256));
      scene.At(1, p, ch) = zero && near < 6 ? 0 : Clamp(below);
    }
    // A drawn tag stays until the next draw, about one pixel in six, which makes runs of equal
    // tags.
    if (tags != kNoTags && NextRandom(state) % 6 == 0) {
      static const uint8_t kMixes[3][8] = {{0x00, 0x01, 0x02, 0x03, 0x21, 0x11, 0x00, 0x01},
                                           {0x00, 0x01, 0x04, 0x05, 0x14, 0x03, 0x00, 0x01},
                                           {0x00, 0x01, 0x04, 0x05, 0x10, 0x14, 0x11, 0x02}};
      tag = kMixes[tags - 1][NextRandom(state) % 8];
    }
    scene.tag[0][p] = tag;
    // One pixel in eight differs from the row above in bit 0x01, so a block can hold two different
    // tags.
    scene.tag[1][p] = NextRandom(state) % 8 == 0 ? static_cast<uint8_t>(tag ^ 0x01) : tag;
  }
  for (uint8_t& v : scene.low) v = static_cast<uint8_t>(NextRandom(state));
}

// values needs at least one entry per channel.
void FillFlat(Scene& scene, const std::vector<int>& values, uint8_t t) {
  const size_t pixels = static_cast<size_t>(scene.width) + 2;
  for (int row = 0; row < 2; ++row) {
    scene.samples[row].clear();
    for (size_t p = 0; p < pixels; ++p) {
      for (int ch = 0; ch < scene.channels; ++ch) scene.samples[row].push_back(static_cast<uint8_t>(values[ch]));
    }
    scene.tag[row].assign(pixels, t);
  }
  scene.low.assign(pixels * scene.channels * 2, 0x5A);
}

void ApplyLayout(const Layout& layout, Scene& scene) {
  scene.input_step = layout.input_step;
  scene.sample_type = layout.sample_type;
  scene.reversed_planes = layout.reversed_planes;
  scene.tags = layout.tags;
  scene.tag_step = layout.tag_step;
}

// The filler must go in first, since the four real limits overwrite part of it. It differs between
// the classes, so a read of the wrong entry also shows which table it came from.
void SetLimits(DENSE_LUT (&lut)[2], int32_t class0_ink0, int32_t class0_ink2, int32_t class1_ink0,
               int32_t class1_ink2) {
  for (int k = 0; k < kConvertInkMax; ++k) {
    lut[0].limit[k] = 77;
    lut[1].limit[k] = 99;
  }
  lut[0].limit[0] = class0_ink0;
  lut[0].limit[2] = class0_ink2;
  lut[1].limit[0] = class1_ink0;
  lut[1].limit[2] = class1_ink2;
}

// The digits of the seed pick the four limits: seed 8 gives indices 2, 1, 0 and 1, so 128, 40, 0
// and 40.
void RandomLimits(DENSE_LUT (&lut)[2], uint32_t seed) {
  static const int32_t kLimits[] = {0, 40, 128, 255, -1, 200};
  SetLimits(lut, kLimits[seed % 6], kLimits[(seed / 6) % 6], kLimits[(seed / 36) % 6], kLimits[(seed / 7) % 6]);
}

// A factor above 0x10000 is a packed ratio and is taken as half width, rounded up: 41 pixels need
// 21 cells. Other factors multiply the width.
int32_t SceneCells(const Scene& scene) {
  return scene.factor > 0x10000 ? (scene.width + 1) / 2 : scene.width * scene.factor;
}

size_t LineBytes(const Scene& scene) { return static_cast<size_t>(LineBuf_Width(SceneCells(scene))); }

Output Run(const KernelCall& kernel, const Scene& scene, const LUT_PAIR* luts, const void* table_arg,
           int32_t preset_start, int32_t preset_end) {
  // Planes of the input step's interleave: pixel p of channel ch at sample
  // p x step + ch, or p x step + (channels - 1 - ch) with reversed planes
  // (the step is at least the channel count when it interleaves).
  const int32_t step = scene.input_step;
  const int channels = scene.channels;
  const size_t pixels = static_cast<size_t>(scene.width) + 2;
  // The extra channel count leaves room for pointers that start at a later channel of an
  // interleaved pixel.
  const size_t samples = pixels * static_cast<size_t>(step) + static_cast<size_t>(channels);
  auto place = [&](int ch) { return static_cast<size_t>(scene.reversed_planes ? channels - 1 - ch : ch); };
  std::vector<uint8_t> planes[2];
  std::vector<uint8_t> tags[2];
  for (int row = 0; row < 2; ++row) {
    // Bytes that belong to no sample keep 0xEE, so a kernel reading with the wrong step picks up
    // foreign values.
    planes[row].assign(samples * channels * static_cast<size_t>(scene.sample_type), 0xEE);
    for (size_t p = 0; p < pixels; ++p) {
      for (int ch = 0; ch < channels; ++ch) {
        // Planar (step 1): the planes one after the other; interleaved: one
        // plane of step samples per pixel.
        const size_t index = step == 1 ? place(ch) * samples + p : p * static_cast<size_t>(step) + place(ch);
        const uint8_t value = scene.samples[row][p * channels + ch];
        if (scene.sample_type == 1) {
          planes[row][index] = value;
        } else {
          // The sample value goes in the second byte and the noise in the first, so a kernel that
          // takes the wrong byte gives different inks.
          planes[row][index * 2] = scene.low[(row * pixels + p) * channels + ch];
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
  // Row 0's channel pointers come first, then row 1's. With a single row both sets point into the
  // same planes but remain separate pointers, so their moves are recorded separately.
  std::vector<const uint8_t*> rows(2 * channels);
  for (int row = 0; row < 2; ++row) {
    const int source = scene.single_row ? 0 : row;
    for (int ch = 0; ch < channels; ++ch) {
      const size_t first = step == 1 ? place(ch) * samples : place(ch);
      rows[row * channels + ch] = planes[source].data() + first * static_cast<size_t>(scene.sample_type);
    }
  }
  // Without tags both rows point at this one byte, and the call passes a tag step of 0 so that the
  // kernel does not move past it.
  const uint8_t* tag_rows[2] = {&no_tag, &no_tag};
  if (scene.tags) {
    tag_rows[0] = tags[0].data();
    tag_rows[1] = scene.single_row ? tags[0].data() : tags[1].data();
  }
  // The kernel advances the pointers inside rows itself, so their starting values have to be
  // copied before the call.
  const std::vector<const uint8_t*> rows_before = rows;
  const uint8_t* tags_before[2] = {tag_rows[0], tag_rows[1]};

  kolo_test::LineBufFixture buffer(scene.inks, SceneCells(scene), true, 1, scene.white_clear_ink);
  buffer.Fill(0xA5);
  LineBuf_SetSingleLine(buffer.get(), scene.single_row ? 1 : 0);
  LineBuf_SetAverageMode(buffer.get(), scene.average_mode);
  // The preset shows whether and how a kernel changed the range: one that returns early leaves
  // these values in the output.
  LineBuf_SetRange(buffer.get(), preset_start, preset_end);

  const uint8_t** row_array = rows.data();
  kernel(luts, table_arg, buffer.get(), scene.noise, step, scene.sample_type, scene.factor, &row_array, tag_rows,
         scene.tags ? scene.tag_step : 0, scene.x0, scene.x1);

  Output out;
  out.data = buffer.Data();
  LineBuf_GetRange(buffer.get(), &out.range_start, &out.range_count);
  // Distances are in bytes, so a 16-bit sample counts twice.
  for (size_t i = 0; i < rows.size(); ++i) out.moved.push_back(static_cast<long>(rows[i] - rows_before[i]));
  for (int i = 0; i < 2; ++i) out.moved.push_back(static_cast<long>(tag_rows[i] - tags_before[i]));
  return out;
}

uint8_t Cell(const Output& out, const Scene& scene, int k, int l, int32_t x) {
  return out.data[(static_cast<size_t>(2 * k + l)) * LineBytes(scene) + static_cast<size_t>(x)];
}

// Reports a range or pointer difference and then just the first differing byte, over the length
// both outputs share. The text is empty if none of these differ.
std::string FirstDifference(const Output& a, const Output& b, const Scene& scene) {
  std::ostringstream text;
  if (a.range_start != b.range_start || a.range_count != b.range_count) {
    text << "range " << a.range_start << "+" << a.range_count << " vs " << b.range_start << "+" << b.range_count;
  }
  if (a.moved != b.moved) text << " pointer moves differ";
  const size_t width = LineBytes(scene);
  for (size_t i = 0; i < a.data.size() && i < b.data.size(); ++i) {
    if (a.data[i] != b.data[i]) {
      const size_t line = i / width;
      // The line pair after the last ink holds the tags, so an index equal to the ink count is
      // named as the tag line.
      text << " first cell difference: " << (line / 2 < static_cast<size_t>(scene.inks) ? "ink " : "tag line ")
           << line / 2 << " line " << line % 2 << " cell " << i % width << ": " << int(a.data[i]) << " vs "
           << int(b.data[i]);
      break;
    }
  }
  return text.str();
}

}  // namespace kernel_test
