#include "common/status.h"

KOLO_RESULT FoldTdffCode(uint32_t tdff_code) {
  if (tdff_code == 0) return KOLO_OK;
  KOLO_RESULT main_code;
  switch ((tdff_code >> 8) & 0xFFu) {
    case 0x10: main_code = KOLO_ERR_PMI; break;
    case 0x11: main_code = KOLO_ERR_FILE_OPEN; break;
    case 0x12: main_code = KOLO_ERR_FILE_READ; break;
    case 0x13: main_code = KOLO_ERR_FILE_WRITE; break;
    case 0x20: main_code = KOLO_ERR_MEMORY; break;
    case 0x30: main_code = KOLO_ERR_PARAM; break;
    case 0x31: main_code = KOLO_ERR_BUFFER; break;
    case 0x32: main_code = KOLO_ERR_PARAM_OUTRANGE; break;
    default: main_code = KOLO_ERR_INTERNAL; break;
  }
  return main_code | KOLO_CAT_TDFF | (tdff_code & KOLO_DETAIL_MASK);
}

const char* KoloMainCodeName(KOLO_RESULT code) {
  switch (KoloMainCode(code)) {
    case 0: return "KOLO_OK";
    case KOLO_ERR_SEQUENCE: return "KOLO_ERR_SEQUENCE";
    case KOLO_ERR_BUFFER: return "KOLO_ERR_BUFFER";
    case KOLO_ERR_PARAM_OUTRANGE: return "KOLO_ERR_PARAM_OUTRANGE";
    case KOLO_ERR_PARAM_NOT_SUPPORT: return "KOLO_ERR_PARAM_NOT_SUPPORT";
    case KOLO_ERR_PMI: return "KOLO_ERR_PMI";
    case KOLO_ERR_FILE_OPEN: return "KOLO_ERR_FILE_OPEN";
    case KOLO_ERR_FILE_READ: return "KOLO_ERR_FILE_READ";
    case KOLO_ERR_FILE_WRITE: return "KOLO_ERR_FILE_WRITE";
    case KOLO_ERR_MEMORY: return "KOLO_ERR_MEMORY";
    case KOLO_ERR_PARAM: return "KOLO_ERR_PARAM";
    case KOLO_ERR_RESOURCE: return "KOLO_ERR_RESOURCE";
    case KOLO_ERR_OUTPUT: return "KOLO_ERR_OUTPUT";
    default: return "KOLO_ERR_INTERNAL";
  }
}
