// The first open attempts of a process number their mappings 1 and 2. Runs in a process of its own.

#include <gtest/gtest.h>

#include "simlink/FSUIPCProtocol.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TLoopbackTransport.h"
#include "simlink/TModuleEmulator.h"

namespace corvandel {
namespace {

TEST(MappingSequence, FirstTwoAttemptsOfTheProcessUseOneAndTwo) {
  ASSERT_EQ(TFSUIPC::MappingSequence(), 0u) << "this test needs a fresh process";
  TModuleEmulator emulator;
  TLoopbackTransport transport(emulator);
  TFSUIPC link(transport);
  emulator.SetSimulatorVersionWord(0xFADE0009);
  EXPECT_EQ(link.Open(7), fsuipc::kCodeWrongSimulatorVersion);
  EXPECT_EQ(link.GetMappingName(), "FsasmLib:IPC:C0DE:1");
  EXPECT_EQ(link.Open(9), fsuipc::kCodeOk);
  EXPECT_EQ(link.GetMappingName(), "FsasmLib:IPC:C0DE:2");
  EXPECT_EQ(transport.CreatedMappingNames(),
            (std::vector<std::string>{"FsasmLib:IPC:C0DE:1", "FsasmLib:IPC:C0DE:2"}));
}

}  // namespace
}  // namespace corvandel
