// Per-pixel mechanics of the RGB kernel shapes: pixels, the uniform block
// test, node lookups on two-ink lanes, the re-lookup of the limit step and
// the W-print node transform. Private to tone/kernels/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "tone/kernels/kernel_chunks.h"
#include "tone/kernels/kernel_services.h"
#include "tone/kernels/kernel_types.h"
#include "tone/kernels/line_buf.h"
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

using namespace kernel_chunks;

inline uint32_t NodeIndex(uint32_t cr, uint32_t cg, uint32_t cb) {
  return ((cr >> 8) << 12) | ((cg >> 8) << 6) | (cb >> 8);
}

struct Pixel {
  int32_t r, g, b;
  uint32_t tag;
  int32_t cls;
};

// Pixel p (0 to 3) of block j of a chunk.
inline Pixel ReadPixel(const BlockInputs<3>& in, int p, int j) {
  Pixel px;
  px.r = static_cast<int32_t>(in.Sample(p, 0, j));
  px.g = static_cast<int32_t>(in.Sample(p, 1, j));
  px.b = static_cast<int32_t>(in.Sample(p, 2, j));
  px.tag = in.Tag(p, j);
  px.cls = TagClass(px.tag);
  return px;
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

// The RGB limit step: the offset halves from 192 before every re-lookup.
using RgbLimitStep = LimitStep<192, 1>;

// The RGB re-lookup of (r, g, b) in class cls: the undithered mean of two
// nodes at the curve points plus the offset and half a node further.
template <int N>
inline void ReLookup(const Tables& tables, int32_t cls, int32_t r, int32_t g, int32_t b, uint32_t offset,
                     uint32_t* ink0, uint32_t* ink2) {
  const NodePair at = Coordinates(tables.curve, r, g, b, offset);
  const uint32_t first = at.First<N>(tables.nodes[cls])[0];
  const uint32_t second = at.Second<N>(tables.nodes[cls])[0];
  *ink0 = ((first & 0xFF) + (second & 0xFF)) >> 1;
  *ink2 = (((first >> 8) & 0xFF) + ((second >> 8) & 0xFF)) >> 1;
}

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

template <class Option>
using LimitOf = std::conditional_t<Option::kLimit, RgbLimitStep, NoStep>;
template <class Option, int N>
using WPrintOf = std::conditional_t<Option::kWPrint, WPrintStep<N>, NoStep>;

}  // namespace rgb_kernel

// The members of a shape with an option: N = 4 to 12, and N = 1 where the
// family has it.
#define KOLO_RGB_KERNEL_MEMBERS(Shape, Option) \
  KOLO_KERNEL_MEMBER(Shape, Option, 1)         \
  KOLO_KERNEL_MEMBERS_4_TO_12(Shape, Option)
