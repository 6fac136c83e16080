// The exported interface of kolocore.
