// Black and primary handling of CMYK-to-CMYK links: what transform
// construction calls on a sampled CMYK link. The routines live in their own
// library (cmm_black.cpp), so tests can link a fake in their place.
#pragma once

#include <cstdint>

#include "tone/cmm/cmm_pipeline.h"
#include "tone/cmm/cmm_sampling.h"

// The destination's heaviest node and its total ink.
struct CMM_INK_LIMIT {
  int32_t c, m, y, k;
  int32_t total;
};

// Keeps black in a CMYK link: method 1 linearises the link's black, methods
// 0 and 2 preserve it; src is the destination's sampled CMYK-to-PCS table.
// -1600 for tables of the wrong shape (nothing changed), -1800 for memory.
int32_t CmmAdjustCmykLink(int32_t method, CMM_SAMPLED_CLUT* src, CMM_SAMPLED_CLUT* link, const CMM_INK_LIMIT* limit,
                          int32_t pcs_version);
// Keeps pure cyan (0x10), magenta (0x20) and yellow (0x40) pure.
int32_t CmmPreserveLinkPrimaries(uint32_t options, CMM_SAMPLED_CLUT* src, CMM_SAMPLED_CLUT* link,
                                 int32_t pcs_version);
// The heaviest node of the pipeline's last CLUT stage; -1600 without one.
int32_t CmmFindMaxInkNode(const CMM_PIPELINE* pipeline, CMM_INK_LIMIT* out);

// ---- The steps, for the tests -------------------------------------------------

// A CMYK-to-XYZ table (1.0 = 32767) to 16-bit Lab of the version, in place.
void CmmXYZTableToLab(CMM_SAMPLED_CLUT* table, int32_t pcs_version);
int32_t CmmLinearizeLinkBlack(CMM_SAMPLED_CLUT* link, const CMM_INK_LIMIT* limit);
int32_t CmmPreserveLinkBlack(const CMM_SAMPLED_CLUT* src, CMM_SAMPLED_CLUT* link, const CMM_INK_LIMIT* limit);
// Primary p (0 cyan, 1 magenta, 2 yellow) of the link kept pure.
void CmmPreservePrimary(int32_t p, CMM_SAMPLED_CLUT* link);

// The search for C, M and Y of a target Lab at a given K in a 17-node
// CMYK-to-Lab table. Coordinates are 16.16 (4096 per node, 65536 the top).
struct CMM_BLACK_SEARCH {
  CMM_INTERP_CELLS cells;  // the table, for evaluating a candidate
  const int32_t* table;
  int32_t* grid;  // Lab over C, M, Y at the current K: 17^3 x 3
  int32_t slice;  // what grid holds
  int32_t weight;
};
int32_t CmmBeginBlackSearch(const CMM_SAMPLED_CLUT* src, CMM_BLACK_SEARCH* out);  // 0 or -1800
void CmmEndBlackSearch(CMM_BLACK_SEARCH* search);
// 1 when a tetrahedron of the Lab grid at K holds the target, with C, M, Y
// its barycentric mix; 0 when cmy is only the closest candidate found.
int32_t CmmInvertAtBlack(CMM_BLACK_SEARCH* search, int32_t slice, double fraction, int32_t ink_total, int32_t k,
                         const int32_t target[3], int32_t cmy[3]);
// Whether the target lies in the tetrahedron (16-bit Lab vertices), with its
// barycentric weights.
bool CmmTetraContains(const int32_t vertices[4][3], const int32_t target[3], double weights[4]);
