// The halftone resources of s4: the two dot-size resources, the blue-noise
// threshold matrix, the per-ink matrix-id table and the matrix origins.
//
// Dot sizes. Full scale 4080 and 256 level rows. An ink value v lays the ink
// amount 16 v / 255 of a large dot per pixel, in units of the nominal dot
// values (small 4, medium 8, large 16): in 1/4080 of full coverage that is
// small x 4 + medium x 8 + large x 16 = 256 v exactly. `photo` goes from
// small dots alone (v up to 63) through small and medium filling every
// pixel (64..127) to medium and large filling every pixel (128..255), so
// the amount grows in proportion to v with integer coverages. `draft` has
// one dot size, placed on 16 v of every 4080 pixels.
//
// Threshold matrix. 128 x 128, made by the void-and-cluster method: the
// energy of a pixel is the sum, over the set pixels, of a Gaussian of their
// toroidal distance (sigma 1.5, integer weights out to 6 pixels); a random
// pattern of one tenth set pixels is relaxed by moving the tightest cluster
// (the set pixel of highest energy) into the largest void (the free pixel
// of lowest energy) until the move would return it; the set pixels are then
// ranked by removing tightest clusters one by one, and the free pixels by
// filling largest voids one by one. A pixel of rank r gets the threshold
// r x 4080 / 16384 (0..4079), so a level L prints on L / 4080 of the
// pixels. Each ink uses the matrix from its own origin.
//
// The table-export rows use the same thresholds in the tiled form: 4 x 4
// tiles, row by row, each holding its thresholds ascending in the low 12
// bits and the rank of each position in the high 4 bits, no shift; their
// origins differ in x only (y is 0 for every ink).
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "tools/resgen/s4_engine_ids.h"
#include "tools/writers/halftone_res_builder.h"

namespace resgen {
namespace {

constexpr int32_t kSide = kS4MatrixSide;
constexpr int32_t kCells = kSide * kSide;
constexpr int32_t kRadius = 6;
constexpr double kSigma = 1.5;
constexpr int32_t kCodes[] = {1, 2, 3, 0};  // the ink set's inks

int32_t PhotoAmount(int32_t dot, int32_t v) {
  if (v <= 63) return dot == 0 ? 64 * v : 0;
  if (v <= 127) {
    const int32_t medium = 64 * v - 4080;
    return dot == 0 ? 4080 - medium : dot == 1 ? medium : 0;
  }
  const int32_t large = 32 * v - 4080;
  return dot == 0 ? 0 : dot == 1 ? 4080 - large : large;
}

int32_t DraftAmount(int32_t, int32_t v) { return 16 * v; }

// The void-and-cluster ranks of a kSide x kSide torus.
class VoidAndCluster {
 public:
  VoidAndCluster() : set_(kCells, 0), energy_(kCells, 0) {
    for (int32_t dy = -kRadius; dy <= kRadius; ++dy)
      for (int32_t dx = -kRadius; dx <= kRadius; ++dx)
        weight_[dy + kRadius][dx + kRadius] =
            static_cast<int64_t>(std::lround(std::exp(-(dx * dx + dy * dy) / (2 * kSigma * kSigma)) * (1 << 20)));
  }

  std::vector<int32_t> Ranks() {
    // A fixed-seed linear congruential generator: the same pattern everywhere.
    uint64_t seed = 0x5EED;
    int32_t ones = 0;
    while (ones < kCells / 10) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      const int32_t p = static_cast<int32_t>((seed >> 33) % kCells);
      if (set_[p]) continue;
      Flip(p);
      ++ones;
    }
    // Converges in far fewer moves than there are pixels; the cap only
    // guards the build against a pattern that would cycle.
    for (int32_t move = 0; move < kCells; ++move) {
      const int32_t cluster = Extreme(1, true);
      Flip(cluster);
      const int32_t hole = Extreme(0, false);
      if (hole == cluster) {
        Flip(cluster);
        break;
      }
      Flip(hole);
    }
    const std::vector<uint8_t> prototype = set_;
    const std::vector<int64_t> prototype_energy = energy_;
    std::vector<int32_t> rank(kCells, 0);
    for (int32_t r = ones - 1; r >= 0; --r) {
      const int32_t p = Extreme(1, true);
      Flip(p);
      rank[p] = r;
    }
    set_ = prototype;
    energy_ = prototype_energy;
    for (int32_t r = ones; r < kCells; ++r) {
      const int32_t p = Extreme(0, false);
      Flip(p);
      rank[p] = r;
    }
    return rank;
  }

 private:
  void Flip(int32_t p) {
    const int64_t sign = set_[p] ? -1 : 1;
    set_[p] ^= 1;
    const int32_t px = p % kSide;
    const int32_t py = p / kSide;
    for (int32_t dy = -kRadius; dy <= kRadius; ++dy) {
      const int32_t y = (py + dy + kSide) % kSide;
      for (int32_t dx = -kRadius; dx <= kRadius; ++dx)
        energy_[y * kSide + (px + dx + kSide) % kSide] += sign * weight_[dy + kRadius][dx + kRadius];
    }
  }

  // The first pixel of that state with the highest (or lowest) energy.
  int32_t Extreme(uint8_t state, bool highest) const {
    int32_t best = -1;
    for (int32_t p = 0; p < kCells; ++p) {
      if (set_[p] != state) continue;
      if (best < 0 || (highest ? energy_[p] > energy_[best] : energy_[p] < energy_[best])) best = p;
    }
    return best;
  }

  std::vector<uint8_t> set_;
  std::vector<int64_t> energy_;
  int64_t weight_[2 * kRadius + 1][2 * kRadius + 1];
};

}  // namespace

const std::vector<uint16_t>& S4BlueNoiseThresholds() {
  static const std::vector<uint16_t> thresholds = [] {
    std::vector<uint16_t> t;
    for (int32_t r : VoidAndCluster().Ranks()) t.push_back(static_cast<uint16_t>(r * 4080 / kCells));
    return t;
  }();
  return thresholds;
}

std::vector<uint8_t> S4DotResource(int32_t bits) {
  htres::Smb smb;
  smb.rows = 256;
  for (int32_t code : kCodes) {
    smb.inks.push_back(bits == 2 ? htres::SmbInkOf(code, {40, 80, 160}, smb.rows, PhotoAmount)
                                 : htres::SmbInkOf(code, {160}, smb.rows, DraftAmount));
    smb.inks.back().dg0 = smb.inks.back().dg255 = kS4DoubleGamma;
  }
  return htres::SmbResource(smb);
}

std::vector<std::pair<int32_t, std::vector<uint8_t>>> S4HalftoneResources() {
  htres::PlainMatrix m;
  m.width = m.height = kSide;
  m.thresholds = S4BlueNoiseThresholds();
  // Per ink column an origin a quarter or half of the matrix apart.
  const std::vector<std::array<uint8_t, 6>> origins = {
      {0, 1, 0, 0, 1, 0}, {1, 2, 0, 1, 4, 0}, {1, 4, 0, 1, 2, 0}, {3, 4, 0, 3, 4, 0}};
  htres::TiledMatrix tiled;
  tiled.width = tiled.height = kSide;
  tiled.tile_width = tiled.tile_height = kS4TileSide;
  tiled.entries = kS4TileSide * kS4TileSide;
  for (int32_t ty = 0; ty < kSide; ty += kS4TileSide)
    for (int32_t tx = 0; tx < kSide; tx += kS4TileSide) {
      std::vector<uint16_t> by_position;
      for (int32_t y = ty; y < ty + kS4TileSide; ++y)
        for (int32_t x = tx; x < tx + kS4TileSide; ++x) by_position.push_back(m.thresholds[y * kSide + x]);
      for (uint16_t e : htres::TileEntries(by_position)) tiled.tiles.push_back(e);
    }
  const std::vector<std::array<uint8_t, 6>> x_origins = {
      {0, 1, 0, 0, 1, 0}, {1, 4, 0, 0, 1, 0}, {1, 2, 0, 0, 1, 0}, {3, 4, 0, 0, 1, 0}};
  return {
      {kS4DotPhotoId, S4DotResource(2)},
      {kS4DotDraftId, S4DotResource(1)},
      {kS4DitherIdsId, htres::DitherIds({std::vector<uint16_t>(4, static_cast<uint16_t>(kS4MatrixId))})},
      {kS4MatrixId, htres::PlainMatrixResource(m)},
      {kS4OriginsId, htres::OriginTable(origins)},
      {kS4TiledDitherIdsId,
       htres::DitherIds({std::vector<uint16_t>(4, static_cast<uint16_t>(kS4TiledMatrixId))})},
      {kS4TiledMatrixId, htres::TiledMatrixResource(tiled)},
      {kS4TiledOriginsId, htres::OriginTable(x_origins)},
  };
}

}  // namespace resgen
