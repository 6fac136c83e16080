/*
 * Turns profile links into processing pipelines in two steps. CmmBuildLinkGraph walks the items of
 * each link and chains nodes, each reading channels of earlier nodes, with the nodes and tables
 * recorded in that link's pool. CmmFlattenLinks then walks each graph from its last node back to
 * its sources and writes one linear array of stages, first counting them and then filling them.
 * Stages hold copies of the table data, so a pool can be freed with CmmFreePool once flattening is
 * done, while CmmFreeElements releases the stages. A node that could not be made usually hands
 * back the node before it, and Builder::status carries the failures that end a graph.
 */
#include "tone/cmm/cmm_graph.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// The D50 white in 16.16 fractions, 63190 / 65536 being about 0.9642. It stands in for the white
// of a link that has no white item.
constexpr CMM_RATIONAL kD50White[3] = {{63190, 65536}, {65536, 65536}, {54061, 65536}};

// Building state of one graph: the pool and the first failure that ends it.
struct Builder {
  CMM_NODE_POOL* pool;
  // CmmBuildLinkGraph tests this before each item, so a step that sets it still returns a usable
  // node, and the loop stops afterwards.
  int32_t status;
};

// Hands a block over to the pool, which frees it in CmmFreePool. On false the block still belongs
// to the caller, which has to free it itself. Kind is 1 for nodes and 2 for tables.
bool Register(Builder& b, void* pointer, int32_t kind) {
  CMM_NODE_POOL* p = b.pool;
  if (p->length == p->capacity) {
    // Doubling keeps appends cheap, and the extra 2 lets even an empty pool grow. The starting 30
    // entries become 62.
    const int32_t capacity = 2 * p->length + 2;
    auto* grown = static_cast<CMM_POOL_ENTRY*>(CmmAlloc(capacity, sizeof(CMM_POOL_ENTRY)));
    if (!grown) {
      b.status = CMM_ERR_MEMORY;
      return false;
    }
    CmmCopy(grown, p->entries, int64_t{p->length} * sizeof(CMM_POOL_ENTRY));
    CmmFree(p->entries);
    p->entries = grown;
    p->capacity = capacity;
  }
  p->entries[p->length++] = {pointer, kind};
  return true;
}

// The node and its inputs share one zeroed block, so freeing the node frees its inputs too.
// Zeroing also leaves unwired inputs with a null source and the matrix offsets at 0. A failed
// Register sets the status, whereas a failed allocation only returns null and leaves the decision
// to the caller.
CMM_NODE* NewNode(Builder& b, int32_t op, int32_t in_code, int32_t out_code, int32_t inputs, int32_t outputs) {
  auto* node = static_cast<CMM_NODE*>(CmmAllocZeroed(1, sizeof(CMM_NODE) + sizeof(CMM_NODE_INPUT) * inputs));
  if (!node) return nullptr;
  if (!Register(b, node, 1)) {
    CmmFree(node);
    return nullptr;
  }
  node->op = op;
  node->in_code = in_code;
  node->out_code = out_code;
  node->input_count = inputs;
  node->output_count = outputs;
  node->inputs = reinterpret_cast<CMM_NODE_INPUT*>(node + 1);
  return node;
}

// A table of `inputs` axes; null when it would pass the size limit, an axis
// has fewer than 2 points, or memory runs out.
CMM_TABLE* NewTable(Builder& b, int32_t inputs, const int32_t* grid, int32_t outputs, bool* too_large) {
  *too_large = false;
  if (inputs < 1 || inputs > 15 || outputs < 1) return nullptr;
  int64_t nodes = 1;
  for (int32_t i = 0; i < inputs; ++i) {
    if (grid[i] < 2) return nullptr;
    nodes *= grid[i];
    // Testing inside the loop stops the product as soon as it passes the limit, before further
    // axes can multiply it.
    if (nodes > kCmmMaxTableBytes) {
      *too_large = true;
      return nullptr;
    }
  }
  // The size tested counts 4 bytes for each value plus a term that grows with 2 to the number of
  // inputs. Three inputs of 17 points and 3 outputs give 4 x 3 x 4913 + 8 x (3 + 8) + 32 = 59076
  // bytes.
  const int64_t bytes = 4 * int64_t{outputs} * nodes + 8 * (int64_t{inputs} + (int64_t{1} << inputs)) + 32;
  if (bytes > kCmmMaxTableBytes) {
    *too_large = true;
    return nullptr;
  }
  // Header, grid points and entries lie in one block in that order, so the pool needs a single
  // entry for each table. Eight bytes are reserved for each axis, of which the int32 grid points
  // use four.
  const int64_t head = sizeof(CMM_TABLE) + 8 * int64_t{inputs};
  auto* raw = static_cast<uint8_t*>(CmmAllocZeroed(head + 4 * int64_t{outputs} * nodes, 1));
  if (!raw) return nullptr;
  if (!Register(b, raw, 2)) {
    CmmFree(raw);
    return nullptr;
  }
  auto* t = reinterpret_cast<CMM_TABLE*>(raw);
  t->inputs = inputs;
  t->grid_points = reinterpret_cast<int32_t*>(raw + sizeof(CMM_TABLE));
  for (int32_t i = 0; i < inputs; ++i) t->grid_points[i] = grid[i];
  t->outputs = outputs;
  t->entries = reinterpret_cast<int32_t*>(raw + head);
  return t;
}

// Number of grid nodes; the entry count is this times the outputs. The product stays small because
// NewTable has already held it under the size limit.
int64_t TableNodes(const CMM_TABLE* t) {
  int64_t n = 1;
  for (int32_t i = 0; i < t->inputs; ++i) n *= t->grid_points[i];
  return n;
}

// Input k of node reads the given output channel of source. The flattener also takes this channel
// as the position of a one-input curve within its stage.
void Wire(CMM_NODE* node, int32_t k, CMM_NODE* source, int32_t channel) { node->inputs[k] = {source, channel}; }

// Splits a 16.16 number into its signed upper and unsigned lower half after clamping it to 32
// bits. 98304 (1.5) becomes {1, 32768}, and -32768 (-0.5) becomes {-1, 32768}, since the fraction
// counts upward from the integer.
CMM_FIXED_PAIR PairOf(int64_t number) {
  if (number > 0x7FFFFFFF) number = 0x7FFFFFFF;
  if (number < -0x7FFFFFFF - 1) number = -0x7FFFFFFF - 1;
  return {static_cast<int16_t>(number >> 16), static_cast<uint16_t>(number & 0xFFFF)};
}

// The high byte is the whole part and the low byte is weighted by 257 / 65536, so 0x0233 gives 2 +
// 51 x 0.00392, about 2.2.
double GammaOf(uint16_t u) { return (u >> 8) + (u & 0xFF) * 0.0039215087890625; }

// Turns a pass-through node into a parametric one. Parameters past count are set to 0, so all
// seven slots are defined whatever the function type.
void SetParametric(CMM_NODE* node, int32_t function, const double* params, int32_t count, int32_t inverse) {
  node->op = CMM_OP_PARAMETRIC;
  node->function = function;
  for (int32_t i = 0; i < 7; ++i) node->parameters[i] = i < count ? params[i] : 0;
  node->inverse = inverse;
}

void SetGamma(CMM_NODE* node, double gamma, int32_t inverse) { SetParametric(node, 0, &gamma, 1, inverse); }

// The curve of a decoded 'curv' or 'para' into node. 0: nothing to add.
enum class CurveUse { kStored, kInverted, kLut };

// Expects a node made as CMM_OP_PASS and changes its op only once the curve is complete. A node
// left as a pass-through emits no stage later, which leaves its channel unchanged. False comes
// back only for an empty curve of a table tag, and the caller then wires around the node.
bool FillCurveNode(Builder& b, CMM_NODE* node, const CMM_TAG_HEAD* curve, CurveUse use) {
  const int32_t inverse = use == CurveUse::kInverted ? 1 : 0;
  if (std::memcmp(curve->signature, "curv", 4) == 0) {
    const auto* c = reinterpret_cast<const CMM_TAG_CURV*>(curve);
    const uint16_t* e = c->entries;
    const int32_t n = static_cast<int32_t>(c->count);
    // An empty 'curv' is the identity. Outside a table tag it still becomes a gamma of 1.0, so the
    // channel takes part in the parametric stage.
    if (n == 0) {
      if (use == CurveUse::kLut) return false;
      SetGamma(node, 1.0, inverse);
      return true;
    }
    if (n == 1) {
      SetGamma(node, GammaOf(e[0]), inverse);
      return true;
    }
    // An inverted curve is sampled evenly over the stored curve's values, so
    // where the stored one is flat (the shadows of a power curve) the
    // inverse is steep: 4096 samples at least keep it within the stored
    // curve's own accuracy.
    const int32_t m = use == CurveUse::kInverted ? std::max(n + CmmTrunc(20.0 * n / 100), int32_t{4096}) : n;
    bool too_large = false;
    CMM_TABLE* t = NewTable(b, 1, &m, 1, &too_large);
    if (!t) return true;  // left a pass-through
    // A stored curve rises (nearly always): its inverse is then found by
    // bisection, not by a walk over the curve for every sample.
    const bool ascending = std::is_sorted(e, e + n);
    for (int32_t k = 0; k < m; ++k) {
      if (use != CurveUse::kInverted) {
        t->entries[k] = e[k];
        continue;
      }
      // Sample k stands for the curve value v it has to undo. Dividing by m - 1 makes the first
      // sample 0 and the last 65535; with m = 4096, sample 2048 looks up 32775.
      const int32_t v = CmmTrunc(k * 65535.0 / (m - 1));
      t->entries[k] = ascending ? CmmInverseLookupAscending(e, n, v) : CmmInverseLookup(e, n, v);
    }
    node->op = CMM_OP_SAMPLED;
    node->table = t;
    // The variant has no effect here; EmitCurve turns it into the index scale of the finished
    // stage.
    node->variant = use == CurveUse::kLut ? CMM_VARIANT_LUT_INPUT : CMM_VARIANT_CURVE;
    return true;
  }
  if (std::memcmp(curve->signature, "para", 4) == 0) {
    const auto* p = reinterpret_cast<const CMM_TAG_PARA*>(curve);
    static const int32_t kCount[5] = {1, 3, 4, 5, 7};
    // Types 0 to 4 take 1, 3, 4, 5 or 7 parameters. The test keeps a larger type number from
    // indexing past kCount.
    const int32_t count = p->function <= 4 ? kCount[p->function] : 0;
    double params[7];
    const CMM_FIXED_PAIR* raw = p->parameters;
    for (int32_t i = 0; i < count; ++i) params[i] = CmmFixedValue(raw[i]);
    SetParametric(node, static_cast<int32_t>(p->function), params, count, inverse);
    return true;
  }
  return true;  // an unknown curve type stays a pass-through
}

// The result points into the decoded tag, so it is valid only as long as that tag is.
const CMM_XYZ_NUMBER* FirstXyz(const CMM_DECODED_TAG* tag) {
  const auto* x = reinterpret_cast<const CMM_TAG_XYZ*>(CmmDecodedRecord(tag));
  return x->values;
}

// The three tags are the columns of a row-major matrix: tag k fills cells k, 3 + k and 6 + k with
// its x, y and z.
CMM_NODE* MatrixItemNode(Builder& b, CMM_NODE* current, int32_t in_code, int32_t out_code, const CMM_LINK_ITEM& item) {
  CMM_NODE* node = NewNode(b, CMM_OP_MATRIX, in_code, out_code, 3, 3);
  if (!node) return current;
  const CMM_XYZ_NUMBER* c[3] = {FirstXyz(item.tags[0]), FirstXyz(item.tags[1]), FirstXyz(item.tags[2])};
  for (int32_t k = 0; k < 3; ++k) {
    node->matrix[0 + k] = c[k]->x;
    node->matrix[3 + k] = c[k]->y;
    node->matrix[6 + k] = c[k]->z;
  }
  // Inverting in place works because CmmInvertFixedMatrix reads the whole source into doubles
  // before it writes. Without inversion the offsets keep the zeros of the fresh node.
  if (item.inverted) CmmInvertFixedMatrix(node->matrix, node->matrix, node->offsets);
  for (int32_t k = 0; k < 3; ++k) Wire(node, k, current, k);
  return node;
}

// Adds one curve node per channel and a gather that joins them again, so that the next item sees a
// single node with three channels. Curves do not change the space, hence the same code on both
// sides: the link's output for inverted curves, its input otherwise.
CMM_NODE* CurveItemNodes(Builder& b, CMM_NODE* current, int32_t in_code, int32_t out_code, const CMM_LINK_ITEM& item) {
  const int32_t code = item.inverted ? out_code : in_code;
  CMM_NODE* curves[3];
  for (int32_t c = 0; c < 3; ++c) {
    // Each node reads one channel but declares three outputs. The flattener uses that count as the
    // width of the stage which the three nodes share.
    curves[c] = NewNode(b, CMM_OP_PASS, code, code, 1, 3);
    if (!curves[c]) return current;
    FillCurveNode(b, curves[c], CmmDecodedHead(item.tags[c]), item.inverted ? CurveUse::kInverted : CurveUse::kStored);
    Wire(curves[c], 0, current, c);
  }
  CMM_NODE* gather = NewNode(b, CMM_OP_GATHER, code, code, 3, 3);
  if (!gather) return current;
  for (int32_t c = 0; c < 3; ++c) Wire(gather, c, curves[c], 0);
  return gather;
}

CMM_NODE* GrayItemNode(Builder& b, CMM_NODE* current, int32_t in_code, int32_t out_code, const CMM_LINK_ITEM& item) {
  CMM_NODE* curve = NewNode(b, CMM_OP_PASS, in_code, out_code, 1, 1);
  if (!curve) return current;
  FillCurveNode(b, curve, CmmDecodedHead(item.tags[0]), item.inverted ? CurveUse::kInverted : CurveUse::kStored);
  Wire(curve, 0, current, 0);
  // One input but three outputs: the gray result is a single channel, and later nodes can wire
  // themselves to channels 0 to 2 of this gather as usual.
  CMM_NODE* gather = NewNode(b, CMM_OP_GATHER, out_code, out_code, 1, 3);
  if (!gather) return current;
  Wire(gather, 0, curve, 0);
  return gather;
}

// Carries both black records by value, so the node does not depend on the link item after this
// call. The space is the link's input on both sides.
CMM_NODE* BlackItemNode(Builder& b, CMM_NODE* current, int32_t in_code, const CMM_LINK_ITEM& item) {
  CMM_NODE* node = NewNode(b, CMM_OP_BLACK, in_code, in_code, 3, 3);
  if (!node) return current;
  node->black[0] = item.black[0];
  node->black[1] = item.black[1];
  for (int32_t k = 0; k < 3; ++k) Wire(node, k, current, k);
  return node;
}

// Denominators are divided by, and so is the white itself in a scale factor, so a zero in either
// place rules the white out.
bool UsableWhite(const CMM_RATIONAL w[3]) {
  for (int32_t c = 0; c < 3; ++c)
    if (w[c].den == 0 || w[c].num == 0) return false;
  return true;
}

CMM_NODE* WhiteNode(Builder& b, CMM_NODE* current, const double factor[3]) {
  CMM_NODE* node = NewNode(b, CMM_OP_WHITE, CMM_COLOR_XYZ, CMM_COLOR_XYZ, 3, 3);
  if (!node) return current;
  for (int32_t c = 0; c < 3; ++c) {
    // Adding a half before truncating rounds a positive factor to the nearest 1 / 65536: 1.0144 is
    // 66479.7 units and is stored as 66480.
    node->white[c] = {CmmTrunc(factor[c] * 65536 + 0.5), 65536};
    Wire(node, c, current, c);
  }
  return node;
}

// Scales each channel by w1 / w2. Whites that match byte for byte add no node. The comparison is
// on the raw fractions, so 1 / 1 against 65536 / 65536 counts as different and adds a scale of 1.
CMM_NODE* WhiteScaleNode(Builder& b, CMM_NODE* current, const CMM_RATIONAL w1[3], const CMM_RATIONAL w2[3]) {
  if (std::memcmp(w1, w2, sizeof(CMM_RATIONAL) * 3) == 0 || !UsableWhite(w1) || !UsableWhite(w2)) return current;
  double f[3];
  for (int32_t c = 0; c < 3; ++c)
    f[c] = (static_cast<double>(w1[c].num) / w1[c].den) / (static_cast<double>(w2[c].num) / w2[c].den);
  return WhiteNode(b, current, f);
}

// Scales by D50 over the given white; the constants are the same numbers as kD50White. An unusable
// white leaves the graph as it was.
CMM_NODE* AbsoluteWhiteNode(Builder& b, CMM_NODE* current, const CMM_RATIONAL w[3]) {
  if (!UsableWhite(w)) return current;
  const double d50[3] = {0.964202880859375, 1.0, 0.8249053955078125};
  double f[3];
  for (int32_t c = 0; c < 3; ++c) f[c] = d50[c] / (static_cast<double>(w[c].num) / w[c].den);
  return WhiteNode(b, current, f);
}

// Applies one curve per channel from a single table whose row k holds the three outputs for step
// k. The three nodes share that table, and EmitCurve later picks the column by channel. With fewer
// than two steps there is no table, and the gather passes the channels through.
CMM_NODE* GrdiItemNodes(Builder& b, CMM_NODE* current, int32_t in_code, int32_t out_code, const CMM_LINK_ITEM& item) {
  const auto* g = reinterpret_cast<const CMM_TAG_GRDI*>(CmmDecodedRecord(item.tags[0]));
  const int32_t count = g->count;
  if (count == 0) return current;
  bool too_large = false;
  CMM_TABLE* t = count >= 2 ? NewTable(b, 1, &count, 3, &too_large) : nullptr;
  if (t)
    for (int32_t k = 0; k < count; ++k)
      for (int32_t o = 0; o < 3; ++o) t->entries[3 * k + o] = g->values[k] * 257;
  // The gather is made before the curve nodes because it is the fallback too: a channel whose node
  // is missing is wired straight from current.
  CMM_NODE* gather = NewNode(b, CMM_OP_GATHER, in_code, out_code, 3, 3);
  if (!gather) {
    b.status = CMM_ERR_MEMORY;
    return current;
  }
  for (int32_t i = 0; i < 3; ++i) {
    CMM_NODE* node = t ? NewNode(b, CMM_OP_TABLE, in_code, out_code, 1, 3) : nullptr;
    if (node) {
      node->table = t;
      node->variant = CMM_VARIANT_GRDI;
      Wire(node, 0, current, i);
      Wire(gather, i, node, i);
    } else {
      Wire(gather, i, current, i);
    }
  }
  return gather;
}

// ---- Table tags ---------------------------------------------------------

// A curve set of count curves, one node per channel, gathered.
CMM_NODE* CurveSetNodes(Builder& b, CMM_NODE* current, const void* set, int32_t count, int32_t code) {
  // The set is an array of count pointers to decoded curve tags, one for each channel in order.
  const auto* curves = static_cast<const CMM_TAG_HEAD* const*>(set);
  CMM_NODE* gather = NewNode(b, CMM_OP_GATHER, code, code, count, count);
  if (!gather) return current;
  for (int32_t j = 0; j < count; ++j) {
    CMM_NODE* node = NewNode(b, CMM_OP_PASS, code, code, 1, count);
    // When the curve is empty the node stays in the pool, unreachable from the graph, and the
    // gather reads the channel directly from current.
    if (node && FillCurveNode(b, node, curves[j], CurveUse::kLut)) {
      Wire(node, 0, current, j);
      Wire(gather, j, node, 0);
    } else {
      Wire(gather, j, current, j);
    }
  }
  return gather;
}

// A matrix on the values of the connection space `code` as they come: XYZ,
// or Lab in the encoding of the curves around it.
CMM_NODE* MatrixNodes(Builder& b, CMM_NODE* current, const CMM_FIXED_PAIR* m9, const CMM_FIXED_PAIR* off3,
                      int32_t channels, int32_t code = CMM_COLOR_XYZ) {
  CMM_FIXED_PAIR offsets[3] = {};
  if (off3) std::memcpy(offsets, off3, sizeof(offsets));
  // Leaving out an identity saves a stage. With fewer than three channels there is nothing a 3 x 3
  // matrix could work on.
  if (CmmIsIdentityMatrix(m9, offsets) || channels < 3) return current;
  CMM_NODE* node = NewNode(b, CMM_OP_MATRIX, code, code, 3, 3);
  if (!node) return current;
  std::memcpy(node->matrix, m9, sizeof(node->matrix));
  std::memcpy(node->offsets, offsets, sizeof(offsets));
  for (int32_t k = 0; k < 3; ++k) Wire(node, k, current, k);
  if (channels == 3) return node;
  // Channels beyond the third do not pass through the matrix: the gather takes 0 to 2 from it and
  // the rest from the node before it.
  CMM_NODE* gather = NewNode(b, CMM_OP_GATHER, current->out_code, current->out_code, channels, channels);
  if (!gather) return node;
  for (int32_t k = 0; k < channels; ++k) Wire(gather, k, k < 3 ? node : current, k);
  return gather;
}

// A one-input table of `channels` curves of `entries` values each, value k of
// channel c at k x channels + c in `values`.
template <class V>
CMM_TABLE* CurveTable(Builder& b, int32_t entries, int32_t channels, const V* values, int32_t factor) {
  bool too_large = false;
  // Returns null for fewer than 2 entries as well as for size or memory, and callers treat a null
  // table as a curve to leave out. The factor widens the values: 1 for 16-bit ones, 257 for 8-bit
  // ones, where 255 becomes 65535.
  CMM_TABLE* t = NewTable(b, 1, &entries, channels, &too_large);
  if (t)
    for (int64_t k = 0; k < int64_t{entries} * channels; ++k) t->entries[k] = values[k] * factor;
  return t;
}

// The CLUT of a table tag; fails the graph when its channels could not be
// carried through without it.
CMM_NODE* ClutNode(Builder& b, CMM_NODE* current, CMM_TABLE* t, bool too_large, int32_t inputs, int32_t outputs,
                   int32_t in_code, int32_t out_code) {
  // Without a table the node is a plain gather, which can stand in only where inputs and outputs
  // are equal in number. Otherwise the status ends the graph, as a profile error when the table
  // was too large and as a memory error in the other cases.
  CMM_NODE* node = NewNode(b, t ? CMM_OP_TABLE : CMM_OP_GATHER, in_code, out_code, inputs, outputs);
  if (!node) {
    if (inputs != outputs) b.status = CMM_ERR_MEMORY;
    return current;
  }
  if (!t && inputs != outputs) b.status = too_large ? CMM_ERR_PROFILE : CMM_ERR_MEMORY;
  node->table = t;
  node->variant = CMM_VARIANT_CURVE;
  for (int32_t j = 0; j < inputs; ++j) Wire(node, j, current, j);
  return node;
}

// Builds a lut16 or lut8 in the order matrix, input tables, CLUT, output tables. The input nodes
// are read directly by the CLUT node, so no gather lies between them; the output nodes need one
// because whatever follows expects a single node. All channels on one side share one table.
template <class Lut, class V>
CMM_NODE* LutNodes(Builder& b, CMM_NODE* current, const Lut* lut, int32_t in_entries, int32_t out_entries,
                   int32_t factor, int32_t in_code, int32_t out_code) {
  const int32_t inputs = lut->inputs, outputs = lut->outputs;
  // The matrix of a lut16 or lut8 applies to XYZ input only; any other
  // input ignores it.
  if (in_code == CMM_COLOR_XYZ) current = MatrixNodes(b, current, lut->matrix, nullptr, inputs);
  CMM_TABLE* in_table = in_entries >= 2 ? CurveTable<V>(b, in_entries, inputs, lut->input_tables, factor) : nullptr;
  CMM_NODE* sources[kCmmMaxChannels];
  for (int32_t j = 0; j < inputs; ++j) {
    CMM_NODE* node = in_table ? NewNode(b, CMM_OP_TABLE, in_code, in_code, 1, inputs) : nullptr;
    if (node) {
      node->table = in_table;
      node->variant = CMM_VARIANT_LUT_INPUT;
      Wire(node, 0, current, j);
    }
    // Null marks a channel without an input curve; the CLUT then reads channel j of current in its
    // place.
    sources[j] = node;
  }
  int32_t grid[16];
  for (int32_t j = 0; j < inputs; ++j) grid[j] = lut->grid_points;
  bool too_large = false;
  CMM_TABLE* clut = NewTable(b, inputs, grid, outputs, &too_large);
  if (clut) {
    const int64_t values = TableNodes(clut) * outputs;
    for (int64_t k = 0; k < values; ++k) clut->entries[k] = lut->grid[k] * factor;
  }
  CMM_NODE* clut_node = NewNode(b, clut ? CMM_OP_TABLE : CMM_OP_GATHER, in_code, out_code, inputs, outputs);
  if (!clut_node || (!clut && inputs != outputs)) {
    b.status = clut_node && too_large ? CMM_ERR_PROFILE : CMM_ERR_MEMORY;
    return current;
  }
  clut_node->table = clut;
  clut_node->variant = CMM_VARIANT_CURVE;
  // A curve node delivers its value on channel 0, whereas the node before it delivers on channel
  // j, so source and channel have to switch together.
  for (int32_t j = 0; j < inputs; ++j) Wire(clut_node, j, sources[j] ? sources[j] : current, sources[j] ? 0 : j);
  // A lut8's output tables hold 8-bit PCS values, which version 2 Lab
  // encodes as the value times 256 (the input side reads them by code / 256).
  const int32_t out_factor = factor == 257 && out_code == CMM_COLOR_LAB && b.pool->version == 2 ? 256 : factor;
  CMM_TABLE* out_table =
      out_entries >= 2 ? CurveTable<V>(b, out_entries, outputs, lut->output_tables, out_factor) : nullptr;
  if (!out_table) return clut_node;
  CMM_NODE* gather = NewNode(b, CMM_OP_GATHER, out_code, out_code, outputs, outputs);
  if (!gather) return clut_node;
  for (int32_t j = 0; j < outputs; ++j) {
    CMM_NODE* node = NewNode(b, CMM_OP_TABLE, out_code, out_code, 1, outputs);
    if (node) {
      node->table = out_table;
      node->variant = CMM_VARIANT_LUT_OUTPUT;
      Wire(node, 0, clut_node, j);
      Wire(gather, j, node, 0);
    } else {
      Wire(gather, j, clut_node, j);
    }
  }
  return gather;
}

// Like the CLUT of a lut16 or lut8, except that each axis has its own number of grid points and
// the precision field selects between bytes and 16-bit values.
CMM_NODE* AbClutNode(Builder& b, CMM_NODE* current, const CMM_AB_CLUT* c, int32_t inputs, int32_t outputs,
                     int32_t in_code, int32_t out_code) {
  int32_t grid[16];
  for (int32_t j = 0; j < inputs; ++j) grid[j] = c->grid_points[j];
  bool too_large = false;
  CMM_TABLE* t = NewTable(b, inputs, grid, outputs, &too_large);
  if (t) {
    const int64_t values = TableNodes(t) * outputs;
    const uint8_t* data = c->data;
    for (int64_t k = 0; k < values; ++k) {
      if (c->precision == 1) {
        t->entries[k] = data[k] * 257;
      } else {
        uint16_t v;
        // The data is a plain byte array, so copying two bytes avoids a misaligned read. The value
        // is taken in the byte order of the machine.
        std::memcpy(&v, data + 2 * k, 2);
        t->entries[k] = v;
      }
    }
  }
  return ClutNode(b, current, t, too_large, inputs, outputs, in_code, out_code);
}

// Runs the elements in the fixed order of the tag: A, CLUT, M, matrix, B from device to connection
// space, and B, matrix, M, CLUT, A the other way. A null element is skipped. The channel count
// passed along changes from inputs to outputs at the CLUT, so curves before it use inputs and
// curves after it use outputs.
CMM_NODE* LutAbNodes(Builder& b, CMM_NODE* current, const CMM_TAG_LUTAB* lut, bool a_to_b, int32_t in_code,
                     int32_t out_code) {
  const int32_t inputs = lut->inputs, outputs = lut->outputs;
  const auto* matrix = static_cast<const CMM_FIXED_PAIR*>(lut->elements[a_to_b ? CMM_AB_MATRIX_AT : CMM_BA_MATRIX_AT]);
  const auto* clut = static_cast<const CMM_AB_CLUT*>(lut->elements[a_to_b ? CMM_AB_CLUT_AT : CMM_BA_CLUT_AT]);
  // Without a CLUT nothing turns inputs into outputs: they must match.
  if (!clut && inputs != outputs) {
    b.status = CMM_ERR_PROFILE;
    return current;
  }
  // The matrix acts on the connection space either way: on XYZ, or on Lab
  // in the encoding the M curves produce (mAB) or the B curves pass on (mBA).
  const int32_t pcs = a_to_b ? out_code : in_code;
  // In any other space the matrix is left out while the curves and the CLUT still apply.
  const bool pcs_matrix = matrix && (pcs == CMM_COLOR_XYZ || pcs == CMM_COLOR_LAB);
  if (a_to_b) {
    if (lut->elements[CMM_AB_A]) current = CurveSetNodes(b, current, lut->elements[CMM_AB_A], inputs, in_code);
    if (clut) current = AbClutNode(b, current, clut, inputs, outputs, in_code, out_code);
    if (lut->elements[CMM_AB_M]) current = CurveSetNodes(b, current, lut->elements[CMM_AB_M], outputs, out_code);
    if (pcs_matrix) current = MatrixNodes(b, current, matrix, matrix + 9, outputs, pcs);
    if (lut->elements[CMM_AB_B]) current = CurveSetNodes(b, current, lut->elements[CMM_AB_B], outputs, out_code);
  } else {
    if (lut->elements[CMM_BA_B]) current = CurveSetNodes(b, current, lut->elements[CMM_BA_B], inputs, in_code);
    if (pcs_matrix) current = MatrixNodes(b, current, matrix, matrix + 9, inputs, pcs);
    if (lut->elements[CMM_BA_M]) current = CurveSetNodes(b, current, lut->elements[CMM_BA_M], inputs, in_code);
    if (clut) current = AbClutNode(b, current, clut, inputs, outputs, in_code, out_code);
    if (lut->elements[CMM_BA_A]) current = CurveSetNodes(b, current, lut->elements[CMM_BA_A], outputs, out_code);
  }
  return current;
}

// Picks the builder by the decoded type. A lut16 brings its own entry counts and full-range values
// (factor 1); a lut8 has 256 entries per curve and 8-bit values (factor 257). Any other type adds
// nothing.
CMM_NODE* LutTagNodes(Builder& b, CMM_NODE* current, const CMM_DECODED_TAG* tag, int32_t in_code, int32_t out_code) {
  switch (tag->type_index) {
    case CMM_TYPE_MFT2: {
      const auto* lut = reinterpret_cast<const CMM_TAG_MFT2*>(CmmDecodedRecord(tag));
      return LutNodes<CMM_TAG_MFT2, uint16_t>(b, current, lut, lut->input_entries, lut->output_entries, 1, in_code,
                                               out_code);
    }
    case CMM_TYPE_MFT1: {
      const auto* lut = reinterpret_cast<const CMM_TAG_MFT1*>(CmmDecodedRecord(tag));
      return LutNodes<CMM_TAG_MFT1, uint8_t>(b, current, lut, 256, 256, 257, in_code, out_code);
    }
    case CMM_TYPE_MAB:
      return LutAbNodes(b, current, reinterpret_cast<const CMM_TAG_LUTAB*>(CmmDecodedRecord(tag)), true, in_code,
                        out_code);
    case CMM_TYPE_MBA:
      return LutAbNodes(b, current, reinterpret_cast<const CMM_TAG_LUTAB*>(CmmDecodedRecord(tag)), false, in_code,
                        out_code);
    default:
      return current;
  }
}

// ---- Flattening ---------------------------------------------------------

// Curve channels of one step may arrive as sampled and as parametric nodes;
// each kind gathers into an element of its own whose other channels stay
// identity, and an element closes once its last channel has arrived.
struct Flattener {
  CMM_PIPELINE_STAGE* out;  // null: count only
  // Also the index of the next stage. The counting walk has to open exactly the stages that the
  // filling walk opens, since the array is sized from it, so opening and closing must not depend
  // on out or status.
  int32_t count = 0;
  int32_t version = 4;
  int32_t pass = 0;
  // Index of the stage still collecting channels, or -1. An index also works while counting, when
  // there is no stage to point at.
  int32_t open_curves = -1;
  int32_t open_parametric = -1;
  int32_t status = CMM_OK;

  CMM_PIPELINE_STAGE* Begin(int32_t kind, const CMM_NODE* node) {
    const int32_t at = count++;
    // Null tells the caller that it is only counting, and every emitter then skips its
    // allocations.
    if (!out) return nullptr;
    CMM_PIPELINE_STAGE* s = &out[at];
    std::memset(s, 0, sizeof(*s));
    s->kind = kind;
    s->in_space = CmmSpaceCode(node->in_code);
    s->out_space = CmmSpaceCode(node->out_code);
    s->pcs_version = version;
    return s;
  }

  void CloseOpen() {
    open_curves = -1;
    open_parametric = -1;
  }

  // Allocates zeroed memory that the stage will own, at least one element even for n = 0. A
  // failure is kept in status while the walk goes on, and the pointer stays null so that the
  // cleanup can tell what was never allocated.
  template <class T>
  bool Take(T** p, int64_t n) {
    *p = static_cast<T*>(CmmAllocZeroed(n > 0 ? n : 1, sizeof(T)));
    if (!*p) status = CMM_ERR_MEMORY;
    return *p != nullptr;
  }

  int32_t ReadChannel(const CMM_NODE* node) const { return node->input_count > 0 ? node->inputs[0].channel : 0; }

  // Adds one channel to the open curve stage, or opens a stage first. A new stage starts with the
  // two-entry table {0, 65535} in every channel, so a channel that never arrives passes its value
  // through.
  void EmitCurve(const CMM_NODE* node) {
    const int32_t channels = node->output_count;
    int32_t c = ReadChannel(node);
    if (c < 0 || c >= channels) c = 0;
    // A sampled channel ends an open parametric stage, and EmitParametric does the reverse.
    // Channels arriving as sampled, parametric, sampled therefore give three stages, each an
    // identity on the channels it did not receive.
    open_parametric = -1;
    if (open_curves < 0) {
      open_curves = count;
      CMM_PIPELINE_STAGE* s = Begin(CMM_STAGE_CURVES, node);
      if (s) {
        CMM_CURVE_STAGE& cs = s->curves;
        cs.data_type = 2;
        cs.channels = channels;
        cs.bits = 16;
        if (Take(&cs.entry_counts, channels) && Take(&cs.tables, channels))
          for (int32_t k = 0; k < channels; ++k) {
            if (!Take(&cs.tables[k], 2)) break;
            cs.tables[k][1] = 65535;  // identity until its channel arrives
            cs.entry_counts[k] = 2;
          }
      }
    }
    // After a failed allocation the stage's arrays may be null, so nothing more is written to
    // them.
    if (out && status == CMM_OK) {
      CMM_CURVE_STAGE& cs = out[open_curves].curves;
      const CMM_TABLE* t = node->table;
      const int64_t n = t->grid_points[0];
      // A sampled node has a table of its own with a single column. Nodes on a shared table pick
      // their channel's column: with 3 outputs, step 2 of channel 1 is entry 2 x 3 + 1 = 7.
      const int32_t column = node->op == CMM_OP_SAMPLED ? 0 : c;
      int32_t* table = nullptr;
      if (Take(&table, n)) {
        for (int64_t k = 0; k < n; ++k) table[k] = t->entries[k * t->outputs + column];
        // Releases the identity table that was holding this channel's place.
        CmmFree(cs.tables[c]);
        cs.tables[c] = table;
        cs.entry_counts[c] = static_cast<int32_t>(n);
        const int32_t variant = node->variant;
        // A sampled tone curve, like a lut's tables, spans 0..1 with n - 1
        // steps between its n entries; read with n steps a 256-entry curve
        // stood 1/256 off at the top.
        cs.index_scale = variant == CMM_VARIANT_LUT_INPUT ? 0 : variant == CMM_VARIANT_GRDI ? 2 : 1;
      }
    }
    // Relies on channels arriving in rising order, which Visit gives by following the gather's
    // inputs from 0 up.
    if (c == channels - 1) open_curves = -1;
  }

  // The parametric counterpart of EmitCurve: same channel choice, same closing after the last
  // channel. Its parameters are stored in the stage itself, so a channel needs no allocation of
  // its own.
  void EmitParametric(const CMM_NODE* node) {
    const int32_t channels = node->output_count;
    int32_t c = ReadChannel(node);
    if (c < 0 || c >= channels) c = 0;
    open_curves = -1;
    if (open_parametric < 0) {
      open_parametric = count;
      CMM_PIPELINE_STAGE* s = Begin(CMM_STAGE_PARAMETRIC, node);
      if (s) {
        s->parametric.channels = channels;
        if (Take(&s->parametric.curves, channels))
          for (int32_t k = 0; k < channels; ++k) s->parametric.curves[k].g = 1.0;  // identity
      }
    }
    if (out && status == CMM_OK) {
      CMM_PARAMETRIC_CURVE& p = out[open_parametric].parametric.curves[c];
      p.type = node->function;
      p.g = node->parameters[0];
      p.a = node->parameters[1];
      p.b = node->parameters[2];
      p.c = node->parameters[3];
      p.d = node->parameters[4];
      p.e = node->parameters[5];
      p.f = node->parameters[6];
      p.inverse = node->inverse;
    }
    if (c == channels - 1) open_parametric = -1;
  }

  void EmitMatrix(const CMM_NODE* node) {
    CloseOpen();
    CMM_PIPELINE_STAGE* s = Begin(CMM_STAGE_MATRIX, node);
    if (!s) return;
    CMM_MATRIX_STAGE& m = s->matrix;
    m.rows = 3;
    m.cols = 3;
    CMM_RATIONAL* cells = nullptr;
    // The three row pointers all lead into one block of nine cells, which is why FreeStageData
    // frees coefficients[0] and no other row.
    if (!Take(&m.coefficients, 3) || !Take(&cells, 9)) return;
    for (int32_t r = 0; r < 3; ++r) {
      m.coefficients[r] = cells + 3 * r;
      for (int32_t k = 0; k < 3; ++k) cells[3 * r + k] = {CmmFixedNumber(node->matrix[3 * r + k]), 65536};
    }
    bool any = false;
    // Offsets are allocated only if one of them is not zero; a null pointer means there are none.
    for (int32_t r = 0; r < 3; ++r) any = any || CmmFixedNumber(node->offsets[r]) != 0;
    if (any && Take(&m.offsets, 3))
      for (int32_t r = 0; r < 3; ++r) m.offsets[r] = {CmmFixedNumber(node->offsets[r]), 65536};
  }

  void EmitClut(const CMM_NODE* node) {
    CloseOpen();
    CMM_PIPELINE_STAGE* s = Begin(CMM_STAGE_CLUT, node);
    if (!s) return;
    const CMM_TABLE* t = node->table;
    CMM_CLUT_STAGE& c = s->clut;
    c.data_type = CMM_ELEMENT_I32;
    c.in_channels = t->inputs;
    c.bits = 16;
    c.out_channels = t->outputs;
    const int64_t values = TableNodes(t) * t->outputs;
    int32_t* table = nullptr;
    // The grid points belong to the stage as soon as the first Take succeeds. If the second fails,
    // the table pointer in the stage stays null and the cleanup still finds the grid points.
    if (!Take(&c.grid_points, t->inputs) || !Take(&table, values)) return;
    CmmCopy(c.grid_points, t->grid_points, 4 * int64_t{t->inputs});
    CmmCopy(table, t->entries, 4 * values);
    c.table = table;
  }

  // Gathers and pass-throughs reach the default case and emit nothing: they only route channels
  // within the graph.
  void Emit(const CMM_NODE* node) {
    switch (node->op) {
      case CMM_OP_MATRIX: EmitMatrix(node); break;
      case CMM_OP_TABLE:
        // The same op serves both kinds of table. Two or more inputs make a CLUT, one input makes
        // a channel of a curve stage.
        if (node->input_count >= 2)
          EmitClut(node);
        else
          EmitCurve(node);
        break;
      case CMM_OP_SAMPLED: EmitCurve(node); break;
      case CMM_OP_PARAMETRIC: EmitParametric(node); break;
      case CMM_OP_BLACK: {
        CloseOpen();
        CMM_PIPELINE_STAGE* s = Begin(CMM_STAGE_BLACK_POINT, node);
        if (s) {
          std::memcpy(s->black.p, node->black[0].v, sizeof(node->black[0].v));
          std::memcpy(s->black.p + 8, node->black[1].v, sizeof(node->black[1].v));
        }
        break;
      }
      case CMM_OP_WHITE: {
        CloseOpen();
        CMM_PIPELINE_STAGE* s = Begin(CMM_STAGE_WHITE_SCALE, node);
        if (s) std::memcpy(s->scale.factors, node->white, sizeof(node->white));
        break;
      }
      default: break;
    }
  }

  // Visits the sources first and emits the node afterwards, so stages come out in processing
  // order. The mark keeps a node from being emitted again when several channels lead to it, as
  // with three curves that read the same matrix. The recursion ends at the null sources of the
  // graph's first node.
  void Visit(CMM_NODE* node) {
    if (!node || node->mark == pass) return;
    node->mark = pass;
    for (int32_t k = 0; k < node->input_count; ++k) Visit(node->inputs[k].node);
    Emit(node);
  }

  void Graph(CMM_NODE* last) {
    if (!last) return;
    // One above the last node's mark, so marks need no clearing between walks: building leaves
    // them at -1, counting runs with 0 and filling with 1. This needs all reachable nodes to carry
    // the same mark beforehand.
    pass = last->mark + 1;
    // Closing before and after the walk keeps curves of one link from being merged into a stage of
    // the next, even when channels were missing.
    CloseOpen();
    Visit(last);
    CloseOpen();
  }
};

// Releases what one stage owns, including a stage that was only partly filled when memory ran out.
void FreeStageData(CMM_PIPELINE_STAGE& s) {
  switch (s.kind) {
    case CMM_STAGE_MATRIX:
      if (s.matrix.coefficients) CmmFree(s.matrix.coefficients[0]);
      CmmFree(s.matrix.coefficients);
      CmmFree(s.matrix.offsets);
      break;
    case CMM_STAGE_CLUT:
      CmmFree(s.clut.table);
      CmmFree(s.clut.grid_points);
      break;
    case CMM_STAGE_CURVES:
      if (s.curves.tables)
        for (int32_t k = 0; k < s.curves.channels; ++k) CmmFree(s.curves.tables[k]);
      CmmFree(s.curves.tables);
      CmmFree(s.curves.entry_counts);
      break;
    case CMM_STAGE_PARAMETRIC: CmmFree(s.parametric.curves); break;
    default: break;
  }
  // Clears from the matrix member to the end of the stage, which relies on the other payloads not
  // starting before it. Bytes ahead of it keep their values.
  std::memset(&s.matrix, 0, sizeof(s) - offsetof(CMM_PIPELINE_STAGE, matrix));
}

// Gives every node reachable from the last one the mark -1, the common starting value that
// Flattener::Graph counts up from. A node that already has it ends the recursion, so shared
// sources are walked once.
void SetMarks(CMM_NODE* node) {
  if (!node || node->mark == -1) return;
  node->mark = -1;
  for (int32_t k = 0; k < node->input_count; ++k) SetMarks(node->inputs[k].node);
}

}  // namespace

// Codes 6 to 19 are the same in both numberings and pass through unchanged. Anything else without
// a case of its own is taken as RGB.
int32_t CmmSpaceCode(int32_t color_code) {
  switch (color_code) {
    case CMM_COLOR_GRAY: return CMM_SPACE_GRAY;
    case CMM_COLOR_LAB: return CMM_SPACE_LAB;
    case CMM_COLOR_XYZ: return CMM_SPACE_XYZ;
    case CMM_COLOR_CMYK: return CMM_SPACE_CMYK;
    default: return (color_code >= 6 && color_code <= 19) ? color_code : CMM_SPACE_RGB;
  }
}

namespace {

// The position of v on segment i of the table (entries i - 1 and i), which
// holds it.
int32_t SegmentPosition(const uint16_t* table, int32_t n, int32_t v, int32_t i) {
  const int64_t lo = table[i > 0 ? i - 1 : 0];
  const int64_t hi = table[i];
  // Entry j stands at j / (n - 1): v lies e / 65536 of the way from entry
  // i - 1 to entry i.
  const int64_t e = hi == lo ? 0 : ((int64_t{v} - lo) << 16) / (hi - lo);
  const int64_t at = i > 0 ? int64_t{i - 1} * 65536 + e : 0;
  // Scales the position to 0..65535 and rounds to nearest. For the table {0, 20000, 65535} and v =
  // 10000 on segment 1, e and at are 32768, and r is 16384, a quarter of the range.
  const int64_t r = (at * 65535 + int64_t{n - 1} * 32768) / (int64_t{n - 1} * 65536);
  return static_cast<int32_t>(r > 65535 ? 65535 : r);
}

}  // namespace

// Scans for the first rising segment that holds v, so it also works on curves that are not
// monotonic. Values below the first entry give 0 and those above the last give 65535, as does a
// value that no segment holds.
int32_t CmmInverseLookup(const uint16_t* table, int32_t n, int32_t v) {
  if (n < 1 || v < table[0]) return 0;
  if (v > table[n - 1]) return 65535;
  if (n == 1) return 0;
  for (int32_t i = 0; i < n; ++i)
    if (table[i > 0 ? i - 1 : 0] <= v && v <= table[i]) return SegmentPosition(table, n, v, i);
  return 65535;
}

// Gives the same result as CmmInverseLookup on a nondecreasing table, in logarithmic time. The
// caller has to make sure of the order, as FillCurveNode does with is_sorted.
int32_t CmmInverseLookupAscending(const uint16_t* table, int32_t n, int32_t v) {
  if (n < 1 || v < table[0]) return 0;
  if (v > table[n - 1]) return 65535;
  if (n == 1) return 0;
  // On a nondecreasing table the first segment that holds v ends at the
  // first entry not below it.
  const int32_t i = static_cast<int32_t>(std::lower_bound(table, table + n, v) - table);
  return SegmentPosition(table, n, v, i);
}

bool CmmIsIdentityMatrix(const CMM_FIXED_PAIR matrix[9], const CMM_FIXED_PAIR offsets[3]) {
  for (int32_t i = 0; i < 9; ++i) {
    // In a row-major 3 x 3 matrix the diagonal is cells 0, 4 and 8.
    const bool diagonal = i % 4 == 0;
    if (matrix[i].integer != (diagonal ? 1 : 0) || matrix[i].fraction != 0) return false;
  }
  for (int32_t i = 0; i < 3; ++i)
    if (offsets[i].integer != 0 || offsets[i].fraction != 0) return false;
  return true;
}

// Inverts through the cofactors divided by the determinant and rounds back to 16.16. dst may be
// the same array as src, and offsets may be null; otherwise they are set to zero. An identity is
// copied as it is, which keeps it exact.
void CmmInvertFixedMatrix(const CMM_FIXED_PAIR src[9], CMM_FIXED_PAIR dst[9], CMM_FIXED_PAIR offsets[3]) {
  const CMM_FIXED_PAIR zero[3] = {};
  if (CmmIsIdentityMatrix(src, zero)) {
    if (dst != src) std::memcpy(dst, src, sizeof(CMM_FIXED_PAIR) * 9);
  } else {
    double m[9];
    for (int32_t i = 0; i < 9; ++i) m[i] = CmmFixedValue(src[i]);
    double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                 m[2] * (m[3] * m[7] - m[4] * m[6]);
    // A singular matrix is replaced by the diagonal D50 matrix together with its determinant,
    // 0.9642 x 0.82491. The result is then the diagonal 1.0371, 1, 1.2123 instead of a division by
    // zero.
    if (det == 0) {
      const double d50[9] = {0.9642, 0, 0, 0, 1, 0, 0, 0, 0.82491};
      std::memcpy(m, d50, sizeof(m));
      det = 0.795378222;
    }
    const double inv[9] = {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det,
                           (m[1] * m[5] - m[2] * m[4]) / det, (m[5] * m[6] - m[3] * m[8]) / det,
                           (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
                           (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det,
                           (m[0] * m[4] - m[1] * m[3]) / det};
    for (int32_t i = 0; i < 9; ++i) {
      const double v = CmmFloor(inv[i] * 65536 + 0.5);
      // The limits are applied while the value is still a double, because converting one that does
      // not fit the integer type is undefined.
      dst[i] = PairOf(v > 2147483647.0 ? 0x7FFFFFFF : v < -2147483648.0 ? -0x7FFFFFFF - 1 : static_cast<int64_t>(v));
    }
  }
  if (offsets) std::memset(offsets, 0, sizeof(CMM_FIXED_PAIR) * 3);
}

// Builds one graph per link into the pool of the same index. On failure the pools begun so far
// keep their nodes for the caller to free, and those after the failing link are not touched, so a
// caller that frees all n has to zero them beforehand.
int32_t CmmBuildLinkGraph(CMM_LINK* links, int32_t n, CMM_NODE_POOL* pools) {
  if (!links || !pools || n < 1 || n > kCmmMaxLinks) return CMM_ERR_ARGUMENT;
  // One white more than there are links: an even last link pairs with whites[n], which stays D50.
  CMM_RATIONAL whites[kCmmMaxLinks + 1][3];
  for (int32_t i = 0; i <= n; ++i) std::memcpy(whites[i], kD50White, sizeof(kD50White));
  // Whites are collected before any graph is built, because an even link needs the white of the
  // link after it. If a link has several white items, the last one counts.
  for (int32_t i = 0; i < n; ++i)
    for (int32_t k = 0; k < links[i].item_count; ++k)
      if (links[i].items[k].kind == CMM_ITEM_WHITE) std::memcpy(whites[i], links[i].items[k].white, sizeof(whites[i]));
  // Links pair up as 0 and 1, 2 and 3, and so on. This records that the even link has already
  // scaled between the two whites, so that the odd one does not do it again.
  bool pair_done = false;
  for (int32_t i = 0; i < n; ++i) {
    CMM_LINK& link = links[i];
    CMM_NODE_POOL* pool = &pools[i];
    std::memset(pool, 0, sizeof(*pool));
    pool->version = link.version;
    pool->capacity = 30;
    pool->entries = static_cast<CMM_POOL_ENTRY*>(CmmAlloc(pool->capacity, sizeof(CMM_POOL_ENTRY)));
    if (!pool->entries) return CMM_ERR_MEMORY;
    Builder b{pool, CMM_OK};
    const int32_t in_channels = CmmColorChannels(link.in_code);
    // The entry of the graph. Its inputs have no source node, only channel numbers, and it emits
    // no stage.
    CMM_NODE* current = NewNode(b, CMM_OP_GATHER, link.in_code, link.out_code, in_channels,
                                CmmColorChannels(link.out_code));
    if (!current) return CMM_ERR_MEMORY;
    for (int32_t k = 0; k < in_channels; ++k) Wire(current, k, nullptr, k);
    pool->first = current;
    for (int32_t k = 0; k < link.item_count && b.status == CMM_OK; ++k) {
      const CMM_LINK_ITEM& item = link.items[k];
      switch (item.kind) {
        case CMM_ITEM_MATRIX: current = MatrixItemNode(b, current, link.in_code, link.out_code, item); break;
        case CMM_ITEM_CURVES: current = CurveItemNodes(b, current, link.in_code, link.out_code, item); break;
        case CMM_ITEM_GRAY: current = GrayItemNode(b, current, link.in_code, link.out_code, item); break;
        case CMM_ITEM_TABLE: current = LutTagNodes(b, current, item.tags[0], link.in_code, link.out_code); break;
        case CMM_ITEM_WHITE:
          // A single link that starts with its white has no partner, so it is scaled against D50.
          if (n == 1 && k == 0) {
            current = AbsoluteWhiteNode(b, current, whites[0]);
          } else if (i % 2 == 0) {
            current = WhiteScaleNode(b, current, whites[i], whites[i + 1]);
            pair_done = true;
          } else if (!pair_done) {
            current = WhiteScaleNode(b, current, whites[i - 1], whites[i]);
          }
          break;
        case CMM_ITEM_BLACK: current = BlackItemNode(b, current, link.in_code, item); break;
        case CMM_ITEM_GRDI: current = GrdiItemNodes(b, current, link.in_code, link.out_code, item); break;
        default: break;
      }
    }
    // The pair ends with its odd link; the next pair starts afresh.
    if (i % 2 == 1) pair_done = false;
    pool->last = current;
    SetMarks(current);
    if (b.status != CMM_OK) return b.status;
  }
  return CMM_OK;
}

int32_t CmmCountElements(CMM_NODE* last) {
  Flattener f{nullptr};
  f.Graph(last);
  // Counting leaves the marks as the visit found them, ready for the next pass.
  return f.count;
}

// Overwrites out without freeing it, so a pipeline it held before has to be released first.
// Separate counts for each graph add up to the joint walk because no stage spans two graphs.
int32_t CmmFlattenLinks(CMM_NODE_POOL* pools, int32_t n, CMM_PIPELINE* out) {
  std::memset(out, 0, sizeof(*out));
  int32_t total = 0;
  for (int32_t i = 0; i < n; ++i) total += CmmCountElements(pools[i].last);
  auto* stages = static_cast<CMM_PIPELINE_STAGE*>(CmmAllocZeroed(total > 0 ? total : 1, sizeof(CMM_PIPELINE_STAGE)));
  if (!stages) return CMM_ERR_MEMORY;
  Flattener f{stages};
  for (int32_t i = 0; i < n; ++i) {
    // Every stage records the version of the link it came from.
    f.version = pools[i].version;
    f.Graph(pools[i].last);
  }
  // Set before the status test, because CmmFreeElements needs both the array and the count to
  // release stages that were partly filled.
  out->count = f.count;
  out->stages = stages;
  if (f.status != CMM_OK) {
    CmmFreeElements(out);
    return f.status;
  }
  return CMM_OK;
}

// Frees each recorded block once, which also covers tables shared by several nodes. Node inputs,
// grid points and table entries lie inside those blocks. The pool is zeroed, so its first and last
// pointers do not outlive the nodes.
void CmmFreePool(CMM_NODE_POOL* pool) {
  if (!pool) return;
  for (int32_t i = 0; i < pool->length; ++i) CmmFree(pool->entries[i].pointer);
  CmmFree(pool->entries);
  std::memset(pool, 0, sizeof(*pool));
}

// Frees the data of each stage before the array that holds the pointers to it. The pipeline record
// itself stays with the caller, reset to no stages.
int32_t CmmFreeElements(CMM_PIPELINE* pipeline) {
  if (!pipeline) return CMM_ERR_2200;
  if (pipeline->stages)
    for (int32_t i = 0; i < pipeline->count; ++i) FreeStageData(pipeline->stages[i]);
  CmmFree(pipeline->stages);
  pipeline->stages = nullptr;
  pipeline->count = 0;
  return CMM_OK;
}
