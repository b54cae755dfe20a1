// File type codes from path extensions.

#include "engine/model/VKFileTypes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKFormatNameForFileType.h"

namespace {

// The extension comes from the last path component alone: a dot in a folder name, as in
// /links.png/photo, gives no type, and neither does a name that is nothing but an extension, such
// as .png. Case is ignored.
TEST(VKFileTypes, ExtensionsGiveTheirTypeCodes) {
  struct Case {
    const char *path;
    uint32_t type;
  } cases[] = {
      {"/a/photo.tif", VKFileTypeCode("TIFF")},
      {"photo.TIFF", VKFileTypeCode("TIFF")},
      {"photo.JPG", VKFileTypeCode("JPEG")},
      {"photo.jpeg", VKFileTypeCode("JPEG")},
      {"logo.png", VKFileTypeCode("PNGf")},
      {"art.eps", VKFileTypeCode("EPSF")},
      {"archive.tar.gz", 0},
      {".png", 0},
      {"/a/.hidden/name", 0},
      {"/links/.png", 0},
      {"/links.png/photo", 0},
      {"photo.averylongextension", 0},
      {"", 0},
      {"noextension", 0},
  };
  for (const Case &test : cases)
    EXPECT_EQ(VKFileTypeFromPathString(test.path), test.type) << test.path;
  // A null path is answered like one without an extension instead of being read.
  EXPECT_EQ(VKFileTypeFromPathString(nullptr), 0u);
  VKUniStr1024 path = {};
  EXPECT_EQ(VKFileTypeFromUniPath(&path), 0u);
  VKUniStrSetCString(&path, "Image01-p01.tif");
  EXPECT_EQ(VKFileTypeFromUniPath(&path), VKFileTypeCode("TIFF"));
}

}  // namespace

namespace {

// Several rows may share a code, an extension or a format name, and the earliest of them answers:
// .png belongs to both PNGf and 'png ', and PNGf is returned.
TEST(VKFileTypes, FirstRowWinsInEveryLookup) {
  // A row added to or removed from the table fails here and in EveryLookupKeepsItsAnswer, so both
  // counts change together.
  EXPECT_EQ(VKLinkFileTypeRowCount(), 63);
  struct Case {
    // Includes the leading dot; without it, as in png, the lookup finds nothing.
    const char *extension;
    uint32_t type;
  } extensions[] = {
      {".png", VKFileTypeCode("PNGf")},
      {".ai", VKFileTypeCode("PDF ")},
      {".docX", VKFileTypeCode("MSWD")},
      {".DOCX", VKFileTypeCode("MSWD")},
      {".docx", VKFileTypeCode("MSWD")},
      {".mpo", VKFileTypeCode("MPO\0")},
      {".jp2", VKFileTypeCode("JP2\0")},
      {"", 0},
      {".xyz", 0},
      {"png", 0},
  };
  // Case folds here too, so .docX, .DOCX and .docx agree. The code for .ai is 'PDF ', whose own
  // extension is .pdf: the lookups are not inverses of each other.
  for (const Case &test : extensions)
    EXPECT_EQ(VKFileTypeFromExtension(test.extension), test.type) << test.extension;

  // Starts with other text and is reused, so a lookup that reported success without writing would
  // show the previous text.
  char text[kVKFileTypeTextSize] = "junk";
  EXPECT_EQ(VKExtensionForFileType(VKFileTypeCode("MSWD"), text), 1);
  EXPECT_STREQ(text, ".doc");
  EXPECT_EQ(VKExtensionForFileType(VKFileTypeCode("TIFF"), text), 1);
  EXPECT_STREQ(text, ".tif");
  // A second PNG code with its own row: its name is the short PNG, while PNGf below has the long
  // one.
  EXPECT_EQ(VKFormatNameForFileType(0x706E6720, text), 1);
  EXPECT_STREQ(text, "PNG");
  EXPECT_EQ(VKFormatNameForFileType(VKFileTypeCode("PNGf"), text), 1);
  EXPECT_STREQ(text, "Portable Network Graphics (PNG)");
  EXPECT_EQ(VKFormatNameForFileType(VKFileTypeCode("TIFF"), text), 1);
  EXPECT_STREQ(text, "TIFF");
  // On failure this overload empties the buffer, here replacing TIFF; the one that takes a
  // capacity leaves its buffer untouched.
  EXPECT_EQ(VKFormatNameForFileType(0, text), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(VKExtensionForFileType(VKFileTypeCode("ZZZZ"), text), 0);
  EXPECT_STREQ(text, "");

  // Each temporary reference lives until the end of the full expression, so the pointer from get()
  // stays valid during the lookup.
  auto name = [](const char *value) { return VKRef<VKString>::adopt(new VKString(value)); };
  EXPECT_EQ(VKFileTypeForFormatName(name("PNG").get()), VKFileTypeCode("PNGf"));
  // WMF and WMV share this format name; WMF answers.
  EXPECT_EQ(VKFileTypeForFormatName(name("Windows Meta Files").get()), VKFileTypeCode("WMF\0"));
  // Format names compare with their case, unlike extensions.
  EXPECT_EQ(VKFileTypeForFormatName(name("png").get()), 0u);
  EXPECT_EQ(VKFileTypeForFormatName(nullptr), 0u);
  EXPECT_EQ(VKFileTypeFromPath("/a/photo.JPG"), VKFileTypeCode("JPEG"));
  // The text .jpe is only the start of .jpeg, and a partial match does not count.
  EXPECT_EQ(VKFileTypeFromPath("photo.jpe"), 0u);
}

}  // namespace

namespace {

// Every lookup's answer for every code, extension and format name the table
// has held, so that rebuilding the table from other sources keeps them.
struct FileTypeCodeAnswer {
  // Four code bytes and the literal's terminator. Shorter codes are padded with explicit zero
  // bytes, so AU takes two of them; streamed into a failure message, the text stops at the first
  // zero.
  char code[5];
  const char *extension;
  const char *formatName;
};
// The key is an extension with its dot or a format name, depending on the table; code is what the
// lookup must return for it.
struct FileTypeKeyAnswer {
  const char *key;
  char code[5];
};

// Each code has one entry, but different codes may give the same text: JP2 and JPF are both named
// JPEG 2000.
constexpr FileTypeCodeAnswer kCodeAnswers[] = {
    {"TIFF", ".tif", "TIFF"},
    {"EPSF", ".eps", "EPS"},
    {"JPEG", ".jpeg", "JPEG"},
    {"8BPS", ".psd", "Photoshop"},
    {"PDF ", ".pdf", "PDF"},
    {"PNGf", ".png", "Portable Network Graphics (PNG)"},
    {"png ", ".png", "PNG"},
    {"GIFf", ".gif", "CompuServe GIF"},
    {"BMP\0", ".bmp", "Windows Bitmap"},
    {"WMF\0", ".wmf", "Windows Meta Files"},
    {"PICT", ".pct", "Macintosh PICT Format"},
    {"PCX\0", ".pcx", "PC PaintBrush"},
    {"..CT", ".sct", "ScitexCT"},
    {"PXR\0", ".pxr", "Pixar"},
    {"TGA\0", ".tga", "Targa"},
    {"SVG ", ".svg", "SVG"},
    {"WEBP", ".webp", "WebP"},
    {"HEIF", ".heic", "HEIF"},
    {"JP2\0", ".jp2", "JPEG 2000"},
    {"JPF\0", ".jpf", "JPEG 2000"},
    {"JPS\0", ".jps", "JPEG Stereo"},
    {"MPO\0", ".mpo", "Multi-Picture Format"},
    {"IFF\0", ".iff", "IFF Format"},
    {"EMF\0", ".emf", "Windows Enhanced Meta Files"},
    {"MOV\0", ".mov", "QuickTime movie"},
    {"AVI\0", ".avi", "AVI (Video for Windows)"},
    {"MPG\0", ".mpg", "MPEG"},
    {"SWF\0", ".swf", "SWF (Shockwave Flash)"},
    {"AIFF", ".aif", "AiffSound"},
    {"AU\0\0", ".au", "SunAuSound"},
    {"WAV\0", ".wav", "WaveSound"},
    {"FLV\0", ".flv", "Flash Video"},
    {"MP3\0", ".mp3", "MP3"},
    {"MP4\0", ".mp4", "MP4"},
    {"F4V\0", ".f4v", "F4V"},
    {"ATOM", ".ato", "Atom"},
    {"URL\0", ".url", "URL"},
    {"POS\0", ".pos", "Poster"},
    {"WMV\0", ".wmv", "Windows Meta Files"},
    {"MSWD", ".doc", "Microsoft Word Import Filter"},
    {"XLSX", ".xlsx", "Microsoft Office Excel 2007 Import Filter"},
    {"RTF\0", ".rtf", "RTF Import Filter"},
    {"INDD", ".indd", "InDesign Format Name"},
    {"XML\0", ".xml", "XML"},
    {"icma", ".icma", "icma"},
};
// Several extensions can lead to one code: .jpg and .jpeg both give JPEG, though JPEG gives back
// only .jpeg.
constexpr FileTypeKeyAnswer kExtensionAnswers[] = {
    {".tif", "TIFF"},  {".tiff", "TIFF"}, {".eps", "EPSF"},  {".epsf", "EPSF"}, {".jpeg", "JPEG"},
    {".jpg", "JPEG"},  {".psd", "8BPS"},  {".psb", "8BPS"},  {".pdf", "PDF "},  {".ai", "PDF "},
    {".png", "PNGf"},  {".gif", "GIFf"},  {".bmp", "BMP\0"}, {".wmf", "WMF\0"}, {".pct", "PICT"},
    {".pcx", "PCX\0"}, {".sct", "..CT"},  {".pxr", "PXR\0"}, {".tga", "TGA\0"}, {".svg", "SVG "},
    {".webp", "WEBP"}, {".heic", "HEIF"}, {".jp2", "JP2\0"}, {".jpf", "JPF\0"}, {".jps", "JPS\0"},
    {".mpo", "MPO\0"}, {".iff", "IFF\0"}, {".emf", "EMF\0"}, {".mov", "MOV\0"}, {".avi", "AVI\0"},
    {".mpg", "MPG\0"}, {".swf", "SWF\0"}, {".aif", "AIFF"},  {".aiff", "AIFF"}, {".au", "AU\0\0"},
    {".wav", "WAV\0"}, {".flv", "FLV\0"}, {".mp3", "MP3\0"}, {".mp4", "MP4\0"}, {".f4v", "F4V\0"},
    {".ato", "ATOM"},  {".url", "URL\0"}, {".pos", "POS\0"}, {".wmv", "WMV\0"}, {".doc", "MSWD"},
    {".docX", "MSWD"}, {".xlsx", "XLSX"}, {".rtf", "RTF\0"}, {".indd", "INDD"}, {".xml", "XML\0"},
    {".icma", "icma"},
};
// Alternative names are listed too, such as Image for TIFF. A name shared by several codes appears
// once, with the code that wins, so JPEG 2000 gives JP2 and not JPF.
constexpr FileTypeKeyAnswer kFormatNameAnswers[] = {
    {"TIFF", "TIFF"},
    {"Image", "TIFF"},
    {"EPS", "EPSF"},
    {"Encapsulated Post Script", "EPSF"},
    {"JPEG", "JPEG"},
    {"Photoshop", "8BPS"},
    {"PDF", "PDF "},
    {"Adobe Portable Document Format (PDF)", "PDF "},
    {"Adobe PDF", "PDF "},
    {"Portable Network Graphics (PNG)", "PNGf"},
    {"PNG", "PNGf"},
    {"CompuServe GIF", "GIFf"},
    {"Windows Bitmap", "BMP\0"},
    {"Windows Meta Files", "WMF\0"},
    {"Windows Metafile", "WMF\0"},
    {"Macintosh PICT Format", "PICT"},
    {"PC PaintBrush", "PCX\0"},
    {"ScitexCT", "..CT"},
    {"Pixar", "PXR\0"},
    {"Targa", "TGA\0"},
    {"SVG", "SVG "},
    {"WebP", "WEBP"},
    {"HEIF", "HEIF"},
    {"JPEG 2000", "JP2\0"},
    {"JPEG Stereo", "JPS\0"},
    {"Multi-Picture Format", "MPO\0"},
    {"IFF Format", "IFF\0"},
    {"Windows Enhanced Meta Files", "EMF\0"},
    {"Windows Enhanced Metafile", "EMF\0"},
    {"QuickTime movie", "MOV\0"},
    {"AVI (Video for Windows)", "AVI\0"},
    {"MPEG", "MPG\0"},
    {"SWF (Shockwave Flash)", "SWF\0"},
    {"AiffSound", "AIFF"},
    {"SunAuSound", "AU\0\0"},
    {"Sun AU Sound", "AU\0\0"},
    {"WaveSound", "WAV\0"},
    {"WAVE Sound", "WAV\0"},
    {"Flash Video", "FLV\0"},
    {"MP3", "MP3\0"},
    {"MP4", "MP4\0"},
    {"F4V", "F4V\0"},
    {"Flash H264 Video", "F4V\0"},
    {"Atom", "ATOM"},
    {"URL", "URL\0"},
    {"Poster", "POS\0"},
    {"Microsoft Word Import Filter", "MSWD"},
    {"Microsoft Office Word 2007 Import Filter", "MSWD"},
    {"Microsoft Office Excel 2007 Import Filter", "XLSX"},
    {"RTF Import Filter", "RTF\0"},
    {"InDesign Format Name", "INDD"},
    {"XML", "XML\0"},
    {"icma", "icma"},
};

TEST(VKFileTypes, EveryLookupKeepsItsAnswer) {
  // An added row whose keys are all answered by earlier rows would change no answer below, so the
  // row count is checked on its own.
  EXPECT_EQ(VKLinkFileTypeRowCount(), 63);
  for (const FileTypeCodeAnswer &answer : kCodeAnswers) {
    const uint32_t code = VKFileTypeCodeAt(answer.code);
    char text[kVKFileTypeTextSize] = "junk";
    EXPECT_EQ(VKExtensionForFileType(code, text), 1) << answer.code;
    EXPECT_STREQ(text, answer.extension) << answer.code;
    EXPECT_EQ(VKFormatNameForFileType(code, text), 1) << answer.code;
    EXPECT_STREQ(text, answer.formatName) << answer.code;
    // Room for four characters and the terminator: Photoshop is cut to Phot, PDF fits whole, and
    // the result is 1 in both cases.
    char small[5] = "junk";
    EXPECT_EQ(VKFormatNameForFileType(code, small, sizeof small), 1) << answer.code;
    EXPECT_EQ(std::string(small), std::string(answer.formatName).substr(0, 4)) << answer.code;
  }
  for (const FileTypeKeyAnswer &answer : kExtensionAnswers) {
    const uint32_t code = VKFileTypeCodeAt(answer.code);
    std::string upper = answer.key;
    // The function toupper is defined only for unsigned char values and EOF, so a negative char
    // must be cast first.
    for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(VKFileTypeFromExtension(answer.key), code) << answer.key;
    EXPECT_EQ(VKFileTypeFromExtension(upper.c_str()), code) << upper;
    // The letter before the extension matters: /links/.png is a name without an extension and
    // gives 0.
    EXPECT_EQ(VKFileTypeFromPath(("/links/a" + upper).c_str()), code) << upper;
  }
  for (const FileTypeKeyAnswer &answer : kFormatNameAnswers) {
    const auto name = VKRef<VKString>::adopt(new VKString(answer.key));
    EXPECT_EQ(VKFileTypeForFormatName(name.get()), VKFileTypeCodeAt(answer.code)) << answer.key;
  }
  // Every row is reachable through the lookups above.
  for (int i = 0; i < VKLinkFileTypeRowCount(); ++i) {
    const VKLinkFileTypeRow &row = VKLinkFileTypeRowAt(i);
    // Only a nonzero code is required, since an earlier row may answer: the row of 'png ' has .png
    // and gets PNGf.
    EXPECT_NE(VKFileTypeFromExtension(row.extension), 0u) << i;
    const auto name = VKRef<VKString>::adopt(new VKString(row.formatName));
    EXPECT_NE(VKFileTypeForFormatName(name.get()), 0u) << i;
  }
}

}  // namespace
