/*
 * Turns the tags of one profile into an ordered list of link items for one direction, and finds
 * the black points that an output link may need. CmmBuildLink clears the link and hands over to
 * InputLink or OutputLink, which count the items, allocate them and fill them in processing order;
 * the link then owns the decoded tags until CmmFreeLink. Black points come from an embedded tag, a
 * corner node of a table, or a trip through the profile and back. That trip builds two links with
 * CmmBuildLink again, so it passes empty flags to keep black point search from calling itself
 * without end.
 */
#include "tone/cmm/cmm_link.h"

#include <cstring>

#include "tone/cmm/cmm_graph.h"

namespace {

constexpr double kNeutral = 0.5019607843137255;  // 128 / 255
// D50 white as X, Y, Z over 65536, about 0.9642, 1 and 0.8249; WhitePoint falls back to it.
constexpr CMM_RATIONAL kD50[3] = {{63190, 65536}, {65536, 65536}, {54061, 65536}};

bool IsTableType(const CMM_DECODED_TAG* tag) {
  const int32_t t = tag->type_index;
  return t == CMM_TYPE_MFT1 || t == CMM_TYPE_MFT2 || t == CMM_TYPE_MAB || t == CMM_TYPE_MBA;
}

// Input and output channel counts of a decoded table tag.
template <class Record>
void ChannelsOf(const void* record, int32_t* in, int32_t* out) {
  *in = static_cast<const Record*>(record)->inputs;
  *out = static_cast<const Record*>(record)->outputs;
}

// Call it only on a tag that passed IsTableType: the default case reads whatever is left as a
// CMM_TAG_LUTAB record, which is right for MAB and MBA alone.
void TableChannels(const CMM_DECODED_TAG* tag, int32_t* in, int32_t* out) {
  const void* r = CmmDecodedRecord(tag);
  switch (tag->type_index) {
    case CMM_TYPE_MFT2: ChannelsOf<CMM_TAG_MFT2>(r, in, out); break;
    case CMM_TYPE_MFT1: ChannelsOf<CMM_TAG_MFT1>(r, in, out); break;
    default: ChannelsOf<CMM_TAG_LUTAB>(r, in, out); break;
  }
}

bool IsXyzTag(const CMM_DECODED_TAG* tag) {
  // The count test lets callers read values[0] without a check of their own.
  return tag->type_index == CMM_TYPE_XYZ && reinterpret_cast<const CMM_TAG_XYZ*>(CmmDecodedRecord(tag))->count >= 1;
}

bool IsCurveTag(const CMM_DECODED_TAG* tag) {
  return tag->type_index == CMM_TYPE_CURV || tag->type_index == CMM_TYPE_PARA;
}

// A tag the link needs, decoded and of the expected kind; -1000 otherwise.
int32_t NeedTag(CMM_PROFILE* profile, const char* signature, bool (*fits)(const CMM_DECODED_TAG*),
                CMM_DECODED_TAG** out) {
  *out = nullptr;
  int32_t status = CmmFindTag(profile, signature, out);
  if (status != CMM_OK) return status;
  if (!fits(*out)) {
    // The caller's pointer is usually a slot of a link item. It must be null again after the free,
    // or CmmFreeLink would free the same tag twice.
    CmmFree(*out);
    *out = nullptr;
    return CMM_ERR_PROFILE;
  }
  return CMM_OK;
}

void WhitePoint(CMM_PROFILE* profile, CMM_RATIONAL out[3]) {
  // The default goes in first, so a missing or unfit tag is no error and simply leaves D50 in
  // place.
  std::memcpy(out, kD50, sizeof(kD50));
  CMM_DECODED_TAG* tag = nullptr;
  if (CmmFindTag(profile, "wtpt", &tag) == CMM_OK && IsXyzTag(tag)) {
    const CMM_XYZ_NUMBER& v = reinterpret_cast<const CMM_TAG_XYZ*>(CmmDecodedRecord(tag))->values[0];
    out[0] = {CmmFixedNumber(v.x), 65536};
    out[1] = {CmmFixedNumber(v.y), 65536};
    out[2] = {CmmFixedNumber(v.z), 65536};
  }
  CmmFree(tag);
}

// Joins two header words per component into one number over 65536, the high word signed. Words 1
// and 16384 give 81920 / 65536 = 1.25.
void Illuminant(const CMM_HEADER_FIELDS& h, CMM_RATIONAL out[3]) {
  for (int32_t c = 0; c < 3; ++c)
    out[c] = {static_cast<int16_t>(h.illuminant[2 * c]) * 65536 + h.illuminant[2 * c + 1], 65536};
}

int32_t ReadHeader(CMM_PROFILE* profile, CMM_HEADER_FIELDS* h) {
  return CMM_NormalizeStatus(CmmProfileGetHeader(profile, h));
}

// Slots 0 and 4 are the numerators of L and Y, as RecordFromLab lays them out; the odd slots hold
// denominators.
bool IsBlack(const CMM_BLACK_POINT& b) { return b.v[0] <= 0 && b.v[4] <= 0; }

}  // namespace

// A link without items is answered with an error, so callers test items first. Clearing items and
// the count makes a second call end in that error instead of a double free.
int32_t CmmFreeLink(CMM_LINK* link) {
  if (!link || !link->items) return CMM_ERR_2200;
  for (int32_t i = 0; i < link->item_count; ++i)
    for (CMM_DECODED_TAG* tag : link->items[i].tags) CmmFree(tag);
  CmmFree(link->items);
  link->items = nullptr;
  link->item_count = 0;
  return CMM_OK;
}

namespace {

// Fills a table item from the intent's tag (or "A2B0"/"B2A0"), checking that
// it is a table whose channels match the link's sides.
int32_t TableItem(CMM_PROFILE* profile, int32_t intent, int32_t direction, int32_t in_code, int32_t out_code,
                  CMM_LINK_ITEM* item) {
  const char* name = CmmHasTableTag(profile, intent, direction) ? CmmTableTagName(intent, direction)
                                                                 : CmmTableTagName(0, direction);
  item->kind = CMM_ITEM_TABLE;
  // The tag belongs to the item from here on, even if the channel check below fails; CmmBuildLink
  // then releases it with the rest of the link.
  int32_t status = NeedTag(profile, name, IsTableType, &item->tags[0]);
  if (status != CMM_OK) return status;
  int32_t in = 0, out = 0;
  TableChannels(item->tags[0], &in, &out);
  // A table with four inputs, for example, is refused for an RGB profile, whose side has three
  // channels.
  if (in != CmmColorChannels(in_code) || out != CmmColorChannels(out_code)) return CMM_ERR_PROFILE;
  return CMM_OK;
}

// An item of three tags, one per RGB channel, each of the expected kind.
int32_t TripleItem(CMM_PROFILE* profile, int32_t kind, int32_t inverted, const char* const names[3],
                   bool (*fits)(const CMM_DECODED_TAG*), CMM_LINK_ITEM* item) {
  item->kind = kind;
  item->inverted = inverted;
  for (int32_t c = 0; c < 3; ++c) {
    int32_t status = NeedTag(profile, names[c], fits, &item->tags[c]);
    // Tags already found stay in the item, where the cleanup in CmmBuildLink finds them.
    if (status != CMM_OK) return status;
  }
  return CMM_OK;
}

const char* const kCurveTags[3] = {"rTRC", "gTRC", "bTRC"};
const char* const kColorantTags[3] = {"rXYZ", "gXYZ", "bXYZ"};

int32_t CurvesItem(CMM_PROFILE* profile, int32_t inverted, CMM_LINK_ITEM* item) {
  return TripleItem(profile, CMM_ITEM_CURVES, inverted, kCurveTags, IsCurveTag, item);
}

int32_t MatrixItem(CMM_PROFILE* profile, int32_t inverted, CMM_LINK_ITEM* item) {
  return TripleItem(profile, CMM_ITEM_MATRIX, inverted, kColorantTags, IsXyzTag, item);
}

int32_t GrayItem(CMM_PROFILE* profile, int32_t inverted, CMM_LINK_ITEM* item) {
  item->kind = CMM_ITEM_GRAY;
  item->inverted = inverted;
  return NeedTag(profile, "kTRC", IsCurveTag, &item->tags[0]);
}

bool IsGrdi(const CMM_DECODED_TAG* tag) { return tag->type_index == CMM_TYPE_GRDI; }

// Demands the full set of three. With one missing, the callers leave the item out rather than let
// NeedTag fail the link.
bool HasAll(CMM_PROFILE* profile, const char* const names[3]) {
  return CmmHasTag(profile, names[0]) && CmmHasTag(profile, names[1]) && CmmHasTag(profile, names[2]);
}

int32_t AllocItems(CMM_LINK* link, int32_t count) {
  // No items means the model has none of the tags it could work with.
  if (count == 0) return CMM_ERR_PROFILE;
  // Zeroed memory matters: cleanup walks all items and their tag slots, including those that were
  // not filled before an error.
  link->items = static_cast<CMM_LINK_ITEM*>(CmmAllocZeroed(count, sizeof(CMM_LINK_ITEM)));
  if (!link->items) return CMM_ERR_MEMORY;
  link->item_count = count;
  return CMM_OK;
}

// Lists the steps from device to connection space: an optional grdi step, then the table, or
// curves before matrix, or the gray curve. The white item for absolute intent comes last, since it
// works on connection space values.
int32_t InputLink(const CMM_LINK_CONTEXT* ctx, CMM_LINK* link) {
  CMM_PROFILE* profile = ctx->profile;
  CMM_HEADER_FIELDS h;
  int32_t status = ReadHeader(profile, &h);
  if (status != CMM_OK) return status;
  const int32_t model = CmmProfileModel(profile, CMM_DEVICE_TO_PCS);
  const int32_t in_code = CmmColorCode(h.color_space), out_code = CmmColorCode(h.connection_space);
  if (model == CMM_MODEL_NONE || in_code == 0 || out_code == 0) return CMM_ERR_PROFILE;
  const bool absolute = ctx->intent == CMM_INTENT_ABSOLUTE;
  const bool grdi = model == CMM_MODEL_TABLE && CmmHasTag(profile, "grdi");
  const bool curves = model == CMM_MODEL_MATRIX && HasAll(profile, kCurveTags);
  const bool matrix = model == CMM_MODEL_MATRIX && HasAll(profile, kColorantTags);
  const bool gray = model == CMM_MODEL_GRAY;
  // Each term must match one fill step below under the same condition, or item runs past the array
  // or leaves a blank entry. A table profile with grdi and absolute intent needs 1 + 2 = 3 items.
  const int32_t count = (absolute ? 1 : 0) + (model == CMM_MODEL_TABLE ? 1 + (grdi ? 1 : 0) : 0) + (curves ? 1 : 0) +
                        (matrix ? 1 : 0) + (gray ? 1 : 0);
  if ((status = AllocItems(link, count)) != CMM_OK) return status;
  link->in_code = in_code;
  link->out_code = out_code;
  link->model = model;
  Illuminant(h, link->white);
  CMM_LINK_ITEM* item = link->items;
  if (grdi) {
    item->kind = CMM_ITEM_GRDI;
    if ((status = NeedTag(profile, "grdi", IsGrdi, &item->tags[0])) != CMM_OK) return status;
    ++item;
  }
  if (model == CMM_MODEL_TABLE) {
    if ((status = TableItem(profile, ctx->intent, CMM_DEVICE_TO_PCS, in_code, out_code, item++)) != CMM_OK) return status;
  }
  if (curves && (status = CurvesItem(profile, 0, item++)) != CMM_OK) return status;
  if (matrix && (status = MatrixItem(profile, 0, item++)) != CMM_OK) return status;
  if (gray && (status = GrayItem(profile, 0, item++)) != CMM_OK) return status;
  if (absolute) {
    item->kind = CMM_ITEM_WHITE;
    WhitePoint(profile, item->white);
  }
  return CMM_OK;
}

// Lists the steps from connection space to device, roughly InputLink in reverse. It also needs the
// previous profile, whose spaces and intent the source black point depends on.
int32_t OutputLink(const CMM_LINK_CONTEXT* ctx, const CMM_TRANSFORM_FLAGS* flags, CMM_LINK* link) {
  CMM_PROFILE* profile = ctx->profile;
  CMM_HEADER_FIELDS prev, h;
  int32_t status = ReadHeader(ctx->previous, &prev);
  if (status != CMM_OK || (status = ReadHeader(profile, &h)) != CMM_OK) return status;
  // The previous profile must offer a way into the connection space, although its own link is not
  // built here.
  if (CmmProfileModel(ctx->previous, CMM_DEVICE_TO_PCS) == CMM_MODEL_NONE) return CMM_ERR_PROFILE;
  const int32_t model = CmmProfileModel(profile, CMM_PCS_TO_DEVICE);
  if (model == CMM_MODEL_NONE) return CMM_ERR_PROFILE;
  // e and f are the connection and data space of the previous profile, g and hh those of this one.
  // The link itself runs from g to hh.
  const int32_t e = CmmColorCode(prev.connection_space), f = CmmColorCode(prev.color_space);
  const int32_t g = CmmColorCode(h.connection_space), hh = CmmColorCode(h.color_space);
  if (!e || !f || !g || !hh) return CMM_ERR_PROFILE;
  const bool absolute = ctx->intent == CMM_INTENT_ABSOLUTE;
  const bool table = model == CMM_MODEL_TABLE &&
                     (CmmHasTableTag(profile, ctx->intent, CMM_PCS_TO_DEVICE) || CmmHasTag(profile, "B2A0"));
  const bool curves = model == CMM_MODEL_MATRIX && HasAll(profile, kCurveTags);
  const bool matrix = model == CMM_MODEL_MATRIX && HasAll(profile, kColorantTags);
  const bool gray = model == CMM_MODEL_GRAY && CmmHasTag(profile, "kTRC");
  CMM_BLACK_POINT source{}, destination{};
  bool black = false;
  // Null flags mean no compensation, and device codes from 6 up do not get it either. The zeroed
  // flags of CmmLoopBackTable stop here too, which ends the recursion.
  if (flags && (flags->flags & CMM_FLAG_BLACK_POINT_COMP) && hh < 6) {
    // A black point that cannot be found stays black; it never fails the link.
    CmmSourceBlackPoint(ctx->previous, ctx->previous_intent, e, f, &source);
    CmmDestinationBlackPoint(profile, ctx->intent, g, hh, &destination);
    // No item is added when both points are at zero.
    black = !IsBlack(source) || !IsBlack(destination);
  }
  // As in InputLink, the terms must agree with the fill steps below.
  const int32_t count = (absolute ? 1 : 0) + (black ? 1 : 0) + (table ? 1 : 0) + (curves ? 1 : 0) + (matrix ? 1 : 0) +
                        (gray ? 1 : 0);
  if ((status = AllocItems(link, count)) != CMM_OK) return status;
  link->in_code = g;
  link->out_code = hh;
  link->model = model;
  Illuminant(h, link->white);
  CMM_LINK_ITEM* item = link->items;
  // White and black items work on connection space values, so they come before the step that
  // leaves that space.
  if (absolute) {
    item->kind = CMM_ITEM_WHITE;
    WhitePoint(profile, item->white);
    ++item;
  }
  if (black) {
    item->kind = CMM_ITEM_BLACK;
    item->black[0] = source;
    item->black[1] = destination;
    ++item;
  }
  if (table && (status = TableItem(profile, ctx->intent, CMM_PCS_TO_DEVICE, g, hh, item++)) != CMM_OK) return status;
  // The matrix comes before the curves here, the opposite of InputLink, because undoing two steps
  // means undoing the last one first.
  if (matrix && (status = MatrixItem(profile, 1, item++)) != CMM_OK) return status;
  if (curves && (status = CurvesItem(profile, 1, item++)) != CMM_OK) return status;
  if (gray && (status = GrayItem(profile, 1, item++)) != CMM_OK) return status;
  return CMM_OK;
}

}  // namespace

int32_t CmmBuildLink(const CMM_LINK_CONTEXT* context, int32_t direction, const CMM_TRANSFORM_FLAGS* flags,
                     CMM_LINK* out) {
  if (!context || !out) return CMM_ERR_ARGUMENT;
  // Clearing first gives the error paths and CmmFreeLink a null items pointer to test.
  std::memset(out, 0, sizeof(*out));
  CMM_HEADER_FIELDS h;
  // A header that cannot be read is not reported here; the version stays 0, and the direction's
  // builder reads the header again and returns the error.
  if (CmmProfileGetHeader(context->profile, &h) == CMM_OK) out->version = h.major;
  int32_t status;
  if (direction == CMM_DEVICE_TO_PCS)
    status = InputLink(context, out);
  else if (direction == CMM_PCS_TO_DEVICE)
    status = OutputLink(context, flags, out);
  else
    return CMM_ERR_ARGUMENT;
  // After a failure the caller gets a link without items and has nothing to free.
  if (status != CMM_OK && out->items) CmmFreeLink(out);
  return status;
}

// ---- Black points -------------------------------------------------------

namespace {

// Stores L and the matching XYZ as numerators over 65536, cut toward zero: an L of 0.5 becomes
// 32768 / 65536.
void RecordFromLab(const double lab[3], CMM_BLACK_POINT* out) {
  double xyz[3];
  CMM_LabToXYZ(lab, xyz);
  *out = {{CmmTrunc(lab[0] * 65536), 65536, CmmTrunc(xyz[0] * 65536), 65536, CmmTrunc(xyz[1] * 65536), 65536,
           CmmTrunc(xyz[2] * 65536), 65536}};
}

// The black point stored in an 'ebbp' tag: set 0 for the source side, 1 for
// the destination side.
bool EmbeddedBlack(CMM_PROFILE* profile, int32_t intent, int32_t set, CMM_BLACK_POINT* out) {
  CMM_DECODED_TAG* tag = nullptr;
  if (CmmFindTag(profile, "ebbp", &tag) != CMM_OK || tag->type_index != CMM_TYPE_EBBP) {
    CmmFree(tag);
    return false;
  }
  // The tag keeps the point of intent 3 before that of intent 2, and an intent outside 0..3 uses
  // slot 1. Destination side with intent 2 reads point 4 * 1 + 3 = 7.
  static const int32_t kByIntent[4] = {0, 1, 3, 2};
  const int32_t at = 4 * set + kByIntent[intent >= 0 && intent <= 3 ? intent : 1];
  const CMM_XYZ_NUMBER& p = reinterpret_cast<const CMM_TAG_EBBP*>(CmmDecodedRecord(tag))->points[at];
  const int32_t x = CmmFixedNumber(p.x), y = CmmFixedNumber(p.y), z = CmmFixedNumber(p.z);
  const double xyz[3] = {x / 65536.0, y / 65536.0, z / 65536.0};
  double lab[3];
  // L comes back on a scale of 0..100, hence the factor 0.01 below. X, Y and Z are taken over from
  // the tag without a round trip.
  CMM_XYZToLab(xyz, lab);
  *out = {{CmmTrunc(lab[0] * 65536 * 0.01), 65536, x, 65536, y, 65536, z, 65536}};
  CmmFree(tag);
  return true;
}

// Black in encoded Lab, where L runs from 0 to 1 and 128 / 255 stands for a or b of zero.
void SetBlack(double lab[3]) {
  lab[0] = 0;
  lab[1] = kNeutral;
  lab[2] = kNeutral;
}

// Lab black through a loop-back table of the profile.
int32_t LoopBackBlack(CMM_PROFILE* profile, int32_t out_intent, int32_t back_intent, double lab[3]) {
  int32_t version = 4;
  int32_t status = CmmProfileVersion(profile, &version);
  if (status != CMM_OK) return status;
  // The same profile is used twice: out to the device with one intent, back with the other.
  const CMM_PROFILE_ENTRY entries[2] = {{profile, out_intent}, {profile, back_intent}};
  CMM_SAMPLED_CLUT table;
  if ((status = CmmLoopBackTable(entries, &table)) != CMM_OK) return status;
  const double black[3] = {0, kNeutral, kNeutral};
  CmmRunLoopBack(&table, version, black, lab);
  CmmFreeSampledClut(&table);
  return CMM_OK;
}

// Output channel `channel` of the first or last grid node of a table tag,
// scaled to 0..1; false when the tag has no such table.
bool GridValue(const CMM_DECODED_TAG* tag, bool last, int32_t channel, double* value) {
  const void* r = CmmDecodedRecord(tag);
  // Nodes lie one after another with their outputs side by side. With 4 inputs, 9 grid points and
  // 3 outputs there are 6561 nodes, so the last one starts at 6560 * 3 = 19680.
  auto node_index = [&](int64_t nodes, int32_t outputs) { return (last ? nodes - 1 : 0) * outputs + channel; };
  switch (tag->type_index) {
    case CMM_TYPE_MFT2: {
      const auto* t = static_cast<const CMM_TAG_MFT2*>(r);
      int64_t nodes = 1;
      for (int32_t i = 0; i < t->inputs; ++i) nodes *= t->grid_points;
      // A grid of zero points makes nodes 0, and the last node would then have a negative index.
      if (nodes < 1 || channel >= t->outputs) return false;
      *value = t->grid[node_index(nodes, t->outputs)] * 0.000015259021896696422;
      return true;
    }
    case CMM_TYPE_MFT1: {
      const auto* t = static_cast<const CMM_TAG_MFT1*>(r);
      int64_t nodes = 1;
      for (int32_t i = 0; i < t->inputs; ++i) nodes *= t->grid_points;
      if (nodes < 1 || channel >= t->outputs) return false;
      *value = t->grid[node_index(nodes, t->outputs)] * 0.00392156862745098;
      return true;
    }
    case CMM_TYPE_MAB: {
      const auto* t = static_cast<const CMM_TAG_LUTAB*>(r);
      const auto* clut = static_cast<const CMM_AB_CLUT*>(t->elements[CMM_AB_CLUT_AT]);
      // This table type may come without a grid; the caller then keeps its default.
      if (!clut || channel >= t->outputs) return false;
      int64_t nodes = 1;
      // Here each axis has a grid size of its own, unlike the two older types.
      for (int32_t i = 0; i < t->inputs; ++i) nodes *= clut->grid_points[i];
      const int64_t at = node_index(nodes, t->outputs);
      const uint8_t* data = clut->data;
      if (clut->precision == 1) {
        *value = data[at] / 255.0;
      } else {
        uint16_t v;
        // The data is a byte array with no promise of alignment, so the 16-bit entry is copied out
        // instead of read through a cast pointer.
        std::memcpy(&v, data + 2 * at, 2);
        *value = v / 65535.0;
      }
      return true;
    }
    default: return false;
  }
}

}  // namespace

// Reads black straight from a corner of the device-to-connection grid instead of running the
// table. If no value is found, lab stays at plain black, and the status is only that of the
// version read, so a missing table is not an error.
int32_t CmmBlackPointFromTable(CMM_PROFILE* profile, int32_t intent, int32_t connection_code, int32_t data_code,
                               double lab[3]) {
  SetBlack(lab);
  int32_t version = 0;
  int32_t status = CmmProfileVersion(profile, &version);
  CMM_DECODED_TAG* a2b = nullptr;
  CMM_DECODED_TAG* b2a = nullptr;
  const char* a_name = CmmTableTagName(intent, CMM_DEVICE_TO_PCS);
  const char* b_name = CmmTableTagName(intent, CMM_PCS_TO_DEVICE);
  if (CmmHasTag(profile, a_name)) CmmFindTag(profile, a_name, &a2b);
  if (CmmHasTag(profile, b_name)) CmmFindTag(profile, b_name, &b2a);
  const bool xyz = connection_code == CMM_COLOR_XYZ;
  const bool is_lab = connection_code == CMM_COLOR_LAB;
  double value = 0;
  bool found = false;
  if (xyz || is_lab) {
    // Lightness is carried by Y, the second channel, in XYZ and by L, the first, in Lab.
    const int32_t channel = xyz ? 1 : 0;
    // RGB and gray are darkest with all inputs at 0, the first node; CMYK is darkest with all inks
    // full, the last node. CMYK also requires the table of the other direction to be present.
    if ((data_code == CMM_COLOR_RGB || data_code == CMM_COLOR_GRAY) && a2b)
      found = GridValue(a2b, false, channel, &value);
    else if (data_code == CMM_COLOR_CMYK && a2b && b2a)
      found = GridValue(a2b, true, channel, &value);
  }
  if (found) {
    if (is_lab) {
      lab[0] = value;
      lab[1] = kNeutral;
      lab[2] = kNeutral;
    } else {
      // Only Y was read, so X and Z are set to 0; L depends on Y alone.
      const double v[3] = {0, value, 0};
      double l[3];
      CMM_XYZToLab(v, l);
      lab[0] = l[0] / 100;
      lab[1] = l[1] / 255;
      lab[2] = l[2] / 255;
    }
  }
  CmmFree(a2b);
  CmmFree(b2a);
  return status;
}

int32_t CmmBlackPointByClass(CMM_PROFILE* profile, int32_t intent, int32_t connection_code, int32_t data_code,
                             double lab[3]) {
  SetBlack(lab);
  // For CMYK with relative intent, black is what the profile prints for Lab black with intent 0,
  // read back with intent 1.
  if (data_code == CMM_COLOR_CMYK && intent == CMM_INTENT_RELATIVE) return LoopBackBlack(profile, 0, 1, lab);
  if (data_code == CMM_COLOR_LAB) return CMM_OK;
  return CmmBlackPointFromTable(profile, intent, connection_code, data_code, lab);
}

// Tries the embedded tag first, then a loop-back for CMYK output profiles, then the table corner.
// Absolute intent and Lab data keep L at 0.
int32_t CmmSourceBlackPoint(CMM_PROFILE* profile, int32_t intent, int32_t connection_code, int32_t data_code,
                            CMM_BLACK_POINT* out) {
  // OutputLink ignores the status, so the record must already read as black when an early return
  // leaves it unfilled.
  std::memset(out, 0, sizeof(*out));
  if (EmbeddedBlack(profile, intent, 0, out)) return CMM_OK;
  double lab[3];
  SetBlack(lab);
  int32_t status = CMM_OK;
  if (intent != CMM_INTENT_ABSOLUTE) {
    int32_t device_class = 0;
    CMM_HEADER_FIELDS h;
    if ((status = ReadHeader(profile, &h)) != CMM_OK || (status = CmmProfileClass(profile, &device_class)) != CMM_OK)
      return status;
    if (device_class == CMM_CLASS_OUTPUT && data_code == CMM_COLOR_CMYK)
      status = LoopBackBlack(profile, 0, intent, lab);
    else if (data_code != CMM_COLOR_LAB)
      status = CmmBlackPointFromTable(profile, intent, connection_code, data_code, lab);
    if (status != CMM_OK) return status;
  }
  // L is capped at half scale, and the tint is always dropped: an L of 0.62 ends up as 0.5 with
  // neutral a and b.
  if (lab[0] > 0.5) lab[0] = 0.5;
  lab[1] = kNeutral;
  lab[2] = kNeutral;
  RecordFromLab(lab, out);
  return CMM_OK;
}

int32_t CmmDestinationBlackPoint(CMM_PROFILE* profile, int32_t intent, int32_t connection_code, int32_t data_code,
                                 CMM_BLACK_POINT* out) {
  std::memset(out, 0, sizeof(*out));
  if (EmbeddedBlack(profile, intent, 1, out)) return CMM_OK;
  double lab[3];
  SetBlack(lab);
  if (intent != CMM_INTENT_ABSOLUTE) {
    CMM_DECODED_TAG* b2a = nullptr;
    const char* name = CmmTableTagName(intent, CMM_PCS_TO_DEVICE);
    // Only the type of the intent's own table counts, so the tag is freed at once. There is no
    // fallback to intent 0 here.
    const bool table = CmmHasTag(profile, name) && CmmFindTag(profile, name, &b2a) == CMM_OK && IsTableType(b2a);
    CmmFree(b2a);
    const bool device = data_code == CMM_COLOR_RGB || data_code == CMM_COLOR_GRAY || data_code == CMM_COLOR_CMYK;
    // The estimate samples the round trip of the profile, so it needs a real output table and a
    // device space; other cases use the simpler rules.
    int32_t status = table && device ? CmmEstimateDestinationBlack(profile, intent, connection_code, data_code, lab)
                                     : CmmBlackPointByClass(profile, intent, connection_code, data_code, lab);
    if (status != CMM_OK) return status;
  }
  // Unlike the source side, a and b survive when L is within 0..0.5; they turn neutral only when L
  // has to be limited.
  if (lab[0] > 0.5 || lab[0] < 0) {
    lab[0] = lab[0] > 0.5 ? 0.5 : 0;
    lab[1] = kNeutral;
    lab[2] = kNeutral;
  }
  RecordFromLab(lab, out);
  return CMM_OK;
}

// Runs a ramp of 256 L values through the profile and back, and looks for the L at which the
// output begins to follow the input. A parabola is fitted to the shadow part of that curve, and
// its zero crossing is the black point.
int32_t CmmEstimateDestinationBlack(CMM_PROFILE* profile, int32_t intent, int32_t connection_code,
                                    int32_t data_code, double lab[3]) {
  int32_t version = 4;
  int32_t status = CmmProfileVersion(profile, &version);
  if (status != CMM_OK) return status;
  double initial[3];
  SetBlack(initial);
  // Only relative intent starts from a measured black; the others start from L 0 and neutral a and
  // b.
  if (intent == CMM_INTENT_RELATIVE &&
      (status = CmmBlackPointByClass(profile, 1, connection_code, data_code, initial)) != CMM_OK)
    return status;
  const CMM_PROFILE_ENTRY entries[2] = {{profile, intent}, {profile, 1}};
  CMM_SAMPLED_CLUT table;
  if ((status = CmmLoopBackTable(entries, &table)) != CMM_OK) return status;
  // Keeps a and b within 78 / 255 and 178 / 255, that is 50 steps either side of 128.
  auto limit = [](double v) { return v < 0.3058823529411765 ? 0.3058823529411765 : (v > 0.6980392156862745 ? 0.6980392156862745 : v); };
  double x[256], y[256];
  for (int32_t i = 0; i < 256; ++i) {
    const double in[3] = {i / 255.0, limit(initial[1]), limit(initial[2])};
    double outv[3];
    CmmRunLoopBack(&table, version, in, outv);
    x[i] = 100.0 * i / 255;
    y[i] = 100 * outv[0];
  }
  CmmFreeSampledClut(&table);
  // Going down from the light end, each value is held to at most its right neighbour, so noise
  // cannot make the curve fall: 8 followed by 6 becomes 6 and 6. y[0] is left as measured.
  for (int32_t i = 254; i >= 1; --i) y[i] = y[i] < y[i + 1] ? y[i] : y[i + 1];
  lab[1] = initial[1];
  lab[2] = initial[2];
  // A flat or falling curve has no shadow to fit, and its range would be a zero or negative
  // divisor below. The negated test also catches NaN.
  if (!(y[255] > y[0])) {
    lab[0] = 0;
    return CMM_OK;
  }
  if (intent == CMM_INTENT_RELATIVE) {
    // The darkest fifth is exempt from the test below. With y from 10 to 95 the limit is 10 + 0.2
    // * 85 = 27, and above it input and output must differ by less than 4 for the initial black to
    // be kept.
    const double t = y[0] + 0.2 * (y[255] - y[0]);
    bool close = true;
    for (int32_t i = 0; i < 256; ++i)
      if (x[i] > t && CmmFabs(x[i] - y[i]) >= 4) close = false;
    if (close) {
      lab[0] = initial[0];
      return CMM_OK;
    }
  }
  // The window of the normalized curve used for the fit, wider for relative intent.
  const double lo = intent == CMM_INTENT_RELATIVE ? 0.1 : 0.03;
  const double hi = intent == CMM_INTENT_RELATIVE ? 0.5 : 0.25;
  double px[256], py[256];
  int32_t n = 0;
  for (int32_t i = 0; i < 256; ++i) {
    const double z = (y[i] - y[0]) / (y[255] - y[0]);
    if (z >= lo && z < hi) {
      px[n] = x[i];
      py[n] = z;
      ++n;
    }
  }
  // The root is on the 0..100 scale of x, so it is divided by 100. With exactly three points
  // CmmFitQuadraticRoot also answers 0, as it asks for four.
  double l = n < 3 ? 0 : CmmFitQuadraticRoot(n, px, py) / 100;
  lab[0] = l < 0 ? 0 : l;
  return CMM_OK;
}

// Fits y = a * x * x + b * x + c by least squares and answers the x where it crosses zero, limited
// to 0..50. It answers 0 when there is no usable fit or crossing.
double CmmFitQuadraticRoot(int32_t n, const double* x, const double* y) {
  if (n < 4) return 0;
  double sx = 0, sx2 = 0, sx3 = 0, sx4 = 0, sy = 0, sxy = 0, sx2y = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double v = x[i], v2 = v * v;
    sx += v;
    sx2 += v2;
    sx3 += v2 * v;
    sx4 += v2 * v2;
    sy += y[i];
    sxy += v * y[i];
    sx2y += v2 * y[i];
  }
  // The normal equations need just these power sums; the matrix is symmetric.
  const double m[9] = {static_cast<double>(n), sx, sx2, sx, sx2, sx3, sx2, sx3, sx4};
  const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                     m[2] * (m[3] * m[7] - m[4] * m[6]);
  // Points that hardly pin down a parabola give a determinant near zero, and dividing by it would
  // blow up the coefficients.
  if (CmmFabs(det) < 0.0001) return 0;
  const double inv[9] = {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det,
                         (m[1] * m[5] - m[2] * m[4]) / det, (m[5] * m[6] - m[3] * m[8]) / det,
                         (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
                         (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det,
                         (m[0] * m[4] - m[1] * m[3]) / det};
  const double c = inv[0] * sy + inv[1] * sxy + inv[2] * sx2y;
  const double b = inv[3] * sy + inv[4] * sxy + inv[5] * sx2y;
  const double a = inv[6] * sy + inv[7] * sxy + inv[8] * sx2y;
  auto limit = [](double v) { return v < 0 ? 0 : (v > 50 ? 50 : v); };
  // With almost no curvature the quadratic formula would divide by nearly zero, so the fit is
  // solved as a line.
  if (CmmFabs(a) < 1e-10) return b == 0 ? 0 : limit(-c / b);
  const double d = b * b - 4 * a * c;
  if (d <= 0) return 0;
  // This root lies where the parabola rises, whatever the sign of a. For a = 0.01, b = 0.1, c =
  // -2, d is 0.09 and the root (0.3 - 0.1) / 0.02 = 10.
  return limit((CmmSqrt(d) - b) / (2 * a));
}

// ---- Loop-back tables ---------------------------------------------------

int32_t CmmLoopBackTable(const CMM_PROFILE_ENTRY entries[2], CMM_SAMPLED_CLUT* table) {
  std::memset(table, 0, sizeof(*table));
  for (int32_t k = 0; k < 2; ++k) {
    int32_t c = 0;
    int32_t status = CmmProfileClass(entries[k].profile, &c);
    if (status != CMM_OK) return status;
    // Link, abstract and named colour profiles are turned away before anything is allocated.
    if (c == CMM_CLASS_LINK || c == CMM_CLASS_ABSTRACT || c == CMM_CLASS_NAMED) return CMM_ERR_UNSUPPORTED;
  }
  CMM_PROFILE* p = entries[0].profile;
  // Empty flags keep OutputLink from searching for black points, which could lead back into this
  // function.
  const CMM_TRANSFORM_FLAGS none{};
  // Zeroed links let the cleanup test items even if the first build fails and the second never
  // runs.
  CMM_LINK links[2] = {};
  const CMM_LINK_CONTEXT out_ctx{p, entries[0].intent, p, entries[0].intent};
  const CMM_LINK_CONTEXT back_ctx{p, entries[0].intent, entries[1].profile, entries[1].intent};
  int32_t status = CmmBuildLink(&out_ctx, CMM_PCS_TO_DEVICE, &none, &links[0]);
  if (status == CMM_OK) status = CmmBuildLink(&back_ctx, CMM_DEVICE_TO_PCS, &none, &links[1]);
  CMM_NODE_POOL pools[2] = {};
  CMM_PIPELINE elements{};
  if (status == CMM_OK) status = CmmBuildLinkGraph(links, 2, pools);
  if (status == CMM_OK) status = CmmFlattenLinks(pools, 2, &elements);
  // Links and pools are released on success and failure alike; sampling below works from the
  // flattened elements alone.
  for (CMM_LINK& l : links)
    if (l.items) CmmFreeLink(&l);
  for (CMM_NODE_POOL& pool : pools) CmmFreePool(&pool);
  if (status != CMM_OK) return status;
  // Lab in and Lab out, whichever connection space the profile has.
  const int32_t nodes[3] = {17, 17, 17};
  CMM_SAMPLING_SPEC sampling{CMM_GRID_UNIFORM, CMM_ELEMENT_I32, 16, nodes, {}};
  const uint32_t options = CMM_EVAL_KEEP_NEGATIVE | CMM_SAMPLE_GRID_LAB | CMM_SAMPLE_RESULT_LAB | CMM_SAMPLE_XYZ_TO_LAB;
  // The grid has three axes, so the first stage must take three channels; an empty pipeline is
  // refused as well.
  status = elements.count > 0 && CmmStageChannelCount(elements.stages[0].in_space) == 3
               ? CmmSamplePipeline(&sampling, &elements, &options, table, 0)
               : CMM_ERR_PROFILE;
  CmmFreeElements(&elements);
  return status;
}

void CmmRunLoopBack(const CMM_SAMPLED_CLUT* table, int32_t version, const double lab_in[3], double lab_out[3]) {
  const CMM_INTERP_GRID grid{CMM_ELEMENT_I32, table->clut.grid_points[0], 16, table->clut.table};
  double in[3] = {lab_in[0], lab_in[1], lab_in[2]};
  // Version 2 puts full scale at 65280 instead of 65535, and the factor is their ratio. The one
  // after the lookup, 257 / 256, is its inverse, so 1.0 goes in as 0.9961 and a table answer of
  // 0.9961 comes out as 1.0.
  if (version == 2)
    for (double& v : in) v *= 0.9961089494163424;
  lab_out[0] = lab_out[1] = lab_out[2] = 0;
  CmmInterpolate(CMM_INTERP_3_TO_3, &grid, in, lab_out);
  if (version == 2)
    for (int32_t i = 0; i < 3; ++i) lab_out[i] *= 1.00390625;
}
