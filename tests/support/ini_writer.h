// Builds an INI file line by line and saves it.
#pragma once

#include <string>

namespace kolo_test {

class IniWriter {
 public:
  // key=value
  IniWriter& Key(const std::string& key, const std::string& value);
  // [name]
  IniWriter& Section(const std::string& name);
  // Any text, as written.
  IniWriter& Line(const std::string& text);
  // Lines end with "\n" unless set otherwise (for example "\r\n").
  IniWriter& LineEnd(const std::string& end);

  const std::string& Text() const { return text_; }
  // Writes the text to path and returns path.
  std::string Save(const std::string& path) const;

 private:
  std::string text_;
  std::string line_end_ = "\n";
};

}  // namespace kolo_test
