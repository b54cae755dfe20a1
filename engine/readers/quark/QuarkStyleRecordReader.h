#pragma once

// Style sheets, H&J sets and the list, footnote, line and grid styles of
// every generation as the file stores them: version-3 style records (and
// their "XPRa" form), those of 1024 to 1791 and the records of 1792 and
// later. It keeps no state of its own: through its context it reads records
// from the file manager and fills the document's style lists, converting
// the formats the sheets carry through the document's format reader.

#include <cstdint>
#include <string>

#include "engine/readers/quark/QuarkFileContext.h"

class VKData;
class VKString;

namespace vkReader {

class QuarkFormatReader;
struct QuarkStyleLists;
class QuarkStyleSheetConverter;

class QuarkStyleRecordReader {
 public:
  // The records' formats go through formats, the sheets they name through
  // styleSheets; what is read goes into styleLists, and older names decode
  // by textEncoding.
  QuarkStyleRecordReader(QuarkFileContext context, QuarkFormatReader &formats,
                         QuarkStyleSheetConverter &styleSheets, QuarkStyleLists &styleLists,
                         const uint32_t &textEncoding)
      : context_(context),
        formats_(formats),
        styleSheets_(styleSheets),
        styleLists_(styleLists),
        textEncoding_(textEncoding) {}

  // Version-3 style records.
  void readStyleSheetsBefore1024();
  void readHyphenationSetsBefore1024();
  VKData *normaliseStyleSheetsXPRa(VKData *record) const;
  VKData *normaliseHyphenationSetsXPRa(VKData *record) const;

  // Style sheets, H&J sets and lists of versions 1024 to 1791.
  void readCharacterStyleSheets1024();
  void readParagraphStyleSheets1024();
  void readHyphenationSets1024();
  void readHyphenationSetsXPRa();
  // One H&J entry (convert: its values are big-endian; xpra: the longer form).
  void readHyphenationEntry(uint8_t *entry, int32_t number, bool convert, bool xpra);
  void readListStyles1024();

  // Style sheets, H&J sets and style records of versions 1792 and later.
  void swapStyleSheetHeader(uint8_t *header) const;
  VKString *readStyleName();
  void readParagraphStyleSheets();
  void readCharacterStyleSheets();
  void readHyphenationSets();
  void readBulletStyles();
  void readOutlineStyles();
  void readConditionalStyles();
  void readListStyles();
  void readLineStyles();
  void readFootnoteStyles();
  void readGridStyles();
  void readDesignGridSettings();
  // A count of 5 or 6 grid settings into destination (six 67-byte slots):
  // 1, or 0 for any other count, which reads nothing more.
  int32_t readGridSettingsEntries(uint8_t *destination, bool swap);
  // A count of a chain's entries bounded by the file's bytes.
  int64_t chainCount(int32_t stored, int64_t minimum);
  std::u16string readChainString();

 private:
  QuarkFileContext context_;
  QuarkFormatReader &formats_;
  QuarkStyleSheetConverter &styleSheets_;
  QuarkStyleLists &styleLists_;
  const uint32_t &textEncoding_;
};

}  // namespace vkReader
