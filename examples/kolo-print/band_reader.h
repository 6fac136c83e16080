// Reads the bands of a document on a thread of its own, one band ahead of
// the core. KOLO_BandOut reads a band only until it returns, so a host may
// fill the next band while the core works on this one:
//
//   reader thread:  [read band 1][read band 2]      [read band 3] ...
//   host thread:                 [BandOut band 1   ][BandOut band 2   ] ...
//
// Two buffers take turns: the reader fills one while the host hands the
// other to the core, so at most two bands are in memory and the reader
// waits when it is two bands ahead. Pages follow each other the same way:
// the next page's header is read while the core ends the current page.
//
//   BandReader reader(&source, 128);
//   reader.Start(&error);
//   for (PageFormat page; reader.NextPage(&page, &error);) {
//     KOLO_StartPage(...);
//     for (BandReader::Band band; ...; ) {
//       reader.NextBand(&band, &error);   // waits for the band
//       KOLO_BandOut(...band.rows...);    // the band stays valid until the
//     }                                   // next NextBand or NextPage
//     KOLO_EndPage(...);
//   }
//   // error empty: the document ended; otherwise why the reading failed
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kolo-print/page_source.h"

namespace kolo_print {

class BandReader {
 public:
  struct Band {
    const uint8_t* rows = nullptr;
    size_t stride = 0;  // bytes from one row to the next
    int32_t top = 0;    // the band's first row on the page
    int32_t lines = 0;
  };

  // Bands of `band_lines` lines (the last of a page may be shorter).
  BandReader(PageSource* source, int32_t band_lines) : source_(source), band_lines_(band_lines) {}
  // Stops the reader after the read it is in.
  ~BandReader();
  BandReader(const BandReader&) = delete;
  BandReader& operator=(const BandReader&) = delete;

  // Starts the reader's thread; false when no thread can be started.
  bool Start(std::string* error);
  // Waits for the next page. False at the end of the document with `error`
  // empty, or with the reason the reading failed.
  bool NextPage(PageFormat* page, std::string* error);
  // Waits for the current page's next band; false with the reason the
  // reading failed. Its rows stay valid until the next call of either.
  bool NextBand(Band* band, std::string* error);

 private:
  struct Slot {
    enum Kind { kPage, kBand, kEnd, kFailed } kind = kEnd;
    PageFormat page;           // kPage
    std::vector<uint8_t> rows;  // kBand: `band.lines` rows
    Band band;
    std::string error;         // kFailed
  };

  void Read();
  // Waits for a free slot; null once the reader is stopped.
  Slot* FreeSlot();
  void Publish();
  // The next slot the reader published, after the one the host held.
  Slot& Take();

  PageSource* source_;
  int32_t band_lines_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Slot slots_[2];
  size_t head_ = 0;     // the slot the host takes or holds next
  size_t tail_ = 0;     // the slot the reader fills next
  int32_t ready_ = 0;   // slots filled and not yet taken
  bool held_ = false;   // the host holds slots_[head_]
  bool stop_ = false;
};

}  // namespace kolo_print
