// Parses the input as a resource index text and reads every row.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/engine_fuzz_host.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/resources/resource_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The 1 MiB cap also keeps the narrowing of size to int32_t below exact.
  if (size > (1u << 20)) return 0;
  const QCE_SERVICES& s = FuzzServices();
  QCE_POOL* pool = Pool_Create(s.allocate, s.free);
  const QCE_TEXT_SERVICES text = {s.compare_n_characters, s.compare_texts,  s.text_to_integer,
                                  s.copy_text,            s.compare_memory, s.text_length};
  QCE_INDEX* index = Index_Parse(reinterpret_cast<const char*>(data), static_cast<int32_t>(size), &text, pool);
  // The first term is widened so that each row is added in 64 bits; a null index leaves the sum 0.
  int64_t sum = 0;
  if (index)
    for (int32_t r = 0; r < index->count; ++r)
      sum += int64_t{index->rows[r].cmm_id} + index->rows[r].media + index->rows[r].ink_set[0];
  // The index was built with this pool, so its rows must be read before the pool goes.
  Pool_Destroy(pool);
  return sum == 1 ? 0 : 0;
}
