/*
 * Computes the ink bytes of a CMYK conversion one cell at a time, as the scalar result that
 * kernels are compared with. Convert picks a shape: one row to one line, a 2x2 block to two lines,
 * or a block narrowed to one cell on each of two lines. Each shape builds a Model, which carries
 * dither state, smoothing history and held ink-limit values along the line. For each step the
 * shape takes a dither offset, looks the pixels up, writes the inks and then calls Step. The
 * caller's row and tag pointers are advanced in place.
 */
#include "tests/tone/kernels/cmyk_reference.h"

#include <cstdlib>

#include "tests/tone/kernels/reference_common.h"
#include "tone/kernels/line_buf.h"

namespace cmyk_reference {
namespace {

using namespace kernel_reference;

// One input pixel at 8 bits a channel; cls is derived from tag in Read and selects the table of
// the LUT pair.
struct Px {
  int v[4];  // C, M, Y, K
  int tag, cls;
};

bool AllZero(const int v[4]) {
  return v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0;
}

// The state runs along the line, so one Model serves one call and must see its cells from left to
// right. Within a cell, Smooths and SameAsPrevious must run before KeepInput, which overwrites the
// values they compare with.
class Model : public Dither {
 public:
  // Both classes share the input curve of lut[0]; the class selects nodes and limits. words_ is
  // the node size in 32-bit words at four inks a word, rounded up: 5 inks take (5 + 3) / 4 = 2
  // words.
  Model(Option option, int n, const LUT_PAIR* luts, const void* table_arg, QCE_LINE_BUF* buffer, uint32_t noise,
        int32_t input_step, int32_t sample_type, int32_t tag_step)
      : Dither(noise),
        opt_(option),
        n_(n),
        words_((n + 3) / 4),
        luts_(luts),
        table_(static_cast<const uint32_t*>(table_arg)),
        buffer_(buffer),
        curve_(luts->lut[0]->input_curve),
        bytes_(sample_type),
        step_(input_step),
        tag_step_(tag_step) {}

  // After the range: the white-clear ink, then the limits.
  void ReadSettings() {
    if (opt_.white_clear) ch_ = LineBuf_GetWhiteClearInk(buffer_);
    if (opt_.limit) {
      for (int c = 0; c < 2; ++c) {
        // Held unsigned, a limit of -1 becomes 0xFFFFFFFF and so catches every nonzero ink value,
        // while 0 catches none.
        limit_[c][0] = static_cast<uint32_t>(luts_->lut[c]->limit[0]);
        limit_[c][1] = static_cast<uint32_t>(luts_->lut[c]->limit[2]);
      }
    }
  }

  // Pixel i of a row of four plane pointers and a tag pointer; the second
  // byte of a 16-bit sample.
  Px Read(const uint8_t* const* planes, const uint8_t* tags, int i) const {
    Px p;
    // With step 4, pixel 1 is read at byte 4 of 8-bit samples and at 4 * 2 + 2 - 1 = 9 of 16-bit
    // samples.
    for (int c = 0; c < 4; ++c) p.v[c] = planes[c][(i * step_) * bytes_ + bytes_ - 1];
    p.tag = tags[i * tag_step_];
    p.cls = ClassOf(p.tag);
    return p;
  }
  // With a tag step of 0 the tag pointer stays where it is, so one tag byte serves the whole row.
  void Skip(const uint8_t** planes, const uint8_t** tags, int pixels) const {
    for (int c = 0; c < 4; ++c) planes[c] += pixels * step_ * bytes_;
    *tags += pixels * tag_step_;
  }

  // A coordinate holds a grid index above its low 8 bits, 32 points an axis, with K varying
  // fastest. The offset o pushes large fractions to the next node: 448 gives index 1 at o = 0 but
  // 2 at 64, 128 and 192, so four lookups weight the upper node by 3/4. A coordinate plus o must
  // stay below 8192, or it carries into the neighbouring axis.
  const uint32_t* Node(int cls, const uint32_t g[4], uint32_t o) const {
    const uint32_t index = ((g[0] + o) >> 8) * 32768 + ((g[1] + o) >> 8) * 1024 + ((g[2] + o) >> 8) * 32 +
                           ((g[3] + o) >> 8);
    return luts_->lut[cls]->nodes + index * static_cast<uint32_t>(words_);
  }
  void Coords(const int v[4], uint32_t add, uint32_t g[4]) const {
    for (int c = 0; c < 4; ++c) g[c] = static_cast<uint32_t>(curve_[v[c]]) + add;
  }

  // Four-node mean of values v with dither quarter d / 4 and rounding r.
  void FourNode(int cls, const int v[4], uint32_t d, uint32_t r, int out[12]) const {
    uint32_t g[4];
    // The dither is scaled to the spacing of the lookups: a quarter here, where they are 64 apart,
    // and half in Single, where they are 128 apart.
    Coords(v, d >> 2, g);
    for (int k = 0; k < n_; ++k) {
      int sum = 0;
      for (uint32_t o = 0; o < 4; ++o) sum += InkOf(Node(cls, g, o * 64), k);
      // For node values 10, 11, 11 and 11 the sum is 43, which gives 10 with r = 0 and 11 with r =
      // 1.
      out[k] = (sum + static_cast<int>(r)) >> 2;
    }
  }
  // Two-node lookup of a pixel alone, or its tag node.
  void Single(const Px& p, uint32_t d, uint32_t t, int out[12]) const {
    // K alone indexes the tag table, and its inks go out without averaging or dither.
    if (opt_.tag_nodes && (p.tag & 4)) {
      for (int k = 0; k < n_; ++k) out[k] = InkOf(table_ + p.v[3] * words_, k);
      return;
    }
    uint32_t g[4];
    Coords(p.v, d >> 1, g);
    for (int k = 0; k < n_; ++k) out[k] = (InkOf(Node(p.cls, g, 0), k) + InkOf(Node(p.cls, g, 128), k) + int(t)) >> 1;
  }

  // The previous input must exist, share the class and lie close in all channels. Channel 2 has
  // the wider tolerance: a step from 100 to 120 passes there but fails in the other three.
  bool Smooths(const int v[4], int cls) const {
    return !first_ && std::abs(v[0] - prev_v_[0]) <= 8 && std::abs(v[1] - prev_v_[1]) <= 8 &&
           std::abs(v[2] - prev_v_[2]) <= 20 && std::abs(v[3] - prev_v_[3]) <= 8 && cls == prev_cls_;
  }
  // The history keeps the smoothed value, so smoothing accumulates along a run: after 100, lookups
  // of 110 and 110 with s = 0 give 105 and then 107. It is stored even when smooth is false, so
  // that the next cell has something to average with.
  void SmoothAndKeep(bool smooth, int out[12], uint32_t s) {
    for (int k = 0; k < n_; ++k) {
      if (smooth) out[k] = (prev_[k] + out[k] + static_cast<int>(s)) >> 1;
      prev_[k] = out[k];
    }
  }
  void KeepInput(const int v[4], int cls) {
    for (int c = 0; c < 4; ++c) prev_v_[c] = v[c];
    prev_cls_ = cls;
    first_ = false;
  }
  // These two fields suffice: first_ stops Smooths and class -1 stops SameAsPrevious, so the old
  // values left in prev_v_ and prev_ go unused.
  void ForgetInput() {
    first_ = true;
    prev_cls_ = -1;
  }
  bool SameAsPrevious(const int v[4], int cls) const {
    return v[0] == prev_v_[0] && v[1] == prev_v_[1] && v[2] == prev_v_[2] && v[3] == prev_v_[3] && cls == prev_cls_;
  }

  // The ink-limit re-lookup of inks 0 and 2 at inputs v of class cls.
  void Limit(int out[12], int cls, bool same, const int v[4]) {
    // An ink that is already 0 is left alone, so the re-lookup cannot add ink where the first
    // lookup gave none.
    const bool f0 = out[0] != 0 && static_cast<uint32_t>(out[0]) <= limit_[cls][0];
    const bool f2 = out[2] != 0 && static_cast<uint32_t>(out[2]) <= limit_[cls][1];
    if (!f0 && !f2) {
      held_ = false;
      return;
    }
    // While the input repeats, the held pair is reused and the offset stays. Each new lookup first
    // quarters the offset, which goes 64, 16, 4, 1, 0 over the line and is not reset when the hold
    // is released.
    if (!(held_ && same)) {
      offset_ >>= 2;
      uint32_t g[4];
      Coords(v, static_cast<uint32_t>(offset_), g);
      int sum0 = 0, sum2 = 0;
      for (uint32_t o = 0; o < 4; ++o) {
        sum0 += InkOf(Node(cls, g, o * 64), 0);
        sum2 += InkOf(Node(cls, g, o * 64), 2);
      }
      // Both inks are stored even if one of them triggered the lookup, because a later cell of the
      // same run may need the other.
      held0_ = sum0 >> 2;
      held2_ = sum2 >> 2;
      held_ = true;
    }
    if (f0) out[0] = held0_;
    if (f2) out[2] = held2_;
  }
  void ReleaseHold() { held_ = false; }

  // White clearing of a colour v with tag.
  void White(int out[12], const int v[4], int tag) const {
    // Tags with bit 0x04 or 0x10 keep their looked-up ink even at all-zero input.
    if (opt_.white_clear && ch_ != -1 && AllZero(v) && (tag & 0x14) == 0) out[ch_] = 0;
  }

  void WriteCell(uint8_t* const* lines, int x, const int v[12]) const {
    for (int k = 0; k < n_; ++k) lines[k][x] = static_cast<uint8_t>(v[k]);
  }

  // Half-width mean of two ink values of pixels p and q.
  int Mean(bool tone, int a, int b, const Px& p, const Px& q) const {
    return PairMean(luts_, tone, a, b, p.cls, q.cls);
  }

 private:
  Option opt_;
  int n_, words_;
  const LUT_PAIR* luts_;
  const uint32_t* table_;
  QCE_LINE_BUF* buffer_;
  const int32_t* curve_;
  int bytes_, step_, tag_step_;
  // -1 means that no ink is cleared.
  int32_t ch_ = -1;
  bool first_ = true;
  // -9 lies outside the sample range, so the first pixel matches nothing.
  int prev_v_[4] = {-9, -9, -9, -9};
  int prev_cls_ = -1;
  int prev_[12] = {};
  uint32_t limit_[2][2] = {};
  int offset_ = 64;
  bool held_ = false;
  int held0_ = 0, held2_ = 0;
};

// Decides whether one averaged lookup may stand for the block. A pixel with tag bit 4 rules that
// out when tag nodes are on, since FourNode ignores the tag table and Single reads it.
bool Uniform(const Option& opt, const Px& a, const Px& b, const Px& c, const Px& d) {
  bool near = true;
  for (int ch = 0; ch < 4; ++ch) near = near && Near(a.v[ch], d.v[ch]) && Near(b.v[ch], a.v[ch]) && Near(b.v[ch], c.v[ch]);
  const bool classes = a.cls == b.cls && a.cls == c.cls && a.cls == d.cls;
  const bool table = opt.tag_nodes && ((a.tag | b.tag | c.tag | d.tag) & 4) != 0;
  return near && classes && !table;
}

void SkipBoth(Model& m, const uint8_t** row0, const uint8_t** row1, const uint8_t** tag_rows, int32_t x0) {
  if (x0 > 0) {
    m.Skip(row0, &tag_rows[0], x0);
    m.Skip(row1, &tag_rows[1], x0);
  }
}

void Row(Option opt, int n, const LUT_PAIR* luts, const void* table_arg, QCE_LINE_BUF* buffer, uint32_t noise,
         int32_t input_step, int32_t sample_type, int32_t factor, const uint8_t*** input_rows,
         const uint8_t** tag_rows, int32_t tag_step, int32_t x0, int32_t x1) {
  Model m(opt, n, luts, table_arg, buffer, noise, input_step, sample_type, tag_step);
  uint8_t* lines[12];
  for (int k = 0; k < n; ++k) lines[k] = LineBuf_GetLine8(buffer, k, 0);
  uint8_t* tag_line = LineBuf_GetTagLine(buffer, 0);
  LineBuf_SetRange(buffer, factor * x0, factor * x1);
  m.ReadSettings();
  const uint8_t** planes = *input_rows;
  if (x0 > 0) m.Skip(planes, &tag_rows[0], x0);
  for (int i = x0; i < x1; ++i) {
    const Px p = m.Read(planes, tag_rows[0], 0);
    m.Skip(planes, &tag_rows[0], 1);
    // Each input pixel is looked up again for each pair of cells: at factor 4, pixel i fills 4i
    // and 4i + 2 with separate dither, and the second pair can smooth against the first.
    for (int j = 0; j < factor; j += 2) {
      const int x = factor * i + j;
      const uint32_t d = m.Offset(x, 2);
      const bool smooth = m.Smooths(p.v, p.cls);
      int v[12];
      m.FourNode(p.cls, p.v, d, m.Bits(21, 3), v);
      m.SmoothAndKeep(smooth, v, m.Bits(20, 1));
      if (opt.limit) m.Limit(v, p.cls, m.SameAsPrevious(p.v, p.cls), p.v);
      m.White(v, p.v, p.tag);
      m.KeepInput(p.v, p.cls);
      m.WriteCell(lines, x, v);
      m.WriteCell(lines, x + 1, v);
      if (tag_line != nullptr) tag_line[x] = tag_line[x + 1] = static_cast<uint8_t>(p.tag);
      m.Step();
    }
  }
}

void Block(Option opt, int n, const LUT_PAIR* luts, const void* table_arg, QCE_LINE_BUF* buffer, uint32_t noise,
           int32_t input_step, int32_t sample_type, int32_t factor, const uint8_t*** input_rows,
           const uint8_t** tag_rows, int32_t tag_step, int32_t x0, int32_t x1) {
  Model m(opt, n, luts, table_arg, buffer, noise, input_step, sample_type, tag_step);
  uint8_t* lines[2][12];
  uint8_t* tag0;
  uint8_t* tag1;
  FetchTwoLines(buffer, n, lines, &tag0, &tag1);
  LineBuf_SetRange(buffer, factor * x0, factor * x1);
  m.ReadSettings();
  const uint8_t** row0 = *input_rows;
  const uint8_t** row1 = *input_rows + 4;
  SkipBoth(m, row0, row1, tag_rows, x0);
  // An empty span still sets the range and skips x0 pixels before returning.
  if (x0 >= x1) return;
  const int X0 = factor * x0, X1 = factor * x1;
  int counter = factor;
  const int advance = factor == 1 ? 2 : 1;
  for (int x = X0; x < X1; x += 2) {
    const uint32_t d = m.Offset(x, 2);
    Px a = m.Read(row0, tag_rows[0], 0), c = m.Read(row1, tag_rows[1], 0), b = a, e = c;
    // At factor 1 a step covers two input pixels. In an odd span the last one has no partner, so b
    // and e stay copies of a and c.
    if (factor == 1 && x != X1 - 1) {
      b = m.Read(row0, tag_rows[0], 1);
      e = m.Read(row1, tag_rows[1], 1);
    }
    const bool uniform = Uniform(opt, a, b, c, e);
    // Pixels are consumed when the counter runs out. At factor 4 it goes 4, 2, 0, so the pointers
    // move one pixel every second step; at factor 1 they move two pixels each step. The reads
    // above must come first.
    counter -= 2;
    if (counter <= 0) {
      m.Skip(row0, &tag_rows[0], advance);
      m.Skip(row1, &tag_rows[1], advance);
      counter += advance * factor;
    }
    if (uniform) {
      const int q = static_cast<int>(m.Bits(23, 3));
      const bool smooth = m.Smooths(a.v, a.cls);
      int mean[4];
      // The dithered q decides the rounding: 10, 10, 11 and 11 sum to 42, giving 10 with q = 0 and
      // 11 with q = 3.
      for (int ch = 0; ch < 4; ++ch) mean[ch] = (a.v[ch] + b.v[ch] + c.v[ch] + e.v[ch] + q) >> 2;
      int v[12];
      m.FourNode(a.cls, mean, d, m.Bits(21, 3), v);
      m.SmoothAndKeep(smooth, v, m.Bits(20, 1));
      if (opt.limit) m.Limit(v, a.cls, m.SameAsPrevious(mean, a.cls), mean);
      m.White(v, mean, a.tag);
      // The history keeps pixel a, not the mean, so the next block's smoothing test compares
      // top-left pixels.
      m.KeepInput(a.v, a.cls);
      for (int l = 0; l < 2; ++l) {
        m.WriteCell(lines[l], x, v);
        m.WriteCell(lines[l], x + 1, v);
      }
    } else {
      // Separately looked-up pixels leave nothing for the next block to smooth with or hold.
      m.ForgetInput();
      if (opt.limit) m.ReleaseHold();
      const Px* px[4] = {&a, &b, &c, &e};
      int v[4][12];
      for (int p = 0; p < 4; ++p) {
        m.Single(*px[p], d, m.Bits(22, 1), v[p]);
        m.White(v[p], px[p]->v, px[p]->tag);
      }
      m.WriteCell(lines[0], x, v[0]);
      m.WriteCell(lines[0], x + 1, v[1]);
      m.WriteCell(lines[1], x, v[2]);
      m.WriteCell(lines[1], x + 1, v[3]);
    }
    if (tag0 != nullptr && tag1 != nullptr) {
      tag0[x] = static_cast<uint8_t>(a.tag);
      tag0[x + 1] = static_cast<uint8_t>(b.tag);
      tag1[x] = static_cast<uint8_t>(c.tag);
      tag1[x + 1] = static_cast<uint8_t>(e.tag);
    }
    m.Step();
  }
}

// Turns each 2x2 block into one cell per line, without smoothing or white clearing.
void HalfWidth(Option opt, int n, const LUT_PAIR* luts, QCE_LINE_BUF* buffer, uint32_t noise, int32_t input_step,
               int32_t sample_type, int32_t factor, const uint8_t*** input_rows, const uint8_t** tag_rows,
               int32_t tag_step, int32_t x0, int32_t x1) {
  // No tag table is passed on, so tag_nodes must be off if a tag can carry bit 4.
  Model m(opt, n, luts, nullptr, buffer, noise, input_step, sample_type, tag_step);
  const bool tone = LineBuf_GetAverageMode(buffer) != 0;
  uint8_t* lines[2][12];
  uint8_t* tag0;
  uint8_t* tag1;
  FetchTwoLines(buffer, n, lines, &tag0, &tag1);
  // The factor packs a ratio, denominator in the high half: 0x20001 is 1/2, so x1 = 40 ends at
  // cell 20. A zero denominator returns before the range or any pointer changes.
  const int den = factor >> 16, num = factor & 0xFFFF;
  if (den == 0) return;
  const int X0 = x0 * num / den, X1 = x1 * num / den;
  LineBuf_SetRange(buffer, X0, X1);
  m.ReadSettings();
  const uint8_t** row0 = *input_rows;
  const uint8_t** row1 = *input_rows + 4;
  SkipBoth(m, row0, row1, tag_rows, x0);
  int prev_mean[4] = {-9, -9, -9, -9};
  int prev_cls = -1;
  for (int x = X0; x < X1; ++x) {
    const uint32_t d = m.Offset(x, 1);
    const Px a = m.Read(row0, tag_rows[0], 0), b = m.Read(row0, tag_rows[0], 1);
    const Px c = m.Read(row1, tag_rows[1], 0), e = m.Read(row1, tag_rows[1], 1);
    m.Skip(row0, &tag_rows[0], 2);
    m.Skip(row1, &tag_rows[1], 2);
    if (Uniform(opt, a, b, c, e)) {
      const int q = static_cast<int>(m.Bits(23, 3));
      int mean[4];
      for (int ch = 0; ch < 4; ++ch) mean[ch] = (a.v[ch] + b.v[ch] + c.v[ch] + e.v[ch] + q) >> 2;
      int v[12];
      m.FourNode(a.cls, mean, d, m.Bits(21, 3), v);
      if (opt.limit) {
        // The hold is keyed on the previous block's mean, kept here because this shape never calls
        // KeepInput.
        const bool same = mean[0] == prev_mean[0] && mean[1] == prev_mean[1] && mean[2] == prev_mean[2] &&
                          mean[3] == prev_mean[3] && a.cls == prev_cls;
        m.Limit(v, a.cls, same, mean);
        for (int ch = 0; ch < 4; ++ch) prev_mean[ch] = mean[ch];
        prev_cls = a.cls;
      }
      m.WriteCell(lines[0], x, v);
      m.WriteCell(lines[1], x, v);
    } else {
      int va[12], vb[12], vc[12], ve[12], top[12], bottom[12];
      m.Single(a, d, m.Bits(22, 1), va);
      m.Single(b, d, m.Bits(22, 1), vb);
      m.Single(c, d, m.Bits(22, 1), vc);
      m.Single(e, d, m.Bits(22, 1), ve);
      for (int k = 0; k < n; ++k) {
        top[k] = m.Mean(tone, va[k], vb[k], a, b);
        bottom[k] = m.Mean(tone, vc[k], ve[k], c, e);
      }
      m.WriteCell(lines[0], x, top);
      m.WriteCell(lines[1], x, bottom);
      if (opt.limit) {
        m.ReleaseHold();
        prev_cls = -1;
      }
    }
    if (tag0 != nullptr && tag1 != nullptr) {
      // The left pixel's tag stands for the pair.
      tag0[x] = static_cast<uint8_t>(a.tag);
      tag1[x] = static_cast<uint8_t>(c.tag);
    }
    m.Step();
  }
}

}  // namespace

// The row shape leaves the second input row unread, and the half-width shape takes no table_arg.
void Convert(Shape shape, Option option, int n, const LUT_PAIR* luts, const void* table_arg, QCE_LINE_BUF* buffer,
             uint32_t noise, int32_t input_step, int32_t sample_type, int32_t factor, const uint8_t*** input_rows,
             const uint8_t** tag_rows, int32_t tag_step, int32_t x0, int32_t x1) {
  switch (shape) {
    case Shape::kRow:
      Row(option, n, luts, table_arg, buffer, noise, input_step, sample_type, factor, input_rows, tag_rows, tag_step,
          x0, x1);
      break;
    case Shape::kBlock:
      Block(option, n, luts, table_arg, buffer, noise, input_step, sample_type, factor, input_rows, tag_rows,
            tag_step, x0, x1);
      break;
    case Shape::kHalfWidth:
      HalfWidth(option, n, luts, buffer, noise, input_step, sample_type, factor, input_rows, tag_rows, tag_step, x0,
                x1);
      break;
  }
}

}  // namespace cmyk_reference
