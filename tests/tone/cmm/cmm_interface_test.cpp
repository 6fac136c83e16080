// The CMM_ interface on profiles the ICC writer builds: its validators, the
// format check, what engine stage preparation makes of each kind of
// transform stage, and rows run through engines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "tests/support/icc_writer.h"
#include "tests/tone/cmm/cmm_test_support.h"
#include "tone/cmm/cmm.h"
#include "tone/cmm/cmm_stage.h"

using kolo_test::IccWriter;

namespace {

// A profile opened through the interface over its own copy of the bytes.
class Opened {
 public:
  // `bytes_` is declared before the other members, so it is filled before the body takes its
  // address. It also outlives the close call, because members are destroyed only after the
  // destructor body has run.
  explicit Opened(const IccWriter& w) : bytes_(w.Build()) {
    CMM_PROFILE_SOURCE source{CMM_SOURCE_MEMORY, bytes_.data(), static_cast<int32_t>(bytes_.size()), 0};
    status_ = CMM_OpenProfile(&source, &entry_);
  }
  ~Opened() {
    // The entry stays null when opening fails, and `CMM_CloseProfile` answers null with an
    // argument error, so only a profile that did open is closed.
    if (entry_.profile) CMM_CloseProfile(entry_.profile);
  }
  CMM_PROFILE* get() const { return entry_.profile; }
  int32_t status() const { return status_; }

 private:
  kolo_test::Bytes bytes_;
  // The intent here is a placeholder. Tests take only the pointer from `get()` and write their own
  // intent into the entries they build.
  CMM_PROFILE_ENTRY entry_{nullptr, 0};
  int32_t status_;
};

// Owns one transform for the length of a test. The profiles in its entries are borrowed, so each
// `Opened` is declared before the `Transform` that uses it and is closed after it.
struct Transform {
  CMM_TRANSFORM* t = nullptr;
  int32_t status = 0;
  CMM_TRANSFORM_FLAGS flags{};
  // The entries come by value because creation can write to them: a single entry of intent 3 comes
  // back as intent 1. The caller's chain, often a row of a const case table, keeps its own values.
  Transform(std::vector<CMM_PROFILE_ENTRY> entries, int32_t precision, uint32_t word) {
    // The call gets the address of the member, so a test can read `flags.flags` afterwards and see
    // the word as the interface left it.
    flags.flags = word;
    status = CMM_CreateTransform(entries.data(), static_cast<int32_t>(entries.size()), precision, &flags, &t);
  }
  ~Transform() {
    if (t) CMM_DeleteTransform(t);
  }
};

// Owns one engine over a borrowed transform. An engine can point back at its transform, through
// `direct` or `prepared`, so declare it after the `Transform`; reverse destruction order then
// deletes the engine first.
struct Engine {
  CMM_ENGINE* e = nullptr;
  int32_t status = 0;
  Engine(CMM_TRANSFORM* t, const CMM_PIXEL_FORMAT& f, uint32_t flags = 0) {
    status = CMM_CreateTransformEngine(t, &f, flags, &e);
  }
  // No null check is needed after a failed creation: this delete accepts null and returns
  // `CMM_OK`, unlike the calls that delete a transform or close a profile.
  ~Engine() { CMM_DeleteTransformEngine(e); }
  // Valid only after a successful creation. For a direct transform the result is null, since no
  // stage engine is made.
  CMM_STAGE_ENGINE* stage() const { return e->stages[0].engine; }
};

// Describes one row without padding on either side. `bytes` is the sample size for both sides, so
// it has to suit both types: `Packed(4, 4, 3, 11, 4, 2)` gives 4 * 3 * 2 = 24 input bytes and 4 *
// 4 * 2 = 32 output bytes.
CMM_PIXEL_FORMAT Packed(int32_t width, int32_t in_type, int32_t in_samples, int32_t out_type, int32_t out_samples,
                        int32_t bytes = 1) {
  return {width, 1, width * in_samples * bytes, width * out_samples * bytes, in_type, in_samples, out_type, out_samples};
}

// An RGB display with an embedded black point above black: with black
// point compensation its connection-space-to-device link scales black first.
IccWriter LiftedBlackRgb() {
  IccWriter w = kolo_test::MatrixShaperRgb(2.2);
  kolo_test::Bytes ebbp;
  kolo_test::PutSig(ebbp, "ebbp");
  kolo_test::PutU32(ebbp, 0);
  // All eight points get the same XYZ value, 4% of D50 white (Y = 0.04), so the black point is
  // neutral and does not depend on which of the points is read.
  for (int point = 0; point < 8; ++point)
    for (double v : {0.9642 * 0.04, 0.04, 0.82491 * 0.04}) kolo_test::PutS15(ebbp, v);
  w.Tag("ebbp", ebbp);
  return w;
}

}  // namespace

// ---- Validators -------------------------------------------------------------------

TEST(CmmInterface, TransformArgumentsAreCheckedBeforeAnythingIsWritten) {
  Opened rgb(kolo_test::MatrixShaperRgb(2.2));
  Opened printer(CmykPrinter());
  ASSERT_EQ(rgb.status(), CMM_OK);
  // A marker address that is only compared and never dereferenced. Starting from null would not
  // show whether a failing call left the output alone or cleared it.
  auto* const untouched = reinterpret_cast<CMM_TRANSFORM*>(0x1);
  struct Case {
    const char* what;
    std::vector<CMM_PROFILE_ENTRY> entries;
    uint32_t word;
    int32_t index_value;
  };
  // The cases share precision 2 and a valid flags pointer, so the refusal has to come from the
  // entries, the flag word or the index value.
  const Case cases[] = {
      {"no entries", {}, 0, 0},
      {"six entries", std::vector<CMM_PROFILE_ENTRY>(6, {rgb.get(), 1}), 0, 0},
      {"intent 4", {{rgb.get(), 4}}, 0, 0},
      {"a null profile", {{rgb.get(), 1}, {nullptr, 1}}, 0, 0},
      {"index value 256", {{printer.get(), 1}}, CMM_FLAG_INDEX, 256},
      {"index mode, three entries", {{rgb.get(), 1}, {rgb.get(), 1}, {printer.get(), 1}}, CMM_FLAG_INDEX, 0},
      {"index mode, intent 0", {{printer.get(), 0}}, CMM_FLAG_INDEX, 0},
      {"index mode and a direction", {{printer.get(), 1}}, CMM_FLAG_INDEX | CMM_FLAG_DEVICE_TO_PCS, 0},
      {"a direction and black preservation", {{rgb.get(), 1}}, CMM_FLAG_DEVICE_TO_PCS | CMM_FLAG_PRESERVE_BLACK, 0},
      {"both directions", {{rgb.get(), 1}}, CMM_FLAG_DEVICE_TO_PCS | CMM_FLAG_PCS_TO_DEVICE, 0},
      {"a direction, two entries", {{rgb.get(), 1}, {rgb.get(), 1}}, CMM_FLAG_DEVICE_TO_PCS, 0},
      {"0x80 alone", {{rgb.get(), 1}}, 0x80, 0},
      {"0x1000 alone", {{rgb.get(), 1}}, CMM_FLAG_PCS_LAB, 0},
  };
  for (const Case& k : cases) {
    CMM_TRANSFORM_FLAGS flags{};
    flags.flags = k.word;
    flags.index_value = k.index_value;
    // The marker is set again for each case, so a write in one case cannot hide or cause a failure
    // in the next.
    CMM_TRANSFORM* out = untouched;
    // The cases are const while the interface takes a pointer to mutable entries, hence the
    // working copy.
    std::vector<CMM_PROFILE_ENTRY> entries = k.entries;
    EXPECT_EQ(CMM_CreateTransform(entries.empty() ? nullptr : entries.data(), static_cast<int32_t>(entries.size()), 2,
                                  &flags, &out),
              CMM_ERR_ARGUMENT)
        << k.what;
    EXPECT_EQ(out, untouched) << k.what;
  }
  CMM_PROFILE_ENTRY one{rgb.get(), 1};
  CMM_TRANSFORM* out = untouched;
  EXPECT_EQ(CMM_CreateTransform(&one, 1, 2, nullptr, &out), CMM_ERR_ARGUMENT);
  EXPECT_EQ(CMM_CreateTransform(&one, 1, 5, nullptr, &out), CMM_ERR_ARGUMENT);
  EXPECT_EQ(out, untouched);
}

TEST(CmmInterface, FlagWordsThatPass) {
  Opened rgb(kolo_test::MatrixShaperRgb(2.2));
  Opened printer(CmykPrinter());
  // Index mode rewrites the word to that bit alone.
  Transform index({{printer.get(), 1}}, 1, CMM_FLAG_INDEX | CMM_FLAG_INK_LIMIT | 0x80);
  index.flags.index_value = -1;
  EXPECT_EQ(index.status, CMM_OK);
  EXPECT_EQ(index.flags.flags, CMM_FLAG_INDEX);
  // Other bits pass beside a known one.
  Transform other({{rgb.get(), 1}}, 2, 0x81);
  EXPECT_EQ(other.status, CMM_OK);
  // The bit 0x80 is refused when it stands alone, as the case list above shows. Beside 0x1 it is
  // accepted, and the word comes back unchanged.
  EXPECT_EQ(other.flags.flags, 0x81u);
  // A one-entry chain of intent 3 is read at intent 1.
  CMM_PROFILE_ENTRY absolute{rgb.get(), CMM_INTENT_ABSOLUTE};
  CMM_TRANSFORM_FLAGS zero{};
  CMM_TRANSFORM* t = nullptr;
  ASSERT_EQ(CMM_CreateTransform(&absolute, 1, 2, &zero, &t), CMM_OK);
  // The rewrite lands in the caller's own entry. This is why the transform is created by hand
  // here: the `Transform` helper works on a copy of the entries and would hide it.
  EXPECT_EQ(absolute.intent, CMM_INTENT_RELATIVE);
  EXPECT_EQ(CMM_DeleteTransform(t), CMM_OK);
}

TEST(CmmInterface, SmallValidators) {
  EXPECT_EQ(CMM_CheckEngineFlags(0x4), CMM_ERR_ARGUMENT);
  EXPECT_EQ(CMM_CheckEngineFlags(0x1003), CMM_OK);
  EXPECT_EQ(CMM_CheckEngineFlags(0x603), CMM_OK);
  const uint8_t byte = 0;
  // The first two sources show that a memory source needs both parts: a good pointer with size 0
  // fails, and so does a size of 10 with a null pointer.
  const CMM_PROFILE_SOURCE sources[] = {
      {CMM_SOURCE_MEMORY, &byte, 0, 0}, {CMM_SOURCE_MEMORY, nullptr, 10, 0}, {CMM_SOURCE_FILE, nullptr, 0, 0},
      {CMM_SOURCE_MEMORY_2, &byte, 1, 0}};
  for (const CMM_PROFILE_SOURCE& s : sources) EXPECT_EQ(CMM_CheckProfileSource(&s), CMM_ERR_ARGUMENT);
  EXPECT_EQ(CMM_CheckProfileSource(nullptr), CMM_ERR_ARGUMENT);
  // This format is first shown to pass, so when one field is zeroed in a fresh copy below, that
  // field alone explains the refusal.
  CMM_PIXEL_FORMAT f = Packed(4, 0, 3, 9, 4);
  EXPECT_EQ(CMM_CheckPixelFormat(&f), CMM_OK);
  for (int32_t CMM_PIXEL_FORMAT::*field : {&CMM_PIXEL_FORMAT::width, &CMM_PIXEL_FORMAT::rows,
                                           &CMM_PIXEL_FORMAT::in_row_bytes, &CMM_PIXEL_FORMAT::out_samples}) {
    CMM_PIXEL_FORMAT g = f;
    g.*field = 0;
    EXPECT_EQ(CMM_CheckPixelFormat(&g), CMM_ERR_ARGUMENT);
  }
  EXPECT_EQ(CMM_DeleteTransformEngine(nullptr), CMM_OK);
  EXPECT_EQ(CMM_DeleteTransform(nullptr), CMM_ERR_ARGUMENT);
  EXPECT_EQ(CMM_CloseProfile(nullptr), CMM_ERR_ARGUMENT);
  EXPECT_EQ(CMM_TransformRows(nullptr, 1, &byte, nullptr), CMM_ERR_ARGUMENT);
}

TEST(CmmInterface, AProfileThatFailsItsOpeningCheckIsClosedAgain) {
  IccWriter named = kolo_test::MatrixShaperRgb(2.2);
  // The device class is the only change to a profile that opens in the other tests, so the refusal
  // comes from it.
  named.header.device_class = "nmcl";
  Opened refused(named);
  EXPECT_EQ(refused.status(), CMM_ERR_UNSUPPORTED);
  // The null pointer also keeps the destructor of `Opened` from closing the profile a second time.
  EXPECT_EQ(refused.get(), nullptr);
}

// ---- The format check ---------------------------------------------------------------

TEST(CmmInterface, PixelFormatsMustFitTheTransformsSides) {
  Opened rgb(kolo_test::MatrixShaperRgb(2.2));
  Opened printer(CmykPrinter());
  Transform t({{rgb.get(), 1}, {printer.get(), 1}}, 1, 0);
  ASSERT_EQ(t.status, CMM_OK);
  struct Case {
    const char* what;
    CMM_PIXEL_FORMAT format;
    int32_t status;
  };
  // The sample count is the step from pixel to pixel, so it may exceed the number of colour
  // channels: 5 samples for RGB8 and 6 for CMYK8 pass, with rows of 20 and 24 bytes. Too few or
  // too many samples give a format error, while a type of the wrong colour space gives a type
  // error.
  const Case cases[] = {
      {"RGB16 to CMYK16", Packed(4, 4, 3, 11, 4, 2), CMM_OK},
      {"RGB8 to CMYK8 in wider pixels", Packed(4, 0, 5, 9, 6), CMM_OK},
      {"three CMYK samples", Packed(4, 4, 3, 11, 3, 2), CMM_ERR_PIXEL_FORMAT},
      {"seventeen RGB samples", Packed(4, 0, 17, 9, 4), CMM_ERR_PIXEL_FORMAT},
      {"Lab out", Packed(4, 4, 3, 12, 4, 2), CMM_ERR_PIXEL_TYPE},
      {"CMYK in", Packed(4, 9, 4, 9, 4), CMM_ERR_PIXEL_TYPE},
      // Layout 2 has a fourth sample: three samples a pixel would be read
      // past the row's end.
      {"three samples of type 2", Packed(4, 2, 3, 9, 4), CMM_ERR_PIXEL_FORMAT},
      {"four samples of type 2", Packed(4, 2, 4, 9, 4), CMM_OK},
  };
  for (const Case& k : cases) {
    Engine e(t.t, k.format);
    EXPECT_EQ(e.status, k.status) << k.what;
    // Checked both ways: an engine exists exactly when the status is `CMM_OK`.
    EXPECT_EQ(e.e == nullptr, k.status != CMM_OK) << k.what;
  }
  // Rows shorter than width pixels of the samples.
  CMM_PIXEL_FORMAT short_rows = Packed(4, 4, 3, 11, 4, 2);
  // Four pixels of three 16-bit samples need 24 bytes, so 23 is the largest stride that must be
  // refused.
  short_rows.in_row_bytes -= 1;
  EXPECT_EQ(Engine(t.t, short_rows).status, CMM_ERR_PIXEL_FORMAT);
  // Index mode writes 8-bit gray.
  Transform index({{printer.get(), 1}}, 1, CMM_FLAG_INDEX);
  ASSERT_EQ(index.status, CMM_OK);
  EXPECT_EQ(Engine(index.t, Packed(4, 12, 3, 15, 1)).status, CMM_OK);
  // The input side is the same as in the accepted format above, so the refusal is for the output
  // type.
  EXPECT_EQ(Engine(index.t, Packed(4, 12, 3, 0, 3)).status, CMM_ERR_PIXEL_TYPE);
  // Four-colour data takes both families of four-channel types.
  EXPECT_TRUE(CmmTypeFitsSpace(9, 8));
  EXPECT_TRUE(CmmTypeFitsSpace(35, 8));
  // Type 35 has four channels too, yet a CMYK space refuses it: the channel count alone does not
  // decide the fit.
  EXPECT_FALSE(CmmTypeFitsSpace(35, CMM_SPACE_CMYK));
}

TEST(CmmInterface, LabInCmykOutRunsACmykToLabDescription) {
  Opened printer(CmykPrinter());
  // The transform itself runs from CMYK to Lab. `CMM_ENGINE_LAB_TO_CMYK` has the format checked
  // the other way round, with Lab as input and CMYK as output.
  Transform t({{printer.get(), 1}}, 2, CMM_FLAG_DEVICE_TO_PCS | CMM_FLAG_PCS_LAB);
  ASSERT_EQ(t.status, CMM_OK);
  Engine lab_cmyk(t.t, Packed(4, 14, 3, 11, 4, 2), CMM_ENGINE_LAB_TO_CMYK);
  ASSERT_EQ(lab_cmyk.status, CMM_OK);
  EXPECT_EQ(lab_cmyk.stage()->format.in.layout, CMM_LAYOUT_LAB);
  EXPECT_EQ(lab_cmyk.stage()->format.out.layout, CMM_LAYOUT_CMYK);
  std::vector<uint16_t> in(12, 30000), out(16, 0);
  // Only the status is checked, not the colours. The buffers hold four pixels: 12 Lab samples in
  // and 16 CMYK samples out.
  EXPECT_EQ(CMM_TransformRows(lab_cmyk.e, 1, in.data(), out.data()), CMM_OK);
  EXPECT_EQ(Engine(t.t, Packed(4, 4, 3, 11, 4, 2), CMM_ENGINE_LAB_TO_CMYK).status, CMM_ERR_PIXEL_TYPE);
  // The size check applies under the flag as well.
  EXPECT_EQ(Engine(t.t, Packed(4, 14, 3, 11, 3, 2), CMM_ENGINE_LAB_TO_CMYK).status, CMM_ERR_PIXEL_FORMAT);
  Opened rgb(kolo_test::MatrixShaperRgb(2.2));
  Transform rgb_lab({{rgb.get(), 1}}, 2, CMM_FLAG_DEVICE_TO_PCS | CMM_FLAG_PCS_LAB);
  // The flag does not waive the match with the device side. This transform has RGB there, so a
  // CMYK output is refused although the Lab input is the one accepted above.
  EXPECT_EQ(Engine(rgb_lab.t, Packed(4, 14, 3, 11, 4, 2), CMM_ENGINE_LAB_TO_CMYK).status, CMM_ERR_PIXEL_TYPE);
}

// ---- Stage preparation -----------------------------------------------------------------

TEST(CmmInterface, TheClutMethodFollowsThePrecision) {
  Opened rgb_tables(RgbTableProfile(LabLut(5, 0.1)));
  Opened display(kolo_test::MatrixShaperRgb(2.2));
  Opened printer(CmykPrinter(5));
  Opened printer2(CmykPrinter(3));
  struct Case {
    const char* what;
    std::vector<CMM_PROFILE_ENTRY> chain;
    int32_t precision;
    uint32_t word;
    CMM_PIXEL_FORMAT format;
    uint32_t method;
  };
  // The method depends on the chain as well as on the precision. Precision 1 gives tetrahedral
  // interpolation for the RGB chain but linear for the CMYK chain, and 0x8 takes the RGB chain at
  // precision 2 from linear back to tetrahedral.
  const Case cases[] = {
      {"RGB to RGB, precision 1", {{rgb_tables.get(), 1}, {display.get(), 1}}, 1, 0, Packed(2, 0, 3, 0, 3),
       CMM_CLUT_TETRA},
      {"RGB to RGB, precision 2", {{rgb_tables.get(), 1}, {display.get(), 1}}, 2, 0, Packed(2, 0, 3, 0, 3),
       CMM_CLUT_LINEAR},
      {"RGB to RGB, precision 2 with 0x8", {{rgb_tables.get(), 1}, {display.get(), 1}}, 2, CMM_FLAG_NO_BALANCE,
       Packed(2, 0, 3, 0, 3), CMM_CLUT_TETRA},
      {"CMYK to CMYK, precision 0", {{printer.get(), 1}, {printer2.get(), 1}}, 0, 0, Packed(2, 9, 4, 9, 4),
       CMM_CLUT_NEAREST},
      {"CMYK to CMYK, precision 1", {{printer.get(), 1}, {printer2.get(), 1}}, 1, 0, Packed(2, 9, 4, 9, 4),
       CMM_CLUT_LINEAR},
  };
  for (const Case& k : cases) {
    Transform t(k.chain, k.precision, k.word);
    ASSERT_EQ(t.status, CMM_OK) << k.what;
    Engine e(t.t, k.format);
    ASSERT_EQ(e.status, CMM_OK) << k.what;
    EXPECT_EQ(e.stage()->desc.clut_params.method, k.method) << k.what;
  }
}

TEST(CmmInterface, OneInputStagesHoldANodePerInputCode) {
  Opened gray(kolo_test::GrayProfile(2.2));
  Opened display(kolo_test::MatrixShaperRgb(1.8));
  Opened printer(CmykPrinter(3));
  // Gray to RGB: one-channel elements.
  Transform two({{gray.get(), 1}, {display.get(), 1}}, 2, 0);
  ASSERT_EQ(two.status, CMM_OK);
  ASSERT_EQ(two.t->stages[0].kind, CMM_KIND_ONE_CHANNEL);
  // Gray through RGB to CMYK: a sampled table of an ordinary grid.
  Transform three({{gray.get(), 1}, {display.get(), 1}, {printer.get(), 1}}, 2, 0);
  ASSERT_EQ(three.status, CMM_OK);
  ASSERT_EQ(three.t->stages[0].kind, CMM_KIND_SAMPLED);
  // The transform's own grid must be smaller than 256, or the node counts checked on the engine
  // below would not prove that stage preparation built a finer table.
  ASSERT_LT(three.t->stages[0].sampled.clut.grid_points[0], 256);
  struct Case {
    CMM_TRANSFORM* t;
    int32_t out_type, out_type16, out_samples;
  };
  for (const Case& k : {Case{two.t, 0, 4, 3}, Case{three.t, 9, 11, 4}})
    for (int32_t bits : {8, 16}) {
      const int32_t bytes = bits / 8;
      Engine e(k.t, Packed(256, bits == 8 ? 15 : 21, 1, bits == 8 ? k.out_type : k.out_type16, k.out_samples, bytes));
      ASSERT_EQ(e.status, CMM_OK);
      // One node per input code: 256 for 8-bit gray and 65536 for 16-bit gray, so no input falls
      // between two nodes.
      EXPECT_EQ(e.stage()->desc.clut_params.grid_points[0], 1 << bits);
      // A ramp converts, and darker gray inks more.
      std::vector<uint16_t> in16(256), out16(256 * k.out_samples);
      std::vector<uint8_t> in8(256), out8(256 * k.out_samples);
      // Both depths carry the same 256 grays. Multiplying by 257 widens a code exactly: 0 stays 0
      // and 255 becomes 65535.
      for (int v = 0; v < 256; ++v) in16[v] = static_cast<uint16_t>(v * 257), in8[v] = static_cast<uint8_t>(v);
      ASSERT_EQ(CMM_TransformRows(e.e, 1, bits == 8 ? static_cast<const void*>(in8.data()) : in16.data(),
                                  bits == 8 ? static_cast<void*>(out8.data()) : out16.data()),
                CMM_OK);
      // Brings both depths to the 16-bit scale, so the comparisons below serve either one. `p` is
      // the pixel, which equals its gray code, and `c` is the channel.
      auto at = [&](int p, int c) { return bits == 8 ? out8[p * k.out_samples + c] * 257 : out16[p * k.out_samples + c]; };
      if (k.out_samples == 3) {
        EXPECT_LT(at(10, 1), at(200, 1));
      } else {
        // Cyan and black are added together, so the check does not depend on how the printer table
        // divides a dark gray between them.
        EXPECT_GT(at(10, 0) + at(10, 3), at(200, 0) + at(200, 3));
      }
    }
}

TEST(CmmInterface, MatrixShaperStagesOfOneProfile) {
  Opened rgb(kolo_test::MatrixShaperRgb(2.2));
  // Device to connection space: the tone curves are the input tables.
  Transform in({{rgb.get(), 1}}, 2, CMM_FLAG_DEVICE_TO_PCS);
  ASSERT_EQ(in.status, CMM_OK);
  ASSERT_EQ(in.t->stages[0].kind, CMM_KIND_MATRIX_SHAPER);
  Engine to_xyz(in.t, Packed(2, 0, 3, 28, 3));
  ASSERT_EQ(to_xyz.status, CMM_OK);
  const CMM_SHAPER_TABLES& a = to_xyz.stage()->shaper_tables;
  EXPECT_EQ(a.in_tables[0][0], 0);
  // Code 128 is 0.502 of full scale; raised to 2.2 it is about 0.22, or roughly 7190 of 32767.
  EXPECT_NEAR(a.in_tables[0][128], 32767 * std::pow(128 / 255.0, 2.2), 40);  // written on 15 bits
  // With the tone curves on the input side, the output tables have nothing to apply and return
  // their index.
  EXPECT_EQ(a.out_tables[1][12345], 12345);
  // Connection space to device: identity input, the inverse curves out.
  Transform out({{rgb.get(), 1}}, 2, CMM_FLAG_PCS_TO_DEVICE);
  ASSERT_EQ(out.status, CMM_OK);
  Engine to_rgb(out.t, Packed(2, 28, 3, 0, 3));
  ASSERT_EQ(to_rgb.status, CMM_OK);
  const CMM_SHAPER_TABLES& b = to_rgb.stage()->shaper_tables;
  // Without a curve on this side, the 8-bit code is only widened to 16 bits: 100 becomes 25700.
  EXPECT_EQ(b.in_tables[2][100], 100 * 257);
  // The output table is indexed on 15 bits and yields 16. Index 16384 is half of full scale, and
  // 0.5 to the power 1 / 2.2 is about 0.73, or roughly 47800 of 65535.
  EXPECT_NEAR(b.out_tables[0][16384], 65535 * std::pow(16384 / 32767.0, 1 / 2.2), 80);
  // One fraction bit is given up for range: a coefficient of 2.0 is 32768 with 14 fraction bits
  // and 16384 with 13.
  EXPECT_EQ(b.matrix_shift, 14 - 1);  // the inverse has coefficients of 2 and more
}

TEST(CmmInterface, APcsToDeviceMatrixLinkUnderBlackPointCompensation) {
  // Black scaling, the matrix, the curves: the scaling has no place in the
  // stage, which is then the two-element case.
  Opened rgb(LiftedBlackRgb());
  ASSERT_EQ(rgb.status(), CMM_OK);
  Transform t({{rgb.get(), 1}}, 2, CMM_FLAG_PCS_TO_DEVICE | CMM_FLAG_BLACK_POINT_COMP);
  ASSERT_EQ(t.status, CMM_OK);
  const CMM_PIPELINE& p = t.t->stages[0].pipeline;
  ASSERT_EQ(t.t->stages[0].kind, CMM_KIND_MATRIX_SHAPER);
  // The pipeline must really hold the black scaling as its first element. Without it the test
  // would only repeat the plain matrix and curves case.
  ASSERT_EQ(p.count, 3);
  ASSERT_EQ(p.stages[0].kind, CMM_STAGE_BLACK_POINT);
  Engine e(t.t, Packed(1, 30, 3, 4, 3, 2));
  ASSERT_EQ(e.status, CMM_OK);
  const CMM_SHAPER_TABLES& s = e.stage()->shaper_tables;
  // An identity input table shows that the scaling was not folded into it, and the nonzero
  // coefficient below shows that the matrix behind the scaling was still found.
  EXPECT_EQ(s.in_tables[0][5000], 5000);
  EXPECT_NE(s.matrix[0][0], 0);
  // D50 white in XYZ16 comes out as device white.
  const uint16_t white[3] = {31595, 32768, 27030};
  uint16_t device[3] = {};
  ASSERT_EQ(CMM_TransformRows(e.e, 1, white, device), CMM_OK);
  // Black scaling keeps white fixed, so this holds although the stage leaves the scaling out. The
  // limit of 65000 leaves room for fixed-point rounding.
  for (uint16_t v : device) EXPECT_GT(v, 65000);
}

// ---- Rows -------------------------------------------------------------------------------

TEST(CmmInterface, RowsIntoLargerPixelsConvertInPlace) {
  Opened rgb(kolo_test::MatrixShaperRgb(2.2));
  Opened printer(CmykPrinter());
  Transform t({{rgb.get(), 1}, {printer.get(), 1}}, 1, 0);
  ASSERT_EQ(t.status, CMM_OK);
  // Six RGB8 pixels fill 18 bytes of each 24-byte input row, and six CMYK8 pixels fill the output
  // row completely. The equal strides let both sides share one buffer.
  CMM_PIXEL_FORMAT f{6, 3, 24, 24, 0, 3, 9, 4};
  Engine e(t.t, f);
  ASSERT_EQ(e.status, CMM_OK);
  std::vector<uint8_t> rows(72);
  for (size_t r = 0; r < 3; ++r)
    for (size_t k = 0; k < 18; ++k) rows[r * 24 + k] = static_cast<uint8_t>(r * 70 + k * 13);
  std::vector<uint8_t> apart(72, 0);
  // The separate run has to come first, because the in-place run overwrites the input.
  ASSERT_EQ(CMM_TransformRows(e.e, 3, rows.data(), apart.data()), CMM_OK);
  // Output pixels are larger than input pixels, so a plain left-to-right pass would destroy its
  // own input: pixel 0 writes bytes 0 to 3, and byte 3 is the first sample of pixel 1.
  ASSERT_EQ(CMM_TransformRows(e.e, 3, rows.data(), rows.data()), CMM_OK);
  EXPECT_EQ(rows, apart);
  // No more rows than the format holds.
  EXPECT_EQ(CMM_TransformRows(e.e, 4, rows.data(), apart.data()), CMM_ERR_2800);
}

TEST(CmmInterface, DirectTransformsRunEveryPixelThroughTheChain) {
  Opened rgb(kolo_test::MatrixShaperRgb(2.2));
  Opened other(kolo_test::MatrixShaperRgb(1.8));
  Transform direct({{rgb.get(), 1}, {other.get(), 1}}, 3, 0);
  Transform sampled({{rgb.get(), 1}, {other.get(), 1}}, 2, 0);
  ASSERT_EQ(direct.status, CMM_OK);
  ASSERT_EQ(sampled.status, CMM_OK);
  const CMM_PIXEL_FORMAT f = Packed(64, 4, 3, 4, 3, 2);
  Engine d(direct.t, f), s(sampled.t, f);
  ASSERT_EQ(d.status, CMM_OK);
  // A direct engine keeps a pointer to the transform and has no stage engine, so the transform
  // must stay alive while the engine is in use.
  EXPECT_EQ(d.e->direct, direct.t);
  EXPECT_EQ(d.e->stages[0].engine, nullptr);
  std::vector<uint16_t> in(192), a(192), b(192);
  // The largest value is 191 * 341 = 65131, so the ramp spans nearly the whole 16-bit range
  // without wrapping.
  for (size_t k = 0; k < in.size(); ++k) in[k] = static_cast<uint16_t>(k * 341);
  ASSERT_EQ(CMM_TransformRows(d.e, 1, in.data(), a.data()), CMM_OK);
  ASSERT_EQ(CMM_TransformRows(s.e, 1, in.data(), b.data()), CMM_OK);
  // The sampled table only approximates the chain, so a difference of up to 200, about 0.3% of
  // full scale, is allowed.
  for (size_t k = 0; k < in.size(); ++k) EXPECT_NEAR(a[k], b[k], 200) << k;
}

TEST(CmmInterface, EnginesOfOneBlackPreservingTransformShareItsPreparedRuns) {
  Opened src(CmykPrinter(3));
  Opened dst(CmykPrinter(5));
  Transform t({{src.get(), 1}, {dst.get(), 1}}, 2, CMM_FLAG_PRESERVE_BLACK);
  ASSERT_EQ(t.status, CMM_OK);
  ASSERT_NE(t.t->aux_b, nullptr);
  ASSERT_NE(t.t->aux_c, nullptr);
  const CMM_PIXEL_FORMAT f = Packed(3, 9, 4, 9, 4);
  {
    // The inner scope ends both engines while the transform is still alive, so the release of the
    // shared runs can be observed on it afterwards.
    Engine first(t.t, f);
    Engine second(t.t, f);
    ASSERT_EQ(first.status, CMM_OK);
    ASSERT_EQ(second.status, CMM_OK);
    EXPECT_EQ(first.e->prepared, t.t);
    // One preparation is counted once per engine using it. When the count is back at zero, the
    // work memory of the runs is gone as well.
    EXPECT_EQ(t.t->aux_users, 2);
    EXPECT_NE(t.t->run_b.work, nullptr);
  }
  EXPECT_EQ(t.t->aux_users, 0);
  EXPECT_EQ(t.t->run_b.work, nullptr);
}

TEST(CmmInterface, CurveSetsLeftOutOfTheTableComeBackInTheEngine) {
  // A table profile whose A2B0 bends its input: with flag 0x200 the curves
  // are left out of the sampled table and applied by the stage instead.
  kolo_test::IccLut lut = kolo_test::IdentityLut(3, 3, 5, [](const std::vector<double>& in) {
    // The first output is the mean of the inputs and the other two stay at the middle, so the grid
    // itself is linear and the only bend comes from the input tables.
    return std::vector<double>{(in[0] + in[1] + in[2]) / 3, 0.5, 0.5};
  });
  lut.in_entries = 3;
  lut.in_tables.clear();
  // Each input gets three entries, stored one channel after the other. The middle entry is 10000
  // where a straight line would have about 32768, a bend large enough to show clearly when it is
  // missing.
  for (int c = 0; c < 3; ++c) lut.in_tables.insert(lut.in_tables.end(), {0, 10000, 65535});
  Opened tables(RgbTableProfile(kolo_test::IccMft2(lut)));
  // A linear display, so what the table holds is smooth.
  Opened display(kolo_test::MatrixShaperRgb(1.0));
  // Precision 3 runs each pixel through the chain, curves included, which makes it the reference
  // for the two sampled engines.
  Transform direct({{tables.get(), 1}, {display.get(), 1}}, 3, 0);
  Transform curves({{tables.get(), 1}, {display.get(), 1}}, 4, CMM_FLAG_INPUT_CURVES);
  ASSERT_EQ(direct.status, CMM_OK);
  ASSERT_EQ(curves.status, CMM_OK);
  ASSERT_NE(curves.t->input_curves, nullptr);
  const CMM_PIXEL_FORMAT f = Packed(32, 4, 3, 4, 3, 2);
  // Both sampled engines use the same transform and differ only in the engine flag, so any
  // difference between their rows comes from applying the curves.
  Engine exact(direct.t, f), with(curves.t, f, CMM_ENGINE_IN_CURVES), without(curves.t, f);
  ASSERT_EQ(with.status, CMM_OK);
  EXPECT_NE(with.stage()->desc.in_curves, nullptr);
  EXPECT_EQ(without.stage()->desc.in_curves, nullptr);
  std::vector<uint16_t> in(96), ra(96), rb(96), rc(96);
  for (size_t k = 0; k < in.size(); ++k) in[k] = static_cast<uint16_t>(k * 683);
  ASSERT_EQ(CMM_TransformRows(exact.e, 1, in.data(), ra.data()), CMM_OK);
  ASSERT_EQ(CMM_TransformRows(with.e, 1, in.data(), rb.data()), CMM_OK);
  ASSERT_EQ(CMM_TransformRows(without.e, 1, in.data(), rc.data()), CMM_OK);
  // `near` is the worst error with the curves applied and `apart` the worst without them, both
  // measured against the direct result.
  int32_t near = 0, apart = 0;
  for (size_t k = 0; k < in.size(); ++k) {
    near = std::max(near, std::abs(ra[k] - rb[k]));
    apart = std::max(apart, std::abs(ra[k] - rc[k]));
  }
  EXPECT_LT(near, 100);
  EXPECT_GT(apart, 4 * near);  // without the engine's curves the bend is missing
}
