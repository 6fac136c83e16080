// Loading the library does nothing: a job is set up at MWIF_Initialize.
