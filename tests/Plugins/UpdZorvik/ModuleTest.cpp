// The built module UpdZorvik.ext, loaded into the real host.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "host/HostTestUtil.h"
#include "host/core/ModuleLoader.h"
#include "support/Helpers.h"

namespace {

// The built module, loaded into the real host by every fixture test below.
const char* const kModule = ZORVIK_BIN_DIR "/UpdZorvik.ext";
constexpr HRESULT kEBaseException = HResultFromCode(0x80047031u);
// The code a click must fail with when the host withholds its kernel service.
constexpr HRESULT kEUnsupportedCore = HResultFromCode(0x80046559u);
// One text used both as the plug-in's name and as its menu item's caption.
constexpr char16_t kCaption[] = u"Update Callbook with Zorvik data";

// nm lists the defined dynamic symbols, and the set must be exactly the two entry names.
TEST(ModuleExports, OnlyTheTwoEntryNamesAreExported) {
  std::string cmd = std::string("nm -D --defined-only ") + kModule;
  std::FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::set<std::string> names;
  char line[4096];
  while (std::fgets(line, sizeof line, p)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    // The name is the last field of each line. A line with no space is taken whole, because npos +
    // 1 is 0.
    names.insert(s.substr(s.rfind(' ') + 1));
  }
  // A nonzero status means nm itself failed, for example when the module is missing.
  ASSERT_EQ(::pclose(p), 0);
  EXPECT_EQ(names, (std::set<std::string>{"983BEDA12B2347028D99FF042C551640",
                                          "983BEDA12B2347028D99FF042C551640_done"}));
}

struct ModuleTest : THostFixture {
  // Read before the loader below is built, since members are initialized in order, so
  // ExpectEverythingGivenBack compares against the count from before the module.
  int liveItemsBefore = THostMenuItem::LiveCount();
  // The loader is built but not started. Each test starts it through Start, or calls the entry
  // directly through Entry.
  std::unique_ptr<TModuleLoader> module = std::make_unique<TModuleLoader>(U(kModule), &host->Menus);

  THostMenuItem& OnlyItem() {
    // This is EXPECT, not ASSERT, so an empty list makes at() below throw instead of reading past
    // the end.
    EXPECT_EQ(host->Menus.Items().size(), 1u);
    return *host->Menus.Items().at(0).Get();
  }
  // Nothing of the host is held any more and no item is left alive.
  void ExpectEverythingGivenBack() {
    EXPECT_EQ(host->OutstandingRefs(), 0);
    for (std::int32_t refs : {host->Refs(), host->Kernel.Refs(), host->Server.Refs(), host->Windows.Refs(),
                              host->Menus.Refs(), host->Icons.Refs()})
      EXPECT_EQ(refs, 0);
    EXPECT_EQ(THostMenuItem::LiveCount(), liveItemsBefore);
  }
};

// Start runs the entry against the fixture host. The checks that follow cover the plug-in's
// answers and the one menu item it registered.
TEST_F(ModuleTest, StartsOnTheCurrentHostAndDescribesItself) {
  ASSERT_EQ(module->Start(host.get()), S_OK);
  IPlugin* p = module->Plugin();
  GUID id{};
  BStr s;
  std::int32_t category = 0;
  ASSERT_EQ(p->GetID(&id), S_OK);
  EXPECT_EQ(GUIDToString(id), "{2495F41E-7FFE-43CB-9347-0A44F6BE6B0E}");
  ASSERT_EQ(p->GetName(s.Put()), S_OK);
  EXPECT_EQ(s.Text(), kCaption);
  ASSERT_EQ(p->GetVersionText(s.Put()), S_OK);
  EXPECT_EQ(s.Text(), u"1.04.019 (1905)");
  ASSERT_EQ(p->GetCategory(&category), S_OK);
  // The plug-in's category must match the item's category checked below.
  EXPECT_EQ(category, 2);

  THostMenuItem& item = OnlyItem();
  EXPECT_EQ(item.Caption(), kCaption);
  EXPECT_EQ(item.Hint(), u"Refresh internal Callbook - use updates from Zorvik (http://www.zorvik.example)");
  EXPECT_EQ(item.Category(), 2);
  EXPECT_EQ(item.Flag(), 0);
  EXPECT_TRUE(item.Enabled());
  // The item must carry a click receiver, which the click tests below rely on.
  EXPECT_TRUE(item.HasReceiver());
}

TEST_F(ModuleTest, NullResultAddressIsRefusedBeforeAnythingIsCreated) {
  // The entry is called directly with a null result address. It must answer E_POINTER without even
  // asking the host's version.
  EXPECT_EQ(module->Entry()(host.get(), nullptr), E_POINTER);
  EXPECT_EQ(host->Faults.Calls("GetVersion"), 0);
  EXPECT_TRUE(host->Menus.Items().empty());
  ExpectEverythingGivenBack();
}

// A host the plug-in must refuse: the entry fails with E_UNEXPECTED and no error
// information, writes nothing and leaves the menu and every reference as they were.
struct TRefusal {
  // Also the name the test takes.
  const char* name;
  std::int32_t version = DefaultHostVersion;
  // The name of a host interface the host refuses to hand out.
  const char* withheld = nullptr;
  const char* failingMethod = nullptr;
  // Which call of failingMethod fails: 1 is the first in the run.
  int nth = 1;
};

class ModuleRefusal : public ModuleTest, public ::testing::WithParamInterface<TRefusal> {};

TEST_P(ModuleRefusal, EntryFailsAndLeavesTheHostAsItWas) {
  const TRefusal& r = GetParam();
  host->Faults.Version = r.version;
  if (r.withheld) host->Faults.Withhold(r.withheld);
  if (r.failingMethod) host->Faults.FailCall({r.failingMethod, r.nth, E_FAIL, kHostErrorSource, u"refused"});
  // A nonnull value is set first, so the check below proves the failed entry clears the result.
  IPlugin* raw = reinterpret_cast<IPlugin*>(0x1);
  EXPECT_EQ(module->Entry()(host.get(), &raw), E_UNEXPECTED);
  EXPECT_EQ(raw, nullptr);
  IErrorInfo* info = nullptr;
  // S_FALSE means no error information is left set on the thread.
  EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
  EXPECT_TRUE(host->Menus.Items().empty());
  EXPECT_TRUE(host->Kernel.Messages.empty());
  // The kernel's log file, when it has one, must have nothing written to it.
  EXPECT_EQ(ReadFile(host->Kernel.LogPath().empty() ? "" : UStringToUtf8(host->Kernel.LogPath())), "");
  ExpectEverythingGivenBack();
}

// A host version of 104018 and one of -1 are both refused. The two SetCaption cases fail its first
// and second call in the same run.
INSTANTIATE_TEST_SUITE_P(
    Hosts, ModuleRefusal,
    ::testing::Values(TRefusal{"Version104018", 104018}, TRefusal{"NegativeVersion", -1},
                      TRefusal{"NoHostServer", DefaultHostVersion, "IHostServer"},
                      TRefusal{"NoApplicationWindows", DefaultHostVersion, "IApplicationWindows"},
                      TRefusal{"NoMenuManager", DefaultHostVersion, "IMenuManager"},
                      TRefusal{"GetVersionFails", DefaultHostVersion, nullptr, "GetVersion"},
                      TRefusal{"GetApplicationHandleFails", DefaultHostVersion, nullptr, "GetApplicationHandle"},
                      TRefusal{"AddMenuItemFails", DefaultHostVersion, nullptr, "AddMenuItem"},
                      TRefusal{"FirstSetCaptionFails", DefaultHostVersion, nullptr, "SetCaption", 1},
                      TRefusal{"PluginSetCaptionFails", DefaultHostVersion, nullptr, "SetCaption", 2},
                      TRefusal{"SetHintFails", DefaultHostVersion, nullptr, "SetHint", 2},
                      TRefusal{"SetOnClickFails", DefaultHostVersion, nullptr, "SetOnClick"}),
    [](const auto& info) { return std::string(info.param.name); });

// The counters add up over clicks, so click n expects n GetEnabled calls and n modal dialogs
// started and finished.
TEST_F(ModuleTest, EachClickShowsOneModalDialog) {
  ASSERT_EQ(module->Start(host.get()), S_OK);
  THostMenuItem& item = OnlyItem();
  for (int click = 1; click <= 2; ++click) {
    EXPECT_EQ(item.Click().Code, S_OK);
    EXPECT_EQ(host->Faults.Calls("GetEnabled"), click);
    EXPECT_EQ(host->Windows.ModalStarts, click);
    EXPECT_EQ(host->Windows.ModalFinishes, click);
  }
}

TEST_F(ModuleTest, FailingSettingsPathFailsTheClickBeforeAnyDialogShows) {
  ASSERT_EQ(module->Start(host.get()), S_OK);
  // Only the first GetValue fails, so the second click below runs normally.
  host->Faults.FailCall({"GetValue", 1, E_ACCESSDENIED, kHostErrorSource, u"no settings"});
  TCallError e = OnlyItem().Click();
  EXPECT_EQ(e.Code, E_ACCESSDENIED);
  // The error reaches the host under the item's source, with the host's code and description
  // passed through.
  EXPECT_EQ(e.Source, u"pluginsystem.TPluginMenuItem");
  EXPECT_EQ(e.Description, u"no settings");
  EXPECT_EQ(host->Windows.ModalStarts, 0);
  EXPECT_EQ(OnlyItem().Click().Code, S_OK) << "the item stays usable";
}

TEST_F(ModuleTest, WithoutHostKernelTheItemIsRegisteredButAClickFails) {
  // A missing kernel does not stop Start. The failure only shows up on each click.
  host->Faults.Withhold("IHostKernel");
  ASSERT_EQ(module->Start(host.get()), S_OK);
  THostMenuItem& item = OnlyItem();
  for (int click = 0; click < 2; ++click) {
    TCallError e = item.Click();
    EXPECT_EQ(e.Code, kEUnsupportedCore);
    EXPECT_EQ(e.Source, u"pluginsystem.TPluginMenuItem");
    EXPECT_NE(e.Description.find(u"kernel"), UString::npos);
  }
  EXPECT_EQ(host->Windows.ModalStarts, 0);
  // Unload(true) must still give back every reference after clicks that failed.
  EXPECT_EQ(module->Unload(true), S_OK);
  ExpectEverythingGivenBack();
}

TEST_F(ModuleTest, DisabledItemCallsNoHandler) {
  ASSERT_EQ(module->Start(host.get()), S_OK);
  THostMenuItem& item = OnlyItem();
  item.SetEnabledByHost(false);
  EXPECT_EQ(item.Click().Code, S_OK);
  // A disabled item still asks GetEnabled once per click, and the click still reports success.
  EXPECT_EQ(host->Faults.Calls("GetEnabled"), 1);
}

TEST_F(ModuleTest, FailingGetEnabledComesBackWithTheHostsCodeAndDescription) {
  ASSERT_EQ(module->Start(host.get()), S_OK);
  host->Faults.FailCall({"GetEnabled", 1, E_ACCESSDENIED, kHostErrorSource, u"menu is locked"});
  TCallError e = OnlyItem().Click();
  EXPECT_EQ(e.Code, E_ACCESSDENIED);
  EXPECT_EQ(e.Source, u"pluginsystem.TPluginMenuItem");
  EXPECT_EQ(e.Description, u"menu is locked");
  // The failure was set for the first GetEnabled call only, so the next click succeeds.
  EXPECT_EQ(OnlyItem().Click().Code, S_OK);
}

// Either teardown order deletes the item once and gives every host reference back once.
struct TTeardown {
  const char* name;
  // How many NotifyDestroy calls come before the final Unload. 0 leaves the whole teardown to the
  // release.
  int notifyDestroyCalls;
};

class ModuleTeardown : public ModuleTest, public ::testing::WithParamInterface<TTeardown> {};

TEST_P(ModuleTeardown, DeletesTheItemOnceAndReleasesEveryReferenceOnce) {
  ASSERT_EQ(module->Start(host.get()), S_OK);
  EXPECT_GT(host->OutstandingRefs(), 0);
  // Each NotifyDestroy, the first or a repeat, must leave no item and no host reference.
  for (int i = 0; i < GetParam().notifyDestroyCalls; ++i) {
    ASSERT_EQ(module->NotifyDestroy(), S_OK);
    EXPECT_TRUE(host->Menus.Items().empty());
    EXPECT_EQ(host->OutstandingRefs(), 0);
    // The plug-in still answers after letting go of the host.
    BStr name;
    EXPECT_EQ(module->Plugin()->GetName(name.Put()), S_OK);
    EXPECT_EQ(name.Text(), kCaption);
  }
  EXPECT_EQ(module->Unload(false), S_OK);
  // However many NotifyDestroy calls came before, the host saw exactly one deletion.
  EXPECT_EQ(host->Menus.Deletions(), 1);
  ExpectEverythingGivenBack();
}

INSTANTIATE_TEST_SUITE_P(Orders, ModuleTeardown,
                         ::testing::Values(TTeardown{"LastReleaseAlone", 0}, TTeardown{"NotifyDestroyThenRelease", 1},
                                           TTeardown{"NotifyDestroyTwiceThenRelease", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModuleTest, RefusedItemDeletionIsReportedButReferencesStillGo) {
  ASSERT_EQ(module->Start(host.get()), S_OK);
  host->Faults.FailCall({"DeleteMenuItem", 1, E_FAIL, kHostErrorSource, u"menu is busy"});
  HRESULT hr = module->NotifyDestroy();
  // NotifyDestroy returns the failure with error information under the plug-in's own source, not
  // the item's.
  TCallError e = TakeCallError(hr);
  EXPECT_EQ(e.Code, E_FAIL);
  EXPECT_EQ(e.Source, u"pluginsystem.TPlugin");
  EXPECT_EQ(e.Description, u"menu is busy");
  // References go even though the deletion failed.
  EXPECT_EQ(host->OutstandingRefs(), 0);
  EXPECT_EQ(module->NotifyDestroy(), S_OK);
  // The item the host kept can still be chosen safely: no handler runs any more.
  EXPECT_EQ(host->Menus.Items().at(0)->Click().Code, S_OK);
  EXPECT_EQ(module->Unload(false), S_OK);
  // The item the host kept is gone after Unload.
  EXPECT_TRUE(host->Menus.Items().empty());
}

}  // namespace
