// The INI file kolo-print writes for itself when asked for settings that
// only an INI file carries: the worker count ("HT_ThreadNum") and the spool
// ring's size in megabytes ("MW_SpoolBufferSize").
#pragma once

#include <cstdint>
#include <string>

namespace kolo_print {

// Writes `host_ini` from `sample_ini`: the given settings first (threads
// when above 0, ring_mb when 0 or more), then every line of the sample
// except the ones the settings replace, with each path relative to the
// sample's folder ("./", "../") made absolute, so the copy works from any
// folder. False with the reason in `error`.
bool WriteHostIni(const std::string& sample_ini, const std::string& host_ini, int32_t threads, int32_t ring_mb,
                  std::string* error);

}  // namespace kolo_print
