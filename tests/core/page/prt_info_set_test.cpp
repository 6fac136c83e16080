// Page validation against the s4 print mode: a table of pages the print mode
// refuses, with status and message, and the copies of the pages it accepts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/page/prt_info_set.h"
#include "core/params/param_ids.h"
#include "tests/core/s4_fixture.h"
#include "tools/resgen/s4_print_modes.h"

namespace {

using kolo_test::S4Params;
using kolo_test::TestPage;
using namespace param_id;

// These ids are written as numbers where the names from param_id are not used. They address
// entries of the s4 parameter table, which a test changes through S4Params before it wires the
// table to a CPRTInfoSet.
constexpr int32_t kSupportImageInfoMax = 0x116;
constexpr int32_t kSupportConvInfoMax = 0x117;
constexpr int32_t kSupportCccMax = 0x119;
constexpr int32_t kSupportInputDataType = 0x11D;
// In decimal this id and the next are 286 and 287, the numbers a case further down uses for the
// two lists: how many channels an image may have, and which channel codes it may carry.
constexpr int32_t kSupportInputDataCh = 0x11E;
constexpr int32_t kSupportInputDataChCode = 0x11F;
constexpr int32_t kSupportResolutions = 0x129;

// Used to reach the limit of 20 inks from either side: Range(200, 20) gives 200 to 219, which
// still fits, and Range(200, 21) ends at 220, one too many.
std::vector<int32_t> Range(int32_t first, int32_t count) {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < count; ++i) v.push_back(first + i);
  return v;
}

// The length comes from the record itself, so a code list that the set has expanded shows up with
// its new length. The pointer must be valid for data_ch_num values.
std::vector<int32_t> Codes(const IMAGE_INFO& image) {
  return std::vector<int32_t>(image.p_data_ch_code, image.p_data_ch_code + image.data_ch_num);
}

// As with Codes, the count is the record's own, so the result holds the inks after group codes
// were expanded.
std::vector<int32_t> Inks(const CONV_INFO& conv) {
  return std::vector<int32_t>(conv.p_out_ink_code, conv.p_out_ink_code + conv.out_ink_num);
}

// the_value is untyped, so this reading holds for parameters whose values are int32_t, as those of
// the tests here are. The values are copied out when it is called, so a later call sees a later
// state.
std::vector<int32_t> CustomValues(const KOLO_CUSTOM_PARAM& p) {
  const int32_t* v = static_cast<const int32_t*>(p.the_value);
  return std::vector<int32_t>(v, v + p.num);
}

// A second image like the first, for print modes that take two.
void AddSecondImage(TestPage& p) { p.AddImage(p.images[0], p.channel_codes[0]); }

// One refused page. `params` changes the table before it is wired, `page` changes the default RGB
// page; either may be null, which leaves the defaults. `message` is compared as a whole, including
// its closing line break, so it also pins down which check refused the page.
struct RefusalCase {
  const char* name;
  std::function<void(S4Params&)> params;
  std::function<void(TestPage&)> page;
  KOLO_RESULT status;
  const char* message;
  // The call itself, when it differs from TestPage::SetInto.
  std::function<KOLO_RESULT(CPRTInfoSet&, TestPage&)> call = nullptr;
};

// A case has to satisfy the checks that come before the one it is about, or another message
// appears. That is why several cases widen the table's lists and maxima first and then break a
// single rule. A new case needs the same care.
TEST(PrtInfoSet, RefusesPagesThePrintModeDoesNotTake) {
  const RefusalCase cases[] = {
      {"ALL ink set empty", [](S4Params& s) { s.Set(KRIDS32_PRT_INKSET_ALL, {}); }, nullptr,
       KOLO_ERR_RESOURCE, "GetValue(INKSET_ALL) inkcode_num = 0\n"},
      // The ALL set cannot be written with more than 20 codes; the
      // tinted-white set can.
      {"TINTED_WHITE ink set above 20", [](S4Params& s) { s.Set(kInkSetTintedWhite, Range(200, 21)); },
       nullptr, KOLO_ERR_PARAM,
       "GetValue(INKSET_TINTED_WHITE) inkcode_num (21) > KOLO_INK_NUM_MAX (need rebuild)\n"},
      {"COLOR(src) ink set empty", [](S4Params& s) { s.Set(kSourceInkSetColor, {}); }, nullptr,
       KOLO_ERR_RESOURCE, "GetValue(INKSET_COLOR(src)) inkcode_num = 0\n"},
      {"negative skip count",
       [](S4Params& s) {
         // Mode 2 switches the ink amount on, which the default table leaves off, so that the skip
         // count matters. The count is then put below 0.
         s.Set(KRIDS32_J_INKAMOUNT_CALC_MODE, {2});
         s.Poke(KRIDS32_J_INKAMOUNT_SKIP_PIXEL, -1);
       },
       nullptr, KOLO_ERR_PARAM_OUTRANGE, "GetValue(KRIDS32_J_INKAMOUNT_SKIP_PIXEL) (-1) < 0\n"},
      {"no image", nullptr, nullptr, KOLO_ERR_PARAM_OUTRANGE, "image_info_num(0) >= 1\n",
       [](CPRTInfoSet& set, TestPage& p) {
         // The image pointer stays valid and the count alone is 0, so the refusal comes from the
         // count and not from a missing array.
         return set.Set(&p.base, 0, p.images.data(), 1, p.convs.data());
       }},
      {"more images than the print mode takes", nullptr, AddSecondImage, KOLO_ERR_PARAM_OUTRANGE,
       "image_info_num (2) > support_image_index_max (1)\n"},
      {"image maximum capped at the records held",
       [](S4Params& s) { s.Poke(kSupportImageInfoMax, 500); },
       [](TestPage& p) {
         while (p.images.size() < 201) AddSecondImage(p);
       },
       KOLO_ERR_PARAM_OUTRANGE, "image_info_num (201) > support_image_index_max (200)\n"},
      {"halftoned page with another image",
       [](S4Params& s) { s.Poke(kSupportImageInfoMax, 2); },
       [](TestPage& p) {
         // The table now allows two images, so the count passes and the pair is refused because a
         // halftoned image does not stand alone.
         AddSecondImage(p);
         p.images[0].data_type = KOLO_HALFTONE_DIRECT;
       },
       KOLO_ERR_PARAM_NOT_SUPPORT, "IMAGE_INFO[i] data_type is not KOLO_HALFTONE_DIRECT\n"},
      {"halftoned image of the wrong depth", nullptr,
       [](TestPage& p) {
         // For halftoned images the pixel step is a negative code and not a distance in bytes: the
         // messages show -1 for 1 bit and -2 for 2 bits per pixel. Here the 1-bit code meets a
         // print mode that wants 2 bits.
         p.images[0].data_type = KOLO_HALFTONE_DIRECT;
         p.images[0].bytes_for_next_pixel = KOLO_HALFTONE_1BIT_PER_PIXEL;
       },
       KOLO_ERR_PARAM_OUTRANGE,
       "IMAGE_INFO[0] bytes_for_next_pixel(-1) != KOLO_HALFTONE_2BIT_PER_PIXEL\n"},
      {"channel codes missing", nullptr, [](TestPage& p) { p.channel_codes[0].clear(); },
       KOLO_ERR_PARAM_NOT_SUPPORT, "IMAGE_INFO[0].p_data_ch_code = KR_NULL\n",
       [](CPRTInfoSet& set, TestPage& p) {
         // The pointer is cleared in the call because the loop runs Link() after the page
         // function; done earlier, the clearing would come before that step.
         p.images[0].p_data_ch_code = nullptr;
         return p.SetInto(set);
       }},
      {"a page of colour-convert channels only",
       [](S4Params& s) {
         // The table accepts one colour-convert channel and its code, so neither the maximum nor
         // the code list stands in the way. What remains is a page with no ordinary image. MONO is
         // not in the default type list either, yet the message expected is the one about the
         // missing ordinary image.
         s.Poke(kSupportCccMax, 1);
         s.Set(kSupportInputDataChCode, {KOLO_CH_RGB, KOLO_CH_CCC});
       },
       [](TestPage& p) {
         p.channel_codes[0] = {KOLO_CH_CCC};
         p.images[0].data_type = KOLO_DATA_TYPE_MONO;
         p.Link();
       },
       KOLO_ERR_PARAM_NOT_SUPPORT, "(not support)image_info_num = 1, ccc only\n"},
      {"21 channels", nullptr,
       [](TestPage& p) {
         // The 21 codes are also 21 times the same one. The expected message speaks of the count,
         // so the count has to be judged before repeated codes are looked for.
         p.channel_codes[0].assign(21, KOLO_CH_RGB);
         p.images[0].data_ch_num = 21;
         p.Link();
       },
       KOLO_ERR_PARAM_OUTRANGE, "IMAGE_INFO[0] data_ch_num (21) > KOLO_INK_NUM_MAX  (need rebuild)\n"},
      {"a channel code twice", [](S4Params& s) { s.Set(kSupportInputDataCh, {1, 2}); },
       [](TestPage& p) {
         // Two channels are allowed by the changed count list and the code itself is supported,
         // which leaves the repetition as the reason. The 50 in the message is KOLO_CH_RGB.
         p.channel_codes[0] = {KOLO_CH_RGB, KOLO_CH_RGB};
         p.images[0].data_ch_num = 2;
         p.Link();
       },
       KOLO_ERR_PARAM_NOT_SUPPORT, "IMAGE_INFO[0] p_data_ch_code (50). The same value is set.\n"},
      {"empty image", nullptr, [](TestPage& p) { p.images[0].image_size_x = 0; },
       KOLO_ERR_PARAM_OUTRANGE, "IMAGE_INFO[0] image_size_x (0) <= 0\n"},
      {"no pixel step", nullptr, [](TestPage& p) { p.images[0].bytes_for_next_pixel = 0; },
       KOLO_ERR_PARAM_OUTRANGE, "IMAGE_INFO[0] bytes_for_next_pixel (0)\n"},
      {"resolution not in the list", nullptr, [](TestPage& p) { p.images[0].image_res_x = 360; },
       KOLO_ERR_PARAM_OUTRANGE, "Resolution of IMAGE_INFO[0] (360x720) is not supported\n"},
      {"without a list, 300 x 300", [](S4Params& s) { s.Set(kSupportResolutions, {}); },
       [](TestPage& p) {
         // An empty list does not mean that any resolution passes: 300 x 300 is refused, while 360
         // x 720 is accepted in a test of its own below.
         p.images[0].image_res_x = 300;
         p.images[0].image_res_y = 300;
       },
       KOLO_ERR_PARAM_OUTRANGE, "Resolution of IMAGE_INFO[0] (300x300) is not supported\n"},
      {"data type the print mode lacks", nullptr,
       [](TestPage& p) { p.images[0].data_type = KOLO_DATA_TYPE_MONO; }, KOLO_ERR_PARAM_NOT_SUPPORT,
       "IMAGE_INFO[0] data_type (Not found support value)\n"},
      {"CMYK image of the RGB channel group", nullptr,
       [](TestPage& p) { p.images[0].data_type = KOLO_DATA_TYPE_CMYK; }, KOLO_ERR_PARAM_NOT_SUPPORT,
       "(Not support) CMYK IMAGE_INFO[0] data_ch_num (1), p_data_ch_code (50)\n"},
      {"images of different sizes", [](S4Params& s) { s.Poke(kSupportImageInfoMax, 2); },
       [](TestPage& p) {
         // The maximum is raised to 2 so that the second image gets past the count; the widths 100
         // and 99 then differ by the smallest step possible.
         AddSecondImage(p);
         p.images[1].image_size_x = 99;
       },
       KOLO_ERR_PARAM_OUTRANGE, "IMAGE_INFO[0].image_size_x (100) != IMAGE_INFO[1].image_size_x (99)\n"},
      // Lists 286 and 287 allow the codes, the RGB map does not.
      {"RGB with a second code",
       [](S4Params& s) {
         s.Set(kSupportInputDataCh, {1, 2});
         s.Set(kSupportInputDataChCode, {KOLO_CH_RGB, KOLO_CH_SRC_ALL_INKS});
       },
       [](TestPage& p) {
         // The message gives the channel count and the first code, so it shows 50 although the
         // second code is the one that does not belong to an RGB image.
         p.channel_codes[0] = {KOLO_CH_RGB, KOLO_CH_SRC_ALL_INKS};
         p.images[0].data_ch_num = 2;
         p.Link();
       },
       KOLO_ERR_PARAM_NOT_SUPPORT,
       "(Not support) RGB IMAGE_INFO[0] data_ch_num (2), p_data_ch_code (50)\n"},
      {"ink-direct channels past 20",
       [](S4Params& s) {
         // The page names two codes, well under 20, but the group code stands for the 20 source
         // inks 200 to 219, and 202 comes on top: 20 + 1 = 21. The limit therefore has to be
         // applied while expanding and not to the count the page gives.
         s.Set(kSourceInkSetAll, Range(200, 20));
         s.Set(kSupportInputDataType, {KOLO_DATA_TYPE_INK_DIRECT});
         s.Set(kSupportInputDataCh, {2});
         s.Set(kSupportInputDataChCode, {KOLO_CH_SRC_ALL_INKS, 202});
       },
       [](TestPage& p) {
         p.channel_codes[0] = {KOLO_CH_SRC_ALL_INKS, 202};
         p.images[0].data_ch_num = 2;
         p.images[0].data_type = KOLO_DATA_TYPE_INK_DIRECT;
         // One byte for each of the 21 expanded channels, in the same way as the accepted
         // ink-direct page below uses 5 for its five channels.
         p.images[0].bytes_for_next_pixel = 21;
         p.Link();
       },
       KOLO_ERR_PARAM_OUTRANGE,
       "(Not support)InkDirect IMAGE_INFO[0] p_data_ch_code expands to more than 20 channels\n"},
      {"ink-direct code that names no ink",
       [](S4Params& s) {
         // Both codes are put on the supported list, so the list lets them through. The tag code
         // is accepted as a channel and 7 is refused because it matches no ink.
         s.Set(kSupportInputDataType, {KOLO_DATA_TYPE_INK_DIRECT});
         s.Set(kSupportInputDataCh, {2});
         s.Set(kSupportInputDataChCode, {KOLO_CH_TAG, 7});
       },
       [](TestPage& p) {
         p.channel_codes[0] = {KOLO_CH_TAG, 7};
         p.images[0].data_ch_num = 2;
         p.images[0].data_type = KOLO_DATA_TYPE_INK_DIRECT;
         p.images[0].bytes_for_next_pixel = 2;
         p.Link();
       },
       KOLO_ERR_PARAM_NOT_SUPPORT, "(Not support)InkDirect IMAGE_INFO[0] p_data_ch_code (7)\n"},
      {"halftoned pixel step times the skip below 32 bits",
       [](S4Params& s) {
         s.Set(kSupportInputDataType, {KOLO_HALFTONE_DIRECT});
         s.Set(kSupportInputDataChCode, {200});
         s.Set(KRIDS32_J_INKAMOUNT_CALC_MODE, {2});
         // The factor is the skip count plus one: 1073741824 + 1 = 1073741825. Times the step code
         // -2 that is -2147483650, two below the smallest int32_t, so the product has to be
         // checked before it is stored in 32 bits.
         s.Poke(KRIDS32_J_INKAMOUNT_SKIP_PIXEL, 1 << 30);
       },
       [](TestPage& p) {
         p.channel_codes[0] = {200};
         p.images[0].data_type = KOLO_HALFTONE_DIRECT;
         p.images[0].bytes_for_next_pixel = KOLO_HALFTONE_2BIT_PER_PIXEL;
       },
       KOLO_ERR_PARAM_OUTRANGE,
       "IMAGE_INFO[0] bytes_for_next_pixel (-2) x 1073741825 is too large\n"},
      {"colour-convert maximum below 0", [](S4Params& s) { s.Poke(kSupportCccMax, -1); }, nullptr,
       KOLO_ERR_PARAM_OUTRANGE, "GetValue(support_color_convert_channel_info_max) (-1) < 0\n"},
      {"more conversions than the print mode takes", nullptr,
       [](TestPage& p) { p.AddConv(0, {KOLO_CH_SRC_ALL_INKS}); }, KOLO_ERR_PARAM_OUTRANGE,
       "conv_info_num (1) < support_conv_index_max(2)\n"},
      {"conversion maximum capped at the records held",
       [](S4Params& s) { s.Poke(kSupportConvInfoMax, 500); },
       [](TestPage& p) {
         while (p.convs.size() < 201) p.AddConv(0, {KOLO_CH_SRC_ALL_INKS});
       },
       KOLO_ERR_PARAM_OUTRANGE, "conv_info_num (200) < support_conv_index_max(201)\n"},
      {"conversion of a missing image", nullptr, [](TestPage& p) { p.convs[0].image_index = 1; },
       KOLO_ERR_PARAM_OUTRANGE, "CONV_INFO image_index (1) => image_info_num(1)\n"},
      {"more inks than the ALL set", nullptr,
       [](TestPage& p) {
         // The ALL set of s4 has the four inks 200 to 203, so five is the first count that is too
         // large. The number of entries is judged here, before group codes are expanded.
         p.ink_codes[0].assign(5, KOLO_CH_SRC_ALL_INKS);
         p.convs[0].out_ink_num = 5;
         p.Link();
       },
       KOLO_ERR_PARAM_OUTRANGE, "CONV_INFO out_ink_num (5)  (not support)\n"},
      {"ink code the print mode lacks", nullptr, [](TestPage& p) { p.ink_codes[0] = {204}; },
       KOLO_ERR_PARAM_OUTRANGE, "CONV_INFO[0] out_ink_code (204)\n"},
      {"colour reproduction", nullptr, [](TestPage& p) { p.convs[0].color_reproduction = 1; },
       KOLO_ERR_PARAM_OUTRANGE,
       "CONV_INFO[0] color_reproduction (1) is not supported by current PMI.\n"},
      {"custom parameters missing", nullptr, [](TestPage& p) { p.convs[0].custom_param_num = 1; },
       KOLO_ERR_PARAM_NOT_SUPPORT, "CONV_INFO[0] p_custom_param = NULL\n"},
      {"custom parameter unknown", nullptr, nullptr, KOLO_ERR_PARAM_OUTRANGE,
       "CONV_INFO[0] p_custom_param[0].param_id is not supported \n",
       [](CPRTInfoSet& set, TestPage& p) {
         // Static because the conversion keeps a pointer to `param`, and `param` one to `value`,
         // in a page that outlives this lambda.
         static int32_t value = 1;
         static KOLO_CUSTOM_PARAM param{99999, 1, &value};
         p.convs[0].custom_param_num = 1;
         p.convs[0].p_custom_param = &param;
         return p.SetInto(set);
       }},
      {"custom parameter out of its range", nullptr, nullptr, KOLO_ERR_PARAM_OUTRANGE,
       "CONV_INFO[0] p_custom_param[0] is invalid \n",
       [](CPRTInfoSet& set, TestPage& p) {
         // Id 626 is known and takes a level in percent; 50 is accepted in the test of the percent
         // levels, 500 lies outside its range.
         static int32_t value = 500;
         static KOLO_CUSTOM_PARAM param{626, 1, &value};
         p.convs[0].custom_param_num = 1;
         p.convs[0].p_custom_param = &param;
         return p.SetInto(set);
       }},
      {"conversion expanding past 20 inks",
       [](S4Params& s) { s.Set(KRIDS32_PRT_INKSET_ALL, Range(200, 20)); },
       [](TestPage& p) {
         // The group code brings the 20 inks of the enlarged ALL set and 200 is added to them, 21
         // in total, although out_ink_num is just 2.
         p.ink_codes[0] = {KOLO_CH_SRC_ALL_INKS, 200};
         p.convs[0].out_ink_num = 2;
         p.Link();
       },
       KOLO_ERR_PARAM_OUTRANGE, "CONV_INFO[0] p_out_ink_code expands to more than 20 inks\n"},
      {"paper width", nullptr, [](TestPage& p) { p.base.paper_size_x = 0; },
       KOLO_ERR_PARAM_OUTRANGE, "BASE_INFO paper_size_x(0) < 1\n"},
      {"more groups than the print mode takes", nullptr,
       [](TestPage& p) { p.base.out_group_info_num = 2; }, KOLO_ERR_PARAM_OUTRANGE,
       "out_group_info_num (2) < 1\n"},
      {"group records missing", nullptr, [](TestPage& p) { p.base.out_group_info_num = 1; },
       KOLO_ERR_PARAM_NOT_SUPPORT, "BASE_INFO out_group_info_num(1) = KR_NULL\n"},
      {"group of a missing conversion", nullptr, nullptr, KOLO_ERR_PARAM_OUTRANGE,
       "OUTGROUP[0].use_conv_index[0] (1) => conv_info num (1)\n",
       [](CPRTInfoSet& set, TestPage& p) {
         // The page has one conversion, index 0, so index 1 is the first that does not exist. The
         // arrays are static because the group points to them and the page points to the group.
         static int32_t inks[] = {200};
         static int32_t convs[] = {1};
         static OUTGROUP group{1, inks, 1, convs};
         p.base.out_group_info_num = 1;
         p.base.p_out_group_info = &group;
         return p.SetInto(set);
       }},
      {"colour-convert channels the print mode lacks", nullptr,
       [](TestPage& p) { p.base.color_conv_ch_info_num = 1; }, KOLO_ERR_PARAM_OUTRANGE,
       "ccc_info_num (1) > support CCC max(0)\n"},
  };
  // Table, page and set are new for each case, so no case sees the changes of another. The table
  // is changed before Wire() and declared before the set, so it is destroyed after it.
  for (const RefusalCase& c : cases) {
    S4Params s4;
    if (c.params) c.params(s4);
    TestPage page = TestPage::Rgb();
    if (c.page) c.page(page);
    // The page functions replace, grow or clear the vectors behind the page's pointers, so the
    // records are linked once more before the page is handed over, also for functions that did not
    // do so themselves.
    page.Link();
    CPRTInfoSet set;
    s4.Wire(&set);
    const KOLO_RESULT r = c.call ? c.call(set, page) : page.SetInto(set);
    // EXPECT and not ASSERT, so one failing case does not hide those after it; the case name tells
    // them apart in the output.
    EXPECT_EQ(r, c.status) << c.name;
    EXPECT_EQ(std::string(set.Message()), c.message) << c.name;
  }
}

// Wire() is left out on purpose: an otherwise valid page has to be refused with a status and a
// message and must not reach a table that is not there.
TEST(PrtInfoSet, WithoutAParameterTableEveryPageIsRefused) {
  CPRTInfoSet set;
  TestPage page = TestPage::Rgb();
  EXPECT_EQ(page.SetInto(set), KOLO_ERR_PARAM_NOT_SUPPORT);
  EXPECT_STREQ(set.Message(), "(HSCtrl)CPRTInfoSet is KR_NULL\n");
  // The set still has no table here, but the status differs from the one above, so a null page
  // record is judged before the missing table.
  EXPECT_EQ(set.Set(nullptr, 1, page.images.data(), 1, page.convs.data()), KOLO_ERR_PARAM);
}

// Follows the plain page that the refusal cases start from, and shows what the set derives from
// it: expanded codes, a default group, the list of output inks and a corrected paper size, held
// apart from the caller's records.
TEST(PrtInfoSet, AnRgbPageBecomesInksOfThePrintMode) {
  S4Params s4;
  CPRTInfoSet set;
  s4.Wire(&set);
  TestPage page = TestPage::Rgb();
  page.base.paper_size_x = 50;  // narrower than the image
  ASSERT_EQ(page.SetInto(set), KOLO_OK) << set.Message();
  EXPECT_STREQ(set.Message(), "");

  ASSERT_EQ(set.ImageCount(), 1);
  // The single code KOLO_CH_RGB becomes the four codes 0 to 3, while the pixel step stays at 3
  // bytes. The number of codes can therefore not be used as the pixel step. The two source getters
  // below still report what the caller passed: one channel, KOLO_CH_RGB.
  EXPECT_EQ(Codes(set.Images()[0]), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(set.Images()[0].bytes_for_next_pixel, 3);
  EXPECT_EQ(set.SourceChannelCount(0), 1);
  EXPECT_EQ(set.SourceFirstCode(0), KOLO_CH_RGB);
  ASSERT_EQ(set.ConvCount(), 1);
  EXPECT_EQ(Inks(set.Convs()[0]), (std::vector<int32_t>{200, 201, 202, 203}));
  // The expanded inks live in an array of the set. Writing them into the caller's array would
  // overrun it, as that holds one group code.
  EXPECT_NE(set.Convs()[0].p_out_ink_code, page.ink_codes[0].data());
  // Without groups, one group of every ink and every conversion.
  ASSERT_EQ(set.GroupCount(), 1);
  EXPECT_EQ(set.Groups()[0].out_ink_num, 4);
  EXPECT_EQ(set.Groups()[0].use_conv_num, 1);
  // Five flags are read for four inks: the one after the last ink has to exist and be 0.
  EXPECT_EQ(std::vector<int32_t>(set.GroupInkFlags(0), set.GroupInkFlags(0) + 5),
            (std::vector<int32_t>{1, 1, 1, 1, 0}));
  EXPECT_EQ(std::vector<int32_t>(set.OutputInks(), set.OutputInks() + set.OutputInkCount()),
            (std::vector<int32_t>{200, 201, 202, 203}));
  EXPECT_EQ(set.HalftoneDirect(), 0);
  EXPECT_EQ(set.InkAmountOn(), 0);
  EXPECT_EQ(set.TintedWhite(0), 0);
  // The paper holds the image: 100 pixels at 720 dpi in 1/720 inch, no margins.
  ASSERT_NE(set.BaseInfo(), nullptr);
  EXPECT_EQ(set.BaseInfo()->paper_size_x, 100);
  EXPECT_EQ(set.BaseInfo()->paper_size_y, 1000);
  // The widening from 50 to 100 is done on the set's copy, so the caller can pass the same record
  // again.
  EXPECT_EQ(page.base.paper_size_x, 50);
}

// Both print modes take CMYK pages of 8 and 16 bits (one channel of the CMYK
// group, which becomes the four CMYK channels) under the CMYK colour
// reproduction.
TEST(PrtInfoSet, BothPrintModesTakeCmykPages) {
  for (int32_t pm : {kS4PrintModePhoto, kS4PrintModeDraft}) {
    for (int32_t data_type : {KOLO_DATA_TYPE_CMYK, KOLO_DATA_TYPE_CMYK16}) {
      // The table is built anew for each pair of print mode and data type, and the print mode is
      // chosen before the set is wired to it.
      S4Params s4;
      ASSERT_EQ(s4.table.SetValue(kPrintMode, &pm, 1, 1), KOLO_OK) << s4.table.Message();
      CPRTInfoSet set;
      s4.Wire(&set);
      TestPage page = TestPage::Rgb();
      page.images[0].data_type = data_type;
      // The step covers four channels of one byte (4) or of two bytes (8), although the page lists
      // one channel code.
      page.images[0].bytes_for_next_pixel = data_type == KOLO_DATA_TYPE_CMYK ? 4 : 8;
      page.channel_codes[0] = {KOLO_CH_CMYK};
      page.convs[0].color_reproduction = 3;
      page.Link();
      ASSERT_EQ(page.SetInto(set), KOLO_OK) << pm << " " << data_type << ": " << set.Message();
      // The CMYK channels are 4 to 7 and the RGB group gives 0 to 3, so the two groups do not
      // share codes.
      EXPECT_EQ(Codes(set.Images()[0]), (std::vector<int32_t>{4, 5, 6, 7})) << pm << " " << data_type;
      EXPECT_EQ(set.SourceFirstCode(0), KOLO_CH_CMYK);
    }
  }
}

// The vertical resolution stays at 720. Together with the refused 300 x 300 case this fixes both
// sides of the rule that applies when the list is empty.
TEST(PrtInfoSet, WithoutAResolutionList360By720IsAccepted) {
  S4Params s4;
  s4.Set(kSupportResolutions, {});
  CPRTInfoSet set;
  s4.Wire(&set);
  TestPage page = TestPage::Rgb();
  page.images[0].image_res_x = 360;
  EXPECT_EQ(page.SetInto(set), KOLO_OK) << set.Message();
}

TEST(PrtInfoSet, InkDirectGroupCodesExpandToTheSourceInks) {
  S4Params s4;
  // The type, the count of 2 and both codes have to be on the table's lists, or the page would be
  // refused before any code is expanded.
  s4.Set(kSupportInputDataType, {KOLO_DATA_TYPE_INK_DIRECT});
  s4.Set(kSupportInputDataCh, {2});
  s4.Set(kSupportInputDataChCode, {KOLO_CH_SRC_ALL_INKS, 202});
  CPRTInfoSet set;
  s4.Wire(&set);
  TestPage page = TestPage::Rgb();
  page.channel_codes[0] = {KOLO_CH_SRC_ALL_INKS, 202};
  page.images[0].data_ch_num = 2;
  page.images[0].data_type = KOLO_DATA_TYPE_INK_DIRECT;
  // Four source inks and the extra 202 make five channels of one byte each.
  page.images[0].bytes_for_next_pixel = 5;
  page.Link();
  ASSERT_EQ(page.SetInto(set), KOLO_OK) << set.Message();
  // The source inks, then 202, which repeats an ink and is tagged so.
  EXPECT_EQ(Codes(set.Images()[0]), (std::vector<int32_t>{200, 201, 202, 203, 202 | (1 << 16)}));
  // Counts the codes as the page gave them, the group code and 202, and not the five they expand
  // to. In the expanded list the repeated ink is 202 + 65536 = 65738, so its low 16 bits still
  // give the ink.
  EXPECT_EQ(set.SourceChannelCount(0), 2);
}

TEST(PrtInfoSet, PercentLevelsBecomeFixedPointTables) {
  S4Params s4;
  // Positions matter in the results: each table has one level per ink in the order 200, 218, 202,
  // 203. The colour set covers the first two, which is where the level of id 625 ends up; that of
  // id 626 reaches 218 alone.
  s4.Set(KRIDS32_PRT_INKSET_ALL, {200, 218, 202, 203});
  s4.Set(kInkSetColor, {200, 218});
  CPRTInfoSet set;
  s4.Wire(&set);
  TestPage page = TestPage::Rgb();
  int32_t per_ink[] = {10, 20, 30, 40};
  int32_t fifty = 50;
  int32_t brightness = 7;
  KOLO_CUSTOM_PARAM params[] = {
      {626, 1, &fifty}, {625, 1, &fifty}, {624, 4, per_ink}, {601, 1, &brightness}};
  page.convs[0].custom_param_num = 4;
  page.convs[0].p_custom_param = params;
  ASSERT_EQ(page.SetInto(set), KOLO_OK) << set.Message();

  const CONV_INFO& conv = set.Convs()[0];
  ASSERT_EQ(conv.custom_param_num, 4);
  ASSERT_NE(conv.p_custom_param, params);
  const KOLO_CUSTOM_PARAM* copy = conv.p_custom_param;
  EXPECT_EQ(copy[0].param_id, 619);
  // 1024 stands for 100 percent, so 50 percent is 512. Inks the parameter does not concern get
  // 1024 and stay unchanged.
  EXPECT_EQ(CustomValues(copy[0]), (std::vector<int32_t>{1024, 512, 1024, 1024}));
  EXPECT_EQ(copy[1].param_id, 619);
  EXPECT_EQ(CustomValues(copy[1]), (std::vector<int32_t>{512, 512, 1024, 1024}));
  EXPECT_EQ(copy[2].param_id, 619);
  // Rounded to the nearest value: 10 percent is 102.4 and gives 102, 20 percent is 204.8 and gives
  // 205, 30 percent is 307.2 and gives 307, 40 percent is 409.6 and gives 410.
  EXPECT_EQ(CustomValues(copy[2]), (std::vector<int32_t>{102, 205, 307, 410}));
  // Other parameters keep their id and values, in a copy of their own.
  EXPECT_EQ(copy[3].param_id, 601);
  EXPECT_NE(copy[3].the_value, &brightness);
  // Changing the caller's variable after the call shows that the value was copied; a kept pointer
  // would now read 9.
  brightness = 9;
  EXPECT_EQ(CustomValues(copy[3]), (std::vector<int32_t>{7}));
}

// A skip of 1 takes one pixel in two. The width is rounded up, 101 / 2 to 51, the height is 50 / 2
// = 25, and the step doubles from 3 to 6 bytes so that it passes over the skipped pixel.
TEST(PrtInfoSet, InkAmountSkipThinsTheDerivedImage) {
  S4Params s4;
  s4.Set(KRIDS32_J_INKAMOUNT_CALC_MODE, {2});
  s4.Set(KRIDS32_J_INKAMOUNT_SKIP_PIXEL, {1});
  CPRTInfoSet set;
  s4.Wire(&set);
  TestPage page = TestPage::Rgb(101, 50);
  ASSERT_EQ(page.SetInto(set), KOLO_OK) << set.Message();
  EXPECT_EQ(set.InkAmountOn(), 1);
  EXPECT_EQ(set.InkAmountMode(), 2);
  EXPECT_EQ(set.SkipPixel(), 1);
  EXPECT_EQ(set.Images()[0].image_size_x, 51);
  EXPECT_EQ(set.Images()[0].image_size_y, 25);
  EXPECT_EQ(set.Images()[0].bytes_for_next_pixel, 6);
}

TEST(PrtInfoSet, ColourConvertChannelRecordsAreCopied) {
  S4Params s4;
  s4.Poke(kSupportCccMax, 1);
  s4.Set(kSupportInputDataType, {KOLO_DATA_TYPE_RGB, KOLO_DATA_TYPE_MONO});
  s4.Set(kSupportInputDataChCode, {KOLO_CH_RGB, KOLO_CH_CCC});
  CPRTInfoSet set;
  s4.Wire(&set);
  TestPage page = TestPage::Rgb();
  IMAGE_INFO ccc_image = page.images[0];
  ccc_image.data_type = KOLO_DATA_TYPE_MONO;
  ccc_image.bytes_for_next_pixel = 1;
  // The default maximum of one image is left as it is, and two ordinary images would be refused.
  // The page is accepted, so a colour-convert image does not count towards that maximum.
  page.AddImage(ccc_image, {KOLO_CH_CCC});
  int32_t conv_index[] = {0};
  int32_t value[] = {128};
  // The record belongs to image 1 and has one entry, which gives conversion 0 the value 128.
  CCC ccc{1, 1, conv_index, value};
  page.base.color_conv_ch_info_num = 1;
  page.base.p_color_conv_ch_info = &ccc;
  ASSERT_EQ(page.SetInto(set), KOLO_OK) << set.Message();

  EXPECT_EQ(set.CccImageCount(), 1);
  EXPECT_EQ(set.CccImages()[0], 1);
  const BASE_INFO* base = set.BaseInfo();
  ASSERT_EQ(base->color_conv_ch_info_num, 1);
  ASSERT_NE(base->p_color_conv_ch_info, &ccc);
  // Both arrays behind the record are changed after the call. The old values 0 and 128 have to
  // remain, so copying the record without its arrays would not be enough.
  value[0] = 7;
  conv_index[0] = 3;
  EXPECT_EQ(base->p_color_conv_ch_info[0].image_index, 1);
  EXPECT_EQ(base->p_color_conv_ch_info[0].p_conv_info_index[0], 0);
  EXPECT_EQ(base->p_color_conv_ch_info[0].p_color_conv_ch_value[0], 128);
}

// The same set is used three times. The message has to be cleared at the start of a call: the
// second refusal must not begin with the first one's text, and the accepted page must leave it
// empty.
TEST(PrtInfoSet, ARefusalShowsOnlyItsOwnMessage) {
  S4Params s4;
  CPRTInfoSet set;
  s4.Wire(&set);
  TestPage first = TestPage::Rgb();
  first.images[0].image_size_x = 0;
  EXPECT_EQ(first.SetInto(set), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_STREQ(set.Message(), "IMAGE_INFO[0] image_size_x (0) <= 0\n");
  TestPage second = TestPage::Rgb();
  second.base.paper_size_y = 0;
  EXPECT_EQ(second.SetInto(set), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_STREQ(set.Message(), "BASE_INFO paper_size_y(0) < 1\n");
  TestPage third = TestPage::Rgb();
  EXPECT_EQ(third.SetInto(set), KOLO_OK);
  EXPECT_STREQ(set.Message(), "");
}

// A page refused after its images and conversions were copied leaves no
// page behind, not a mix of it and the page before.
TEST(PrtInfoSet, ARefusedPageLeavesNoPage) {
  S4Params s4;
  CPRTInfoSet set;
  s4.Wire(&set);
  TestPage accepted = TestPage::Rgb();
  ASSERT_EQ(accepted.SetInto(set), KOLO_OK);
  ASSERT_NE(set.BaseInfo(), nullptr);
  TestPage refused = TestPage::Rgb();
  // The paper size is wrong while images and conversions are valid, so the refusal comes late,
  // with part of the page already taken over.
  refused.base.paper_size_x = 0;
  EXPECT_EQ(refused.SetInto(set), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(set.BaseInfo(), nullptr);
  EXPECT_EQ(set.ImageCount(), 0);
  EXPECT_EQ(set.ConvCount(), 0);
  EXPECT_EQ(set.GroupCount(), 0);
  // The set needs no reset after a refusal; the next valid page is taken in full.
  ASSERT_EQ(accepted.SetInto(set), KOLO_OK);
  EXPECT_EQ(set.ImageCount(), 1);
  EXPECT_EQ(set.ConvCount(), 1);
  EXPECT_EQ(set.GroupCount(), 1);
}

TEST(PrtInfoSet, PageSetupKeepsThePaperSizeOfTheTable) {
  S4Params s4;
  CPRTInfoSet set;
  s4.Wire(&set);
  TestPage page = TestPage::Rgb(144, 72);
  page.base.paper_size_x = 5000;
  page.base.paper_size_y = 7000;
  // SetupPage works on the caller's own record, unlike SetInto above, where the caller's paper
  // size stayed as it was. The paper sizes are therefore read back from `page.base` and compared
  // with the table's two entries.
  ASSERT_EQ(set.SetupPage(&page.base, 1, page.images.data()), KOLO_OK) << set.Message();
  int32_t x = 0;
  int32_t y = 0;
  ASSERT_TRUE(s4.table.ReadFirstInt(kDerivedValueX, &x));
  ASSERT_TRUE(s4.table.ReadFirstInt(kDerivedValueY, &y));
  EXPECT_EQ(page.base.paper_size_x, x);
  EXPECT_EQ(page.base.paper_size_y, y);
  // The page in printer dots.
  int32_t width = 0;
  int32_t height = 0;
  ASSERT_TRUE(s4.table.ReadFirstInt(0x925, &width));
  ASSERT_TRUE(s4.table.ReadFirstInt(0x926, &height));
  // At 720 dpi in both the image and the printer one pixel is one dot, so the size in dots equals
  // the 144 x 72 pixels of the image.
  EXPECT_EQ(width, 144);
  EXPECT_EQ(height, 72);

  // The horizontal resolution stays valid, so the message has to name the vertical one; the set
  // was used successfully just before and must still refuse this page.
  page.images[0].image_res_y = 0;
  EXPECT_EQ(set.SetupPage(&page.base, 1, page.images.data()), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_STREQ(set.Message(), "IMAGE_INFO[0] image_res_y is ZERO.\n");
}

}  // namespace
