// kolo-print's work: one instance of the core, one job of the requested
// pages, each sent band by band, and one summary line.
#pragma once

#include <cstdio>

namespace kolo_print {

// Runs the command line argv[1..]. On success one summary line goes to
// `out`: pages, bytes handed over, the seconds spent in the job's calls
// (not in reading or making the image) and megapixels per second of them.
// Exit status 0 when every call succeeded; 1 when a call or the input or
// output failed (reported on `err`); 2 for a bad command line.
int KoloPrintMain(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace kolo_print
