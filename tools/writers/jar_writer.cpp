#include "tools/writers/jar_writer.h"

#include <set>
#include <stdexcept>

#include "core/pmi/pmi_layout.h"
#include "tools/writers/tdff_builder.h"

namespace resgen {
namespace {

constexpr int32_t kResourceGroup = 0x40000015;

}  // namespace

void WriteJarFile(const std::string& path, const JarResources& resources) {
  TdffBuilder b;
  b.Text(pmi_tag::kKindText, "JAR");
  // The group exists even when empty, so readers find an index to walk.
  b.Group(kResourceGroup);
  std::set<int32_t> ids;
  for (const auto& [id, bytes] : resources) {
    if (!ids.insert(id).second) throw std::runtime_error("duplicate halftone resource id " + std::to_string(id));
    b.Bytes(id, bytes);
  }
  b.End();
  b.SaveFile(path);
}

}  // namespace resgen
