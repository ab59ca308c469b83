// The built module UpdZorvik.ext on Windows: loaded through LoadLibraryW and
// GetProcAddress by the reference host, with every BSTR allocated and freed by the
// system's oleaut32 on both sides.
#include <gtest/gtest.h>

#include <functional>

#include "host/core/HostMenuItem.h"
#include "host/HostTestUtil.h"
#include "host/core/ModuleLoader.h"
#include "platform/OleAuto.h"

namespace {

// Loaded through LoadLibraryW by the reference host.
const UString kModule = U(ZORVIK_BIN_DIR "/UpdZorvik.ext");
constexpr char16_t kCaption[] = u"Update Callbook with Zorvik data";

struct ModuleLoad : THostFixture {
  int liveItemsBefore = THostMenuItem::LiveCount();
  // The loader is built but not started, so each test decides between Start and a direct call of
  // the entry.
  std::unique_ptr<TModuleLoader> module = std::make_unique<TModuleLoader>(kModule, &host->Menus);
};

TEST_F(ModuleLoad, StartsDescribesItselfAndRegistersItsItem) {
  ASSERT_EQ(module->Start(host.get()), S_OK);
  IPlugin* p = module->Plugin();
  GUID id{};
  BStr s;
  std::int32_t category = 0;
  ASSERT_EQ(p->GetID(&id), S_OK);
  EXPECT_EQ(GUIDToString(id), "{2495F41E-7FFE-43CB-9347-0A44F6BE6B0E}");
  // Strings the module allocates are freed here, by the same system allocator.
  ASSERT_EQ(p->GetName(s.Put()), S_OK);
  EXPECT_EQ(s.Text(), kCaption);
  ASSERT_EQ(p->GetVersionText(s.Put()), S_OK);
  EXPECT_EQ(s.Text(), u"1.04.019 (1905)");
  ASSERT_EQ(p->GetCategory(&category), S_OK);
  EXPECT_EQ(category, 2);

  ASSERT_EQ(host->Menus.Items().size(), 1u);
  // Only one item may exist, which the size check just above guarantees.
  const THostMenuItem& item = *host->Menus.Items().at(0).Get();
  EXPECT_EQ(item.Caption(), kCaption);
  // Only the start of the hint is checked here.
  EXPECT_EQ(item.Hint().rfind(u"Refresh internal Callbook - use updates from Zorvik (", 0), 0u);
  EXPECT_TRUE(item.HasReceiver());
}

TEST_F(ModuleLoad, NotifyDestroyAndDoneGiveEverythingBack) {
  ASSERT_EQ(module->Start(host.get()), S_OK);
  // The first teardown must delete the item, and the second, below, must change nothing.
  ASSERT_EQ(module->NotifyDestroy(), S_OK);
  EXPECT_TRUE(host->Menus.Items().empty()) << "the item was not deleted";
  EXPECT_EQ(module->NotifyDestroy(), S_OK) << "a second teardown must do nothing";
  BStr name;
  EXPECT_EQ(module->Plugin()->GetName(name.Put()), S_OK) << "the plug-in still answers after the teardown";
  // Unload(false) calls the done export, after which no host reference may remain.
  EXPECT_EQ(module->Unload(false), S_OK) << "the done export";
  EXPECT_EQ(host->OutstandingRefs(), 0);
  EXPECT_EQ(THostMenuItem::LiveCount(), liveItemsBefore);
}

// Each case runs on a new host from MakeHost, so one case's faults never reach the next or the
// fixture's host.
TEST_F(ModuleLoad, RefusedHostsGetUnexpectedAndNothingIsLeft) {
  struct Case {
    const char* name;
    std::function<void(THostFaults&)> set;
  } cases[] = {
      {"host too old", [](THostFaults& f) { f.Version = 104018; }},
      {"no callbook service", [](THostFaults& f) { f.Withhold("IHostServer"); }},
      {"no window service", [](THostFaults& f) { f.Withhold("IApplicationWindows"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<THostCore> core = MakeHost();
    c.set(core->Faults);
    TModuleLoader loader(kModule, &core->Menus);
    // A refused host gets E_UNEXPECTED from Start, and the loader ends with no plug-in.
    EXPECT_EQ(loader.Start(core.get()), E_UNEXPECTED);
    EXPECT_EQ(loader.Plugin(), nullptr);
    EXPECT_TRUE(core->Menus.Items().empty());
    // Unload must still succeed after a refused start, and leave no reference behind.
    EXPECT_EQ(loader.Unload(), S_OK);
    EXPECT_EQ(core->OutstandingRefs(), 0);
  }
}

TEST_F(ModuleLoad, NullResultAddressIsRefusedBeforeAnythingIsCreated) {
  // A null result address is refused before the host is asked for anything, so GetVersion is never
  // called.
  EXPECT_EQ(module->Entry()(host.get(), nullptr), E_POINTER);
  EXPECT_EQ(host->Faults.Calls("GetVersion"), 0);
  EXPECT_TRUE(host->Menus.Items().empty());
}

}  // namespace
