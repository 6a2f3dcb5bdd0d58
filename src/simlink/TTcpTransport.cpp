/*
 * Implements the link to the module through a TCP relay. Window questions and exchanges become
 * frames on an authenticated channel, while atoms, named blocks and window handles live only in
 * this process. FindModuleWindow connects and asks the relay for the window. Send validates the
 * mapped block locally, connects again if needed, sends the batch and copies the replies back.
 * Pump is the one loop that writes the channel's queued bytes and feeds received bytes into it.
 * WaitReady is where it blocks on the socket, so Abandon from another thread can end those waits
 * through the wake socket and the Abandoned flag.
 */
#include "simlink/TTcpTransport.h"

#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "simlink/FSUIPCProtocol.h"
#include "simlink/TModuleEmulator.h"
#include "simlink/WireBytes.h"

namespace corvandel {

using namespace relay;

namespace {

// Milliseconds of the steady clock; every deadline here is a value of this clock, so changes of
// the wall clock do not move time-outs.
std::uint64_t MonotonicMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// Turns a portable errc into the platform's numeric code, so these errors travel in the same field
// as socket errors.
std::uint32_t ErrorValue(std::errc error) {
  return static_cast<std::uint32_t>(std::make_error_code(error).value());
}

// The system errors the transport reports for what is not a socket error of its own.
const std::uint32_t kRefusedKeyError = ErrorValue(std::errc::permission_denied);
const std::uint32_t kProtocolError = ErrorValue(std::errc::protocol_error);
const std::uint32_t kNoWindowError = ErrorValue(std::errc::bad_file_descriptor);

// The receive buffer grows to this size once, and each read takes at most this much.
constexpr std::size_t kReadChunk = 64 * 1024;

}  // namespace

// Starting sockets here only decides whether a wake socket exists; if it fails, Connect starts
// them again and reports why, and no wait can then be cut short by Abandon.
TTcpTransport::TTcpTransport(std::string host, std::uint16_t port, const TKey& key)
    : Host(std::move(host)), Port(port), Key(key) {
  std::string why;
  if (StartSockets(why)) Wake = std::make_unique<TWakeSocket>();
}

// Overwrites the key copy with zeros after the connection is gone.
TTcpTransport::~TTcpTransport() {
  Disconnect();
  Key.fill(0);
}

// Only a change of problem reaches ProblemLog, so a repeating failure is logged once; Report({})
// after a success clears it, so the same failure later is logged again, and an empty text never
// reaches the log.
void TTcpTransport::Report(const std::string& problem) {
  if (problem == Problem) return;
  Problem = problem;
  if (ProblemLog && !problem.empty()) ProblemLog(problem);
}

// Drops socket, channel and buffered input together, so a later Connect starts with no leftover
// bytes or handshake state.
void TTcpTransport::Disconnect() {
  CloseSocket(Socket);
  Socket = kNoSocket;
  Channel.reset();
  InPos = InEnd = 0;
}

// The deadline is checked before Abandoned, so when both hold the result is a time-out (error 0).
// A poll that returns without the socket ready, for instance after a wake, loops and re-checks
// both.
bool TTcpTransport::WaitReady(bool write, std::uint64_t deadlineMs, std::uint32_t& error) {
  for (;;) {
    const std::uint64_t now = MonotonicMs();
    if (now >= deadlineMs) {
      error = 0;
      return false;
    }
    if (Abandoned) {
      error = kErrorAbandoned;
      return false;
    }
    std::vector<TPollEntry> entries{TPollEntry{Socket, !write, write}};
    const bool wakeable = Wake != nullptr && Wake->IsValid();
    if (wakeable) entries.push_back(TPollEntry{Wake->Handle(), true, false});
    const int ready = Poll(entries, static_cast<int>(deadlineMs - now));
    if (ready < 0) {
      error = static_cast<std::uint32_t>(LastSocketError());
      return false;
    }
    if (ready > 0 && (write ? entries[0].Writable : entries[0].Readable)) return true;
    // Woken: the flag, checked at the top, tells whether the wait was abandoned.
    if (wakeable && entries[1].Readable) Wake->Drain();
  }
}

// Per round: flush all queued output, then feed buffered input, then wait and read more; going
// back to the top matters because reading can make the channel queue bytes to send.
TRelayChannel::TEvent TTcpTransport::Pump(std::uint64_t deadlineMs, std::uint32_t& error) {
  using TEvent = TRelayChannel::TEvent;
  for (;;) {
    while (!Channel->Outgoing().empty()) {
      int failure = 0;
      // A partial send is normal: Sent is told how many bytes went, and the loop sends the rest.
      const long sent = SendSome(Socket, Channel->Outgoing().data(), Channel->Outgoing().size(), failure);
      if (sent >= 0) {
        Channel->Sent(static_cast<std::size_t>(sent));
      } else if (!WouldBlock(failure)) {
        error = static_cast<std::uint32_t>(failure);
        Report("relay " + Host + ":" + std::to_string(Port) + ": " + SocketErrorText(failure));
        return TEvent::Fault;
      } else if (!WaitReady(true, deadlineMs, error)) {
        return TEvent::Fault;
      }
    }
    if (InPos < InEnd) {
      std::size_t taken = 0;
      // The channel consumes only part of the buffered bytes when it stops at an event, so one
      // read holding two frames yields two events over two calls.
      const TEvent event = Channel->Read(In.data() + InPos, InEnd - InPos, taken);
      InPos += taken;
      if (event != TEvent::NeedMore) return event;
      continue;  // the channel may have queued an answer (our proof)
    }
    if (!WaitReady(false, deadlineMs, error)) return TEvent::Fault;
    // This point is reached only with InPos == InEnd, so resetting the positions loses no input.
    if (In.size() < kReadChunk) In.resize(kReadChunk);
    InPos = InEnd = 0;
    int failure = 0;
    const long got = ReceiveSome(Socket, In.data(), In.size(), failure);
    if (got > 0) {
      InEnd = static_cast<std::size_t>(got);
      continue;
    }
    if (got < 0 && WouldBlock(failure)) continue;
    // A read of zero bytes is an orderly close; it is given the connection-reset code and reported
    // with no socket text.
    error = got == 0 ? static_cast<std::uint32_t>(ConnectionResetError()) : static_cast<std::uint32_t>(failure);
    Report("relay " + Host + ":" + std::to_string(Port) + " closed the connection" +
           (got == 0 ? std::string() : ": " + SocketErrorText(failure)));
    return TEvent::Fault;
  }
}

// Three stages, each with its own report: start sockets and begin the connect, wait for
// writability and read the connect result, then run the handshake through Pump on a new client
// channel holding the key.
bool TTcpTransport::Connect(std::uint64_t deadlineMs, std::uint32_t& error) {
  Disconnect();
  const std::string where = "relay " + Host + ":" + std::to_string(Port);
  std::string why;
  if (!StartSockets(why)) {
    Report(why);
    error = kProtocolError;
    return false;
  }
  Socket = BeginConnect(Host, Port, why);
  if (Socket == kNoSocket) {
    const int failure = LastSocketError();
    Report(why);
    // When the platform left no error, protocol error is used so the failure does not read as a
    // time-out (0).
    error = failure != 0 ? static_cast<std::uint32_t>(failure) : kProtocolError;
    return false;
  }
  if (!WaitReady(true, deadlineMs, error)) {
    // An abandoned wait is not reported as a problem.
    if (error != kErrorAbandoned) Report(where + ": no connection within the time-out");
    Disconnect();
    return false;
  }
  const int result = ConnectResult(Socket);
  if (result != 0) {
    Report(where + ": " + SocketErrorText(result));
    error = static_cast<std::uint32_t>(result);
    Disconnect();
    return false;
  }

  Channel = std::make_unique<TRelayChannel>(TRelayChannel::TRole::Client, Key);
  const TRelayChannel::TEvent event = Pump(deadlineMs, error);
  if (event == TRelayChannel::TEvent::Authenticated) return true;
  if (event == TRelayChannel::TEvent::Refused) {
    Report(where + " refused our key: the key file here differs from the relay's");
    error = kRefusedKeyError;
  } else if (Channel->IsFaulty()) {
    Report(where + ": " + Channel->GetFault());
    error = kProtocolError;
  } else if (error == 0) {
    Report(where + ": no answer to the handshake within the time-out");
  }
  Disconnect();
  return false;
}

// Every failure, including an answer of another type, disconnects, so the next use connects again.
bool TTcpTransport::Ask(std::uint32_t type, std::span<const std::uint8_t> payload, std::uint32_t answerType,
                        std::uint64_t deadlineMs, std::uint32_t& error) {
  if (!Channel->SendFrame(type, payload)) {
    error = kProtocolError;
    Disconnect();
    return false;
  }
  const TRelayChannel::TEvent event = Pump(deadlineMs, error);
  if (event == TRelayChannel::TEvent::Frame && Channel->FrameType() == answerType) return true;
  if (event == TRelayChannel::TEvent::Frame || Channel->IsFaulty()) {
    Report("relay " + Host + ":" + std::to_string(Port) + ": " +
           (Channel->IsFaulty() ? Channel->GetFault() : "answer of the wrong type"));
    error = kProtocolError;
  } else if (error == 0) {
    Report("relay " + Host + ":" + std::to_string(Port) + ": no answer within the time-out");
  }
  Disconnect();
  return false;
}

TTransportHandle TTcpTransport::FindModuleWindow(const std::string& windowClass) {
  std::uint32_t number = 0;
  if (!WindowClassNumber(windowClass, number)) return 0;
  const std::uint64_t now = MonotonicMs();
  // The client asks for the fallback window right after the module's: a relay that could not be
  // reached a moment ago is not waited for twice.
  if (number == static_cast<std::uint32_t>(TWindowClass::Fallback) && !IsConnected() && UnreachableSinceMs != 0 &&
      now < UnreachableSinceMs + kConnectTimeOutMs) {
    return 0;
  }
  // Cleared before this attempt, so only a failure of this attempt sets it again.
  UnreachableSinceMs = 0;
  const std::uint64_t deadline = now + kConnectTimeOutMs;
  std::uint8_t question[4];
  wire::StoreU32(question, number);
  std::uint32_t error = 0;
  bool asked = false;
  // A connection kept from before may have died with an earlier relay: one more try on a new one.
  for (int attempt = 0; attempt < 2 && !asked; ++attempt) {
    const bool fresh = !IsConnected();
    if (fresh && !Connect(deadline, error)) {
      UnreachableSinceMs = now;
      break;
    }
    asked = Ask(kFindWindow, question, kWindowFound, deadline, error);
    if (fresh || error == 0) break;
  }
  if (!asked) return 0;
  TWindowAnswer answer;
  if (!ReadWindowAnswer(answer)) {
    Report("relay " + Host + ":" + std::to_string(Port) + ": an answer to the window question of the wrong size");
    Disconnect();
    return 0;
  }
  if (!answer.Found) {
    // The fallback window is the client's last question: without a window the relay's place is
    // given back.
    if (number == static_cast<std::uint32_t>(TWindowClass::Fallback)) {
      // The connection is kept while other windows found earlier still use it.
      if (Windows.empty()) Disconnect();
      Report("relay " + Host + ":" + std::to_string(Port) + " reaches no simulator (no UIPCMAIN or FS98MAIN window)");
    }
    return 0;
  }
  Report({});
  // Window and mapping handles are drawn from one counter.
  const TTransportHandle handle = NextHandle++;
  Windows[handle] = TWindow{number, answer.InstanceKnown, answer.Instance};
  return handle;
}

// The first four bytes are the found flag (only 1 means found); the longer form adds the 64-bit
// instance after them, and any other size is malformed.
bool TTcpTransport::ReadWindowAnswer(TWindowAnswer& answer) const {
  const std::span<const std::uint8_t> payload = Channel->Payload();
  // A relay of the first version answers with the flag alone.
  if (payload.size() != 4 && payload.size() != kWindowFoundSize) return false;
  answer.Found = wire::LoadU32(payload.data()) == 1;
  answer.InstanceKnown = payload.size() == kWindowFoundSize;
  answer.Instance = answer.InstanceKnown ? wire::LoadU64(payload.data() + 4) : 0;
  return true;
}

void TTcpTransport::ReleaseWindow(TTransportHandle window) {
  Windows.erase(window);
  // Without a window to talk to, the relay's place is given back.
  if (Windows.empty()) Disconnect();
}

std::uint32_t TTcpTransport::RegisterMessage(const std::string& name) {
  return fsuipc::RegisteredMessageId(name);
}

std::uint32_t TTcpTransport::CurrentProcessId() {
  return relay::ProcessId();
}

// Atoms run from 0xC000 to 0xFFFF and wrap; the 0x4000 tries cover that whole range, so 0 means
// every number is taken, or the name is empty or longer than 255. The same name twice gets two
// atoms.
std::uint16_t TTcpTransport::AddAtom(const std::string& name) {
  if (name.empty() || name.size() > 255) return 0;
  for (int tries = 0; tries < 0x4000; ++tries) {
    const std::uint16_t atom = NextAtom;
    NextAtom = NextAtom == 0xFFFF ? 0xC000 : NextAtom + 1;
    if (Atoms.emplace(atom, name).second) return atom;
  }
  return 0;
}

void TTcpTransport::DeleteAtom(std::uint16_t atom) {
  Atoms.erase(atom);
}

// Blocks are zeroed heap memory of at most the module's block size; a name already used returns
// AlreadyExists and leaves mapping 0.
TMappingStatus TTcpTransport::CreateMapping(const std::string& name, std::size_t size, TTransportHandle& mapping) {
  mapping = 0;
  if (name.empty() || size == 0 || size > fsuipc::kBlockSize) return TMappingStatus::Failed;
  for (const auto& [handle, block] : Blocks) {
    if (block.Name == name) return TMappingStatus::AlreadyExists;
  }
  TBlock block;
  block.Name = name;
  block.Bytes = std::make_unique<std::uint8_t[]>(size);
  block.Size = size;
  mapping = NextHandle++;
  Blocks.emplace(mapping, std::move(block));
  return TMappingStatus::Created;
}

// Send only uses blocks marked mapped.
std::uint8_t* TTcpTransport::MapView(TTransportHandle mapping) {
  auto found = Blocks.find(mapping);
  if (found == Blocks.end()) return nullptr;
  found->second.Mapped = true;
  return found->second.Bytes.get();
}

// Matches by address; a pointer no block owns changes nothing.
void TTcpTransport::UnmapView(std::uint8_t* view) {
  for (auto& [handle, block] : Blocks) {
    if (block.Bytes.get() == view) block.Mapped = false;
  }
}

void TTcpTransport::CloseMapping(TTransportHandle mapping) {
  Blocks.erase(mapping);
}

// Until validation passes, a request the module would refuse is answered here as delivered with
// the module's refusal result, without touching the network.
TSendOutcome TTcpTransport::Send(TTransportHandle window, std::uint32_t message, std::uint16_t atom,
                                 std::uint32_t timeoutMs) {
  TSendOutcome outcome;
  const auto held = Windows.find(window);
  if (held == Windows.end()) {
    outcome.LastError = kNoWindowError;
    return outcome;
  }
  // A message or block the module would not know is answered as the module answers it.
  outcome.Delivered = true;
  outcome.Result = TModuleEmulator::kRefused;
  const auto name = Atoms.find(atom);
  if (message != fsuipc::RegisteredMessageId(fsuipc::kMessageName) || name == Atoms.end()) return outcome;
  TBlock* block = nullptr;
  for (auto& [handle, candidate] : Blocks) {
    // When several mapped blocks carry the name, the last one in handle order is used.
    if (candidate.Name == name->second && candidate.Mapped) block = &candidate;
  }
  if (block == nullptr) return outcome;
  // What the relay would refuse is not sent.
  std::size_t used = 0;
  // Looks at no more than kRequestLimit bytes and sets used to the batch length; only those bytes
  // travel.
  if (TModuleEmulator::Validate(block->Bytes.get(), std::min(block->Size, fsuipc::kRequestLimit), &used) !=
      TBlockFault::None) {
    return outcome;
  }

  // From here a failure is not a refusal: the outcome starts from its defaults, and LastError is
  // set.
  outcome = TSendOutcome{};
  if (Abandoned) {
    outcome.LastError = kErrorAbandoned;
    return outcome;
  }
  // One deadline covers connecting, the instance check and the exchange; for example timeoutMs
  // 2000 gives 3000 ms from now.
  const std::uint64_t deadline = MonotonicMs() + timeoutMs + kNetworkMarginMs;
  std::uint32_t error = 0;
  if (!IsConnected()) {
    if (!Connect(deadline, error)) {
      outcome.LastError = error;
      return outcome;
    }
    // On a new connection: is the module the window was found with still there?
    if (held->second.InstanceKnown) {
      std::uint8_t question[4];
      wire::StoreU32(question, held->second.Class);
      if (!Ask(kFindWindow, question, kWindowFound, deadline, error)) {
        outcome.LastError = error;
        return outcome;
      }
      TWindowAnswer answer;
      // Malformed, not found, no instance or another instance all count as gone.
      if (!ReadWindowAnswer(answer) || !answer.Found || !answer.InstanceKnown ||
          answer.Instance != held->second.Instance) {
        Report("relay " + Host + ":" + std::to_string(Port) + ": the simulator it reached before is gone");
        outcome.LastError = kErrorWindowGone;
        return outcome;
      }
    }
  }
  const std::vector<std::uint8_t> request = ExchangePayload(held->second.Class, timeoutMs, block->Bytes.get(), used);
  if (!Ask(kExchange, request, kExchanged, deadline, error)) {
    outcome.LastError = error;
    return outcome;
  }
  const std::span<const std::uint8_t> answer = Channel->Payload();
  // Header: delivered flag, result, then the error, read only when not delivered. Replies may
  // follow only a delivered success and must fit the block per TakeReplies; any other answer must
  // carry none.
  bool sound = answer.size() >= kExchangedHeaderSize;
  if (sound) {
    outcome.Delivered = wire::LoadU32(answer.data()) != 0;
    outcome.Result = wire::LoadU32(answer.data() + 4);
    outcome.LastError = outcome.Delivered ? 0 : wire::LoadU32(answer.data() + 8);
    const std::span<const std::uint8_t> replies = answer.subspan(kExchangedHeaderSize);
    sound = outcome.Delivered && outcome.Result == fsuipc::kModuleSuccess
                ? TakeReplies(replies, block->Bytes.get(), used)
                : replies.empty();
  }
  // A mismatch disconnects and turns the outcome into a protocol error.
  if (!sound) {
    Report("relay " + Host + ":" + std::to_string(Port) + ": an answer that does not fit the request");
    Disconnect();
    outcome = TSendOutcome{};
    outcome.LastError = kProtocolError;
    return outcome;
  }
  return outcome;
}

// Without a wake socket this is a plain sleep that Abandon cannot shorten; with one it waits in
// poll, ends early on Abandon, and ends at once on a poll error.
void TTcpTransport::Sleep(std::uint32_t ms) {
  const std::uint64_t until = MonotonicMs() + ms;
  if (Wake == nullptr || !Wake->IsValid()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  for (std::uint64_t now = MonotonicMs(); !Abandoned && now < until; now = MonotonicMs()) {
    std::vector<TPollEntry> entries{TPollEntry{Wake->Handle(), true, false}};
    if (Poll(entries, static_cast<int>(until - now)) < 0) return;
    if (entries[0].Readable) Wake->Drain();
  }
}

// The flag is set before the wake, so the woken wait finds it at its next check.
void TTcpTransport::Abandon() {
  Abandoned = true;
  if (Wake != nullptr) Wake->Wake();
}

// Drains wake signals left by an earlier Abandon, so the next wait does not return at once.
void TTcpTransport::Resume() {
  Abandoned = false;
  if (Wake != nullptr) Wake->Drain();
}

std::uint64_t TTcpTransport::NowMs() {
  return MonotonicMs();
}

}  // namespace corvandel
