// The colour-table interface: five functions over an opaque colour-table
// object. A caller creates the object from the bytes of a colour-table file
// (plain or packed), sets properties (a replacement table, a no-pack flag,
// an ICC profile, per-channel callbacks), executes the profile pass and/or
// the callback pass over the table's grid, and reads the adjusted table back
// as CTAB_PROP_RESULT, packed unless asked otherwise or packing gains
// nothing. Every function returns a CTAB status; nothing is thrown across
// them. An object is used by one thread at a time.
#pragma once

#include <cstdint>

class CColorTableObject;

// Supplies the new value of one channel at one grid node: the channel's id,
// the table's channel count and ids (table order), the node's values (one
// per channel, table order, as adjusted so far) and where to put the answer.
// 0 has the answer stored; nonzero fails the pass.
using CTAB_CHANNEL_CALLBACK = int32_t (*)(uint8_t channel_id, uint8_t channel_count, const uint8_t* channel_ids,
                                          const int32_t* node_values, int32_t* answer, void* owner);

enum : int32_t {
  CTAB_PROP_TABLE = 0x1000000,             // the table as passed (packed or plain)
  CTAB_PROP_NO_PACK = 0x1000001,           // one byte, 0 or 1
  CTAB_PROP_PROFILE = 0x1000002,           // ICC profile for the profile pass
  // key: channel id; data: the callback itself (null removes it); length:
  // sizeof(CTAB_CHANNEL_CALLBACK), the size of a function pointer (8 here)
  CTAB_PROP_CHANNEL_CALLBACK = 0x1000003,
  CTAB_PROP_RESULT = 0x1000004,            // the table written by the last CTAB_Execute
};

enum : int32_t {
  CTAB_EXEC_PROFILE = 1,
  CTAB_EXEC_CALLBACKS = 2,
};

enum : int32_t {
  CTAB_OK = 0,
  CTAB_ERR_MEMORY = 0x10001,
  CTAB_ERR_NULL = 0x20001,        // null object, output or length pointer
  CTAB_ERR_TABLE = 0x20002,       // bytes that do not unpack, parse, serialise or pack; a bad geometry
  CTAB_ERR_LENGTH = 0x20003,      // a length the property does not allow
  CTAB_ERR_CHANNEL = 0x20004,     // a channel id not in the table
  CTAB_ERR_PROPERTY = 0x20005,    // no such property or access; other execute flags
  CTAB_ERR_PROFILE = 0x20006,     // the profile pass failed
  CTAB_ERR_NO_PACK = 0x20007,     // a no-pack value other than 0 or 1
  CTAB_ERR_MISSING = 0x30001,     // missing data; any failure of the callback pass
  CTAB_ERR_UNEXPECTED = 0x7FFFFFFF,
};

// *out receives the object (null on failure); owner is handed to every
// channel callback.
int32_t CTAB_Create(CColorTableObject** out, int32_t length, const uint8_t* table, void* owner);
// Frees *object (null is fine) and sets it to null.
int32_t CTAB_Destroy(CColorTableObject** object);
// Without a buffer, *length receives the property's size; with one, *length
// must equal it and the bytes are copied.
int32_t CTAB_GetProperty(CColorTableObject* object, int32_t property, int32_t* length, uint8_t* buffer);
int32_t CTAB_SetProperty(CColorTableObject* object, int32_t property, int32_t key, int32_t length,
                         const uint8_t* data);
// flags: CTAB_EXEC_PROFILE and/or CTAB_EXEC_CALLBACKS, or 0 (the table
// serialised again).
int32_t CTAB_Execute(CColorTableObject* object, int32_t flags);
