// The band reader kolo-print reads its input with: every band of every
// page in order, read on a thread of its own while the host holds the band
// before, never more than two bands in memory, a band the host holds left
// as it is, and a failure or an early end handed over without a hang.
// Under ThreadSanitizer too (label tsan).
#include "kolo-print/band_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using kolo_print::BandReader;
using kolo_print::PageFormat;

constexpr auto kPatience = std::chrono::seconds(20);

// Pages of 2 x height pixels of RGB; each byte tells its page, row and
// place. Counts its reads and may hold a read until the test lets it go.
class FakePages : public kolo_print::PageSource {
 public:
  explicit FakePages(std::vector<int32_t> heights) : heights_(std::move(heights)) {}

  bool NextPage(PageFormat* format, std::string* error) override {
    error->clear();
    if (page_ + 1 == fail_header_) {
      *error = "page " + std::to_string(page_ + 1) + " is broken";
      return false;
    }
    if (++page_ > static_cast<int32_t>(heights_.size())) return false;
    *format = PageFormat{};
    format->width = 2;
    format->height = heights_[static_cast<size_t>(page_ - 1)];
    row_ = 0;
    return true;
  }

  bool ReadRows(int32_t lines, uint8_t* out, size_t stride, std::string* error) override {
    std::unique_lock<std::mutex> lock(mutex_);
    reader_ = std::this_thread::get_id();
    ++reads_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return reads_ <= allowed_reads_; });
    for (int32_t y = 0; y < lines; ++y, ++row_)
      for (size_t i = 0; i < 6; ++i) out[static_cast<size_t>(y) * stride + i] = Byte(page_, row_, i);
    if (page_ == fail_rows_) {
      *error = "rows of page " + std::to_string(page_) + " are missing";
      return false;
    }
    return true;
  }

  static uint8_t Byte(int32_t page, int32_t row, size_t i) { return static_cast<uint8_t>(page * 64 + row * 6 + i); }

  // Reads beyond `n` wait until it is raised.
  void AllowReads(int32_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    allowed_reads_ = n;
    changed_.notify_all();
  }
  // Waits until `n` reads have started.
  bool WaitForReads(int32_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return reads_ >= n; });
  }
  int32_t Reads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reads_;
  }
  std::thread::id Reader() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reader_;
  }
  int32_t fail_header_ = 0;  // the page whose start fails
  int32_t fail_rows_ = 0;    // the page whose rows fail

 private:
  std::vector<int32_t> heights_;
  int32_t page_ = 0;
  int32_t row_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  int32_t reads_ = 0;
  int32_t allowed_reads_ = 1 << 30;
  std::thread::id reader_;
};

TEST(BandReaderTest, HandsOverEveryBandOfEveryPageInOrder) {
  FakePages pages({5, 1, 4});
  BandReader reader(&pages, 2);
  std::string error;
  ASSERT_TRUE(reader.Start(&error)) << error;
  PageFormat page;
  for (int32_t p = 1; p <= 3; ++p) {
    ASSERT_TRUE(reader.NextPage(&page, &error)) << error;
    ASSERT_EQ(page.height, p == 1 ? 5 : p == 2 ? 1 : 4);
    for (int32_t top = 0; top < page.height; top += 2) {
      BandReader::Band band;
      ASSERT_TRUE(reader.NextBand(&band, &error)) << error;
      EXPECT_EQ(band.top, top);
      EXPECT_EQ(band.lines, std::min(2, page.height - top));
      EXPECT_EQ(band.stride, 6u);
      for (int32_t y = 0; y < band.lines; ++y)
        for (size_t i = 0; i < 6; ++i)
          ASSERT_EQ(band.rows[static_cast<size_t>(y) * 6 + i], FakePages::Byte(p, top + y, i))
              << "page " << p << " row " << top + y;
    }
  }
  EXPECT_FALSE(reader.NextPage(&page, &error));
  EXPECT_EQ(error, "");
  // The end answers again; there are no more bands.
  EXPECT_FALSE(reader.NextPage(&page, &error));
  EXPECT_EQ(error, "");
  BandReader::Band band;
  EXPECT_FALSE(reader.NextBand(&band, &error));
  EXPECT_NE(error, "");
  EXPECT_NE(pages.Reader(), std::this_thread::get_id());
}

// While the host holds band 1 (as during KOLO_BandOut), band 2 is read
// into the other buffer and band 1 stays as it was; band 3 waits until
// band 1 is given back.
TEST(BandReaderTest, ReadsTheNextBandWhileTheHostHoldsOne) {
  FakePages pages({12});
  BandReader reader(&pages, 3);
  std::string error;
  ASSERT_TRUE(reader.Start(&error)) << error;
  PageFormat page;
  ASSERT_TRUE(reader.NextPage(&page, &error)) << error;
  BandReader::Band first;
  ASSERT_TRUE(reader.NextBand(&first, &error)) << error;
  ASSERT_TRUE(pages.WaitForReads(2));
  // Time for a third read, which must not come while band 1 is held.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(pages.Reads(), 2);
  for (int32_t y = 0; y < 3; ++y)
    for (size_t i = 0; i < 6; ++i) ASSERT_EQ(first.rows[static_cast<size_t>(y) * 6 + i], FakePages::Byte(1, y, i));
  BandReader::Band second;
  ASSERT_TRUE(reader.NextBand(&second, &error)) << error;
  EXPECT_EQ(second.top, 3);
  EXPECT_NE(second.rows, first.rows);
  EXPECT_EQ(second.rows[0], FakePages::Byte(1, 3, 0));
  ASSERT_TRUE(pages.WaitForReads(3));
}

TEST(BandReaderTest, HandsOverAFailureAndEndsEarlyWithoutWaiting) {
  for (const int32_t fail_page : {1, 2}) {
    SCOPED_TRACE("page " + std::to_string(fail_page));
    FakePages pages({4, 4});
    (fail_page == 2 ? pages.fail_header_ : pages.fail_rows_) = fail_page;
    BandReader reader(&pages, 4);
    std::string error;
    ASSERT_TRUE(reader.Start(&error)) << error;
    PageFormat page;
    BandReader::Band band;
    if (fail_page == 2) {
      ASSERT_TRUE(reader.NextPage(&page, &error)) << error;
      ASSERT_TRUE(reader.NextBand(&band, &error)) << error;
      EXPECT_FALSE(reader.NextPage(&page, &error));
      EXPECT_EQ(error, "page 2 is broken");
    } else {
      ASSERT_TRUE(reader.NextPage(&page, &error)) << error;
      EXPECT_FALSE(reader.NextBand(&band, &error));
      EXPECT_EQ(error, "rows of page 1 are missing");
      // It stays failed.
      EXPECT_FALSE(reader.NextBand(&band, &error));
      EXPECT_EQ(error, "rows of page 1 are missing");
    }
  }
  // A host that stops after its first band: the reader, waiting for a
  // free buffer or held in a read, ends with it.
  for (const bool held_in_read : {false, true}) {
    FakePages pages({1000});
    {
      BandReader reader(&pages, 1);
      std::string error;
      ASSERT_TRUE(reader.Start(&error)) << error;
      PageFormat page;
      BandReader::Band band;
      ASSERT_TRUE(reader.NextPage(&page, &error)) << error;
      ASSERT_TRUE(reader.NextBand(&band, &error)) << error;
      if (held_in_read) {
        pages.AllowReads(2);
        ASSERT_TRUE(reader.NextBand(&band, &error)) << error;
        ASSERT_TRUE(pages.WaitForReads(3));
        pages.AllowReads(1 << 30);
      }
    }
    EXPECT_LE(pages.Reads(), 3);
  }
}

}  // namespace
