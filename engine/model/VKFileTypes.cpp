/*
 * Answers questions about placed files from one table of code, extension and format name. The
 * table is put together on first use from the document types' rows and the placed-only rows, and
 * is only read after that. Lookups by path narrow down step by step: UTF-16 path to UTF-8, path to
 * extension, extension to code. Lookups by code go through firstRowWithType and copyText. All of
 * them scan from the top, so row order decides between duplicates.
 */
#include "engine/model/VKFileTypes.h"

#include <strings.h>

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentTypes.h"

namespace {

// Takes exactly four characters plus the closing zero, so shorter codes spell out their padding:
// "PCX\0" compiles, while "PCX" is an array of four and does not.
constexpr uint32_t code(const char (&text)[5]) { return VKFileTypeCode(text); }

// The rows of placed files that are no document type the engine reads.
// They follow the document types' rows (VKDocumentTypes.h) in the link table.
constexpr VKLinkFileTypeRow kPlacedOnlyRows[] = {
    {code("PICT"), ".pct", "Macintosh PICT Format"},
    {code("PCX\0"), ".pcx", "PC PaintBrush"},
    {code("..CT"), ".sct", "ScitexCT"},
    {code("PXR\0"), ".pxr", "Pixar"},
    {code("TGA\0"), ".tga", "Targa"},
    {code("WEBP"), ".webp", "WebP"},
    {code("HEIF"), ".heic", "HEIF"},
    {code("IFF\0"), ".iff", "IFF Format"},
    {code("EMF\0"), ".emf", "Windows Enhanced Meta Files"},
    {code("EMF\0"), ".emf", "Windows Enhanced Metafile"},
    {code("MOV\0"), ".mov", "QuickTime movie"},
    {code("AVI\0"), ".avi", "AVI (Video for Windows)"},
    {code("MPG\0"), ".mpg", "MPEG"},
    {code("SWF\0"), ".swf", "SWF (Shockwave Flash)"},
    {code("AIFF"), ".aif", "AiffSound"},
    {code("AIFF"), ".aiff", "AiffSound"},
    {code("AU\0\0"), ".au", "SunAuSound"},
    {code("AU\0\0"), ".au", "Sun AU Sound"},
    {code("WAV\0"), ".wav", "WaveSound"},
    {code("WAV\0"), ".wav", "WAVE Sound"},
    {code("FLV\0"), ".flv", "Flash Video"},
    {code("MP3\0"), ".mp3", "MP3"},
    {code("MP4\0"), ".mp4", "MP4"},
    {code("F4V\0"), ".f4v", "F4V"},
    {code("F4V\0"), ".f4v", "Flash H264 Video"},
    {code("ATOM"), ".ato", "Atom"},
    {code("URL\0"), ".url", "URL"},
    {code("POS\0"), ".pos", "Poster"},
    {code("WMV\0"), ".wmv", "Windows Meta Files"},
    {code("MSWD"), ".doc", "Microsoft Word Import Filter"},
    {code("MSWD"), ".docX", "Microsoft Office Word 2007 Import Filter"},
    {code("XLSX"), ".xlsx", "Microsoft Office Excel 2007 Import Filter"},
    {code("XLSX"), ".xlsx", "Microsoft Office Excel 2007 Import Filter"},
    {code("RTF\0"), ".rtf", "RTF Import Filter"},
    {code("XML\0"), ".xml", "XML"},
    {code("icma"), ".icma", "icma"},
};

constexpr VKLinkFileTypeRow kNoRow = {0, "", ""};

// The link file-type table: the document types' placed-file rows in type
// order, then the placed-only rows.
const std::vector<VKLinkFileTypeRow> &linkRows() {
  // Built on the first call and kept until the program ends, so references to its rows stay valid.
  // Initialization of a local static is thread-safe, and it does not depend on the order in which
  // source files initialize their globals.
  static const std::vector<VKLinkFileTypeRow> rows = [] {
    std::vector<VKLinkFileTypeRow> table;
    for (const VKDocumentTypeRow &type : VKDocumentTypeRows())
      table.insert(table.end(), type.placedFiles.begin(), type.placedFiles.end());
    // Appended last, so a document type's row wins over a placed-only row with the same code or
    // extension.
    table.insert(table.end(), std::begin(kPlacedOnlyRows), std::end(kPlacedOnlyRows));
    return table;
  }();
  return rows;
}

// Characters from the end within which the extension's dot must lie.
constexpr size_t kExtensionReach = 9;

const VKLinkFileTypeRow *firstRowWithType(uint32_t type) {
  // 0 is what the lookups return for "not known", so it must never match a row.
  if (type == 0) return nullptr;
  for (const VKLinkFileTypeRow &row : linkRows()) {
    if (row.type == type) return &row;
  }
  return nullptr;
}

int32_t copyText(const char *text, char *buffer) {
  // Without a buffer the call only tells whether there is a text.
  if (buffer == nullptr) return text != nullptr ? 1 : 0;
  if (text == nullptr) {
    buffer[0] = 0;
    return 0;
  }
  // strncpy fills the unused rest with zeros, so even ".pct" writes to 63 bytes of the buffer; the
  // caller must supply the full kVKFileTypeTextSize. A longer text is cut there and gets no zero,
  // which the next line adds.
  std::strncpy(buffer, text, kVKFileTypeTextSize - 1);
  buffer[kVKFileTypeTextSize - 1] = 0;
  return 1;
}

}  // namespace

uint32_t VKFileTypeFromExtension(const char *extension) {
  if (extension == nullptr || extension[0] == 0) return 0;
  for (const VKLinkFileTypeRow &row : linkRows()) {
    // The dot is part of the comparison: ".PCT" finds ".pct", but "pct" finds nothing.
    if (strcasecmp(extension, row.extension) == 0) return row.type;
  }
  return 0;
}

// The extension is looked for in the file's name only: a dot in a folder's
// name ("links.old/photo") is no extension, and a name that begins with its
// only dot (".png", a hidden file) has none.
uint32_t VKFileTypeFromPath(const char *path) {
  if (path == nullptr || path[0] == 0) return 0;
  const size_t length = std::strlen(path);
  const char *name = std::strrchr(path, '/');
  name = name != nullptr ? name + 1 : path;
  const char *dot = std::strrchr(name, '.');
  // The distance counts the dot: in "a/photo.webp" it is 12 - 7 = 5. With a limit of 9, at most
  // eight bytes may follow the dot. A path ending in a slash has an empty name and so no dot.
  if (dot == nullptr || dot == name ||
      path + length - dot > static_cast<std::ptrdiff_t>(kExtensionReach))
    return 0;
  return VKFileTypeFromExtension(dot);
}

uint32_t VKFileTypeFromPathString(const char *path) { return VKFileTypeFromPath(path); }

uint32_t VKFileTypeFromUniPath(const VKUniStr1024 *path) {
  if (path == nullptr || path->count == 0) return 0;
  char text[kVKCStringBufferSize];
  VKUniStrToUTF8(path, text);
  return VKFileTypeFromPath(text);
}

int32_t VKExtensionForFileType(uint32_t type, char *buffer) {
  const VKLinkFileTypeRow *row = firstRowWithType(type);
  return copyText(row != nullptr ? row->extension : nullptr, buffer);
}

int32_t VKFormatNameForFileType(uint32_t type, char *buffer) {
  const VKLinkFileTypeRow *row = firstRowWithType(type);
  return copyText(row != nullptr ? row->formatName : nullptr, buffer);
}

uint32_t VKFileTypeForFormatName(const VKString *name) {
  if (name == nullptr) return 0;
  const std::string_view text(name->cString(), static_cast<size_t>(name->length()));
  for (const VKLinkFileTypeRow &row : linkRows()) {
    // Compares the whole length with case, unlike the extension lookup.
    if (text == row.formatName) return row.type;
  }
  return 0;
}

int VKLinkFileTypeRowCount() { return static_cast<int>(linkRows().size()); }

const VKLinkFileTypeRow &VKLinkFileTypeRowAt(int index) {
  const std::vector<VKLinkFileTypeRow> &rows = linkRows();
  // The sign is tested before the cast, and kNoRow is a constant with static lifetime, so the
  // returned reference is valid for any index.
  return index >= 0 && static_cast<size_t>(index) < rows.size() ? rows[static_cast<size_t>(index)]
                                                                : kNoRow;
}
