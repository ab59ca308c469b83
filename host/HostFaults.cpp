/*
 * Keeps the reference host's staged faults: withheld interfaces, planned call failures and planned
 * kills, each keyed by method name. Hit, which every host call passes through, counts the call,
 * ends the process at a matching kill and returns a matching planned failure. Failures and kills
 * store the count at planning time, so their numbers run from the next call. The SetHostError
 * helpers turn a code and text, or an exception, into the thread's error information.
 */
#include "host/HostFaults.h"

#include <cerrno>
#include <cstdlib>

#include "host/HostProcess.h"
#include "platform/OleAuto.h"
#include "support/Helpers.h"

namespace {
// Withhold accepts only these names, and its error message repeats the list, so the two must
// change together.
constexpr std::string_view kInterfaceNames[] = {"IHostKernel", "IHostServer", "IApplicationWindows", "IMenuManager",
                                                "IHostIcons"};
}

bool THostFaults::IsInterfaceName(std::string_view name) {
  for (auto n : kInterfaceNames)
    if (n == name) return true;
  return false;
}

void THostFaults::Withhold(std::string_view interfaceName) {
  if (!IsInterfaceName(interfaceName))
    throw EConvertError(U("The host cannot withhold \"" + std::string(interfaceName) +
                          "\"; it withholds IHostKernel, IHostServer, IApplicationWindows, IMenuManager or IHostIcons."));
  FWithheld.insert(std::string(interfaceName));
}

void THostFaults::FailCall(THostFault fault) {
  if (fault.Nth < 0) throw EConvertError(u"The call number of a planned failure cannot be negative.");
  if (Succeeded(fault.Code)) throw EConvertError(u"A planned failure needs a failure code.");
  // Base is the count so far: with 3 calls already made and Nth 2, Hit returns the fault when the
  // count reaches 5.
  int base = Calls(fault.Method);
  std::string method = fault.Method;
  FPlanned.emplace(std::move(method), Planned{std::move(fault), base});
}

void THostFaults::KillAt(std::string_view method, int nth) {
  if (nth < 1) throw EConvertError(u"The call number of a planned kill must be 1 or more.");
  // Stored as an absolute count: with 4 calls made and nth 1, the kill comes at call 5.
  FKills.emplace(std::string(method), Calls(method) + nth);
}

std::pair<std::string, int> THostFaults::ParseKillPoint(std::string_view text) {
  const std::size_t colon = text.find(':');
  auto nth = colon == std::string_view::npos ? std::nullopt : TryStrToInt(U(text.substr(colon + 1)));
  if (colon == 0 || !nth || *nth < 1)
    throw EConvertError(U("Bad kill point \"" + std::string(text) + "\" (expected METHOD:N, N of 1 or more)."));
  return {std::string(text.substr(0, colon)), *nth};
}

const THostFault* THostFaults::Hit(std::string_view method) {
  // Callers name methods with literals, so the name's address picks a slot; the name
  // itself decides.
  TCallSlot& slot = FCallSlots[(reinterpret_cast<std::uintptr_t>(method.data()) >> 3 ^ method.size()) % FCallSlots.size()];
  // A slot with a null Count is unused, and a slot held by another name is taken over, so names
  // that share a slot only cost extra map lookups.
  if (!slot.Count || slot.Name != method) {
    auto it = FCalls.find(method);
    if (it == FCalls.end()) it = FCalls.emplace(std::string(method), 0).first;
    slot = {it->first, &it->second};
  }
  const int n = ++*slot.Count;
  if (!FKills.empty()) {
    auto [klo, khi] = FKills.equal_range(method);
    for (auto k = klo; k != khi; ++k)
      if (k->second == n) EndProcessNow();
  }
  if (FPlanned.empty()) return nullptr;
  auto [lo, hi] = FPlanned.equal_range(method);
  for (auto p = lo; p != hi; ++p) {
    const Planned& pl = p->second;
    if (pl.Fault.Nth == 0 || n - pl.Base == pl.Fault.Nth) return &pl.Fault;
  }
  return nullptr;
}

int THostFaults::Calls(std::string_view method) const {
  auto it = FCalls.find(method);
  return it == FCalls.end() ? 0 : it->second;
}

THostFault THostFaults::ParseFault(std::string_view text) {
  auto bad = [&](const char* why) {
    return EConvertError(U("Bad failure switch \"" + std::string(text) + "\": " + why +
                           " (expected METHOD:N:CODE[:DESCRIPTION])."));
  };
  THostFault f;
  std::size_t a = text.find(':');
  if (a == 0 || a == std::string_view::npos) throw bad("no method name");
  std::size_t b = text.find(':', a + 1);
  if (b == std::string_view::npos) throw bad("no code");
  std::size_t c = text.find(':', b + 1);
  f.Method = std::string(text.substr(0, a));
  auto nth = TryStrToInt(U(text.substr(a + 1, b - a - 1)));
  if (!nth || *nth < 0) throw bad("the call number is not a whole number of 0 or more");
  f.Nth = *nth;
  // When c is npos, the code runs to the end of the text.
  std::string codeText(text.substr(b + 1, c == std::string_view::npos ? std::string_view::npos : c - b - 1));
  // Codes are written as unsigned hexadecimal; read them as 64 bits, then keep 32.
  char* end = nullptr;
  errno = 0;
  // Base 0 makes strtoull read decimal, 0x as hexadecimal and a leading 0 as octal; values above
  // 32 bits are refused.
  unsigned long long code = std::strtoull(codeText.c_str(), &end, 0);
  if (codeText.empty() || *end != '\0' || errno != 0 || code > 0xFFFFFFFFull) throw bad("the code is not a number");
  // Codes with the top bit set become negative HRESULTs, which are the failure codes; codes up to
  // 0x7FFFFFFF are refused below.
  f.Code = static_cast<HRESULT>(static_cast<std::uint32_t>(code));
  if (Succeeded(f.Code)) throw bad("the code is not a failure code");
  f.Description = c == std::string_view::npos ? UString(u"Planned failure of " + U(f.Method)) : U(text.substr(c + 1));
  return f;
}

HRESULT SetHostError(HRESULT code, UStringView source, UStringView description) noexcept {
  // A success code cannot carry error information, so it is replaced by E_FAIL.
  if (Succeeded(code)) code = E_FAIL;
  try {
    ComPtr<ICreateErrorInfo> create;
    if (Failed(CreateErrorInfo(create.Put())) || !create) return code;
    UString s(source), d(description);
    create->SetSource(OleStr(s));
    create->SetDescription(OleStr(d));
    // Only codes of the interface facility get the plug-in system's GUID; every other code gets
    // GUID_NULL.
    create->SetGUID(HResultFacility(code) == FACILITY_ITF ? PluginSystemErrorGUID : GUID_NULL);
    if (auto info = create.As<IErrorInfo>()) SetErrorInfo(0, info.Get());
  } catch (...) {
  }
  // Anything raised while the error information is set is swallowed, because the function is
  // noexcept; the code is still returned.
  return code;
}

HRESULT SetHostError(const Exception& e) noexcept {
  HRESULT code = ExceptionErrorCode(e);
  // An OLE exception keeps its own source; any other exception is reported under the host's
  // source.
  if (auto* ole = dynamic_cast<const EOleException*>(&e)) return SetHostError(code, ole->Source, e.Message);
  return SetHostError(code, kHostErrorSource, e.Message);
}

TCallError TakeCallError(HRESULT code) {
  TErrorDetails d = TakeThreadErrorInfo();
  return {code, std::move(d.source), std::move(d.description), d.guid};
}
