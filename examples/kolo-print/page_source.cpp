/*
 * Picks a reader by the first two bytes of the input and returns it as a source of pages. A PPM or
 * PAM image is wrapped in a RepeatedImage, which rewinds it between pages; a CUPS raster reader is
 * a page source itself. The two bytes are not put back, so a reader starts at the third.
 */
#include "kolo-print/page_source.h"

#include <cstdio>
#include <utility>

#include "kolo-print/cups_raster_reader.h"
#include "kolo-print/pam_reader.h"
#include "kolo-print/ppm_reader.h"

namespace kolo_print {

bool RepeatedImage::NextPage(PageFormat* format, std::string* error) {
  error->clear();
  if (started_ == pages_) return false;
  // The first page starts where the image was opened, so an image from a
  // pipe prints once.
  if (started_ > 0 && !image_->Rewind(error)) return false;
  // Counted once the rewind has succeeded. With `pages_` 3, the second and third calls rewind
  // first, and the fourth returns false with `error` empty.
  ++started_;
  *format = PageFormat{};
  format->width = image_->Width();
  format->height = image_->Height();
  format->bits = image_->Bits();
  format->channels = image_->Channels();
  return true;
}

std::unique_ptr<PageSource> OpenPages(const std::string& path, int32_t pages, std::string* error) {
  const bool standard_input = path == "-";
  const std::string name = standard_input ? "standard input" : path;
  std::FILE* file = standard_input ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *error = "cannot open " + path;
    return nullptr;
  }
  const bool owned = !standard_input;
  char magic[2] = {};
  const size_t got = std::fread(magic, 1, sizeof(magic), file);
  const std::string first(magic, got);
  const auto refuse = [&](const std::string& why) -> std::unique_ptr<PageSource> {
    if (owned) std::fclose(file);
    *error = why;
    return nullptr;
  };
  // A short read without a stream error goes on: a lone "P" matches no format and is refused at
  // the end.
  if (got < sizeof(magic) && std::ferror(file)) return refuse("cannot read " + name);
  if (first == "P6" || first == "P7") {
    std::unique_ptr<ImageSource> image;
    bool opened = false;
    if (first == "P6") {
      auto ppm = std::make_unique<PpmReader>();
      opened = ppm->Open(file, name, owned, error);
      image = std::move(ppm);
    } else {
      auto pam = std::make_unique<PamReader>();
      opened = pam->Open(file, name, owned, error);
      image = std::move(pam);
    }
    // The reader has held the stream since its `Open`, so `refuse` would close an owned file twice
    // here.
    if (!opened) return nullptr;
    return std::make_unique<RepeatedImage>(std::move(image), pages);
  }
  // The raster sync words in either byte order: "RaSt", "RaS2", "RaS3" and
  // "tSaR", "2SaR", "3SaR"; libcups reads the rest of the word.
  if (first == "Ra" || first == "tS" || first == "2S" || first == "3S") {
    if (pages != 1)
      return refuse(name + " is CUPS raster, which brings its own pages: --pages is for images and the chart");
    auto raster = std::make_unique<CupsRasterReader>(file, name, owned, first);
    if (!raster->Open(error)) return nullptr;
    return raster;
  }
  return refuse(got == 0 ? name + " is empty" : name + " is neither a PPM (P6), a PAM (P7) nor a CUPS raster file");
}

}  // namespace kolo_print
