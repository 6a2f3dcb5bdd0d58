/*
 * Reads corvandel-sim's command line into TSimOptions and builds its help text. Every option but
 * help takes a value, as "--name=value" or as the next argument, and is checked at once; the first
 * bad one ends parsing with "name value: expected ...". The names given are collected so that,
 * after all arguments are read, options that only make sense with or without --replay can be
 * refused whatever their order. Clock texts go through the standard-input command parser, so
 * options and commands accept the same times.
 */
#include "corvandel-sim/SimOptions.h"

#include <cctype>
#include <charconv>
#include <set>
#include <string_view>

#include "corvandel-sim/TReplay.h"
#include "corvandel-sim/TSimCommand.h"
#include "corvandel-sim/TTrafficModel.h"

namespace corvandel {

namespace {

// Needs the whole text to be one number in the base; from_chars takes no leading "+", no "-" for
// unsigned types, and fails on values out of the type's range. In base 16 a "0x" or "0X" is
// dropped only when digits follow: "0x19980005" reads, while "0x" alone reads "0", stops at the x
// and fails.
template <typename T>
bool ReadNumber(std::string_view text, int base, T& value) {
  if (base == 16 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.remove_prefix(2);
  if (text.empty()) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

}  // namespace

// Converts HH:MM or HH:MM:SS into seconds for --time and --from; on false, `seconds` is left
// unchanged.
bool ParseClockText(const std::string& text, int& seconds) {
  TSimCommand command;
  std::string ignored;
  // The text must parse as the argument of a "time" command and yield that kind of command; its
  // seconds are then taken as they are.
  if (!ParseSimCommand("time " + text, command, ignored) || command.Kind != TSimCommandKind::Time)
    return false;
  seconds = command.TimeSeconds;
  return true;
}

// Returns false at the first problem with `error` set; options already read stay set in `options`.
bool ParseSimOptions(int argc, const char* const* argv, TSimOptions& options, std::string& error) {
  // Names seen, for the checks after the loop; a repeated option simply overwrites its earlier
  // value.
  std::set<std::string> given;
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    std::string value;
    bool hasValue = false;
    const std::size_t equals = name.find('=');
    // Only "--" names are split at "=", so "-h" has no value form, while "--help=anything" still
    // counts as help.
    if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
      hasValue = true;
    }
    if (name == "--help" || name == "-h") {
      options.Help = true;
      continue;
    }
    static const char* const kWithValue[] = {
        "--airport",  "--data",         "--seed", "--socket-dir", "--module-version", "--fs-version",
        "--aircraft", "--window-class", "--time", "--listen",     "--key-file",       "--replay",
        "--speed",    "--from"};
    // A name not in the list is refused before any value is taken, so a misspelt option never
    // swallows the following argument.
    bool known = false;
    for (const char* option : kWithValue)
      known = known || name == option;
    if (!known) {
      error = "unknown option " + name;
      return false;
    }
    if (!hasValue) {
      if (i + 1 >= argc) {
        error = name + " needs a value";
        return false;
      }
      // The next argument is taken as it stands even if it looks like an option: "--data --seed"
      // makes "--seed" the file name.
      value = argv[++i];
    }
    given.insert(name);
    // Always false, so `return bad(...)` both sets the message and ends parsing.
    const auto bad = [&](const char* what) {
      error = name + " " + value + ": " + what;
      return false;
    };
    if (name == "--airport") {
      // Only the length, 1 to 8 characters, is checked here.
      if (value.empty() || value.size() > 8) return bad("expected an ICAO code");
      options.Airport = value;
    } else if (name == "--data") {
      if (value.empty()) return bad("expected a file name");
      options.DataFile = value;
    } else if (name == "--seed") {
      std::uint64_t seed = 0;
      if (!ReadNumber(value, 10, seed)) return bad("expected a whole number");
      options.Seed = seed;
    } else if (name == "--socket-dir") {
      if (value.empty()) return bad("expected a directory");
      options.SocketDir = value;
    } else if (name == "--module-version") {
      std::uint32_t version = 0;
      // Hexadecimal with or without "0x"; more than 32 bits fails.
      if (!ReadNumber(value, 16, version)) return bad("expected a hexadecimal number such as 0x19980005");
      options.ModuleVersion = version;
    } else if (name == "--fs-version") {
      std::uint16_t version = 0;
      // Read into 16 bits, so anything above 65535 fails as out of range.
      if (!ReadNumber(value, 10, version)) return bad("expected a number from 0 to 65535");
      options.SimulatorVersion = version;
    } else if (name == "--aircraft") {
      int count = 0;
      // The upper limit comes from TTrafficModel::kMaxTargetCount; reading into an int lets a
      // negative count parse, so the range check can refuse it.
      if (!ReadNumber(value, 10, count) || count < 0 || count > TTrafficModel::kMaxTargetCount)
        return bad("expected a number from 0 to 190");
      options.AircraftCount = count;
    } else if (name == "--window-class") {
      // An exact, case-sensitive match of the two window class names.
      if (value != "UIPCMAIN" && value != "FS98MAIN") return bad("expected UIPCMAIN or FS98MAIN");
      options.WindowClass = value;
    } else if (name == "--listen") {
      if (value.empty()) return bad("expected ADDRESS[:PORT]");
      // Kept as text; the address and port are not parsed here.
      options.Listen = value;
    } else if (name == "--key-file") {
      if (value.empty()) return bad("expected a file name");
      options.KeyFile = value;
    } else if (name == "--time") {
      int seconds = 0;
      if (!ParseClockText(value, seconds)) return bad("expected HH:MM or HH:MM:SS");
      options.StartSecondsOfDay = seconds;
    } else if (name == "--replay") {
      if (value.empty()) return bad("expected a recording file");
      options.ReplayFile = value;
    } else if (name == "--speed") {
      double speed = 0.0;
      const auto result = std::from_chars(value.data(), value.data() + value.size(), speed);
      // Written as !(speed >= min) so that NaN, which from_chars can read and which fails every
      // comparison, is refused too; infinity fails the upper bound.
      if (result.ec != std::errc() || result.ptr != value.data() + value.size() ||
          !(speed >= TReplay::kMinSpeed) || speed > TReplay::kMaxSpeed) {
        return bad("expected a speed from 0.01 to 1000");
      }
      options.ReplaySpeed = speed;
    } else if (name == "--from") {
      int seconds = 0;
      if (!ParseClockText(value, seconds)) return bad("expected HH:MM or HH:MM:SS");
      options.ReplayFromSecondsOfDay = seconds;
    }
  }
  // Checked after the loop, so "--speed 2 --replay f" is as valid as the other order.
  if (options.ReplayFile.empty()) {
    for (const char* replayOnly : {"--speed", "--from"}) {
      if (given.count(replayOnly) != 0) {
        error = std::string(replayOnly) + " goes with --replay";
        return false;
      }
    }
  } else {
    // A replay serves what was recorded: nothing of the traffic model applies.
    for (const char* simulationOnly : {"--airport", "--data", "--seed", "--aircraft", "--time"}) {
      // Options in neither list (socket directory, module and simulator versions, window class,
      // --listen, --key-file) apply in both modes.
      if (given.count(simulationOnly) != 0) {
        error = std::string(simulationOnly) + " has no meaning with --replay";
        return false;
      }
    }
  }
  return true;
}

// The help text: fixed option lines, then the standard-input command lines from SimCommandHelp
// indented by two blanks, then the event log format, state codes and exit statuses.
std::string SimUsage() {
  std::string text =
      "Usage: corvandel-sim [options]\n"
      "\n"
      "A stand-in flight simulator for the Corvandel console: serves the simulator interface module's\n"
      "request protocol on a local socket and flies 100-190 AI aircraft around a busy airport.\n"
      "\n"
      "Options:\n"
      "  --airport ICAO        the busy airport (default EDDN); must be in the airport file\n"
      "  --data FILE           the airport file (default ./Airport.xml)\n"
      "  --seed N              repeat a run: the same seed gives the same traffic and weather\n"
      "                        (default: a new seed, shown in the ready line)\n"
      "  --socket-dir DIR      serve in this directory (default $CORVANDEL_RUNTIME_DIR, else\n"
      "                        $XDG_RUNTIME_DIR, else /tmp/corvandel-<uid>); it must be yours, mode 0700\n"
      "  --module-version HEX  module version word the clients read (default 0x39990000;\n"
      "                        below 0x19980005 the console refuses it)\n"
      "  --fs-version N        simulator version number (default 7)\n"
      "  --window-class NAME   UIPCMAIN (default) or FS98MAIN\n"
      "  --aircraft N          aircraft to keep alive, 0 to 190 (default 150)\n"
      "  --time HH:MM[:SS]     start of the simulator clock (default: the machine's local time)\n"
      "  --listen ADDR[:PORT]  also serve consoles on other machines over TCP, as the network relay\n"
      "                        does (port 9137 unless given; 127.0.0.1 keeps it to this machine)\n"
      "  --key-file PATH       the relay's key for --listen (default ~/.config/corvandel/relay.key,\n"
      "                        made on the first start; copy it to the console's machine)\n"
      "  --replay FILE         serve a recorded session instead of simulated traffic: the recorded\n"
      "                        aircraft, own aircraft, time and weather at their recorded moments\n"
      "  --speed N             replay N times as fast (0.01 to 1000, default 1)\n"
      "  --from HH:MM[:SS]     replay from the first poll at or after this simulator time (a time\n"
      "                        up to 12 hours before the recording starts means its start)\n"
      "  --help                this text\n"
      "\n"
      "Commands on standard input, one per line:\n";
  const std::string commands = SimCommandHelp();
  for (std::size_t start = 0; start < commands.size();) {
    const std::size_t end = commands.find('\n', start);
    // Each piece keeps its newline, since the length counts from start up to and including the
    // newline found.
    text += "  " + commands.substr(start, end - start + 1);
    // With no further newline, the rest was the last line and the loop ends; a help text ending in
    // a newline adds no empty line.
    start = end == std::string::npos ? commands.size() : end + 1;
  }
  text +=
      "\n"
      "Event log on standard output, one line per event, flushed per line:\n"
      "  HH:MM:SS EVENT FIELDS   (HH:MM:SS is the simulator clock; fields are name=value, and a field\n"
      "                          holding outside text, text=..., is last and runs to the end of the line;\n"
      "                          bytes outside printable ASCII appear as \\xNN, a backslash as \\\\)\n"
      "  ready socket=PATH airport=ICAO aircraft=N seed=N window=NAME module=0xHEX simulator=0xHEX\n"
      "                          (always the first line; a client can connect from then on;\n"
      "                          with --listen it ends with relay=ADDRESS:PORT)\n"
      "  relay-key created=PATH  (--listen made a new key)\n"
      "  relay text=TEXT         (the listener: connections, handshakes, refusals)\n"
      "  runways-in-use airport=ICAO runways=28[,..]\n"
      "  client-connected clients=N          client-disconnected clients=N\n"
      "  version-check client=N module=0xHEX simulator=0xHEX window=NAME\n"
      "  hotkey-registered slot=N code=N key=K    hotkey-freed slot=N code=N\n"
      "  key-pressed key=K code=N slot=N          key-ignored key=K code=N reason=not-registered\n"
      "  hotkey-consumed slot=N code=N key=K      (a client took the press)\n"
      "  weather-request station=ICAO reply=ICAO [(unknown station)]   (when the station asked changes)\n"
      "  removed id=N callsign=ID state=N by=client|operator\n"
      "  remove-unknown id=N by=...   remove-unknown callsign=ID by=operator\n"
      "  remove-ignored id=N reason=...            (incomplete or malformed remove request)\n"
      "  message control=N text=TEXT               (text shown on the simulator's screen)\n"
      "  com1 freq=118.25    own lat=.. lon=.. alt=.. ground=yes|no    time set=HH:MM:SS\n"
      "  weather station=ICAO qnh=.. vis=.. temp=.. wind=DIR/KT    weather-set station=ICAO ...\n"
      "  weather-unknown station=ICAO\n"
      "  added id=N callsign=ID kind=departure|arrival|overflight from=ICAO to=ICAO\n"
      "  add-refused kind=.. reason=table-full\n"
      "  aircraft id=N callsign=ID kind=.. state=N table=ground|airborne slot=N from=.. to=.. runway=..\n"
      "           alt=.. lat=.. lon=.. heading=.. com1=..      list-end count=N\n"
      "  status aircraft=N ground=N airborne=N target=N clients=N paused=yes|no com1=..\n"
      "  paused   resumed   quit   input-closed   stopped\n"
      "  replaying: ready socket=PATH replay=FILE polls=N from=HH:MM:SS to=HH:MM:SS speed=N window=NAME ...\n"
      "           recorded-removal id=N callsign=ID    recorded-runway-closure runway=N "
      "designator=L|R|C|none\n"
      "           recorded-message text=TEXT           recorded-answer code=N text=TEXT (the key is pressed)\n"
      "           replay-end polls=N    (the last poll stays served)\n"
      "           status replay=playing|paused|finished poll=N/N speed=N removed=N clients=N\n"
      "  help TEXT    error text=MESSAGE    (a command line that was not understood)\n"
      "\n"
      "State codes in the tables: 129-135 parked and preparing, 136 taxiing out, 137 lined up,\n"
      "138 take-off, 139 climb, 140 cruise, 141 descent, 142 approach, 143 final, 144 landing,\n"
      "145 taxiing in; departures, arrivals and overflights fly from 3,000 ft to FL380.\n"
      "\n"
      "Exit status: 0 when stopped, 1 when the airport file or the recording cannot be used (the\n"
      "message says why on standard error), 2 when the command line is not understood.\n";
  return text;
}

}  // namespace corvandel
