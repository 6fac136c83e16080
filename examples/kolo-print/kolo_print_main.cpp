// kolo-print: an example host of libkolocore.so. It prints an image file or
// a test chart on the printer an INI file describes; see options.h for the
// command line and output_sink.h for what it writes.
#include <cstdio>

#include "kolo-print/print_job.h"

int main(int argc, char** argv) { return kolo_print::KoloPrintMain(argc, argv, stdout, stderr); }
