/*
 * Resolves the settings file's path, loads the file into a TIniText at the first access, and
 * answers every read from that cached text. Each read and write goes through Text(), so the file
 * is read at most once until SetFileName or SetFileNameSource clears FLoaded. A write changes a
 * copy of the text, saves the copy's bytes, and only then replaces the cache.
 */
#include "ui/IniFile.h"

#include "platform/Classes.h"
#include "platform/Kernel.h"
#include "platform/FileReplace.h"

UString IniFilePath(UStringView path, UStringView exePath) {
  if (path.empty()) return ChangeFileExt(exePath, u".ini");
  // A bare name such as "app.cfg" goes into the exe's folder as "app.ini"; a name that already has
  // a folder is returned unchanged.
  if (ExtractFilePath(path).empty()) return ExtractFilePath(exePath) + ChangeFileExt(path, u".ini");
  return UString(path);
}

void TIniFile::SetFileName(UString fileName) {
  FFileName = std::move(fileName);
  FSource = nullptr;
  FLoaded = false;
}

void TIniFile::SetFileNameSource(std::function<UString()> source) {
  FSource = std::move(source);
  FLoaded = false;
}

TIniText& TIniFile::Text() {
  if (FLoaded) return FText;
  // A source, when set, wins over FFileName; SetFileName drops any source.
  UString path = IniFilePath(FSource ? FSource() : FFileName, zorvik::GetModuleFileName());
  TIniText text;
  // A missing file leaves the empty default text, but FPath is still recorded, so the first write
  // creates the file at that path.
  if (FileExists(path)) {
    TFileStream stream(path, fmOpenRead | fmShareDenyWrite);
    std::int64_t size = stream.Size();
    // The size is checked before the buffer is allocated.
    if (size > MaxFileSize)
      throw EReadError(Format(u"The settings file \"%s\" is larger than %d bytes",
                              {ExpandFileName(path), static_cast<int>(MaxFileSize)}));
    std::string bytes(static_cast<std::size_t>(size), '\0');
    stream.ReadBuffer(bytes.data(), bytes.size());
    text = TIniText(std::move(bytes), ExpandFileName(path));
  }
  FPath = std::move(path);
  FText = std::move(text);
  FLoaded = true;
  return FText;
}

UString TIniFile::ReadString(UStringView section, UStringView key, UStringView def) {
  std::optional<UString> value = Text().Find(section, key);
  return value ? std::move(*value) : UString(def);
}

std::int32_t TIniFile::ReadInteger(UStringView section, UStringView key, std::int32_t def) {
  std::optional<UString> value = Text().Find(section, key);
  if (!value) return def;
  return TryStrToInt(*value).value_or(def);
}

bool TIniFile::ReadBool(UStringView section, UStringView key, bool def) {
  // def maps to 1 or 0, so "2" reads true and "yes", which is no integer, gives def.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(UStringView section, UStringView key, UStringView value) {
  TIniText next = Text();
  next.Set(section, key, value, ExpandFileName(FPath));
  ReplaceFileContents(FPath, next.Bytes());
  // Assigned only after the save returns, so a throw from Set or ReplaceFileContents leaves the
  // cached text as it was.
  FText = std::move(next);
}

void TIniFile::WriteBool(UStringView section, UStringView key, bool value) {
  WriteString(section, key, value ? u"1" : u"0");
}
