/*
 * Tests the checks that pair a printer's ICC profile with a calibration resource, and the header
 * reader that pulls fields out of the profile. ProfileBuilder lays out a small profile, optionally
 * with a damaged field, and BuildResource copies that profile's header and name into a resource
 * meant to match it. Tests hand these buffers to CCalibProfileCheck, run one of its checks, then
 * drain the pending message with Take to see which step failed. The CalibrationCheck fixture
 * reaches the same checks through CheckCalibrationValues, where the parameter being set decides
 * whose failure is reported.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/params/calib_profile_check.h"
#include "core/params/param_ids.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ICC numbers are stored most significant byte first whatever the host's order, so the value is
// split by shifts: 169 becomes 00 00 00 A9. The buffer must already reach at + 3.
void Put32(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v >> 24);
  b[at + 1] = static_cast<uint8_t>(v >> 16);
  b[at + 2] = static_cast<uint8_t>(v >> 8);
  b[at + 3] = static_cast<uint8_t>(v);
}

void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}

// Copies the characters without a terminator; the NUL after a name comes from the zero-filled
// buffer around it.
void PutText(Bytes& b, size_t at, const std::string& s) { std::memcpy(&b[at], s.data(), s.size()); }

// A small ICC profile: header, a tag table with one "desc" entry, and the
// text description it points at. The knobs break it in the ways a damaged
// file would.
struct ProfileBuilder {
  std::string space = "CMYK";
  std::string device_class = "prtr";
  uint16_t date[6] = {2021, 3, 14, 15, 9, 26};
  std::string description = "Glossy Photo";
  std::string desc_type = "desc";  // type signature at the start of the tag data
  // The knobs are 64 bits wide so that -1 can mean "use the true value" while 0xFFFFFFFF can still
  // be written to a 32-bit field.
  int64_t tag_count = -1;          // -1: the true count
  int64_t desc_offset = -1;        // -1: right after the tag table
  int64_t text_count = -1;         // -1: the description's length + 1
  size_t cut_to = 0;               // 0: the whole profile

  Bytes Build() const {
    // The header and tag count take 132 bytes and the one tag entry 12, so the tag data starts at
    // 144. With the default description the profile is 144 + 12 + 13 = 169 bytes long.
    const size_t data_at = 132 + 12;
    const size_t length = description.size() + 1;
    Bytes b(data_at + 12 + length, 0);
    Put32(b, 0, static_cast<uint32_t>(b.size()));
    PutText(b, 12, device_class);
    PutText(b, 16, space);
    for (int i = 0; i < 6; ++i) Put16(b, 24 + 2 * i, date[i]);
    Put32(b, 128, static_cast<uint32_t>(tag_count >= 0 ? tag_count : 1));
    PutText(b, 132, "desc");
    Put32(b, 136, static_cast<uint32_t>(desc_offset >= 0 ? desc_offset : data_at));
    Put32(b, 140, static_cast<uint32_t>(12 + length));
    PutText(b, data_at, desc_type);
    Put32(b, data_at + 8, static_cast<uint32_t>(text_count >= 0 ? text_count : length));
    PutText(b, data_at + 12, description);
    // Cutting comes last, so the size field at byte 0 still states the full length: cut_to = 168
    // leaves 168 bytes whose header says 169. The damaged-description test needs this, as its cut
    // profiles must pass the size comparison and fail on the name.
    if (cut_to) b.resize(cut_to);
    return b;
  }
};

// A calibration resource made for `profile`: signature, a copy of the
// profile's header and the profile's name.
Bytes BuildResource(const Bytes& profile, const std::string& name, size_t size = 1024) {
  Bytes b(size, 0);
  PutText(b, 0, "KECC");
  // The copy fills 292 to 419, right up to the name at 420. The profile must hold at least 128
  // bytes, so callers pass uncut ones.
  std::memcpy(&b[292], profile.data(), 128);
  PutText(b, 420, name);
  return b;
}

// The default of 769 is the smallest size IsValid accepts.
Bytes CompressedResource(size_t size = 769) {
  Bytes b(size, 0);
  const uint8_t signature[] = {0x7A, 0xCF, 0x86, 0x5C, 0x7D, 0x90, 0x3C};
  std::memcpy(b.data(), signature, sizeof(signature));
  return b;
}

// Taking a message also clears it, so a later call returns "" until another check fails. An empty
// result after a failed check shows that it failed silently.
std::string Take(CCalibProfileCheck& check) {
  char text[CCalibProfileCheck::kMessageCapacity] = {};
  check.TakeMessage(text, sizeof(text));
  return text;
}

const char kDifferentName[] =
    "CALIB:File name of Profile is different in Calib Resouce and Profile!\n";

TEST(CalibResource, ValidityNeedsSizeAndSignature) {
  CCalibProfileCheck check;
  EXPECT_EQ(check.IsValid(), 0);  // no data

  // The signature is right here, so it must be the size of 768 that is refused, and without a
  // message.
  Bytes exact(768, 0);
  PutText(exact, 0, "KECC");
  check.SetData(exact.data(), 768);
  EXPECT_EQ(check.IsValid(), 0);
  EXPECT_EQ(Take(check), "");

  Bytes wrong(769, 'x');
  check.SetData(wrong.data(), 769);
  EXPECT_EQ(check.IsValid(), 0);
  EXPECT_EQ(Take(check), "CALIB:Calib Resource is illegal data.!\n");

  Bytes kecc(769, 0);
  PutText(kecc, 0, "KECC");
  check.SetData(kecc.data(), 769);
  EXPECT_EQ(check.IsValid(), 1);
  EXPECT_EQ(CCalibProfileCheck::SignatureOf(kecc.data(), 769), CCalibProfileCheck::kSignatureKecc);

  Bytes packed = CompressedResource();
  check.SetData(packed.data(), 769);
  EXPECT_EQ(check.IsValid(), 1);
  EXPECT_EQ(CCalibProfileCheck::SignatureOf(packed.data(), 769),
            CCalibProfileCheck::kSignatureCompressed);
  // Altering the last of the seven signature bytes must lose the match; a shorter comparison would
  // still accept the resource.
  packed[6] = 0x3D;
  EXPECT_EQ(CCalibProfileCheck::SignatureOf(packed.data(), 769), CCalibProfileCheck::kSignatureNone);
}

TEST(CalibResource, MediaProfileClassAndColourSpace) {
  // The cmyk and rgb flags say which colour spaces are admitted. They gate just those two, so GRAY
  // passes with both at 0. The class and length rows set both flags, so the colour test cannot be
  // what refuses them.
  struct Case {
    std::string space;
    std::string device_class;
    size_t cut_to;
    int32_t cmyk, rgb;
    int32_t passes;
    const char* message;
  } cases[] = {
      {"CMYK", "prtr", 0, 1, 0, 1, ""},
      {"CMYK", "prtr", 0, 0, 1, 0, "CALIB:Media Profile is illegal data(color spase).!\n"},
      {"RGB ", "prtr", 0, 1, 0, 0, "CALIB:Media Profile is illegal data(color spase).!\n"},
      {"RGB ", "prtr", 0, 0, 1, 1, ""},
      {"GRAY", "prtr", 0, 0, 0, 1, ""},
      {"CMYK", "mntr", 0, 1, 1, 0, "CALIB:Media Profile is illegal data.!\n"},
      {"CMYK", "prtr", 127, 1, 1, 0, "CALIB:Media Profile is illegal data.!\n"},
      {"CMYK", "prtr", 128, 1, 1, 1, ""},  // a bare header is enough here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.space + "/" + c.device_class + " cut " + std::to_string(c.cut_to));
    ProfileBuilder builder;
    builder.space = c.space;
    builder.device_class = c.device_class;
    builder.cut_to = c.cut_to;
    Bytes profile = builder.Build();
    CCalibProfileCheck check;
    EXPECT_EQ(check.CheckMediaProfile(profile.data(), static_cast<int32_t>(profile.size()), c.cmyk, c.rgb),
              c.passes);
    EXPECT_EQ(Take(check), c.message);
  }
  CCalibProfileCheck check;
  EXPECT_EQ(check.CheckMediaProfile(nullptr, 500, 1, 1), 0);
}

// The resource stays fixed while each case alters one profile. The cases pin the order of
// comparison as well as the messages, since one profile can differ in several fields.
TEST(CalibResource, CompareFindsTheFirstDifferingField) {
  ProfileBuilder base;
  Bytes reference = base.Build();
  Bytes resource = BuildResource(reference, base.description);

  struct Case {
    const char* what;
    ProfileBuilder profile;
    const char* message;  // null: matches
  };
  std::vector<Case> cases;
  cases.push_back({"same", base, nullptr});
  ProfileBuilder p = base;
  p.space = "RGB ";
  cases.push_back({"space", p, "CALIB:Color Space of Profile is different in Calib Resouce and Profile!\n"});
  p = base;
  // Size (170 against 169) and name both differ now. Expecting the size message shows that Compare
  // reports the size before it gets to the name.
  p.description += "!";  // longer file, longer name
  cases.push_back({"size", p, "CALIB:File size of Profile is different in Calib Resouce and Profile!\n"});
  for (int i = 0; i < 6; ++i) {
    p = base;
    // Raising one field at a time shows that each of the six takes part, down to the seconds going
    // from 26 to 27.
    p.date[i] += 1;
    cases.push_back({"date", p, "CALIB:Create date of Profile is different in Calib Resouce and Profile!\n"});
  }
  p = base;
  p.description = "Glossy Phot0";  // same length
  cases.push_back({"name", p, kDifferentName});
  p = base;
  // The count is 12 instead of 13. Text and file size stay the same, but the NUL falls outside the
  // description, so it no longer equals the terminated name.
  p.text_count = base.description.size();  // count without the NUL
  cases.push_back({"count", p, kDifferentName});

  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes profile = c.profile.Build();
    CCalibProfileCheck check;
    check.SetData(resource.data(), static_cast<int32_t>(resource.size()));
    EXPECT_EQ(check.Compare(profile.data(), static_cast<int32_t>(profile.size())), c.message ? 0 : 1);
    EXPECT_EQ(Take(check), c.message ? c.message : "");
  }
}

TEST(CalibResource, CompareNamesUpTo256Bytes) {
  // A name that fills its whole field has no NUL within it; a description of
  // the same 256 bytes cannot match it.
  ProfileBuilder builder;
  builder.description = std::string(256, 'd');
  // Build still writes a NUL after the 256 letters, but this count leaves it outside the
  // description.
  builder.text_count = 256;
  Bytes profile = builder.Build();
  Bytes resource = BuildResource(profile, std::string(256, 'd'));
  CCalibProfileCheck check;
  check.SetData(resource.data(), static_cast<int32_t>(resource.size()));
  EXPECT_EQ(check.Compare(profile.data(), static_cast<int32_t>(profile.size())), 0);
  EXPECT_EQ(Take(check), kDifferentName);

  // A description counted beyond 256 bytes is compared by its first 256.
  builder.description = std::string(255, 'd');
  builder.text_count = 300;
  // The 300 counted bytes are 255 letters and 45 NULs. Byte 256 is a NUL, so the shortened
  // description still ends where the resource's 255-letter name does.
  builder.description.resize(300, '\0');
  profile = builder.Build();
  resource = BuildResource(profile, std::string(255, 'd'));
  check.SetData(resource.data(), static_cast<int32_t>(resource.size()));
  EXPECT_EQ(check.Compare(profile.data(), static_cast<int32_t>(profile.size())), 1);
}

// The fixture has neither a header copy nor a name behind its signature, so a match shows that the
// field comparison is skipped. A profile and a resource must still be present: lacking either
// gives 0.
TEST(CalibResource, CompressedResourceMatchesAnyProfile) {
  Bytes packed = CompressedResource();
  ProfileBuilder other;
  other.space = "RGB ";
  other.description = "anything";
  Bytes profile = other.Build();
  CCalibProfileCheck check;
  check.SetData(packed.data(), static_cast<int32_t>(packed.size()));
  EXPECT_EQ(check.Compare(profile.data(), static_cast<int32_t>(profile.size())), 1);
  EXPECT_EQ(check.Compare(nullptr, 0), 0);
  check.SetData(nullptr, 0);
  EXPECT_EQ(check.Compare(profile.data(), static_cast<int32_t>(profile.size())), 0);
  EXPECT_EQ(Take(check), "");
}

// Damaged tag tables and descriptions: every read stays within the profile
// (each fixture is an exactly-sized buffer, so ASan sees any overrun) and the
// description counts as missing.
TEST(CalibResource, DamagedDescriptionsAreBoundedByTheProfile) {
  ProfileBuilder base;
  const int64_t whole = static_cast<int64_t>(base.Build().size());
  struct Case {
    const char* what;
    ProfileBuilder profile;
  };
  std::vector<Case> cases;
  ProfileBuilder p = base;
  p.cut_to = 128;
  cases.push_back({"header only", p});
  // The tag count covers bytes 128 to 131, so this keeps three of its four bytes.
  p.cut_to = 131;
  cases.push_back({"tag count cut", p});
  p = base;
  // The entry runs from 132 to 143. Stopping at 140 keeps its signature and offset but loses its
  // size.
  p.cut_to = 140;
  cases.push_back({"tag entry cut", p});
  p = base;
  p.tag_count = 0;
  cases.push_back({"no tags", p});
  p = base;
  p.desc_offset = whole;
  cases.push_back({"offset at the end", p});
  p = base;
  // Offset 158 leaves 11 of the 169 bytes, one short of the 12 that come before the text.
  p.desc_offset = whole - 11;
  cases.push_back({"count beyond the end", p});
  p = base;
  // In 32 bits, 0xFFFFFFF0 + 12 + 13 comes to 9, so a bounds check that adds in that width would
  // take this offset as lying inside the profile.
  p.desc_offset = 0xFFFFFFF0;
  cases.push_back({"offset wraps", p});
  p = base;
  p.text_count = 1000;
  cases.push_back({"text beyond the end", p});
  p = base;
  p.text_count = 0xFFFFFFFF;
  cases.push_back({"text count wraps", p});
  p = base;
  p.cut_to = static_cast<size_t>(whole - 1);
  cases.push_back({"text cut", p});

  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy of exactly the profile's size: resize() keeps the capacity.
    Bytes full = c.profile.Build();
    Bytes profile(full.begin(), full.end());
    IccHeaderView view(profile.data(), static_cast<int32_t>(profile.size()));
    int32_t size = 0;
    // On an intact profile a null buffer is a size query and returns KOLO_ERR_BUFFER.
    // KOLO_ERR_PARAM here means that no usable description was found.
    EXPECT_EQ(view.GetDescription(nullptr, &size), KOLO_ERR_PARAM);

    // The resource carries the intact header, so only the name can differ.
    ProfileBuilder intact = c.profile;
    intact.cut_to = 0;
    Bytes resource = BuildResource(intact.Build(), base.description);
    CCalibProfileCheck check;
    check.SetData(resource.data(), static_cast<int32_t>(resource.size()));
    EXPECT_EQ(check.Compare(profile.data(), static_cast<int32_t>(profile.size())), 0);
    EXPECT_EQ(Take(check), kDifferentName);
  }
}

TEST(CalibResource, TagWalkIgnoresAClaimedCountBeyondTheProfile) {
  ProfileBuilder p;
  p.tag_count = 0x7FFFFFFF;
  // A second entry would start at 144, exactly where the tag data lies. A "desc" there would look
  // like a later entry, and the last one wins.
  p.desc_type = "text";  // keep the tag data from reading as another entry
  Bytes profile = p.Build();
  IccHeaderView view(profile.data(), static_cast<int32_t>(profile.size()));
  char text[64] = {};
  int32_t size = sizeof(text);
  EXPECT_EQ(view.GetDescription(text, &size), KOLO_OK);
  EXPECT_EQ(size, 13);
  EXPECT_STREQ(text, "Glossy Photo");
}

TEST(IccHeader, SizeQueriesAndPrinterGate) {
  ProfileBuilder builder;
  Bytes profile = builder.Build();
  IccHeaderView view(profile.data(), static_cast<int32_t>(profile.size()));
  EXPECT_TRUE(view.IsPrinterProfile());

  int32_t count = 0;
  // The count goes in as capacity and comes back as the number needed. It counts elements, not
  // bytes: four characters, one size, six date fields.
  EXPECT_EQ(view.GetColorSpace(nullptr, &count), KOLO_ERR_BUFFER);
  EXPECT_EQ(count, 4);
  uint8_t space[4];
  count = 3;
  EXPECT_EQ(view.GetColorSpace(space, &count), KOLO_ERR_BUFFER);
  count = 4;
  EXPECT_EQ(view.GetColorSpace(space, &count), KOLO_OK);
  EXPECT_EQ(std::memcmp(space, "CMYK", 4), 0);

  uint32_t size = 0;
  count = 1;
  EXPECT_EQ(view.GetProfileSize(&size, &count), KOLO_OK);
  EXPECT_EQ(size, profile.size());

  uint16_t stamp[6];
  count = 6;
  EXPECT_EQ(view.GetDateTime(stamp, &count), KOLO_OK);
  EXPECT_EQ(stamp[0], 2021);
  EXPECT_EQ(stamp[5], 26);

  count = 0;
  EXPECT_EQ(view.GetDescription(nullptr, &count), KOLO_ERR_BUFFER);
  EXPECT_EQ(count, 13);

  // The last "desc" entry of the table answers.
  Bytes two = profile;
  two.resize(two.size() + 12 + 12 + 4, 0);
  Put32(two, 128, 2);
  // Source (144 to 168) and target (156 to 180) overlap, so memcpy would not do. The first entry's
  // offset must then follow its data to 156.
  std::memmove(&two[156], &two[144], profile.size() - 144);  // shift the data down one entry
  Put32(two, 136, 156);
  PutText(two, 144, "desc");
  const size_t second = profile.size() + 12;
  Put32(two, 148, static_cast<uint32_t>(second));
  // The explicit length keeps the leading NULs, at which the bare literal would end. The bytes are
  // the count 4, for "Two" and its NUL.
  PutText(two, second + 8, std::string("\0\0\0\x04", 4));
  PutText(two, second + 12, "Two");
  IccHeaderView last(two.data(), static_cast<int32_t>(two.size()));
  char text[8] = {};
  count = sizeof(text);
  EXPECT_EQ(last.GetDescription(text, &count), KOLO_OK);
  EXPECT_STREQ(text, "Two");

  ProfileBuilder monitor;
  monitor.device_class = "mntr";
  Bytes other = monitor.Build();
  IccHeaderView not_printer(other.data(), static_cast<int32_t>(other.size()));
  count = 4;
  EXPECT_EQ(not_printer.GetColorSpace(space, &count), KOLO_ERR_PARAM);
  EXPECT_EQ(not_printer.GetDateTime(stamp, &count), KOLO_ERR_PARAM);
  EXPECT_EQ(view.GetColorSpace(space, nullptr), KOLO_ERR_PARAM);
}

TEST(CalibResource, TakeMessageNeedsRoomForTheTerminator) {
  Bytes wrong(800, 'x');
  CCalibProfileCheck check;
  check.SetData(wrong.data(), 800);
  check.IsValid();
  const std::string message = "CALIB:Calib Resource is illegal data.!\n";
  // The buffer holds the 39 characters but not the NUL, so the length is returned and the buffer
  // stays untouched.
  std::vector<char> exact(message.size(), '#');
  EXPECT_EQ(check.TakeMessage(exact.data(), static_cast<int32_t>(exact.size())),
            static_cast<int32_t>(message.size()));
  EXPECT_EQ(exact[0], '#');
  EXPECT_EQ(check.TakeMessage(exact.data(), 0), 0);  // cleared even when not copied
}

// The parameter table's check after storing 0x64C or 0x656.
class CalibrationCheck : public ::testing::Test {
 protected:
  // A null calib or profile leaves its pointer and size at zero, which stands for a parameter not
  // set. The types are taken by value, so the pointer stored in v stays good during the call.
  KOLO_RESULT Run(int32_t id, const Bytes* calib, const Bytes* profile, std::vector<int32_t> types) {
    CALIB_CHECK_VALUES v{};
    if (calib) {
      v.calib = calib->data();
      v.calib_size = static_cast<int32_t>(calib->size());
    }
    if (profile) {
      v.profile = profile->data();
      v.profile_size = static_cast<int32_t>(profile->size());
    }
    v.input_types = types.data();
    v.input_type_count = static_cast<int32_t>(types.size());
    message_[0] = '\0';
    // -7 is neither 0 nor 1, so expecting either also proves that the check wrote its result.
    matched_ = -7;
    return CheckCalibrationValues(id, v, &matched_, message_, sizeof(message_));
  }

  ProfileBuilder builder_;
  // Members are initialised in declaration order, and each of these is built from the ones before
  // it, so the order must stay.
  Bytes profile_ = builder_.Build();
  Bytes resource_ = BuildResource(profile_, builder_.description);
  char message_[2048];
  int32_t matched_ = 0;
};

TEST_F(CalibrationCheck, ProfileFirstThenResource) {
  const int32_t calib = param_id::kCalibResource;
  const int32_t media = param_id::kMediaProfile;
  EXPECT_EQ(Run(media, nullptr, &profile_, {2}), KOLO_OK);
  EXPECT_EQ(matched_, 0);
  EXPECT_EQ(Run(calib, &resource_, &profile_, {2}), KOLO_OK);
  EXPECT_EQ(matched_, 1);
  EXPECT_STREQ(message_, "");
  // -2 admits CMYK as well.
  EXPECT_EQ(Run(media, &resource_, &profile_, {1, -2}), KOLO_OK);
  EXPECT_EQ(matched_, 1);
}

TEST_F(CalibrationCheck, OnlyTheValueBeingSetReportsItsFailure) {
  const int32_t calib = param_id::kCalibResource;
  const int32_t media = param_id::kMediaProfile;
  Bytes bad_resource(900, 'z');

  EXPECT_EQ(Run(calib, &bad_resource, &profile_, {2}), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_STREQ(message_, "CALIB:Calib Resource is illegal data.!\n");
  EXPECT_EQ(matched_, 0);
  // The bad resource is still there, but the id names the profile, so its fault brings no error or
  // message. It does prevent a match.
  EXPECT_EQ(Run(media, &bad_resource, &profile_, {2}), KOLO_OK);
  EXPECT_STREQ(message_, "");
  EXPECT_EQ(matched_, 0);

  // A CMYK profile where only RGB input is admitted.
  EXPECT_EQ(Run(media, &resource_, &profile_, {1}), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_STREQ(message_, "CALIB:Media Profile is illegal data(color spase).!\n");
  EXPECT_EQ(Run(calib, &resource_, &profile_, {1}), KOLO_OK);
  EXPECT_EQ(matched_, 0);
  EXPECT_EQ(Run(calib, &resource_, &profile_, {}), KOLO_OK);
  EXPECT_EQ(matched_, 0);

  // A resource too small to check fails without a message.
  Bytes tiny(100, 0);
  EXPECT_EQ(Run(calib, &tiny, &profile_, {2}), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_STREQ(message_, "");
}

TEST_F(CalibrationCheck, MismatchLeavesItsMessage) {
  ProfileBuilder other = builder_;
  other.date[0] = 1999;
  Bytes profile = other.Build();
  // A mismatch is not an error: the new value is accepted, the result is 0 and the message gives
  // the reason.
  EXPECT_EQ(Run(param_id::kMediaProfile, &resource_, &profile, {2}), KOLO_OK);
  EXPECT_EQ(matched_, 0);
  EXPECT_STREQ(message_, "CALIB:Create date of Profile is different in Calib Resouce and Profile!\n");
  EXPECT_EQ(CheckCalibrationValues(param_id::kMediaProfile, CALIB_CHECK_VALUES{}, nullptr, message_, 10),
            KOLO_ERR_PARAM);
}

}  // namespace
