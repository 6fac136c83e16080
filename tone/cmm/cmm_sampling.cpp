/*
 * Turns a chain of colour stages into a lookup table by running the chain on each grid node and
 * storing the rounded results. CmmPlaceGridNodes can first choose where the nodes lie, and its
 * node set then goes into the spec that CmmSamplePipeline reads. There a Sampler carries the state
 * of one call: a node number becomes grid coordinates, the stages run on them, and the outputs are
 * encoded into a block that holds both node counts and table. Values between stages are fixed
 * point with 1 << 28 as full scale. CmmFreeNodeSet and CmmFreeSampledClut release the results.
 */
#include "tone/cmm/cmm_sampling.h"

#include <cstring>

namespace {

constexpr int64_t kTwo28 = int64_t{1} << 28;
// The largest table the sampler builds; far beyond any grid a chain asks for.
constexpr int64_t kMaxTableBytes = int64_t{1} << 31;

// Serves node value types and table element types alike, so the two numberings have to agree.
int32_t ValueWidth(int32_t type) { return type == 0 ? 1 : type == 1 ? 2 : 4; }

}  // namespace

// ---- Node sets ----------------------------------------------------------

int32_t CmmAllocNodeSet(int32_t value_type, int32_t axes, const int32_t* counts, CMM_NODE_SET* out) {
  if (value_type < 0 || value_type > 2 || axes < 1 || axes > 15 || !counts) return CMM_ERR_1600;
  int64_t values = 0;
  for (int32_t a = 0; a < axes; ++a) {
    if (counts[a] < 2 || counts[a] > kCmmMaxNodes) return CMM_ERR_1600;
    values += counts[a];
  }
  // The 4-byte counts are padded to a multiple of 8 so that the pointers behind them are aligned.
  // Three axes take 12 bytes, padded to 16, plus 24 for the pointers, so the node values begin at
  // byte 40.
  const int64_t head = ((4 * int64_t{axes} + 7) & ~int64_t{7}) + 8 * int64_t{axes};
  auto* block = static_cast<uint8_t*>(CmmAllocZeroed(head + values * ValueWidth(value_type), 1));
  if (!block) return CMM_ERR_SAMPLING_MEMORY;
  // The record is written after the allocation has succeeded, so a failed call leaves the caller's
  // copy as it was.
  std::memset(out, 0, sizeof(*out));
  out->block = block;
  out->counts = reinterpret_cast<int32_t*>(block);
  out->nodes = reinterpret_cast<void**>(block + ((4 * int64_t{axes} + 7) & ~int64_t{7}));
  uint8_t* at = block + head;
  for (int32_t a = 0; a < axes; ++a) {
    out->counts[a] = counts[a];
    out->nodes[a] = at;
    at += int64_t{counts[a]} * ValueWidth(value_type);
  }
  out->value_type = value_type;
  out->axes = axes;
  return CMM_OK;
}

// One block holds counts, pointers and values, so one free releases them all. Clearing the record
// makes a second call return CMM_ERR_1600 instead of freeing again.
int32_t CmmFreeNodeSet(CMM_NODE_SET* set) {
  if (!set || !set->block) return CMM_ERR_1600;
  CmmFree(set->block);
  std::memset(set, 0, sizeof(*set));
  return CMM_OK;
}

// Steps of 256 / (n - 1) put the last position at 256, which is why it is forced to 255: n = 5
// gives 0, 64, 128, 192, 255.
void CmmEvenNodes(int32_t n, int32_t* nodes) {
  for (int32_t j = 0; j < n; ++j) nodes[j] = CmmTrunc(256.0 / (n - 1) * j + 0.5);
  if (n > 0) nodes[n - 1] = 255;
}

// Scans for the first interval that holds v, so on a flat stretch the lowest index wins. A value
// halfway between entries 9 and 10 gives i = 10 and f = 32768, hence 2688, which is 10.5 in 8.8.
// The first pass compares entry 0 with itself and matches just that exact value.
int32_t CmmCurvePosition(const int32_t curve[256], int64_t v) {
  for (int32_t i = 0; i < 256; ++i) {
    const int64_t prev = curve[i > 0 ? i - 1 : 0];
    const int64_t cur = curve[i];
    if (prev <= v && v <= cur) {
      // An interval of equal entries would divide by zero, so its fraction is taken as 0.
      const int64_t f = cur == prev ? 0 : ((v - prev) << 16) / (cur - prev);
      return CmmSaturate(((int64_t{i} << 16) + f) / 256);
    }
  }
  return 0;
}

namespace {

// Selection sort that also removes repeats: once a value is placed, later copies become 256, which
// sorts behind the real positions 0 to 255. The list 0, 64, 64, 255 ends as 0, 64, 255, 256, and
// the caller counts the trailing 256s as free places.
void SortNodes(int32_t n, int32_t* nodes) {
  constexpr int32_t kSentinel = 256;
  for (int32_t p = 0; p < n; ++p) {
    int32_t best = p;
    for (int32_t q = p + 1; q < n; ++q)
      if (nodes[q] < nodes[best]) best = q;
    const int32_t v = nodes[best];
    nodes[best] = nodes[p];
    nodes[p] = v;
    if (v == kSentinel) continue;
    for (int32_t q = p + 1; q < n; ++q)
      if (nodes[q] == v) nodes[q] = kSentinel;
  }
}

// The bound on the last node also catches a 256 marker left in the list, since such markers sort
// to the end.
bool StrictlyIncreasing(int32_t n, const int32_t* nodes) {
  for (int32_t j = 1; j < n; ++j)
    if (nodes[j] <= nodes[j - 1]) return false;
  return n < 1 || nodes[n - 1] <= 255;
}

}  // namespace

// Works in four steps: invert the curve, put a node where the curve reaches each of n evenly
// spaced output levels, drop nodes that crowd together, and spend the freed places on the widest
// gaps. With n below 2 or above kCmmMaxNodes nothing is written to nodes.
void CmmNodesFromCurve(int32_t n, const int32_t curve[256], int32_t* nodes) {
  if (n < 2) return;
  if (n == 2) {
    nodes[0] = 0;
    nodes[1] = 255;
    return;
  }
  if (n > kCmmMaxNodes) return;  // no strictly increasing 8-bit list is that long
  int32_t inverse[256];
  // Entry v is the 8.8 input position at which the 16-bit curve reaches level v * 256. A level the
  // curve does not reach gives 0.
  for (int32_t v = 0; v < 256; ++v) inverse[v] = CmmCurvePosition(curve, int64_t{v} << 8);
  for (int32_t j = 0; j < n; ++j) {
    int32_t idx = CmmTrunc(256.0 / (n - 1) * j + 0.5);
    if (idx > 255) idx = 255;
    // Rounds the 8.8 position to a whole node. On the straight curve i * 257, level 128 lies
    // between entries 127 and 128 and gives 32896, which rounds to node 129.
    int32_t node = (inverse[idx] + 128) >> 8;
    // A flat stretch of the curve would repeat a node: step past it.
    if (j > 0 && node <= nodes[j - 1]) node = nodes[j - 1] + 1;
    nodes[j] = node < 0 ? 0 : (node > 255 ? 255 : node);
  }
  // The loop may have moved the ends, but a grid must span the whole range, so both are pinned
  // again before crowding is measured.
  nodes[0] = 0;
  nodes[n - 1] = 255;
  // A quarter of the even spacing counts as crowded: n = 17 gives 16 / 4 = 4. Above 65 nodes the
  // integer division yields 0 and this test drops nothing.
  const int32_t d = 256 / (n - 1) / 4;
  for (int32_t j = 1; j < n - 1; ++j) {
    // With its left neighbour already dropped, a node stays, so no two adjacent nodes go in this
    // pass. Without the check the difference to 256 would be negative and would pass as a small
    // gap.
    if (nodes[j - 1] == 256) continue;
    if (nodes[j] - nodes[j - 1] < d && nodes[j + 1] - nodes[j] < d) nodes[j] = 256;
  }
  SortNodes(n, nodes);
  int32_t filled = n;
  while (filled > 0 && nodes[filled - 1] == 256) --filled;
  // Each round splits the widest gap, the first one on a tie. From 0, 40, 255 with one place free,
  // the gap of 215 receives (40 + 255 + 1) >> 1 = 148. At least two nodes are needed for a gap to
  // exist.
  while (filled < n && filled >= 2) {
    int32_t k = 1;
    for (int32_t q = 2; q < filled; ++q)
      if (nodes[q] - nodes[q - 1] > nodes[k] - nodes[k - 1]) k = q;
    const int32_t mid = (nodes[k - 1] + nodes[k] + 1) >> 1;
    // Moves from the end downwards so that no node is overwritten before it has been copied.
    for (int32_t q = filled; q > k; --q) nodes[q] = nodes[q - 1];
    nodes[k] = mid;
    ++filled;
  }
  // Last resort when the list still repeats a node or holds a marker: the curve is ignored and
  // even spacing is used.
  if (!StrictlyIncreasing(n, nodes)) CmmEvenNodes(n, nodes);
}

// Reads the curve at sample k of n with linear interpolation. Mode 0 maps the last sample onto the
// last entry; mode 1 scales by entries instead of entries - 1 and arrives earlier. With 256
// entries and n = 65536, mode 1 reaches the last entry from k = 65280 and holds it from there.
uint16_t CmmResampleCurve(int32_t entries, const int32_t* curve, int32_t n, int32_t k, int32_t mode) {
  if (!curve || n < 2 || entries < 1) return 0;
  const double x = (mode == 1 ? static_cast<double>(entries) * k : static_cast<double>(k) * (entries - 1)) / (n - 1);
  const int32_t i = CmmTrunc(x);
  // The bound keeps curve[i + 1] inside the table. A curve of one entry fails it for every k and
  // so acts as a constant.
  if (i >= 0 && i < entries - 1)
    return static_cast<uint16_t>(CmmTrunc((1 - (x - i)) * curve[i] + (x - i) * curve[i + 1]));
  return static_cast<uint16_t>(curve[entries - 1] & 0xFFFF);
}

namespace {

void StoreNodeSet(const int32_t* positions, int32_t axis, CMM_NODE_SET* set) {
  const int32_t n = set->counts[axis];
  for (int32_t j = 0; j < n; ++j) {
    const int32_t p = positions[j];
    // An 8-bit node p is the 16-bit p * 257, where an 8-bit row meets it.
    const int32_t wide = p * 257;
    switch (set->value_type) {
      case 0: static_cast<uint8_t*>(set->nodes[axis])[j] = static_cast<uint8_t>(p); break;
      case 1: static_cast<uint16_t*>(set->nodes[axis])[j] = static_cast<uint16_t>(wide); break;
      default: static_cast<int32_t*>(set->nodes[axis])[j] = wide; break;
    }
  }
  set->format = 2;
}

// The response of every output channel to a grey ramp of 256 steps.
int32_t RunGrayRamp(const CMM_PIPELINE* pipeline, int32_t responses[kCmmMaxChannels][256], int32_t* channels) {
  CMM_STAGE_WORK* work = static_cast<CMM_STAGE_WORK*>(CmmAllocZeroed(pipeline->count, sizeof(CMM_STAGE_WORK)));
  if (!work) return CMM_ERR_SAMPLING_MEMORY;
  int32_t status = CmmPrepareStageWork(pipeline, work);
  if (status != CMM_OK) {
    CmmFree(work);
    return status;
  }
  int32_t in_count = 0, out_count = 0;
  CmmStageChannels(pipeline, 0, &in_count, nullptr);
  CmmStageChannels(pipeline, pipeline->count - 1, nullptr, &out_count);
  const CMM_RUN_OPTIONS options{0, 0, 0, 0};
  for (int32_t i = 0; i < 256; ++i) {
    // Multiplying in 64 bits before dividing makes step 255 land exactly on full scale, 1 << 28.
    const int32_t v = static_cast<int32_t>(int64_t{i} * kTwo28 / 255);
    for (int32_t k = 0; k < in_count; ++k) work[0].inputs[k] = v;
    CmmRunStages(pipeline, work, &options);
    for (int32_t k = 0; k < out_count; ++k) {
      // Brings 28-bit results to 16 bits with rounding. Full scale becomes 65536, one more than 16
      // bits hold, so the next line caps it at 65535.
      int32_t r = static_cast<int32_t>((int64_t{work[pipeline->count - 1].outputs[k]} + 2048) >> 12);
      responses[k][i] = r > 65535 ? 65535 : r;
    }
  }
  *channels = out_count;
  CmmFreeStageWork(pipeline, work);
  CmmFree(work);
  return CMM_OK;
}

}  // namespace

// Selector 1 has an effect just for chains that run from RGB to RGB; other chains get even nodes
// without an error. The node set is allocated after the ramp has run, so a failed ramp leaves
// nothing to release. On success the caller owns out and frees it with CmmFreeNodeSet.
int32_t CmmPlaceGridNodes(const CMM_PLACEMENT_REQUEST* request, const CMM_PIPELINE* pipeline, CMM_NODE_SET* out) {
  if (!request || !pipeline || !out || pipeline->count < 1 || request->selector < 0 || request->selector > 1 ||
      request->value_type < 0 || request->value_type > 2)
    return CMM_ERR_1600;
  const int32_t axes = CmmStageChannelCount(pipeline->stages[0].in_space);
  const bool rgb = request->selector == 1 && pipeline->stages[0].in_space == CMM_SPACE_RGB &&
                   pipeline->stages[pipeline->count - 1].out_space == CMM_SPACE_RGB;
  int32_t mean[256];
  bool even = true;
  if (rgb) {
    // Static storage keeps this large array off the stack, and thread_local gives each thread its
    // own copy, so concurrent calls do not overwrite each other's responses.
    static thread_local int32_t responses[kCmmMaxChannels][256];
    int32_t channels = 0;
    int32_t status = RunGrayRamp(pipeline, responses, &channels);
    if (status != CMM_OK) return status;
    // Also protects the division by channels below, which is skipped when even is set.
    even = channels < 1;
    // A response that falls anywhere cannot be inverted by CmmCurvePosition, which looks for
    // rising intervals, so one falling step in one channel selects even nodes. Flat steps are
    // accepted.
    for (int32_t k = 0; k < channels && !even; ++k)
      for (int32_t i = 0; i < 255; ++i)
        if (responses[k][i + 1] < responses[k][i]) even = true;
    for (int32_t i = 0; i < 256 && !even; ++i) {
      int64_t sum = 0;
      for (int32_t k = 0; k < channels; ++k) sum += responses[k][i];
      // The axes share this one averaged curve, so axes with equal counts get identical nodes and
      // equal grid indices still mean a neutral input.
      mean[i] = static_cast<int32_t>(sum / channels);
    }
  }
  int32_t status = CmmAllocNodeSet(request->value_type, axes, request->counts, out);
  if (status != CMM_OK) return status;
  // This fixed array is large enough because CmmAllocNodeSet has already refused counts above
  // kCmmMaxNodes.
  int32_t positions[kCmmMaxNodes];
  for (int32_t a = 0; a < axes; ++a) {
    if (even)
      CmmEvenNodes(out->counts[a], positions);
    else
      CmmNodesFromCurve(out->counts[a], mean, positions);
    StoreNodeSet(positions, a, out);
  }
  out->value_bits = request->value_bits;
  out->format = 2;
  return CMM_OK;
}

// ---- Sampling -----------------------------------------------------------

namespace {

// State of one CmmSamplePipeline call. The spec and pipeline are borrowed, and work has no
// destructor behind it, so CmmSamplePipeline must free it on each way out after allocating it.
// Encode, Store and Coordinate rely on counts, shift and max having been set first.
struct Sampler {
  const CMM_SAMPLING_SPEC* sampling;
  const CMM_PIPELINE* pipeline;
  uint32_t options;
  int32_t reference;
  CMM_STAGE_WORK* work = nullptr;
  int32_t in_channels = 0;
  int32_t out_channels = 0;
  int32_t counts[kCmmMaxChannels] = {};
  int32_t shift = 0;
  int32_t max = 0;

  const CMM_PIPELINE_STAGE& First() const { return pipeline->stages[0]; }
  const CMM_PIPELINE_STAGE& Last() const { return pipeline->stages[pipeline->count - 1]; }

  // Rounds a 28-bit value to the table's precision and clamps it. With 16 bits the shift is 12, so
  // full scale gives 65536 and is stored as 65535. Negative results survive in 4-byte tables, down
  // to -max, and become 0 in the unsigned ones.
  int32_t Encode(int32_t v) const {
    const int64_t r = shift > 0 ? int64_t{1} << (shift - 1) : 0;
    const int64_t e = (int64_t{v} + r) >> shift;
    const int64_t lo = sampling->data_type == CMM_ELEMENT_I32 ? -int64_t{max} : 0;
    return static_cast<int32_t>(e < lo ? lo : (e > max ? max : e));
  }

  void Store(void* table, int64_t index, int32_t value) const {
    switch (sampling->data_type) {
      case CMM_ELEMENT_U8: static_cast<uint8_t*>(table)[index] = static_cast<uint8_t>(value); break;
      case CMM_ELEMENT_U16: static_cast<uint16_t*>(table)[index] = static_cast<uint16_t>(value); break;
      default: static_cast<int32_t*>(table)[index] = value; break;
    }
  }

  int32_t Load(const void* table, int64_t index) const {
    switch (sampling->data_type) {
      case CMM_ELEMENT_U8: return static_cast<const uint8_t*>(table)[index];
      case CMM_ELEMENT_U16: return static_cast<const uint16_t*>(table)[index];
      default: return static_cast<const int32_t*>(table)[index];
    }
  }

  int32_t Coordinate(int32_t axis, int32_t digit) const {
    // The step is divided first, so uniform nodes are equally spaced but the top one can fall
    // slightly short: 256 nodes end 16 units below 1 << 28, which the rounding in Encode absorbs
    // at 16 bits. With 17 nodes the step is exactly 1 << 24.
    if (sampling->grid_kind == CMM_GRID_UNIFORM) return static_cast<int32_t>(digit * (kTwo28 / (counts[axis] - 1)));
    const CMM_NODE_SET& s = sampling->node_set;
    int64_t v;
    switch (s.value_type) {
      case 0: v = static_cast<const uint8_t*>(s.nodes[axis])[digit]; break;
      case 1: v = static_cast<const uint16_t*>(s.nodes[axis])[digit]; break;
      default: v = static_cast<const int32_t*>(s.nodes[axis])[digit]; break;
    }
    // Scales a node value to 28 bits by its declared precision: 65535 at 16 bits becomes 65535 <<
    // 12, just under full scale.
    return CmmSaturate(v << (28 - s.value_bits));
  }

  // Runs the given grid colour through the pipeline.
  void Run(const int32_t* grid, bool allow_pass) {
    int32_t* in = work[0].inputs;
    for (int32_t k = 0; k < in_channels; ++k) in[k] = grid[k];
    const bool first_xyz = First().in_space == CMM_SPACE_XYZ;
    // For an index table measured against stage 0, the grid itself is the reference and is
    // compared as Lab. A chain that starts in XYZ therefore needs its inputs converted before it
    // runs.
    const bool index_lab = (options & CMM_SAMPLE_INDEX) && reference == 0 && first_xyz;
    const bool grid_lab = (options & CMM_SAMPLE_GRID_LAB) && first_xyz;
    if (index_lab || grid_lab) {
      const int32_t clamp = grid_lab && !index_lab && First().kind == CMM_STAGE_WHITE_SCALE ? 0 : 1;
      CmmStageLabToXYZ(in, in, First().pcs_version, clamp);
    }
    // The two curve-pass options are honoured for table nodes; the CMYK corner runs pass false and
    // evaluate the curves regardless of those bits.
    CMM_RUN_OPTIONS run{options, 1, allow_pass && (options & CMM_EVAL_PASS_FIRST_CURVE) ? 1 : 0,
                        allow_pass && (options & CMM_EVAL_PASS_LAST_CURVE) ? 1 : 0};
    CmmRunStages(pipeline, work, &run);
    int32_t* out = work[pipeline->count - 1].outputs;
    const bool before_lab = pipeline->count > 1 && pipeline->stages[pipeline->count - 2].out_space == CMM_SPACE_LAB;
    // The result is converted when the caller allows XYZ to Lab and the chain ends in XYZ, or when
    // a white scale follows a stage that ended in Lab. Conversion happens in place, so callers
    // read Lab from the last stage's outputs.
    if ((options & CMM_SAMPLE_RESULT_LAB) &&
        (((options & CMM_SAMPLE_XYZ_TO_LAB) && Last().out_space == CMM_SPACE_XYZ) ||
         (Last().kind == CMM_STAGE_WHITE_SCALE && before_lab)))
      CmmStageXYZToLab(out, out, Last().pcs_version);
  }

  // Three stored XYZ values of `bits` precision as Lab of the same precision.
  void StoredXyzToLab(int32_t* v) const {
    // The conversion works on 28-bit values, so stored entries are widened first and encoded again
    // afterwards.
    int32_t full[3];
    for (int i = 0; i < 3; ++i) full[i] = CmmSaturate(int64_t{v[i]} << shift);
    CmmStageXYZToLab(full, full, Last().pcs_version);
    for (int i = 0; i < 3; ++i) v[i] = Encode(full[i]);
  }
};

bool TableBytes(int64_t nodes, int32_t channels, int32_t width, int64_t* out) {
  // Testing by division keeps the product from overflowing. A grid of 33 nodes on three axes with
  // four 4-byte outputs has 35937 nodes and needs 574992 bytes.
  if (nodes <= 0 || nodes > kMaxTableBytes / channels / width) return false;
  *out = nodes * channels * width;
  return true;
}

}  // namespace

// On success out owns one block, to be released with CmmFreeSampledClut. The reference stage
// matters for index tables, where each node stores its distance from the colour that entered that
// stage. Argument errors and failed preparation return before out is touched.
int32_t CmmSamplePipeline(const CMM_SAMPLING_SPEC* sampling, const CMM_PIPELINE* pipeline, const uint32_t* options,
                          CMM_SAMPLED_CLUT* out, int32_t reference_stage) {
  if (!sampling || !pipeline || !options || !out || pipeline->count < 1 || !pipeline->stages) return CMM_ERR_1600;
  if (sampling->grid_kind != CMM_GRID_UNIFORM && sampling->grid_kind != CMM_GRID_NODE_SET) return CMM_ERR_1600;
  if (sampling->data_type < CMM_ELEMENT_U8 || sampling->data_type > CMM_ELEMENT_I32 || sampling->bits < 1 || sampling->bits > 28)
    return CMM_ERR_1600;
  if (sampling->grid_kind == CMM_GRID_NODE_SET &&
      (!sampling->node_set.nodes || sampling->node_set.value_bits < 1 || sampling->node_set.value_bits > 28))
    return CMM_ERR_1600;
  Sampler s{sampling, pipeline, *options, reference_stage};
  CmmStageChannels(pipeline, 0, &s.in_channels, nullptr);
  CmmStageChannels(pipeline, pipeline->count - 1, nullptr, &s.out_channels);
  if (s.in_channels < 1 || s.out_channels < 1 || reference_stage < 0 || reference_stage >= pipeline->count)
    return CMM_ERR_1600;
  const bool index = (s.options & CMM_SAMPLE_INDEX) != 0;
  int64_t nodes = 1;
  for (int32_t k = 0; k < s.in_channels; ++k) {
    const int32_t* source = sampling->grid_kind == CMM_GRID_UNIFORM ? sampling->grid_points : sampling->node_set.counts;
    // The axis must be checked before its count is read, since the node set may have fewer axes
    // than the chain has inputs.
    if (sampling->grid_kind == CMM_GRID_NODE_SET && k >= sampling->node_set.axes) return CMM_ERR_1600;
    if (!source || source[k] < 2) return CMM_ERR_1600;
    s.counts[k] = source[k];
    if (nodes > kMaxTableBytes / s.counts[k]) return CMM_ERR_SAMPLING_MEMORY;
    nodes *= s.counts[k];
  }
  const int32_t width = ValueWidth(sampling->data_type);
  int64_t table_bytes = 0;
  if (!TableBytes(nodes, s.out_channels, width, &table_bytes)) return CMM_ERR_SAMPLING_MEMORY;
  s.shift = 28 - sampling->bits;
  s.max = static_cast<int32_t>((int64_t{1} << sampling->bits) - 1);

  // The node counts sit in front of the table, padded to 8 bytes for alignment: three inputs use
  // 12 bytes and reserve 16.
  const int64_t head = 8 * ((int64_t{s.in_channels} * 4 + 7) / 8);
  auto* block = static_cast<uint8_t*>(CmmAllocZeroed(head + table_bytes, 1));
  // The colours entering the reference stage, three per node whatever the
  // pipeline writes; the distances replace them in place, node by node.
  const int32_t ref_stride = s.out_channels > 3 ? s.out_channels : 3;
  int64_t ref_bytes = 0;
  if (index && !TableBytes(nodes, ref_stride, width, &ref_bytes)) return CMM_ERR_SAMPLING_MEMORY;
  uint8_t* second = index ? static_cast<uint8_t*>(CmmAllocZeroed(head + ref_bytes, 1)) : nullptr;
  s.work = static_cast<CMM_STAGE_WORK*>(CmmAllocZeroed(pipeline->count, sizeof(CMM_STAGE_WORK)));
  int32_t status = (!block || (index && !second) || !s.work) ? CMM_ERR_SAMPLING_MEMORY
                                                             : CmmPrepareStageWork(pipeline, s.work);
  if (status != CMM_OK) {
    if (s.work) CmmFree(s.work);
    CmmFree(block);
    CmmFree(second);
    return status == CMM_ERR_1600 ? CMM_ERR_1600 : CMM_ERR_SAMPLING_MEMORY;
  }
  void* table = block + head;
  void* refs = second ? second + head : nullptr;
  std::memset(out, 0, sizeof(*out));

  int32_t grid[kCmmMaxChannels];
  const int32_t last = pipeline->count - 1;
  for (int64_t i = 0; i < nodes; ++i) {
    int64_t rest = i;
    // Splits the node number into one digit per input, the last input varying fastest. With 33
    // nodes per axis, node 34 has digits 0, 1, 1. CmmBalanceNeutralAxis depends on this order for
    // its strides.
    for (int32_t k = s.in_channels - 1; k >= 0; --k) {
      grid[k] = s.Coordinate(k, static_cast<int32_t>(rest % s.counts[k]));
      rest /= s.counts[k];
    }
    s.Run(grid, true);
    for (int32_t o = 0; o < s.out_channels; ++o)
      s.Store(table, i * s.out_channels + o, s.Encode(s.work[last].outputs[o]));
    // Must follow Run, while the work area still holds what entered the reference stage for this
    // node. Stage 0 needs no copy because its colour can be rebuilt from the node number.
    if (index && reference_stage != 0)
      for (int32_t o = 0; o < 3; ++o) s.Store(refs, i * ref_stride + o, s.Encode(s.work[reference_stage].inputs[o]));
  }

  if (index) {
    // Each node's distance between the colour that entered the reference
    // stage and the colour the chain returned, at the entry's precision.
    const bool ref_xyz = pipeline->stages[reference_stage].in_space == CMM_SPACE_XYZ && reference_stage != 0;
    const bool out_xyz = s.Last().out_space == CMM_SPACE_XYZ;
    const int32_t top = sampling->data_type == CMM_ELEMENT_U8 ? 255 : sampling->data_type == CMM_ELEMENT_U16 ? 65535 : s.max;
    for (int64_t i = 0; i < nodes; ++i) {
      int32_t r[3] = {}, c[3] = {};
      if (reference_stage == 0) {
        int64_t rest = i;
        for (int32_t k = s.in_channels - 1; k >= 0; --k) {
          // Rebuilds the stage 0 reference from the same digits as the sampling loop, at the
          // table's precision. Inputs beyond the third do not enter the distance.
          if (k < 3) r[k] = s.Coordinate(k, static_cast<int32_t>(rest % s.counts[k])) >> s.shift;
          rest /= s.counts[k];
        }
      } else {
        for (int o = 0; o < 3; ++o) r[o] = s.Load(refs, i * ref_stride + o);
        if (ref_xyz) s.StoredXyzToLab(r);
      }
      for (int o = 0; o < 3 && o < s.out_channels; ++o) c[o] = s.Load(table, i * s.out_channels + o);
      if (out_xyz) s.StoredXyzToLab(c);
      double sum = 0;
      for (int o = 0; o < 3; ++o) sum += static_cast<double>(c[o] - r[o]) * (c[o] - r[o]);
      int32_t d = CmmTrunc(CmmSqrt(sum));
      // Writing into the array being read works because node i stores one entry at i while later
      // nodes read from (i + 1) * ref_stride onwards, and the stride is at least 3.
      s.Store(refs, i, d > top ? top : d);  // a distance beyond the entry saturates
    }
    // The colours were needed just for the distances. The second block has the same header size,
    // so the counts written below fit it as they would the first.
    CmmFree(block);
    block = second;
    table = refs;
  }

  if ((s.options & CMM_SAMPLE_CMYK_CORNERS) && s.in_channels == 4) {
    for (int32_t i0 = 0; i0 < 2; ++i0)
      for (int32_t i1 = 0; i1 < 2; ++i1)
        for (int32_t i2 = 0; i2 < 2; ++i2)
          for (int32_t k = 0; k <= 16; ++k) {
            const int32_t g[4] = {i0 << 24, i1 << 24, i2 << 24, k << 24};
            s.Run(g, false);
            // Eight combinations of the first three inputs times 17 steps of the fourth give the
            // 136 points, four values each. Combination 1, 0, 1 at step 3 starts at (5 * 17 + 3) *
            // 4 = 352.
            const int32_t at = ((i0 * 4 + i1 * 2 + i2) * 17 + k) * 4;
            for (int32_t o = 0; o < 4; ++o) {
              int32_t v = o < s.out_channels ? s.work[last].outputs[o] : 0;
              const int64_t r = s.shift > 0 ? int64_t{1} << (s.shift - 1) : 0;
              const int64_t e = (int64_t{v} + r) >> s.shift;
              // Unlike Encode, this keeps negative values whatever the table's data type, because
              // the corner data is stored as int32_t.
              out->cmyk_corner_data[at + o] = static_cast<int32_t>(e < -s.max ? -s.max : (e > s.max ? s.max : e));
            }
          }
  }

  auto* count_copy = reinterpret_cast<int32_t*>(block);
  // Copying the counts ties their lifetime to the table, so the caller's array may disappear after
  // the call.
  for (int32_t k = 0; k < s.in_channels; ++k) count_copy[k] = s.counts[k];
  out->table_block = block;
  out->clut.grid_points = count_copy;
  out->clut.data_type = sampling->data_type;
  out->clut.in_channels = s.in_channels;
  out->clut.bits = sampling->bits;
  out->clut.table = table;
  out->in_space = s.First().in_space;
  if (index) {
    out->out_space = CMM_SPACE_GRAY;
    out->clut.out_channels = 1;
  } else if (s.options & CMM_SAMPLE_RESULT_LAB) {
    out->out_space = CMM_SPACE_LAB;
    out->clut.out_channels = 3;
  } else {
    out->out_space = s.Last().out_space;
    out->clut.out_channels = s.out_channels;
  }
  // Balancing reads the finished clut record, so it comes after the fields above are set. An index
  // table is labelled gray by then and is left alone.
  if ((s.options & CMM_SAMPLE_BALANCE) && out->in_space == CMM_SPACE_RGB && out->out_space == CMM_SPACE_RGB)
    CmmBalanceNeutralAxis(out);
  CmmFreeStageWork(pipeline, s.work);
  CmmFree(s.work);
  return CMM_OK;
}

// The node counts lie in the same block, so their pointer is cleared together with the table's. A
// repeated call returns CMM_ERR_1600.
int32_t CmmFreeSampledClut(CMM_SAMPLED_CLUT* clut) {
  if (!clut || !clut->table_block) return CMM_ERR_1600;
  CmmFree(clut->table_block);
  clut->table_block = nullptr;
  clut->clut.table = nullptr;
  clut->clut.grid_points = nullptr;
  return CMM_OK;
}

// ---- Grey-axis balancing ------------------------------------------------

namespace {

struct Corner {
  int32_t v[3];
};

// Brings every channel's sum over the triple to their common mean, taken
// before any channel changes.
void BalanceTriple(Corner* corners, const int32_t triple[3]) {
  // The sums are 300, 306 and 309, say: their mean is 305, so the first channel must gain 5.
  // Integer division gives q = -1 and rem = -2, each corner gains 1, and one chosen corner gains
  // the remaining 2.
  int32_t sums[3];
  for (int32_t ch = 0; ch < 3; ++ch)
    sums[ch] = corners[triple[0]].v[ch] + corners[triple[1]].v[ch] + corners[triple[2]].v[ch];
  const int32_t m = CmmTrunc((sums[0] + sums[1] + sums[2]) / 3.0 + 0.5);
  for (int32_t c = 0; c < 3; ++c) {
    const int32_t q = (sums[c] - m) / 3;
    const int32_t rem = (sums[c] - m) % 3;
    for (int32_t t = 0; t < 3; ++t) corners[triple[t]].v[c] -= q;
    int32_t d[3];
    for (int32_t t = 0; t < 3; ++t) {
      // Bit c of the corner number tells whether the corner is raised on axis c, and so which grey
      // end, corner 7 or corner 0, its channel c is compared with. The remainder goes to the
      // corner with the most room towards that end when the channel rises, and to the one with the
      // smallest difference when it falls.
      const bool upper = (triple[t] >> c) & 1;
      d[t] = (upper ? corners[7].v[c] : corners[0].v[c]) - corners[triple[t]].v[c];
    }
    int32_t pick = 0;
    for (int32_t t = 1; t < 3; ++t)
      if (rem < 0 ? d[t] > d[pick] : d[t] < d[pick]) pick = t;
    corners[triple[pick]].v[c] -= rem;
    for (int32_t t = 0; t < 3; ++t) {
      int32_t& v = corners[triple[t]].v[c];
      // Hands an overshoot to another corner of the triple so that the channel's sum is kept: -4
      // beside 10 becomes 0 and 6. If neither corner can absorb it, the clamps below apply and the
      // sum changes.
      for (int32_t step = 1; step < 3 && (v < 0 || v > 255); ++step) {
        int32_t& other = corners[triple[(t + step) % 3]].v[c];
        if (v < 0 && other > -v) {
          other += v;
          v = 0;
        } else if (v > 255 && other + (v - 255) <= 255) {
          other += v - 255;
          v = 255;
        }
      }
      if (v < 0) v = 0;
      if (v > 255) v = 255;
    }
  }
}

}  // namespace

void CmmBalanceNeutralAxis(CMM_SAMPLED_CLUT* clut) {
  CMM_CLUT_STAGE& c = clut->clut;
  if (c.in_channels != 3 || c.out_channels != 3 || !c.table) return;
  const int32_t n = c.grid_points[0];
  if (n < 2 || c.grid_points[1] != n || c.grid_points[2] != n) return;
  // Strides count elements and follow the sampler's node order, first input slowest. The equal
  // node counts checked above make the grey axis a constant step through the table.
  const int64_t strides[3] = {int64_t{3} * n * n, int64_t{3} * n, 3};
  auto read8 = [&](int64_t index) -> int32_t {
    switch (c.data_type) {
      case CMM_ELEMENT_U8: return static_cast<const uint8_t*>(c.table)[index];
      case CMM_ELEMENT_U16: return static_cast<const uint16_t*>(c.table)[index] >> 8;
      default: return static_cast<const int32_t*>(c.table)[index] >> 8;
    }
  };
  auto write8 = [&](int64_t index, int32_t v) {
    // Repeating the byte makes the round trip exact: 200 is stored as 51400, and read8 takes 200
    // back from its high byte.
    const int32_t wide = v * 257;
    switch (c.data_type) {
      case CMM_ELEMENT_U8: static_cast<uint8_t*>(c.table)[index] = static_cast<uint8_t>(v); break;
      case CMM_ELEMENT_U16: static_cast<uint16_t*>(c.table)[index] = static_cast<uint16_t>(wide); break;
      default: static_cast<int32_t*>(c.table)[index] = wide; break;
    }
  };
  const int64_t diagonal = strides[0] + strides[1] + strides[2];
  // The whole diagonal is tested before anything is written, so a table with one tinted grey node
  // is returned unchanged.
  for (int32_t j = 0; j < n; ++j) {
    const int64_t at = j * diagonal;
    if (read8(at) != read8(at + 1) || read8(at) != read8(at + 2)) return;
  }
  // Corner numbers with one raised axis, and below them those with two. Corners 0 and 7 are the
  // grey nodes themselves and belong to neither triple.
  static const int32_t kLow[3] = {1, 2, 4};
  static const int32_t kHigh[3] = {3, 5, 6};
  // Neighbouring cells share just one grey node, which balancing does not move, so adjusting one
  // cell does not disturb the next.
  for (int32_t j = 0; j + 1 < n; ++j) {
    const int64_t base = j * diagonal;
    Corner corners[8];
    int64_t offsets[8];
    for (int32_t k = 0; k < 8; ++k) {
      offsets[k] = base;
      for (int32_t axis = 0; axis < 3; ++axis)
        if (k & (1 << axis)) offsets[k] += strides[axis];
      for (int32_t ch = 0; ch < 3; ++ch) corners[k].v[ch] = read8(offsets[k] + ch);
    }
    BalanceTriple(corners, kLow);
    BalanceTriple(corners, kHigh);
    // All eight corners are written back at 8-bit precision, including the two grey nodes: a
    // 16-bit 0x8034 becomes 0x8080.
    for (int32_t k = 0; k < 8; ++k)
      for (int32_t ch = 0; ch < 3; ++ch) write8(offsets[k] + ch, corners[k].v[ch]);
  }
}
