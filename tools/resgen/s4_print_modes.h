// The print modes of the sample printer s4 by print-mode index, as the
// generated print-mode information numbers them. Print modes are numbered
// from 1: a first lookup of index 0 after a document reset finds no tables.
#pragma once

#include <cstdint>

constexpr int32_t kS4PrintModePhoto = 1;  // 2 bits per pixel, three dot sizes, repeat mode
constexpr int32_t kS4PrintModeDraft = 2;  // 1 bit per pixel
constexpr int32_t kS4PrintModeDiffuse = 3;  // photo halftoned by error diffusion
// photo with a total-ink limit of 240 % and edited colour tables: the host
// sets the calibration data and its media profile (1612, 1622).
constexpr int32_t kS4PrintModePhotoEdit = 4;
