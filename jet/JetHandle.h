// The reader's state behind an open TJetConnection: the file's pages and its catalog.
// Only the layer's own sources include this header.
#pragma once

#include "jet/JetCatalog.h"
#include "jet/JetConnection.h"
#include "jet/JetPageFile.h"

struct TJetConnection::THandle {
  THandle(const UString& path, const TJetFileInfo& info) : File(path, info), Catalog(File) {}
  TJetPageFile File;
  TJetCatalog Catalog;
};
