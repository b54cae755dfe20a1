// The style sheets and H&J sets of version-3 projects, read into the
// reader's style lists for the style conversion.

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKTextEncoding.h"
#include "engine/model/VKDocument.h"
#include "engine/model/attributes/VKCharAttribs.h"
#include "engine/model/attributes/VKParaAttribs.h"
#include "engine/model/attributes/VKTabStop.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/defaults/VKLanguageTable.h"
#include "engine/model/styles/VKCompositionSettings.h"
#include "engine/model/styles/VKStyleSheets.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkFormatReader.h"
#include "engine/readers/quark/QuarkHostOrder.h"
#include "engine/readers/quark/QuarkRecordCursor.h"
#include "engine/readers/quark/QuarkStyleLists.h"
#include "engine/readers/quark/QuarkStyleRecordReader.h"
#include "engine/readers/quark/QuarkStyleSheetConverter.h"
#include "engine/readers/quark/VKQuarkFixed.h"
#include "engine/readers/quark/VKQuarkRecordLayout.h"
#include "engine/readers/quark/VKQuarkText.h"

namespace vkReader {

namespace {

// Walks one record of variable-length entries, either style sheets or H&J sets, and turns each
// into a model object plus a companion struct. A reader empties its lists, fetches a data record,
// reshapes it to the plain layout if the file carries the XPRa marker, then goes entry by entry:
// measure the name, put the fixed part in host order in place, fill both results and append them,
// so the two lists share an index. An entry is a fixed part, a name and padding to an even size. A
// name that runs past the record ends the walk, and earlier entries are kept.
constexpr int32_t kStyleSheetFixed = 306;
constexpr int32_t kStyleSheetFixedXPRa = 308;
constexpr int32_t kHyphenationFixed = 48;
constexpr int32_t kHyphenationFixedXPRa = 84;

// Values of a converted (host, little-endian) record.
using namespace quarkHostOrder;

// The name after an entry's fixed part: in "MM" files a length byte and the
// bytes, else bytes up to a NUL. Its length, or -1 when it runs past end.
int64_t nameLength(const uint8_t *name, int64_t room, bool little) {
  // The first name byte is looked at below, so an empty field has to be turned away here.
  if (room < 1) return -1;
  // A counted name takes its length byte plus the text, so the length must be less than room: with
  // 5 bytes left, 4 fits and 5 does not.
  if (!little) return name[0] < room ? name[0] : -1;
  const void *end = std::memchr(name, 0, static_cast<size_t>(room));
  return end != nullptr ? static_cast<const uint8_t *>(end) - name : -1;
}

// The start of a name's text within its field.
const uint8_t *nameText(const uint8_t *name, bool little) { return little ? name : name + 1; }

}  // namespace

// Rebuilds entries with 308 fixed bytes as entries with 306, so that the reader below needs to
// know only one layout. Values move but stay in file byte order; the reader swaps them afterwards.
// The caller adopts the new object.
VKData *QuarkStyleRecordReader::normaliseStyleSheetsXPRa(VKData *record) const {
  const bool little = context_.littleEndian();
  const uint8_t *input = record->bytes();
  const int64_t length = record->length();
  std::vector<uint8_t> output;
  int64_t offset = 0;
  // The shortest entry is 310 bytes: 308, one for an empty name and one of padding. The lengths
  // must stay signed, as padding can carry offset past the end, and the negative difference then
  // stops the loop.
  while (length - offset > kStyleSheetFixedXPRa + 1) {
    const uint8_t *entry = input + offset;
    const int64_t n =
        nameLength(entry + kStyleSheetFixedXPRa, length - offset - kStyleSheetFixedXPRa, little);
    if (n < 0) break;
    const size_t start = output.size();
    // Fixed part, one length or NUL byte and the text, rounded up to even: a name of 5 gives 313 /
    // 2 * 2 = 312, and a name of 4 also gives 312. The zero fill supplies the bytes not copied
    // below, such as 294-299 and 302-305.
    output.resize(start + static_cast<size_t>((kStyleSheetFixed + 1 + n + 1) / 2 * 2), 0);
    // Taken after the resize, which may move the buffer and leave an earlier pointer dangling.
    uint8_t *out = output.data() + start;
    std::memcpy(out, entry, 40);
    // Stored bytes 40 and 41 are dropped, so what follows moves down by two: 42-289 land at
    // 40-287.
    std::memcpy(out + 40, entry + 42, 248);
    std::memcpy(out + 288, entry + 290, 4);
    std::memcpy(out + 292, entry + 294, 2);
    // The flag word at 300 keeps bits 0-7 and 13-15 of the stored one.
    const int lowByte = little ? 0 : 1;
    // A stored word of 0xFFFF becomes 0xE0FF in either byte order, as lowByte finds the low half.
    out[300 + lowByte] = entry[302 + lowByte];
    out[300 + 1 - lowByte] = static_cast<uint8_t>(entry[302 + 1 - lowByte] & 0xE0);
    if (little) {
      // The zero fill has already put a NUL after the text. A counted name must bring its length
      // byte along, hence n + 1 below.
      std::memcpy(out + kStyleSheetFixed, entry + kStyleSheetFixedXPRa, static_cast<size_t>(n));
    } else {
      std::memcpy(out + kStyleSheetFixed, entry + kStyleSheetFixedXPRa, static_cast<size_t>(n + 1));
    }
    // Advances by the stored size, not the output size: 314 for a name of 5, where the output grew
    // by 312.
    offset += (kStyleSheetFixedXPRa + 1 + n + 1) / 2 * 2;
  }
  return new VKData(output.data(), static_cast<int64_t>(output.size()));
}

// The same walk as for style sheets, from 84 fixed bytes down to 48. The stored pairs of values
// lie 20 bytes apart at 16, 36 and 56, with a single value at 76; they are packed to 16, 24, 32
// and 40, where readHyphenationSetsBefore1024 expects them.
VKData *QuarkStyleRecordReader::normaliseHyphenationSetsXPRa(VKData *record) const {
  const bool little = context_.littleEndian();
  const uint8_t *input = record->bytes();
  const int64_t length = record->length();
  std::vector<uint8_t> output;
  int64_t offset = 0;
  while (length - offset > kHyphenationFixedXPRa) {
    const uint8_t *entry = input + offset;
    const int64_t n =
        nameLength(entry + kHyphenationFixedXPRa, length - offset - kHyphenationFixedXPRa, little);
    if (n < 0) break;
    const size_t start = output.size();
    output.resize(start + static_cast<size_t>((kHyphenationFixed + 1 + n + 1) / 2 * 2), 0);
    uint8_t *out = output.data() + start;
    std::memcpy(out, entry, 12);
    out[12] = static_cast<uint8_t>(entry[12] & 0x80);
    std::memcpy(out + 16, entry + 16, 8);
    std::memcpy(out + 24, entry + 36, 8);
    std::memcpy(out + 32, entry + 56, 8);
    std::memcpy(out + 40, entry + 76, 4);
    std::memcpy(out + kHyphenationFixed, entry + kHyphenationFixedXPRa,
                static_cast<size_t>(little ? n : n + 1));
    offset += (kHyphenationFixedXPRa + 1 + n + 1) / 2 * 2;
  }
  return new VKData(output.data(), static_cast<int64_t>(output.size()));
}

void QuarkStyleRecordReader::readStyleSheetsBefore1024() {
  VKDocument &document = context_.document;
  QuarkStyleLists &styles = styleLists_;
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  styles.styleSheets = VKRef<VKArray>::adopt(new VKArray());
  // Emptied before the record is fetched, so a missing or empty record leaves empty lists and not
  // those of an earlier read.
  styles.styleSheetExtras.clear();
  VKData *raw = nullptr;
  manager->readDataRecord(&raw);
  auto record = VKRef<VKData>::adopt(raw);
  if (!record || record.get()->length() == 0) return;
  if ((manager->documentSettings.readerFlags & kQuarkMarkerXPRa) != 0) {
    // The old record stays held while the new one is built from it, and is let go only by the
    // assignment.
    record = VKRef<VKData>::adopt(normaliseStyleSheetsXPRa(record.get()));
  }
  const bool little = manager->byteOrder == kVKQuarkLittleEndian;
  uint8_t *bytes = record.get()->bytes();
  const int64_t length = record.get()->length();
  int64_t offset = 0;
  int32_t number = 0;
  while (bytes != nullptr && length - offset > kStyleSheetFixed) {
    uint8_t *entry = bytes + offset;
    const int64_t n =
        nameLength(entry + kStyleSheetFixed, length - offset - kStyleSheetFixed, little);
    if (n < 0) break;
    // Swaps in place, so it must run once per entry and before any multi-byte value is read; a
    // second pass would undo it. Measuring the name looks at single bytes and can come first.
    if (!little) {
      convertLayout(entry, 2, "1B,1b,1b,1b,1b,4b");
      formats_.swapCharacterFormat(entry + 2);
      formats_.swapParagraphFormat(entry + 40);
      for (int at : {288, 290, 292, 298}) reverse16(entry + at);
      convertLayout(entry + 300, 2, "4b,4b,5b,1b,1b,1b");
    }
    // Cleared before the paragraph format is converted, so that stored bytes here cannot reach the
    // conversion. The values at 292, 298 and 300 lie outside both ranges and survive.
    std::memset(entry + 294, 0, 4);
    std::memset(entry + 302, 0, 4);
    const uint8_t *paragraph = entry + 40;
    // Byte 11 of the sheet's own paragraph format helps to pick the encoding of its name, so names
    // in one record may differ in encoding.
    const uint32_t encoding =
        VKTextEncodingForLanguageCode(static_cast<uint16_t>(manager->byteOrder), paragraph[11]);
    auto style = VKRef<VKParaStyle>::adopt(new VKParaStyle());
    VKParaStyleRec &rec = style.get()->record;
    rec.name = VKRef<VKString>::adopt(
        VKQuarkTextToString(context_.fileManager(), &document,
                            nameText(entry + kStyleSheetFixed, little), n, encoding));
    QuarkStyleSheetExtras extras;
    // Counted from 1, in record order, and also used as the model record's first value.
    extras.number = ++number;
    const uint32_t entryFlags = u16(entry);
    // Bits 8, 9 and 10 of the flag word land in bits 0, 1 and 2: a second byte of 5 gives 1 | 4 =
    // 5.
    extras.styleFlags =
        (entry[1] & 1u) | (flag(entryFlags, 9) ? 2u : 0u) | (flag(entryFlags, 10) ? 4u : 0u);
    // Stored in 16 bits and sign-extended, so 0xFFFF becomes -1.
    extras.nextStyle = static_cast<int16_t>(u16(entry + 292));
    extras.basedOn = static_cast<int16_t>(u16(entry + 298));
    rec.values[0] = extras.number;
    formats_.convertParagraphFormat(&rec.paragraphAttributes, &extras.paragraph, paragraph);
    formats_.convertCharacterFormat(&rec.characterAttributes, &extras.character, entry + 2);
    styles.styleSheets.get()->addObject(style.get());
    styles.styleSheetExtras.push_back(extras);
    offset += (kStyleSheetFixed + 1 + n + 1) / 2 * 2;
  }
}

void QuarkStyleRecordReader::readHyphenationSetsBefore1024() {
  VKDocument &document = context_.document;
  QuarkStyleLists &styles = styleLists_;
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  styles.hyphenationSets = VKRef<VKArray>::adopt(new VKArray());
  styles.hjSets.clear();
  VKData *raw = nullptr;
  manager->readDataRecord(&raw);
  auto record = VKRef<VKData>::adopt(raw);
  if (!record || record.get()->length() == 0) return;
  if ((manager->documentSettings.readerFlags & kQuarkMarkerXPRa) != 0) {
    record = VKRef<VKData>::adopt(normaliseHyphenationSetsXPRa(record.get()));
  }
  const bool little = manager->byteOrder == kVKQuarkLittleEndian;
  uint8_t *bytes = record.get()->bytes();
  const int64_t length = record.get()->length();
  int64_t offset = 0;
  int32_t number = 0;
  while (bytes != nullptr && length - offset > kHyphenationFixed) {
    uint8_t *entry = bytes + offset;
    const int64_t n =
        nameLength(entry + kHyphenationFixed, length - offset - kHyphenationFixed, little);
    if (n < 0) break;
    if (!little) {
      convertLayout(entry, 2, "1B,1b,1b,1b,1b,4b");
      // The four bytes at 12 are left out, since only the first of them is tested below.
      for (int at : {8, 16, 20, 24, 28, 32, 36, 40}) reverse32(entry + at);
    }
    auto set = VKRef<VKHandJ>::adopt(new VKHandJ());
    VKHandJRec &rec = set.get()->record;
    rec.name = VKRef<VKString>::adopt(
        VKQuarkTextToString(context_.fileManager(), &document,
                            nameText(entry + kHyphenationFixed, little), n, textEncoding_));
    // Counted from 0, unlike the style sheets, whose numbers start at 1.
    rec.values[0] = number++;
    const uint32_t entryFlags = u16(entry);
    uint32_t word = 0;
    // Bits 8 to 10 move to bits 1 to 3. With a second byte of 3 and bit 0 of the third byte set,
    // word is 2 | 4 | 16 = 0x16.
    if (flag(entryFlags, 8)) word |= 1u << 1;
    if (flag(entryFlags, 9)) word |= 1u << 2;
    if (flag(entryFlags, 10)) word |= 1u << 3;
    if ((entry[2] & 1) != 0) word |= 1u << 4;
    if ((entry[12] & 1) != 0) word |= 1u << 15;
    rec.values[1] = static_cast<int32_t>(word);
    // The five byte values and the eight 16.16 values, in the set's field
    // order.
    const int byteValues[] = {4, 3, 5, 6, 7};
    for (int index = 0; index < 5; ++index) rec.values[2 + index] = entry[byteValues[index]];
    // The record interleaves the spacing values while the set groups them: 16, 24 and 32 fill
    // spacing[1] to [3], and 20, 28 and 36 fill [4] to [6]. The value at 40 goes to spacing[7],
    // which hj does not take.
    const int doubles[] = {8, 16, 24, 32, 20, 28, 36, 40};
    for (int index = 0; index < 8; ++index)
      rec.spacing[index] = VKQuarkFixedToDouble(i32(entry + doubles[index]));
    styles.hyphenationSets.get()->addObject(set.get());
    // The set as paragraphs name it, by its number.
    QuarkHJSet hj;
    // The same number as in the model's set, so both lists agree on the id.
    hj.id = rec.values[0];
    // 0x10 is bit 4, the same place this flag has in word.
    hj.flags = (entry[2] & 1) != 0 ? 0x10 : 0;
    hj.noCapitalizedBreak = entry[3];
    hj.smallestWord = entry[4];
    hj.minimumBefore = entry[5];
    hj.minimumAfter = entry[6];
    hj.hyphensInARow = entry[7];
    hj.hyphenationZone = rec.spacing[0];
    // Word spacing is stored as a fraction minus 1, as newer sets keep it.
    for (int k = 0; k < 3; ++k) {
      hj.wordSpacing[k] = rec.spacing[1 + k];
      hj.letterSpacing[k] = rec.spacing[4 + k];
    }
    styles.hjSets.push_back(hj);
    offset += (kHyphenationFixed + 1 + n + 1) / 2 * 2;
  }
}

}  // namespace vkReader
