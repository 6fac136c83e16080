// The halftone resource file of the sample printer s4: the engine's
// resources in the "JAR" container.
#include "tools/resgen/jar_writer.h"
#include "tools/resgen/resgen.h"
#include "tools/resgen/s4_engine_resources.h"

namespace resgen {

void WriteS4HalftoneResource(const std::string& folder) {
  WriteJarFile(folder + "/" + kS4HalftoneResourceName, S4EngineResources());
}

}  // namespace resgen
