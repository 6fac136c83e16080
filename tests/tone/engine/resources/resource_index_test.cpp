/*
 * Feeds index texts to Index_Parse and checks the rows that come out. A text runs through leading
 * lines to one that begins with "//", an ignored line, a header naming the columns, the data rows,
 * a second "//" line, and then the halftone, media, colour document and monochrome document lists.
 * Numbers are taken from the data rows directly, while names there become positions in those
 * lists. The helpers assemble such texts with CR LF line ends, and the failing ones are checked by
 * a null result and the last error.
 */
#include "tone/engine/resources/resource_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tone/engine/engine_host.h"
#include "tone/engine/base/engine_pool.h"

namespace {

using engine_test::EngineHost;

// Columns are found by these names. The blank that ends the first literal keeps H-RES and V-RES
// apart once the two literals are joined.
constexpr char kHeader[] =
    "CMM-ID INK-ID cSMB-ID mSMB-ID SMB-ID bSMB-ID ubec_dither ubec_vinfo ink_set Micro Halftone media H-RES "
    "V-RES DocType subType OUT_BIT cDbG0 cDbG255 mDbg0 mDbg255";

// An index text from its lines, each ended by CR LF.
std::string Text(const std::vector<std::string>& lines) {
  std::string t;
  for (const std::string& l : lines) t += l + "\r\n";
  return t;
}

// A whole index around the given data rows and lists.
std::string Index(const std::vector<std::string>& rows, const std::string& media = "plain photo",
                  const std::string& header = kHeader, const std::string& marker = "//") {
  std::vector<std::string> lines = {"comment", marker, "ignored", header};
  lines.insert(lines.end(), rows.begin(), rows.end());
  // The position in this list is the halftone value: h0 is 0 and ordered is 3.
  for (const char* l : {"//", "h0 h1 h2 ordered"}) lines.push_back(l);
  // May hold CR LF itself, as the continuation cases do, and then adds several lines to the text.
  lines.push_back(media);
  // The colour and monochrome lists share no name, so a document type is found in one of them at
  // most and its index in the other stays -1.
  lines.push_back("standard photo");
  lines.push_back("mono mono_photo");
  return Text(lines);
}

class IndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_ = Pool_Create(host_.Services().allocate, host_.Services().free);
    const QCE_SERVICES& s = host_.Services();
    // Filled by position, so the order must match the members of QCE_TEXT_SERVICES.
    text_ = {s.compare_n_characters, s.compare_texts, s.text_to_integer, s.copy_text, s.compare_memory, s.text_length};
    QCE_SetError(0);
  }
  void TearDown() override {
    QCE_SetError(0);
    Pool_Destroy(pool_);
  }
  QCE_INDEX* Parse(const std::string& text) {
    // The size counts the zero byte that c_str() puts after the text.
    return Index_Parse(text.c_str(), static_cast<int32_t>(text.size() + 1), &text_, pool_);
  }

  EngineHost host_;
  QCE_POOL* pool_ = nullptr;
  QCE_TEXT_SERVICES text_;
};

TEST_F(IndexTest, RowsReadEveryColumn) {
  // The values stand in header order. The name photo appears under both media and DocType and is
  // looked up in a different list for each.
  QCE_INDEX* index = Parse(Index({"100 5 200 201 202 203 300 310 12 s4 ordered photo 720 360 photo 2 34 90 95 80 85",
                                  "\t 1   2 3\t4 5 6 7 8 0 m h2 plain 1 2 mono_photo 0 1 100 100 100 100 "}));
  ASSERT_NE(index, nullptr);
  ASSERT_EQ(index->count, 2);
  const QCE_INDEX_ROW& a = index->rows[0];
  EXPECT_EQ(a.cmm_id, 100);
  EXPECT_EQ(a.ink_id, 5);
  EXPECT_EQ(a.c_smb_id, 200);
  EXPECT_EQ(a.m_smb_id, 201);
  EXPECT_EQ(a.smb_id, 202);
  EXPECT_EQ(a.b_smb_id, 203);
  EXPECT_EQ(a.ubec_dither, 300);
  EXPECT_EQ(a.ubec_vinfo, 310);
  EXPECT_STREQ(a.ink_set, "12");
  EXPECT_STREQ(a.micro, "s4");
  EXPECT_EQ(a.halftone, 3);
  EXPECT_EQ(a.media, 1);
  EXPECT_EQ(a.h_res, 720);
  EXPECT_EQ(a.v_res, 360);
  EXPECT_EQ(a.doc_color, 1);
  EXPECT_EQ(a.doc_mono, -1);
  EXPECT_EQ(a.sub_type, 2);
  EXPECT_EQ(a.out_bit, 34);
  EXPECT_EQ(a.c_dg0, 90);
  EXPECT_EQ(a.c_dg255, 95);
  EXPECT_EQ(a.m_dg0, 80);
  EXPECT_EQ(a.m_dg255, 85);
  // Blanks and tabs anywhere; the monochrome list only.
  const QCE_INDEX_ROW& b = index->rows[1];
  EXPECT_EQ(b.cmm_id, 1);
  EXPECT_EQ(b.ink_id, 2);
  EXPECT_EQ(b.halftone, 2);
  EXPECT_EQ(b.media, 0);
  EXPECT_EQ(b.doc_color, -1);
  EXPECT_EQ(b.doc_mono, 1);
  EXPECT_EQ(b.m_dg255, 100);
}

TEST_F(IndexTest, ColumnsInAnyOrderMissingOrUnknown) {
  // The value x falls under the unknown column extra and must still use up its place, or 100 would
  // not reach CMM-ID.
  QCE_INDEX* index = Parse(Index({"7 x 100 13a", "8"}, "plain", "OUT_BIT extra CMM-ID INK-ID"));
  ASSERT_NE(index, nullptr);
  ASSERT_EQ(index->count, 2);
  EXPECT_EQ(index->rows[0].out_bit, 7);
  EXPECT_EQ(index->rows[0].cmm_id, 100);
  EXPECT_EQ(index->rows[0].ink_id, -1);  // not a plain number
  EXPECT_EQ(index->rows[0].smb_id, -1);  // no such column
  EXPECT_STREQ(index->rows[0].ink_set, "");
  EXPECT_EQ(index->rows[0].halftone, -1);
  EXPECT_EQ(index->rows[0].doc_color, -1);
  EXPECT_EQ(index->rows[1].out_bit, 8);
  EXPECT_EQ(index->rows[1].cmm_id, -1);  // the line ends before the column
}

TEST_F(IndexTest, NumbersAndTexts) {
  // A number is digits and nothing else; a sign or a trailing letter gives -1. The text "-1"
  // therefore reads the same as an absent value.
  struct Case {
    const char* value;
    int32_t number;
  } cases[] = {{"-1", -1}, {"12a", -1}, {"+5", -1}, {"0", 0}, {"00042", 42},
               {"99999999999999999999", INT32_MAX}};  // saturates
  for (const Case& c : cases) {
    QCE_INDEX* index = Parse(Index({c.value}, "plain", "CMM-ID"));
    ASSERT_NE(index, nullptr) << c.value;
    EXPECT_EQ(index->rows[0].cmm_id, c.number) << c.value;
  }
  // A text of 31 characters is kept whole; one more leaves the field empty instead of cutting the
  // value.
  const std::string t31(31, 'a'), t32(32, 'b');
  QCE_INDEX* index = Parse(Index({t31 + " " + t32}, "plain", "ink_set Micro"));
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(std::string(index->rows[0].ink_set), t31);
  EXPECT_STREQ(index->rows[0].micro, "");
}

TEST_F(IndexTest, MediaListBaseAndContinuation) {
  // A leading 10 is the base of the numbering and not a name, so photo is 10 + 1, while a leading
  // 0 is an ordinary name at position 0. An @ at the line end, with or without a blank before it,
  // carries the list on to the next line, and counting continues: plain 0, photo 1, matte 2, gloss
  // 3.
  struct Case {
    const char* media;
    const char* value;
    int32_t expected;
  } cases[] = {
      {"10 plain photo", "plain", 10}, {"10 plain photo", "photo", 11}, {"plain photo", "photo", 1},
      {"0 plain", "0", 0},             {"0 plain", "plain", 1},         {"10 plain", "10", -1},
      {"plain photo@\r\nmatte", "matte", 2},
      {"plain photo @\r\nmatte@\r\ngloss", "gloss", 3},
  };
  for (const Case& c : cases) {
    QCE_INDEX* index = Parse(Index({c.value}, c.media, "media"));
    ASSERT_NE(index, nullptr) << c.media;
    EXPECT_EQ(index->rows[0].media, c.expected) << c.media << " / " << c.value;
  }
}

TEST_F(IndexTest, MarkerAndEmptyTable) {
  EXPECT_NE(Parse(Index({}, "plain", kHeader, "// with a blank")), nullptr);
  // Seventeen characters still make a marker line; the eighteen in the next text do not.
  EXPECT_NE(Parse(Index({}, "plain", kHeader, "//123456789012345")), nullptr);
  EXPECT_EQ(Parse(Index({}, "plain", kHeader, "//1234567890123456")), nullptr);
  // An index without data rows is valid and has count 0; it is not a failure.
  QCE_INDEX* empty = Parse(Index({}));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->count, 0);
  EXPECT_EQ(Index_Free(empty, pool_), 0);
  EXPECT_EQ(Index_Free(nullptr, pool_), kIndexErrFreeNull);
}

TEST_F(IndexTest, BrokenTexts) {
  std::string many_names;
  for (int i = 0; i < 64; ++i) many_names += "n" + std::to_string(i) + " ";
  std::string long_line(1023, 'x');
  std::vector<std::string> too_many_lines(514, "x");
  std::string lf_only = Index({"1"});
  // The first line end belongs to the comment line ahead of the marker, so line ends are checked
  // even in text that is otherwise skipped.
  lf_only.replace(lf_only.find("\r\n"), 2, "\n");
  std::string bare_cr = Index({"1"});
  bare_cr.replace(bare_cr.find("\r\n"), 2, "\rx");
  std::string unterminated = Index({"1"});
  // Cuts the CR LF that ends the monochrome list. A line without its end does not count, so the
  // error is the same as for a missing list.
  unterminated.resize(unterminated.size() - 2);
  // The 48 names take the values 2147483600 to 2147483647, the largest int32_t, so counting one
  // step further would overflow.
  std::string media_high = "2147483600";
  for (int i = 0; i < 48; ++i) media_high += " m" + std::to_string(i);
  std::string media_names = "0";
  for (int i = 0; i < 256; ++i) media_names += " m" + std::to_string(i);
  std::string doc_names;
  for (int i = 0; i < 36; ++i) doc_names += "d" + std::to_string(i) + " ";
  // Written out line by line because Index fixes the document lists; the 36 names stand in the
  // colour list.
  std::string many_docs = Text({"//", "x", "CMM-ID", "//", "h", "plain", doc_names, "mono"});
  std::string no_marker = Text({"a", "b", "CMM-ID", "1"});
  // 513 lines each: the marker as line 513, the end line as line 512.
  std::string marker_late = Text(std::vector<std::string>(512, "x")) + Text({"//"});
  std::string end_late = Text({"//", "x", "CMM-ID"}) + Text(std::vector<std::string>(508, "1")) + Text({"//", "h"});
  std::string lists_missing = Text({"//", "x", "CMM-ID", "1", "//", "h", "plain", "standard"});
  struct Case {
    const char* name;
    std::string text;
    int32_t last_error;
  } cases[] = {
      {"64 header names", Index({}, "plain", many_names), kIndexErrTooManyNames},
      {"64 names on a data line", Index({many_names}, "plain", "CMM-ID"), kIndexErrTooManyNames},
      {"header too long", Index({}, "plain", long_line), 0},
      {"data line too long", Index({long_line}, "plain", "CMM-ID"), 0},
      {"more than 513 lines", Text(too_many_lines), kIndexErrTooManyLines},
      {"bare LF", lf_only, 0},
      {"bare CR", bare_cr, 0},
      {"last line without CR LF", unterminated, kIndexErrDocNames},
      {"256 media names", Index({}, media_names), kIndexErrMediaNames},
      {"media values past the integer range", Index({}, media_high), kIndexErrMediaNames},
      {"36 document types", many_docs, kIndexErrDocNames},
      {"no marker", no_marker, 0},
      {"marker after line 512", marker_late, 0},
      {"end line after line 511", end_late, 0},
      {"monochrome list missing", lists_missing, kIndexErrDocNames},
  };
  for (const Case& c : cases) {
    // Some cases expect 0, a failure that records nothing, so a code left by the case before would
    // break them.
    QCE_SetError(0);
    EXPECT_EQ(Parse(c.text), nullptr) << c.name;
    EXPECT_EQ(QCE_GetLastError(nullptr), c.last_error) << c.name;
  }
}

TEST_F(IndexTest, TextEndsAtItsSizeOrItsZeroByte) {
  const std::string text = Index({"5"}, "plain", "CMM-ID");
  // Cut before the last CR LF: the last list line is no longer ended.
  EXPECT_EQ(Index_Parse(text.c_str(), static_cast<int32_t>(text.size() - 2), &text_, pool_), nullptr);
  EXPECT_NE(Index_Parse(text.c_str(), static_cast<int32_t>(text.size()), &text_, pool_), nullptr);
  // The bare LF in the junk would fail the parse if it were read, so success shows that the zero
  // byte ends the text before the given size does.
  std::string with_zero = text + std::string(1, '\0') + "junk\n";
  EXPECT_NE(Index_Parse(with_zero.c_str(), static_cast<int32_t>(with_zero.size()), &text_, pool_), nullptr);
  EXPECT_EQ(Index_Parse(nullptr, 10, &text_, pool_), nullptr);
}

TEST_F(IndexTest, WorkBuffersAreGivenBack) {
  QCE_INDEX* index = Parse(Index({"1", "2"}));
  ASSERT_NE(index, nullptr);
  int32_t blocks = 0;
  // Walks the pool's own block list, so a work buffer the parser had not returned would be counted
  // too.
  for (QCE_POOL_BLOCK* b = pool_->first; b; b = b->next) ++blocks;
  EXPECT_EQ(blocks, 2);  // the index and its rows
  // This text has a single "//" line and fails. Once the good index is freed the pool must be
  // empty, which shows that the failed parse left nothing behind either.
  EXPECT_EQ(Parse(Index({}, "plain", "", "no marker")), nullptr);
  EXPECT_EQ(Index_Free(index, pool_), 0);
  EXPECT_EQ(pool_->first, nullptr);
}

}  // namespace
