// The INI file kolo-print writes for itself when asked for settings that
// only an INI file carries: the worker count ("HT_ThreadNum"), the spool
// ring's size in megabytes ("MW_SpoolBufferSize") and the log folder
// ("OR"). It goes into a private temporary folder that lives as long as the
// job, never beside the output.
#pragma once

#include <cstdint>
#include <string>

namespace kolo_print {

struct HostSettings {
  int32_t threads = 0;   // set when above 0
  int32_t ring_mb = -1;  // set when 0 or more
  std::string log_dir;   // set when not empty; made absolute
};

// Writes `host_ini` from `sample_ini`: the given settings first, then every
// line of the sample except the ones the settings replace, with each path
// relative to the sample's folder ("./", "../") made absolute, so the copy
// works from any folder. False with the reason in `error`.
bool WriteHostIni(const std::string& sample_ini, const std::string& host_ini, const HostSettings& settings,
                  std::string* error);
// The same with the worker count and the ring alone.
inline bool WriteHostIni(const std::string& sample_ini, const std::string& host_ini, int32_t threads, int32_t ring_mb,
                         std::string* error) {
  HostSettings settings;
  settings.threads = threads;
  settings.ring_mb = ring_mb;
  return WriteHostIni(sample_ini, host_ini, settings, error);
}

// A folder that only this user may enter, made in the system's temporary
// folder, removed with all it holds when the object goes.
class PrivateFolder {
 public:
  PrivateFolder() = default;
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  bool Make(std::string* error);
  // Empty until made.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace kolo_print
