// The exported interface of kolotone.
