// Loading the library does nothing: an instance is set up at HTIF_Initialize.
