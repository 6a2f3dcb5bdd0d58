#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvandel {

// The lines of a script (UTF-8, without line ends), the string list the engine's Script property
// holds. Every change counts up Revision(), so the engine knows when to read the text again.
class TScriptLines {
 public:
  TScriptLines() = default;
  TScriptLines(const TScriptLines& other);
  TScriptLines& operator=(const TScriptLines& other);
  TScriptLines& operator=(std::vector<std::string> lines);

  void Add(std::string line);
  void Clear();
  // Replaces the lines with `text` split at "\r\n", "\n" and "\r"; a leading UTF-8 BOM is dropped.
  void SetText(std::string_view text);
  // The lines joined with "\n".
  std::string Text() const;
  // Replaces the lines with the file's; false (lines cleared) when it cannot be read.
  bool LoadFromFile(const std::string& path);

  size_t Count() const { return Items.size(); }
  bool Empty() const { return Items.empty(); }
  const std::string& operator[](size_t index) const { return Items[index]; }
  const std::vector<std::string>& Lines() const { return Items; }
  uint64_t Revision() const { return Rev; }

 private:
  std::vector<std::string> Items;
  uint64_t Rev = 0;
};

}  // namespace corvandel
