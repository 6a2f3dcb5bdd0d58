/*
 * Serves the relay over TCP with one non-blocking poll loop and runs each checked request against
 * a module. RunOnce closes connections past a deadline, polls the wake socket, the listener and
 * every connection, writes pending answers, lets each connection's channel read and handle at most
 * one frame, and accepts newcomers last. Each connection keeps its own receive buffer, timers and
 * the module instance its last window question found; an exchange whose instance has since changed
 * is answered without calling the module. TTransportRelayModule keeps one window and one mapping
 * across exchanges; TEmulatorRelayModule runs the block on the emulator under a shared lock.
 */
#include "simlink/TRelayServer.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "simlink/FSUIPCProtocol.h"
#include "simlink/RelayCrypto.h"
#include "simlink/TRelayChannel.h"
#include "simlink/WireBytes.h"

namespace corvandel {

using namespace relay;

namespace {

// Bytes read from a connection at a time.
constexpr std::size_t kReadChunk = 64 * 1024;
// A connection whose answers pile up past this is not read from until it takes them.
constexpr std::size_t kOutgoingLimit = 2 * (kFrameHeaderSize + kMaxPayload + kTagSize);

// Milliseconds of the steady clock, so deadlines do not move when the wall clock is changed;
// MessageSinceMs and OutputSinceMs use 0 to mean unset.
std::uint64_t MonotonicMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

}  // namespace

// One accepted socket with its relay-side channel; the destructor closes the socket, so erasing
// the connection from Connections is what ends it, and copying is forbidden so the socket is
// closed once.
struct TRelayServer::TConnection {
  TConnection(TSocket socket, std::string peer, const TKey& key, std::uint64_t nowMs)
      : Socket(socket),
        Peer(std::move(peer)),
        Channel(TRelayChannel::TRole::Relay, key),
        AcceptedMs(nowMs),
        LastActivityMs(nowMs) {}
  ~TConnection() { CloseSocket(Socket); }
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;

  TSocket Socket;
  std::string Peer;
  TRelayChannel Channel;
  // Receive buffer of one read chunk; a new receive happens only after the channel has taken
  // everything in it.
  std::vector<std::uint8_t> In = std::vector<std::uint8_t>(kReadChunk);
  std::size_t InPos = 0;  // In[InPos, InEnd) was received and not yet read by the channel
  std::size_t InEnd = 0;
  std::uint64_t AcceptedMs;
  std::uint64_t LastActivityMs;
  std::uint64_t MessageSinceMs = 0;  // a frame began to arrive then
  std::uint64_t OutputSinceMs = 0;   // an answer has waited for the connection since then
  // Set by Close; the connection stays in Connections until the next erase_if, so indices into the
  // poll entries stay valid during a pass.
  bool Closed = false;
  // The module instance the last window question on this connection found.
  bool InstanceKnown = false;
  std::uint64_t Instance = 0;

  bool HasInput() const { return InPos < InEnd; }
};

TRelayServer::TRelayServer(TRelayModule& module, const TKey& key, TLog log, TRelayLimits limits)
    : Module(module), Key(key), Log(std::move(log)), Limits(limits) {}

TRelayServer::~TRelayServer() {
  Stop();
  Key.fill(0);
}

bool TRelayServer::Start(const std::string& address, std::uint16_t port, std::string& error) {
  // Starting twice is not an error: a server already listening keeps its socket and port.
  if (Listener != kNoSocket) return true;
  if (!StartSockets(error)) return false;
  if (!Wake.IsValid()) {
    error = "cannot make the socket that wakes the server";
    return false;
  }
  // Backlog of 16 pending connections; port 0 asks the system for a free port, which is read back
  // into BoundPort.
  Listener = Listen(address, port, 16, error);
  if (Listener == kNoSocket) return false;
  BoundPort = LocalPort(Listener);
  // Clears an earlier stop request, so a stopped server can run again.
  StopRequested = false;
  // A relay started anew serves as another module instance: its clients learn that they have to
  // connect to their module again.
  std::uint8_t id[8];
  // When no random bytes can be had, the id is made from the clock mixed with the previous id
  // instead.
  if (!RandomBytes(id, sizeof id)) wire::StoreU64(id, MonotonicMs() ^ (RelayId * 0x9E3779B97F4A7C15u));
  RelayId = wire::LoadU64(id);
  return true;
}

void TRelayServer::Stop() {
  // Destroying the connections closes their sockets; the key is kept, so Start can listen again.
  Connections.clear();
  CloseSocket(Listener);
  Listener = kNoSocket;
}

void TRelayServer::RequestStop() {
  // Sets an atomic flag and writes to the wake socket, so a poll in progress returns at once and
  // RunOnce sees the flag.
  StopRequested = true;
  Wake.Wake();
}

void TRelayServer::Run() {
  // Runs until RunOnce returns false: a stop request, a poll error or a server that is not
  // listening.
  while (RunOnce(-1)) {
  }
}

std::size_t TRelayServer::ClientCount() const {
  return static_cast<std::size_t>(std::count_if(Connections.begin(), Connections.end(), [](const auto& c) {
    // Only connections past their handshake and not closed count; ReadFrom asks this just after a
    // connection authenticates, so that connection counts itself.
    return !c->Closed && c->Channel.IsAuthenticated();
  }));
}

// Marks the connection and logs once; the socket closes only when the connection is erased, and a
// second Close with another reason is not logged.
void TRelayServer::Close(TConnection& connection, const std::string& why) {
  if (connection.Closed) return;
  connection.Closed = true;
  if (Log) Log("closed " + connection.Peer + ": " + why);
}

// The poll timeout becomes the nearest deadline of any connection, so Expired runs on time without
// a timer. Example: timeout -1, one connection in its handshake accepted at 1000 with HandshakeMs
// 5000, now 3000: wait becomes 3000 and 3001 is returned.
int TRelayServer::WaitMs(int timeoutMs, std::uint64_t nowMs) const {
  std::uint64_t wait = timeoutMs < 0 ? UINT64_MAX : static_cast<std::uint64_t>(timeoutMs);
  const auto until = [&](std::uint64_t since, std::uint32_t limit) {
    const std::uint64_t deadline = since + limit;
    // A deadline already passed gives 0, so the poll does not wait.
    wait = std::min(wait, deadline > nowMs ? deadline - nowMs : 0);
  };
  for (const auto& connection : Connections) {
    // Input already received but not yet read by the channel needs no wait: 0 lets the next pass
    // read it, unless answers have piled up past the limit.
    if (connection->HasInput() && connection->Channel.Outgoing().size() < kOutgoingLimit) return 0;
    if (!connection->Channel.IsAuthenticated()) until(connection->AcceptedMs, Limits.HandshakeMs);
    if (connection->MessageSinceMs != 0) until(connection->MessageSinceMs, Limits.MessageMs);
    if (connection->OutputSinceMs != 0) until(connection->OutputSinceMs, Limits.MessageMs);
    if (connection->Channel.IsAuthenticated()) until(connection->LastActivityMs, Limits.IdleMs);
  }
  // Rounded up by one so that a deadline due within the millisecond has passed on waking.
  return wait == UINT64_MAX ? -1 : static_cast<int>(std::min<std::uint64_t>(wait + 1, 60000));
}

// Closes the connection for the first deadline passed, in this order, so one reason is logged. The
// idle deadline is skipped while a message is arriving, which MessageMs bounds instead; a timer of
// 0 never expires.
bool TRelayServer::Expired(TConnection& connection, std::uint64_t nowMs) {
  const auto over = [nowMs](std::uint64_t since, std::uint32_t limit) {
    return since != 0 && nowMs >= since + limit;
  };
  if (!connection.Channel.IsAuthenticated() && over(connection.AcceptedMs, Limits.HandshakeMs)) {
    Close(connection, "no proof of the key within " + std::to_string(Limits.HandshakeMs) + " ms");
  } else if (over(connection.MessageSinceMs, Limits.MessageMs)) {
    Close(connection, "frame not complete within " + std::to_string(Limits.MessageMs) + " ms");
  } else if (over(connection.OutputSinceMs, Limits.MessageMs)) {
    Close(connection, "answer not taken within " + std::to_string(Limits.MessageMs) + " ms");
  } else if (connection.Channel.IsAuthenticated() && !connection.Channel.InMessage() &&
             over(connection.LastActivityMs, Limits.IdleMs)) {
    Close(connection, "silent for " + std::to_string(Limits.IdleMs) + " ms");
  }
  return connection.Closed;
}

bool TRelayServer::RunOnce(int timeoutMs) {
  // Not listening or asked to stop: no pass is made.
  if (Listener == kNoSocket || StopRequested) return false;

  std::uint64_t now = MonotonicMs();
  // Deadlines are checked before polling, so expired connections are neither polled nor counted by
  // WaitMs.
  for (auto& connection : Connections)
    Expired(*connection, now);
  std::erase_if(Connections, [](const auto& c) { return c->Closed; });

  std::vector<TPollEntry> entries;
  entries.reserve(2 + Connections.size());
  // Entries 0 and 1 are the wake socket and the listener; connection i is at 2 + i, which the loop
  // below relies on.
  entries.push_back(TPollEntry{Wake.Handle(), true, false});
  entries.push_back(TPollEntry{Listener, true, false});
  for (const auto& connection : Connections) {
    // A connection with this much waiting to go out is not polled for reading, so a client that
    // does not take its answers cannot make the relay queue more.
    const bool backlog = connection->Channel.Outgoing().size() >= kOutgoingLimit;
    entries.push_back(TPollEntry{connection->Socket, !backlog, !connection->Channel.Outgoing().empty()});
  }
  // A poll error ends the loop.
  if (Poll(entries, WaitMs(timeoutMs, now)) < 0) return false;
  if (entries[0].Readable) Wake.Drain();
  if (StopRequested) return false;

  // Time is taken again after the wait, for activity stamps and the timers started below.
  now = MonotonicMs();
  // Each connection gets at most one request handled per pass, so a busy client cannot starve the rest.
  const std::size_t existing = Connections.size();
  // Only the connections that were polled are visited; Close only marks, so indices stay aligned
  // with the entries until the erase below.
  for (std::size_t i = 0; i < existing; ++i) {
    TConnection& connection = *Connections[i];
    const TPollEntry& entry = entries[2 + i];
    // A failed write has closed the connection, so it is not read.
    if (entry.Writable && !WriteTo(connection, now)) continue;
    const bool canRead = connection.Channel.Outgoing().size() < kOutgoingLimit;
    // Buffered input is read even when the socket is not readable, so a connection stopped after
    // one frame in the previous pass continues.
    if (canRead && (entry.Readable || connection.HasInput())) ReadFrom(connection, now);
  }
  std::erase_if(Connections, [](const auto& c) { return c->Closed; });
  // Accepting comes after the erase, so new connections get no poll entry in this pass.
  if (entries[1].Readable) AcceptAll(now);
  return !StopRequested;
}

// Accepts until the listener has no connection waiting, and opens each one's handshake by queuing
// and sending the relay's hello.
void TRelayServer::AcceptAll(std::uint64_t nowMs) {
  for (;;) {
    std::string peer;
    const TSocket socket = Accept(Listener, peer);
    if (socket == kNoSocket) return;
    // Room for a newcomer in its handshake: the oldest one still in its handshake makes way.
    std::size_t handshaking = 0;
    TConnection* oldest = nullptr;
    for (const auto& connection : Connections) {
      if (connection->Channel.IsAuthenticated()) continue;
      ++handshaking;
      // Connections are appended in order of acceptance, so the first one still in its handshake
      // is the oldest.
      if (oldest == nullptr) oldest = connection.get();
    }
    // Example: with MaxHandshakes 8 and eight still in their handshake, the oldest is closed and
    // erased before the ninth is added, so the count stays at 8.
    if (handshaking >= Limits.MaxHandshakes && oldest != nullptr) {
      Close(*oldest, "too many connections in their handshake, the oldest makes way");
      std::erase_if(Connections, [](const auto& c) { return c->Closed; });
    }
    auto connection = std::make_unique<TConnection>(socket, peer, Key, nowMs);
    // When the hello cannot be made, the new connection goes out of scope here and its destructor
    // closes the socket.
    if (!connection->Channel.Begin()) {
      if (Log) Log("refused " + peer + ": " + connection->Channel.GetFault());
      continue;
    }
    if (Log) Log("connected " + peer);
    TConnection& added = *connection;
    Connections.push_back(std::move(connection));
    // Sends the hello at once; what does not go out waits for the socket to become writable.
    WriteTo(added, nowMs);
  }
}

// Receives once, only when the buffer is empty, then feeds the channel until the buffer is used up
// or one frame has been handled; the rest stays in In for a later pass. Returns false once the
// connection is closed, and ends by sending what the channel queued.
bool TRelayServer::ReadFrom(TConnection& connection, std::uint64_t nowMs) {
  if (!connection.HasInput()) {
    // All earlier bytes were taken, so the buffer is reused from its start.
    connection.InPos = connection.InEnd = 0;
    int error = 0;
    const long got = ReceiveSome(connection.Socket, connection.In.data(), connection.In.size(), error);
    if (got <= 0) {
      // Nothing to read now is not an error; 0 from the socket means the client closed.
      if (got < 0 && WouldBlock(error)) return true;
      Close(connection, got == 0 ? "connection closed by the client" : SocketErrorText(error));
      return false;
    }
    connection.InEnd = static_cast<std::size_t>(got);
    // Only received bytes count as activity for the idle deadline.
    connection.LastActivityMs = nowMs;
  }

  bool handled = false;
  while (connection.HasInput() && !handled) {
    std::size_t taken = 0;
    const TRelayChannel::TEvent event =
        connection.Channel.Read(connection.In.data() + connection.InPos, connection.InEnd - connection.InPos, taken);
    // The channel may take part of the bytes and stop at an event; InPos advances by what it took,
    // so the next Read continues there.
    connection.InPos += taken;
    switch (event) {
      case TRelayChannel::TEvent::NeedMore:
        break;
      case TRelayChannel::TEvent::Authenticated:
        // The connection has just authenticated and counts itself, so it is closed only when it is
        // one too many.
        if (ClientCount() > Limits.MaxClients) {
          Close(connection, "too many clients (" + std::to_string(Limits.MaxClients) + ")");
          return false;
        }
        if (Log) Log("authenticated " + connection.Peer);
        break;
      case TRelayChannel::TEvent::Frame:
        if (!Handle(connection)) return false;
        // At most one request per connection per pass; input left over is read in a later pass.
        handled = true;
        break;
      case TRelayChannel::TEvent::Refused:
      case TRelayChannel::TEvent::Fault: {
        // Counted among the connections closed for faults, which ClosedForFaults reports.
        ++Faults;
        // The refusal of a wrong key goes out if the connection takes it at once; nothing is waited for.
        const auto& out = connection.Channel.Outgoing();
        int ignored = 0;
        if (!out.empty()) SendSome(connection.Socket, out.data(), out.size(), ignored);
        Close(connection, connection.Channel.GetFault());
        return false;
      }
    }
  }
  // MessageSinceMs keeps the time an incomplete message began until it completes; the next message
  // gets a new stamp.
  if (connection.Channel.InMessage()) {
    if (connection.MessageSinceMs == 0) connection.MessageSinceMs = nowMs;
  } else {
    connection.MessageSinceMs = 0;
  }
  return WriteTo(connection, nowMs);
}

// Sends until the channel's queue is empty or the socket would block. OutputSinceMs starts at the
// first blocked send and clears once everything has gone, so MessageMs bounds how long an answer
// may wait. Returns false only after a socket error has closed the connection.
bool TRelayServer::WriteTo(TConnection& connection, std::uint64_t nowMs) {
  while (!connection.Channel.Outgoing().empty()) {
    const auto& out = connection.Channel.Outgoing();
    int error = 0;
    const long sent = SendSome(connection.Socket, out.data(), out.size(), error);
    if (sent < 0) {
      if (WouldBlock(error)) {
        if (connection.OutputSinceMs == 0) connection.OutputSinceMs = nowMs;
        return true;
      }
      Close(connection, SocketErrorText(error));
      return false;
    }
    // Drops the bytes the socket took from the queue, so the loop sends the remainder.
    connection.Channel.Sent(static_cast<std::size_t>(sent));
  }
  connection.OutputSinceMs = 0;
  return true;
}

// Serves the frame the channel just read, either a window question or an exchange; any other type
// closes the connection as a fault. Each request queues one answer frame, which WriteTo sends.
bool TRelayServer::Handle(TConnection& connection) {
  const std::uint32_t type = connection.Channel.FrameType();
  const std::span<const std::uint8_t> payload = connection.Channel.Payload();
  const auto refuse = [&](const std::string& why) {
    ++Faults;
    Close(connection, why);
    return false;
  };

  if (type == kFindWindow) {
    // The window question carries exactly one 32-bit class number.
    if (payload.size() != 4) return refuse("window request of " + std::to_string(payload.size()) + " bytes");
    const char* name = WindowClassName(wire::LoadU32(payload.data()));
    if (name == nullptr) return refuse("window request for an unknown class");
    const bool there = Module.HasWindow(name);
    // Remembers the instance found, so later exchanges on this connection can tell whether the
    // module behind the class has changed.
    connection.InstanceKnown = there;
    connection.Instance = there ? ModuleInstance(name) : 0;
    std::uint8_t found[kWindowFoundSize];
    // The answer is a 32-bit found flag followed by the 64-bit instance.
    wire::StoreU32(found, there ? 1 : 0);
    wire::StoreU64(found + 4, connection.Instance);
    connection.Channel.SendFrame(kWindowFound, found);
    ++Served;
    return true;
  }

  std::string error;
  // Parses into the server's Request member, which is reused from request to request; a parse
  // error's text becomes the reason for closing.
  if (type != kExchange || !ParseExchangeRequest(payload.data(), payload.size(), Request, error)) {
    return refuse(type != kExchange ? "request of unknown type " + std::to_string(type) : error);
  }
  // Example: a client found instance 5; the module then reports 9, so the exchange is answered
  // with kErrorWindowGone and the module is not called.
  if (connection.InstanceKnown && connection.Instance != ModuleInstance(WindowClassName(Request.WindowClass))) {
    // The module this client found has gone; a newer one is not served under its name.
    TSendOutcome gone;
    gone.LastError = kErrorWindowGone;
    connection.Channel.SendFrame(kExchanged, ExchangedPayload(gone, payload, nullptr, 0));
    ++Served;
    return true;
  }
  std::vector<std::uint8_t>& block = Request.Block;
  // The client's timeout is capped: asking for 10000 ms with ExchangeMs 2000 waits at most 2000
  // ms.
  const TSendOutcome outcome = Module.Exchange(WindowClassName(Request.WindowClass), block.data(), block.size(),
                                               std::min(Request.TimeOutMs, Limits.ExchangeMs));
  // The reply is built from the outcome, the request payload and the block as the module left it.
  const std::vector<std::uint8_t> answer = ExchangedPayload(outcome, payload, block.data(), block.size());
  connection.Channel.SendFrame(kExchanged, answer);
  ++Served;
  return true;
}

// A module that reports 0 takes the relay's id, which changes at every Start, so clients of a
// restarted relay see a new instance.
std::uint64_t TRelayServer::ModuleInstance(const std::string& windowClass) {
  const std::uint64_t instance = Module.Instance(windowClass);
  return instance != 0 ? instance : RelayId;
}

// --- TTransportRelayModule ---------------------------------------------------------------------

namespace {
// The error an exchange reports when the module's window is not there (the Win32 value).
constexpr std::uint32_t kNoWindowError = 1400;
// Mapping names of the relay's own exchanges count from here, apart from the client's open attempts.
constexpr std::uint32_t kRelaySequenceBase = 0x80000000u;
}  // namespace

TTransportRelayModule::TTransportRelayModule(TFSUIPCTransport& transport) : Transport(transport) {}

// Releases the mapping and then the window, whatever the last exchange left held.
TTransportRelayModule::~TTransportRelayModule() {
  ReleaseBlock();
  ReleaseWindow();
}

bool TTransportRelayModule::HasWindow(const std::string& windowClass) {
  // Asked afresh each time: the window held for the exchanges may belong to a module that has gone.
  const TTransportHandle found = Transport.FindModuleWindow(windowClass);
  // No window of that class: if it is the class held, the held window is dropped so the next
  // exchange looks for it again.
  if (found == 0) {
    if (windowClass == WindowClass) ReleaseWindow();
    return false;
  }
  // The handle found is released unless it is the window held, so a check leaves nothing extra
  // held.
  if (found != Window) Transport.ReleaseWindow(found);
  return true;
}

void TTransportRelayModule::ReleaseWindow() {
  if (Window != 0) Transport.ReleaseWindow(Window);
  Window = 0;
  WindowClass.clear();
}

// Finds and holds the window when none is held, and uses its handle as the instance number; 0 when
// there is no such window.
std::uint64_t TTransportRelayModule::Instance(const std::string& windowClass) {
  return HoldWindow(windowClass) ? static_cast<std::uint64_t>(Window) : 0;
}

// Holds at most one window: asking for another class releases the held one first. True when a
// window of that class is held afterwards.
bool TTransportRelayModule::HoldWindow(const std::string& windowClass) {
  if (Window != 0 && windowClass != WindowClass) ReleaseWindow();
  if (Window == 0) {
    Window = Transport.FindModuleWindow(windowClass);
    if (Window == 0) return false;
    WindowClass = windowClass;
  }
  return true;
}

// Undoes the block in reverse order of making it: the atom naming the mapping, the view, then the
// mapping; each is reset, so a second call does nothing.
void TTransportRelayModule::ReleaseBlock() {
  if (Atom != 0) Transport.DeleteAtom(Atom);
  Atom = 0;
  if (View != nullptr) Transport.UnmapView(View);
  View = nullptr;
  if (Mapping != 0) Transport.CloseMapping(Mapping);
  Mapping = 0;
}

bool TTransportRelayModule::Prepare(const std::string& windowClass, std::uint32_t& error) {
  if (!HoldWindow(windowClass)) {
    error = kNoWindowError;
    return false;
  }
  // The message number is registered once and kept.
  if (Message == 0) Message = Transport.RegisterMessage(fsuipc::kMessageName);
  if (Message == 0) {
    error = kNoWindowError;
    return false;
  }
  // The mapping is made once and kept for later exchanges; only a missing view makes a new one.
  if (View == nullptr) {
    ReleaseBlock();
    // Each attempt takes a new sequence number, so a name is not reused after a failure; the base
    // keeps these names apart from the client's own.
    const std::string name = fsuipc::MappingName(Transport.CurrentProcessId(), kRelaySequenceBase + ++Sequence);
    Atom = Transport.AddAtom(name);
    if (Atom == 0 || Transport.CreateMapping(name, fsuipc::kBlockSize, Mapping) != TMappingStatus::Created ||
        (View = Transport.MapView(Mapping)) == nullptr) {
      // Whatever step failed, all of the block is released and the failure reported as the
      // no-window error.
      ReleaseBlock();
      error = kNoWindowError;
      return false;
    }
  }
  return true;
}

// Copies the request into the mapped view, sends the message naming it through the atom, and
// copies the view back into the block only when the module took the request and reported success.
TSendOutcome TTransportRelayModule::Exchange(const std::string& windowClass, std::uint8_t* block, std::size_t size,
                                             std::uint32_t timeOutMs) {
  TSendOutcome outcome;
  if (size > fsuipc::kRequestLimit || !Prepare(windowClass, outcome.LastError)) {
    // The size check sets no error of its own, so it gets the no-window error too.
    if (outcome.LastError == 0) outcome.LastError = kNoWindowError;
    return outcome;
  }
  std::memcpy(View, block, size);
  outcome = Transport.Send(Window, Message, Atom, timeOutMs);
  // A window that failed with a system error may have gone: look for it again next time.
  if (!outcome.Delivered && outcome.LastError != 0) ReleaseWindow();
  if (outcome.Delivered && outcome.Result == fsuipc::kModuleSuccess) std::memcpy(block, View, size);
  return outcome;
}

// --- TEmulatorRelayModule ----------------------------------------------------------------------

bool TEmulatorRelayModule::HasWindow(const std::string& windowClass) {
  // Under the same lock as the emulator's other users; an empty class never matches.
  std::lock_guard<std::mutex> guard(Lock);
  return !windowClass.empty() && windowClass == Emulator.GetWindowClass();
}

// The timeout is not used: the emulator runs the block at once.
TSendOutcome TEmulatorRelayModule::Exchange(const std::string& windowClass, std::uint8_t* block, std::size_t size,
                                            std::uint32_t) {
  TSendOutcome outcome;
  std::lock_guard<std::mutex> guard(Lock);
  if (windowClass != Emulator.GetWindowClass()) {
    outcome.LastError = kNoWindowError;
    return outcome;
  }
  // A failure the emulator was told to play comes before the block would run: a timeout is not
  // delivered and has no error, a system error gets the no-window error, and a refusal is
  // delivered with the refused result.
  switch (Emulator.TakeSendFailure()) {
    case TSendFailure::TimeOut:
      return outcome;
    case TSendFailure::SystemError:
      outcome.LastError = kNoWindowError;
      return outcome;
    case TSendFailure::NotSuccess:
      outcome.Delivered = true;
      outcome.Result = TModuleEmulator::kRefused;
      return outcome;
    case TSendFailure::None:
      break;
  }
  outcome.Delivered = true;
  outcome.Result = Emulator.Execute(block, size);
  return outcome;
}

}  // namespace corvandel
