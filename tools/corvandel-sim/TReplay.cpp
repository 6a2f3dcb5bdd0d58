/*
 * Plays a recording as the source behind the simulator module. Start picks the first poll to play,
 * and PlanTimeline lays the polls and the operator's commands on a position axis in recorded
 * milliseconds, cutting long gaps short. Position maps the caller's clock onto that axis by the
 * speed, minus paused time. Advance serves the latest poll due and logs the commands passed, in
 * order. Serve reads each poll one ahead, PublishServed hides aircraft removed so far, and the
 * emulator's requests and the operator's input lines act on the poll served now.
 */
#include "corvandel-sim/TReplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "corvandel-sim/TSimCommand.h"
#include "corvandel-sim/TSimWorld.h"
#include "simlink/WireFormat.h"

namespace corvandel {

namespace {

constexpr int kSecondsPerDay = 86400;

std::string Fixed(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string SpeedText(double speed) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", speed);
  return text;
}

// Seconds from `from` forward to `to` on the clock, over midnight when need be.
int SecondsForward(int from, int to) {
  // Taking the remainder twice keeps the result in 0..86399 even when `to` is earlier: from 86000
  // to 400 gives (-85600 % 86400 + 86400) % 86400 = 800.
  return ((to - from) % kSecondsPerDay + kSecondsPerDay) % kSecondsPerDay;
}

}  // namespace

TReplay::TReplay(TModuleEmulator& emulator, TRecordingReader& recording, const TReplaySettings& settings,
                 TSimEventLog& log)
    : Recording(recording), Settings(settings), Log(log), Module(emulator, *this, log) {
  // A clamped speed keeps the divisions in MsUntilDue from dividing by zero and keeps the position
  // from running backwards.
  Settings.Speed = std::clamp(Settings.Speed, kMinSpeed, kMaxSpeed);
}

TReplay::~TReplay() = default;

// --- Timeline ------------------------------------------------------------------------------------

bool TReplay::FindStart(std::string& error) {
  const std::vector<TPollMark>& polls = Recording.Polls();
  StartIndex = 0;
  if (!Settings.FromSecondsOfDay) return true;
  const int first = polls.front().SecondsOfDay;
  // A target that lies more than half a day after the first poll is read as lying shortly before
  // it. With the first poll at 36000 and a target of 35000, wanted is 85400, which is over 43200,
  // so play begins at poll 0.
  const int wanted = SecondsForward(first, *Settings.FromSecondsOfDay);
  // A time up to half a day before the first poll asks for the start.
  if (wanted > kSecondsPerDay / 2) return true;
  for (std::size_t i = 0; i < polls.size(); ++i) {
    // Measuring each poll from the first one, rather than comparing raw times, keeps a recording
    // that runs over midnight in order.
    if (SecondsForward(first, polls[i].SecondsOfDay) >= wanted) {
      StartIndex = i;
      return true;
    }
  }
  error = "the recording has no poll at or after " + TSimEventLog::ClockText(*Settings.FromSecondsOfDay) +
          " (it runs from " + TSimEventLog::ClockText(first) + " to " +
          TSimEventLog::ClockText(polls.back().SecondsOfDay) + ")";
  return false;
}

void TReplay::PlanTimeline() {
  const std::vector<TPollMark>& polls = Recording.Polls();
  PollPositions.clear();
  double position = 0.0;
  for (std::size_t i = StartIndex; i < polls.size(); ++i) {
    if (i > StartIndex) {
      // A clock that steps backwards counts as no gap. Each gap is capped, so polls at 0, 1000 and
      // 10000 ms get the positions 0, 1000 and 4000.
      const std::int64_t gap = std::max<std::int64_t>(polls[i].TimeMs - polls[i - 1].TimeMs, 0);
      position += static_cast<double>(std::min(gap, kLongestGapMs));
    }
    PollPositions.push_back(position);
  }
  // A command is played where it fell after the poll before it; commands before the first poll
  // played are left out.
  Commands.clear();
  const std::vector<TRecordedCommand>& recorded = Recording.Commands();
  std::size_t before = StartIndex;  // the last poll at or before the command
  for (std::size_t c = 0; c < recorded.size(); ++c) {
    const std::int64_t time = recorded[c].TimeMs;
    if (time < polls[StartIndex].TimeMs) continue;
    // Commands are recorded in time order, so `before` only ever moves forward, and the whole pass
    // is linear.
    while (before + 1 < polls.size() && polls[before + 1].TimeMs <= time)
      ++before;
    const std::size_t played = before - StartIndex;
    // A command after the last poll may trail it by up to kLongestGapMs.
    const double room = played + 1 < PollPositions.size() ? PollPositions[played + 1] - PollPositions[played]
                                                          : static_cast<double>(kLongestGapMs);
    // The offset is capped by the shortened gap. With the polls above, a command at 9000 ms lies
    // 8000 ms after poll 1 but gets 1000 + 3000 = 4000.
    const double offset = std::min(static_cast<double>(time - polls[before].TimeMs), room);
    Commands.push_back({PollPositions[played] + offset, c});
  }
}

double TReplay::Position(std::int64_t nowMs) const {
  const std::int64_t until = PausedSince ? *PausedSince : nowMs;
  // While paused, the time of the pause stands in for now, so the position freezes. At speed 2,
  // 1500 ms of play gives position 3000.
  return static_cast<double>(until - StartMs - PausedMs) * Settings.Speed;
}

bool TReplay::Start(std::int64_t nowMs, std::string& error) {
  if (!FindStart(error)) return false;
  PlanTimeline();
  // StartMs is set only after the timeline is planned, so position 0 is the first poll played.
  StartMs = nowMs;
  PausedMs = 0;
  PausedSince.reset();
  NextPoll = 0;
  NextCommand = 0;
  EndLogged = false;
  return Advance(nowMs, error);
}

bool TReplay::Advance(std::int64_t nowMs, std::string& error) {
  const double position = Position(nowMs);
  std::optional<std::size_t> due;  // the latest poll due, not yet served
  for (;;) {
    // Polls in between that fall due are only counted up, and just the latest of them is read and
    // published, so a fast speed skips polls rather than reading each one.
    const bool pollDue = NextPoll < PollPositions.size() && PollPositions[NextPoll] <= position;
    const bool commandDue = NextCommand < Commands.size() && Commands[NextCommand].Position <= position;
    if (!pollDue && !commandDue) break;
    // At the same moment the poll comes first: a command follows the poll it was given after.
    if (pollDue && (!commandDue || PollPositions[NextPoll] <= Commands[NextCommand].Position)) {
      due = StartIndex + NextPoll++;
      continue;
    }
    // The pending poll is served before a command is logged, so the log and the clients see the
    // traffic as it was when the command was given.
    if (due && !Serve(*due, error)) return false;
    due.reset();
    LogCommand(Recording.Commands()[Commands[NextCommand++].Index]);
  }
  if (due && !Serve(*due, error)) return false;
  // The end is logged once, and only after every poll and command has been played.
  if (!EndLogged && NextPoll == PollPositions.size() && NextCommand == Commands.size()) {
    EndLogged = true;
    Log.Event("replay-end", "polls=" + std::to_string(PollPositions.size()));
  }
  return true;
}

std::int64_t TReplay::MsUntilDue(std::int64_t nowMs) const {
  if (PausedSince || EndLogged) return -1;
  double next = std::numeric_limits<double>::infinity();
  if (NextPoll < PollPositions.size()) next = PollPositions[NextPoll];
  if (NextCommand < Commands.size()) next = std::min(next, Commands[NextCommand].Position);
  // Nothing is left but the end line, so returning 0 lets the next Advance log it at once.
  if (std::isinf(next)) return 0;  // only the end is left to say
  const double wait = (next - Position(nowMs)) / Settings.Speed;
  // The wait is rounded up so that the caller never wakes before the item is due: next 4000,
  // position 3000, speed 2 gives 500 ms.
  return wait <= 0.0 ? 0 : static_cast<std::int64_t>(std::ceil(wait));
}

// --- Serving -----------------------------------------------------------------------------------

bool TReplay::Serve(std::size_t index, std::string& error) {
  // In order play the next poll is already in Ahead, so a swap serves it without reading the file.
  if (AheadIndex == index) {
    std::swap(Served, Ahead);
  } else if (!Recording.ReadPoll(index, Served, error)) {
    return false;
  }
  ServedIndex = index;
  AheadIndex.reset();
  PublishServed();
  // The next poll is read now, so that serving it on time costs no reading.
  if (index + 1 < Recording.Polls().size()) {
    if (!Recording.ReadPoll(index + 1, Ahead, error)) return false;
    AheadIndex = index + 1;
  }
  return true;
}

void TReplay::PublishServed() {
  Log.SetClock(Served.World.SecondsOfDay);
  if (Removed.empty()) {
    Module.Publish(Served.World);
    return;
  }
  // The recorded poll is copied, never changed, so a removal hides the aircraft in every later
  // poll as well, and Served stays as recorded.
  TWorldSnapshot world = Served.World;
  for (TTrafficTable* table : {&world.Ground, &world.Airborne}) {
    for (TTrafficListing& listing : *table) {
      // A removed aircraft's slot is cleared to an empty listing, not deleted, so the other
      // aircraft keep their slots.
      if (listing.Entry.Id != 0 && Removed.count(listing.Entry.Id) != 0) listing = {};
    }
  }
  Module.Publish(world);
}

void TReplay::LogCommand(const TRecordedCommand& command) {
  // The log shows the command at its own recorded time, and the clock goes back to the served
  // poll's time afterwards.
  Log.SetClock(command.SecondsOfDay);
  const std::string name = std::string("recorded-") + CommandKindName(command.Kind);
  switch (command.Kind) {
    case TCommandKind::Removal:
      Log.Event(name, "id=" + std::to_string(command.SimId) +
                          " callsign=" + TSimEventLog::Escape(command.Callsign));
      break;
    case TCommandKind::RunwayClosure: {
      const std::string_view designator =
          command.Designator >= 0 && command.Designator <= 255
              ? wire::DesignatorText(static_cast<std::uint8_t>(command.Designator))
              : std::string_view();
      Log.Event(name, "runway=" + std::to_string(command.Runway) + " designator=" +
                          (designator.empty() ? std::string("none") : std::string(designator)));
      break;
    }
    case TCommandKind::Message:
      Log.Event(name, "text=" + TSimEventLog::Escape(command.Text));
      break;
    case TCommandKind::Answer:
      Log.Event(name, "code=" + std::to_string(command.Key) + " text=" + TSimEventLog::Escape(command.Text));
      // The pilot answers again: the same key, for whichever client listens for it now.
      Module.PressKey(command.Key);
      break;
  }
  Log.SetClock(Served.World.SecondsOfDay);
}

// --- Requests of the clients ---------------------------------------------------------------------

void TReplay::RemoveRequested(std::int32_t id) {
  Remove(id, "client");
}

void TReplay::TextShown(std::string_view /*text*/, std::int16_t /*control*/) {
  // The module side logs the text; a replay has no screen to show it on.
}

std::optional<wire::TWeatherReply> TReplay::WeatherRequested(std::string_view /*station*/) {
  // The recorded reply, whatever station is asked for: the client takes it only for its own.
  return Served.Weather;
}

void TReplay::Remove(std::int32_t id, std::string_view by) {
  for (const TTrafficTable* table : {&Served.World.Ground, &Served.World.Airborne}) {
    for (const TTrafficListing& listing : *table) {
      // Listings with Id 0 are skipped. An id already removed falls through to the checks below
      // and is not logged again.
      if (listing.Entry.Id == 0 || listing.Entry.Id != id || Removed.count(id) != 0) continue;
      Removed.insert(id);
      PublishServed();
      Log.Event("removed", "id=" + std::to_string(id) +
                               " callsign=" + TSimEventLog::Escape(listing.Entry.ATCId) +
                               " state=" + std::to_string(listing.Entry.State) + " by=" + std::string(by));
      return;
    }
  }
  // The console asks again every poll for aircraft at a closed runway: say it once.
  if (Removed.count(id) != 0 || !ReportedUnknown.insert(id).second) return;
  Log.Event("remove-unknown", "id=" + std::to_string(id) + " by=" + std::string(by));
}

// --- Operator input ----------------------------------------------------------------------------

bool TReplay::HandleInputLine(std::string_view line, std::int64_t nowMs) {
  TSimCommand command;
  std::string error;
  if (!ParseSimCommand(line, command, error)) {
    Log.Event("error", "text=" + TSimEventLog::Escape(error));
    // A line that fails to parse is logged, and the replay carries on.
    return true;
  }
  switch (command.Kind) {
    case TSimCommandKind::None:
      break;
    case TSimCommandKind::Help:
      for (const char* help :
           {"key N            the pilot presses a key a client registered ('9' is 57)",
            "remove ID|CALLSIGN  remove a replayed aircraft for the rest of the replay",
            "list             the aircraft served now", "status           where the replay is",
            "pause, resume    stop and go on", "quit             stop the replay"}) {
        Log.Event("help", help);
      }
      break;
    case TSimCommandKind::Key:
      Module.PressKey(command.KeyCode);
      break;
    case TSimCommandKind::Remove:
      // A nonzero id goes straight to Remove. Otherwise the callsign is matched, and the first
      // listing with that callsign, ground table before airborne, is the one removed.
      if (command.RemoveId != 0) {
        Remove(command.RemoveId, "operator");
        break;
      }
      for (const TTrafficTable* table : {&Served.World.Ground, &Served.World.Airborne}) {
        for (const TTrafficListing& listing : *table) {
          if (listing.Entry.Id != 0 && listing.Entry.ATCId == command.RemoveAtcId) {
            Remove(listing.Entry.Id, "operator");
            return true;
          }
        }
      }
      Log.Event("remove-unknown", "callsign=" + TSimEventLog::Escape(command.RemoveAtcId) + " by=operator");
      break;
    case TSimCommandKind::List:
      List();
      break;
    case TSimCommandKind::Status:
      LogStatus();
      break;
    case TSimCommandKind::Pause:
      // A second pause keeps the first start time, so paused time is not lost.
      if (!PausedSince) PausedSince = nowMs;
      Log.Event("paused");
      break;
    case TSimCommandKind::Resume:
      // The length of the pause is added to PausedMs, which makes Position go on from where it
      // stood.
      if (PausedSince) PausedMs += nowMs - *PausedSince;
      PausedSince.reset();
      Log.Event("resumed");
      break;
    case TSimCommandKind::Quit:
      Log.Event("quit");
      return false;
    case TSimCommandKind::Com1:
    case TSimCommandKind::Weather:
    case TSimCommandKind::Add:
    case TSimCommandKind::Own:
    case TSimCommandKind::Time:
      // These commands would change the simulated world, which a recording cannot follow, so they
      // are only logged as errors.
      Log.Event("error", "text=not available while replaying a recording: " + TSimEventLog::Escape(line));
      break;
  }
  return true;
}

void TReplay::NoteClientCount(std::size_t count) {
  if (count == Clients) return;
  // Only a change in the count writes a line. The direction of the change picks the event name.
  Log.Event(count > Clients ? "client-connected" : "client-disconnected", "clients=" + std::to_string(count));
  Clients = count;
}

void TReplay::List() {
  std::size_t count = 0;
  const std::pair<const TTrafficTable*, const char*> tables[] = {{&Served.World.Ground, "ground"},
                                                                 {&Served.World.Airborne, "airborne"}};
  for (const auto& [table, name] : tables) {
    for (std::size_t slot = 0; slot < table->size(); ++slot) {
      const TTrafficListing& listing = (*table)[slot];
      // Removed aircraft are left out of the list and out of the count, as they are from what the
      // clients see.
      if (listing.Entry.Id == 0 || Removed.count(listing.Entry.Id) != 0) continue;
      ++count;
      Log.Event("aircraft",
                "id=" + std::to_string(listing.Entry.Id) +
                    " callsign=" + TSimEventLog::Escape(listing.Entry.ATCId) + " state=" +
                    std::to_string(listing.Entry.State) + " table=" + name + " slot=" + std::to_string(slot) +
                    " from=" + TSimEventLog::Escape(listing.Supplement.Departure) +
                    " to=" + TSimEventLog::Escape(listing.Supplement.Destination) + " runway=" +
                    FormatRunway(listing.Supplement.RunwayNumber, listing.Supplement.RunwayDesignator) +
                    " alt=" + Fixed(listing.Entry.AltitudeFt, 0) + " lat=" +
                    Fixed(listing.Entry.LatitudeDeg, 5) + " lon=" + Fixed(listing.Entry.LongitudeDeg, 5) +
                    " heading=" + Fixed(wire::DecodeHeading(listing.Entry.Heading), 0) +
                    " com1=" + wire::FormatCom1(listing.Entry.COM1));
    }
  }
  Log.Event("list-end", "count=" + std::to_string(count));
}

void TReplay::LogStatus() {
  const char* state = EndLogged ? "finished" : PausedSince ? "paused" : "playing";
  Log.Event("status",
            std::string("replay=") + state + " poll=" + std::to_string(ServedIndex - StartIndex + 1) + "/" +
                std::to_string(PollPositions.size()) + " speed=" + SpeedText(Settings.Speed) +
                " removed=" + std::to_string(Removed.size()) + " clients=" + std::to_string(Clients));
}

int TReplay::FirstSecondsOfDay() const {
  return Recording.Polls()[StartIndex].SecondsOfDay;
}

int TReplay::LastSecondsOfDay() const {
  return Recording.Polls().back().SecondsOfDay;
}

}  // namespace corvandel
