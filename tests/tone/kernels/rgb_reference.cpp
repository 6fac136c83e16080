/*
 * Converts RGB pixels to ink values, one ink at a time, in three shapes that share one Model. Each
 * shape skips its inputs to x0, then at each output position reads pixels, computes inks, writes
 * cells and tags, and steps the dither once. Row looks up two nodes for each pixel; the two-row
 * shapes do so for the mean of four nearly equal pixels and otherwise convert the four singly. The
 * Model carries previous input, smoothed inks and held limit values forward, so positions must run
 * left to right. Plane and tag pointers are advanced in place, which changes the caller's arrays.
 */
#include "tests/tone/kernels/rgb_reference.h"

#include <cstdlib>

#include "tests/tone/kernels/reference_common.h"
#include "tone/kernels/line_buf.h"

namespace rgb_reference {
namespace {

using namespace kernel_reference;

// One input pixel. The class comes from the tag through ClassOf and selects one of the two LUTs,
// so it has to be 0 or 1.
struct Px {
  int r, g, b, tag, cls;
};

// The ink arrays here and in the callers have 12 entries, so n must not exceed 12.
class Model : public Dither {
 public:
  // table_arg is kept under two types, as W-print parameters and as a table of ink nodes. The
  // option decides which view is read, so one call cannot serve both w_print and tag_nodes.
  Model(Option option, int n, const LUT_PAIR* luts, const void* table_arg, uint32_t noise, int32_t input_step,
        int32_t sample_type, int32_t tag_step)
      : Dither(noise),
        opt_(option),
        n_(n),
        words_((n + 3) / 4),
        luts_(luts),
        wp_(static_cast<const W_PRINT_PARAMS*>(table_arg)),
        table_(static_cast<const uint32_t*>(table_arg)),
        curve_(luts->lut[0]->input_curve),
        bytes_(sample_type),
        step_(input_step),
        tag_step_(tag_step) {}

  // Must run before Limit is used: limits left at 0 match no ink, since Limit ignores inks of 0.
  void ReadLimits() {
    for (int c = 0; c < 2; ++c) {
      limit_[c][0] = static_cast<uint32_t>(luts_->lut[c]->limit[0]);
      limit_[c][1] = static_cast<uint32_t>(luts_->lut[c]->limit[2]);
    }
  }

  // Pixel i of a plane row (three plane pointers and a tag pointer).
  Px Read(const uint8_t* const* planes, const uint8_t* tags, int i) const {
    // sample_type serves as the sample size in bytes, and the last byte of a sample is taken, the
    // high one of a little-endian 16-bit sample. With step 3 and 2 bytes, pixel 1 is read at 1 * 3
    // * 2 + 1 = 7.
    Px p;
    p.r = planes[0][(i * step_) * bytes_ + bytes_ - 1];
    p.g = planes[1][(i * step_) * bytes_ + bytes_ - 1];
    p.b = planes[2][(i * step_) * bytes_ + bytes_ - 1];
    p.tag = tags[i * tag_step_];
    p.cls = ClassOf(p.tag);
    return p;
  }
  // Moves the pointers themselves, so a later Read counts its pixel index from the new position.
  void Skip(const uint8_t** planes, const uint8_t** tags, int pixels) const {
    for (int ch = 0; ch < 3; ++ch) planes[ch] += pixels * step_ * bytes_;
    *tags += pixels * tag_step_;
  }

  // The curve points have 8 fraction bits, which are dropped here; the whole parts index a grid
  // with 64 nodes to an axis, blue running fastest. Points 0x0210, 0x0100 and 0x00FF give 2 * 4096
  // + 1 * 64 + 0 = 8256.
  const uint32_t* Node(int cls, uint32_t cr, uint32_t cg, uint32_t cb) const {
    const uint32_t index = (cr >> 8) * 4096 + (cg >> 8) * 64 + (cb >> 8);
    return luts_->lut[cls]->nodes + index * words_;
  }

  // The node's inks, through the W-print transform when the option has it.
  void Inks(const uint32_t* node, int cls, int r, int g, int b, int out[12]) const {
    for (int k = 0; k < n_; ++k) out[k] = InkOf(node, k);
    // With no flag set the inks must leave unchanged, without the rounding of a trip through the
    // forward and inverse tone tables.
    if (!opt_.w_print || wp_->flags == 0) return;
    const DENSE_LUT* lut = luts_->lut[cls];
    uint32_t a[12];
    for (int k = 0; k < n_; ++k) a[k] = lut->forward_tone[out[k]];
    const int wi = wp_->white_index;
    // Flag 1 replaces the white ink by an amount that falls as the capped, weighted sum of the
    // inks grows, but not below w_min. With w_max 100 and w_min 20, a sum of 30 gives 70 and a sum
    // of 90 gives 20.
    if (wp_->flags & 1) {
      uint32_t t = 0;
      for (int k = 0; k < n_; ++k) {
        const uint32_t weighted = a[k] * wp_->reduction_rate[k];
        t += weighted < wp_->reduction_w_min[k] ? weighted : wp_->reduction_w_min[k];
      }
      uint32_t e = t < wp_->w_max - wp_->w_min ? wp_->w_max - t : wp_->w_min;
      e *= wp_->rate;
      // The bounds are applied before the shift, so white_hi and white_lo carry the same 12
      // fraction bits as the product with rate.
      if (e > wp_->white_hi) {
        e = wp_->white_hi;
      } else if (e < wp_->white_lo) {
        e = wp_->white_lo;
      }
      a[wi] = (e + 2048) >> 12;
    }
    // Flag 2 rescales the inks of dark pixels, judged by the largest of r, g and b. It comes after
    // flag 1, so a newly computed white amount is scaled too.
    if (wp_->flags & 2) {
      int m = r;
      if (g > m) m = g;
      if (b > m) m = b;
      if (m <= wp_->range_max) {
        uint32_t sc = 0, sw = 0;
        // A range_max of 0 lets in only black, and both scales stay 0, which clears the inks and
        // avoids the division. Otherwise m maps to 0..255 with rounding: m 25 of 50 gives (6375 +
        // 25) / 50 = 128.
        if (wp_->range_max != 0) {
          const int t = (m * 255 + (wp_->range_max >> 1)) / wp_->range_max;
          sc = static_cast<uint32_t>(wp_->color_scale[t]);
          sw = static_cast<uint32_t>(wp_->white_scale[t]);
        }
        for (int k = 0; k < n_; ++k) a[k] = (a[k] * (k == wi ? sw : sc) + 2048) >> 12;
      }
    }
    for (int k = 0; k < n_; ++k) {
      uint32_t amount = a[k];
      // The cap keeps i at 255 or less, so inv[i + 1] reaches entry 256 at most. The inverse table
      // therefore needs 257 entries.
      if (amount > 0xFFFF) amount = 0xFFFF;
      const uint32_t* inv = lut->inverse_tone;
      const uint32_t i = amount >> 8, f = amount & 255;
      // Interpolates between two entries by the low 8 bits, then rounds away 5 fraction bits.
      out[k] = static_cast<int>(((((inv[i + 1] - inv[i]) * f) >> 8) + inv[i] + 16) >> 5);
    }
  }

  // Dithered two-node lookup at the curve points of (r, g, b) plus h.
  void TwoNode(int cls, int r, int g, int b, uint32_t h, uint32_t round, int v[12]) const {
    // The second lookup lies half a node further on each axis, so the mean of the two approximates
    // interpolation. A point of 0x0290 with h 0 reads nodes 2 and 3 of its axis, while 0x0210
    // reads node 2 twice.
    const uint32_t cr = static_cast<uint32_t>(curve_[r]) + h;
    const uint32_t cg = static_cast<uint32_t>(curve_[g]) + h;
    const uint32_t cb = static_cast<uint32_t>(curve_[b]) + h;
    int a[12], bb[12];
    Inks(Node(cls, cr, cg, cb), cls, r, g, b, a);
    Inks(Node(cls, cr + 128, cg + 128, cb + 128), cls, r, g, b, bb);
    // round decides where an odd sum goes: 5 + 6 gives 5 with round 0 and 6 with round 1.
    for (int k = 0; k < n_; ++k) v[k] = (a[k] + bb[k] + static_cast<int>(round)) >> 1;
  }

  // A pixel of a block converted alone.
  void Single(const Px& p, uint32_t offset, int v[12]) const {
    // Tagged pixels take their node straight from the table by the blue value alone, with neither
    // curve nor dither offset.
    if (opt_.tag_nodes && (p.tag & 4)) {
      for (int k = 0; k < n_; ++k) v[k] = InkOf(table_ + p.b * words_, k);
      return;
    }
    const uint32_t* node = Node(p.cls, static_cast<uint32_t>(curve_[p.r]) + offset,
                                static_cast<uint32_t>(curve_[p.g]) + offset, static_cast<uint32_t>(curve_[p.b]) + offset);
    Inks(node, p.cls, p.r, p.g, p.b, v);
  }

  // Compares with the input last given to KeepInput, so it must be asked before that call. Blue
  // may differ by 20, red and green by 8.
  bool Smooths(int r, int g, int b, int cls) const {
    return !no_prev_ && std::abs(r - pr_) <= 8 && std::abs(g - pg_) <= 8 && std::abs(b - pb_) <= 20 && cls == pcls_;
  }
  // The smoothed value is what is kept, so earlier pixels fade out gradually. After 100, two
  // inputs of 50 give 75 and then 62 or 63, depending on round. prev_ is refreshed even without
  // smoothing, ready for the next position.
  void SmoothAndKeep(bool smooth, int v[12], uint32_t round) {
    for (int k = 0; k < n_; ++k) {
      if (smooth) v[k] = (v[k] + prev_[k] + static_cast<int>(round)) >> 1;
      prev_[k] = v[k];
    }
  }
  void KeepInput(int r, int g, int b, int cls) {
    pr_ = r;
    pg_ = g;
    pb_ = b;
    pcls_ = cls;
    no_prev_ = false;
  }
  // Class -1 equals no real class, so SameAsPrevious fails as well until the next KeepInput.
  void ForgetInput() {
    no_prev_ = true;
    pcls_ = -1;
  }
  bool SameAsPrevious(int r, int g, int b, int cls) const {
    return r == pr_ && g == pg_ && b == pb_ && cls == pcls_;
  }

  // Replaces small nonzero values of inks 0 and 2 by held ones, which stay fixed while the colour
  // repeats. It runs after SmoothAndKeep, so the replacements do not enter the smoothing history.
  void Limit(int v[12], int cls, bool same, int r, int g, int b) {
    const bool f0 = v[0] != 0 && static_cast<uint32_t>(v[0]) <= limit_[cls][0];
    const bool f2 = v[2] != 0 && static_cast<uint32_t>(v[2]) <= limit_[cls][1];
    if (!f0 && !f2) {
      hold_ = false;
      return;
    }
    if (!(hold_ && same)) {
      // Each new hold halves the offset first: from 192 the holds use 96, 48, 24 and so on down to
      // 0, where it stays for the rest of the row.
      offset_ >>= 1;
      const uint32_t o = static_cast<uint32_t>(offset_);
      const uint32_t cr = static_cast<uint32_t>(curve_[r]) + o;
      const uint32_t cg = static_cast<uint32_t>(curve_[g]) + o;
      const uint32_t cb = static_cast<uint32_t>(curve_[b]) + o;
      const uint32_t* a = Node(cls, cr, cg, cb);
      const uint32_t* bn = Node(cls, cr + 128, cg + 128, cb + 128);
      held0_ = (InkOf(a, 0) + InkOf(bn, 0)) >> 1;
      held2_ = (InkOf(a, 2) + InkOf(bn, 2)) >> 1;
      hold_ = true;
    }
    // Both inks are computed for a hold, but only the one within its limit is replaced.
    if (f0) v[0] = held0_;
    if (f2) v[2] = held2_;
  }
  void ReleaseHold() { hold_ = false; }

  // Writes value v_k of each ink into one cell of its line, by the W-print
  // output mode when the option has it.
  void WriteCell(uint8_t* const* lines, int x, const int v[12]) const {
    if (!opt_.w_print) {
      for (int k = 0; k < n_; ++k) lines[k][x] = static_cast<uint8_t>(v[k]);
      return;
    }
    const int mode = wp_->output_mode;
    // For other modes nothing is written and the cell keeps its former content.
    if (mode < 0 || mode > 2) return;
    // Mode 0 leaves only the white ink, mode 1 all but the white ink, and mode 2 every ink.
    for (int k = 0; k < n_; ++k) lines[k][x] = static_cast<uint8_t>(mode == 0 ? 0 : v[k]);
    if (mode == 0) lines[wp_->white_index][x] = static_cast<uint8_t>(v[wp_->white_index]);
    if (mode == 1) lines[wp_->white_index][x] = 0;
  }

  // Half-width averaging of two ink values of pixels p and q.
  int Mean(bool tone, int a, int b, const Px& p, const Px& q) const {
    return PairMean(luts_, tone, a, b, p.cls, q.cls);
  }

 private:
  Option opt_;
  // Four inks share a word of a node, rounded up: 6 inks take (6 + 3) / 4 = 2 words.
  int n_, words_;
  const LUT_PAIR* luts_;
  const W_PRINT_PARAMS* wp_;
  const uint32_t* table_;
  // Both classes use the curve of LUT 0.
  const int32_t* curve_;
  int bytes_, step_, tag_step_;
  bool no_prev_ = true;
  // -9 is more than 8 away from any sample value, so the start values match no pixel.
  int pr_ = -9, pg_ = -9, pb_ = -9, pcls_ = -1;
  int prev_[12] = {};
  uint32_t limit_[2][2] = {};
  int offset_ = 192;
  bool hold_ = false;
  int held0_ = 0, held2_ = 0;
};

// Tests the pairs a-d, a-b and b-c only; c and d are not compared directly. A pixel with tag bit 4
// rules out averaging under tag_nodes, because only Single reads the table node.
bool Uniform(const Option& opt, const Px& a, const Px& b, const Px& c, const Px& d) {
  const bool colours = Near(a.r, d.r) && Near(b.r, a.r) && Near(b.r, c.r) && Near(a.g, d.g) && Near(b.g, a.g) &&
                       Near(b.g, c.g) && Near(a.b, d.b) && Near(b.b, a.b) && Near(b.b, c.b);
  const bool classes = a.cls == b.cls && a.cls == c.cls && a.cls == d.cls;
  const bool table = opt.tag_nodes && ((a.tag | b.tag | c.tag | d.tag) & 4) != 0;
  return colours && classes && !table;
}

// Both rows skip to x0; the dither starts from the noise word.
void SkipBoth(Model& m, const uint8_t** row0, const uint8_t** row1, const uint8_t** tag_rows, int32_t x0) {
  if (x0 > 0) {
    m.Skip(row0, &tag_rows[0], x0);
    m.Skip(row1, &tag_rows[1], x0);
  }
}

void Row(Option opt, int n, const LUT_PAIR* luts, const void* table_arg, QCE_LINE_BUF* buffer, uint32_t noise,
         int32_t input_step, int32_t sample_type, int32_t factor, const uint8_t*** input_rows,
         const uint8_t** tag_rows, int32_t tag_step, int32_t x0, int32_t x1) {
  Model m(opt, n, luts, table_arg, noise, input_step, sample_type, tag_step);
  uint8_t* lines[12];
  for (int k = 0; k < n; ++k) lines[k] = LineBuf_GetLine8(buffer, k, 0);
  uint8_t* tag_line = LineBuf_GetTagLine(buffer, 0);
  LineBuf_SetRange(buffer, factor * x0, factor * x1);
  if (opt.limit) m.ReadLimits();
  const uint8_t** planes = *input_rows;
  if (x0 > 0) m.Skip(planes, &tag_rows[0], x0);
  for (int p = x0; p < x1; ++p) {
    const Px px = m.Read(planes, tag_rows[0], 0);
    m.Skip(planes, &tag_rows[0], 1);
    // One pass fills two cells, so factor 4 makes two passes per pixel, at 4p and 4p + 2, each
    // with its own dither and smoothing.
    for (int i = 0; i < factor; i += 2) {
      const int x = factor * p + i;
      const uint32_t offset = m.Offset(x, 2);
      const uint32_t r22 = m.Bits(22, 1), r20 = m.Bits(20, 1);
      const bool smooth = m.Smooths(px.r, px.g, px.b, px.cls);
      int v[12];
      m.TwoNode(px.cls, px.r, px.g, px.b, offset >> 1, r22, v);
      m.SmoothAndKeep(smooth, v, r20);
      // SameAsPrevious has to see the old input, so KeepInput follows. The second pass of a pixel
      // then counts as the same colour and can reuse the hold.
      if (opt.limit) m.Limit(v, px.cls, m.SameAsPrevious(px.r, px.g, px.b, px.cls), px.r, px.g, px.b);
      m.KeepInput(px.r, px.g, px.b, px.cls);
      m.WriteCell(lines, x, v);
      m.WriteCell(lines, x + 1, v);
      if (tag_line != nullptr) tag_line[x] = tag_line[x + 1] = static_cast<uint8_t>(px.tag);
      m.Step();
    }
  }
}

void Block(Option opt, int n, const LUT_PAIR* luts, const void* table_arg, QCE_LINE_BUF* buffer, uint32_t noise,
           int32_t input_step, int32_t sample_type, int32_t factor, const uint8_t*** input_rows,
           const uint8_t** tag_rows, int32_t tag_step, int32_t x0, int32_t x1) {
  Model m(opt, n, luts, table_arg, noise, input_step, sample_type, tag_step);
  uint8_t* lines[2][12];
  uint8_t* tag0;
  uint8_t* tag1;
  FetchTwoLines(buffer, n, lines, &tag0, &tag1);
  LineBuf_SetRange(buffer, factor * x0, factor * x1);
  if (opt.limit) m.ReadLimits();
  const uint8_t** row0 = *input_rows;
  // The three plane pointers of the lower row follow those of the upper row.
  const uint8_t** row1 = *input_rows + 3;
  SkipBoth(m, row0, row1, tag_rows, x0);
  if (x0 >= x1) return;
  const int X0 = factor * x0, X1 = factor * x1;
  // countdown is the number of output columns left in the current input pixel. Factor 3 goes
  // through 3, 1, 2 and back to 3; at 1 the block straddles two pixels. Factor 1 consumes two
  // pixels per block, hence the advance of 2.
  int countdown = factor;
  const int advance = factor == 1 ? 2 : 1;
  for (int x = X0; x < X1; x += 2) {
    const uint32_t offset = m.Offset(x, 2);
    Px a = m.Read(row0, tag_rows[0], 0), c = m.Read(row1, tag_rows[1], 0), b = a, d = c;
    // b and d repeat a and c when the block lies within one pixel, or when an odd width leaves a
    // single last column, where the next pixel would be outside the range. The cell at x + 1 is
    // written even then.
    if (!(countdown >= 2 || x == X1 - 1)) {
      b = m.Read(row0, tag_rows[0], 1);
      d = m.Read(row1, tag_rows[1], 1);
    }
    const bool uniform = Uniform(opt, a, b, c, d);
    countdown -= 2;
    if (countdown <= 0) {
      m.Skip(row0, &tag_rows[0], advance);
      m.Skip(row1, &tag_rows[1], advance);
      countdown += advance * factor;
    }
    if (uniform) {
      const int r23 = static_cast<int>(m.Bits(23, 3));
      const bool smooth = m.Smooths(a.r, a.g, a.b, a.cls);
      const int mr = (a.r + b.r + c.r + d.r + r23) >> 2;
      const int mg = (a.g + b.g + c.g + d.g + r23) >> 2;
      const int mb = (a.b + b.b + c.b + d.b + r23) >> 2;
      int v[12];
      m.TwoNode(a.cls, mr, mg, mb, offset >> 1, m.Bits(22, 1), v);
      m.SmoothAndKeep(smooth, v, m.Bits(20, 1));
      if (opt.limit) m.Limit(v, a.cls, m.SameAsPrevious(mr, mg, mb, a.cls), mr, mg, mb);
      // Pixel a is kept rather than the mean, so the next block is smoothed by comparing a with a,
      // while its hold test compares its mean with this a.
      m.KeepInput(a.r, a.g, a.b, a.cls);
      for (int l = 0; l < 2; ++l) {
        m.WriteCell(lines[l], x, v);
        m.WriteCell(lines[l], x + 1, v);
      }
    } else {
      int va[12], vb[12], vc[12], vd[12];
      m.Single(a, offset, va);
      m.Single(b, offset, vb);
      m.Single(c, offset, vc);
      m.Single(d, offset, vd);
      m.WriteCell(lines[0], x, va);
      m.WriteCell(lines[0], x + 1, vb);
      m.WriteCell(lines[1], x, vc);
      m.WriteCell(lines[1], x + 1, vd);
      // Single conversion leaves prev_ untouched, so the next uniform block must not be smoothed
      // with it.
      m.ForgetInput();
      m.ReleaseHold();
    }
    if (tag0 != nullptr && tag1 != nullptr) {
      tag0[x] = static_cast<uint8_t>(a.tag);
      tag0[x + 1] = static_cast<uint8_t>(b.tag);
      tag1[x] = static_cast<uint8_t>(c.tag);
      tag1[x + 1] = static_cast<uint8_t>(d.tag);
    }
    m.Step();
  }
}

void HalfWidth(Option opt, int n, const LUT_PAIR* luts, QCE_LINE_BUF* buffer, uint32_t noise, int32_t input_step,
               int32_t sample_type, int32_t factor, const uint8_t*** input_rows, const uint8_t** tag_rows,
               int32_t tag_step, int32_t x0, int32_t x1) {
  // Without a table here, the option must have neither w_print nor tag_nodes.
  Model m(opt, n, luts, nullptr, noise, input_step, sample_type, tag_step);
  const bool tone = LineBuf_GetAverageMode(buffer) == 1;
  uint8_t* lines[2][12];
  uint8_t* tag0;
  uint8_t* tag1;
  FetchTwoLines(buffer, n, lines, &tag0, &tag1);
  // factor packs a ratio, lo over hi: 0x00020001 maps pixels 10..20 to cells 5..10. The loop
  // consumes two pixels per cell whatever the ratio says.
  const int hi = factor >> 16, lo = factor & 0xFFFF;
  if (hi == 0) return;
  const int start = lo * x0 / hi, end = lo * x1 / hi;
  LineBuf_SetRange(buffer, start, end);
  if (opt.limit) m.ReadLimits();
  const uint8_t** row0 = *input_rows;
  const uint8_t** row1 = *input_rows + 3;
  SkipBoth(m, row0, row1, tag_rows, x0);
  // This shape does no smoothing and keeps its own previous mean, so the hold test compares mean
  // with mean.
  int pmr = -9, pmg = -9, pmb = -9, pcls = -1;
  for (int x = start; x < end; ++x) {
    const uint32_t offset = m.Offset(x, 1);
    const Px a = m.Read(row0, tag_rows[0], 0), b = m.Read(row0, tag_rows[0], 1);
    const Px c = m.Read(row1, tag_rows[1], 0), d = m.Read(row1, tag_rows[1], 1);
    m.Skip(row0, &tag_rows[0], 2);
    m.Skip(row1, &tag_rows[1], 2);
    if (Uniform(opt, a, b, c, d)) {
      const int r23 = static_cast<int>(m.Bits(23, 3));
      const int mr = (a.r + b.r + c.r + d.r + r23) >> 2;
      const int mg = (a.g + b.g + c.g + d.g + r23) >> 2;
      const int mb = (a.b + b.b + c.b + d.b + r23) >> 2;
      int v[12];
      m.TwoNode(a.cls, mr, mg, mb, offset >> 1, m.Bits(22, 1), v);
      if (opt.limit) {
        m.Limit(v, a.cls, mr == pmr && mg == pmg && mb == pmb && a.cls == pcls, mr, mg, mb);
        pmr = mr;
        pmg = mg;
        pmb = mb;
        pcls = a.cls;
      }
      m.WriteCell(lines[0], x, v);
      m.WriteCell(lines[1], x, v);
    } else {
      int va[12], vb[12], vc[12], vd[12], top[12], bottom[12];
      m.Single(a, offset, va);
      m.Single(b, offset, vb);
      m.Single(c, offset, vc);
      m.Single(d, offset, vd);
      for (int k = 0; k < n; ++k) {
        // Each pixel is converted to inks first and averaged only across its own row, so the two
        // output lines stay distinct.
        top[k] = m.Mean(tone, va[k], vb[k], a, b);
        bottom[k] = m.Mean(tone, vc[k], vd[k], c, d);
      }
      m.WriteCell(lines[0], x, top);
      m.WriteCell(lines[1], x, bottom);
      if (opt.limit) {
        m.ReleaseHold();
        pcls = -1;
      }
    }
    if (tag0 != nullptr && tag1 != nullptr) {
      // A cell stands for two pixels but takes the tag of the left one.
      tag0[x] = static_cast<uint8_t>(a.tag);
      tag1[x] = static_cast<uint8_t>(c.tag);
    }
    m.Step();
  }
}

}  // namespace

// kRow reads three plane pointers and one tag pointer, the other shapes six and two. An unlisted
// shape writes nothing.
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

}  // namespace rgb_reference
