// The command resource of the sample printer s4: job start (reset and the
// printer resolution), page set-up (paper size), page start (page length),
// a form feed at every page end, and a reset at job end. The numbers come
// from parameters at the moment of output; every id used is declared in the
// print-mode information (pmi_s4.cpp).
#include <stdexcept>
#include <string>

#include "tests/support/comres_builder.h"
#include "tools/resgen/resgen.h"

namespace resgen {

void WriteS4CommandResource(const std::string& folder) {
  const std::string path = folder + "/" + kS4CommandResourceName;
  if (!comres::WriteSampleCommandResource(path)) throw std::runtime_error("cannot write " + path);
}

}  // namespace resgen
