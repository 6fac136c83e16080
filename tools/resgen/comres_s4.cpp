// The command resources of the sample printer s4. The microweave stage's:
// job start (reset and the printer resolution), page set-up (paper size),
// page start (page length), a form feed at every page end, and a reset at
// job end. Those of the raster-packet spool types 6 and 7: job start (reset,
// and for type 6 the job text), page start (page size in printer dots, and
// for type 7 the aligned row width), the form feed and the reset. The
// numbers come from parameters at the moment of output; every id used is
// declared in the print-mode information (pmi_s4.cpp).
#include <stdexcept>
#include <string>

#include "kolo/kolocore.h"
#include "tools/resgen/resgen.h"
#include "tools/writers/comres_builder.h"

namespace resgen {

void WriteS4CommandResource(const std::string& folder) {
  const std::string path = folder + "/" + kS4CommandResourceName;
  if (!comres::WriteSampleCommandResource(path)) throw std::runtime_error("cannot write " + path);
  const struct {
    const char* name;
    int32_t spool_type;
  } packets[] = {{kS4PacketCommandResourceName, KOLO_SPOOL_RASTER_PACKET},
                 {kS4AlignedCommandResourceName, KOLO_SPOOL_ALIGNED_RASTER}};
  for (const auto& p : packets) {
    const std::string packet_path = folder + "/" + p.name;
    if (!comres::WriteSamplePacketCommandResource(packet_path, p.spool_type))
      throw std::runtime_error("cannot write " + packet_path);
  }
}

}  // namespace resgen
