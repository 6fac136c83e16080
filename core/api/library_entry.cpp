// Loading the library does nothing: the instance is set up at creation.
