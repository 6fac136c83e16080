// The one macro that makes a function part of a library's exported interface.
#pragma once

#define KOLO_EXPORT extern "C" __attribute__((visibility("default")))
