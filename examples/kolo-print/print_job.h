// kolo-print's work: one instance of the core, one job of the requested
// pages, each sent band by band, and one summary line.
#pragma once

#include <cstdio>

#include "kolo-print/options.h"

namespace kolo_print {

// Exit status 0 when every call succeeded; 1 when a call or the input or
// output failed (reported on `err`); 2 for a bad command line.
int KoloPrintMain(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

int RunPrintJob(const Options& options, std::FILE* out, std::FILE* err);

}  // namespace kolo_print
