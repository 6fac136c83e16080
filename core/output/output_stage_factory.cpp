/*
 * Picks the concrete stage by spool type; nothrow new makes a failed allocation come back as null,
 * just as type 5 does.
 */
#include "core/output/output_stage_factory.h"

#include <new>

#include "core/output/output_stage_microweave.h"
#include "core/output/output_stage_raster_packet.h"

std::unique_ptr<OutputStage> CreateOutputStage(int32_t spool_func_type) {
  switch (spool_func_type) {
    case 5:
      return nullptr;
    case KOLO_SPOOL_RASTER_PACKET:
      return std::unique_ptr<OutputStage>(new (std::nothrow) RasterPacketOutputStage);
    case KOLO_SPOOL_ALIGNED_RASTER:
      return std::unique_ptr<OutputStage>(new (std::nothrow) AlignedRasterPacketOutputStage);
    // Types 2 and 3 land here too; the inherited base code serves their raster callbacks.
    default:
      return std::unique_ptr<OutputStage>(new (std::nothrow) MicroweaveOutputStage);
  }
}
