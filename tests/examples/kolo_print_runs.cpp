/*
 * Calls kolo-print's main inside the test process and collects what it leaves behind: exit status,
 * both text streams and the files it wrote. Stream passes through Run, which puts the INI file in
 * front of the options, and on to RunKoloPrint, which lends main two temporary files. PlaneOfPgm
 * and WithoutPadding bring planes from a PGM file and from a printer stream to the same packed
 * form, so that they compare byte for byte.
 */
#include "tests/examples/kolo_print_runs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "kolo-print/print_job.h"
#include "tests/support/temp_dir.h"

namespace kolo_print_test {
namespace {

std::string ReadAll(std::FILE* f) {
  std::string text;
  // The program's writes left the position at the end, so reading has to start over; the fclose
  // below also deletes the tmpfile.
  std::rewind(f);
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), f)) > 0;) text.append(buffer, n);
  std::fclose(f);
  return text;
}

}  // namespace

RunResult RunKoloPrint(const std::vector<std::string>& args) {
  // These pointers borrow the strings of `args`, which outlive the call.
  std::vector<const char*> argv = {"kolo-print"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  RunResult r;
  r.status = kolo_print::KoloPrintMain(static_cast<int>(argv.size()), argv.data(), out, err);
  r.out = ReadAll(out);
  r.err = ReadAll(err);
  return r;
}

kolo_test::IniWriter S4Ini(const std::string& s4_dir, const std::string& tone_library,
                           const std::string& weave_library) {
  kolo_test::IniWriter ini;
  ini.Key("PM", s4_dir + "/s4.pmi")
      .Key("HR", s4_dir + "/s4.jar")
      .Key("MR", s4_dir + "/s4.mwr")
      .Key("CR", s4_dir + "/s4.comres")
      .Key("HT", tone_library)
      .Key("MW", weave_library);
  return ini;
}

RunResult KoloPrintTest::Run(std::vector<std::string> args) {
  args.insert(args.begin(), {"--ini", File("kolo.ini")});
  return RunKoloPrint(args);
}

std::string KoloPrintTest::Stream(std::vector<std::string> args) {
  args.insert(args.end(), {"-o", File("page.prn")});
  const RunResult r = Run(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return kolo_test::ReadFile(File("page.prn"));
}

std::vector<uint8_t> PlaneOfPgm(const std::string& path, int32_t width, int32_t bits, int32_t lines) {
  std::istringstream in(kolo_test::ReadFile(path));
  std::string magic;
  int32_t file_width = 0, height = 0, max_value = 0;
  in >> magic >> file_width >> height >> max_value;
  // Takes the single whitespace byte after the maximum value; left in place, it would be read as
  // the first pixel.
  in.get();
  EXPECT_EQ(magic, "P5") << path;
  EXPECT_EQ(file_width, width) << path;
  EXPECT_EQ(height, lines) << path;
  EXPECT_EQ(max_value, (1 << bits) - 1) << path;
  const int32_t width_bytes = (width * bits + 7) / 8;
  const int32_t per_byte = 8 / bits;
  std::vector<uint8_t> plane(static_cast<size_t>(width_bytes) * lines, 0);
  for (int32_t y = 0; y < height && y < lines; ++y)
    for (int32_t x = 0; x < file_width && x < width; ++x) {
      const int code = max_value - in.get();
      // The leftmost pixel goes into the highest bits: at 2 bits, x = 5 lands in byte 1, shifted
      // left by 8 - 2 * 2 = 4.
      plane[static_cast<size_t>(y) * width_bytes + x / per_byte] |=
          static_cast<uint8_t>(code << (8 - bits * (x % per_byte + 1)));
    }
  EXPECT_TRUE(in.good()) << path;
  return plane;
}

std::vector<uint8_t> WithoutPadding(std::vector<uint8_t> plane, int32_t width, int32_t bits) {
  const int32_t width_bytes = (width * bits + 7) / 8;
  // Bits in use in a row's last byte, 1 to 8: 5 pixels of 2 bits take 2 bytes, `used` is 10 - 8 =
  // 2 and the mask is 0xC0.
  const int32_t used = width * bits - (width_bytes - 1) * 8;
  const uint8_t mask = static_cast<uint8_t>(0xFF00 >> used);
  for (size_t end = width_bytes; end <= plane.size(); end += width_bytes) plane[end - 1] &= mask;
  return plane;
}

}  // namespace kolo_print_test
