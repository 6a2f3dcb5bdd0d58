/*
 * Reads the bridge's command line into TFgBridgeOptions and provides its help text. An argument
 * that starts with "--" and contains '=' is split at the first '='; otherwise the option's value
 * is the next argument. A name must be --help, -h or one of six valued options, and each value is
 * checked by its own rule (SoundUrl for the address, ReadNumber for numbers) before it replaces
 * the default. The first problem ends parsing with a message in `error`, and options read before
 * it stay set. When an option repeats, the last value wins.
 */
#include "corvandel-fgbridge/FgBridgeOptions.h"

#include <charconv>
#include <string_view>

namespace corvandel {

namespace {

// Succeeds only if the entire text is one number in `base`. std::from_chars accepts no sign '+',
// no spaces and no trailing characters, and it rejects values that do not fit T. For example,
// "12ms" fails because parsing stops at 'm', and "70000" fails for std::uint16_t as out of range.
template <typename T>
bool ReadNumber(std::string_view text, int base, T& value) {
  // The prefix is dropped only when digits follow it. "0x" alone is kept, parses as 0 up to the
  // 'x' and then fails the end check.
  if (base == 16 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.remove_prefix(2);
  if (text.empty()) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Both tests are needed: from_chars can succeed on a prefix of the text, such as "50" in "50x".
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// http://HOST[:PORT] with a plain host name or address: the bridge appends its own paths.
bool SoundUrl(std::string& url) {
  constexpr std::string_view kScheme = "http://";
  while (!url.empty() && url.back() == '/')
    url.pop_back();
  // rfind with position 0 is a prefix test. A URL holding the scheme and nothing else is refused.
  if (url.rfind(kScheme, 0) != 0 || url.size() == kScheme.size()) return false;
  // Only letters, digits, '.', '-', ':' and square brackets may follow the scheme. Any path,
  // query, '@' or '%' therefore fails.
  for (std::size_t i = kScheme.size(); i < url.size(); ++i) {
    const char c = url[i];
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    if (!plain) return false;
  }
  return true;
}

}  // namespace

bool ParseFgBridgeOptions(int argc, const char* const* argv, TFgBridgeOptions& options, std::string& error) {
  // Starts at 1 because argv[0] is the program's name.
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    std::string value;
    bool hasValue = false;
    const std::size_t equals = name.find('=');
    // Only the "--" forms are split, so "-h=1" stays whole and is reported as unknown. "--help=1"
    // is split and then treated as --help, with its value ignored.
    if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
      hasValue = true;
    }
    if (name == "--help" || name == "-h") {
      options.Help = true;
      // Help does not end the loop. Arguments after it are still checked, and an unknown one still
      // makes parsing fail.
      continue;
    }
    static const char* const kWithValue[] = {"--flightgear", "--socket-dir", "--module-version",
                                             "--fs-version", "--window-class", "--cycle-ms"};
    bool known = false;
    for (const char* option : kWithValue)
      known = known || name == option;
    if (!known) {
      error = "unknown option " + name;
      return false;
    }
    // The next argument is taken whatever it looks like. "--socket-dir --help" makes "--help" the
    // directory.
    if (!hasValue) {
      if (i + 1 >= argc) {
        error = name + " needs a value";
        return false;
      }
      value = argv[++i];
    }
    // Builds the message from the option, its value and the expectation, and returns false, so
    // each check below fails with a single return.
    const auto bad = [&](const char* what) {
      error = name + " " + value + ": " + what;
      return false;
    };
    if (name == "--flightgear") {
      if (!SoundUrl(value)) return bad("expected http://HOST:PORT, for example http://localhost:8080");
      options.FlightGearUrl = value;
    } else if (name == "--socket-dir") {
      if (value.empty()) return bad("expected a directory");
      options.SocketDir = value;
    } else if (name == "--module-version") {
      std::uint32_t version = 0;
      // ModuleVersion is set only here, so it stays empty when the option is not given.
      if (!ReadNumber(value, 16, version)) return bad("expected a hexadecimal number such as 0x19980005");
      options.ModuleVersion = version;
    } else if (name == "--fs-version") {
      std::uint16_t version = 0;
      // The range 0 to 65535 comes from the std::uint16_t target: "65536" fails inside from_chars.
      if (!ReadNumber(value, 10, version)) return bad("expected a number from 0 to 65535");
      options.SimulatorVersion = version;
    } else if (name == "--window-class") {
      // The comparison is exact, so "uipcmain" is refused.
      if (value != "UIPCMAIN" && value != "FS98MAIN") return bad("expected UIPCMAIN or FS98MAIN");
      options.WindowClass = value;
    } else if (name == "--cycle-ms") {
      int cycle = 0;
      // Parsed as int first, then held to 50 to 10000. "40" and "20000" are both refused.
      if (!ReadNumber(value, 10, cycle) || cycle < 50 || cycle > 10000)
        return bad("expected milliseconds from 50 to 10000");
      options.CycleMs = cycle;
    }
  }
  return true;
}

// Fixed text only. It describes the event log for the user but produces none of those lines here.
std::string FgBridgeUsage() {
  return "Usage: corvandel-fgbridge [options]\n"
         "\n"
         "The simulator module for the Corvandel console, fed by a running FlightGear: serves the\n"
         "simulator interface module's request protocol on a local socket (as corvandel-sim does) and\n"
         "reads FlightGear's AI traffic, own aircraft, time, COM1 and weather over its HTTP server.\n"
         "Start FlightGear with --httpd=PORT, and with --config=flightgear-keys.xml (beside this\n"
         "program's sources) for the pilot's answer keys.\n"
         "\n"
         "Options:\n"
         "  --flightgear URL      FlightGear's HTTP server (default http://localhost:8080)\n"
         "  --socket-dir DIR      serve in this directory (default $CORVANDEL_RUNTIME_DIR, else\n"
         "                        $XDG_RUNTIME_DIR, else /tmp/corvandel-<uid>); it must be yours, mode 0700\n"
         "  --module-version HEX  module version word the clients read (default 0x39990000)\n"
         "  --fs-version N        simulator version number (default 7)\n"
         "  --window-class NAME   UIPCMAIN (default) or FS98MAIN\n"
         "  --cycle-ms N          read FlightGear at most every N ms (default 500)\n"
         "  --help                this text\n"
         "\n"
         "The pilot's keys in FlightGear's window: o answers \"Roger!\" (the console's key 9),\n"
         "u \"Say Again, please!\" (key 0), while COM1 is tuned to the message window's frequency.\n"
         "\n"
         "Event log on standard output, one line per event, flushed per line:\n"
         "  HH:MM:SS EVENT FIELDS   (HH:MM:SS is FlightGear's local time; a field holding outside text,\n"
         "                          text=..., is last; bytes outside printable ASCII appear as \\xNN)\n"
         "  ready socket=PATH flightgear=URL window=NAME module=0xHEX simulator=0xHEX   (always first)\n"
         "  flightgear-waiting reason=TEXT          (no read yet; the tables stay empty)\n"
         "  flightgear-up aircraft=N ground=N airborne=N    flightgear-back ...  (reads arrive again)\n"
         "  flightgear-lost reason=TEXT (...)       (no fresh read for 3 s: the tables are emptied)\n"
         "  flightgear-problem text=TEXT            (unsound data left out; the same text once a minute)\n"
         "  aircraft-added id=N fg-id=N callsign=ID from=ICAO to=ICAO state=NAME table=ground|airborne\n"
         "  aircraft-state id=N callsign=ID state=NAME table=..    aircraft-left id=N callsign=ID\n"
         "  runways-in-use airport=ICAO departures=RWY arrivals=RWY source=observed|wind\n"
         "  table-full table=ground|airborne left-out=N\n"
         "  client-connected clients=N    client-disconnected clients=N\n"
         "  version-check client=N module=0xHEX simulator=0xHEX window=NAME\n"
         "  hotkey-registered slot=N code=N key=K    hotkey-freed slot=N code=N\n"
         "  key-pressed key=K code=N slot=N    key-ignored key=K code=N reason=not-registered\n"
         "  hotkey-consumed slot=N code=N key=K\n"
         "  pilot-keys-missing text=...              (FlightGear has no answer-key counters)\n"
         "  weather-request station=ICAO reply=ICAO|none [(unknown station)]\n"
         "  remove-requested id=N callsign=ID fg-id=N\n"
         "  removed id=N callsign=ID state=N by=client fg-id=N text=HOW   (FlightGear confirmed it)\n"
         "  remove-failed id=N callsign=ID state=N by=client fg-id=N text=WHY   (the aircraft returns)\n"
         "  remove-unknown id=N by=client    remove-ignored id=N reason=...\n"
         "  message control=N text=TEXT              (sent to FlightGear's /sim/messages/atc)\n"
         "  message-failed reason=TEXT\n"
         "  stopped\n"
         "\n"
         "State names: parked, pushback, taxi-out, take-off, climb, cruise, descent, approach, final,\n"
         "landing, taxi-in; see the README for how they are derived from what FlightGear gives.\n";
}

}  // namespace corvandel
