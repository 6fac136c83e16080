/*
 * Writes raw raster pages to disk with an INI-style index beside them, one data file per head for
 * halftone pages and a single one for ink pages. Both open calls go through OpenPage, which fixes
 * the page geometry, builds the file names and creates the files. WriteInkLines then places lines
 * by offset, and ClosePage pads what lies above the highest line written. Enable has to come first
 * with a nonzero flag, and page_open_ gates the later steps, so writes and closes without an open
 * page succeed without doing anything.
 */
#include "core/trace/raster_dump.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/file.h"
#include "common/trace_text.h"

namespace {

// snprintf into a path buffer; false when the text does not fit.
template <typename... Args>
bool FormatPath(char* path, const char* format, Args... args) {
  // snprintf returns the length the whole text needs, without the terminator, so a result equal to
  // kPathLength already means the name was cut.
  const int n = std::snprintf(path, CLogger::kPathLength, format, args...);
  return n > 0 && n < CLogger::kPathLength;
}

bool CreateEmpty(const char* path) {
  CFile file;
  file.Init(path, kFileModeWriteBinary);
  return file.Open() != 0;
}

}  // namespace

RasterDumpWriter::RasterDumpWriter() {
  std::memset(data_paths_, 0, sizeof(data_paths_));
  std::memset(index_path_, 0, sizeof(index_path_));
  std::memset(ink_codes_, 0, sizeof(ink_codes_));
}

RasterDumpWriter::~RasterDumpWriter() = default;

void RasterDumpWriter::Enable(int32_t flag) {
  enabled_ = flag;
  page_ = 0;
  page_open_ = false;
  std::memset(data_paths_, 0, sizeof(data_paths_));
  std::memset(index_path_, 0, sizeof(index_path_));
}

KOLO_RESULT RasterDumpWriter::OpenHalftonePage(const char* prefix, const char* name, int32_t h_res,
                                               int32_t v_res, int32_t width, int32_t height,
                                               int32_t ink_num, const int32_t* ink_codes,
                                               int32_t head_num, int32_t bits) {
  return OpenPage(prefix, name, h_res, v_res, width, height, ink_num, ink_codes, head_num, bits, 0,
                  kHalftoneDump);
}

KOLO_RESULT RasterDumpWriter::OpenInkPage(const char* prefix, const char* name, int32_t h_res,
                                          int32_t v_res, int32_t width, int32_t height,
                                          int32_t ink_num, const int32_t* ink_codes,
                                          int32_t conv_index, int32_t bits) {
  if (bits != 8 && bits != 16) return KOLO_ERR_PARAM;
  // The head count of 1 gives an ink page a single data file, the one WriteInkLines opens as
  // data_paths_[0].
  return OpenPage(prefix, name, h_res, v_res, width, height, ink_num, ink_codes, 1, bits,
                  conv_index, kInkDump);
}

KOLO_RESULT RasterDumpWriter::OpenPage(const char* prefix, const char* name, int32_t h_res,
                                       int32_t v_res, int32_t width, int32_t height,
                                       int32_t ink_num, const int32_t* ink_codes, int32_t head_num,
                                       int32_t bits, int32_t conv_index, DataType type) {
  if (!prefix || !name || !ink_codes) return KOLO_ERR_PARAM;
  // Cleared before any early return, so a page that is skipped or fails to open leaves later
  // writes and closes without effect.
  page_open_ = false;
  // Without an accepted image-dump folder the prefix is empty: nothing is
  // dumped, rather than dumped into the current folder.
  if (enabled_ == 0 || prefix[0] == '\0') return KOLO_OK;
  // Counts a page even if its names turn out not to fit, but not while dumping is off or the
  // prefix is empty.
  ++page_;
  lines_written_ = 0;
  data_type_ = type;
  h_res_ = static_cast<int16_t>(h_res);
  v_res_ = static_cast<int16_t>(v_res);
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  // The clamp keeps the copy below inside ink_codes_; a negative count becomes 0.
  ink_num_ = static_cast<int16_t>(std::clamp(ink_num, 0, static_cast<int32_t>(KOLO_INK_NUM_MAX)));
  std::memset(ink_codes_, 0, sizeof(ink_codes_));
  std::memcpy(ink_codes_, ink_codes, sizeof(int32_t) * static_cast<size_t>(ink_num_));
  head_num_ = static_cast<int16_t>(std::clamp(head_num, 1, kHeadMax));
  bits_ = static_cast<int16_t>(bits);
  // Rounds up to whole bytes, in 64 bits so that the product cannot overflow: 1001 pixels at 2
  // bits are 2002 bits, (2002 + 7) / 8 = 251 bytes. With 4 inks a line then takes 1004 bytes.
  const int64_t row = (static_cast<int64_t>(width_) * std::max(bits, 0) + 7) / 8;
  if (row > INT32_MAX) return KOLO_ERR_MEMORY;
  row_bytes_ = static_cast<int32_t>(row);
  line_bytes_ = row * ink_num_;
  try {
    zero_row_.assign(static_cast<size_t>(row_bytes_), 0);
  } catch (const std::bad_alloc&) {
    return KOLO_ERR_MEMORY;
  }

  std::memset(data_paths_, 0, sizeof(data_paths_));
  bool fits = FormatPath(index_path_, "%s%s%dx%d_%dbit_%dc.ini", prefix, name, width_, height_, bits,
                         static_cast<int32_t>(ink_num_));
  for (int32_t h = 0; fits && h < head_num_; ++h) {
    // Only the part after the colour count differs: head 0 on page 1 of a 100 x 50 halftone page
    // with 8 bits and 4 inks ends in "100x50_8bit_4c_0h_1p.dat", while an ink page has its
    // conversion index in place of "0h".
    fits = type == kHalftoneDump
               ? FormatPath(data_paths_[h], "%s%s%dx%d_%dbit_%dc_%dh_%dp.dat", prefix, name, width_, height_,
                            bits, static_cast<int32_t>(ink_num_), h, page_)
               : FormatPath(data_paths_[h], "%s%s%dx%d_%dbit_%dc_%d_%dp.dat", prefix, name, width_, height_,
                            bits, static_cast<int32_t>(ink_num_), conv_index, page_);
  }
  // No file has been created for this page yet, so a name that is too long leaves nothing half
  // made on disk.
  if (!fits) return KOLO_OK;

  TraceText index;
  index.Add("[Information_Page_%d]\n\n", page_);
  index.Add("data_type=%d\n", static_cast<int32_t>(type));
  index.Add("h_resolution=%d\nv_resolution=%d\n", h_res_, v_res_);
  index.Add("h_size=%d\nv_size=%d\n", width_, height_);
  index.Add("head_num=%d\nbit_p_pixel=%d\n", head_num_, bits_);
  index.Add("byte_p_next_color=%d\nbyte_p_next_line=%lld\nbyte_width_p_color=%d\n", row_bytes_,
            static_cast<long long>(line_bytes_), row_bytes_);
  index.Add("ink_num=%d\n", ink_num_);
  for (int32_t k = 0; k < ink_num_; ++k) index.Add("ink_code[%d]=%d\n", k, ink_codes_[k]);
  index.Add("\n\n");
  if (!CreateEmpty(index_path_)) return KOLO_ERR_OUTPUT;
  index.AppendTo(index_path_);
  TraceText files;
  for (int32_t h = 0; h < head_num_; ++h) {
    if (!CreateEmpty(data_paths_[h])) return KOLO_ERR_OUTPUT;
    if (type == kHalftoneDump)
      files.Add("head%d_page%d_filename=%s\n", h, page_, data_paths_[h]);
    else
      files.Add("conv%d_page%d_filename=%s\n", conv_index, page_, data_paths_[h]);
  }
  files.Add("\n\n");
  files.AppendTo(index_path_);
  // Set only once the index and every data file could be created; an error return above leaves the
  // page closed.
  page_open_ = true;
  return KOLO_OK;
}

KOLO_RESULT RasterDumpWriter::WriteInkLines(const uint8_t* data, int32_t first_line, int32_t row_bytes,
                                            int32_t line_count, int32_t ink_num, int32_t ink_offset) {
  if (enabled_ == 0 || !page_open_ || !data || line_count <= 0) return KOLO_OK;
  std::vector<uint8_t> line;
  try {
    // Holds one full line of all inks, so each line goes out in a single write.
    line.resize(static_cast<size_t>(line_bytes_));
  } catch (const std::bad_alloc&) {
    return KOLO_ERR_MEMORY;
  }
  CFile file;
  file.Init(data_paths_[0], kFileModeUpdateBinary);
  if (!file.Open()) return KOLO_ERR_OUTPUT;
  // A source row wider than the page is cut and a narrower one is padded with zeros, while the
  // source pointer still advances by the caller's row_bytes.
  const int32_t copied = std::clamp(row_bytes, 0, row_bytes_);
  const int32_t inks = std::min(std::max(ink_num, 0), static_cast<int32_t>(ink_num_));
  for (int32_t l = 0; l < line_count; ++l) {
    const int64_t y = static_cast<int64_t>(first_line) + l;
    if (y < 0 || y >= height_) continue;
    // Clears what the previous line left, so inks the caller does not supply and the ends of short
    // rows come out as zeros.
    std::fill(line.begin(), line.end(), 0);
    for (int32_t k = 0; k < inks; ++k)
      std::memcpy(line.data() + static_cast<size_t>(k) * row_bytes_,
                  data + static_cast<int64_t>(k) * ink_offset + static_cast<int64_t>(l) * row_bytes,
                  static_cast<size_t>(copied));
    if (file.Seek(y * line_bytes_, SEEK_SET) != 0 ||
        file.Write(line.data(), static_cast<int32_t>(line_bytes_)) != line_bytes_)
      return KOLO_ERR_OUTPUT;
  }
  // Workers write their shares in any order: a share above the last one
  // written must not make the page close write zeros over it.
  if (first_line < height_) {
    const int64_t end = std::min<int64_t>(static_cast<int64_t>(first_line) + line_count, height_);
    lines_written_ = static_cast<int32_t>(std::max<int64_t>(lines_written_, end));
  }
  return KOLO_OK;
}

KOLO_RESULT RasterDumpWriter::WriteZeroLines(const char* path, int64_t first, int64_t lines) {
  CFile file;
  file.Init(path, kFileModeUpdateBinary);
  if (!file.Open() || file.Seek(first * line_bytes_, SEEK_SET) != 0) return KOLO_ERR_OUTPUT;
  // zero_row_ holds one ink's row, so a line takes ink_num_ writes; a page of zero width writes
  // nothing.
  for (int64_t y = 0; y < lines; ++y)
    for (int32_t k = 0; k < ink_num_; ++k)
      if (row_bytes_ > 0 && file.Write(zero_row_.data(), row_bytes_) != row_bytes_) return KOLO_ERR_OUTPUT;
  return KOLO_OK;
}

KOLO_RESULT RasterDumpWriter::ClosePage() {
  // On a halftone page that got no lines the mark is still 0, so every head's file is filled over
  // the full height. An ink page written to its last line returns here.
  if (enabled_ == 0 || !page_open_ || lines_written_ >= height_) return KOLO_OK;
  for (int32_t h = 0; h < head_num_; ++h) {
    const KOLO_RESULT r = WriteZeroLines(data_paths_[h], lines_written_, height_ - lines_written_);
    if (r != KOLO_OK) return r;
  }
  // Makes a second close a no-op. After a failed fill the mark stays where it was, so another
  // close writes the same range again.
  lines_written_ = height_;
  return KOLO_OK;
}
