/*
 * Derives a copy of an INI file with some settings replaced, and makes the temporary folder such a
 * copy can live in. WriteHostIni puts the new settings first, then goes through the sample line by
 * line, dropping what was replaced and making relative paths absolute. The result is gathered in
 * memory and written only when the whole sample has passed, so a refused path leaves the target
 * untouched. PrivateFolder deletes its folder when destroyed, so the object must outlive the use
 * of the files in it.
 */
#include "kolo-print/host_ini.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace kolo_print {
namespace {

namespace fs = std::filesystem;

constexpr char kThreadsKey[] = "HT_ThreadNum";
constexpr char kRingKey[] = "MW_SpoolBufferSize";
constexpr char kLogKey[] = "OR";
// The longest path the core takes from an INI file.
constexpr size_t kMaxPath = 259;

std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return s;
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// A value as the core reads it: a leading double quote drops every quote.
std::string Unquote(std::string value) {
  // A quoted "./lut" becomes ./lut, so the test for relative paths sees its first characters.
  // Quotes in a value that does not start with one stay.
  if (value.empty() || value[0] != '"') return value;
  std::string out;
  for (char c : value.substr(1))
    if (c != '"') out += c;
  return out;
}

}  // namespace

bool WriteHostIni(const std::string& sample_ini, const std::string& host_ini, const HostSettings& settings,
                  std::string* error) {
  const int32_t threads = settings.threads;
  const int32_t ring_mb = settings.ring_mb;
  const bool log = !settings.log_dir.empty();
  std::ifstream in(sample_ini, std::ios::binary);
  if (!in) {
    *error = "cannot read " + sample_ini;
    return false;
  }
  std::error_code ec;
  // Made absolute before the parent is taken, so a bare file name yields the current folder and
  // not an empty path.
  const fs::path folder = fs::absolute(sample_ini, ec).parent_path();
  std::ostringstream out;
  out << "// Written by kolo-print from " << sample_ini << "\n";
  if (threads > 0) out << kThreadsKey << "=" << threads << "\n";
  if (ring_mb >= 0) out << kRingKey << "=" << ring_mb << "\n";
  if (log) {
    const std::string folder_path = fs::absolute(settings.log_dir, ec).lexically_normal().string();
    if (ec || folder_path.size() > kMaxPath) {
      *error = "the log folder " + settings.log_dir + " has no absolute path of at most " + std::to_string(kMaxPath) +
               " characters";
      return false;
    }
    out << kLogKey << "=" << folder_path << "\n";
  }
  std::string line;
  // Lines end at a line feed or a carriage return, as the core reads them.
  while (std::getline(in, line)) {
    std::istringstream parts(line);
    // In a file with CR LF ends the carriage return closes the piece, and the copy gets a line
    // feed alone. Empty lines yield no piece and drop out.
    for (std::string piece; std::getline(parts, piece, '\r');) {
      // The comment is cut only for the tests below; lines that are copied keep it, as they are
      // written from `piece`.
      const std::string content = Trim(piece.substr(0, piece.find("//")));
      const size_t eq = content.find('=');
      const bool section = content.find('[') != std::string::npos && content.find(']') != std::string::npos;
      if (section || eq == std::string::npos || eq == 0) {
        out << piece << "\n";
        continue;
      }
      const std::string key = Trim(content.substr(0, eq));
      const std::string value = Unquote(Trim(content.substr(eq + 1)));
      // These conditions match the ones that wrote the new settings above, so a key is dropped
      // only when its replacement is already out.
      if ((threads > 0 && key == kThreadsKey) || (ring_mb >= 0 && key == kRingKey) || (log && key == kLogKey))
        continue;
      if (value.rfind("./", 0) != 0 && value.rfind("../", 0) != 0) {
        out << piece << "\n";
        continue;
      }
      // Example: the folder /a/b and the value ../x.icc give /a/x.icc.
      const std::string path = (folder / value).lexically_normal().string();
      if (path.size() > kMaxPath) {
        *error = "the path of " + key + " in " + sample_ini + " is longer than " + std::to_string(kMaxPath) +
                 " characters when made absolute";
        return false;
      }
      out << key << "=" << path << "\n";
    }
  }
  std::ofstream file(host_ini, std::ios::binary | std::ios::trunc);
  file << out.str();
  // Closing flushes the buffer, so a full disk shows in the stream state tested next.
  file.close();
  if (!file) {
    *error = "cannot write " + host_ini;
    return false;
  }
  return true;
}

PrivateFolder::~PrivateFolder() {
  std::error_code ec;
  // The error_code form does not throw on a failed removal, which matters in a destructor.
  if (!path_.empty()) fs::remove_all(path_, ec);
}

bool PrivateFolder::Make(std::string* error) {
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  if (ec) {
    *error = "no temporary folder: " + ec.message();
    return false;
  }
  // mkdtemp makes the folder with a name of its own, for this user alone.
  std::string name = (base / "kolo-print-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs a writable buffer with a terminating
  // zero.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    *error = "cannot make a folder in " + base.string();
    return false;
  }
  // Set only on success, so the destructor never removes a folder that was not made here.
  path_ = buffer.data();
  return true;
}

}  // namespace kolo_print
