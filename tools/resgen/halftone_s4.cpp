// The halftone resource file of the sample printer s4: the engine's
// resources in the "JAR" container.
#include "tools/resgen/resgen.h"
#include "tools/resgen/s4_engine_ids.h"
#include "tools/writers/jar_writer.h"

namespace resgen {

void WriteS4HalftoneResource(const std::string& folder, const std::string& cmyk_profile) {
  WriteJarFile(folder + "/" + kS4HalftoneResourceName, S4EngineResources(cmyk_profile));
}

}  // namespace resgen
