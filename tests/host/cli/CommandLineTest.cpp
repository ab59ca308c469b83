// The real zorvik-host program with the real module.
#include <gtest/gtest.h>

#include <fstream>

#include "host/HostTestUtil.h"
#include "host/cli/HostUpdate.h"

namespace {

// Result of one program run: the exit code, or -1 when the process did not exit normally (for
// example, when a signal ended it), plus all it wrote to stdout and stderr.
struct TRun {
  int code;
  std::string out, err;
};

// Each test gets a fresh temporary folder passed as --data, so runs within one test share their
// callbook and journal while tests stay apart.
struct CommandLine : ::testing::Test {
  TTempDir dir;
  TRun Run(const std::string& args) {
    // The arguments are pasted into a shell command unquoted, so callers wrap paths in single
    // quotes themselves; both output files are overwritten on every run.
    std::string cmd = std::string(ZORVIK_BIN_DIR "/zorvik-host --data '") + dir.Path().string() + "' " + args + " >'" +
                      dir.File("out") + "' 2>'" + dir.File("err") + "'";
    int status = std::system(cmd.c_str());
    // std::system returns a wait status, not the exit code, so WIFEXITED and WEXITSTATUS decode
    // it.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir.File("out")), ReadFile(dir.File("err"))};
  }
};

TEST_F(CommandLine, PluginsListsTheModuleAndItsMenuItem) {
  TRun r = Run("plugins");
  ASSERT_EQ(r.code, 0) << r.err;
  // The module's GUID, name and version and its menu item's caption and hint must all appear in
  // the listing.
  EXPECT_NE(r.out.find("{2495F41E-7FFE-43CB-9347-0A44F6BE6B0E}"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Name:     Update Callbook with Zorvik data\n"), std::string::npos);
  EXPECT_NE(r.out.find("Version:  1.04.019 (1905)\n"), std::string::npos);
  EXPECT_NE(r.out.find("Caption: Update Callbook with Zorvik data\n"), std::string::npos);
  EXPECT_NE(r.out.find("Hint:    Refresh internal Callbook - use updates from Zorvik ("), std::string::npos);
}

TEST_F(CommandLine, SwitchesAndFailuresGiveNonZeroExitCodes) {
  // Claiming host version 104018 makes the load fail with 0x8000FFFF on stderr and exit code 1.
  TRun old = Run("--host-version 104018 plugins");
  EXPECT_EQ(old.code, 1);
  EXPECT_NE(old.err.find("0x8000FFFF"), std::string::npos) << old.err;

  // Withholding IHostKernel lets the module load but makes the click fail; the error and its
  // source go to stdout.
  TRun click = Run("--withhold IHostKernel click");
  EXPECT_EQ(click.code, 1);
  EXPECT_NE(click.out.find("0x80046559, source pluginsystem.TPluginMenuItem"), std::string::npos) << click.out;

  TRun fail = Run("--fail SetHint:0:0x80004005:no plugins");
  EXPECT_EQ(fail.code, 1);

  // Each of these is a usage error and exits with 2: no command, an unknown command, an unknown
  // interface, a malformed --fail, an unknown callbook subcommand, a surplus argument, or --data
  // without a value.
  for (const char* usage : {"", "frobnicate", "--withhold ICore plugins", "--fail X plugins", "callbook show",
                            "plugins extra", "--data"})
    EXPECT_EQ(Run(usage).code, 2) << usage;
  // A module that cannot be loaded is a run failure (1), not a usage error (2).
  EXPECT_EQ(Run("--module /nonexistent/Nothing.ext plugins").code, 1);
}

TEST_F(CommandLine, CallbookImportShowAndExport) {
  // Q0B is imported before Q0A, so the later export shows whether rows are sorted by call rather
  // than kept in import order.
  WriteFile(dir.File("in.csv"), "OMCALL,OMNAME\nQ0B,Bee\nQ0A,Ay\n");
  ASSERT_EQ(Run("callbook import '" + dir.File("in.csv") + "'").code, 0);
  TRun show = Run("callbook show Q0B");
  ASSERT_EQ(show.code, 0);
  EXPECT_NE(show.out.find("\nQ0B\tBee\t"), std::string::npos) << show.out;
  EXPECT_EQ(show.out.find("Q0A"), std::string::npos);
  EXPECT_EQ(Run("callbook show Q0Z").code, 1);
  TRun all = Run("callbook export");
  // Searching with the leading newline matches only the start of a line; Q0A must come first even
  // though it was imported second.
  EXPECT_LT(all.out.find("\nQ0A\t"), all.out.find("\nQ0B\t"));
}

}  // namespace

namespace {

// With no source given, the run fills the empty callbook with the sample and updates it: 14
// package records, 13 callbook rows, 11 statements sent, all 13 rows changed.
TEST_F(CommandLine, UpdateRunsTheSampleThroughTheDialog) {
  TRun first = Run("update");
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_NE(first.out.find("* Use: "), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("   Processing with 14 records in update\n"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("   Updated 11 records of 13 total\n"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("Rows walked:      13\nStatements sent:  11\nRows changed:     13\n"), std::string::npos)
      << first.out;
  EXPECT_NE(first.out.find("the update run succeeded"), std::string::npos);
  EXPECT_NE(first.err.find("now holds the sample callbook"), std::string::npos) << first.err;

  // The callbook is no longer empty: it is not filled again, and the merge finds less to do.
  TRun second = Run("update --fields name");
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_EQ(second.err.find("sample callbook"), std::string::npos);
  // Only Q0APO's name is sent again: quoting collapses its runs of apostrophes, so the
  // stored name stays shorter than the package's.
  EXPECT_NE(second.out.find("Statements sent:  1\n"), std::string::npos) << second.out;
  TRun row = Run("callbook show Q0ABC");
  // The stored name keeps its surrounding spaces, and \N stands for a field that holds no value.
  EXPECT_NE(row.out.find("Q0ABC\t Alan \tSpringfield\tLO00AA\tNY\t\\N\t1"), std::string::npos) << row.out;
}

TEST_F(CommandLine, UpdateFailuresExitNonZero) {
  // A missing package file and a file that is not an archive each make the run fail (1); an
  // unknown field and two sources at once are usage errors (2).
  TRun missing = Run("update --local /nonexistent/DB.zip");
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("no package file"), std::string::npos) << missing.err;
  std::ofstream(dir.File("not.zip")) << "MZ not an archive";
  TRun notZip = Run("update --local '" + dir.File("not.zip") + "'");
  EXPECT_EQ(notZip.code, 1);
  EXPECT_NE(notZip.err.find("Resource open error: "), std::string::npos) << notZip.err;
  EXPECT_NE(notZip.out.find("the update run failed"), std::string::npos);
  EXPECT_EQ(Run("update --fields name,colour").code, 2);
  EXPECT_EQ(Run("update --local a.zip --internet http://x/").code, 2);
}

TEST_F(CommandLine, PreviewThenUpdateThenHistoryAndUndo) {
  ASSERT_EQ(Run("callbook import '" + UStringToUtf8(ExamplesDir()) + "/sample-callbook.tsv'").code, 0);
  const std::string before = Run("callbook export").out;

  const std::string local = " --local '" + UStringToUtf8(SamplePackageCopy()) + "'";
  // A preview leaves the callbook untouched, records no journal run, and writes its changes file
  // with the OMCALL/COLUMN/OLD/NEW header.
  TRun preview = Run("update --preview --preview-file '" + dir.File("changes.tsv") + "'" + local);
  ASSERT_EQ(preview.code, 0) << preview.err;
  EXPECT_NE(preview.out.find("  Name filled or lengthened: "), std::string::npos) << preview.out;
  // stderr is redirected to a file here, so no progress line with carriage returns may be written.
  EXPECT_EQ(preview.err.find("\r"), std::string::npos) << "a progress line was drawn on a file";
  EXPECT_EQ(Run("callbook export").out, before);
  EXPECT_EQ(ReadFile(dir.File("changes.tsv")).rfind("OMCALL\tCOLUMN\tOLD\tNEW\n", 0), 0u);
  EXPECT_NE(Run("history").out.find("no runs yet"), std::string::npos);

  TRun update = Run("update" + local);
  ASSERT_EQ(update.code, 0) << update.err;
  EXPECT_NE(update.out.find("Journal run:      1\n"), std::string::npos) << update.out;
  const std::string after = Run("callbook export").out;
  TRun history = Run("history");
  ASSERT_EQ(history.code, 0);
  EXPECT_NE(history.out.find("\n1\tupdate\t"), std::string::npos) << history.out;
  EXPECT_NE(history.out.find("\tsucceeded\t11\t13\t"), std::string::npos) << history.out;

  TRun undo = Run("undo");
  ASSERT_EQ(undo.code, 0) << undo.err;
  // The undo is itself journalled as run 2, which restores the callbook exported before the
  // update.
  EXPECT_NE(undo.out.find("Undo run 2 took back run 1: "), std::string::npos) << undo.out;
  EXPECT_EQ(Run("callbook export").out, before);
  // Undoing run 1 again finds none of its values in place and leaves every row alone.
  TRun again = Run("undo 1");
  EXPECT_NE(again.out.find(" rows restored (0 values)"), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("\n  Q0ABC  OMNAME holds \"Al\", run 1 left \" Alan \""), std::string::npos)
      << again.out;
  // Undoing run 2 reapplies run 1's values, bringing back the callbook as it was after the update.
  EXPECT_EQ(Run("undo 2").code, 0);
  EXPECT_EQ(Run("callbook export").out, after);

  for (const char* usage : {"undo x", "undo 1 2", "history 1", "--preview-file f update", "--preview --no-journal update"})
    EXPECT_EQ(Run(usage).code, 2) << usage;
  // A run number the journal does not hold exits with 1.
  EXPECT_EQ(Run("undo 99").code, 1);

  // The journal agrees with the callbook; once pruned, a run can no longer be undone, and
  // history says so.
  TRun check = Run("journal check");
  EXPECT_EQ(check.code, 0) << check.err;
  // By now the journal holds four runs: the update, undo 1, the second undo of run 1, and undo 2.
  EXPECT_NE(check.out.find("The callbook agrees with the journal: since run 4 began"), std::string::npos) << check.out;
  TRun prune = Run("journal prune --keep 1");
  EXPECT_EQ(prune.code, 0) << prune.err;
  // --keep 1 prunes nothing here, while --keep 0 prunes the changes of all four runs.
  EXPECT_NE(prune.out.find("Pruned the changes of 0 runs"), std::string::npos) << prune.out;
  EXPECT_NE(Run("journal prune --keep 0").out.find("Pruned the changes of 4 runs"), std::string::npos);
  history = Run("history");
  EXPECT_NE(history.out.find("\tCAN UNDO\t"), std::string::npos) << history.out;
  EXPECT_NE(history.out.find("\t13\t37\tno (pruned)\t"), std::string::npos) << history.out;
  // Once pruned, run 1 can no longer be undone: the command fails and the callbook stays as it
  // was.
  EXPECT_EQ(Run("undo 1").code, 1);
  EXPECT_EQ(Run("callbook export").out, after);
  for (const char* usage : {"journal", "journal prune", "journal prune --keep x", "journal frob", "--kill-at Next update",
                            "--kill-at Next:0 update", "--keep-runs -1 update"})
    EXPECT_EQ(Run(usage).code, 2) << usage;
}

TEST_F(CommandLine, JournalCheckFailsOnAChangeTheJournalDoesNotHold) {
  // The update and the first check succeed, so any later disagreement comes from the import alone.
  ASSERT_EQ(Run("update").code, 0);
  ASSERT_EQ(Run("journal check").code, 0);
  // A callbook import adds rows without a journal record.
  WriteFile(dir.File("more.tsv"), "OMCALL\tOMNAME\nQ0NEW\tNew\n");
  ASSERT_EQ(Run("callbook import '" + dir.File("more.tsv") + "'").code, 0);
  TRun check = Run("journal check");
  // The check exits with 1 and names run 1 as the start of the span in which it looked for
  // changes.
  EXPECT_EQ(check.code, 1);
  EXPECT_NE(check.err.find("does not agree with the journal since run 1 began:\n  The callbook holds changes that the "
                           "journal does not record, made since run 1 began or, by another program, before it."),
            std::string::npos)
      << check.err;
}

}  // namespace
