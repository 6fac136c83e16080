// The dot-size (SMB, kind 2), ink (kind 3) and keyed-table (kind 4)
// resources: the parts the resource set and the job's double-gamma pairs
// call. Each parser is handed the resource's size and reads nothing beyond
// it; a null result has recorded its own last error.
#pragma once

#include <cstdint>

#include "tone/engine/qce_engine.h"

struct QCE_POOL;
struct QCE_SMB_RES;
struct QCE_INK_RES;
struct QCE_KEYED_TABLE;

QCE_SMB_RES* SmbRes_Parse(const uint8_t* data, int32_t size, QCE_STRNCMP_FUNC compare_n, QCE_POOL* pool);
int32_t SmbRes_Free(QCE_SMB_RES* record, QCE_POOL* pool);  // 0, 4501 for null
// The ink's double-gamma values; -1 when no ink has the code.
int32_t SmbRes_GetDg0(const QCE_SMB_RES* record, int32_t ink_code);
int32_t SmbRes_GetDg255(const QCE_SMB_RES* record, int32_t ink_code);

QCE_INK_RES* InkRes_Parse(const uint8_t* data, int32_t size, QCE_STRNCMP_FUNC compare_n, QCE_POOL* pool);
int32_t InkRes_Free(QCE_INK_RES* record, QCE_POOL* pool);  // 0, 4601 for null

QCE_KEYED_TABLE* Keyed_Parse(const uint8_t* data, int32_t size, QCE_STRNCMP_FUNC compare_n, QCE_POOL* pool);
int32_t Keyed_Free(QCE_KEYED_TABLE* table, QCE_POOL* pool);  // 0, 4701 for null
