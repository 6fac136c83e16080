// The sample-resource generator: one writer per resource kind, each writing
// its files for one printer into a folder. A writer throws std::runtime_error
// when a file cannot be made.
#pragma once

#include <string>

namespace resgen {

// The print-mode information of s4 ("PMID"), written as `folder`/s4.pmi.
void WriteS4PrintModeInformation(const std::string& folder);

}  // namespace resgen
