#include "kolo-print/band_reader.h"

#include <algorithm>
#include <exception>
#include <new>
#include <system_error>

namespace kolo_print {

BandReader::~BandReader() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool BandReader::Start(std::string* error) {
  try {
    thread_ = std::thread(&BandReader::Read, this);
  } catch (const std::system_error& e) {
    *error = std::string("cannot start a thread to read the input: ") + e.what();
    return false;
  }
  return true;
}

BandReader::Slot* BandReader::FreeSlot() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Two slots: one the host holds, one the reader fills.
  changed_.wait(lock, [this] { return stop_ || ready_ + (held_ ? 1 : 0) < 2; });
  return stop_ ? nullptr : &slots_[tail_];
}

void BandReader::Publish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++ready_;
    tail_ ^= 1;
  }
  changed_.notify_all();
}

// The reader's thread: every page's format, then its bands, then the end
// of the document or why the reading failed.
void BandReader::Read() {
  Slot* slot = nullptr;
  try {
    for (;;) {
      if ((slot = FreeSlot()) == nullptr) return;
      if (!source_->NextPage(&slot->page, &slot->error)) {
        slot->kind = slot->error.empty() ? Slot::kEnd : Slot::kFailed;
        Publish();
        return;
      }
      slot->kind = Slot::kPage;
      const PageFormat page = slot->page;
      Publish();
      slot = nullptr;
      const size_t stride = static_cast<size_t>(page.RowBytes());
      for (int32_t top = 0; top < page.height; top += band_lines_) {
        const int32_t lines = std::min(band_lines_, page.height - top);
        if ((slot = FreeSlot()) == nullptr) return;
        slot->rows.resize(stride * static_cast<size_t>(lines));
        if (!source_->ReadRows(lines, slot->rows.data(), stride, &slot->error)) {
          slot->kind = Slot::kFailed;
          Publish();
          return;
        }
        slot->kind = Slot::kBand;
        slot->band = Band{slot->rows.data(), stride, top, lines};
        Publish();
        slot = nullptr;
      }
    }
  } catch (const std::exception& e) {
    // The host waits for a slot: it learns why there is none.
    if (slot == nullptr && (slot = FreeSlot()) == nullptr) return;
    slot->kind = Slot::kFailed;
    slot->error = dynamic_cast<const std::bad_alloc*>(&e) != nullptr ? "out of memory" : e.what();
    Publish();
  }
}

BandReader::Slot& BandReader::Take() {
  std::unique_lock<std::mutex> lock(mutex_);
  Slot& held = slots_[head_];
  // After the last slot there is nothing more: it answers every call.
  if (held_ && (held.kind == Slot::kEnd || held.kind == Slot::kFailed)) return held;
  if (held_) {
    // The host is done with the band it held: the reader may fill it.
    held_ = false;
    head_ ^= 1;
    changed_.notify_all();
  }
  changed_.wait(lock, [this] { return ready_ > 0; });
  --ready_;
  held_ = true;
  return slots_[head_];
}

bool BandReader::NextPage(PageFormat* page, std::string* error) {
  const Slot& slot = Take();
  switch (slot.kind) {
    case Slot::kPage:
      *page = slot.page;
      return true;
    case Slot::kEnd:
      error->clear();
      return false;
    case Slot::kFailed:
      *error = slot.error;
      return false;
    case Slot::kBand:
      break;
  }
  *error = "a page was left before its last band";
  return false;
}

bool BandReader::NextBand(Band* band, std::string* error) {
  const Slot& slot = Take();
  switch (slot.kind) {
    case Slot::kBand:
      *band = slot.band;
      return true;
    case Slot::kFailed:
      *error = slot.error;
      return false;
    case Slot::kPage:
    case Slot::kEnd:
      break;
  }
  *error = "the page has no more bands";
  return false;
}

}  // namespace kolo_print
