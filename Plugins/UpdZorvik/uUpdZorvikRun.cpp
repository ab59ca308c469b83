/*
 * Runs one update. It opens the package, downloaded or local, and finds DB.mdb in the zip. It
 * extracts that database to a ledger-listed temporary file, connects it and walks the host's
 * CALLBOOK, running the SQL built for each callsign the package also holds. Progress is written to
 * the dialog. Afterwards the host log records success or failure, and the host value REFRESH is
 * set to YES or to an empty string.
 */
#include "Plugins/UpdZorvik/uUpdZorvik.h"
#include "Plugins/UpdZorvik/uUpdZorvikTempFileLedger.h"
#include "jet/JetQuery.h"
#include "platform/DateUtils.h"
#include "platform/Finally.h"
#include "platform/InterfacedObject.h"
#include "platform/Kernel.h"
#include "ui/Application.h"
#include "zip/DosDateTime.h"
#include "zip/ZipReader.h"

namespace {

// The host's table is read by its OMCALL column; the package's is ordered by CALL, the column
// Locate searches.
constexpr char16_t kHostSelect[] = u"SELECT * FROM CALLBOOK ORDER BY OMCALL";
constexpr char16_t kPackageSelect[] = u"SELECT * FROM CALLBOOK ORDER BY CALL";

// Milliseconds are formatted as a time of day, e.g. 75000 gives 00:01:15.
UString ElapsedText(std::uint32_t ms) { return FormatDateTime(u"hh:nn:ss", TimeOfDayFromMilliseconds(ms)); }

// Unpacks the zip member's DOS date-time into parts for formatting as a short date plus hours and
// minutes.
UString PackageDateText(std::uint32_t dosDateTime) {
  TDosDateTime d = DosDateTimeToDateTime(dosDateTime);
  TDateTimeParts t;
  t.year = d.Year, t.month = d.Month, t.day = d.Day, t.hour = d.Hour, t.minute = d.Minute, t.second = d.Second;
  return FormatDateTime(u"ddddd hh:mm", t);
}

}  // namespace

void TfrmUpdZorvik::WalkCallbook(TJetQuery& query, std::int32_t& total, std::int32_t& updated) {
  // Static, so the strings are allocated once and lent to every call.
  static const BStr kSelect(kHostSelect);
  static const BStr kCallColumn(u"OMCALL");
  std::int32_t handle = 0;
  TryFinally(
      [&] {
        CheckSafeCallResult(FHostServer->CreateQuery(&handle));
        CheckSafeCallResult(FHostServer->OpenQuery(handle, kSelect.Get()));
        std::int32_t count = 0;
        CheckSafeCallResult(FHostServer->GetRecordCount(handle, &count));
        // An empty table leaves total and updated untouched; the finally part still closes and
        // frees the query.
        if (count <= 0) return;
        CheckSafeCallResult(FHostServer->GetRecordCount(handle, &total));
        std::int32_t processed = 0;
        CheckSafeCallResult(FHostServer->First(handle));
        // Reused as an in/out string: each GetFieldValue replaces and frees the previous row's
        // callsign.
        BStr callsign;
        for (;;) {
          Bool32 eof = 0;
          CheckSafeCallResult(FHostServer->IsEof(handle, &eof));
          if (eof != 0) break;
          std::int32_t found = 0;
          CheckSafeCallResult(FHostServer->GetFieldValue(handle, kCallColumn.Get(), callsign.InOut(), &found));
          UStringView call = callsign.View();
          // Only callsigns present in the package are candidates; an empty SQL from BuildUpdateSQL
          // means nothing to change.
          if (query.Locate(u"CALL", call)) {
            UString sql = BuildUpdateSQL(handle, call, query);
            if (!sql.empty()) {
              std::int32_t changed = 0;
              CheckSafeCallResult(FHostServer->ExecSQL(BStr(sql).Get(), &changed));
              // Counts statements run, not the row count ExecSQL writes to changed.
              ++updated;
            }
          }
          ++processed;
          // The fraction done, e.g. 50 of 200 rows gives 0.25.
          ShowProgress(static_cast<long double>(processed) / static_cast<long double>(total));
          CheckSafeCallResult(FHostServer->Next(handle));
        }
      },
      [&] {
        // The handle is released even when closing it failed.
        TryFinally([&] { CheckSafeCallResult(FHostServer->CloseQuery(handle)); },
                   [&] { CheckSafeCallResult(FHostServer->FreeQuery(handle)); });
      });
}

bool TfrmUpdZorvik::RunUpdate(TSourceLocation location, UStringView source) {
  bool result = false;
  std::uint32_t elapsed = 0;
  // The temporary folder comes from the host's DOWNLOAD value.
  TempFolder = HostValue(u"DOWNLOAD");
  // The run's temporary files are listed as they are made, so that the next run removes
  // them should this one be killed; a failure to delete one leaves it for that sweep.
  TTempFileLedger temporary(TempFolder);
  // Only a download needs an archive file; a local package is read in place.
  if (location == slInternet) TempArchiveName = temporary.MakeTempFile(u"~Ar");
  const bool internet = location == slInternet;
  // Unsigned subtraction at the end still gives the right span if the tick count wraps in between.
  std::uint32_t start = zorvik::GetTickCount();

  std::unique_ptr<TStream> package;
  // The temporary archive goes on every way out, also when the package could not be
  // opened or opening it failed.
  TryFinally(
      [&] {
        // A failed open is reported to the user with the edit's text, and the run counts as
        // failed.
        if (!OpenPackage(location, source, package)) {
          result = false;
          CheckSafeCallResult(FHostKernel->ReportMessage(BStr(u"Resource open error: " + edSource.Text()).Get(),
                                                         BStr(u"Error").Get()));
          return;
        }
        MsgProgress(0, u"* Use: " + UString(source), true);
        TZipReader reader;
        TryFinally(
            [&] {
              reader.Open(*package);
              TZipSearchRec member;
              // A package without DB.mdb updates nothing, yet the run still ends with result true.
              if (reader.FindFirst(u"DB.mdb", member)) {
                MsgProgress(1, u"Update package dated " + PackageDateText(member.DosDateTime), true);
                MsgProgress(1, u"Processing ", false);
                UString database = temporary.MakeTempFile(u"~Db");
                // On an error the connection is closed and the database file goes too.
                try {
                  {
                    // MakeTempFile has already created the file empty, so it is opened for writing
                    // rather than created.
                    TFileStream out(database, fmOpenWrite | fmShareExclusive);
                    reader.Extract(member, out);
                  }
                  // Connected only after the extract stream is closed, so the file is no longer
                  // held exclusively.
                  ConnectPackage(adcUpd, database);
                  std::int32_t total = 0, updated = 0;
                  {
                    TJetQuery query(adcUpd);
                    TryFinally(
                        [&] {
                          query.SetSQL(kPackageSelect);
                          query.Open();
                          MsgProgress(0, u"with " + IntToStr(query.RecordCount()) + u" records in update", true);
                          WalkCallbook(query, total, updated);
                        },
                        [&] { query.Close(); });
                  }
                  MsgProgress(1, u"Updated " + IntToStr(updated) + u" records of " + IntToStr(total) + u" total", true);
                  // Disconnected before the database file is deleted below.
                  DisconnectPackage(adcUpd);
                } catch (...) {
                  adcUpd.Close();
                  temporary.Delete(database);
                  throw;
                }
                Application().ProcessMessages();
                temporary.Delete(database);
              }
              reader.Close();
              result = true;
            },
            [&] {
              reader.Close();
              package.reset();
              // Deleted as soon as the stream is released; the outer finally's repeat is ignored
              // because Delete skips names no longer listed.
              if (internet) temporary.Delete(TempArchiveName);
            });
        // Elapsed time is measured only when the package opened.
        elapsed = zorvik::GetTickCount() - start;
        MsgProgress(0, u"* Done. Elapsed time " + ElapsedText(elapsed), false);
      },
      [&] {
        package.reset();
        if (internet) temporary.Delete(TempArchiveName);
      });

  // Close deletes the ledger once every file it lists is gone.
  temporary.Close();
  ShowProgress(0);
  if (result) {
    HostLog(u"Exec: " + Caption + u", " + edSource.Text() + u" processed (" + ElapsedText(elapsed) + u")");
    CheckSafeCallResult(FHostKernel->SetValue(BStr(u"REFRESH").Get(), BStr(u"YES").Get()));
  } else {
    HostLog(u"Exec: " + Caption + u", " + edSource.Text() + u" failed.");
    CheckSafeCallResult(FHostKernel->SetValue(BStr(u"REFRESH").Get(), BStr(u"").Get()));
  }
  return result;
}
