// Unpacks the input as a fetched resource block; what unpacks is parsed as
// a colour resource, as the engine does with its kind-1 resources.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/engine_fuzz_host.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/resources/color_res.h"
#include "tone/engine/resources/resource_unpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // Large unpacked sizes are legal but slow to fill; keep the runs short.
  if (size >= 16 && (data[15] != 0 || data[14] != 0)) return 0;
  const QCE_SERVICES& s = FuzzServices();
  QCE_POOL* pool = Pool_Create(s.allocate, s.free);
  QCE_DECODER_WORK* work = nullptr;
  if (Decoder_CreateWork(&work, pool) == 0) {
    const uint8_t* out = nullptr;
    int32_t out_size = 0;
    if (Resource_Unpack(work, data, static_cast<int32_t>(size), &out, &out_size, pool) == 0 && out != data)
      ColorRes_Parse(out, out_size, s.compare_n_characters, s.text_to_integer, s.compare_memory, pool);
  }
  QCE_SetError(0);
  Pool_Destroy(pool);
  return 0;
}
