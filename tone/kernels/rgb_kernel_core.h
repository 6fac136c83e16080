// Per-pixel mechanics shared by the RGB kernel shapes: input reading, dither
// offsets, node lookups on two-ink lanes, pixel smoothing, the limit step and
// the W-print node transform. Private to tone/kernels/.
//
// A lane holds two inks in 16-bit halves: lane j carries ink 2j in bits 0-7
// and ink 2j + 1 in bits 16-23. A packed node word masked with 0x00FF00FF is
// the lane of its inks 0 and 1, the word shifted right by 8 and masked the
// lane of its inks 2 and 3, so two inks are averaged in one operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "tone/engine/kernel_services.h"
#include "tone/engine/kernel_types.h"
#include "tone/engine/line_buf.h"
#include "tone/kernels/rgb_kernels.h"

struct RgbPlain {
  static constexpr bool kTagNodes = false, kWPrint = false, kLimit = false;
};
struct RgbTagNodes {
  static constexpr bool kTagNodes = true, kWPrint = false, kLimit = false;
};
struct RgbWPrint {
  static constexpr bool kTagNodes = false, kWPrint = true, kLimit = false;
};
struct RgbLimit {
  static constexpr bool kTagNodes = false, kWPrint = false, kLimit = true;
};
struct RgbLimitTagNodes {
  static constexpr bool kTagNodes = true, kWPrint = false, kLimit = true;
};

namespace rgb_kernel {

// The tag bit of a pixel whose inks come from the tag node table.
constexpr uint32_t kTagTablePixel = 0x04;

template <int N>
struct Inks {
  static constexpr int kWords = NodeWordCount(N);  // node stride
  static constexpr int kLanes = (N + 1) / 2;
};

// Tag class: 1 when the tag's low two bits are 01.
inline int32_t TagClass(uint32_t tag) {
  return (tag & 3) == 1 ? 1 : 0;
}

inline uint32_t NodeIndex(uint32_t cr, uint32_t cg, uint32_t cb) {
  return ((cr >> 8) << 12) | ((cg >> 8) << 6) | (cb >> 8);
}

inline uint32_t NodeInk(const uint32_t* node, int k) {
  return (node[k >> 2] >> NodeInkShift(k)) & 0xFF;
}

inline uint32_t NodeLane(const uint32_t* node, int j) {
  return (node[j >> 1] >> ((j & 1) * 8)) & kNodeLaneMask;
}

// Cells x and x + 1 of a line get one value, or two values.
inline void StoreTwin(uint8_t* cell, uint32_t value) {
  const uint16_t both = static_cast<uint16_t>(value * 0x0101);
  std::memcpy(cell, &both, 2);
}
inline void StorePair(uint8_t* cell, uint32_t first, uint32_t second) {
  const uint16_t both = static_cast<uint16_t>(first | (second << 8));
  std::memcpy(cell, &both, 2);
}

struct Pixel {
  int32_t r, g, b;
  uint32_t tag;
  int32_t cls;
};

// 1 when p and q lie more than limit apart; no branch, since the kernels
// test many pairs per pixel.
inline uint32_t Apart(int32_t p, int32_t q, int32_t limit) {
  return static_cast<uint32_t>(p - q + limit) > static_cast<uint32_t>(2 * limit) ? 1u : 0u;
}

// Uniform block test: a, b, c, d close in colour and of one tag class.
inline bool UniformBlock(const Pixel& a, const Pixel& b, const Pixel& c, const Pixel& d) {
  const uint32_t apart = Apart(a.r, d.r, 25) | Apart(b.r, a.r, 25) | Apart(b.r, c.r, 25) | Apart(a.g, d.g, 25) |
                         Apart(b.g, a.g, 25) | Apart(b.g, c.g, 25) | Apart(a.b, d.b, 25) | Apart(b.b, a.b, 25) |
                         Apart(b.b, c.b, 25) | static_cast<uint32_t>((a.cls ^ b.cls) | (a.cls ^ c.cls) | (a.cls ^ d.cls));
  return apart == 0;
}

inline bool HasTablePixel(const Pixel& a, const Pixel& b, const Pixel& c, const Pixel& d) {
  return ((a.tag | b.tag | c.tag | d.tag) & kTagTablePixel) != 0;
}

// The rows a kernel reads: fixed plane and tag pointers and one running
// offset, handed back to the caller's pointer arrays at the end of the call.
template <int kRows>
class InputRows {
 public:
  // Starts skip pixels in.
  InputRows(const uint8_t*** rows, int32_t sample_type, int32_t input_step, const uint8_t** tag_rows,
            int32_t tag_step, int32_t skip)
      : rows_(rows),
        tag_rows_(tag_rows),
        step_(static_cast<ptrdiff_t>(input_step) * sample_type),
        tag_step_(tag_step) {
    for (int r = 0; r < kRows; ++r) {
      // A 16-bit sample is read by its high byte, so the pointer rests there.
      for (int ch = 0; ch < 3; ++ch) sample_[r][ch] = (*rows)[r * 3 + ch] + (sample_type - 1);
      tag_[r] = tag_rows[r];
    }
    high_ = sample_type - 1;
    Advance(skip);
  }
  ~InputRows() {
    for (int r = 0; r < kRows; ++r) {
      for (int ch = 0; ch < 3; ++ch) (*rows_)[r * 3 + ch] = sample_[r][ch] - high_ + at_;
      tag_rows_[r] = tag_[r] + tag_at_;
    }
  }
  InputRows(const InputRows&) = delete;
  InputRows& operator=(const InputRows&) = delete;

  void Advance(ptrdiff_t pixels) {
    at_ += pixels * step_;
    tag_at_ += pixels * tag_step_;
  }
  // Channel ch and the tags of row r at the current position, and the bytes
  // between neighbouring pixels of each.
  const uint8_t* Here(int r, int ch) const { return sample_[r][ch] + at_; }
  const uint8_t* TagsHere(int r) const { return tag_[r] + tag_at_; }
  ptrdiff_t Step() const { return step_; }
  ptrdiff_t TagStep() const { return tag_step_; }

 private:
  const uint8_t*** rows_;
  const uint8_t** tag_rows_;
  const uint8_t* sample_[kRows][3];
  const uint8_t* tag_[kRows];
  ptrdiff_t step_;
  ptrdiff_t tag_step_;
  ptrdiff_t at_ = 0;
  ptrdiff_t tag_at_ = 0;
  int32_t high_;
};

// The ink lines of one output line and, when the buffer has tag lines, its
// tag line.
template <int N>
struct OutputLine {
  uint8_t* ink[N];
  uint8_t* tag;

  void Fetch(QCE_LINE_BUF* buffer, int32_t line) {
    for (int k = 0; k < N; ++k) ink[k] = LineBuf_GetLine8(buffer, k, line);
    tag = LineBuf_GetTagLine(buffer, line);
  }
  // Cells x and x + 1 from two nodes' inks.
  void WritePair(int32_t x, const uint32_t* first, const uint32_t* second) const {
    for (int k = 0; k < N; ++k) StorePair(ink[k] + x, NodeInk(first, k), NodeInk(second, k));
  }
  // The same, masked by keep (node words).
  void WritePair(int32_t x, const uint32_t* first, const uint32_t* second, const uint32_t* keep) const {
    for (int k = 0; k < N; ++k) {
      StorePair(ink[k] + x, NodeInk(first, k) & NodeInk(keep, k), NodeInk(second, k) & NodeInk(keep, k));
    }
  }
};

// Output lines 0 .. kLines - 1 (one or two); tags are written only when all
// their tag lines exist.
template <int N, int kLines = 2>
struct OutputPair {
  OutputLine<N> line[kLines];
  bool tags = true;

  explicit OutputPair(QCE_LINE_BUF* buffer) {
    for (int l = 0; l < kLines; ++l) {
      line[l].Fetch(buffer, l);
      tags = tags && line[l].tag != nullptr;
    }
  }
  // The ink lines from cell x on: line l's ink k at l x N + k.
  void InkLinesFrom(int32_t x, uint8_t** lines) const {
    for (int l = 0; l < kLines; ++l) {
      for (int k = 0; k < N; ++k) lines[l * N + k] = line[l].ink[k] + x;
    }
  }
};

// The tables of one call: the class-0 input curve, a node table per class.
struct Tables {
  const int32_t* curve;
  const uint32_t* nodes[2];

  explicit Tables(const LUT_PAIR* luts)
      : curve(luts->lut[0]->input_curve), nodes{luts->lut[0]->nodes, luts->lut[1]->nodes} {}
};

template <int N>
inline const uint32_t* NodeAt(const uint32_t* nodes, uint32_t cr, uint32_t cg, uint32_t cb) {
  return nodes + static_cast<size_t>(NodeIndex(cr, cg, cb)) * Inks<N>::kWords;
}

// Per-ink mean of two nodes on lanes, plus the rounding bit.
template <int N>
inline void AverageNodes(const uint32_t* a, const uint32_t* b, uint32_t round, uint32_t* lanes) {
  const uint32_t rounding = round * 0x10001u;
  for (int j = 0; j < Inks<N>::kLanes; ++j) {
    lanes[j] = ((NodeLane(a, j) + NodeLane(b, j) + rounding) >> 1) & kNodeLaneMask;
  }
}

// The nodes of a dithered two-node lookup: at the coordinates and half a node
// further along all three axes.
struct NodePair {
  uint32_t cr, cg, cb;
  template <int N>
  const uint32_t* First(const uint32_t* nodes) const {
    return NodeAt<N>(nodes, cr, cg, cb);
  }
  template <int N>
  const uint32_t* Second(const uint32_t* nodes) const {
    return NodeAt<N>(nodes, cr + 128, cg + 128, cb + 128);
  }
};

inline NodePair Coordinates(const int32_t* curve, int32_t r, int32_t g, int32_t b, uint32_t offset) {
  return {static_cast<uint32_t>(curve[r]) + offset, static_cast<uint32_t>(curve[g]) + offset,
          static_cast<uint32_t>(curve[b]) + offset};
}

// Dithered single-node lookup: the whole dither offset, one node as it is.
template <int N>
inline const uint32_t* SingleNode(const Tables& tables, const Pixel& p, uint32_t offset) {
  const NodePair at = Coordinates(tables.curve, p.r, p.g, p.b, offset);
  return at.First<N>(tables.nodes[p.cls]);
}

// The pixel smoothing memory: the result of the last output pair. Whether a
// pair is smoothed is decided by the block planner.
template <int N>
struct History {
  uint32_t result[Inks<N>::kLanes] = {};

  // Smooths the lanes when decided, then keeps them as the previous result.
  void Apply(bool smooth, uint32_t* lanes, uint32_t round) {
    const uint32_t rounding = round * 0x10001u;
    const uint32_t keep = smooth ? 0u : ~0u;
    for (int j = 0; j < Inks<N>::kLanes; ++j) {
      const uint32_t smoothed = ((lanes[j] + result[j] + rounding) >> 1) & kNodeLaneMask;
      lanes[j] = (lanes[j] & keep) | (smoothed & ~keep);
      result[j] = lanes[j];
    }
  }
};

// The limit step: inks 0 and 2 of a result that lie in 1 .. their class's
// limit are replaced by an undithered re-lookup a shrinking offset further
// along the axes; the replacement is held while key and class repeat.
class LimitStep {
 public:
  explicit LimitStep(const LUT_PAIR* luts) {
    for (int c = 0; c < 2; ++c) {
      limit_[c][0] = static_cast<uint32_t>(luts->lut[c]->limit[0]);
      limit_[c][1] = static_cast<uint32_t>(luts->lut[c]->limit[2]);
    }
  }

  // lanes: the result of class cls; same_key: its key and class equal the
  // previous ones; (r, g, b): the re-lookup input.
  template <int N>
  void Apply(uint32_t* lanes, int32_t cls, bool same_key, const Tables& tables, int32_t r, int32_t g, int32_t b) {
    const uint32_t v0 = lanes[0] & 0xFF;
    const uint32_t v2 = lanes[1] & 0xFF;
    const bool f0 = v0 != 0 && v0 <= limit_[cls][0];
    const bool f2 = v2 != 0 && v2 <= limit_[cls][1];
    if (!f0 && !f2) {
      hold_ = false;
      return;
    }
    if (!hold_ || !same_key) {
      offset_ >>= 1;
      const NodePair at = Coordinates(tables.curve, r, g, b, static_cast<uint32_t>(offset_));
      const uint32_t first = at.First<N>(tables.nodes[cls])[0];
      const uint32_t second = at.Second<N>(tables.nodes[cls])[0];
      held0_ = ((first & 0xFF) + (second & 0xFF)) >> 1;
      held2_ = (((first >> 8) & 0xFF) + ((second >> 8) & 0xFF)) >> 1;
      hold_ = true;
    }
    if (f0) lanes[0] = (lanes[0] & 0x00FF0000) | held0_;
    if (f2) lanes[1] = (lanes[1] & 0x00FF0000) | held2_;
  }
  // After a block that was not looked up as a whole.
  void Release() { hold_ = false; }

 private:
  uint32_t limit_[2][2];  // [class][ink 0, ink 2]
  int32_t offset_ = 192;
  bool hold_ = false;
  uint32_t held0_ = 0;
  uint32_t held2_ = 0;
};

// The W-print node transform and output mode of one call.
template <int N>
class WPrintStep {
 public:
  WPrintStep(const LUT_PAIR* luts, const W_PRINT_PARAMS* params) : p_(params) {
    for (int c = 0; c < 2; ++c) {
      forward_[c] = luts->lut[c]->forward_tone;
      inverse_[c] = luts->lut[c]->inverse_tone;
    }
    transforms_ = params->flags != 0;
    const int32_t mode = params->output_mode;
    writes_ = mode == kWPrintWhiteOnly || mode == kWPrintColourOnly || mode == kWPrintWhiteAndColour;
    white_ = params->white_index >= 0 && params->white_index < N ? params->white_index : -1;
    // Keep masks of the mode, as lanes and as node words.
    for (int j = 0; j < Inks<N>::kLanes; ++j) keep_lanes_[j] = mode == kWPrintWhiteOnly ? 0 : kNodeLaneMask;
    for (int w = 0; w < Inks<N>::kWords; ++w) keep_words_[w] = mode == kWPrintWhiteOnly ? 0 : ~0u;
    if (white_ >= 0) {
      const uint32_t lane_bits = 0xFFu << ((white_ & 1) * 16);
      const uint32_t word_bits = 0xFFu << NodeInkShift(white_);
      if (mode == kWPrintWhiteOnly) {
        keep_lanes_[white_ >> 1] = lane_bits;
        keep_words_[white_ >> 2] = word_bits;
      } else if (mode == kWPrintColourOnly) {
        keep_lanes_[white_ >> 1] &= ~lane_bits;
        keep_words_[white_ >> 2] &= ~word_bits;
      }
    }
  }

  bool Transforms() const { return transforms_; }
  bool Writes() const { return writes_; }
  const uint32_t* KeepLanes() const { return keep_lanes_; }
  const uint32_t* KeepWords() const { return keep_words_; }

  // The brightness scaling of an input colour: whether it applies and the
  // factors of the colour inks and of the white ink.
  struct Brightness {
    bool scales = false;
    uint32_t colour = 0;
    uint32_t white = 0;
  };
  Brightness BrightnessOf(int32_t r, int32_t g, int32_t b) const {
    Brightness scale;
    if ((p_->flags & kWPrintBrightnessScale) == 0) return scale;
    const int32_t brightest = r > g ? (r > b ? r : b) : (g > b ? g : b);
    if (brightest > p_->range_max) return scale;
    scale.scales = true;
    if (p_->range_max != 0) {
      const int32_t step = (brightest * 255 + (p_->range_max >> 1)) / p_->range_max;
      scale.colour = static_cast<uint32_t>(p_->color_scale[step]);
      scale.white = static_cast<uint32_t>(p_->white_scale[step]);
    }
    return scale;
  }

  // White computation, brightness scaling and the passage through the tone
  // tables of class cls, from nodes[n] to out[n]; nodes of one input colour
  // go through together, so their table reads overlap.
  template <int kNodes>
  void Transform(const uint32_t* const (&nodes)[kNodes], int32_t cls, const Brightness& scale,
                 uint32_t (&out)[kNodes][Inks<N>::kWords]) const {
    const uint32_t* forward = forward_[cls];
    uint32_t amount[kNodes][N];
    for (int n = 0; n < kNodes; ++n) {
      for (int k = 0; k < N; ++k) amount[n][k] = forward[NodeInk(nodes[n], k)];
    }
    if (p_->flags & kWPrintCalcWhite) {
      for (int n = 0; n < kNodes; ++n) {
        uint32_t total = 0;
        for (int k = 0; k < N; ++k) {
          const uint32_t weighted = amount[n][k] * p_->reduction_rate[k];
          total += weighted < p_->reduction_w_min[k] ? weighted : p_->reduction_w_min[k];
        }
        uint32_t white = total < p_->w_max - p_->w_min ? p_->w_max - total : p_->w_min;
        white *= p_->rate;
        if (white > p_->white_hi) {
          white = p_->white_hi;
        } else if (white < p_->white_lo) {
          white = p_->white_lo;
        }
        if (white_ >= 0) amount[n][white_] = (white + 2048) >> 12;
      }
    }
    for (int n = 0; n < kNodes; ++n) {
      if (scale.scales) {
        for (int k = 0; k < N; ++k) {
          amount[n][k] = (amount[n][k] * (k == white_ ? scale.white : scale.colour) + 2048) >> 12;
        }
      }
      uint32_t value[N];
      for (int k = 0; k < N; ++k) value[k] = Curve13_Interpolate(inverse_[cls], amount[n][k]);
      PackNodeBytes(out[n], value, N);
    }
  }

 private:
  const W_PRINT_PARAMS* p_;
  const uint32_t* forward_[2];
  const uint32_t* inverse_[2];
  bool transforms_;
  bool writes_;
  int32_t white_;
  uint32_t keep_lanes_[Inks<N>::kLanes];
  uint32_t keep_words_[Inks<N>::kWords];
};

// The dithered two-node lookup of one output pair, with the W-print transform
// of both nodes when the option has it.
template <class Option, int N, class WPrint>
inline void PairLookup(const WPrint& w_print, int32_t cls, const uint32_t* first, const uint32_t* second, int32_t r,
                       int32_t g, int32_t b, uint32_t round, uint32_t* lanes) {
  if constexpr (Option::kWPrint) {
    if (w_print.Transforms()) {
      const uint32_t* const nodes[2] = {first, second};
      uint32_t out[2][Inks<N>::kWords];
      w_print.Transform(nodes, cls, w_print.BrightnessOf(r, g, b), out);
      AverageNodes<N>(out[0], out[1], round, lanes);
      return;
    }
  }
  AverageNodes<N>(first, second, round, lanes);
}

}  // namespace rgb_kernel

namespace rgb_kernel {

// Stands in for the limit step or the W-print step in the options without it.
struct NoStep {
  explicit NoStep(const LUT_PAIR*) {}
  NoStep(const LUT_PAIR*, const W_PRINT_PARAMS*) {}
};

template <class Option>
using LimitOf = std::conditional_t<Option::kLimit, LimitStep, NoStep>;
template <class Option, int N>
using WPrintOf = std::conditional_t<Option::kWPrint, WPrintStep<N>, NoStep>;

}  // namespace rgb_kernel

// The members of a shape with an option: N = 4 to 12, and N = 1 where the
// family has it.
#define KOLO_RGB_KERNEL_MEMBER(Shape, Option, N)                                                              \
  template void Shape<Option, N>(const LUT_PAIR*, const void*, QCE_LINE_BUF*, uint32_t, int32_t, int32_t, int32_t, \
                                 const uint8_t***, const uint8_t**, int32_t, int32_t, int32_t);
#define KOLO_RGB_KERNEL_MEMBERS_4_TO_12(Shape, Option) \
  KOLO_RGB_KERNEL_MEMBER(Shape, Option, 4)             \
  KOLO_RGB_KERNEL_MEMBER(Shape, Option, 5)             \
  KOLO_RGB_KERNEL_MEMBER(Shape, Option, 6)             \
  KOLO_RGB_KERNEL_MEMBER(Shape, Option, 7)             \
  KOLO_RGB_KERNEL_MEMBER(Shape, Option, 8)             \
  KOLO_RGB_KERNEL_MEMBER(Shape, Option, 9)             \
  KOLO_RGB_KERNEL_MEMBER(Shape, Option, 10)            \
  KOLO_RGB_KERNEL_MEMBER(Shape, Option, 11)            \
  KOLO_RGB_KERNEL_MEMBER(Shape, Option, 12)
#define KOLO_RGB_KERNEL_MEMBERS(Shape, Option) \
  KOLO_RGB_KERNEL_MEMBER(Shape, Option, 1)     \
  KOLO_RGB_KERNEL_MEMBERS_4_TO_12(Shape, Option)
