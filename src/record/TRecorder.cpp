/*
 * Keeps up to two session recorders and forwards every poll and command to each one that exists.
 * The ring keeps the last kRingSeconds and is started by the first poll. It takes the first of
 * nine numbered names whose lock file it can hold, so several consoles sharing a folder each get
 * their own ring. A named recording gets a sanitised file name made unique within the folder and
 * kept clear of every ring name.
 */
#include "record/TRecorder.h"

#include "record/SqliteStatement.h"

#include <sqlite3.h>

#include <cctype>
#include <filesystem>
#include <system_error>

namespace corvandel {

namespace fs = std::filesystem;

namespace {

// Consoles that can keep a ring each at the same time.
constexpr int kRingLimit = 9;

std::string RingStem(int number) {
  // Number 1 uses the bare ring name, and numbers 2 to 9 append "-2" to "-9".
  return number == 1 ? std::string(TRecorder::kRingName)
                     : std::string(TRecorder::kRingName) + "-" + std::to_string(number);
}

// A name the rings use.
bool IsRingStem(const std::string& stem) {
  for (int number = 1; number <= kRingLimit; ++number) {
    if (stem == RingStem(number)) return true;
  }
  return false;
}

// Takes the lock of a ring: an SQLite file held in an exclusive transaction for as long as the
// console lives (the system frees it when the process ends, however it ends). Null when another
// console holds it or it cannot be had.
sqlite3* LockRing(const std::string& path) {
  // The open may allocate a handle even when it fails, so the handle is closed on that path too.
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  std::string error;
  // The exclusive transaction is never committed, so the lock lasts until the handle closes. A
  // second console's BEGIN EXCLUSIVE on the same file fails, and it moves on to the next number.
  if (!ExecuteSql(db, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE", error)) {
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

}  // namespace

TRecorder::TRecorder(std::string folder, TSessionRecorder::TStopHandler onStop,
                     TSessionRecorder::TClock clock)
    : Folder(std::move(folder)), OnStop(std::move(onStop)), Clock(std::move(clock)) {}

// The recorders go first, so the ring's file is closed while its lock is still held.
TRecorder::~TRecorder() {
  Named.reset();
  Ring.reset();
  sqlite3_close(RingLock);
}

// Output is cut at kNameLimit characters. Only ASCII letters, digits, space, '-', '_' and
// non-leading dots are kept, and every other byte becomes '_' (a two-byte UTF-8 letter gives
// "__"). Trailing spaces and dots and leading spaces are then trimmed, and an empty result becomes
// "recording". For example, ".a/b. " becomes "_a_b".
std::string TRecorder::SafeFileName(const std::string& name) {
  std::string safe;
  for (const char c : name) {
    if (safe.size() == kNameLimit) break;
    const auto byte = static_cast<unsigned char>(c);
    const bool kept = std::isalnum(byte) || c == ' ' || c == '-' || c == '_' || (c == '.' && !safe.empty());
    safe += byte < 0x80 && kept ? c : '_';
  }
  while (!safe.empty() && (safe.back() == ' ' || safe.back() == '.'))
    safe.pop_back();
  while (!safe.empty() && safe.front() == ' ')
    safe.erase(0, 1);
  return safe.empty() ? "recording" : safe;
}

void TRecorder::StartRing() {
  // The flag is set first, so a ring that cannot start is not retried on every poll.
  RingTried = true;
  std::error_code failed;
  // An error here is ignored; it shows up as a failed lock below.
  fs::create_directories(Folder, failed);
  TRecordingOptions options;
  options.Name = "last hour";
  options.RingSeconds = kRingSeconds;
  // The loop stops at the first lock it gets, and Path is set for the same number so the data file
  // pairs with its lock.
  for (int number = 1; number <= kRingLimit && RingLock == nullptr; ++number) {
    RingLock = LockRing((fs::path(Folder) / (RingStem(number) + ".lock")).string());
    options.Path = (fs::path(Folder) / (RingStem(number) + kExtension)).string();
  }
  // Without a lock (a folder that cannot be written) the recorder says why it cannot record.
  if (RingLock == nullptr) options.Path = (fs::path(Folder) / (RingStem(1) + kExtension)).string();
  Ring = std::make_unique<TSessionRecorder>(options, OnStop, Clock);
}

void TRecorder::RecordPoll(const TRecordedPoll& poll) {
  // Only a poll starts the ring, so commands recorded before the first poll reach only a named
  // recording.
  if (!RingTried) StartRing();
  if (Ring) Ring->RecordPoll(poll);
  if (Named) Named->RecordPoll(poll);
}

void TRecorder::RecordRemoval(std::int32_t simId, const std::string& callsign) {
  for (TSessionRecorder* recorder : {Ring.get(), Named.get()}) {
    if (recorder != nullptr) recorder->RecordRemoval(simId, callsign);
  }
}

void TRecorder::RecordRunwayClosure(int runway, int designator) {
  for (TSessionRecorder* recorder : {Ring.get(), Named.get()}) {
    if (recorder != nullptr) recorder->RecordRunwayClosure(runway, designator);
  }
}

void TRecorder::RecordMessage(const std::string& typed, const std::string& sent) {
  for (TSessionRecorder* recorder : {Ring.get(), Named.get()}) {
    if (recorder != nullptr) recorder->RecordMessage(typed, sent);
  }
}

void TRecorder::RecordAnswer(std::uint8_t key, const std::string& text) {
  for (TSessionRecorder* recorder : {Ring.get(), Named.get()}) {
    if (recorder != nullptr) recorder->RecordAnswer(key, text);
  }
}

// Any running named recording is stopped first. Candidates go "stem", "stem (2)", "stem (3)" and
// so on, until one is not a ring name and its file does not exist; an error checking existence
// also skips the candidate.
std::string TRecorder::StartNamed(const std::string& name) {
  StopNamed();
  const std::string stem = SafeFileName(name);
  std::string path;
  for (int number = 1;; ++number) {
    const std::string candidate = number == 1 ? stem : stem + " (" + std::to_string(number) + ")";
    path = (fs::path(Folder) / (candidate + kExtension)).string();
    std::error_code failed;
    if (!IsRingStem(candidate) && !fs::exists(path, failed) && !failed) break;
  }
  TRecordingOptions options;
  options.Path = path;
  // The recording keeps the name as given; only the file name is sanitised.
  options.Name = name;
  Named = std::make_unique<TSessionRecorder>(options, OnStop, Clock);
  return path;
}

// Returns the finished file's path, or an empty string when no named recording ran.
std::string TRecorder::StopNamed() {
  if (!Named) return {};
  const std::string path = Named->GetPath();
  Named.reset();
  return path;
}

void TRecorder::Flush() {
  for (TSessionRecorder* recorder : {Ring.get(), Named.get()}) {
    if (recorder != nullptr) recorder->Flush();
  }
}

std::string TRecorder::GetRingPath() const {
  return Ring ? Ring->GetPath() : std::string();
}

std::string TRecorder::GetNamedPath() const {
  return Named ? Named->GetPath() : std::string();
}

}  // namespace corvandel
