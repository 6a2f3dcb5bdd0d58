// The POSIX transport and the module server in one process: runtime directory rules, shared memory,
// a full link against a server thread, failure injection, hostile clients, and the server loop.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "PosixTestSupport.h"
#include "common/TLinkPump.h"
#include "common/TModuleServerThread.h"
#include "simlink/FSOffsets.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/WireBytes.h"
#include "simlink/PosixLink.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TLinkThread.h"
#include "simlink/TModuleEmulator.h"
#include "simlink/TPosixModuleServer.h"
#include "simlink/TPosixTransport.h"

namespace corvandel {
namespace {

using namespace fsuipc;
using wire::LoadU32;
using wire::StoreU32;

// --- Runtime directory -------------------------------------------------------------------------------

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
 public:
  // Name keeps the caller's pointer rather than a copy, so the name must outlive the object; the
  // old value is saved before the variable is changed so the destructor can put it back.
  ScopedEnv(const char* name, const char* value) : Name(name) {
    if (const char* old = std::getenv(name)) Old = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // A variable that was set before is restored to its old value, and one that was unset is removed
  // again, so each test leaves the environment as it found it.
  ~ScopedEnv() {
    if (Old) {
      setenv(Name, Old->c_str(), 1);
    } else {
      unsetenv(Name);
    }
  }

 private:
  const char* Name;
  // Empty when the variable was unset at construction, which is how the destructor knows to unset
  // rather than restore.
  std::optional<std::string> Old;
};

// Checks the lookup order: an explicit argument first, then the program's own variable, then the
// XDG variable, then a per-user directory created under the given base.
TEST(PosixRuntimeDir, ExplicitThenCorvandelThenXdgThenTmp) {
  TempDir a, b, base;
  std::string dir, error;
  {
    ScopedEnv corvandel(posixlink::kRuntimeDirVariable, a.Path.c_str());
    ScopedEnv xdg(posixlink::kXdgRuntimeDirVariable, b.Path.c_str());
    // The explicit argument b wins even though the program's variable names a.
    ASSERT_TRUE(posixlink::ResolveRuntimeDir(b.Path, dir, error, base.Path)) << error;
    EXPECT_EQ(dir, b.Path);
    // An empty argument counts as none given, so the program's variable (a) is taken before the
    // XDG one (b).
    ASSERT_TRUE(posixlink::ResolveRuntimeDir("", dir, error, base.Path)) << error;
    EXPECT_EQ(dir, a.Path);
  }
  {
    ScopedEnv corvandel(posixlink::kRuntimeDirVariable, nullptr);
    ScopedEnv xdg(posixlink::kXdgRuntimeDirVariable, b.Path.c_str());
    ASSERT_TRUE(posixlink::ResolveRuntimeDir("", dir, error, base.Path)) << error;
    EXPECT_EQ(dir, b.Path);
  }
  ScopedEnv corvandel(posixlink::kRuntimeDirVariable, nullptr);
  ScopedEnv xdg(posixlink::kXdgRuntimeDirVariable, nullptr);
  ASSERT_TRUE(posixlink::ResolveRuntimeDir("", dir, error, base.Path)) << error;
  // The fallback name carries the effective uid: with euid 1000 it is base + "/corvandel-1000".
  EXPECT_EQ(dir, base.Path + "/corvandel-" + std::to_string(geteuid()));
  struct stat info {};
  ASSERT_EQ(stat(dir.c_str(), &info), 0);
  // Only the permission bits are compared; the created directory must be owner-only.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Found again the next time.
  ASSERT_TRUE(posixlink::ResolveRuntimeDir("", dir, error, base.Path)) << error;
}

TEST(PosixRuntimeDir, RefusesDirectoriesOthersCanEnterOrThatAreNotOurs) {
  TempDir base;
  ScopedEnv corvandel(posixlink::kRuntimeDirVariable, nullptr);
  ScopedEnv xdg(posixlink::kXdgRuntimeDirVariable, nullptr);
  const std::string fallback = base.Path + "/corvandel-" + std::to_string(geteuid());
  std::string dir, error;

  // The directory is made 0700 and then widened with chmod, so its mode is exactly 0755 whatever
  // the umask would have stripped.
  ASSERT_EQ(mkdir(fallback.c_str(), 0700), 0);
  ASSERT_EQ(chmod(fallback.c_str(), 0755), 0);
  EXPECT_FALSE(posixlink::ResolveRuntimeDir("", dir, error, base.Path));
  EXPECT_NE(error.find("mode"), std::string::npos) << error;

  // Back to 0700, so the refusals that follow come from other causes.
  ASSERT_EQ(chmod(fallback.c_str(), 0700), 0);
  // An explicit directory that does not exist is refused rather than created.
  EXPECT_FALSE(posixlink::ResolveRuntimeDir(base.Path + "/missing", dir, error, base.Path));
  TempDir open;
  // Group access alone is enough to refuse an explicit directory; the mode rule is not limited to
  // the fallback.
  ASSERT_EQ(chmod(open.Path.c_str(), 0770), 0);
  EXPECT_FALSE(posixlink::ResolveRuntimeDir(open.Path, dir, error, base.Path));

  // A link planted where the directory should be is not followed.
  TempDir target;
  // The real directory is removed so the symbolic link can take its exact name.
  ASSERT_EQ(rmdir(fallback.c_str()), 0);
  ASSERT_EQ(symlink(target.Path.c_str(), fallback.c_str()), 0);
  EXPECT_FALSE(posixlink::ResolveRuntimeDir("", dir, error, base.Path));
  // unlink removes the link itself, leaving the target directory in place.
  ASSERT_EQ(unlink(fallback.c_str()), 0);

  // Only root can hand a directory to another uid, so the ownership check runs only when the test
  // runs as root.
  if (geteuid() == 0) {
    ASSERT_EQ(mkdir(fallback.c_str(), 0700), 0);
    ASSERT_EQ(chown(fallback.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(posixlink::ResolveRuntimeDir("", dir, error, base.Path));
    EXPECT_NE(error.find("another user"), std::string::npos) << error;
  }
}

// SocketPath joins directory and name, and returns an empty string for a name holding a slash, for
// "..", for an empty name, or when the result is too long for a Unix socket address.
TEST(PosixRuntimeDir, SocketPathsAndMappingNames) {
  EXPECT_EQ(posixlink::SocketPath("/run/user/0", "UIPCMAIN"), "/run/user/0/UIPCMAIN");
  EXPECT_EQ(posixlink::SocketPath("/run", "a/b"), "");
  EXPECT_EQ(posixlink::SocketPath("/run", ".."), "");
  EXPECT_EQ(posixlink::SocketPath("/run", ""), "");
  // A 201-character directory alone is longer than a sockaddr_un path can hold.
  EXPECT_EQ(posixlink::SocketPath("/" + std::string(200, 'd'), "UIPCMAIN"), "");
  // A mapping name needs the fixed prefix followed by a non-empty tail; a tail with hex letters
  // and a colon is accepted, while a slash or a 60-digit tail is refused.
  EXPECT_TRUE(posixlink::IsMappingName("FsasmLib:IPC:1A:2"));
  EXPECT_FALSE(posixlink::IsMappingName("FsasmLib:IPC:"));
  EXPECT_FALSE(posixlink::IsMappingName("FsasmLib:IPC:1/2"));
  EXPECT_FALSE(posixlink::IsMappingName("other:1:2"));
  EXPECT_FALSE(posixlink::IsMappingName("FsasmLib:IPC:" + std::string(60, '1')));
}

// --- Shared memory -----------------------------------------------------------------------------------

TEST(PosixTransport, MappingIsCreatedExclusivelyPrivateAndRemovedOnClose) {
  // No runtime directory is given; this test touches only shared memory.
  TPosixTransport transport;
  // The sequence values 0xFFFF0001, 0xFFFF0002 and 0xFFFF0003 keep the blocks of the tests in this
  // file from sharing a name.
  const std::string name = MappingName(static_cast<std::uint32_t>(getpid()), 0xFFFF0001);
  TTransportHandle mapping = 0;
  ASSERT_EQ(transport.CreateMapping(name, kBlockSize, mapping), TMappingStatus::Created);
  TTransportHandle second = 0;
  // Creation is exclusive: a second create under the same name reports AlreadyExists and leaves
  // its handle at 0.
  EXPECT_EQ(transport.CreateMapping(name, kBlockSize, second), TMappingStatus::AlreadyExists);
  EXPECT_EQ(second, 0u);

  // The block is opened behind the transport's back, under the POSIX name ShmName derives, to
  // check what was really created.
  const int fd = shm_open(posixlink::ShmName(name).c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  struct stat info {};
  ASSERT_EQ(fstat(fd, &info), 0);
  close(fd);
  // Only the owner may read or write the block, and its size is exactly one block.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(static_cast<std::size_t>(info.st_size), kBlockSize);

  std::uint8_t* view = transport.MapView(mapping);
  ASSERT_NE(view, nullptr);
  // Writing the first and last byte shows that the whole block is mapped.
  view[0] = 1;
  view[kBlockSize - 1] = 2;
  transport.UnmapView(view);
  transport.CloseMapping(mapping);
  // CloseMapping also unlinks the name, so a later open fails with ENOENT.
  EXPECT_LT(shm_open(posixlink::ShmName(name).c_str(), O_RDONLY, 0), 0);
  EXPECT_EQ(errno, ENOENT);
}

// An empty runtime directory holds no server socket, so Open reports that no module is there.
TEST(PosixTransport, NoServerMeansNoWindow) {
  TempDir dir;
  TPosixTransport transport(dir.Path);
  TFSUIPC link(transport);
  EXPECT_EQ(link.Open(0), kCodeNoModule);
  EXPECT_FALSE(link.IsOpen());
}

// A runtime directory that others can enter is refused by the transport as well; the window lookup
// fails and LastProblem says why.
TEST(PosixTransport, RefusedRuntimeDirectoryMeansNoWindow) {
  TempDir dir;
  ASSERT_EQ(chmod(dir.Path.c_str(), 0755), 0);
  TPosixTransport transport(dir.Path);
  EXPECT_EQ(transport.FindModuleWindow("UIPCMAIN"), 0u);
  EXPECT_NE(transport.LastProblem().find("mode"), std::string::npos) << transport.LastProblem();
}

// --- A server thread in this process -----------------------------------------------------------------

class PosixServerThread : public ::testing::Test {
 protected:
  // The server is started, and its socket bound, before each test, but Run waits for StartThread,
  // so a test can set up the emulator first.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(Server.Start(error)) << error;
  }
  // The loop thread is stopped and joined before Stop, so Stop never runs while Run is still
  // going.
  void TearDown() override {
    StopThread();
    Server.Stop();
  }
  void StartThread() {
    Thread = std::thread([this] { Server.Run(); });
  }
  void StopThread() {
    // Tests and TearDown both call this, and the joinable check makes a second call do nothing.
    if (!Thread.joinable()) return;
    Server.RequestStop();
    Thread.join();
  }

  // Declaration order matters: Dir exists before the server and the transport take its path, and
  // in reverse order Link and Transport go before Server, with the directory removed last.
  TempDir Dir;
  TModuleEmulator Emulator;
  TPosixModuleServer Server{Emulator, Dir.Path};
  std::thread Thread;
  TPosixTransport Transport{Dir.Path};
  TFSUIPC Link{Transport};
};

TEST_F(PosixServerThread, FullLinkOverSharedMemoryAndSocket) {
  // Slot 0 is occupied beforehand, so the link's hot key must land in slot 1.
  Emulator.SetSimulatorVersionWord(0xFADE0009);
  Emulator.OccupyHotKeySlot(0, 0x70);
  StartThread();
  std::uint32_t code = 99;
  // The version passed to Open is the one GetFSVersion reports afterwards.
  ASSERT_TRUE(Link.Open(9, code)) << CodeName(code);
  EXPECT_EQ(Link.GetFSVersion(), 9u);
  EXPECT_EQ(Link.GetMappingName(),
            MappingName(static_cast<std::uint32_t>(getpid()), TFSUIPC::MappingSequence()));

  const char text[] = "Cleared to land";
  std::uint16_t show = fsoffset::kMessageControlShow;
  char back[sizeof text] = {};
  // Both writes and the read go into one batch; the read sees the text written earlier in the same
  // batch, and sizeof text includes the terminator, so back ends up null-terminated.
  ASSERT_TRUE(Link.Write(fsoffset::kMessageText, sizeof text, text));
  ASSERT_TRUE(Link.Write(fsoffset::kMessageControl, 2, &show));
  ASSERT_TRUE(Link.Read(fsoffset::kMessageText, sizeof text, back));
  ASSERT_TRUE(Link.Process(code)) << CodeName(code);
  EXPECT_STREQ(back, text);

  Link.RegisterHotKey(48);
  ASSERT_EQ(Link.GetKeySlots().size(), 1u);
  EXPECT_EQ(Link.GetKeySlots()[0]->SlotIndex, 1);
  Link.Close();
  EXPECT_FALSE(Link.IsOpen());
  // The thread is joined before the emulator is inspected, so the checks do not race the server.
  StopThread();
  EXPECT_EQ(Emulator.HotKeySlotKey(1), 0) << "Close freed the slot in the module";
  EXPECT_EQ(Emulator.Get<std::uint16_t>(fsoffset::kMessageControl), 10);
}

TEST_F(PosixServerThread, ModuleRefusalAndBrokenConnectionsKeepTheLinkOpen) {
  StartThread();
  ASSERT_EQ(Link.Open(0), kCodeOk);
  std::uint32_t value = 5, code = 0;

  // The module answers not-success: Process fails with the refusal code and leaves the destination
  // untouched at 5.
  Emulator.PlanSends({TSendFailure::NotSuccess});
  ASSERT_TRUE(Link.Read(fsoffset::kModuleVersion, 4, &value));
  EXPECT_FALSE(Link.Process(code));
  EXPECT_EQ(code, kCodeModuleRefused);
  EXPECT_EQ(value, 5u);

  // The server drops the connection twice; the transport reconnects on the next attempt.
  Emulator.PlanSends({TSendFailure::SystemError, TSendFailure::SystemError});
  // After two dropped connections the third attempt gets through, so Process succeeds and the link
  // stays open.
  ASSERT_TRUE(Link.Read(fsoffset::kModuleVersion, 4, &value));
  EXPECT_TRUE(Link.Process(code)) << CodeName(code);
  EXPECT_EQ(value, Emulator.GetModuleVersion());
  EXPECT_TRUE(Link.IsOpen());
}

// Drives the transport by hand: find the window, name the block by an atom, create and map it, and
// register the message, the same steps a link open would take.
TEST_F(PosixServerThread, SilentModuleCostsOneTimeOutThenTheLinkRecovers) {
  StartThread();
  const TTransportHandle window = Transport.FindModuleWindow("UIPCMAIN");
  ASSERT_NE(window, 0u);
  const std::string name = MappingName(static_cast<std::uint32_t>(getpid()), 0xFFFF0002);
  const std::uint16_t atom = Transport.AddAtom(name);
  TTransportHandle mapping = 0;
  ASSERT_EQ(Transport.CreateMapping(name, kBlockSize, mapping), TMappingStatus::Created);
  std::uint8_t* view = Transport.MapView(mapping);
  ASSERT_NE(view, nullptr);
  // A block whose first word is the end marker is an empty batch.
  StoreU32(view, kEndKind);
  const std::uint32_t message = Transport.RegisterMessage(kMessageName);

  // The emulator does not answer this one send within its time-out.
  Emulator.PlanSends({TSendFailure::TimeOut});
  const auto start = std::chrono::steady_clock::now();
  const TSendOutcome late = Transport.Send(window, message, atom, 300);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(late.Delivered);
  EXPECT_EQ(late.LastError, 0u);
  EXPECT_GE(elapsed, std::chrono::milliseconds(300));
  EXPECT_LT(elapsed, std::chrono::milliseconds(1500)) << "a send waits about its time-out, not more";

  // If the late answer to the timed-out send were taken for this one, the result would read as
  // success instead of refused.
  StoreU32(view, 7);  // a bad kind: the module must answer "refused" to this message
  const TSendOutcome next = Transport.Send(window, message, atom, 2000);
  EXPECT_TRUE(next.Delivered);
  EXPECT_EQ(next.Result, TModuleEmulator::kRefused);
  // With the end marker back, the block is a valid empty batch again and succeeds.
  StoreU32(view, kEndKind);
  EXPECT_EQ(Transport.Send(window, message, atom, 2000).Result, kModuleSuccess);

  // Resources are released in the reverse order they were acquired.
  Transport.UnmapView(view);
  Transport.CloseMapping(mapping);
  Transport.DeleteAtom(atom);
  Transport.ReleaseWindow(window);
}

TEST_F(PosixServerThread, ServerRefusesClientsOfAnotherUser) {
  Server.SetExpectedPeerUidForTesting(geteuid() + 1);
  StartThread();
  std::uint32_t code = 0;
  EXPECT_FALSE(Link.Open(0, code));
  EXPECT_EQ(code, kCodeSendFailed);
  StopThread();
  // The counters are read after the join, so they are final; at least one refused peer and no
  // handled message show the refusal came before any work.
  EXPECT_GE(Server.RefusedPeers(), 1u);
  EXPECT_EQ(Server.HandledMessages(), 0u);
}

// Here the client checks the server's uid; a mismatch looks like no module at all and LastProblem
// names the reason.
TEST_F(PosixServerThread, ClientRefusesAServerOfAnotherUser) {
  StartThread();
  Transport.SetExpectedServerUidForTesting(geteuid() + 1);
  EXPECT_EQ(Link.Open(0), kCodeNoModule);
  EXPECT_NE(Transport.LastProblem().find("another user"), std::string::npos) << Transport.LastProblem();
}

// A raw connection to the server for hostile input.
class RawClient {
 public:
  explicit RawClient(const std::string& path) {
    Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy includes the terminating NUL, taken from the server's own socket path.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    Connected = connect(Fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // A five-second receive limit makes a silent server fail the test instead of hanging it.
    timeval wait{5, 0};
    setsockopt(Fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    // Every connection starts with the module's hello.
    std::uint8_t hello[posixlink::kHelloSize];
    // The hello is a 32-bit magic word followed by a 64-bit instance id at byte 4; MSG_WAITALL
    // waits until all of it has arrived.
    Greeted = Connected && recv(Fd, hello, sizeof hello, MSG_WAITALL) == static_cast<ssize_t>(sizeof hello) &&
              LoadU32(hello) == posixlink::kHelloMagic;
    if (Greeted) Instance = wire::LoadU64(hello + 4);
  }
  ~RawClient() { close(Fd); }
  // A frame is a 32-bit message id, a 32-bit name length, then the name; the length is sent as
  // given even when it disagrees with the name, which the hostile cases rely on.
  void SendFrame(std::uint32_t message, std::uint32_t nameLength, const std::string& name) {
    std::string frame(8, '\0');
    StoreU32(reinterpret_cast<std::uint8_t*>(frame.data()), message);
    StoreU32(reinterpret_cast<std::uint8_t*>(frame.data()) + 4, nameLength);
    frame += name;
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test binary.
    ASSERT_EQ(send(Fd, frame.data(), frame.size(), MSG_NOSIGNAL), static_cast<ssize_t>(frame.size()));
  }
  // The 32-bit answer, or nothing when the server closed the connection.
  std::optional<std::uint32_t> Answer() {
    std::uint8_t bytes[4];
    // Fewer than four bytes, from a closed connection or the receive time-out, count as no answer.
    if (recv(Fd, bytes, 4, MSG_WAITALL) != 4) return std::nullopt;
    return LoadU32(bytes);
  }
  int Fd = -1;
  bool Connected = false;
  bool Greeted = false;
  std::uint64_t Instance = 0;
};

TEST_F(PosixServerThread, HostileClientsAreAnsweredOrDroppedAndOthersStillServed) {
  StartThread();
  // The same id the transport registers for the message name.
  const std::uint32_t message = RegisteredMessageId(kMessageName);
  const std::string path = Server.GetSocketPath();
  {
    RawClient client(path);
    ASSERT_TRUE(client.Connected);
    ASSERT_TRUE(client.Greeted);
    EXPECT_EQ(client.Instance, Server.GetInstanceId());
    // A zero-length name ends the connection without an answer.
    client.SendFrame(message, 0, "");
    EXPECT_FALSE(client.Answer()) << "empty name: connection dropped";
  }
  {
    RawClient client(path);
    // A declared length of 100000 also ends the connection, although only 16 name bytes follow.
    client.SendFrame(message, 100000, "FsasmLib:IPC:1:1");
    EXPECT_FALSE(client.Answer()) << "oversized name: connection dropped";
  }
  {
    RawClient client(path);
    // A well-formed frame with a bad name is answered with refusal and the connection stays open,
    // so the next frames on the same client are still answered.
    client.SendFrame(message, 9, "/dev/shm!");
    EXPECT_EQ(client.Answer(), TModuleEmulator::kRefused) << "not a mapping name";
    client.SendFrame(message, 17, "FsasmLib:IPC:0:99");
    EXPECT_EQ(client.Answer(), TModuleEmulator::kRefused) << "no such mapping";
    // The right name under another message id is refused as well.
    client.SendFrame(message + 1, 17, "FsasmLib:IPC:0:99");
    EXPECT_EQ(client.Answer(), TModuleEmulator::kRefused) << "another message";

    // A block of the wrong size is not mapped (touching past its end would kill the server).
    const std::string small = "FsasmLib:IPC:0:5A11";
    // A 100-byte block is created under a valid mapping name, so only its size is wrong.
    const int fd = shm_open(posixlink::ShmName(small).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 100), 0);
    close(fd);
    client.SendFrame(message, static_cast<std::uint32_t>(small.size()), small);
    EXPECT_EQ(client.Answer(), TModuleEmulator::kRefused);
    shm_unlink(posixlink::ShmName(small).c_str());
  }
  // After all the hostile clients, an ordinary link still opens and exchanges.
  ASSERT_EQ(Link.Open(0), kCodeOk);
  std::uint32_t value = 0;
  ASSERT_TRUE(Link.Read(fsoffset::kModuleVersion, 4, &value));
  EXPECT_TRUE(Link.Process());
  EXPECT_EQ(value, Emulator.GetModuleVersion());
}

// --- A module that hangs, ends, or is replaced ---------------------------------------------------

class MisbehavingModule : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(Module.Start(error)) << error;
  }

  // One exchange on the link thread; its code.
  std::uint32_t Exchange() {
    // The code lives in a shared pointer, so the job on the link thread still writes to a live
    // object if Drain gives up first.
    auto code = std::make_shared<std::uint32_t>(99);
    Thread.Submit([code](TFSUIPC& client) {
      std::uint32_t version = 0;
      client.Read(fsoffset::kModuleVersion, 4, &version);
      client.Process(*code);
    });
    // Drain pumps posted work until the link thread has finished the job, or fails after 60 s.
    EXPECT_TRUE(Pump.Drain(Thread, std::chrono::seconds(60)));
    return *code;
  }

  std::uint32_t Open() {
    auto code = std::make_shared<std::uint32_t>(99);
    Thread.Submit([code](TFSUIPC& client) {
      // The link is dropped before each open, so calling Open again is how a test reaches a new
      // module.
      client.Drop();
      *code = client.Open(0);
    });
    EXPECT_TRUE(Pump.Drain(Thread, std::chrono::seconds(60)));
    return *code;
  }

  // Pump is declared before Thread, which takes its poster, and Thread is destroyed first.
  TempDir Dir;
  TModuleServerThread Module{Dir.Path};
  TPosixTransport Transport{Dir.Path};
  TLinkPump Pump;
  TLinkThread Thread{Transport, Pump.Poster()};
};

TEST_F(MisbehavingModule, AbandonFreesAnExchangeWaitingOnAHungModuleAndTheLinkRecovers) {
  ASSERT_EQ(Open(), kCodeOk);
  Module.Hang();
  auto code = std::make_shared<std::uint32_t>(99);
  const auto start = std::chrono::steady_clock::now();
  Thread.Submit([code](TFSUIPC& client) {
    std::uint32_t version = 0;
    client.Read(fsoffset::kModuleVersion, 4, &version);
    client.Process(*code);
  });
  // Overdue before it times out.
  while (!Thread.Health().Failing && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(Thread.Health().Failing);
  EXPECT_FALSE(Thread.Idle());
  // Abandon frees the exchange waiting on the hung module, so Drain can finish.
  Thread.Abandon();
  ASSERT_TRUE(Pump.Drain(Thread, std::chrono::seconds(10)));
  // Nine unanswered attempts would have taken about 19 s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // The abandoned exchange reports a failed send.
  EXPECT_EQ(*code, kCodeSendFailed);

  // Once the module answers again, the same link works and Failing clears.
  Module.Answer();
  EXPECT_EQ(Exchange(), kCodeOk) << "the same link answers again without opening it anew";
  EXPECT_FALSE(Thread.Health().Failing);
}

TEST_F(MisbehavingModule, AModuleThatEndedOrWasReplacedIsGoneUntilTheLinkIsOpenedAgain) {
  ASSERT_EQ(Open(), kCodeOk);
  // After the module ends, exchanges fail and Health reports the module gone.
  Module.Stop();
  EXPECT_EQ(Exchange(), kCodeSendFailed);
  EXPECT_TRUE(Thread.Health().ModuleGone);
  std::string error;
  ASSERT_TRUE(Module.Start(error)) << error;
  // A new module under the same name does not bring back the old window.
  EXPECT_EQ(Exchange(), kCodeSendFailed) << "the window stays gone with a new module there";
  EXPECT_TRUE(Thread.Health().ModuleGone);
  ASSERT_EQ(Open(), kCodeOk);
  EXPECT_EQ(Exchange(), kCodeOk);
  EXPECT_FALSE(Thread.Health().ModuleGone);

  // Replaced between two exchanges: the new module's hello gives it away.
  Module.Stop();
  ASSERT_TRUE(Module.Start(error)) << error;
  EXPECT_EQ(Exchange(), kCodeSendFailed);
  EXPECT_TRUE(Thread.Health().ModuleGone);
}

TEST_F(MisbehavingModule, AMessageWhoseClientStoppedWaitingIsNotRun) {
  const TTransportHandle window = Transport.FindModuleWindow("UIPCMAIN");
  ASSERT_NE(window, 0u);
  const std::string name = MappingName(static_cast<std::uint32_t>(getpid()), 0xFFFF0003);
  const std::uint16_t atom = Transport.AddAtom(name);
  TTransportHandle mapping = 0;
  ASSERT_EQ(Transport.CreateMapping(name, kBlockSize, mapping), TMappingStatus::Created);
  std::uint8_t* view = Transport.MapView(mapping);
  ASSERT_NE(view, nullptr);
  // One write of 4 bytes at the remove-aircraft id.
  StoreU32(view, kWriteKind);
  StoreU32(view + 4, fsoffset::kRemoveAircraftId);
  StoreU32(view + 8, 4);
  StoreU32(view + 12, 0xDEADBEEF);
  StoreU32(view + 16, kEndKind);
  const std::uint32_t message = Transport.RegisterMessage(kMessageName);

  Module.Hang();
  // A 200 ms send to the hung module is not delivered.
  EXPECT_FALSE(Transport.Send(window, message, atom, 200).Delivered);
  Module.Answer();
  // The module is given 300 ms to work through what it had queued; batches starts at 1, so it only
  // reads 0 if BatchCount really is 0.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::uint64_t batches = 1;
  Module.WithEmulator([&](TModuleEmulator& emulator) { batches = emulator.BatchCount(); });
  EXPECT_EQ(batches, 0u) << "the request the client gave up on was not run";

  // Sent again with a long time-out, the batch runs exactly once and the value is written.
  EXPECT_TRUE(Transport.Send(window, message, atom, 5000).Delivered);
  Module.WithEmulator([&](TModuleEmulator& emulator) {
    EXPECT_EQ(emulator.BatchCount(), 1u);
    EXPECT_EQ(emulator.Get<std::uint32_t>(fsoffset::kRemoveAircraftId), 0xDEADBEEFu);
  });
  Transport.UnmapView(view);
  Transport.CloseMapping(mapping);
  Transport.DeleteAtom(atom);
  Transport.ReleaseWindow(window);
}

// --- The server loop, driven step by step ------------------------------------------------------------

TEST(PosixModuleServer, LoopRunsTicksWatchesAndStopsOnRequest) {
  TempDir dir;
  TModuleEmulator emulator;
  TPosixModuleServer server(emulator, dir.Path);
  // RunOnce reports false before Start.
  EXPECT_FALSE(server.RunOnce(0)) << "not started";
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;

  int ticks = 0;
  // A tick every 10 ms; each RunOnce waits up to 1000 ms and returns true while running, until
  // three ticks or 5 s.
  server.SetTick(10, [&] { ++ticks; });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (ticks < 3 && std::chrono::steady_clock::now() < until)
    ASSERT_TRUE(server.RunOnce(1000));
  EXPECT_GE(ticks, 3);
  // A zero interval with no callback turns the tick off before the watch part.
  server.SetTick(0, nullptr);

  int input[2];
  ASSERT_EQ(pipe(input), 0);
  std::string seen;
  server.WatchReadable(input[0], [&] {
    char buffer[16];
    const ssize_t n = read(input[0], buffer, sizeof buffer);
    if (n > 0) seen.append(buffer, static_cast<std::size_t>(n));
  });
  // The two bytes make the pipe readable, and one RunOnce runs the callback that reads them.
  ASSERT_EQ(write(input[1], "q\n", 2), 2);
  EXPECT_TRUE(server.RunOnce(1000));
  EXPECT_EQ(seen, "q\n");
  // The pipe end is unwatched before it is closed, so the loop is not left holding a closed
  // descriptor.
  server.Unwatch(input[0]);
  close(input[0]);
  close(input[1]);

  server.RequestStop();
  // After RequestStop, RunOnce returns false.
  EXPECT_FALSE(server.RunOnce(1000));
  server.Stop();
  EXPECT_FALSE(server.IsRunning());
  struct stat info {};
  // lstat does not follow links, so it checks the socket file itself is gone after Stop.
  EXPECT_NE(lstat((dir.Path + "/UIPCMAIN").c_str(), &info), 0) << "socket removed";
}

TEST(PosixModuleServer, ReplacesAStaleSocketButNotALiveServer) {
  TempDir dir;
  const std::string path = dir.Path + "/UIPCMAIN";
  {
    // What a killed server leaves: a socket file nobody listens on.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Bound but never listening, then closed: connecting to this file fails, which marks it stale.
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);
  }
  TModuleEmulator emulator;
  TPosixModuleServer server(emulator, dir.Path);
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  TPosixModuleServer second(emulator, dir.Path);
  // A second server on the same directory is refused while the first is live, and the first keeps
  // running.
  EXPECT_FALSE(second.Start(error));
  EXPECT_NE(error.find("already"), std::string::npos) << error;
  EXPECT_TRUE(server.IsRunning());

  TModuleEmulator noWindow;
  // A module whose window class is set to empty cannot start a server.
  noWindow.SetWindowClass("");
  TPosixModuleServer third(noWindow, dir.Path);
  EXPECT_FALSE(third.Start(error));
}

}  // namespace
}  // namespace corvandel
