// kolo-stream-check: the decoding end of the consumer check (see
// consumer_check.sh) and of the minimal host's test.
//
//   kolo-stream-check --write-page FILE.ppm
//       writes the page examples/minimal-host prints as a PPM file
//   kolo-stream-check STREAM REFERENCE
//       decodes both printer streams of the sample printer: one page each,
//       with dots of every ink, and STREAM byte for byte the same as
//       REFERENCE
//
// Exit status 0 when the check holds; the reason on stderr otherwise.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/examples/kolo_print_runs.h"
#include "tests/support/print_stream_decoder.h"

namespace {

// The minimal host's page and the default print mode's dots.
constexpr int32_t kWidth = 256;
constexpr int32_t kHeight = 192;
constexpr int32_t kBitsPerPixel = 2;

// The pixel examples/minimal-host/minimal_host.c draws at (x, y).
void Pixel(int32_t x, int32_t y, uint8_t* rgb) {
  rgb[0] = static_cast<uint8_t>(x);
  rgb[1] = static_cast<uint8_t>(y * 255 / (kHeight - 1));
  rgb[2] = static_cast<uint8_t>(255 - x / 2);
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "kolo-stream-check: %s\n", what.c_str());
  return 1;
}

bool Read(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad() && !bytes->empty();
}

int WritePage(const std::string& path) {
  std::string ppm = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      uint8_t rgb[3];
      Pixel(x, y, rgb);
      ppm.append(reinterpret_cast<const char*>(rgb), 3);
    }
  std::ofstream out(path, std::ios::binary);
  out << ppm;
  out.close();
  return out ? 0 : Fail("cannot write " + path);
}

int CheckStream(const std::string& stream_path, const std::string& reference_path) {
  std::vector<uint8_t> stream, reference;
  if (!Read(stream_path, &stream)) return Fail("cannot read " + stream_path);
  if (!Read(reference_path, &reference)) return Fail("cannot read " + reference_path);
  for (const std::string& path : {stream_path, reference_path}) {
    kolo_test::PrintStreamDecoder decoder({kBitsPerPixel, (kWidth * kBitsPerPixel + 7) / 8, kHeight,
                                           kolo_print_test::kRecordInputCodes, kolo_print_test::kRecordOutputCodes});
    try {
      decoder.Decode(path == stream_path ? stream : reference);
    } catch (const std::exception& e) {
      return Fail(path + " does not decode: " + e.what());
    }
    if (decoder.PageCount() != 1) return Fail(path + " holds " + std::to_string(decoder.PageCount()) + " pages");
    for (uint8_t ink : kolo_print_test::kRecordInputCodes) {
      int64_t dots = 0;
      for (uint8_t byte : decoder.Plane(0, ink)) dots += byte != 0;
      if (dots == 0) return Fail(path + " has no dots of ink " + std::to_string(ink));
    }
  }
  if (stream != reference) return Fail(stream_path + " is not the stream of " + reference_path);
  std::printf("kolo-stream-check: %s: one page, %zu bytes, the same as %s\n", stream_path.c_str(), stream.size(),
              reference_path.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--write-page") return WritePage(argv[2]);
  if (argc == 3) return CheckStream(argv[1], argv[2]);
  std::fprintf(stderr, "usage: kolo-stream-check --write-page FILE.ppm | kolo-stream-check STREAM REFERENCE\n");
  return 2;
}
