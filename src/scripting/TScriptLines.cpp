#include "scripting/TScriptLines.h"

#include <fstream>
#include <iterator>
#include <utility>

namespace corvandel {

TScriptLines::TScriptLines(const TScriptLines& other) : Items(other.Items) {}

TScriptLines& TScriptLines::operator=(const TScriptLines& other) {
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
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') {
      lines.emplace_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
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
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Clear();
    return false;
  }
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SetText(content);
  return true;
}

}  // namespace corvandel
