// kolo-resgen: writes the sample resource set of the printer s4.
//
//   kolo-resgen --out FOLDER [--cmyk-profile ICC] [--tone-library PATH]
//               [--weave-library PATH]
//
// --cmyk-profile names the CMYK output profile the colour table is made
// through (by default the one Debian's libgs-common ships). The library
// paths are what the INI file names for kolotone and koloweave, relative to
// FOLDER when they begin with "./" or "../" (by default the build tree's
// lib/ two levels up).
// Every file is computed from this program's source; nothing binary is
// checked in. Exit status 0 when every file was written.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "tools/resgen/resgen.h"
#include "tools/resgen/s4_engine_ids.h"

int main(int argc, char** argv) {
  const char kUsage[] =
      "usage: kolo-resgen --out FOLDER [--cmyk-profile ICC] [--tone-library PATH] [--weave-library PATH]\n";
  std::string folder;
  std::string cmyk_profile = resgen::kS4DefaultCmykProfile;
  std::string tone_library = "../../lib/libkolotone.so";
  std::string weave_library = "../../lib/libkoloweave.so";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
      folder = argv[++i];
    } else if (std::strcmp(argv[i], "--cmyk-profile") == 0 && i + 1 < argc) {
      cmyk_profile = argv[++i];
    } else if (std::strcmp(argv[i], "--tone-library") == 0 && i + 1 < argc) {
      tone_library = argv[++i];
    } else if (std::strcmp(argv[i], "--weave-library") == 0 && i + 1 < argc) {
      weave_library = argv[++i];
    } else {
      std::fprintf(stderr, "%s", kUsage);
      return 2;
    }
  }
  if (folder.empty()) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  try {
    resgen::WriteS4PrintModeInformation(folder);
    resgen::WriteS4CommandResource(folder);
    resgen::WriteS4HalftoneResource(folder, cmyk_profile);
    resgen::WriteS4MicroweaveResource(folder);
    resgen::WriteS4Calibration(folder);
    resgen::WriteS4IniFile(folder, tone_library, weave_library);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kolo-resgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
