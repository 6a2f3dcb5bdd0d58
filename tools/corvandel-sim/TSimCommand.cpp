/*
 * Turns one line of operator input into a TSimCommand. The line is split into whitespace-separated
 * words, and the first word picks the command regardless of case. A helper for each command checks
 * the arguments and fills only the fields that command uses. Entry always starts from a default
 * command, so values from an earlier line never carry over. On failure the result is false with a
 * usage or range message in the error string, and the command may be partly filled, so callers
 * should read it only after success.
 */
#include "corvandel-sim/TSimCommand.h"

#include <cctype>
#include <charconv>
#include <vector>

#include "simlink/WireFormat.h"

namespace corvandel {

namespace {

// Upper bound on the count of one add command; the usage text and the help text both repeat it as
// 1-50.
constexpr int kMaxAddCount = 50;

// Any run of whitespace separates words, so leading, trailing and repeated spaces give no empty
// words: "  add   arrival " yields two words and a blank line yields none.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos])))
      ++pos;
    const std::size_t start = pos;
    while (pos < line.size() && !std::isspace(static_cast<unsigned char>(line[pos])))
      ++pos;
    if (pos > start) words.push_back(line.substr(start, pos - start));
  }
  return words;
}

std::string Lower(std::string_view word) {
  std::string lower(word);
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Accepts a decimal number or a 0x-prefixed hex number only when the whole text is consumed and
// the value lies in [low, high]. "0x1F" gives 31, while "12a" and "" fail. A bare "0x" stays
// decimal and fails at the 'x'.
bool ReadInt(std::string_view text, long long low, long long high, long long& value) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && value >= low && value <= high;
}

// Applies the same whole-token and range rule as ReadInt to a real number; from_chars reads both
// "1013.5" and "1e3".
bool ReadReal(std::string_view text, double low, double high, double& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && value >= low && value <= high;
}

// Used for station codes and identifications: one to maxLength characters, each a letter or digit,
// so "EDDF" passes and "ED-DF" fails.
bool IsCode(std::string_view text, std::size_t maxLength) {
  if (text.empty() || text.size() > maxLength) return false;
  for (char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::string Upper(std::string_view word) {
  std::string upper(word);
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// Stores the message and returns false, so every error path can end in a single return Fail(...).
bool Fail(std::string& error, std::string message) {
  error = std::move(message);
  return false;
}

// Takes two forms. A single letter or digit becomes its upper-case character code, so "key a" and
// "key A" both give 65. Otherwise the word "code" must be followed by 1 to 255, in decimal or hex.
// A one-character punctuation word is a usage error.
bool ParseKey(const std::vector<std::string_view>& words, TSimCommand& command, std::string& error) {
  const char* usage = "usage: key <letter or digit> | key code <1-255>";
  if (words.size() == 2 && words[1].size() == 1 && std::isalnum(static_cast<unsigned char>(words[1][0]))) {
    command.KeyCode = static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(words[1][0])));
    return true;
  }
  long long code = 0;
  if (words.size() == 3 && Lower(words[1]) == "code" && ReadInt(words[2], 1, 255, code)) {
    command.KeyCode = static_cast<std::uint8_t>(code);
    return true;
  }
  return Fail(error, usage);
}

// The station comes first, then name/value pairs in any order; a later pair for the same name
// overwrites an earlier one. With no pairs only Station is set, and the empty optional fields tell
// the simulator to show the weather instead of changing it.
bool ParseWeather(const std::vector<std::string_view>& words, TSimCommand& command, std::string& error) {
  const char* usage =
      "usage: weather <station> [qnh <hPa>] [vis <miles>] [temp <C>] [wind <direction>/<knots>]";
  if (words.size() < 2 || !IsCode(words[1], 4)) return Fail(error, usage);
  command.Station = Upper(words[1]);
  // A station plus whole pairs always gives an even word count, so an odd count means a name
  // without its value.
  if (words.size() % 2 != 0) return Fail(error, usage);
  for (std::size_t i = 2; i + 1 < words.size(); i += 2) {
    const std::string name = Lower(words[i]);
    const std::string_view value = words[i + 1];
    double real = 0.0;
    long long whole = 0;
    if (name == "qnh") {
      if (!ReadReal(value, 900.0, 1100.0, real))
        return Fail(error, "weather: qnh must lie between 900 and 1100 hPa");
      command.PressureHpa = real;
    } else if (name == "vis") {
      if (!ReadReal(value, 0.0, 600.0, real))
        return Fail(error, "weather: vis must lie between 0 and 600 miles");
      command.VisibilitySm = real;
    } else if (name == "temp") {
      if (!ReadInt(value, -80, 60, whole))
        return Fail(error, "weather: temp must be a whole number from -80 to 60");
      command.TemperatureC = static_cast<int>(whole);
    } else if (name == "wind") {
      // The text is split at the first slash and both halves must be whole numbers, so "280/12"
      // passes and "280/" or "280" fail.
      const std::size_t slash = value.find('/');
      long long direction = 0;
      if (slash == std::string_view::npos || !ReadInt(value.substr(0, slash), 0, 360, direction) ||
          !ReadInt(value.substr(slash + 1), 0, 250, whole)) {
        return Fail(error, "weather: wind must read <direction 0-360>/<knots 0-250>, e.g. 280/12");
      }
      // 360 is accepted as north and stored as 0, which keeps directions in 0 to 359: "360/10"
      // gives direction 0 and speed 10.
      command.WindDirectionDeg = static_cast<int>(direction % 360);
      command.WindSpeedKt = static_cast<int>(whole);
    } else {
      return Fail(error, usage);
    }
  }
  return true;
}

// The kind word is case-insensitive. A missing count means one flight, and a count outside 1 to
// kMaxAddCount is a usage error rather than being clamped.
bool ParseAdd(const std::vector<std::string_view>& words, TSimCommand& command, std::string& error) {
  const char* usage = "usage: add departure|arrival|overflight [count 1-50]";
  if (words.size() < 2 || words.size() > 3) return Fail(error, usage);
  const std::string kind = Lower(words[1]);
  if (kind == "departure") {
    command.AddKind = TSimFlightKind::Departure;
  } else if (kind == "arrival") {
    command.AddKind = TSimFlightKind::Arrival;
  } else if (kind == "overflight") {
    command.AddKind = TSimFlightKind::Overflight;
  } else {
    return Fail(error, usage);
  }
  long long count = 1;
  if (words.size() == 3 && !ReadInt(words[2], 1, kMaxAddCount, count)) return Fail(error, usage);
  command.Count = static_cast<int>(count);
  return true;
}

// A word that reads as an in-range number is taken as an id. Anything else must be an
// identification of up to 14 letters or digits, which is stored upper case.
bool ParseRemove(const std::vector<std::string_view>& words, TSimCommand& command, std::string& error) {
  const char* usage =
      "usage: remove <id> | remove <identification>  (id as in the tables, or the console's number)";
  if (words.size() != 2) return Fail(error, usage);
  long long id = 0;
  // The range stops at -2147483647, so negating a positive id cannot overflow the 32-bit field;
  // zero names no aircraft and is refused.
  if (ReadInt(words[1], -2147483647LL, 2147483647LL, id)) {
    if (id == 0) return Fail(error, usage);
    // The console shows the id without its sign; both forms name the same aircraft.
    command.RemoveId = static_cast<std::int32_t>(id > 0 ? -id : id);
    return true;
  }
  // An all-digit word too large for an id fails ReadInt and arrives here, where it is accepted as
  // an identification if it has at most 14 characters.
  if (!IsCode(words[1], 14)) return Fail(error, usage);
  command.RemoveAtcId = Upper(words[1]);
  return true;
}

// Latitude is limited to ±89 degrees. The optional fourth argument chooses ground or air, and
// leaving it out means air.
bool ParseOwn(const std::vector<std::string_view>& words, TSimCommand& command, std::string& error) {
  const char* usage = "usage: own <latitude> <longitude> <altitude ft> [ground|air]  (decimal degrees)";
  if (words.size() < 4 || words.size() > 5) return Fail(error, usage);
  if (!ReadReal(words[1], -89.0, 89.0, command.LatitudeDeg) ||
      !ReadReal(words[2], -180.0, 180.0, command.LongitudeDeg) ||
      !ReadReal(words[3], -1500.0, 60000.0, command.AltitudeFt)) {
    return Fail(error, usage);
  }
  command.OnGround = false;
  if (words.size() == 5) {
    const std::string where = Lower(words[4]);
    if (where != "ground" && where != "air") return Fail(error, usage);
    command.OnGround = where == "ground";
  }
  return true;
}

bool ParseTime(const std::vector<std::string_view>& words, TSimCommand& command, std::string& error) {
  const char* usage = "usage: time HH:MM[:SS]";
  if (words.size() != 2) return Fail(error, usage);
  const std::string_view text = words[1];
  // "HH:MM" or "HH:MM:SS", two digits each.
  if (text.size() != 5 && text.size() != 8) return Fail(error, usage);
  const long long limits[3] = {23, 59, 59};
  long long parts[3] = {0, 0, 0};
  // The fields start at offsets 0, 3 and 6, and a colon must come before each later field. For
  // "07:30" the loop runs for i = 0 and 1; for "07:30:15" it also runs for i = 2. Each two-digit
  // field is checked against 23, 59 and 59 in turn.
  for (std::size_t i = 0; i * 3 < text.size(); ++i) {
    if (i > 0 && text[i * 3 - 1] != ':') return Fail(error, usage);
    if (!ReadInt(text.substr(i * 3, 2), 0, limits[i], parts[i])) return Fail(error, usage);
  }
  // "07:30:15" gives 7*3600 + 30*60 + 15 = 27015 seconds; the limits keep the result below 86400.
  command.TimeSeconds = static_cast<int>(parts[0] * 3600 + parts[1] * 60 + parts[2]);
  return true;
}

}  // namespace

// Blank lines and lines whose first word starts with '#' succeed with Kind None. The verb is
// matched case-insensitively, and "exit" is an alias of "quit".
bool ParseSimCommand(std::string_view line, TSimCommand& command, std::string& error) {
  command = TSimCommand{};
  const std::vector<std::string_view> words = Words(line);
  // Words never returns an empty word, so reading the first character of words[0] stays in range.
  if (words.empty() || words[0][0] == '#') return true;
  const std::string verb = Lower(words[0]);
  // The commands that take no arguments share this check: "pause now" fails with "pause takes no
  // arguments" and leaves Kind at None.
  const auto bare = [&](TSimCommandKind kind) {
    if (words.size() != 1) return Fail(error, verb + " takes no arguments");
    command.Kind = kind;
    return true;
  };
  if (verb == "help") return bare(TSimCommandKind::Help);
  if (verb == "list") return bare(TSimCommandKind::List);
  if (verb == "status") return bare(TSimCommandKind::Status);
  if (verb == "pause") return bare(TSimCommandKind::Pause);
  if (verb == "resume") return bare(TSimCommandKind::Resume);
  if (verb == "quit" || verb == "exit") return bare(TSimCommandKind::Quit);
  // Kind is set before the helper runs, so after a failed parse Kind still names the command that
  // was attempted.
  if (verb == "key") {
    command.Kind = TSimCommandKind::Key;
    return ParseKey(words, command, error);
  }
  if (verb == "com1") {
    command.Kind = TSimCommandKind::Com1;
    // Needs exactly one argument. wire::ParseCom1 reads the frequency and writes its BCD form
    // straight into the command.
    if (words.size() != 2 || !wire::ParseCom1(words[1], command.Com1)) {
      return Fail(error, "usage: com1 <118.00-136.99>, e.g. com1 118.25");
    }
    return true;
  }
  if (verb == "weather") {
    command.Kind = TSimCommandKind::Weather;
    return ParseWeather(words, command, error);
  }
  if (verb == "add") {
    command.Kind = TSimCommandKind::Add;
    return ParseAdd(words, command, error);
  }
  if (verb == "remove") {
    command.Kind = TSimCommandKind::Remove;
    return ParseRemove(words, command, error);
  }
  if (verb == "own") {
    command.Kind = TSimCommandKind::Own;
    return ParseOwn(words, command, error);
  }
  if (verb == "time") {
    command.Kind = TSimCommandKind::Time;
    return ParseTime(words, command, error);
  }
  command.Kind = TSimCommandKind::None;
  // The echoed word is cut to 40 characters, so an overlong word cannot swell the error message.
  return Fail(
      error, "unknown command \"" + std::string(words[0].substr(0, 40)) + "\" (\"help\" lists the commands)");
}

// The same text serves --help and the help command, which logs it one line at a time; keep it in
// step with the usage strings above.
const char* SimCommandHelp() {
  return "key <letter or digit>     press that key for the clients that registered it (key 9 = code 57)\n"
         "key code <1-255>          press the key with that key code\n"
         "com1 <frequency>          tune the own aircraft's COM1, e.g. com1 118.25\n"
         "weather <station> [qnh <hPa>] [vis <miles>] [temp <C>] [wind <dir>/<kt>]\n"
         "                          set a station's weather (a new station becomes known); without\n"
         "                          values, show it. The busy airport's wind picks its runways.\n"
         "add departure|arrival|overflight [count]   start new flights (1-50)\n"
         "remove <id>|<identification>               take an aircraft out (id -1234 or 1234, or DLH4TK)\n"
         "list                      one line per aircraft\n"
         "status                    counts, clients, clock\n"
         "own <lat> <lon> <alt ft> [ground|air]      move the own aircraft (decimal degrees)\n"
         "time HH:MM[:SS]           set the simulator clock\n"
         "pause / resume            stop / restart traffic and clock (the link keeps answering)\n"
         "quit                      stop the simulator\n"
         "Blank lines and lines starting with # are ignored.\n";
}

}  // namespace corvandel
