#include "core/params/param_ids.h"

const PARAM_ID_RANGE PARAM_ID_RANGE_TABLE[kParamIdRangeCount] = {
    {0x100, 0x135}, {0x200, 0x212}, {0x300, 0x338}, {0x400, 0x428}, {0x500, 0x516},
    {0x600, 0x660}, {0x700, 0x718}, {0x800, 0x80A}, {0x900, 0x92C},
};

// Public id = group * 100 + index, except 0x31C (322) and 0x622 (622), which
// older hosts know by those numbers.
const LEGACY_PARAM_ID LEGACY_PARAM_ID_TABLE[kLegacyParamIdCount] = {
    {100, 0x100}, {101, 0x101}, {102, 0x102}, {103, 0x103},
    {200, 0x200}, {201, 0x201}, {202, 0x202}, {203, 0x203}, {204, 0x204}, {205, 0x205},
    {206, 0x206}, {207, 0x207}, {208, 0x208},
    {300, 0x300}, {301, 0x301}, {302, 0x302}, {303, 0x303}, {304, 0x304}, {305, 0x305},
    {306, 0x306}, {307, 0x307}, {308, 0x308}, {309, 0x309}, {310, 0x30A}, {311, 0x30B},
    {312, 0x30C}, {313, 0x30D}, {314, 0x30E}, {322, 0x31C},
    {400, 0x400}, {401, 0x401}, {402, 0x402}, {403, 0x403}, {404, 0x404}, {405, 0x405},
    {406, 0x406}, {407, 0x407}, {408, 0x408}, {409, 0x409}, {410, 0x40A}, {411, 0x40B},
    {412, 0x40C}, {413, 0x40D}, {414, 0x40E}, {415, 0x40F}, {416, 0x410}, {417, 0x411},
    {418, 0x412}, {419, 0x413},
    {500, 0x500}, {501, 0x501}, {502, 0x502}, {503, 0x503}, {504, 0x504}, {505, 0x505},
    {506, 0x506}, {507, 0x507}, {508, 0x508}, {509, 0x509}, {510, 0x50A}, {511, 0x50B},
    {600, 0x600}, {601, 0x601}, {602, 0x602}, {603, 0x603}, {604, 0x604}, {605, 0x605},
    {606, 0x606}, {607, 0x607}, {608, 0x608}, {609, 0x609}, {610, 0x60A}, {611, 0x60B},
    {612, 0x60C}, {613, 0x60D}, {614, 0x60E}, {615, 0x60F}, {616, 0x610}, {617, 0x611},
    {618, 0x612}, {619, 0x613}, {620, 0x614}, {621, 0x615}, {622, 0x622},
    {700, 0x700}, {701, 0x701}, {702, 0x702}, {703, 0x703}, {704, 0x704}, {705, 0x705},
    {706, 0x706}, {707, 0x707}, {708, 0x708}, {709, 0x709}, {710, 0x70A}, {711, 0x70B},
    {712, 0x70C}, {713, 0x70D}, {714, 0x70E}, {715, 0x70F}, {716, 0x710}, {717, 0x711},
    {800, 0x800}, {801, 0x801}, {802, 0x802}, {803, 0x803}, {804, 0x804}, {805, 0x805},
    {806, 0x806}, {807, 0x807}, {808, 0x808}, {809, 0x809}, {810, 0x80A},
};

int32_t LookupLegacyPublicId(int32_t internal_id) {
  int32_t low = 0;
  int32_t high = kLegacyParamIdCount - 1;
  while (low < high) {
    int32_t middle = (low + high) / 2;
    int32_t key = LEGACY_PARAM_ID_TABLE[middle].internal_id;
    if (key < internal_id) {
      low = middle + 1;
    } else if (key > internal_id) {
      high = middle - 1;
    } else {
      return LEGACY_PARAM_ID_TABLE[middle].public_id;
    }
  }
  return LEGACY_PARAM_ID_TABLE[low].internal_id == internal_id ? LEGACY_PARAM_ID_TABLE[low].public_id
                                                                : kNoPublicId;
}

int32_t ResolvePublicId(int32_t declared_public_id, int32_t internal_id) {
  return declared_public_id == kPublicIdFromLegacyTable ? LookupLegacyPublicId(internal_id)
                                                        : declared_public_id;
}
