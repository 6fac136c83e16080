// The exported interface of koloweave.
