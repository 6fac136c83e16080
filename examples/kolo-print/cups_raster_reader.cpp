/*
 * Feeds a CUPS raster stream to libcups through a callback and turns its pages into rows for the
 * core. Open comes first, then NextPage and ReadRows take turns, since NextPage refuses to move on
 * while rows of the current page are unread. libcups pulls its bytes through ReadForCups and Give,
 * which replays the bytes taken earlier before it goes to the file. Give also records the end of
 * the input and read errors, from which NextPage and Fail tell a clean end from a broken stream.
 */
#include "kolo-print/cups_raster_reader.h"

#include <cups/raster.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace kolo_print {
namespace {

// `reader` is the `this` that Open hands to libcups, so the object must outlive the raster stream.
// A -1 from Give passes through as the read error.
ssize_t ReadForCups(void* reader, unsigned char* buffer, size_t length) {
  return static_cast<ssize_t>(static_cast<CupsRasterReader*>(reader)->Give(buffer, length));
}

}  // namespace

CupsRasterReader::CupsRasterReader(std::FILE* file, std::string name, bool owned, std::string consumed)
    : file_(file), name_(std::move(name)), owned_(owned), consumed_(std::move(consumed)) {}

CupsRasterReader::~CupsRasterReader() {
  // The stream is closed first, while the file its callback reads from is still open.
  if (raster_ != nullptr) cupsRasterClose(raster_);
  if (file_ != nullptr && owned_) std::fclose(file_);
}

int64_t CupsRasterReader::Give(unsigned char* buffer, size_t length) {
  // With 4 consumed bytes left and a request for 10, 4 come from the string and fread is asked for
  // the other 6.
  size_t given = std::min(length, consumed_.size() - consumed_at_);
  std::memcpy(buffer, consumed_.data() + consumed_at_, given);
  consumed_at_ += given;
  if (given < length && !at_end_) {
    const size_t read = std::fread(buffer + given, 1, length - given, file_);
    // A short fread means the end or an error, and ferror tells which. Both set at_end_, so the
    // file is not read again.
    if (read < length - given) {
      at_end_ = true;
      read_error_ = std::ferror(file_) != 0;
    }
    given += read;
  }
  // Bytes gathered before a failed read are still handed over; the -1 follows on a later call that
  // has nothing to give.
  if (given == 0 && read_error_) return -1;
  bytes_given_ += static_cast<int64_t>(given);
  return static_cast<int64_t>(given);
}

// A read error takes the place of `what`, since a stream that looks broken is then only its
// consequence.
bool CupsRasterReader::Fail(const std::string& what, std::string* error) const {
  *error = read_error_ ? "cannot read " + name_ : name_ + ": " + what;
  return false;
}

bool CupsRasterReader::Open(std::string* error) {
  raster_ = cupsRasterOpenIO(&ReadForCups, this, CUPS_RASTER_READ);
  if (raster_ == nullptr) return Fail("not a CUPS raster stream", error);
  return true;
}

bool CupsRasterReader::NextPage(PageFormat* format, std::string* error) {
  // Unread rows would leave libcups inside the pixel data, where no header can be found.
  if (page_ > 0 && row_ < format_.height) return Fail("page " + std::to_string(page_) + " was not read whole", error);
  // If this count has not moved after the header read fails, the input stopped exactly between two
  // pages.
  const int64_t before = bytes_given_;
  cups_page_header2_t h;
  if (cupsRasterReadHeader2(raster_, &h) == 0) {
    // The end of the input is where a header would start. (A compressed
    // stream reads ahead inside libcups, so there a header cut short within
    // its last read shows as the end.)
    if (at_end_ && !read_error_ && bytes_given_ == before) {
      // False with an empty error means there are no more pages; false with a text means failure.
      error->clear();
      return false;
    }
    return Fail("the header of page " + std::to_string(page_ + 1) + " is broken or cut short", error);
  }
  // Counted before the checks, so that a refusal below names this page. The broken header above is
  // not counted yet, hence its + 1.
  ++page_;
  const std::string page = "page " + std::to_string(page_);
  int32_t channels = 0;
  bool gray = false;
  switch (h.cupsColorSpace) {
    case CUPS_CSPACE_RGB: channels = 3; break;
    case CUPS_CSPACE_CMYK: channels = 4; break;
    case CUPS_CSPACE_W:
      channels = 1;
      gray = true;
      break;
    default:
      return Fail(page + " has colour space " + std::to_string(h.cupsColorSpace) +
                      "; kolo-print reads RGB (1), CMYK (6) and W (0)",
                  error);
  }
  if (h.cupsColorOrder != CUPS_ORDER_CHUNKED)
    return Fail(page + " has colour order " + std::to_string(h.cupsColorOrder) +
                    "; kolo-print reads chunky pixels (order 0)",
                error);
  if (h.cupsBitsPerColor != 8 && h.cupsBitsPerColor != 16)
    return Fail(page + " has " + std::to_string(h.cupsBitsPerColor) + " bits a colour; kolo-print reads 8 and 16",
                error);
  const int64_t width = h.cupsWidth;
  const int64_t height = h.cupsHeight;
  // Example: 5953 RGB pixels at 16 bits need 48 bits a pixel and 5953 * 3 * 2 = 35718 bytes a
  // line.
  const int64_t bytes = h.cupsBitsPerColor / 8;
  // Sizes in 64 bits: the header's own products may have wrapped.
  if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX ||
      h.cupsBitsPerPixel != static_cast<unsigned>(channels) * h.cupsBitsPerColor ||
      static_cast<int64_t>(h.cupsBytesPerLine) != width * channels * bytes)
    return Fail(page + " has sizes that do not agree: " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels of " + std::to_string(h.cupsBitsPerPixel) + " bits in rows of " +
                    std::to_string(h.cupsBytesPerLine) + " bytes",
                error);
  format_ = PageFormat{};
  format_.width = static_cast<int32_t>(width);
  format_.height = static_cast<int32_t>(height);
  format_.bits = static_cast<int32_t>(h.cupsBitsPerColor);
  // Gray is announced as three channels because ReadRows writes each sample three times.
  format_.channels = gray ? 3 : channels;
  format_.gray = gray;
  // The header's resolution is unsigned; the cap keeps the cast from turning negative.
  format_.res_x = static_cast<int32_t>(std::min<unsigned>(h.HWResolution[0], INT32_MAX));
  format_.res_y = static_cast<int32_t>(std::min<unsigned>(h.HWResolution[1], INT32_MAX));
  // The core takes a row's size as a 32-bit count.
  if (format_.RowBytes() > INT32_MAX)
    return Fail(page + ": rows of " + std::to_string(width) + " pixels are too wide", error);
  row_ = 0;
  // Exactly one source row: ReadRows also takes this size as the length to ask of libcups.
  if (gray) gray_.resize(h.cupsBytesPerLine);
  *format = format_;
  return true;
}

bool CupsRasterReader::ReadRows(int32_t lines, uint8_t* out, size_t stride, std::string* error) {
  if (page_ == 0 || lines < 0 || lines > format_.height - row_)
    return Fail("page " + std::to_string(page_) + " has no rows below " + std::to_string(format_.height), error);
  const size_t samples = static_cast<size_t>(format_.width);
  const size_t bytes = static_cast<size_t>(format_.bits / 8);
  // row_ moves on only after a row is complete, so a failure names the right row and NextPage
  // still sees the page as unfinished.
  for (int32_t y = 0; y < lines; ++y, ++row_, out += stride) {
    uint8_t* target = format_.gray ? gray_.data() : out;
    const unsigned length = static_cast<unsigned>(format_.gray ? gray_.size() : format_.RowBytes());
    if (cupsRasterReadPixels(raster_, target, length) != length)
      return Fail("page " + std::to_string(page_) + " is cut short at row " + std::to_string(row_), error);
    if (!format_.gray) continue;
    // Gray to RGB: each sample three times.
    for (size_t x = 0; x < samples; ++x)
      for (size_t c = 0; c < 3; ++c) std::memcpy(out + (3 * x + c) * bytes, gray_.data() + x * bytes, bytes);
  }
  return true;
}

}  // namespace kolo_print
