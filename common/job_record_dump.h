// Text dumps of the public job records for the call traces. Each line gets
// `tabs` tab characters before its own; lines that list values get none.
// The dumps read at most what the system accepts of each list (3 output
// groups, 20 codes, 200 records and indexes, 160 custom values), whatever
// count the host gives, and the custom values only within the bytes their
// parameter's type gives them.
#pragma once

#include <cstdint>

#include "common/trace_text.h"
#include "kolo/kolo_records.h"

// Bytes per value of a parameter known by its public id: 1 or 4, 0 when the
// id is unknown (its values are then read as bytes).
typedef int32_t (*CUSTOM_VALUE_BYTES_FUNC)(void* context, int32_t public_id);

void DumpBaseInfo(TraceText* out, const BASE_INFO* base, int32_t tabs);
// The colour-convert-channel part of a BASE_INFO dump.
void DumpCcc(TraceText* out, const BASE_INFO& base, int32_t tabs);
void DumpImageInfo(TraceText* out, int32_t image_num, const IMAGE_INFO* images, int32_t tabs);
// Without a value-size function every custom value is read as 32 bits.
void DumpConvInfo(TraceText* out, int32_t conv_num, const CONV_INFO* convs, int32_t tabs,
                  CUSTOM_VALUE_BYTES_FUNC value_bytes, void* context);
