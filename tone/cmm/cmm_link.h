// One use of one profile in a chain as a link: the list of items (tags or
// computed values) each step of the conversion needs, in order, with the
// white and black points.
#pragma once

#include <cstdint>

#include "tone/cmm/cmm_pipeline.h"
#include "tone/cmm/cmm_profile.h"
#include "tone/cmm/cmm_sampling.h"
#include "tone/cmm/cmm_tag_types.h"

enum : int32_t {
  CMM_ITEM_MATRIX = 1,
  CMM_ITEM_CURVES = 2,
  CMM_ITEM_GRAY = 3,
  CMM_ITEM_TABLE = 4,
  CMM_ITEM_WHITE = 5,
  CMM_ITEM_BLACK = 6,
  CMM_ITEM_GRDI = 7,
};

// Four rationals over 65536: lightness L / 100, X, Y, Z (relative to D50).
struct CMM_BLACK_POINT {
  int32_t v[8];
};

struct CMM_LINK_ITEM {
  int32_t kind;
  CMM_DECODED_TAG* tags[3];  // owned: colorants, curves, the gray curve, the table or 'grdi'
  int32_t inverted;          // 1: used inverted (an output link)
  CMM_RATIONAL white[3];
  CMM_BLACK_POINT black[2];  // source, destination
};

struct CMM_LINK {
  int32_t item_count;
  int32_t version;
  int32_t in_code;
  int32_t out_code;
  CMM_RATIONAL white[3];
  int32_t model;
  CMM_LINK_ITEM* items;
};

struct CMM_LINK_CONTEXT {
  CMM_PROFILE* previous;
  int32_t previous_intent;
  CMM_PROFILE* profile;
  int32_t intent;
};

int32_t CmmBuildLink(const CMM_LINK_CONTEXT* context, int32_t direction, const CMM_TRANSFORM_FLAGS* flags,
                     CMM_LINK* out);
int32_t CmmFreeLink(CMM_LINK* link);

int32_t CmmSourceBlackPoint(CMM_PROFILE* profile, int32_t intent, int32_t connection_code, int32_t data_code,
                            CMM_BLACK_POINT* out);
int32_t CmmDestinationBlackPoint(CMM_PROFILE* profile, int32_t intent, int32_t connection_code, int32_t data_code,
                                 CMM_BLACK_POINT* out);
// Lab of the black point estimates as normalised doubles: L / 100,
// (a + 128) / 255, (b + 128) / 255.
int32_t CmmBlackPointByClass(CMM_PROFILE* profile, int32_t intent, int32_t connection_code, int32_t data_code,
                             double lab[3]);
int32_t CmmBlackPointFromTable(CMM_PROFILE* profile, int32_t intent, int32_t connection_code, int32_t data_code,
                               double lab[3]);
int32_t CmmEstimateDestinationBlack(CMM_PROFILE* profile, int32_t intent, int32_t connection_code,
                                    int32_t data_code, double lab[3]);
// Lab to Lab through a profile: out to the device with the first intent,
// back with the second.
int32_t CmmLoopBackTable(const CMM_PROFILE_ENTRY entries[2], CMM_SAMPLED_CLUT* table);
void CmmRunLoopBack(const CMM_SAMPLED_CLUT* table, int32_t version, const double lab_in[3], double lab_out[3]);
double CmmFitQuadraticRoot(int32_t n, const double* x, const double* y);
