// The temporary files of a run, listed in a ledger that the run holds open for itself
// alone. A run that is killed cannot delete its files; the next run in the same folder
// finds the ledger no longer held, deletes the files it lists and then the ledger. Files
// that no ledger lists, and the files of a run still going, are never touched.
#pragma once

#include <memory>
#include <vector>

#include "platform/Classes.h"
#include "platform/UStrings.h"

class TTempFileLedger {
 public:
  // The ledgers' prefix; their names end in ".tmp" like the other temporary files.
  static constexpr char16_t Prefix[] = u"~Lg";

  // Sweeps folder (see Sweep), then makes and holds this run's ledger there. Raises
  // naming the ledger when it cannot be made or written.
  explicit TTempFileLedger(UStringView folder);
  // Closes the ledger as Close does; errors are swallowed.
  ~TTempFileLedger();
  TTempFileLedger(const TTempFileLedger&) = delete;
  TTempFileLedger& operator=(const TTempFileLedger&) = delete;

  // Makes a new empty temporary file in the folder, its name starting with prefix, and
  // lists it before returning its full name. When it cannot be listed, the file is
  // deleted again and the error raised.
  UString MakeTempFile(UStringView prefix);
  // Deletes a file this ledger lists, noting first that it goes. A file that cannot be
  // deleted stays listed, for a later run's sweep. Names it does not list are ignored.
  void Delete(const UString& name);
  // Lets the ledger go: deleted when every file it lists is gone, otherwise left for a
  // later run's sweep. Nothing more can be listed afterwards.
  void Close();

  // Deletes the files listed in the ledgers in folder that no live run holds, then those
  // ledgers. A listed file is deleted only when it lies in folder, carries one of the
  // run's prefixes and no one holds it open for themselves. Returns the number of files
  // deleted; failures are ignored.
  static int Sweep(UStringView folder);

 private:
  void Note(char mark, const UString& name);
  UString FFolder, FName;
  std::unique_ptr<TFileStream> FFile;
  std::vector<UString> FListed;  // files made and not yet deleted
};
