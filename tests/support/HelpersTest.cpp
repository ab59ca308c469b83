/*
 * Tests SafeCall, which turns an exception escaping a plug-in call into a failure code plus the
 * thread's error information, and the way back, ExceptionFromErrorCode and CheckSafeCallResult,
 * which rebuild an exception from a code and that information. TakeErrorInfo and SetHostErrorInfo
 * read and stage the per-thread information through GetErrorInfo and SetErrorInfo, as a host on
 * the other side of a call would. The SafeCallErrors fixture clears that information before and
 * after each test and holds one TProbe, whose class name appears in the source of every outgoing
 * error. Table-driven cases check code, class, message, GUID and help fields in both directions
 * and over a full round trip.
 */
#include "support/Helpers.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The object SafeCall reports as failing; only its class name is read.
class TProbe : public TCheckedInterfacedObject {
 public:
  UString ClassName() const override { return u"TProbe"; }
};

// What the thread's error information held after an exception went out.
struct SeenErrorInfo {
  bool present = false;
  UString source, description, helpFile;
  GUID guid{};
  OleDWord helpContext = 0;
};

// Returns present false for any result but S_OK, including S_FALSE when nothing is set; Attach
// takes over the reference GetErrorInfo hands out, and GetErrorInfo also empties the thread's
// slot.
SeenErrorInfo TakeErrorInfo() {
  SeenErrorInfo seen;
  IErrorInfo* raw = nullptr;
  if (GetErrorInfo(0, &raw) != S_OK) return seen;
  auto info = ComPtr<IErrorInfo>::Attach(raw);
  seen.present = true;
  // One BStr is reused: each getter fills it through Put, and its text is copied out before the
  // next getter.
  BStr s;
  info->GetSource(s.Put());
  seen.source = s.Text();
  info->GetDescription(s.Put());
  seen.description = s.Text();
  info->GetHelpFile(s.Put());
  seen.helpFile = s.Text();
  info->GetGUID(&seen.guid);
  info->GetHelpContext(&seen.helpContext);
  return seen;
}

// Hands error information to the thread as a host would before failing a call.
void SetHostErrorInfo(UStringView description, UStringView source = u"host", std::uint32_t helpContext = 0,
                      UStringView helpFile = u"") {
  // ASSERT_ in a void function only returns from it, so a failed create leaves the caller running
  // with no information staged.
  ComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(CreateErrorInfo(create.Put()), S_OK);
  create->SetDescription(OleStr(UString(description)));
  create->SetSource(OleStr(UString(source)));
  create->SetHelpFile(OleStr(UString(helpFile)));
  create->SetHelpContext(helpContext);
  // SetErrorInfo takes an IErrorInfo, so the creator is asked for that interface.
  ASSERT_EQ(SetErrorInfo(0, create.As<IErrorInfo>().Get()), S_OK);
}

class SafeCallErrors : public ::testing::Test {
 protected:
  // Clearing first keeps information left by another test from being read as this one's.
  void SetUp() override { SetErrorInfo(0, nullptr); }
  void TearDown() override {
    SetErrorInfo(0, nullptr);
    // Drops the one reference the initializer took.
    FProbe->Release();
  }
  HRESULT Fail(const std::function<void()>& body) { return SafeCall(*FProbe, body); }

  // The fixture holds one reference for the whole test, so SafeCall works on a live object;
  // TearDown gives it back.
  TProbe* FProbe = [] {
    auto* p = NewObject<TProbe>();
    p->AddRef();
    return p;
  }();
};

// One outgoing case: what to throw, the expected code, whether the GUID must be
// PluginSystemErrorGUID rather than GUID_NULL, and the expected description.
struct OutwardCase {
  const char* name;
  std::function<void()> raise;
  std::uint32_t code;
  bool pluginGuid;
  UString description;
};

// The codes follow the table, for example EOSError 5 becomes 0x80070005, and of 0x12345 only the
// low 16 bits survive, giving 0x80072345; a zero code, and a positive EOleSysError code, pass
// through unchanged.
TEST_F(SafeCallErrors, ExceptionsGoOutAsCodeWithErrorInformation) {
  const OutwardCase cases[] = {
      {"exact Exception", [] { throw Exception(u"plain"); }, 0x8000FFFF, false, u"plain"},
      {"EConvertError", [] { throw EConvertError(u"bad number"); }, 0x800428DF, true, u"bad number"},
      {"EOSError 5", [] { throw EOSError(u"denied", 5); }, 0x80070005, false, u"denied"},
      {"EOSError 0", [] { throw EOSError(u"nothing", 0); }, 0, false, u"nothing"},
      {"EOSError keeps low 16 bits", [] { throw EOSError(u"big", 0x12345); }, 0x80072345, false, u"big"},
      {"EOleSysError 0", [] { throw EOleSysError(u"zero", 0, 0); }, 0, false, u"zero"},
      {"EOleSysError positive", [] { throw EOleSysError(u"pos", 7, 0); }, 7, false, u"pos"},
      {"EOleException", [] { throw EOleException(u"ole", E_FAIL, u"", u"", 0); }, 0x80004005, false, u"ole"},
      {"EInvalidCoreVersion", [] { throw EInvalidCoreVersion(u"old host"); }, 0x8004D63A, true, u"old host"},
      {"EBaseException", [] { throw EBaseException(u"base"); }, 0x80047031, true, u"base"},
      {"formatted message", [] { throw EBaseException(u"%s is %d", {u"x", 5}); }, 0x80047031, true, u"x is 5"},
      {"unknown run-time class", [] { throw EAbort(u"stop"); }, 0x8004C1E0, true, u"stop"},
      {"not an Exception", [] { throw 42; }, 0x8000FFFF, false, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HRESULT hr = Fail(c.raise);
    EXPECT_EQ(static_cast<std::uint32_t>(hr), c.code);
    // Reading takes the information, so the next case starts with an empty slot.
    SeenErrorInfo seen = TakeErrorInfo();
    ASSERT_TRUE(seen.present);
    EXPECT_EQ(seen.source, u"pluginsystem.TProbe");
    EXPECT_EQ(seen.description, c.description);
    EXPECT_EQ(seen.helpFile, u"");
    EXPECT_EQ(seen.guid, c.pluginGuid ? PluginSystemErrorGUID : GUID_NULL);
  }
}

TEST_F(SafeCallErrors, HelpContextTravelsOut) {
  // The second argument is the help context, which must travel out in the information.
  Fail([] { throw EConvertError(u"x", 77); });
  EXPECT_EQ(TakeErrorInfo().helpContext, 77u);
}

TEST_F(SafeCallErrors, OutOfMemoryBecomesEOutOfMemory) {
  EXPECT_EQ(Fail([] { throw std::bad_alloc(); }), ClassErrorCodeOf(u"EOutOfMemory"));
}

// One inward case: the code, whether a description is staged as host information, and the class
// and message the rebuilt exception must have.
struct InwardCase {
  const char* name;
  std::uint32_t code;
  bool withInfo;
  UString description;
  UString expectedClass;
  UString expectedMessage;
};

// Codes in the table give their class; others give EOleException, and Win32-facility codes
// EOSError. A staged description is trimmed of trailing blanks and stops except for module
// classes, and an empty result falls back to the system text or a generated message.
TEST_F(SafeCallErrors, FailedCallsComeBackAsTheClassTheirCodeNames) {
  const InwardCase cases[] = {
      {"module class", 0x8004D63A, true, u"too old", u"EInvalidCoreVersion", u"too old"},
      {"run-time class", 0x800428DF, true, u"bad", u"EConvertError", u"bad"},
      {"EBaseException is not in the table", 0x80047031, true, u"base", u"EOleException", u"base"},
      {"generic failure", 0x80004005, true, u"generic", u"EOleException", u"generic"},
      {"Win32 facility", 0x80070005, true, u"denied", u"EOSError", u"denied"},
      {"trailing full stop and blank", 0x80004005, true, u"Bad thing. ", u"EOleException", u"Bad thing"},
      {"only blanks and stops", 0x80004005, true, u" . . ", u"EOleException", SysErrorMessage(0x80004005u)},
      {"no info, system text", 0x80004005, false, u"", u"EOleException", SysErrorMessage(0x80004005u)},
      {"no info, no system text", 0x80041234, false, u"", u"EOleException", u"OLE error 80041234"},
      {"no info, module class", 0x8004D63A, false, u"", u"EInvalidCoreVersion", u"OLE error 8004D63A"},
      {"no info, run-time class", 0x800428DF, false, u"", u"EConvertError", u""},
      {"no info, Win32", 0x80070002, false, u"", u"EOSError", u""},
      {"module class keeps trailing stop", 0x8004D63A, true, u"Old.", u"EInvalidCoreVersion", u"Old."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing per case keeps a case without information from seeing the last case's.
    SetErrorInfo(0, nullptr);
    if (c.withInfo) SetHostErrorInfo(c.description);
    auto e = ExceptionFromErrorCode(static_cast<HRESULT>(c.code));
    EXPECT_EQ(UStringToUtf8(e->ClassName()), UStringToUtf8(c.expectedClass));
    EXPECT_EQ(UStringToUtf8(e->Message), UStringToUtf8(c.expectedMessage));
    EXPECT_FALSE(TakeErrorInfo().present) << "the error information must be taken over";
  }
}

// Rebuilt exceptions keep the code, source, help file and help context of the staged information.
TEST_F(SafeCallErrors, RebuiltExceptionsCarryCodeSourceAndHelp) {
  SetHostErrorInfo(u"d", u"src", 12, u"help.hlp");
  auto ole = ExceptionFromErrorCode(E_FAIL);
  auto* asOle = dynamic_cast<EOleException*>(ole.get());
  ASSERT_NE(asOle, nullptr);
  EXPECT_EQ(asOle->ErrorCode, E_FAIL);
  EXPECT_EQ(asOle->Source, u"src");
  EXPECT_EQ(asOle->HelpFile, u"help.hlp");
  EXPECT_EQ(asOle->HelpContext, 12);

  SetHostErrorInfo(u"d", u"src", 9);
  auto mod = ExceptionFromErrorCode(static_cast<HRESULT>(0x8004D63A));
  auto* asModule = dynamic_cast<EInvalidCoreVersion*>(mod.get());
  ASSERT_NE(asModule, nullptr);
  EXPECT_EQ(static_cast<std::uint32_t>(asModule->ErrorCode), 0x8004D63Au);
  EXPECT_EQ(asModule->HelpContext, 9);

  // Nothing is staged here, since the call above took the information; EOSError gets the low word,
  // 5 from 0x80070005.
  auto os = ExceptionFromErrorCode(static_cast<HRESULT>(0x80070005));
  ASSERT_NE(dynamic_cast<EOSError*>(os.get()), nullptr);
  EXPECT_EQ(dynamic_cast<EOSError*>(os.get())->ErrorCode, 5u);
}

TEST_F(SafeCallErrors, EveryKindSurvivesTheRoundTrip) {
  const std::function<void()> raisers[] = {
      [] { throw EConvertError(u"c"); },        [] { throw EInvalidCoreVersion(u"v"); },
      [] { throw EOSError(u"o", 5); },           [] { throw EListError(u"l"); },
      [] { throw ECheckedInterfacedObjectDeleteError(u"d"); },
  };
  // Each raiser runs once directly to learn the expected class and message, then through SafeCall
  // and back through CheckSafeCallResult, whose exception must match and map back to the same
  // code.
  for (const auto& raise : raisers) {
    UString cls, msg;
    try {
      raise();
    } catch (const Exception& e) {
      cls = e.ClassName(), msg = e.Message;
    }
    HRESULT hr = Fail(raise);
    try {
      CheckSafeCallResult(hr);
      ADD_FAILURE() << "a failed code must raise";
    } catch (const Exception& back) {
      EXPECT_EQ(back.ClassName(), cls);
      EXPECT_EQ(back.Message, msg);
      EXPECT_EQ(ExceptionErrorCode(back), hr);
    }
  }
}

// Success codes, S_FALSE included, never raise; without the hook a failure raises
// ESafecallException, with it E_FAIL and no information give EOleException.
TEST(SafeCallCheck, PassesSuccessAndRaisesWithoutHook) {
  EXPECT_EQ(SafeCallErrorProc, &SafeCallErrorHandler) << "the unit installs its hook at load";
  EXPECT_NO_THROW(CheckSafeCallResult(S_OK));
  EXPECT_NO_THROW(CheckSafeCallResult(S_FALSE));
  TSafeCallErrorProc saved = SafeCallErrorProc;
  // EXPECT_THROW does not return on failure, so the hook is always put back for later tests.
  SafeCallErrorProc = nullptr;
  EXPECT_THROW(CheckSafeCallResult(E_FAIL), ESafecallException);
  SafeCallErrorProc = saved;
  SetErrorInfo(0, nullptr);
  EXPECT_THROW(CheckSafeCallResult(E_FAIL), EOleException);
}

}  // namespace
