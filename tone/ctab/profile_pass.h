// The profile pass: every grid node's input coordinates are converted through
// an ICC profile, one row of all N nodes through a one-profile transform of
// the colour-matching module, and each node receives the table's own output
// evaluated at its converted coordinates (tetrahedral interpolation), so the
// adjusted table is T(P(x)).
//
// The row itself runs through a ProfileRowRunner. kolotone binds the one over
// the colour-matching module (cmm_row_runner.h) when it loads; until a runner
// is bound the default refuses every row, so the pass fails with its
// conversion code and CTAB_Execute answers CTAB_ERR_PROFILE.
#pragma once

#include <cstdint>
#include <vector>

class CColorTableFile;

// One row of pixels through a one-profile transform of profile: width
// pixels of samples samples each (1-byte samples for sample_bytes 1, 2-byte
// little-endian ones for 2), of the pixel types in_type and out_type (0 or
// 4: three 8-bit or 16-bit samples; 9 or 11: four), rows of row_bytes
// bytes.
struct ProfileRowJob {
  const uint8_t* profile;
  uint32_t profile_length;
  int32_t intent;           // of the profile's entry
  int32_t precision;        // of the transform
  int32_t transform_flags;  // the flags word of the transform
  int32_t engine_flags;
  int32_t in_type;
  int32_t out_type;
  int32_t samples;
  int32_t sample_bytes;
  uint32_t width;
  uint32_t row_bytes;
  const uint8_t* source;
  uint8_t* destination;
};

// 0 when the row was converted; any other value fails the pass.
using ProfileRowRunner = int32_t (*)(const ProfileRowJob& job);

// The runner the profile pass uses from now on; null binds the refusing
// stand-in again.
void BindProfileRowRunner(ProfileRowRunner runner);

// Runs the coordinates of all nodes through the profile.
class CProfileConverter {
 public:
  // Keeps a copy of the profile (one profile).
  bool SetProfile(const uint8_t* profile, uint32_t length);
  // D (3 or 4) and the sample code (1: 8-bit, 2: 16-bit samples) give the
  // channel count and the pixel type, in and out.
  bool SetChannelLayout(uint32_t inputs, int32_t sample_code);
  // Replaces nodes x D coordinates (each taken by its low 8 or 16 bits) by
  // the converted samples. 0, or the grid codes of CTableGrid.
  int32_t Convert(std::vector<int32_t>& coordinates, uint32_t nodes) const;

 private:
  int32_t precision_ = 2;
  int32_t channels_ = 4;
  int32_t intent_ = 1;
  int32_t sample_code_ = 1;
  int32_t in_type_ = 11;
  int32_t out_type_ = 11;
  int32_t engine_flags_ = 0;
  int32_t profile_count_ = 0;
  std::vector<uint8_t> profile_;
};

// The working set of one profile pass.
class CTableGrid {
 public:
  enum : int32_t {
    kErrConvert = 0x100001,     // no profile bytes, a failed conversion, no new values
    kErrMemory = 0x100003,      // no memory, or an interpolator that cannot be set up
    kErrAxes = 0x100004,        // input dimensions other than 3 or 4
    kErrWriteBack = 0x100005,
    kErrUnexpected = 0x0FFFFFFF,
  };

  // Adjusts the file's LUT through the (unpacked) profile: 0 or a grid code;
  // the LUT is unchanged unless it succeeds.
  int32_t Run(CColorTableFile& file, const uint8_t* profile, uint32_t length);

 private:
  int32_t ReadGeometry(const CColorTableFile& file);
  int32_t Allocate();
  int32_t LoadNodes(CColorTableFile& file);
  int32_t ConvertCoordinates(int32_t kind);
  int32_t Reevaluate();
  // Each node's value at its converted coordinates; false when the
  // interpolator cannot be set up.
  template <typename Interpolator, uint32_t kAxes>
  bool EvaluateAtCoordinates(const double* const* levels);
  int32_t WriteBack(CColorTableFile& file) const;

  const uint8_t* profile_ = nullptr;
  uint32_t profile_length_ = 0;
  std::vector<double> levels_[4];
  uint32_t counts_[4] = {};
  std::vector<double> node_values_;  // N x C, per node
  uint32_t inputs_ = 0;
  uint32_t outputs_ = 0;
  uint64_t coordinate_count_ = 0;
  uint64_t value_count_ = 0;
  uint64_t node_count_ = 0;
  std::vector<int32_t> coordinates_;
  std::vector<int32_t> new_values_;
};
