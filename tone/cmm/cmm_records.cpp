/*
 * Translates status numbers with two stateless switches; a number that neither lists becomes
 * CMM_ERR_OTHER.
 */
#include "tone/cmm/cmm_records.h"

int32_t CMM_NormalizeStatus(int32_t status) {
  switch (status) {
    case CMM_OK:
    case CMM_ERR_PROFILE:
    case CMM_ERR_UNSUPPORTED:
    case CMM_ERR_UNSUPPORTED_2:
    case CMM_ERR_STREAM:
    case CMM_ERR_1600:
    case CMM_ERR_SAMPLING_MEMORY:
    case CMM_ERR_MEMORY:
    case CMM_ERR_2200:
    case CMM_ERR_ARGUMENT:
    case CMM_ERR_PIXEL_TYPE:
    case CMM_ERR_2800:
      return status;
    default:
      return CMM_ERR_OTHER;
  }
}

// Apply this once per status: engine -1000 becomes CMM_ERR_MEMORY, which is -2000, and a second
// pass would read that as an engine code and return CMM_ERR_ARGUMENT.
int32_t CMM_MapEngineStatus(int32_t status) {
  switch (status) {
    case 0: return CMM_OK;
    case -1000: return CMM_ERR_MEMORY;
    case -1200: return CMM_ERR_2200;
    case -1400:
    case -1600:
    case -1601:
    case -1800:
    case -2000:
    case -2200:
      return CMM_ERR_ARGUMENT;
    case -2400: return CMM_ERR_2800;
    case -2500: return CMM_ERR_PIXEL_FORMAT;
    default: return CMM_ERR_OTHER;
  }
}
