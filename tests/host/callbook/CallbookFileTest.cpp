// Importing and exporting callbook files.
#include <gtest/gtest.h>

#include "host/callbook/CallbookFile.h"
#include "host/HostTestUtil.h"

namespace {

// Fixture on a fresh host. Import writes the text to a named file in the test's temporary folder
// and imports it into the host's callbook. Export writes all that the callbook's Select returns as
// TSV, so tests compare whole callbooks as text.
struct CallbookFile : THostFixture {
  TCallbookDb& db() { return host->Server.Db(); }
  std::string Export() {
    std::ostringstream out;
    auto c = db().Select({std::nullopt, true});
    ExportCallbookTsv(*c, out);
    return out.str();
  }
  void Import(const std::string& text, const char* name = "in.txt") {
    WriteFile(dir.File(name), text);
    ImportCallbookFile(db(), U(dir.File(name)));
  }
};

constexpr char kHeader[] = "OMCALL\tOMNAME\tOMQTH\tGRIDSQUARE\tSTATE\tQSLMANAGER\tUse_BUREAU\n";

TEST_F(CallbookFile, CsvQuotesLineBreaksAndNullsSurviveTheRoundTrip) {
  Import("\xEF\xBB\xBFomcall,OMNAME,OMQTH,Use_BUREAU\r\n"
         "Q0B,\"Doe, \"\"JD\"\"\",\"line1\nline2\",yes\r\n"
         "Q0A,,\"\",0\r\n"
         "\n"
         "Q0C,Пётр,Tab\there,\n");
  std::string tsv = Export();
  // The export is ordered by call, so Q0A comes first though it was imported second. Absent
  // columns and empty unquoted fields become \N, while a quoted empty field stays empty. "yes"
  // becomes 1, and line breaks and tabs are escaped.
  EXPECT_EQ(tsv, std::string(kHeader) +
                     "Q0A\t\\N\t\t\\N\t\\N\t\\N\t0\n"
                     "Q0B\tDoe, \"JD\"\tline1\\nline2\t\\N\t\\N\t\\N\t1\n"
                     "Q0C\tПётр\tTab\\there\t\\N\t\\N\t\\N\t\\N\n");
  // The export reads back into an empty callbook as the same rows.
  TTempDir other;
  // A second host in its own folder, so the re-import starts from an empty callbook.
  THostCore second(other.U16());
  second.Kernel.EchoLog = false;
  WriteFile(other.File("back.tsv"), tsv);
  ImportCallbookFile(second.Server.Db(), U(other.File("back.tsv")));
  std::ostringstream again;
  auto c = second.Server.Db().Select({std::nullopt, true});
  ExportCallbookTsv(*c, again);
  EXPECT_EQ(again.str(), tsv);
}

// One refused file: name labels the test case, text is the file's content, and mentions must
// appear in the error message.
struct TBadFile {
  const char* name;
  std::string text;
  const char* mentions;
};

class CallbookBadFile : public CallbookFile, public ::testing::WithParamInterface<TBadFile> {};

TEST_P(CallbookBadFile, IsRefusedNamingTheLineAndNothingIsImported) {
  // A good file first, so the check after the failure shows its row kept and nothing of the bad
  // file added.
  Import("OMCALL,OMNAME\nQ0OLD,Kept\n", "first.csv");
  std::string before = Export();
  try {
    Import(GetParam().text);
    FAIL() << "imported";
  } catch (const EHostError& e) {
    EXPECT_NE(UStringToUtf8(e.Message).find(GetParam().mentions), std::string::npos) << e.what();
  }
  EXPECT_EQ(Export(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CallbookBadFile,
    ::testing::Values(TBadFile{"Empty", "", "line 0"}, TBadFile{"UnknownColumn", "OMCALL,NOSUCH\nQ0A,x\n", "NOSUCH"},
                      TBadFile{"NoCallColumn", "OMNAME,OMQTH\nx,y\n", "OMCALL"},
                      TBadFile{"FieldCount", "OMCALL,OMNAME\nQ0A,x\nQ0B,y,z\n", "line 3"},
                      TBadFile{"BadBoolean", "OMCALL\tUse_BUREAU\nQ0A\tperhaps\n", "perhaps"},
                      TBadFile{"UnclosedQuote", "OMCALL,OMNAME\nQ0A,\"open\n", "not closed"},
                      TBadFile{"EmptyCall", "OMCALL\tOMNAME\nQ0A\tx\n\\N\ty\n", "line 3"},
                      TBadFile{"BadEscape", "OMCALL\tOMNAME\nQ0A\tx\\q\n", "line 2"},
                      TBadFile{"InvalidUtf8", "OMCALL,OMNAME\nQ0A,\xC3\x28\n", "UTF-8"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
