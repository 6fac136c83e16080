// kolo-resgen: writes the sample resource set of the printer s4.
//
//   kolo-resgen --out FOLDER
//
// Every file is computed from this program's source; nothing binary is
// checked in. Exit status 0 when every file was written.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "tools/resgen/resgen.h"

int main(int argc, char** argv) {
  std::string folder;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
      folder = argv[++i];
    } else {
      std::fprintf(stderr, "usage: kolo-resgen --out FOLDER\n");
      return 2;
    }
  }
  if (folder.empty()) {
    std::fprintf(stderr, "usage: kolo-resgen --out FOLDER\n");
    return 2;
  }
  try {
    resgen::WriteS4PrintModeInformation(folder);
    resgen::WriteS4CommandResource(folder);
    resgen::WriteS4MicroweaveResource(folder);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kolo-resgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
