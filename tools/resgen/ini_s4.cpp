// The INI file of the sample printer s4: every resource of the set, named
// beside the INI file, and the two libraries that instance creation loads,
// named relative to it, so the folder works wherever the build tree lies.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "tools/resgen/resgen.h"

namespace resgen {

void WriteS4IniFile(const std::string& folder, const std::string& tone_library,
                    const std::string& weave_library) {
  const std::string path = folder + "/" + kS4IniName;
  std::string text =
      "// The sample printer s4. Paths that begin with '.' are relative to this file's folder.\n"
      "PM=./" + std::string(kS4PrintModeInformationName) + "\n"
      "HR=./" + kS4HalftoneResourceName + "\n"
      "MR=./" + kS4MicroweaveResourceName + "\n"
      // The command resource of the printer-command spool types (0 to 3),
      // and those of the raster-packet spool types 6 and 7.
      "CR=./" + kS4CommandResourceName + "\n"
      "CD=./" + kS4PacketCommandResourceName + "\n"
      "CU=./" + kS4AlignedCommandResourceName + "\n"
      "HT=" + tone_library + "\n"
      "MW=" + weave_library + "\n";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) throw std::runtime_error("cannot write " + path);
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !written) throw std::runtime_error("cannot write " + path);
}

}  // namespace resgen
