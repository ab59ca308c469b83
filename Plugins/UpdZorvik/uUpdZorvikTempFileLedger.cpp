// A ledger is a text file: a first line that says what it is, then "+" and a file name
// for every file made, "-" and the name once it is about to be deleted. Names are file
// names without their folder, in UTF-8.
#include "Plugins/UpdZorvik/uUpdZorvikTempFileLedger.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "platform/Kernel.h"
#include "platform/SysUtils.h"

namespace {

namespace fs = std::filesystem;

constexpr char kHeader[] = "UpdZorvik temporary files\n";
// The prefixes of the files a run makes; nothing else is ever deleted by a sweep.
constexpr const char16_t* kRunPrefixes[] = {u"~Ar", u"~Db"};
// A ledger no larger than this is read; a larger one is not ours.
constexpr std::int64_t kMaxLedger = 1 << 20;
// An empty ledger is one whose run had not yet written its first line. It is taken for
// abandoned once it is this old.
constexpr auto kEmptyLedgerAge = std::chrono::hours(1);

bool StartsWith(UStringView s, UStringView prefix) { return s.substr(0, prefix.size()) == prefix; }

bool EndsWithTmp(UStringView s) {
  constexpr UStringView tmp = u".tmp";
  return s.size() >= tmp.size() && s.substr(s.size() - tmp.size()) == tmp;
}

bool IsRunFileName(UStringView name) {
  if (name.find_first_of(u"/\\:") != UStringView::npos || !EndsWithTmp(name)) return false;
  return std::any_of(std::begin(kRunPrefixes), std::end(kRunPrefixes), [&](const char16_t* p) { return StartsWith(name, p); });
}

// Deletes a file that no one holds open for themselves.
bool DeleteUnheld(const UString& path) {
  try {
    TFileStream probe(path, fmOpenRead | fmShareExclusive);
  } catch (const Exception&) {
    return false;  // gone, or still in use
  }
  return zorvik::DeleteFile(path);
}

// Sweeps one ledger; true when it was stale and is gone.
bool SweepLedger(const UString& folder, const UString& ledger, int& deleted) {
  std::string text;
  {
    std::unique_ptr<TFileStream> file;
    try {
      file = std::make_unique<TFileStream>(ledger, fmOpenRead | fmShareExclusive);
    } catch (const Exception&) {
      return false;  // its run still holds it
    }
    const std::int64_t size = file->Size();
    if (size > kMaxLedger) return false;
    text.resize(static_cast<std::size_t>(size));
    if (size > 0) file->ReadBuffer(text.data(), text.size());
  }
  if (text.empty()) {
    // Its run may be between making the file and holding it; only an old one is dropped.
    std::error_code ec;
    const auto written = fs::last_write_time(fs::path(ledger), ec);
    if (ec || fs::file_time_type::clock::now() - written < kEmptyLedgerAge) return false;
    return zorvik::DeleteFile(ledger);
  }
  if (text.rfind(kHeader, 0) != 0) return false;  // not a ledger of ours
  std::set<UString> listed;
  std::size_t at = sizeof kHeader - 1;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;  // a line cut short by the kill
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.size() < 2) continue;
    UString name = Utf8ToUString(std::string_view(line).substr(1));
    if (!IsRunFileName(name)) continue;
    if (line[0] == '+') listed.insert(name);
    if (line[0] == '-') listed.erase(name);
  }
  bool all = true;
  for (const UString& name : listed) {
    const UString path = folder + name;
    if (!FileExists(path)) continue;
    if (DeleteUnheld(path))
      ++deleted;
    else
      all = false;
  }
  // A ledger whose files could not all go stays for the next sweep.
  return all && zorvik::DeleteFile(ledger);
}

}  // namespace

int TTempFileLedger::Sweep(UStringView folder) {
  const UString dir = IncludeTrailingPathDelimiter(folder.empty() ? UStringView(u".") : folder);
  int deleted = 0;
  std::error_code ec;
  fs::directory_iterator it(fs::path(std::u16string(dir)), ec), end;
  std::vector<UString> ledgers;
  for (; !ec && it != end; it.increment(ec)) {
    const UString name = it->path().filename().u16string();
    if (StartsWith(name, Prefix) && EndsWithTmp(name)) ledgers.push_back(dir + name);
  }
  for (const UString& ledger : ledgers) {
    try {
      SweepLedger(dir, ledger, deleted);
    } catch (...) {
      // A sweep never stops a run.
    }
  }
  return deleted;
}

TTempFileLedger::TTempFileLedger(UStringView folder)
    : FFolder(IncludeTrailingPathDelimiter(folder.empty() ? UStringView(u".") : folder)) {
  Sweep(FFolder);
  FName = ::MakeTempFile(FFolder, Prefix);
  try {
    FFile = std::make_unique<TFileStream>(FName, fmOpenReadWrite | fmShareExclusive);
    FFile->WriteBuffer(kHeader, sizeof kHeader - 1);
  } catch (...) {
    FFile.reset();
    zorvik::DeleteFile(FName);
    throw;
  }
}

TTempFileLedger::~TTempFileLedger() {
  try {
    Close();
  } catch (...) {
  }
}

void TTempFileLedger::Note(char mark, const UString& name) {
  if (!FFile) throw EInOutError(u"The temporary file ledger " + FName + u" is closed.");
  const std::string line = mark + UStringToUtf8(ExtractFileName(name)) + "\n";
  FFile->WriteBuffer(line.data(), line.size());
}

UString TTempFileLedger::MakeTempFile(UStringView prefix) {
  if (!FFile) throw EInOutError(u"The temporary file ledger " + FName + u" is closed.");
  UString name = ::MakeTempFile(FFolder, prefix);
  try {
    Note('+', name);
  } catch (...) {
    zorvik::DeleteFile(name);
    throw;
  }
  FListed.push_back(name);
  return name;
}

void TTempFileLedger::Delete(const UString& name) {
  if (name.empty()) return;
  auto it = std::find(FListed.begin(), FListed.end(), name);
  if (it == FListed.end()) return;  // deleted already, or not this run's
  // Noted first: a run killed between the two steps leaves the file behind rather than
  // a listed name that another run may have taken since.
  try {
    Note('-', name);
  } catch (...) {
    // The ledger cannot say so (a full disk): the file goes all the same, and Close
    // drops the ledger once nothing it lists is left.
  }
  if (zorvik::DeleteFile(name) || !FileExists(name))
    FListed.erase(it);
  else
    try {
      Note('+', name);  // still there: listed again
    } catch (...) {
    }
}

void TTempFileLedger::Close() {
  if (!FFile) return;
  FFile.reset();
  bool gone = std::none_of(FListed.begin(), FListed.end(), [](const UString& n) { return FileExists(n); });
  if (gone) zorvik::DeleteFile(FName);
}
