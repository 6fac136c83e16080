#include "core/output_stage_factory.h"

#include <new>

#include "core/output_stage_microweave.h"

std::unique_ptr<OutputStage> CreateOutputStage(int32_t spool_func_type) {
  switch (spool_func_type) {
    case 5:
    case 6:
    case 7:
      return nullptr;
    default:
      return std::unique_ptr<OutputStage>(new (std::nothrow) MicroweaveOutputStage);
  }
}
