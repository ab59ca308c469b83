/*
 * Plays one update run through the module's dialog as a scripted person, then reports on it.
 * RunUpdateJob picks the package source and field list, then queues actions on a THostAutomation.
 * These actions watch the progress log, choose the source, tick the field boxes, press Update and
 * close. Clicking the module's first menu item runs the dialog and drains that queue. Meanwhile
 * TLogEcho copies the growing log to out, and THostProgressLine draws on err from the server's
 * Activity callback. A THostRun then records or rolls back the changes and supplies the summary
 * figures, and a preview also prints and optionally saves its change set.
 */
#include "host/cli/HostUpdate.h"

#include <chrono>
#include <cstdio>
#include <sstream>

#include "host/callbook/CallbookFile.h"
#include "host/cli/HostAutomation.h"
#include "host/cli/HostProgressLine.h"
#include "platform/FileReplace.h"
#include "platform/Kernel.h"
#include "ui/UiRuntime.h"

namespace {

// The order matters: entry i is ticked as item i + 1 of cgUseFields.
constexpr const char* kFieldNames[] = {"name", "qth", "grid", "state", "qsl"};

std::string Utf8(UStringView s) { return UStringToUtf8(s); }


// Prints what is new in the progress log each time it changes.
class TLogEcho {
 public:
  explicit TLogEcho(std::ostream& out) : FOut(out) {}
  // Only text past what was already printed goes out, and only while the earlier part is
  // unchanged. For example, after "Start\n" has been printed, "Start\nStep 1\n" prints just "Step
  // 1\n".
  void Seen(UStringView text) {
    if (text.size() < FPrinted || text.substr(0, FPrinted) != UStringView(FLast).substr(0, FPrinted)) {
      // The log was cleared or rewritten: start over on a fresh line.
      if (FPrinted > 0 && !EndsWithBreak()) FOut << "\n";
      FPrinted = 0;
    }
    UString fresh(text.substr(FPrinted));
    std::string bytes = Utf8(fresh);
    // Carriage returns are dropped so that line breaks in the log do not move the cursor on the
    // terminal.
    std::erase(bytes, '\r');
    FOut << bytes << std::flush;
    FLast = UString(text);
    FPrinted = text.size();
  }
  void Finish() {
    if (FPrinted > 0 && !EndsWithBreak()) FOut << "\n";
  }

 private:
  bool EndsWithBreak() const { return !FLast.empty() && FLast.back() == u'\n'; }
  std::ostream& FOut;
  UString FLast;
  std::size_t FPrinted = 0;
};

// How many of a preview's changes the terminal shows; the file takes them all.
constexpr std::size_t kPreviewLines = 50;

// A value as the preview shows it: text in quotation marks with its control characters
// escaped, NULL as (null).
std::string Shown(const std::optional<UString>& v) {
  if (!v) return "(null)";
  std::string out = "\"";
  // Escaping works on single UTF-8 bytes; the bytes of multibyte characters pass through
  // unchanged.
  for (char c : Utf8(*v)) {
    if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out + "\"";
}

void PrintPreview(const TChangeSet& changes, std::ostream& out) {
  const std::int64_t size = changes.Size();
  if (size == 0) {
    out << "\nThe run would change no value.\n";
    return;
  }
  out << "\nChanges the run would make";
  if (size > std::int64_t(kPreviewLines)) out << " (the first " << kPreviewLines << " of " << GroupDigits(size) << ")";
  out << ":\n";
  std::size_t shown = 0;
  changes.ForEach([&](const TValueChange& c) {
    out << "  " << (c.Call ? Utf8(*c.Call) : "(no callsign)") << "  " << Utf8(CallbookColumnName(c.Column)) << "  "
        << Shown(c.Old) << " \u2192 " << Shown(c.New) << "\n";
    // Returning false stops ForEach, so at most kPreviewLines changes are printed: with 120
    // changes, 50 lines appear under the "first 50 of 120" heading.
    return ++shown < kPreviewLines;
  });
}

}  // namespace

// The examples folder beside the executable wins; otherwise the folder named at build time by
// ZORVIK_EXAMPLES_DIR is used.
UString ExamplesDir() {
  UString beside = ExtractFilePath(zorvik::GetModuleFileName()) + u"examples";
  if (DirectoryExists(beside)) return beside;
  return Utf8ToUString(ZORVIK_EXAMPLES_DIR);
}

std::vector<std::string> ParseFieldList(const std::string& text) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  // The loop uses <= so that an empty text or a trailing comma yields an empty name, which is then
  // rejected as unknown. "name,qth" gives name, then qth, then stops at npos.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    std::string f = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    bool known = false;
    for (const char* k : kFieldNames) known = known || f == k;
    if (!known)
      throw EConvertError(u"Unknown field \"" + Utf8ToUString(f) + u"\"; the fields are name, qth, grid, state and qsl");
    fields.push_back(f);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return fields;
}

bool RunUpdateJob(THostCore& core, const TUpdateRequest& request, std::ostream& out, std::ostream& err) {
  using Action = ui_runtime::Action;
  // Neither Internet nor Local given means the bundled sample package.
  const bool sample = !request.Internet && !request.Local;
  const bool preview = request.Mode == THostRun::TMode::Preview;
  UString local;
  if (sample) {
    UString examples = IncludeTrailingPathDelimiter(ExamplesDir());
    // An empty callbook is filled from the sample only by a real run, since a preview is rolled
    // back.
    if (core.Server.Db().Select({})->Count() == 0) {
      if (preview) {
        err << "zorvik-host: the callbook is empty, and a preview does not fill it\n";
      } else {
        ImportCallbookFile(core.Server.Db(), examples + u"sample-callbook.tsv");
        err << "zorvik-host: the callbook was empty; it now holds the sample callbook\n";
      }
    }
    local = examples + u"sample-package.zip";
  } else if (request.Local) {
    local = ExpandFileName(*request.Local);
    if (!FileExists(local)) {
      err << "zorvik-host: there is no package file " << Utf8(local) << "\n";
      return false;
    }
  }
  std::vector<std::string> fields = request.Fields;
  if (fields.empty()) fields.assign(std::begin(kFieldNames), std::end(kFieldNames));
  std::string fieldList;
  // The list is joined with commas, for example "name,grid", and is passed to THostRun.
  for (const auto& f : fields) fieldList += (fieldList.empty() ? "" : ",") + f;

  auto items = core.Menus.Items();
  if (items.empty()) {
    err << "zorvik-host: the module added no menu item\n";
    return false;
  }

  // What the person does, in order, once the dialog waits for input.
  bool refused = false;
  std::vector<UString> errors;
  THostProgressLine progress(err, request.ProgressLine);
  THostAutomation person(
      core,
      [&](const Action& a) {
        progress.Clear();
        refused = true;
        err << "zorvik-host: the dialog did not take the action on " << Utf8(a.control) << "\n";
      },
      [&](UStringView text, UStringView caption) {
        progress.Clear();
        errors.emplace_back(text);
        err << "[" << Utf8(caption) << "] " << Utf8(text) << "\n";
      });
  TLogEcho echo(out);
  // The watch on mProgress feeds every change of the log text to the echo, after clearing the
  // progress line so the two outputs do not mix.
  Action watch = Action::Make(Action::Watch, u"mProgress");
  watch.onText = [&](UStringView t) {
    progress.Clear();
    echo.Seen(t);
  };
  person.Act(std::move(watch));
  if (request.Internet) {
    // Option 0 of rgLocation is the Internet source, whose address is typed into edSource; option
    // 1, below, is a local file.
    person.Act(Action::Make(Action::Select, u"rgLocation", {}, 0));
    person.Act(Action::Make(Action::SetText, u"edSource", *request.Internet));
  } else {
    person.Act(Action::Make(Action::Select, u"rgLocation", {}, 1));
    // The chooser answer is set before edSource is pressed, so the file dialog that press opens
    // receives the package path.
    person.AnswerChooser(local);
    person.Act(Action::Make(Action::Press, u"edSource"));
  }
  // All five boxes are set explicitly, so a box that is not requested is turned off rather than
  // left as it was.
  for (int i = 0; i < 5; ++i) {
    bool on = false;
    for (const auto& f : fields) on = on || f == kFieldNames[i];
    person.Act(Action::Make(Action::Check, u"cgUseFields", {}, i + 1, on));
  }
  person.Act(Action::Make(Action::Press, u"dbtUpdateOk"));
  person.Act(Action::Make(Action::Close, {}));

  // REFRESH is cleared first, so a "YES" left by an earlier run cannot count as this run's
  // success.
  core.Kernel.ClearValue(u"REFRESH");
  // Rows walked before the click, subtracted later so that only this run's rows are counted.
  const std::int64_t walked = core.Server.RowsWalked();
  THostRun run(core, request.Mode, request.Internet ? *request.Internet : local, Utf8ToUString(fieldList));
  if (request.ProgressLine)
    core.Server.Activity = [&] {
      progress.Update(core.Server.RowsWalked() - walked, core.Server.LastRecordCount(), run.Statements());
    };
  auto start = std::chrono::steady_clock::now();
  // The click runs the dialog, which consumes the queued actions; when it returns, the run is
  // over.
  TCallError click = items.front()->Click();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The Activity callback captures locals of this function, so it is removed before they go out of
  // scope.
  core.Server.Activity = nullptr;
  progress.Clear();
  echo.Finish();

  if (Failed(click.Code))
    err << "zorvik-host: the click failed: " << Utf8(click.Description) << "\n";
  // Success needs all four conditions: a successful click, no error message, no refused action,
  // and the module setting REFRESH to YES.
  bool ok = Succeeded(click.Code) && errors.empty() && !refused && core.Kernel.Value(u"REFRESH") == u"YES";
  try {
    // Finish records the run, or rolls it back for a preview. Its failure turns the result into a
    // failure but still lets the summary print.
    run.Finish(ok);
  } catch (const Exception& e) {
    err << "zorvik-host: the run could not be " << (preview ? "rolled back: " : "recorded: ") << Utf8(e.Message) << "\n";
    ok = false;
  }
  if (!run.PruneError().empty())
    err << "zorvik-host: the journal could not be pruned: " << Utf8(run.PruneError()) << "\n";
  char elapsed[32];
  std::snprintf(elapsed, sizeof elapsed, "%.2f s", seconds);
  out << "\nRows walked:      " << GroupDigits(core.Server.RowsWalked() - walked) << "\n"
      << "Statements sent:  " << GroupDigits(run.Statements()) << "\n"
      << "Rows changed:     " << GroupDigits(run.RowsChanged()) << "\n";
  if (request.Mode != THostRun::TMode::Plain)
    for (const std::string& line : ColumnCountLines(run.Counts(), run.Otherwise())) out << "  " << line << "\n";
  out << "Elapsed time:     " << elapsed << "\n";
  if (preview)
    out << "Preview:          rolled back; the callbook is unchanged\n";
  else if (run.Number() > 0)
    out << "Journal run:      " << run.Number() << "\n";
  if (run.RunsPruned() > 0)
    out << "Journal pruned:   the changes of " << GroupDigits(run.RunsPruned())
        << " older runs (the newest " << core.KeepUpdateRuns() << " update runs keep theirs)\n";
  out << "Result:           " << (ok ? "the update run succeeded" : "the update run failed") << "\n";
  if (preview) {
    PrintPreview(run.ChangeSet(), out);
    if (request.PreviewFile) {
      std::ostringstream text;
      WriteChangesTsv(run.ChangeSet(), text);
      try {
        ReplaceFileContents(ExpandFileName(*request.PreviewFile), text.str());
      } catch (const Exception& e) {
        err << "zorvik-host: cannot write the preview to " << Utf8(*request.PreviewFile) << ": " << Utf8(e.Message) << "\n";
        ok = false;
      }
    }
  }
  return ok;
}
