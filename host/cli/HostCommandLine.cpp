/*
 * Runs the host from a command line: it parses switches and command words, builds a host core with
 * the fault switches applied, and dispatches to one command. Options may stand anywhere among the
 * words; the first word names the command and the rest are its arguments. Plugins, click and
 * update start the module through StartModule and unload it at the end, while callbook, history,
 * journal and undo work on the callbook store alone. Usage errors travel as EUsage and end with
 * the usage text and kExitUsage; other exceptions print their message and give kExitFailed.
 */
#include "host/cli/HostCommandLine.h"

#include <chrono>
#include <cstdio>
#include <optional>

#include "host/callbook/CallbookFile.h"
#include "host/core/HostCore.h"
#include "host/core/HostRun.h"
#include "host/cli/HostUpdate.h"
#include "host/core/ModuleLoader.h"
#include "platform/Kernel.h"
#include "platform/OleAuto.h"

namespace {

// Everything the command line sets. Fields left unset keep the host's defaults when MakeHost
// applies them.
struct TOptions {
  UString DataDir;
  UString Module;
  std::optional<std::int32_t> Version;
  std::vector<std::string> Withheld;
  std::vector<THostFault> Faults;
  std::vector<std::string> Words;  // the command and its arguments
  TUpdateRequest Update;
  bool Preview = false, NoJournal = false;
  std::vector<std::pair<std::string, int>> Kills;
  std::optional<std::int64_t> Keep, KeepRuns, CommitMs;
};

// Thrown for a wrong command line. RunHostCommandLine catches it and prints the text followed by
// the full usage.
struct EUsage {
  std::string Text;
};

TOptions ParseOptions(const std::vector<std::string>& args) {
  TOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Consumes the next argument as this option's value by advancing i, so "--data DIR" takes two
    // slots; a value-taking option given as the last argument is a usage error.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw EUsage{"option " + a + " needs a value"};
      return args[++i];
    };
    if (a == "--data") {
      o.DataDir = U(value());
    } else if (a == "--module") {
      o.Module = U(value());
    } else if (a == "--host-version") {
      const std::string& v = value();
      auto n = TryStrToInt(U(v));
      // Unlike the --keep family, this accepts a negative number.
      if (!n) throw EUsage{"--host-version takes a whole number, not \"" + v + "\""};
      o.Version = *n;
    } else if (a == "--withhold") {
      const std::string& v = value();
      if (!THostFaults::IsInterfaceName(v))
        throw EUsage{"--withhold takes IHostKernel, IHostServer, IApplicationWindows, IMenuManager or IHostIcons, not \"" +
                     v + "\""};
      o.Withheld.push_back(v);
    } else if (a == "--fail") {
      const std::string& v = value();
      try {
        o.Faults.push_back(THostFaults::ParseFault(v));
      } catch (const Exception& e) {
        throw EUsage{e.what()};
      }
    } else if (a == "--kill-at") {
      try {
        o.Kills.push_back(THostFaults::ParseKillPoint(value()));
      } catch (const Exception& e) {
        throw EUsage{e.what()};
      }
    } else if (a == "--keep" || a == "--keep-runs" || a == "--commit-every") {
      const std::string& v = value();
      auto n = TryStrToInt(U(v));
      // The three options share one check; the nested conditional below picks which optional field
      // receives the value.
      if (!n || *n < 0) throw EUsage{a + " takes a whole number of 0 or more, not \"" + v + "\""};
      (a == "--keep" ? o.Keep : a == "--keep-runs" ? o.KeepRuns : o.CommitMs) = *n;
    } else if (a == "--internet") {
      o.Update.Internet = U(value());
    } else if (a == "--local") {
      o.Update.Local = U(value());
    } else if (a == "--preview") {
      // Sets both the request's mode and a separate flag; CmdUpdate needs the flag to check
      // --preview-file and --no-journal against it.
      o.Update.Mode = THostRun::TMode::Preview;
      o.Preview = true;
    } else if (a == "--preview-file") {
      o.Update.PreviewFile = U(value());
    } else if (a == "--no-journal") {
      o.NoJournal = true;
    } else if (a == "--fields") {
      const std::string& v = value();
      try {
        o.Update.Fields = ParseFieldList(v);
      } catch (const Exception& e) {
        throw EUsage{e.what()};
      }
    } else if (a == "-h" || a == "--help") {
      // Stops parsing at once, so anything after -h or --help, even an unknown option, is ignored
      // and help is printed.
      o.Words = {"help"};
      return o;
    } else if (a.rfind("--", 0) == 0) {
      throw EUsage{"unknown option " + a};
    } else {
      o.Words.push_back(a);
    }
  }
  return o;
}

std::string Hex(HRESULT hr) {
  char buf[16];
  // The cast gives a negative HRESULT's bit pattern, so a failure code prints as eight upper-case
  // digits with the high bit set, for example 0x80004005.
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
  return buf;
}

std::string Describe(const TCallError& e) {
  std::string s = "HRESULT " + Hex(e.Code);
  // Source and description are added only when present, so a bare failure reads as "HRESULT
  // 0x...".
  if (!e.Source.empty()) s += ", source " + UStringToUtf8(e.Source);
  if (!e.Description.empty()) s += ": " + UStringToUtf8(e.Description);
  return s;
}

UString DefaultModule() { return ExtractFilePath(zorvik::GetModuleFileName()) + u"UpdZorvik.ext"; }

// The host with its switches applied.
std::unique_ptr<THostCore> MakeHost(const TOptions& o, std::ostream& err) {
  // With no --data the host falls back to DefaultDataDir.
  auto core = std::make_unique<THostCore>(o.DataDir.empty() ? DefaultDataDir() : o.DataDir);
  if (o.Version) core->Faults.Version = *o.Version;
  for (const auto& w : o.Withheld) core->Faults.Withhold(w);
  for (const auto& f : o.Faults) core->Faults.FailCall(f);
  for (const auto& [method, nth] : o.Kills) core->Faults.KillAt(method, nth);
  if (o.KeepRuns) core->KeepRunsOverride = *o.KeepRuns;
  if (o.CommitMs) core->Server.Db().SetCommitInterval(std::chrono::milliseconds(*o.CommitMs));
  // Captures err by reference, so the core must not outlive the stream; every command here
  // destroys it before returning.
  core->Kernel.MessageHook = [&err](const UString& text, const UString& caption) {
    err << "[" << UStringToUtf8(caption) << "] " << UStringToUtf8(text) << "\n";
  };
  return core;
}

// Loads and starts the module; on failure reports why and returns null.
std::unique_ptr<TModuleLoader> StartModule(THostCore& core, const TOptions& o, std::ostream& err) {
  // With no --module the default is UpdZorvik.ext in the program's own folder.
  auto loader = std::make_unique<TModuleLoader>(o.Module.empty() ? DefaultModule() : o.Module, &core.Menus);
  HRESULT hr = loader->Start(&core);
  // Consumes the call's error details through TakeCallError for the message; the caller only needs
  // to check for null.
  if (Failed(hr)) {
    err << "zorvik-host: the module " << UStringToUtf8(loader->Path()) << " refused to start: " << Describe(TakeCallError(hr))
        << "\n";
    return nullptr;
  }
  return loader;
}

// Used after each getter that fills the reused BStr; a failed call prints its code in parentheses
// instead of the text.
std::string Text(HRESULT hr, BStr& s) { return Succeeded(hr) ? UStringToUtf8(s.Text()) : "(" + Hex(hr) + ")"; }

// Each identity getter is tried on its own, so one failing getter prints its code and the listing
// still goes on. Only a failed start or unload makes the command fail.
int CmdPlugins(const TOptions& o, std::ostream& out, std::ostream& err) {
  auto core = MakeHost(o, err);
  auto loader = StartModule(*core, o, err);
  if (!loader) return kExitFailed;
  IPlugin* p = loader->Plugin();
  GUID id{};
  BStr s;
  std::int32_t category = 0;
  out << "Module:   " << UStringToUtf8(loader->Path()) << "\n";
  HRESULT hr = p->GetID(&id);
  out << "ID:       " << (Succeeded(hr) ? GUIDToString(id) : "(" + Hex(hr) + ")") << "\n";
  hr = p->GetName(s.Put());
  out << "Name:     " << Text(hr, s) << "\n";
  hr = p->GetVersionText(s.Put());
  out << "Version:  " << Text(hr, s) << "\n";
  hr = p->GetCategory(&category);
  out << "Category: " << (Succeeded(hr) ? std::to_string(category) : "(" + Hex(hr) + ")") << "\n";
  hr = p->GetNotice(s.Put());
  out << "Notice:   " << Text(hr, s) << "\n";
  hr = p->GetHomePage(s.Put());
  out << "Homepage: " << Text(hr, s) << "\n";
  hr = p->GetEmail(s.Put());
  out << "E-mail:   " << Text(hr, s) << "\n";
  out << "Menu items: " << core->Menus.Items().size() << "\n";
  for (const auto& item : core->Menus.Items()) {
    out << "  Caption: " << UStringToUtf8(item->Caption()) << "\n";
    out << "  Hint:    " << UStringToUtf8(item->Hint()) << "\n";
  }
  HRESULT unload = loader->Unload(true);
  if (Failed(unload)) {
    err << "zorvik-host: unloading failed: " << Describe(TakeCallError(unload)) << "\n";
    return kExitFailed;
  }
  return kExitOk;
}

int CmdClick(const TOptions& o, std::ostream& out, std::ostream& err) {
  auto core = MakeHost(o, err);
  auto loader = StartModule(*core, o, err);
  if (!loader) return kExitFailed;
  int rc = kExitOk;
  // A copy: a click may change the menu.
  auto items = core->Menus.Items();
  // No menu item counts as failure, though the loop below still runs over nothing and the module
  // is unloaded.
  if (items.empty()) {
    err << "zorvik-host: the module added no menu item\n";
    rc = kExitFailed;
  }
  // Every item is clicked even after one fails; the exit code records whether any failed.
  for (const auto& item : items) {
    TCallError e = item->Click();
    out << "Click \"" << UStringToUtf8(item->Caption()) << "\": ";
    if (Failed(e.Code)) {
      out << Describe(e) << "\n";
      rc = kExitFailed;
    } else {
      out << "HRESULT " << Hex(e.Code) << "\n";
    }
  }
  // Unlike plugins and update, this command ignores the unload result.
  loader->Unload(true);
  return rc;
}

int CmdUpdate(const TOptions& o, std::ostream& out, std::ostream& err, bool errIsTerminal) {
  // These checks run before the host is built, so a conflicting switch set touches no data folder.
  if (o.Update.Internet && o.Update.Local) throw EUsage{"update takes --internet URL or --local FILE, not both"};
  if (o.Update.PreviewFile && !o.Preview) throw EUsage{"--preview-file goes with --preview"};
  if (o.Preview && o.NoJournal) throw EUsage{"--no-journal and --preview do not go together; a preview writes nothing"};
  TUpdateRequest request = o.Update;
  // Overrides the mode that --preview could have set; the check above has already rejected that
  // pairing.
  if (o.NoJournal) request.Mode = THostRun::TMode::Plain;
  // A progress line on standard error makes sense only when standard error is a terminal.
  request.ProgressLine = errIsTerminal;
  auto core = MakeHost(o, err);
  core->Kernel.EchoLog = false;  // the progress log and the summary tell the story
  auto loader = StartModule(*core, o, err);
  if (!loader) return kExitFailed;
  bool ok = RunUpdateJob(*core, request, out, err);
  HRESULT unload = loader->Unload(true);
  if (Failed(unload)) {
    err << "zorvik-host: unloading failed: " << Describe(TakeCallError(unload)) << "\n";
    return kExitFailed;
  }
  return ok ? kExitOk : kExitFailed;
}

int CmdCallbook(const TOptions& o, std::ostream& out, std::ostream& err) {
  const auto& w = o.Words;
  // All argument counts are checked before the sub-command name, and only the known sub-commands
  // have a count, so an unknown sub-command reaches the last check whatever its count.
  if (w.size() < 2) throw EUsage{"callbook needs import FILE, export or show CALL"};
  const std::string& sub = w[1];
  if (sub == "import" && w.size() != 3) throw EUsage{"callbook import takes one FILE"};
  if (sub == "export" && w.size() != 2) throw EUsage{"callbook export takes no arguments"};
  if (sub == "show" && w.size() != 3) throw EUsage{"callbook show takes one CALL"};
  if (sub != "import" && sub != "export" && sub != "show") throw EUsage{"unknown callbook command " + sub};

  auto core = MakeHost(o, err);
  TCallbookDb& db = core->Server.Db();
  if (sub == "import") {
    // Uses the default rule, so every imported row needs a callsign.
    ImportCallbookFile(db, U(w[2]));
    // Selecting everything only to report the row count afterwards; the import's own outcome is
    // not otherwise reported.
    auto all = db.Select({});
    err << "zorvik-host: imported " << UStringToUtf8(U(w[2])) << "; the callbook holds " << all->Count() << " rows\n";
    return kExitOk;
  }
  TCallbookSelect select;
  // Export and show both list rows in callsign order; show narrows them to one callsign.
  select.OrderByCall = true;
  if (sub == "show") select.Call = U(w[2]);
  auto cursor = db.Select(select);
  // A callsign with no rows fails with a message rather than printing a header with no rows under
  // it.
  if (sub == "show" && cursor->Eof()) {
    err << "zorvik-host: no callbook entry for " << w[2] << "\n";
    return kExitFailed;
  }
  ExportCallbookTsv(*cursor, out);
  return kExitOk;
}

// Gives an empty text column a visible dash in the tab-separated table.
std::string Cell(UStringView text) { return text.empty() ? "-" : UStringToUtf8(text); }

int CmdHistory(const TOptions& o, std::ostream& out, std::ostream& err) {
  auto core = MakeHost(o, err);
  TCallbookDb& db = core->Server.Db();
  if (!db.KeepsJournal()) {
    err << "zorvik-host: this callbook keeps no journal of its runs\n";
    return kExitFailed;
  }
  // The runs come in the order Runs returns them; the usage text describes that order as newest
  // first.
  const std::vector<TJournalRun> runs = db.Runs();
  if (runs.empty()) {
    out << "The journal holds no runs yet.\n";
    return kExitOk;
  }
  out << "RUN\tKIND\tSTARTED\tENDED\tRESULT\tSTATEMENTS\tROWS CHANGED\tVALUES CHANGED\tCAN UNDO\tFIELDS\tSOURCE\n";
  for (const TJournalRun& r : runs) {
    std::string kind = UStringToUtf8(r.Kind);
    if (r.Undoes) kind += " of " + std::to_string(*r.Undoes);
    // A run with no result never finished, and shows as interrupted; a pruned run has lost its
    // change records and cannot be undone.
    out << r.Number << '\t' << kind << '\t' << Cell(r.Started) << '\t' << Cell(r.Ended) << '\t'
        << (r.Result.empty() ? "interrupted" : UStringToUtf8(r.Result)) << '\t' << GroupDigits(r.Statements) << '\t'
        << GroupDigits(r.RowsChanged) << '\t' << GroupDigits(r.ValuesChanged) << '\t'
        << (r.Pruned ? "no (pruned)" : "yes") << '\t' << Cell(r.Fields) << '\t' << Cell(r.Source) << '\n';
  }
  return kExitOk;
}

int CmdJournal(const TOptions& o, std::ostream& out, std::ostream& err) {
  const auto& w = o.Words;
  if (w.size() != 2 || (w[1] != "check" && w[1] != "prune")) throw EUsage{"journal needs check or prune --keep N"};
  // Check takes no option, while prune requires --keep; a --keep given with check is ignored.
  if (w[1] == "prune" && !o.Keep) throw EUsage{"journal prune needs --keep N"};
  auto core = MakeHost(o, err);
  TCallbookDb& db = core->Server.Db();
  if (w[1] == "prune") {
    const std::int64_t pruned = db.PruneJournal(*o.Keep);
    out << "Pruned the changes of " << GroupDigits(pruned) << " runs; the newest " << *o.Keep
        << " update runs and the runs after them keep theirs.\n";
    return kExitOk;
  }
  const TCallbookDb::TJournalCheck c = db.CheckJournal();
  // Run 0 means the journal has no run to check the callbook against.
  if (c.Run == 0) {
    out << "The journal holds no run to check the callbook against.\n";
    return kExitOk;
  }
  if (c.Ok) {
    out << "The callbook agrees with the journal: since run " << c.Run << " began, every change has its record and "
        << "every record its change (" << GroupDigits(c.Records) << " records, " << GroupDigits(c.Values)
        << " values).\n";
    return kExitOk;
  }
  err << "zorvik-host: the callbook does not agree with the journal since run " << c.Run << " began:\n";
  // Each disagreement goes to standard error on its own indented line, and the exit code is
  // failure.
  for (const UString& p : c.Problems) err << "  " << UStringToUtf8(p) << "\n";
  return kExitFailed;
}

// Quotes a value, so empty text shows as "" and stays distinct from NULL, which shows as (null).
std::string Quoted(const std::optional<UString>& v) { return v ? "\"" + UStringToUtf8(*v) + "\"" : "(null)"; }

int CmdUndo(const TOptions& o, std::ostream& out, std::ostream& err) {
  std::optional<std::int64_t> which;
  if (o.Words.size() > 2) throw EUsage{"undo takes at most one RUN"};
  if (o.Words.size() == 2) {
    auto n = TryStrToInt(U(o.Words[1]));
    // Run numbers start at 1, so zero, negative or non-numeric input is a usage error.
    if (!n || *n <= 0) throw EUsage{"undo takes a run number from history, not \"" + o.Words[1] + "\""};
    which = *n;
  }
  auto core = MakeHost(o, err);
  // With no run number given, which stays empty and Undo picks the run itself.
  TUndoOutcome u = core->Server.Db().Undo(which);
  out << "Undo run " << u.Run << " took back run " << u.Undone << ": " << GroupDigits(u.RowsRestored)
      << " rows restored (" << GroupDigits(u.ValuesRestored) << " values)\n";
  // Conflicts do not fail the command: the rows that can be restored are restored, and the others
  // are listed.
  if (!u.Conflicts.empty()) {
    out << GroupDigits(std::int64_t(u.Conflicts.size())) << " rows changed since run " << u.Undone
        << " and were left alone:\n";
    for (const TUndoConflict& c : u.Conflicts) {
      out << "  " << (c.Call ? UStringToUtf8(*c.Call) : "(no callsign)") << "  ";
      if (c.Missing)
        out << "the row is no longer in the callbook\n";
      else
        out << UStringToUtf8(CallbookColumnName(c.Column)) << " holds " << Quoted(c.Found) << ", run " << u.Undone
            << " left " << Quoted(c.Expected) << "\n";
    }
  }
  return kExitOk;
}

}  // namespace

// Printed for help and after every usage error; the defaults it names are the ones the host sets
// elsewhere.
const char* HostUsage() {
  return "Usage: zorvik-host [options] COMMAND\n"
         "\n"
         "Commands:\n"
         "  update                  run an update through the module's dialog, as a person would:\n"
         "                          --internet URL or --local FILE, --fields name,qth,grid,state,qsl;\n"
         "                          with neither source, the sample callbook and package;\n"
         "                          --preview runs it and rolls it back, listing what would change\n"
         "  history                 list the journal's runs, newest first\n"
         "  undo [RUN]              take back a run (default: the last update run not undone);\n"
         "                          rows changed since are listed and left alone\n"
         "  journal check           check that every change since the newest run began has its\n"
         "                          journal record and every record its change\n"
         "  journal prune --keep N  drop the change records of all but the newest N update runs\n"
         "                          (and the runs after them); their history rows stay\n"
         "  plugins                 load the module and list its identity and menu items\n"
         "  click                   load the module, click each of its menu items, print the result\n"
         "  callbook import FILE    append the rows of a TSV or CSV file (header line names the columns)\n"
         "  callbook export         print the callbook as TSV\n"
         "  callbook show CALL      print the rows of one callsign as TSV\n"
         "  gui [--screenshot FILE] open the host's window (takes --data and --module); with\n"
         "                          --screenshot, save a picture of the module's dialog and quit\n"
         "  help                    print this text\n"
         "\n"
         "Options:\n"
         "  --data DIR              data folder (default ~/.local/share/zorvik-host, on Windows\n"
         "                          %LOCALAPPDATA%\\zorvik-host): the callbook (callbook.db, on\n"
         "                          Windows callbook.tsv), zorvik-host.ini, zorvik-host.log, Download/\n"
         "  --module PATH           the module to load (default UpdZorvik.ext next to the program)\n"
         "  --host-version N        the version the host reports (default 104019)\n"
         "  --withhold INTERFACE    do not offer IHostKernel, IHostServer, IApplicationWindows,\n"
         "                          IMenuManager or IHostIcons (repeatable)\n"
         "  --internet URL          update: fetch the package from URL\n"
         "  --local FILE            update: take the package from FILE\n"
         "  --fields LIST           update: the fields that may change (default all five)\n"
         "  --preview               update: change nothing, list the changes the run would make\n"
         "  --preview-file FILE     update --preview: write every change to FILE as TSV\n"
         "  --no-journal            update: keep no journal of the run (for measurements)\n"
         "  --keep-runs N           update: keep the records of the newest N update runs, instead\n"
         "                          of KeepRuns in [Host] of zorvik-host.ini (default 20; 0 keeps all)\n"
         "  --fail METHOD:N:CODE[:DESCRIPTION]\n"
         "                          make the Nth call (0: every call) of a host method fail with CODE\n"
         "                          (the callbook's commits count as calls of Commit)\n"
         "  --kill-at METHOD:N      end the process, as a kill would, at the Nth call of METHOD\n"
         "  --commit-every MS       commit a run's statements every MS milliseconds (default 5000)\n"
         "\n"
         "Results go to standard output; errors, messages and the log echo to standard error.\n"
         "Exit codes: 0 success, 1 failure, 2 wrong command line.\n";
}

// Every command path returns an exit code rather than throwing: kExitOk, kExitFailed or
// kExitUsage.
int RunHostCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal) {
  try {
    TOptions o = ParseOptions(args);
    if (o.Words.empty()) throw EUsage{"no command given"};
    const std::string& cmd = o.Words[0];
    if (cmd == "help") {
      out << HostUsage();
      return kExitOk;
    }
    // Commands that take no arguments reject extra words here, before any host is built; callbook,
    // undo and journal check their own words.
    if (cmd == "plugins" || cmd == "click") {
      if (o.Words.size() != 1) throw EUsage{cmd + " takes no arguments"};
      return cmd == "plugins" ? CmdPlugins(o, out, err) : CmdClick(o, out, err);
    }
    if (cmd == "callbook") return CmdCallbook(o, out, err);
    if (cmd == "update") {
      if (o.Words.size() != 1) throw EUsage{"update takes no arguments besides its options"};
      return CmdUpdate(o, out, err, errIsTerminal);
    }
    if (cmd == "history") {
      if (o.Words.size() != 1) throw EUsage{"history takes no arguments"};
      return CmdHistory(o, out, err);
    }
    if (cmd == "undo") return CmdUndo(o, out, err);
    if (cmd == "journal") return CmdJournal(o, out, err);
    throw EUsage{"unknown command " + cmd};
  } catch (const EUsage& u) {
    err << "zorvik-host: " << u.Text << "\n\n" << HostUsage();
    return kExitUsage;
  } catch (const Exception& e) {
    err << "zorvik-host: " << e.what() << "\n";
    return kExitFailed;
  } catch (const std::exception& e) {
    err << "zorvik-host: " << e.what() << "\n";
    return kExitFailed;
  }
}
