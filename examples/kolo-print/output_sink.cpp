/*
 * Receives what the core passes to its spool callback and writes it to one stream file or to a PGM
 * file per page and ink. The spool type decides both what Open creates and which static function
 * Callback returns; that function casts its user data back to the sink. A callback can only return
 * 0 on failure, so the reason is kept in error_ for the host. Plane files open when an ink first
 * appears and stay open across bands until EndPage fills in their heights, while Close finishes
 * the stream file.
 */
#include "kolo-print/output_sink.h"

#include <algorithm>
#include <filesystem>

namespace kolo_print {
namespace {

// The header's height is written when the page ends, into a field of this
// many characters (blanks before the digits are still a valid header).
constexpr int kHeightDigits = 10;

}  // namespace

// Closes what an unfinished job left open. EndPage empties the map and Close resets the pointer,
// so nothing is closed twice.
OutputSink::~OutputSink() {
  for (auto& [code, plane] : planes_)
    if (plane.file != nullptr) std::fclose(plane.file);
  if (stream_ != nullptr) std::fclose(stream_);
}

bool OutputSink::Open(const std::string& path, std::string* error) {
  path_ = path;
  if (spool_type_ == KOLO_SPOOL_HALFTONE) {
    std::error_code ec;
    // The error code is not tested, since what counts is whether the folder is there afterwards.
    std::filesystem::create_directories(path, ec);
    if (!std::filesystem::is_directory(path, ec)) {
      *error = "cannot make the folder " + path;
      return false;
    }
    return true;
  }
  stream_ = std::fopen(path.c_str(), "wb");
  if (stream_ == nullptr) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

KOLO_SPOOL_PROC OutputSink::Callback() const {
  // The casts hide the real signatures from the compiler, so the core must be created with the
  // same spool type as this sink.
  switch (spool_type_) {
    case KOLO_SPOOL_PHASED: return reinterpret_cast<KOLO_SPOOL_PROC>(&TakeBytesWithPhase);
    case KOLO_SPOOL_HALFTONE: return reinterpret_cast<KOLO_SPOOL_PROC>(&TakePlanes);
    default: return reinterpret_cast<KOLO_SPOOL_PROC>(&TakeBytes);
  }
}

bool OutputSink::Fail(const std::string& what) {
  if (error_.empty()) error_ = what;
  return false;
}

int32_t OutputSink::Write(const unsigned char* data, int32_t size) {
  // A negative size has to stop here, before the cast to size_t makes it huge. An empty block may
  // come with a null pointer. Fail's false becomes the callback's 0.
  if (size < 0 || (size > 0 && data == nullptr)) return Fail("the core handed over a bad block");
  if (std::fwrite(data, 1, static_cast<size_t>(size), stream_) != static_cast<size_t>(size))
    return Fail("cannot write " + path_);
  bytes_ += size;
  return 1;
}

int32_t OutputSink::TakeBytes(void* user_data, const unsigned char* data, int32_t size) {
  return static_cast<OutputSink*>(user_data)->Write(data, size);
}

int32_t OutputSink::TakeBytesWithPhase(void* user_data, const unsigned char* data, int32_t size, int32_t) {
  return static_cast<OutputSink*>(user_data)->Write(data, size);
}

int32_t OutputSink::TakePlanes(void* user_data, unsigned char** planes, int32_t ink_num, const int32_t* ink_codes,
                               const RECT_INFO* rect, int32_t bits, int32_t bytes_for_next_line, int32_t) {
  OutputSink* sink = static_cast<OutputSink*>(user_data);
  // Only the arrays themselves must be present; a null entry for a single ink is valid and handled
  // in WritePlanes.
  if (planes == nullptr || ink_codes == nullptr || rect == nullptr || ink_num < 0 || ink_num > KOLO_INK_NUM_MAX)
    return sink->Fail("the core handed over bad planes");
  return sink->WritePlanes(planes, ink_num, ink_codes, *rect, bits, bytes_for_next_line) ? 1 : 0;
}

OutputSink::PlaneFile* OutputSink::PlaneFileOf(int32_t ink_code, int32_t width, int32_t bits) {
  // Adds an empty entry for a new ink. Entries of a std::map do not move, so the returned pointer
  // stays good while other inks are added.
  PlaneFile& plane = planes_[ink_code];
  if (plane.file != nullptr) return &plane;
  const std::string name =
      path_ + "/page" + std::to_string(page_) + "_ink" + std::to_string(ink_code) + ".pgm";
  plane.file = std::fopen(name.c_str(), "wb");
  if (plane.file == nullptr) {
    Fail("cannot write " + name);
    return nullptr;
  }
  plane.width = width;
  const std::string head = "P5\n" + std::to_string(width) + " ";
  // For a width of 5953 the text before the height is 8 bytes long, so EndPage seeks to offset 8.
  plane.height_at = static_cast<int64_t>(head.size());
  if (std::fprintf(plane.file, "%s%*d\n%d\n", head.c_str(), kHeightDigits, 0, (1 << bits) - 1) < 0) {
    Fail("cannot write " + name);
    return nullptr;
  }
  return &plane;
}

bool OutputSink::WriteWhiteRows(PlaneFile* plane, int64_t rows, int32_t bits) {
  // Uses the shared row_ buffer and overwrites what it held. A count of 0 writes nothing.
  row_.assign(static_cast<size_t>(plane->width), static_cast<uint8_t>((1 << bits) - 1));
  for (; rows > 0; --rows, ++plane->rows)
    if (std::fwrite(row_.data(), 1, row_.size(), plane->file) != row_.size()) return false;
  return true;
}

bool OutputSink::WritePlanes(unsigned char** planes, int32_t ink_num, const int32_t* ink_codes,
                             const RECT_INFO& rect, int32_t bits, int32_t bytes_for_next_line) {
  const int64_t width = static_cast<int64_t>(rect.right) - rect.left;
  // A row may be longer than its pixels need but not shorter: 10 pixels at 2 bits need (20 + 7) /
  // 8 = 3 bytes.
  if ((bits != 1 && bits != 2) || width < 1 || rect.top < 0 || rect.bottom < rect.top ||
      bytes_for_next_line < (width * bits + 7) / 8)
    return Fail("the core handed over planes of a shape kolo-print does not take");
  const int32_t white = (1 << bits) - 1;
  const int32_t per_byte = 8 / bits;
  for (int32_t i = 0; i < ink_num; ++i) {
    PlaneFile* plane = PlaneFileOf(ink_codes[i], static_cast<int32_t>(width), bits);
    if (plane == nullptr) return false;
    // Bands come down the page; rows the core skips are white.
    if (plane->width != width || rect.top < plane->rows)
      return Fail("the planes of ink " + std::to_string(ink_codes[i]) + " do not follow each other");
    // Example: with 128 rows in the file and a band that starts at 256, 128 white rows go in
    // first.
    if (!WriteWhiteRows(plane, rect.top - plane->rows, bits)) return Fail("cannot write in " + path_);
    row_.resize(static_cast<size_t>(width));
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
      if (planes[i] == nullptr) {
        // An ink without a plane has no dots in this band.
        if (!WriteWhiteRows(plane, 1, bits)) return Fail("cannot write in " + path_);
        continue;
      }
      // The plane's first row is rect.top, not the top of the page.
      const uint8_t* src = planes[i] + static_cast<ptrdiff_t>(y - rect.top) * bytes_for_next_line;
      for (int64_t x = 0; x < width; ++x) {
        // The leftmost pixel sits in the highest bits: at 2 bits, x = 1 gives a shift of 8 - 2 * 2
        // = 4.
        const int32_t shift = 8 - bits * static_cast<int32_t>(x % per_byte + 1);
        // `white` is also the mask for one pixel. At 2 bits the byte 0x1B holds 0, 1, 2, 3 and
        // comes out as 3, 2, 1, 0.
        row_[static_cast<size_t>(x)] = static_cast<uint8_t>(white - ((src[x / per_byte] >> shift) & white));
      }
      if (std::fwrite(row_.data(), 1, row_.size(), plane->file) != row_.size())
        return Fail("cannot write in " + path_);
      ++plane->rows;
    }
    bytes_ += static_cast<int64_t>(rect.bottom - rect.top) * bytes_for_next_line;
  }
  return true;
}

bool OutputSink::EndPage(std::string* error) {
  bool ok = true;
  for (auto& [code, plane] : planes_) {
    char height[kHeightDigits + 1];
    // A height of 8419 becomes six blanks and four digits, filling the reserved field exactly, so
    // the bytes after it stay as they are.
    std::snprintf(height, sizeof(height), "%*lld", kHeightDigits, static_cast<long long>(plane.rows));
    ok = ok && std::fseek(plane.file, static_cast<long>(plane.height_at), SEEK_SET) == 0 &&
         std::fwrite(height, 1, kHeightDigits, plane.file) == kHeightDigits;
    // fclose stands before `&& ok` so that each file is closed even after an earlier one has
    // failed.
    ok = std::fclose(plane.file) == 0 && ok;
  }
  // With the map empty, the same ink opens a new file under the next page number.
  planes_.clear();
  ++page_;
  if (!ok) *error = "cannot write the planes in " + path_;
  return ok;
}

bool OutputSink::Close(std::string* error) {
  if (stream_ == nullptr) return true;
  // Buffered bytes may reach the disk only now, so a late write error shows here. The pointer is
  // reset either way, because a stream must not be closed again after fclose, even a failed one.
  const bool ok = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (!ok) *error = "cannot write " + path_;
  return ok;
}

}  // namespace kolo_print
