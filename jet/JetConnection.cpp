/*
 * Opens a read-only connection by parsing the stored connection string, checking its Provider and
 * Data Source, checking the file's header, and then building the reader's handle. Close drops the
 * handle and resets the recorded name and version.
 */
#include "jet/JetConnection.h"

#include "jet/EDatabaseError.h"
#include "jet/JetConnectionString.h"
#include "jet/JetFile.h"
#include "jet/JetHandle.h"

void TJetConnection::THandleFree::operator()(THandle* handle) const noexcept { delete handle; }

TJetConnection::THandlePtr TJetConnection::OpenHandle(const UString& path, const TJetFileInfo& file) {
  return THandlePtr(new THandle(path, file));
}

TJetConnection::TJetConnection() = default;
TJetConnection::~TJetConnection() { Close(); }

void TJetConnection::Open(UStringView connectionString) {
  SetConnectionString(connectionString);
  Open();
}

void TJetConnection::Open() {
  // Closing first means any failure below leaves the connection closed, not still on the previous
  // file.
  Close();
  const TJetConnectionString parsed(FConnectionString);
  if (const UString* provider = parsed.Find(u"Provider");
      provider && !SameTextAscii(*provider, ProviderName))
    throw EDatabaseError(Format(u"Provider '%s' is not supported; only %s is.",
                                {*provider, UString(ProviderName)}));
  const UString* source = parsed.Find(u"Data Source");
  if (!source || source->empty())
    throw EDatabaseError(u"The connection string names no Data Source.");
  const UString path = *source;

  const TJetFileInfo file = CheckJetFile(path);
  // The handle is built before any field is set, so if it raises, FFileName and FVersion stay as
  // Close left them.
  THandlePtr handle = OpenHandle(path, file);
  FFileName = path;
  FVersion = file.Version;
  FHandle = std::move(handle);
}

void TJetConnection::Close() noexcept {
  FHandle.reset();
  FFileName.clear();
  FVersion = 0;
}
