/*
 * Holds a script as a list of text lines and keeps a counter, Rev, that goes up on every
 * assignment, Add, Clear and SetText. SetText splits raw text into lines, and Text joins them back
 * with '\n'. LoadFromFile reads a whole file in binary mode and passes it through SetText; on any
 * failure it leaves the list empty.
 */
#include "scripting/TScriptLines.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

namespace corvandel {

TScriptLines::TScriptLines(const TScriptLines& other) : Items(other.Items) {}

TScriptLines& TScriptLines::operator=(const TScriptLines& other) {
  // Self-assignment changes nothing, so Rev stays the same.
  if (this != &other) {
    Items = other.Items;
    ++Rev;
  }
  return *this;
}

TScriptLines& TScriptLines::operator=(std::vector<std::string> lines) {
  Items = std::move(lines);
  ++Rev;
  return *this;
}

void TScriptLines::Add(std::string line) {
  Items.push_back(std::move(line));
  ++Rev;
}

void TScriptLines::Clear() {
  Items.clear();
  ++Rev;
}

void TScriptLines::SetText(std::string_view text) {
  // A leading UTF-8 byte order mark is dropped so that it does not end up in the first line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // A line ends at '\n', at '\r', or at a '\r\n' pair, which counts once. "a\r\nb\n" gives
    // ["a","b"] and "a\n\nb" gives ["a","","b"].
    if (text[i] == '\n' || text[i] == '\r') {
      lines.emplace_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  // A final line terminator does not add an empty line. Empty text gives no lines at all.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  *this = std::move(lines);
}

std::string TScriptLines::Text() const {
  std::string text;
  for (size_t i = 0; i < Items.size(); ++i) {
    if (i > 0) text.push_back('\n');
    text += Items[i];
  }
  return text;
}

bool TScriptLines::LoadFromFile(const std::string& path) {
  // A folder opens as a stream on some systems and then fails while being read: refuse it here.
  std::error_code error;
  std::ifstream in;
  // The error_code overload reports a missing path or an unreadable one through the code instead
  // of throwing. In that case the stream stays closed.
  if (std::filesystem::is_regular_file(path, error)) in.open(path, std::ios::binary);
  if (!in.is_open()) {
    Clear();
    return false;
  }
  try {
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A failed read clears the lines rather than keeping part of the file.
    if (in.bad()) throw std::ios_base::failure("read error");
    SetText(content);
  } catch (const std::exception&) {
    Clear();
    return false;
  }
  return true;
}

}  // namespace corvandel
