// The full microweave engine driven through the MW_ operations over a
// resource from the key-256 writer: pages of random dots in, the printer
// stream out, and that stream decoded back through the head's geometry.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tests/support/print_stream_decoder.h"
#include "tests/weave/weave_fixture.h"
#include "tools/writers/weave_writer.h"
#include "weave/mw_engine.h"

namespace weave_test {

// The halftone ink codes of the sample weave's four inks, in page order.
inline const std::vector<uint8_t> kS4Inks = {1, 2, 3, 0};

// One page: per ink, lines x h_size bytes.
struct Page {
  int32_t h_size = 0;
  int32_t lines = 0;
  int32_t bits = 2;
  std::vector<std::vector<uint8_t>> planes;
};

// Random dots; a line is white with the given chance (in percent), and
// every `gap_every` lines a run of `gap` white lines follows.
Page RandomPage(uint32_t seed, int32_t inks, int32_t h_size, int32_t lines, int32_t bits, int32_t white_percent = 10,
                int32_t gap_every = 0, int32_t gap = 0);

class FullRig {
 public:
  explicit FullRig(const weave_writer::Resource& resource);
  ~FullRig() { EndJob(); }
  FullRig(const FullRig&) = delete;
  FullRig& operator=(const FullRig&) = delete;

  ResourceServer& server() { return server_; }
  Recorder& recorder() { return recorder_; }
  MW_SERVICES* services() { return server_.Mutable(); }
  void*& engine() { return engine_; }

  int32_t StartJob(int32_t h_size, int32_t length, int32_t inks, int32_t instruction = 0, int32_t paper_source = 0);
  int32_t StartPage(const std::vector<uint8_t>& inks, int32_t leftoffset = 0);
  // Sends the page's lines, `per_call` at a time (1 or 2), from line
  // `first` on.
  int32_t Draw(const Page& page, int32_t per_call = 1, int32_t first = 0);
  void EndJob();
  // The whole job of one page: start, draw, end; the first failing status.
  int32_t Print(const Page& page, const std::vector<uint8_t>& inks, int32_t per_call = 1, int32_t leftoffset = 0);

  // A decoder for the resource's head and the page's size.
  kolo_test::PrintStreamDecoder Decoder(const Page& page, const std::vector<uint8_t>& inks) const;

 private:
  weave_writer::Resource resource_;
  ResourceServer server_;
  Recorder recorder_;
  MW_RASTER_OUT out_;
  MW_IDENTIFIER identifier_ = {0, 0};
  MW_PRINTDATA_INFO info_ = {};
  uint8_t shift_[32] = {};
  MW_OPTION option_ = {};
  MW_VALUE value_ = {};
  void* engine_ = nullptr;
};

}  // namespace weave_test
