// A colour table's value at points between its nodes, on grids whose levels
// need not be evenly spaced: the point is weighted by true barycentric
// coordinates inside one of the six tetrahedra (along the main diagonal) of
// the grid cell that holds it. The 4-D form interpolates linearly between
// the 3-D results of two neighbouring slices of the fourth axis, each taken
// from its tetrahedra or, when set up so, trilinearly from its cell.
//
// Levels increase along each axis, and every axis has at least 2 of them.
// A point below the first level of one of the first three axes lies in no
// tetrahedron and yields 0; a point above the last level is taken at the
// last level. On the fourth axis a point outside the levels extrapolates
// (from slices 0 and 1 above the last level).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

enum class GridValueOrder {
  kPerChannel,  // values[c x N + node]
  kPerNode,     // values[node x C + c]
};

// How the 4-D form evaluates each slice of the fourth axis.
enum class SliceInterpolation {
  kTetrahedral,
  // The eight corners of the cell, each weighted by the product of the
  // three axis fractions or their complements. Below the first level of an
  // axis the fraction is negative (the cell's values extrapolate); above
  // the last the point is taken at the last level.
  kTrilinear,
};

class CTetraInterpolator3D {
 public:
  // Copies counts[3], levels[3] (counts[a] doubles each) and the C x N node
  // values (N = counts[0] x counts[1] x counts[2], last axis fastest). False
  // for an axis of fewer than 2 levels, no outputs or no memory.
  bool Setup(uint32_t outputs, const uint32_t counts[3], const double* const levels[3], const double* values,
             GridValueOrder order);
  // outputs doubles at p.
  void Evaluate(const double p[3], double* out) const;
  void EvaluateTrilinear(const double p[3], double* out) const;

 private:
  double Value(uint32_t channel, const uint32_t index[3]) const;
  // Per axis the cell's upper index and the point, moved to the last level
  // when it lies beyond it.
  void FindCell(const double p[3], uint32_t upper[3], double point[3]) const;

  uint32_t outputs_ = 0;
  uint32_t counts_[3] = {};
  std::vector<double> levels_[3];
  std::vector<double> values_;  // per channel
};

class CTetraInterpolator4D {
 public:
  bool Setup(uint32_t outputs, const uint32_t counts[4], const double* const levels[4], const double* values,
             GridValueOrder order, SliceInterpolation slices = SliceInterpolation::kTetrahedral);
  void Evaluate(const double p[4], double* out);

 private:
  uint32_t outputs_ = 0;
  SliceInterpolation slice_mode_ = SliceInterpolation::kTetrahedral;
  std::vector<double> levels3_;  // the fourth axis
  std::vector<double> upper_;
  std::vector<double> lower_;
  std::vector<CTetraInterpolator3D> slices_;
};
