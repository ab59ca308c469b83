/*
 * Gives plug-ins the host's kernel services. It appends timestamped log lines to a file in the
 * data folder, keeps and forwards messages for the user, and stores named values. Names are
 * upper-cased ASCII, so the same value is found in any case. APP_INI and DOWNLOAD are fixed paths
 * that are answered before the stored map and cannot be set. Each COM method runs its body inside
 * Call.
 */
#include "host/core/HostKernel.h"

#include <cstdio>
#include <filesystem>

#include "platform/DateUtils.h"
#include "platform/Kernel.h"
#include "platform/OleAuto.h"

namespace {
// Upper-casing the name makes "app_ini" and "App_Ini" the same key.
UString Key(UStringView name) { return UpperCaseAscii(name); }

std::string Timestamp() {
  const TDateTimeParts t = LocalNow();
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour, t.minute,
                t.second, t.millisecond);
  return buf;
}
}  // namespace

THostKernel::THostKernel(THostFaults& faults, IUnknown& identity, UStringView dataDir)
    : THostPart(faults, identity) {
  UString dir = IncludeTrailingPathDelimiter(dataDir);
  FLogPath = dir + u"zorvik-host.log";
  FIniPath = dir + u"zorvik-host.ini";
  // The download path keeps a trailing delimiter, so plug-ins can append a file name directly.
  FDownloadDir = dir + u"Download" + UString(1, PathDelim);
  if (!ForceDirectories(FDownloadDir)) throw EFCreateError(u"Cannot create the download folder " + FDownloadDir);
  // Opened by its wide name, so that any folder name works on every platform.
  FLog.open(std::filesystem::path(FLogPath), std::ios::app);
  if (!FLog) throw EFOpenError(u"Cannot open the log file " + FLogPath + u": " + OSErrorText(errno));
  // Until a window replaces it, each message goes to standard error as "[caption] text".
  MessageHook = [](const UString& text, const UString& caption) {
    std::fprintf(stderr, "[%s] %s\n", UStringToUtf8(caption).c_str(), UStringToUtf8(text).c_str());
  };
}

void THostKernel::Log(UStringView text) {
  std::string line = Timestamp() + "  " + UStringToUtf8(text) + "\n";
  FLog << line << std::flush;
  // The echo goes to stderr after the file line is flushed, so the log file holds the line even
  // when echo is off.
  if (EchoLog) std::fputs(line.c_str(), stderr);
}

UString THostKernel::Value(UStringView name) const {
  UString key = Key(name);
  // Fixed names are answered before the map, so stored values can never shadow them.
  if (key == u"APP_INI") return FIniPath;
  if (key == u"DOWNLOAD") return FDownloadDir;
  auto it = FValues.find(key);
  return it == FValues.end() ? UString() : it->second;
}

HRESULT THostKernel::AddToLog(BSTR text) {
  return Call("AddToLog", [&] { Log(BSTRText(text)); });
}

HRESULT THostKernel::ReportMessage(BSTR text, BSTR caption) {
  return Call("ReportMessage", [&] {
    Messages.emplace_back(BSTRText(caption), BSTRText(text));
    if (MessageHook) MessageHook(BSTRText(text), BSTRText(caption));
  });
}

HRESULT THostKernel::SetValue(BSTR name, BSTR value) {
  return Call("SetValue", [&] {
    UString key = Key(BSTRText(name));
    if (key.empty()) throw EHostError(E_INVALIDARG, u"A named value needs a name.");
    // These two names are refused so that the fixed paths stay as the constructor set them.
    if (key == u"APP_INI" || key == u"DOWNLOAD")
      throw EHostError(E_ACCESSDENIED, u"The host's value " + key + u" cannot be changed.");
    FValues[key] = BSTRText(value);
  });
}

void THostKernel::ClearValue(UStringView name) { FValues.erase(Key(name)); }

HRESULT THostKernel::GetValue(BSTR name, BSTR* value) {
  return Call("GetValue", [&] {
    BSTR& out = Out(value);
    // The out value is set to null first, so it is not left holding an old value if AllocBSTR
    // throws.
    out = nullptr;
    out = AllocBSTR(Value(BSTRText(name)));
  });
}
