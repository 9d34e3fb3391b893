// The plug-in's face towards the host: the five exports, the information
// record, the callback table and the call table handshake.
#include <cstring>

#include "validator/checks/check_registry.h"
#include "validator/checks/plugin_fixture.h"

namespace validator::checks {

// The stand-in host; the fixtures the checks share with the host's own
// tests are in this namespace.
using namespace standin;

namespace {

using namespace vantorel::slots;  // the slot numbers by name

using vantorel::HostCallTable;
using vantorel::MakeTag;
using vantorel::PluginCallbacks;
using vantorel::PluginInfo;

VANTOREL_CHECK_F(
    Behaviour, LoadedPluginTest, SdkVersionIs200WheneverAsked,
    "DLLGetSDKVersion answers 200 before DLLInitPrivate, between it and DLLInit, and after") {
  EXPECT_EQ(host.GetSdkVersion(), 200);
  host.InitPrivate(StandInHost::kReferenceNumber);
  EXPECT_EQ(host.GetSdkVersion(), 200);
  host.Init(StandInHost::kInitValue);
  EXPECT_EQ(host.GetSdkVersion(), 200);
  EXPECT_TRUE(host.SlotCalls(kRegisterWindowKind).size() == 1) << Describe(host.SlotCalls());
}

VANTOREL_CHECK_F(Behaviour, LoadedPluginTest,
                 ReferenceNumberIsZeroUntilInitPrivateThenTheLastOneGiven,
                 "DLLGetReferenceNumber answers 0 until DLLInitPrivate, then the number last "
                 "given, with no host call") {
  EXPECT_EQ(host.GetReferenceNumber(), 0);
  EXPECT_EQ(host.InitPrivate(1234), 1234);
  EXPECT_EQ(host.GetReferenceNumber(), 1234);
  EXPECT_EQ(host.InitPrivate(-7), -7);
  EXPECT_EQ(host.GetReferenceNumber(), -7);
  EXPECT_TRUE(host.SlotCalls().empty()) << Describe(host.SlotCalls());
}

// A call table whose RegisterWindowKind counts its calls, to tell which table the plug-in
// kept.
int secondTableCalls = 0;
void VANTOREL_CDECL CountingSlot5(std::uint32_t, vantorel::Tag, vantorel::Tag) {
  ++secondTableCalls;
}

VANTOREL_CHECK_F(
    Behaviour, LoadedPluginTest, SecondInitPrivateReplacesTheWholeTableCopy,
    "a second DLLInitPrivate replaces the copy of the call table and the reference number") {
  host.InitPrivate(1);
  HostCallTable second = host.table();
  second.slot[5] = reinterpret_cast<vantorel::HostSlot>(&CountingSlot5);
  secondTableCalls = 0;
  host.InitPrivate(2, second);
  host.Init(StandInHost::kInitValue);
  EXPECT_EQ(secondTableCalls, 1);
  EXPECT_TRUE(host.SlotCalls().empty()) << "the first table was called:\n"
                                        << Describe(host.SlotCalls());
  EXPECT_EQ(host.GetReferenceNumber(), 2);
}

VANTOREL_CHECK_F(Behaviour, LoadedPluginTest, TableIsCopiedSoLaterHostChangesDoNotReachThePlugin,
                 "DLLInitPrivate copies the call table: the host's changes to its own afterwards "
                 "reach no call") {
  host.InitPrivate(StandInHost::kReferenceNumber);
  vantorel::HostSlot original = host.table().slot[5];
  host.SetSlot(5, reinterpret_cast<vantorel::HostSlot>(&CountingSlot5));
  secondTableCalls = 0;
  host.Init(StandInHost::kInitValue);
  host.SetSlot(5, original);
  EXPECT_EQ(secondTableCalls, 0);
  EXPECT_EQ(host.SlotCalls(kRegisterWindowKind).size(), 1u) << Describe(host.SlotCalls());
}

VANTOREL_CHECK_F(Behaviour, LoadedPluginTest, InitFillsTheSixInfoFieldsAndNothingElse,
                 "DLLInit answers 1 and fills the information record's five texts and number, "
                 "leaving every other byte the host's") {
  host.InitPrivate(StandInHost::kReferenceNumber);
  EXPECT_EQ(host.Init(StandInHost::kInitValue), 1);

  const PluginInfo& info = host.info();
  EXPECT_STREQ(info.name, "Vantorel");
  EXPECT_STREQ(info.version, "1.00, 15/08/03 2000Z");
  EXPECT_GT(std::strlen(info.copyright), 0u);
  EXPECT_GT(std::strlen(info.author), 0u);
  EXPECT_NE(std::strchr(info.email, '@'), nullptr) << info.email;
  EXPECT_EQ(info.number, 100);

  // Every byte past a text's terminator, and past the record, is the host's.
  const std::uint8_t* bytes = host.infoBytes();
  const char* fields[] = {info.name, info.copyright, info.author, info.version, info.email};
  std::size_t written[StandInHost::kInfoBytes] = {};
  for (int f = 0; f < 5; ++f) {
    std::size_t start = std::size_t(f) * vantorel::kPluginInfoTextSize;
    std::size_t length = std::strlen(fields[f]) + 1;
    ASSERT_LE(length, vantorel::kPluginInfoTextSize);
    for (std::size_t i = 0; i < length; ++i) written[start + i] = 1;
  }
  for (std::size_t i = 0; i < 4; ++i) written[offsetof(PluginInfo, number) + i] = 1;
  for (std::size_t i = 0; i < StandInHost::kInfoBytes; ++i) {
    if (!written[i]) {
      EXPECT_EQ(bytes[i], StandInHost::HostInfoByte(i)) << "host byte at offset " << i;
    }
  }
}

VANTOREL_CHECK_F(Behaviour, LoadedPluginTest, InitInstallsTheEightHandlersAndLeavesTheHostsEntries,
                 "DLLInit installs the eight handlers (entries 0, 1, 2, 4, 6, 46, 50, 51) and "
                 "changes no other entry") {
  host.InitPrivate(StandInHost::kReferenceNumber);
  host.Init(StandInHost::kInitValue);

  const auto* entries = reinterpret_cast<const vantorel::HostCallbackEntry*>(&host.callbacks());
  const std::size_t installed[] = {0, 1, 2, 4, 6, 46, 50, 51};
  for (std::size_t i = 0; i < vantorel::kPluginCallbackEntries + 12; ++i) {
    bool isPlugins =
        std::find(std::begin(installed), std::end(installed), i) != std::end(installed);
    if (isPlugins) {
      EXPECT_NE(entries[i], StandInHost::HostCallbackValue(i)) << "entry " << i << " not installed";
      EXPECT_NE(entries[i], nullptr) << "entry " << i;
    } else {
      EXPECT_EQ(entries[i], StandInHost::HostCallbackValue(i)) << "host entry " << i << " changed";
    }
  }
}

VANTOREL_CHECK_F(
    Behaviour, LoadedPluginTest, InitMakesOneHostCallSlot5WithTheHostValueViewAndGldw,
    "DLLInit's one host call is slot 5, with DLLInit's third argument, \"view\" and \"gldw\"") {
  host.InitPrivate(StandInHost::kReferenceNumber);
  host.Init(0xDEADBEEF);
  std::vector<HostEvent> calls = host.SlotCalls();
  ASSERT_EQ(calls.size(), 1u) << Describe(calls);
  EXPECT_EQ(calls[0].number, kRegisterWindowKind);
  ASSERT_EQ(calls[0].args.size(), 3u);
  EXPECT_EQ(calls[0].args[0], Arg::Integer(0xDEADBEEF));
  EXPECT_EQ(calls[0].args[1], Arg::OfTag(vantorel::kViewKindTag));
  EXPECT_EQ(calls[0].args[2], Arg::OfTag(MakeTag("gldw")));
}

VANTOREL_CHECK_F(
    Behaviour, PluginTest, ForwardObjectWordHandsTheFirstWordToSlot250,
    "ForwardObjectWord hands the object's first word to slot 250 and leaves the object as it was") {
  std::uint32_t object[4] = {0x12345678, 0xAAAAAAAA, 0xBBBBBBBB, 0xCCCCCCCC};
  host.ForwardObjectWord(object);
  std::vector<HostEvent> calls = host.SlotCalls();
  ASSERT_EQ(calls.size(), 1u) << Describe(calls);
  EXPECT_EQ(calls[0].number, kTakeObjectWord);
  EXPECT_EQ(calls[0].args, std::vector<Arg>{Arg::Integer(0x12345678)});
  EXPECT_EQ(object[0], 0x12345678u);
  EXPECT_EQ(object[1], 0xAAAAAAAAu);
}

VANTOREL_CHECK_F(Behaviour, PluginTest, ForwardObjectWordIgnoresANullObject,
                 "ForwardObjectWord with a null object makes no host call") {
  host.ForwardObjectWord(nullptr);
  EXPECT_TRUE(host.SlotCalls().empty()) << Describe(host.SlotCalls());
}

VANTOREL_CHECK_F(Behaviour, PluginTest, KillAndUnloadMakeNoHostCall,
                 "DLLKill and the unload make no host call") {
  host.Kill();
  host.Unload();
  EXPECT_TRUE(host.SlotCalls().empty()) << Describe(host.SlotCalls());
}

VANTOREL_CHECK_F(Behaviour, LoadedPluginTest, EveryLoadStartsFromTheLibrarysLoadState,
                 "a load after an unload starts afresh: the reference number is 0 again") {
  host.InitPrivate(99);
  host.Init(StandInHost::kInitValue);
  host.Unload();
  host.Load(PluginPath());
  EXPECT_EQ(host.GetReferenceNumber(), 0) << "a global kept its value across an unload";
}

}  // namespace
}  // namespace validator::checks
