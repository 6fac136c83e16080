// Result codes of the TDFF data-file library. Every operation of the library
// returns 0 or one of these; callers outside the library fold them into a
// status code with FoldTdffCode (common/status.h).
#pragma once

#include <cstdint>

inline constexpr int TDFF_OK = 0;
inline constexpr int TDFF_ERR_FILE = 0x1000;                // a file stream's seek failed
inline constexpr int TDFF_ERR_FILE_OPEN = 0x1100;           // file not open or cannot be opened
inline constexpr int TDFF_ERR_FILE_READ = 0x1200;           // short read, wrong magic, broken structure
inline constexpr int TDFF_ERR_FILE_WRITE = 0x1300;          // short write
inline constexpr int TDFF_ERR_ALLOC_MEM = 0x2000;           // no memory, stream, body or entry
inline constexpr int TDFF_ERR_MEMORY_ACCESS = 0x2001;       // memory stream used beyond its end
inline constexpr int TDFF_ERR_PARAM = 0x3000;               // missing or wrong argument or type
inline constexpr int TDFF_ERR_INSUFFICENT_BUFFER = 0x3100;  // buffer missing or too small
inline constexpr int TDFF_ERR_NOTSUPPORT = 0x3200;          // not offered here; tag not found
inline constexpr int TDFF_ERR_UNKNOWN = 0xFFFF;             // inconsistency, failed positioning

// The code's name as the program spells it ("TDFF_ERR_PARAM"); codes without
// a name give "TDFF_ERR_UNKNOWN", 0 gives "TDFF_OK".
const char* TdffErrorName(int code);
