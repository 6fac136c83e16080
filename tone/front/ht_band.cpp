// Band processing of an instance: gathering a step's input lines from the
// band (vertical expansion, clipping, channel placement), the per-pixel ink
// limit, the hold-back of a lone line until its partner arrives, and the
// calls of the engine's band functions.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>

#include "tone/front/ht_interface.h"
#include "tone/front/ht_param_ids.h"

namespace {

// Held as a 64-bit number, so sums and products compared with it are worked out in 64 bits and
// cannot wrap before the comparison.
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t kBlankChannelValue = 512;  // a colour-convert channel entry that selects no conversion

// a < b as 32-bit unsigned numbers, for a >= 0: a negative b stands above
// every row.
bool UnsignedLess(int64_t a, int64_t b) { return b < 0 || a < b; }

// Multiplies buffer dimensions. An overflow gives the largest size_t instead of a small wrapped
// number, so NewZeroed fails on it rather than handing out a buffer that is too short.
size_t CheckedProduct(std::initializer_list<size_t> factors) {
  size_t product = 1;
  for (size_t f : factors)
    if (__builtin_mul_overflow(product, f, &product)) return std::numeric_limits<size_t>::max();
  return product;
}

// Pixels [left, right) of a source row that begins at page column x0 go to
// dst[x * dst_step]; the other pixels of [0, width) get fill. The source
// moves src_step bytes per pixel. left is at least x0.
template <typename T>
void CopyClipped(T* dst, int32_t width, int32_t dst_step, const uint8_t* src, int32_t src_step, int32_t x0,
                 int32_t left, int32_t right, T fill) {
  // Clamping right against the clamped left keeps 0 <= left <= right <= width, so fill, copy and
  // fill cover the line exactly once. With width 10, left 12 and right 15 both become 10 and the
  // whole line is fill.
  left = std::clamp(left, 0, width);
  right = std::clamp(right, left, width);
  if (dst_step == 1 && src_step == 1) {
    // Unit steps are the common planar case: loops the compiler turns into
    // block fills and copies.
    std::fill(dst, dst + left, fill);
    // x0 is the page column of the source's first pixel. With x0 = -3 and left = -3, left was
    // clamped to 0 above and reading starts at source pixel 3, the first one on the page.
    const uint8_t* s = src + (left - x0);
    for (int32_t x = left; x < right; ++x) dst[x] = s[x - left];
    std::fill(dst + right, dst + width, fill);
    return;
  }
  for (int32_t x = 0; x < left; ++x) dst[static_cast<ptrdiff_t>(x) * dst_step] = fill;
  if (right > left) {
    // The same offset as in the planar case, counted in source steps: x0 = 4, left = 6 and a step
    // of 3 start at byte 6 of the source row.
    const uint8_t* s = src + static_cast<ptrdiff_t>(src_step) * (left - x0);
    for (int32_t x = left; x < right; ++x, s += src_step) dst[static_cast<ptrdiff_t>(x) * dst_step] = *s;
  }
  for (int32_t x = right; x < width; ++x) dst[static_cast<ptrdiff_t>(x) * dst_step] = fill;
}

// CopyClipped for pixels of `bytes` interleaved bytes that are all copied:
// whole pixels move as one run.
void CopyClippedPixels(uint8_t* dst, int32_t width, int32_t bytes, const uint8_t* src, int32_t x0, int32_t left,
                       int32_t right, uint8_t fill) {
  left = std::clamp(left, 0, width);
  right = std::clamp(right, left, width);
  const size_t b = static_cast<size_t>(bytes);
  // Pixel counts become byte counts here. With width 10, left 2, right 7 and 3 bytes a pixel, 6
  // bytes are filled, 15 copied and 9 filled, 30 in all.
  std::memset(dst, fill, static_cast<size_t>(left) * b);
  if (right > left)
    std::memcpy(dst + static_cast<size_t>(left) * b, src + static_cast<ptrdiff_t>(left - x0) * bytes,
                static_cast<size_t>(right - left) * b);
  std::memset(dst + static_cast<size_t>(right) * b, fill, static_cast<size_t>(width - right) * b);
}

template <typename T>
std::unique_ptr<T[]> NewZeroed(size_t count) {
  // The nothrow form returns null when memory runs out, which AllocatePageBuffers tests for. The
  // trailing parentheses set the elements to zero, so lines that no channel writes hold zeros and
  // not leftover memory.
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

}  // namespace

// ---------------------------------------------------------------------------
// Page buffers and line tables

size_t CHtInterface::InputBufferSize() const {
  // An expansion below one counts as one, so it cannot shrink the buffer to nothing. The factor
  // enlarges the buffer but takes no part in the line addresses that BuildLineTables works out.
  const size_t expansion = static_cast<size_t>(std::max(records_.halftone.h_expansion, 1));
  return CheckedProduct({expansion, kLinesPerStep, static_cast<size_t>(input_line_bytes_)});
}

size_t CHtInterface::TagBufferSize() const {
  const size_t expansion = static_cast<size_t>(std::max(records_.halftone.h_expansion, 1));
  return CheckedProduct({expansion, kLinesPerStep, static_cast<size_t>(width_)});
}

// Counts int32_t entries, not bytes. Without active channels the need is zero, which
// PageBuffersFit accepts with no channel buffer at all.
size_t CHtInterface::CccBufferEntries() const {
  if (!ccc_active_) return 0;
  return CheckedProduct({ccc_records_.size(), kLinesPerStep, static_cast<size_t>(ccc_width_)});
}

// Replaces the page buffers as one unit: either all the needed ones exist afterwards or none does.
// The old ones go first, so old and new never take up memory together, and the recorded sizes stay
// zero until all allocations have succeeded.
KOLO_RESULT CHtInterface::AllocatePageBuffers() {
  in_buffer_.reset();
  tag_buffer_.reset();
  ccc_buffer_.reset();
  in_buffer_size_ = tag_buffer_size_ = ccc_buffer_entries_ = 0;

  const size_t in_size = InputBufferSize();
  const size_t tag_size = TagBufferSize();
  const size_t ccc_entries = CccBufferEntries();
  if (in_size > 0) in_buffer_ = NewZeroed<uint8_t>(in_size);
  if (tag_size > 0) tag_buffer_ = NewZeroed<uint8_t>(tag_size);
  if (ccc_entries > 0) ccc_buffer_ = NewZeroed<int32_t>(ccc_entries);
  // A size of zero needs no buffer and is no failure here. PageBuffersFit still asks for an input
  // and a tag buffer, so such a page is refused when its first band is gathered.
  if ((in_size > 0 && !in_buffer_) || (tag_size > 0 && !tag_buffer_) || (ccc_entries > 0 && !ccc_buffer_)) {
    in_buffer_.reset();
    tag_buffer_.reset();
    ccc_buffer_.reset();
    // With the input buffer gone this just clears the tables, so a failed allocation leaves null
    // entries and no stale addresses.
    BuildLineTables();
    WriteError("HT: memory alloc error\n");
    return KOLO_ERR_MEMORY;
  }
  in_buffer_size_ = in_size;
  tag_buffer_size_ = tag_size;
  ccc_buffer_entries_ = ccc_entries;
  // The tables must never point into the buffers just freed.
  BuildLineTables();
  return KOLO_OK;
}

// Compares the recorded sizes with what the present settings need, not with what they needed at
// StartPage. Larger buffers pass, so settings may shrink during a page but not outgrow the memory.
bool CHtInterface::PageBuffersFit() const {
  return in_buffer_ && tag_buffer_ && in_buffer_size_ >= InputBufferSize() &&
         tag_buffer_size_ >= TagBufferSize() && ccc_buffer_entries_ >= CccBufferEntries();
}

// The table is flat: position 2 of slot 1 with 4 input positions is entry 6. A negative position,
// meaning a channel without a place, gives null. The slot is not checked, so callers must keep it
// below kLinesPerStep.
uint8_t* CHtInterface::InputLine(int32_t slot, int32_t position) const {
  if (position < 0 || position >= inks_.input.count) return nullptr;
  return in_lines_[slot * inks_.input.count + position];
}

// Rebuilds the tables from the buffers and the current layout. It clears them first, because
// positions without a channel must read as null. It has to run whenever a buffer, the width or a
// channel position changes.
void CHtInterface::BuildLineTables() {
  std::memset(in_lines_, 0, sizeof(in_lines_));
  std::memset(intent_lines_, 0, sizeof(intent_lines_));
  if (!in_buffer_) return;
  const ptrdiff_t c = width_;
  for (int32_t j = 0; j < image_ch_num_; ++j) {
    const int32_t k = channel_position_[j];
    if (k < 0) continue;
    for (int32_t s = 0; s < kLinesPerStep; ++s) {
      uint8_t* line = planar_ ? in_buffer_.get() + (s + 2 * j) * c
                              : in_buffer_.get() + static_cast<ptrdiff_t>(s) * input_line_bytes_ + j;
      in_lines_[s * inks_.input.count + k] = line;
    }
  }
  if (tag_buffer_)
    for (int32_t s = 0; s < kLinesPerStep; ++s) intent_lines_[s] = tag_buffer_.get() + s * c;
  // The table starts with the tag lines, kLinesPerStep of them, followed by the same number of
  // lines for each colour-convert record. The latter hold int32_t entries behind a byte pointer,
  // and code that uses them must cast back.
  if (ccc_buffer_) {
    const ptrdiff_t cw = ccc_width_;
    for (size_t ch = 0; ch < ccc_records_.size(); ++ch)
      for (int32_t s = 0; s < kLinesPerStep; ++s)
        intent_lines_[kLinesPerStep + kLinesPerStep * ch + s] =
            reinterpret_cast<uint8_t*>(ccc_buffer_.get() + static_cast<ptrdiff_t>(ch) * kLinesPerStep * cw + s * cw);
  }
}

// The engine starts its page first and the buffers follow when it agrees. Without an engine this
// succeeds and allocates nothing.
KOLO_RESULT CHtInterface::StartPage(const HTIF_SWITCH_POS* switch_pos) {
  if (engine_ == nullptr) return KOLO_OK;
  const int32_t code = proxy_.StartPage(engine_, switch_pos);
  if (code != 0) return HtMapEngineCode(code);
  return AllocatePageBuffers();
}

// Releases the input and channel buffers even without an engine; the tag buffer stays until the
// next allocation. A line still held must be flushed with Remaind before this call, because
// CheckOutput refuses a step once the input buffer is gone.
KOLO_RESULT CHtInterface::EndPage() {
  in_buffer_.reset();
  in_buffer_size_ = 0;
  ccc_buffer_.reset();
  ccc_buffer_entries_ = 0;
  BuildLineTables();
  if (engine_ == nullptr) return KOLO_OK;
  return HtMapEngineCode(proxy_.EndPage(engine_));
}

// ---------------------------------------------------------------------------
// Gathering

void CHtInterface::BlankSlot(const HTIF_DO_PARAM& param, int32_t slot, uint8_t fill) {
  const ptrdiff_t b = image_.bytes_for_next_pixel;
  if (param.tagData != nullptr && param.tagStride != 0) std::memset(intent_lines_[slot], 0, width_);
  // The band may bring fewer channels than the image has, or more. The smaller number keeps both
  // channel_position_ and the band's channel list within their entries.
  const int32_t channels = std::min(param.inputChNum, image_ch_num_);
  for (int32_t j = 0; j < channels; ++j) {
    uint8_t* line = InputLine(slot, channel_position_[j]);
    if (line == nullptr) continue;
    // The step of b bytes touches this channel's bytes alone; in an interleaved line the bytes
    // between belong to the other channels.
    for (ptrdiff_t x = 0; x < width_; ++x) line[x * b] = fill;
  }
  if (ccc_active_)
    for (size_t ch = 0; ch < ccc_records_.size(); ++ch) {
      int32_t* line = reinterpret_cast<int32_t*>(intent_lines_[kLinesPerStep + kLinesPerStep * ch + slot]);
      // SetupColorConvertChannels keeps record values within 0 to 255, so an entry of 512 matches
      // none of them and no conversion prints in a blank row.
      std::fill(line, line + ccc_width_, kBlankChannelValue);
    }
}

uint8_t* CHtInterface::WholePixelLine(const HTIF_DO_PARAM& param, int32_t slot, int32_t channels) const {
  const int32_t b = image_.bytes_for_next_pixel;
  // Whole pixels can move together only when the channels are interleaved and there is a channel
  // for each byte of the pixel. With fewer channels the copy would also overwrite bytes that no
  // channel owns.
  if (planar_ || b < 2 || channels < b || param.inputData[0] == nullptr) return nullptr;
  uint8_t* line = InputLine(slot, channel_position_[0]);
  if (line == nullptr) return nullptr;
  // Channel j is byte j of both pixels; the channels past the pixel's bytes
  // (a tag) are not copied.
  for (int32_t j = 1; j < channels; ++j) {
    uint8_t* at = InputLine(slot, channel_position_[j]);
    const bool copied = at != nullptr && param.inputData[j] != nullptr;
    // A channel within the pixel must be copied and must sit j bytes behind channel 0 on both
    // sides. One past the pixel must not need copying at all. Any other arrangement returns null,
    // and CopySlot then goes channel by channel.
    if (j < b ? !copied || at != line + j || param.inputData[j] != param.inputData[0] + j : copied) return nullptr;
  }
  return line;
}

KOLO_RESULT CHtInterface::CopySlot(const HTIF_DO_PARAM& param, int32_t slot, int64_t row, int64_t source_row,
                                   int32_t left, int32_t right, uint8_t fill) {
  const int32_t b = image_.bytes_for_next_pixel;
  const int32_t x0 = param.xOffset;

  uint8_t* tag_line = intent_lines_[slot];
  if (param.tagData != nullptr && param.tagStride != 0) {
    const int32_t step = records_.image.intent_offset;
    if (step > 0) {
      // The stride divided by the width gives the bytes per tag: 200 bytes for 100 pixels is a
      // step of 2. Padding smaller than the width drops out, so 103 bytes still give 1. A band
      // without width has nothing to copy and needs no step.
      const int32_t source_step = param.width > 0 ? param.tagStride / param.width : 0;
      // Every written tag stays inside this slot's line.
      const int32_t pixels = static_cast<int32_t>((static_cast<int64_t>(width_) + step - 1) / step);
      CopyClipped<uint8_t>(tag_line, pixels, step, param.tagData + source_row * param.tagStride, source_step, x0,
                           left, right, 0);
    }
  } else {
    // The line is reused from step to step, so without tag data it is cleared; otherwise tags of
    // an earlier band would apply to these pixels.
    std::memset(tag_line, 0, width_);
  }

  const int32_t channels = std::min(param.inputChNum, image_ch_num_);
  uint8_t* pixels = WholePixelLine(param, slot, channels);
  if (pixels != nullptr) {
    CopyClippedPixels(pixels, width_, b, param.inputData[0] + source_row * param.bpl, x0, left, right, fill);
  } else {
    for (int32_t j = 0; j < channels; ++j) {
      uint8_t* line = InputLine(slot, channel_position_[j]);
      if (line == nullptr || param.inputData[j] == nullptr) continue;
      CopyClipped<uint8_t>(line, width_, b, param.inputData[j] + source_row * param.bpl, b, x0, left, right,
                           fill);
    }
  }

  // Runs after the copy because it changes the gathered values in place, and covers just the
  // copied columns. An error returns before Gather counts the slot, so a half-treated line is not
  // taken for a gathered one.
  KOLO_RESULT result = LimitInk(slot, left, right);
  if (result != KOLO_OK) return result;

  if (ccc_active_) {
    // The channel has its own row offset in the band. With row 7, an expansion of 2 and an offset
    // of 1 the channel row is 7 / 2 - 1 = 2. A negative result lies above the channel and is
    // blank.
    const int64_t channel_row = row / param.yExpand - param.ccc_yOffset;
    for (size_t ch = 0; ch < ccc_records_.size(); ++ch) {
      int32_t* line = reinterpret_cast<int32_t*>(intent_lines_[kLinesPerStep + kLinesPerStep * ch + slot]);
      const BANDBMP_INFO2* channel = param.p_ccc_bandbmp != nullptr ? &param.p_ccc_bandbmp[ch] : nullptr;
      const uint8_t* data = channel != nullptr && channel->pp_bits != nullptr ? *channel->pp_bits : nullptr;
      if (data == nullptr || channel_row < 0) {
        std::fill(line, line + ccc_width_, kBlankChannelValue);
        continue;
      }
      // The channel's bytes widen to int32_t entries on the way, which leaves room for the blank
      // value outside 0 to 255.
      CopyClipped<int32_t>(line, ccc_width_, 1, data + channel_row * channel->bytes_for_next_line, 1, x0, left,
                           right, kBlankChannelValue);
    }
  }
  return KOLO_OK;
}

KOLO_RESULT CHtInterface::LimitInk(int32_t slot, int32_t left, int32_t right) {
  // Input types up to 100 pass without a limit, as does an instance that has no limiter.
  if (!limiter_ || records_.image.input_type <= 100) return KOLO_OK;
  const int32_t m = std::min(inks_.input_set.count, kQceInkMax);
  // The limiter has one curve per ink it was built for; it is never asked
  // about more.
  if (m > limiter_->InkNum()) {
    WriteError("HT: ink limit channel count error(%d:%d)\n", m, limiter_->InkNum());
    return KOLO_ERR_PARAM;
  }
  uint8_t* lines[kQceInkMax] = {};
  for (int32_t k = 0; k < m; ++k)
    if (InputLine(0, k) != nullptr) lines[k] = InputLine(slot, k);

  const ptrdiff_t b = image_.bytes_for_next_pixel;
  left = std::clamp(left, 0, width_);
  right = std::clamp(right, left, width_);
  int32_t in[kQceInkMax] = {};
  int32_t out[kQceInkMax] = {};
  for (ptrdiff_t x = left; x < right; ++x) {
    // A position without a line counts as zero ink but keeps its place, so the other inks stay
    // lined up with their own curves.
    for (int32_t k = 0; k < m; ++k) in[k] = lines[k] != nullptr ? lines[k][x * b] : 0;
    int32_t changed = 0;
    const KOLO_RESULT result = limiter_->Apply(m, nullptr, in, out, &changed);
    if (result != KOLO_OK) return result;
    if (changed == 0) continue;
    for (int32_t k = 0; k < m; ++k)
      if (lines[k] != nullptr) lines[k][x * b] = static_cast<uint8_t>(out[k] & 0xFF);
  }
  return KOLO_OK;
}

// Fills the slots after those already held, until the step is complete or the clip ends. Ending
// with fewer lines is a success: HalftoneStep keeps them for the next band, while DoConvertColor
// processes them at once.
KOLO_RESULT CHtInterface::Gather(const HTIF_DO_PARAM& param) {
  if (param.yExpand < 1) {
    WriteError("HT: halftone parameter error\n");
    return KOLO_ERR_PARAM;
  }
  if (!PageBuffersFit()) {
    WriteError("HT: page buffers missing\n");
    return KOLO_ERR_SEQUENCE;
  }
  // The buffers may still fit although the layout has changed since the last step, so the
  // addresses are worked out afresh.
  BuildLineTables();

  const int64_t e = param.yExpand;
  // Clip rows are band rows; multiplied by the expansion they become output rows, the unit of
  // v_position_. Clip row 10 at an expansion of 2 is output row 20.
  const int64_t top = static_cast<int64_t>(param.clipRect.top) * e;
  const int64_t bottom = static_cast<int64_t>(param.clipRect.bottom) * e;
  // Skips the empty rows above the clip, but not while a line is held: that line belongs to row
  // v_position_, and moving the position would print it elsewhere.
  if (held_ == 0 && v_position_ < top) {
    // Leaves room for one more step above the position, so v_position_ plus a step's lines still
    // fits in 32 bits.
    if (top > kInt32Max - kLinesPerStep) {
      WriteError("HT: halftone parameter error\n");
      return KOLO_ERR_PARAM;
    }
    v_position_ = static_cast<int32_t>(top);
  }
  const int64_t step_end = static_cast<int64_t>(v_position_) + lines_per_step_;
  // The earlier of step end and clip bottom. At position 20 with two lines per step and a bottom
  // of 21, one row is gathered and waits for the next band. A negative bottom sets no limit.
  const int64_t end = UnsignedLess(step_end, bottom) ? step_end : bottom;

  // Blank means white: full value for RGB, no ink for the other data types.
  const uint8_t fill =
      image_.data_type == KOLO_DATA_TYPE_RGB || image_.data_type == KOLO_DATA_TYPE_RGB16 ? 255 : 0;

  // Only the band's own columns are read and only the line's columns written,
  // whatever the clip rectangle says.
  const int64_t band_left = param.xOffset;
  const int64_t band_right = band_left + std::max(param.width, 0);
  // Done in 64 bits because offset plus width may pass the 32-bit range. A band at column 100 with
  // width 50 and a clip from 0 to 120 gives 100 to 120. An inverted clip gives an empty span.
  const int64_t clip_left = std::clamp<int64_t>(param.clipRect.left, band_left, band_right);
  const int64_t clip_right = std::clamp<int64_t>(param.clipRect.right, clip_left, band_right);
  const int32_t left = static_cast<int32_t>(std::min(clip_left, kInt32Max));
  const int32_t right = static_cast<int32_t>(std::min(clip_right, kInt32Max));

  // Starts behind the rows already held: at position 20 with one line held, the next row is 21 and
  // goes into slot 1.
  for (int64_t r = static_cast<int64_t>(v_position_) + held_; r < end && held_ < kLinesPerStep; ++r) {
    const int32_t slot = held_;
    // Several output rows read the same band row. With an expansion of 2 and an offset of 4, rows
    // 20 and 21 both give 10 - 4 = 6.
    const int64_t source_row = r / e - param.yOffset;
    // A row above the clip (a held line waiting for its partner), or one the
    // band does not hold, is blank.
    if (r < top || source_row < 0) {
      BlankSlot(param, slot, fill);
    } else {
      const KOLO_RESULT result = CopySlot(param, slot, r, source_row, left, right, fill);
      if (result != KOLO_OK) return result;
    }
    ++held_;
  }
  return KOLO_OK;
}

// ---------------------------------------------------------------------------
// Steps

KOLO_RESULT CHtInterface::CheckOutput(const HTIF_DO_OUTPUT& output, int32_t lines, int32_t buffer_height) {
  // The buffer height is the number of lines between two inks. If it were smaller than the lines
  // written, one ink's last line would land in the next ink's first.
  if (output.outputData == nullptr || buffer_height < lines) {
    WriteError("HT: halftone parameter error\n");
    return KOLO_ERR_PARAM;
  }
  if (!PageBuffersFit()) {
    WriteError("HT: page buffers missing\n");
    return KOLO_ERR_SEQUENCE;
  }
  return KOLO_OK;
}

void CHtInterface::BuildOutputPointers(const HTIF_DO_OUTPUT& output, int32_t lines, int32_t buffer_height) {
  std::memset(out_lines_, 0, sizeof(out_lines_));
  const int32_t inks = inks_.output_set.count;
  for (int32_t i = 0; i < lines; ++i)
    for (int32_t j = 0; j < out_ink_num_; ++j) {
      const int32_t slot = i * inks + out_ink_position_[j];
      if (slot >= kLinesPerStep * KOLO_INK_NUM_MAX) continue;
      out_lines_[slot] = output.outputData + (static_cast<ptrdiff_t>(i) + static_cast<ptrdiff_t>(j) * buffer_height) *
                                                 out_ink_line_bytes_;
    }
}

void CHtInterface::ReportLines(HTIF_DO_OUTPUT* output, int32_t lines) {
  const int32_t inks = inks_.output_set.count;
  output->vPos = v_position_;
  output->outputLineNum = lines;
  output->outputHeadNum = 1;
  // The share of a full line that belongs to the inks handed out: 800 bytes for a set of 8 inks,
  // of which 4 are handed out, report 400.
  output->outputLineSize =
      inks > 0 ? static_cast<int32_t>(static_cast<int64_t>(out_line_bytes_) * out_ink_num_ / inks) : 0;
  for (int32_t j = 0; j < out_ink_num_; ++j) output->inkCode[j] = out_ink_codes_[j];
}

// A height of zero lets this code choose, and the choice is written back because the caller needs
// it to find the inks in the buffer.
int32_t CHtInterface::TakeBufferHeight(HTIF_DO_OUTPUT* output) {
  if (output->bufferHeight == 0) output->bufferHeight = kLinesPerStep;
  return output->bufferHeight;
}

// The offset is the distance in bytes from one ink to the next, the same one BuildOutputPointers
// uses. HalftoneStep reports it even when the band yields no lines yet.
void CHtInterface::ReportInkLayout(HTIF_DO_OUTPUT* output, int32_t buffer_height) const {
  output->inkNum = out_ink_num_;
  output->inkOffset = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(out_ink_line_bytes_) * buffer_height, kInt32Max));
}

KOLO_RESULT CHtInterface::FinishStep(HTIF_DO_OUTPUT* output, int32_t lines, int32_t buffer_height) {
  // Must come before the position moves on, since it reports v_position_ as the row of the first
  // line just written.
  ReportLines(output, lines);
  v_position_ += lines;
  held_ = 0;
  if (ccc_active_) return ApplyColorConvertMasks(*output, lines, buffer_height);
  return KOLO_OK;
}

// Serves both a new band and a flush. A complete step goes to the engine at once; a lone line
// stays in its slot and the call succeeds with zero output lines. The param may be null just for a
// flush.
KOLO_RESULT CHtInterface::HalftoneStep(const HTIF_DO_PARAM* param, HTIF_DO_OUTPUT* output, bool flush) {
  if (engine_ == nullptr) return KOLO_OK;
  if (output == nullptr || (!flush && param == nullptr) || (param != nullptr && param->yExpand < 1)) {
    WriteError("HT: halftone parameter error\n");
    return KOLO_ERR_PARAM;
  }
  const int32_t buffer_height = TakeBufferHeight(output);
  // A band without bytes per line carries no pixels. It yields no lines and leaves the position
  // and the held line as they are.
  if (param != nullptr && param->bpl == 0) {
    output->outputLineNum = 0;
    output->outputLineSize = 0;
    return KOLO_OK;
  }
  const int32_t h_size = param != nullptr ? param->width : width_;
  const int32_t h_offset = param != nullptr ? param->xOffset : 0;
  output->outputLineNum = 0;
  output->outputLineSize = 0;

  // The new band's clip begins at least three rows below the held line: the
  // held line goes out alone first.
  if (!flush && held_ > 0 &&
      UnsignedLess(static_cast<int64_t>(v_position_) + 2, static_cast<int64_t>(param->clipRect.top) * param->yExpand))
    flush = true;

  int32_t lines = 0;
  if (flush) {
    lines = held_;
    if (lines == 0) return KOLO_OK;
    // Marks the step as complete so it passes the test below, while lines keeps the true number
    // for the engine and the report.
    held_ = kLinesPerStep;
  } else {
    const KOLO_RESULT result = Gather(*param);
    if (result != KOLO_OK) return result;
    lines = held_;
  }
  ReportInkLayout(output, buffer_height);
  if (held_ != kLinesPerStep) return KOLO_OK;

  KOLO_RESULT result = CheckOutput(*output, lines, buffer_height);
  if (result != KOLO_OK) {
    // Undoes the step. With two lines per step, a failed flush of one line gives 2 - 1 = 1 and the
    // line stays held; a failed full step gives 0 and its rows are gathered again, as the position
    // has not moved.
    held_ -= lines;
    return result;
  }
  BuildOutputPointers(*output, lines, buffer_height);
  const int32_t code = proxy_.Halftone(engine_, out_lines_, nullptr, in_lines_, intent_lines_, h_size, h_offset,
                                       lines, v_position_);
  if (code != 0) {
    held_ -= lines;
    WriteError("HT: halftone error(%d:%d)\n", code, proxy_.GetLastError());
    return HtMapEngineCode(code);
  }
  return FinishStep(output, lines, buffer_height);
}

KOLO_RESULT CHtInterface::DoHalftone(const HTIF_DO_PARAM* param, HTIF_DO_OUTPUT* output) {
  return HalftoneStep(param, output, false);
}

// Prints what is still held at the end. With nothing held it succeeds and reports zero lines.
KOLO_RESULT CHtInterface::Remaind(HTIF_DO_OUTPUT* output) { return HalftoneStep(nullptr, output, true); }

// Copies ink values straight to the output in place of an engine conversion. Entry i of the output
// table takes entry i of the input table, so both must place the inks alike and have the same
// number of positions per line.
void CHtInterface::CopyInkDirect(int32_t lines) {
  const ptrdiff_t b = image_.bytes_for_next_pixel;
  const int32_t bytes = std::min(width_, out_ink_line_bytes_);
  const int32_t slots = std::min(lines * inks_.output_set.count, kLinesPerStep * KOLO_INK_NUM_MAX);
  for (int32_t i = 0; i < slots; ++i) {
    uint8_t* out = out_lines_[i];
    if (out == nullptr) continue;
    // Clearing first means an output ink without an input line comes out empty instead of showing
    // old buffer contents.
    std::memset(out, 0, bytes);
    const uint8_t* in = in_lines_[i];
    if (in == nullptr) continue;
    if (b == 1) {
      std::memcpy(out, in, bytes);
    } else {
      for (ptrdiff_t x = 0; x < bytes; ++x) out[x] = in[x * b];
    }
  }
}

// Converts the gathered lines without halftoning. No partner is needed, so a single line is
// processed at once and none stays held after the call, whether the conversion succeeds or fails.
KOLO_RESULT CHtInterface::DoConvertColor(const HTIF_DO_PARAM* param, HTIF_DO_OUTPUT* output) {
  if (engine_ == nullptr) return KOLO_OK;
  if (param == nullptr || output == nullptr) {
    WriteError("HT: halftone parameter error\n");
    return KOLO_ERR_PARAM;
  }
  // Output lines of a halftoning instance are too short for converted ink
  // lines.
  if (!IsConvertOnly()) {
    WriteError("HT: convertcolor needs the colour-conversion mode\n");
    return KOLO_ERR_SEQUENCE;
  }
  const int32_t buffer_height = TakeBufferHeight(output);
  output->outputLineNum = 0;
  output->outputLineSize = 0;
  KOLO_RESULT result = Gather(*param);
  if (result != KOLO_OK) return result;
  ReportInkLayout(output, buffer_height);
  if (held_ == 0) return KOLO_OK;

  const int32_t lines = held_;
  result = CheckOutput(*output, lines, buffer_height);
  if (result != KOLO_OK) {
    held_ = 0;
    return result;
  }
  // Addresses are set for as many lines of a step as the buffer can take, even when fewer were
  // gathered. CheckOutput has made sure that this covers the gathered ones.
  BuildOutputPointers(*output, std::min(buffer_height, kLinesPerStep), buffer_height);
  if (image_.data_type == KOLO_DATA_TYPE_INK_DIRECT) {
    CopyInkDirect(lines);
  } else {
    int32_t start = 0;
    int32_t length = 0;
    const int32_t code = proxy_.ConvertColor(engine_, out_lines_, &start, &length, in_lines_, intent_lines_, width_,
                                             0, lines, v_position_);
    if (code != 0) {
      held_ = 0;
      WriteError("HT: convertcolor error(%d:%d)\n", code, proxy_.GetLastError());
      return HtMapEngineCode(code);
    }
  }
  return FinishStep(output, lines, buffer_height);
}
