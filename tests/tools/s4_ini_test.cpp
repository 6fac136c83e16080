// The generated INI file of s4 creates an instance with the real kolotone
// and koloweave for every spool type the sample printer accepts, and the
// instance reports the resources it names, each beside the INI file.
//
// Creation tries the default debug folders first, so this test holds the
// resource lock kolo_default_dirs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kolo/kolocore.h"

#ifndef KOLO_S4_INI
#error "KOLO_S4_INI names the generated INI file"
#endif

namespace {

namespace fs = std::filesystem;

constexpr KOLO_RESULT kOk = 0;

int32_t TakeBytes(void*, const unsigned char*, int32_t) { return 1; }
int32_t TakeBytesWithPhase(void*, const unsigned char*, int32_t, int32_t) { return 1; }
int32_t TakePlanes(void*, unsigned char**, int32_t, const int32_t*, const RECT_INFO*, int32_t, int32_t,
                   int32_t) {
  return 1;
}

KOLO_SPOOL_PROC CallbackOf(int32_t spool_type) {
  switch (spool_type) {
    case KOLO_SPOOL_PHASED: return reinterpret_cast<KOLO_SPOOL_PROC>(&TakeBytesWithPhase);
    case KOLO_SPOOL_INKAMOUNT:
    case KOLO_SPOOL_HALFTONE: return reinterpret_cast<KOLO_SPOOL_PROC>(&TakePlanes);
    default: return reinterpret_cast<KOLO_SPOOL_PROC>(&TakeBytes);
  }
}

// A text value of the instance by public id (the s4 print-mode information
// gives the INI paths 1000 + their internal id).
std::string TextValue(KOLOHANDLE h, int32_t public_id) {
  char text[300] = {};
  int32_t count = sizeof(text);
  EXPECT_EQ(KOLO_GetValue(h, public_id, text, &count), kOk) << public_id;
  return text;
}

TEST(S4IniTest, CreatesAnInstanceWithTheRealLibrariesForEverySpoolType) {
  for (int32_t spool_type : {0, 1, 2, 3, 6, 7}) {
    KOLOHANDLE h = nullptr;
    ASSERT_EQ(KOLO_CreateInstance2(&h, KOLO_S4_INI, spool_type, CallbackOf(spool_type), nullptr), kOk)
        << "spool type " << spool_type;
    const fs::path folder = fs::path(KOLO_S4_INI).parent_path();
    const struct {
      int32_t public_id;
      fs::path expected;
    } paths[] = {
        {1000 + 0x106, folder / "s4.pmi"},
        {1000 + 0x108, folder / "s4.jar"},
        {1000 + 0x10A, folder / "s4.mwr"},
        {1000 + 0x107, folder.parent_path().parent_path() / "lib" / "libkolotone.so"},
        {1000 + 0x109, folder.parent_path().parent_path() / "lib" / "libkoloweave.so"},
        {1000 + 0x10C, folder / (spool_type == 6   ? "s4_packet.comres"
                                 : spool_type == 7 ? "s4_aligned.comres"
                                                   : "s4.comres")},
    };
    for (const auto& p : paths) {
      const fs::path value = TextValue(h, p.public_id);
      EXPECT_TRUE(fs::is_regular_file(value)) << value;
      EXPECT_TRUE(fs::equivalent(value, p.expected)) << value << " for spool type " << spool_type;
    }
    EXPECT_EQ(KOLO_DeleteInstance(h), kOk);
  }
}

}  // namespace
