// The object behind the colour-table interface. Its operations raise
// CtabError with a CTAB status; the interface functions catch it.
#pragma once

#include <cstdint>
#include <vector>

#include "tone/ctab/ctab.h"

class CColorTableFile;

struct CtabError {
  int32_t code;
};

// One output channel of the table, in table order.
struct CtabChannelEntry {
  uint8_t id;
  uint8_t position;
  CTAB_CHANNEL_CALLBACK callback;
};

class CColorTableObject {
 public:
  // Loads the table and builds the channel map from its channel ids.
  void Create(int32_t length, const uint8_t* table, void* owner);
  void Clear();

  uint32_t PropertySize(int32_t property) const;
  void GetProperty(int32_t property, int32_t* length, uint8_t* buffer) const;
  void CheckPropertyLength(int32_t property, int32_t length, const uint8_t* data) const;
  void SetProperty(int32_t property, int32_t key, int32_t length, const uint8_t* data);
  void Execute(int32_t flags);

 private:
  // Unpacks and parses table bytes into file; CTAB_ERR_TABLE when they do
  // not, CTAB_ERR_MEMORY when memory runs out.
  static void ParseTable(const uint8_t* bytes, uint32_t length, CColorTableFile& file);
  void LoadTable(int32_t length, const uint8_t* table, CColorTableFile& file);
  void ReplaceTable(int32_t length, const uint8_t* table);
  static void CheckExecuteFlags(int32_t flags);
  void ParseInput(CColorTableFile& file) const;
  void RunProfilePass(CColorTableFile& file) const;
  void RunCallbackPass(CColorTableFile& file) const;
  void SerialiseResult(CColorTableFile& file);
  void PackResult();

  std::vector<uint8_t> input_;
  std::vector<uint8_t> result_;
  std::vector<uint8_t> profile_;
  uint32_t channel_count_ = 0;
  uint32_t input_count_ = 0;
  uint8_t no_pack_ = 0;
  std::vector<CtabChannelEntry> channels_;
  void* owner_ = nullptr;
};
