/*
 * Adjusts a colour table so that each grid node holds the table's own output at the node's
 * profile-converted coordinates. CTableGrid drives the pass: it copies the axes and LUT out of the
 * file, has CProfileConverter turn the coordinates into one row of samples for the bound runner,
 * interpolates the old values at the converted places and writes the rounded results back. Each
 * step fills the members that the next one reads, so their order is fixed. The file is modified
 * only in the last step, and the runner is the only state shared between passes.
 */
#include "tone/ctab/profile_pass.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "tone/ctab/color_table_file.h"
#include "tone/ctab/tetra_interpolator.h"

namespace {

// Stands in for the colour-matching module until it is wired in: no row is
// converted, so no table is adjusted through a profile.
int32_t RefuseProfileRow(const ProfileRowJob&) { return -1; }

// Atomic, so that binding a runner while another thread converts is no data race: a conversion
// loads the pointer once and uses either the old or the new runner.
std::atomic<ProfileRowRunner> bound_runner{RefuseProfileRow};

// The transform's flags word and precision for the pass.
constexpr int32_t kTransformFlags = 2;

// Adds a half and cuts off the fraction, so 2.4 gives 2 and 2.5 gives 3. The negated comparisons
// also catch NaN, which becomes INT32_MIN, and results beyond the range are clamped before the
// cast, which would be undefined for them.
int32_t RoundToInt(double v) {
  const double r = std::trunc(v + 0.5);
  if (!(r > INT32_MIN)) return INT32_MIN;
  if (!(r < INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(r);
}

}  // namespace

void BindProfileRowRunner(ProfileRowRunner runner) { bound_runner.store(runner ? runner : RefuseProfileRow); }

// ---- CProfileConverter ------------------------------------------------------------

bool CProfileConverter::SetProfile(const uint8_t* profile, uint32_t length) {
  if (profile == nullptr || length == 0) return false;
  profile_.assign(profile, profile + length);
  profile_count_ = 1;
  return true;
}

bool CProfileConverter::SetChannelLayout(uint32_t inputs, int32_t sample_code) {
  if ((inputs != 3 && inputs != 4) || (sample_code != 1 && sample_code != 2)) return false;
  static constexpr int32_t kTypes[2][2] = {{0, 4}, {9, 11}};  // [4 channels][16-bit]
  channels_ = static_cast<int32_t>(inputs);
  sample_code_ = sample_code;
  // Both types are the same because the converted samples go back in as coordinates on the same
  // axes. Three inputs with sample code 2 give type 4, four inputs with code 1 give type 9.
  in_type_ = out_type_ = kTypes[inputs == 4][sample_code == 2];
  return true;
}

int32_t CProfileConverter::Convert(std::vector<int32_t>& coordinates, uint32_t nodes) const {
  if (profile_count_ != 1 || profile_.empty()) return CTableGrid::kErrConvert;
  const uint64_t samples = static_cast<uint64_t>(nodes) * channels_;
  // Rows are as wide as 16-bit samples whatever the sample size.
  const uint64_t row_bytes = samples * 2;
  // The job carries the row size in 32 bits, so larger rows are refused. 4913 nodes of 3 channels
  // are 14739 samples and a row of 29478 bytes.
  if (coordinates.size() < samples || row_bytes > UINT32_MAX) return CTableGrid::kErrConvert;
  std::vector<uint8_t> source;
  std::vector<uint8_t> destination;
  try {
    source.assign(static_cast<size_t>(row_bytes), 0);
    destination.assign(static_cast<size_t>(row_bytes), 0);
  } catch (const std::bad_alloc&) {
    return CTableGrid::kErrMemory;
  }
  const bool wide = sample_code_ == 2;
  // 16-bit samples are stored low byte first, so 0x1234 becomes 0x34, 0x12. 8-bit samples lie next
  // to each other in the first half of the row, and the second half stays zero.
  for (uint64_t i = 0; i < samples; ++i) {
    const uint32_t v = static_cast<uint32_t>(coordinates[i]);
    if (wide) {
      source[2 * i] = static_cast<uint8_t>(v);
      source[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    } else {
      source[i] = static_cast<uint8_t>(v);
    }
  }
  const ProfileRowJob job{profile_.data(), static_cast<uint32_t>(profile_.size()), intent_, precision_,
                          kTransformFlags, engine_flags_, in_type_, out_type_, channels_, wide ? 2 : 1, nodes,
                          static_cast<uint32_t>(row_bytes), source.data(), destination.data()};
  // A refusal returns before the loop below, so the coordinates keep their unconverted values.
  if (bound_runner.load()(job) != 0) return CTableGrid::kErrConvert;
  for (uint64_t i = 0; i < samples; ++i) {
    coordinates[i] = wide ? destination[2 * i] | destination[2 * i + 1] << 8 : destination[i];
  }
  return 0;
}

// ---- CTableGrid ---------------------------------------------------------------------

int32_t CTableGrid::Run(CColorTableFile& file, const uint8_t* profile, uint32_t length) {
  try {
    if (profile == nullptr || length == 0) return kErrConvert;
    // Only the pointer is kept, so the caller's profile bytes must stay valid until the conversion
    // step has made its copy.
    profile_ = profile;
    profile_length_ = length;
    int32_t code = ReadGeometry(file);
    if (code == 0) code = Allocate();
    if (code == 0) code = LoadNodes(file);
    // The file's kind serves as the sample code, so a kind other than 1 or 2 ends the pass with
    // kErrConvert.
    if (code == 0) code = ConvertCoordinates(file.Kind());
    if (code == 0) code = Reevaluate();
    if (code == 0) code = WriteBack(file);
    return code;
  } catch (const std::bad_alloc&) {
    return kErrMemory;
  } catch (...) {
    return kErrUnexpected;
  }
}

int32_t CTableGrid::ReadGeometry(const CColorTableFile& file) {
  const int32_t inputs = file.GetInputCount();
  const int32_t outputs = file.GetOutputCount();
  if (inputs != 3 && inputs != 4) return kErrAxes;
  if (outputs <= 0) return kErrConvert;
  inputs_ = static_cast<uint32_t>(inputs);
  outputs_ = static_cast<uint32_t>(outputs);
  for (uint32_t a = 0; a < inputs_; ++a) {
    const int32_t n = file.GetGridPointCount(static_cast<int32_t>(a));
    if (n < 0) return kErrConvert;
    counts_[a] = static_cast<uint32_t>(n);
    levels_[a].resize(counts_[a]);
    for (uint32_t k = 0; k < counts_[a]; ++k) {
      levels_[a][k] = file.GetGridValue(static_cast<int32_t>(a), static_cast<int32_t>(k));
    }
  }
  return 0;
}

int32_t CTableGrid::Allocate() {
  node_count_ = 1;
  // Three axes of 17 points give 4913 nodes; with 4 outputs that means 14739 coordinates and 19652
  // values.
  for (uint32_t a = 0; a < inputs_; ++a) node_count_ *= counts_[a];
  coordinate_count_ = node_count_ * inputs_;
  value_count_ = node_count_ * outputs_;
  coordinates_.assign(static_cast<size_t>(coordinate_count_), 0);
  new_values_.assign(static_cast<size_t>(value_count_), 0);
  node_values_.assign(static_cast<size_t>(value_count_), 0.0);
  return 0;
}

int32_t CTableGrid::LoadNodes(CColorTableFile& file) {
  if (inputs_ != 3 && inputs_ != 4) return kErrAxes;
  // Node index order is LUT order, the last axis innermost.
  uint32_t index[4] = {};
  for (uint64_t node = 0; node < node_count_; ++node) {
    for (uint32_t a = 0; a < inputs_; ++a) {
      coordinates_[node * inputs_ + a] = static_cast<int32_t>(levels_[a][index[a]]);
    }
    const int32_t* row = file.GetLutRow(static_cast<int32_t>(node));
    if (row == nullptr) return kErrConvert;
    for (uint32_t c = 0; c < outputs_; ++c) node_values_[node * outputs_ + c] = row[c];
    // Counts like an odometer: the last axis advances, and an axis that reaches its count returns
    // to 0 and carries into the one before it. With 17 points per axis, (0, 0, 16) is followed by
    // (0, 1, 0). This must match the order of the LUT rows, or nodes would be paired with another
    // node's values.
    for (int32_t a = static_cast<int32_t>(inputs_) - 1; a >= 0 && ++index[a] == counts_[a]; --a) index[a] = 0;
  }
  return 0;
}

int32_t CTableGrid::ConvertCoordinates(int32_t kind) {
  CProfileConverter converter;
  if (!converter.SetProfile(profile_, profile_length_) || !converter.SetChannelLayout(inputs_, kind)) {
    return kErrConvert;
  }
  return converter.Convert(coordinates_, static_cast<uint32_t>(node_count_));
}

int32_t CTableGrid::Reevaluate() {
  const double* levels[4] = {levels_[0].data(), levels_[1].data(), levels_[2].data(), levels_[3].data()};
  // The axis count in the template argument is also the stride through coordinates_, so it has to
  // equal inputs_.
  const bool done = inputs_ == 3 ? EvaluateAtCoordinates<CTetraInterpolator3D, 3>(levels)
                                 : EvaluateAtCoordinates<CTetraInterpolator4D, 4>(levels);
  return done ? 0 : kErrMemory;
}

template <typename Interpolator, uint32_t kAxes>
bool CTableGrid::EvaluateAtCoordinates(const double* const* levels) {
  Interpolator interpolator;
  if (!interpolator.Setup(outputs_, counts_, levels, node_values_.data(), GridValueOrder::kPerNode)) return false;
  std::vector<double> out(outputs_);
  double p[kAxes];
  for (uint64_t node = 0; node < node_count_; ++node) {
    for (uint32_t a = 0; a < kAxes; ++a) p[a] = coordinates_[node * kAxes + a];
    interpolator.Evaluate(p, out.data());
    // Results go to a separate array while the interpolator is set up on node_values_, so no node
    // is computed from neighbours that are already adjusted.
    for (uint32_t c = 0; c < outputs_; ++c) new_values_[node * outputs_ + c] = RoundToInt(out[c]);
  }
  return true;
}

int32_t CTableGrid::WriteBack(CColorTableFile& file) const {
  // An axis without grid points makes the node count 0 and leaves no values; such a table is
  // refused here if no earlier step has done so.
  if (new_values_.empty()) return kErrConvert;
  return file.SetLutFromInts(new_values_.data()) ? 0 : kErrWriteBack;
}
