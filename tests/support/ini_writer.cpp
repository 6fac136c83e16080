/*
 * Gathers INI text in memory through chained calls, sections and keys both passing through Line,
 * until Save writes it out.
 */
#include "tests/support/ini_writer.h"

#include "tests/support/temp_dir.h"

namespace kolo_test {

IniWriter& IniWriter::Key(const std::string& key, const std::string& value) {
  return Line(key + "=" + value);
}

IniWriter& IniWriter::Section(const std::string& name) { return Line("[" + name + "]"); }

IniWriter& IniWriter::Line(const std::string& text) {
  text_ += text + line_end_;
  return *this;
}

// Applies to later lines only; those already added keep their ending.
IniWriter& IniWriter::LineEnd(const std::string& end) {
  line_end_ = end;
  return *this;
}

std::string IniWriter::Save(const std::string& path) const {
  WriteFile(path, text_);
  return path;
}

}  // namespace kolo_test
