// The character and paragraph formats of version-3 projects: their byte
// order and their conversion into the model's attribute records.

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
#include "engine/readers/quark/QuarkFontReader.h"
#include "engine/readers/quark/QuarkFormatReader.h"
#include "engine/readers/quark/QuarkHostOrder.h"
#include "engine/readers/quark/QuarkRecordCursor.h"
#include "engine/readers/quark/QuarkStyleLists.h"
#include "engine/readers/quark/VKQuarkFixed.h"
#include "engine/readers/quark/VKQuarkRecordLayout.h"
#include "engine/readers/quark/VKQuarkText.h"

namespace vkReader {

namespace {

// The last field starts at byte 34 and takes four bytes, which gives 38.
constexpr int32_t kCharacterFormatSize = 38;
// Tab entries take 8 bytes each from offset 88, so a paragraph format must be readable up to byte
// 248.
constexpr int32_t kMaxTabs = 20;

// Values of a converted (host, little-endian) record.
using namespace quarkHostOrder;

}  // namespace

// Reverses big-endian fields in place to the little-endian order that the converters read. Call it
// once per record, since a second call would undo the first.
void QuarkFormatReader::swapCharacterFormat(uint8_t *format) const {
  if (context_.littleEndian()) return;
  reverse16(format);
  reverse16(format + 2);
  reverse32(format + 4);
  reverse32(format + 8);
  // Bytes 12 and 13 are one whole byte followed by bit fields; convertCharacterFormat later reads
  // byte 13 as flags in bits 0, 1 and 5 to 7.
  convertLayout(format + 12, 2, "1B,1b,1b,3b,3b");
  for (int at : {14, 18, 22, 26, 30, 34}) reverse32(format + at);
}

void QuarkFormatReader::swapParagraphFormat(uint8_t *format) const {
  if (context_.littleEndian()) return;
  convertLayout(format, 2, "1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,5b");
  // The offsets are listed because they are not evenly spaced: two bytes lie between fields after
  // 36 and again after 58.
  for (int at : {12, 16, 20, 24, 28, 32, 36, 42, 46, 50, 54, 58, 64, 68, 72, 76})
    reverse32(format + at);
  // Each entry begins with two single bytes that need no swap, followed by a 16-bit fill at +2 and
  // a 32-bit position at +4.
  for (int tab = 0; tab < kMaxTabs; ++tab) {
    reverse16(format + 90 + 8 * tab);
    reverse32(format + 92 + 8 * tab);
  }
}

// Expects a record already in host order. Both outputs are reset first, and the work is done on a
// local copy so that repairs never reach the stored bytes.
void QuarkFormatReader::convertCharacterFormat(VKCharAttribs *attributes,
                                               QuarkCharacterExtras *extras,
                                               const uint8_t *stored) {
  VKDocument &document = context_.document;
  VKResetCharAttribs(document.dataRec, attributes);
  *extras = QuarkCharacterExtras();
  uint8_t format[kCharacterFormatSize];
  std::memcpy(format, stored, sizeof format);
  const int32_t size = i32(format + 4);
  // Sizes are 16.16 fixed point, so the accepted range is 2 to 720. Zero leaves the reset defaults
  // in place; any other size outside the range, negative ones included, marks the record as
  // unusable, and font, size, scale, colour and shade are replaced before anything is read from
  // them.
  if (size < 0x20000 || size > 0x2D00000) {
    if (size == 0) return;
    VKStoreLE16(format, 21);
    VKStoreLE32(format + 4, 12u << 16);
    VKStoreLE32(format + 8, 1u << 16);
    format[12] = 1;
    VKStoreLE32(format + 14, 1u << 16);
  }
  fonts_.storeCharacterFont(u16(format), u16(format + 2), attributes, extras);
  VKQuarkConvertCharacterValues(attributes, extras, format,
                                QuarkCharacterFormatLayout::kBefore1024);
  attributes->fillColor = format[12];
  attributes->fillTint = VKQuarkFixedToPercent(i32(format + 14));

  const uint8_t flags = format[13];
  extras->flagWord = (flags & 1) != 0 ? 1u : 0u;
  if ((flags & 2) != 0) extras->flagWord |= 1u << 12;
  // The top three bits form a number from 0 to 7: flags of 0xA0 give 5.
  extras->flagValue = flags >> 5 & 7;
  attributes->horizontalScale = VKQuarkFixedToDouble(i32(format + 8));
  attributes->verticalScale = 1;
  extras->textEncoding = textEncoding_;
  VKQuarkApplyWorldReadyText(attributes, extras, &document.dataRec->documentFlags,
                             QuarkCharacterFormatLayout::kBefore1024);
}

// The shared converter fills the common fields first; the flags and tabs particular to this layout
// are then added, which is why flagWord is extended with |= and not assigned.
void QuarkFormatReader::convertParagraphFormat(VKParaAttribs *attributes,
                                               QuarkParagraphExtras *extras,
                                               const uint8_t *format) {
  QuarkStyleLists &styles = styleLists_;
  convertParagraphFields(attributes, extras, format, QuarkParagraphFormatLayout::kBefore1024);
  const uint32_t flags = u16(format);
  if (flag(flags, 1)) extras->flagWord |= 1u << 4;
  // Bits 9 and 10 mark the rule-above and rule-below offsets as shares of
  // the line, as bits 11 and 12 do in the formats of version 7: QuarkXPress
  // keeps its default offset of 0 % with both set.
  extras->ruleOffsetShares = (flag(flags, 9) ? 1 : 0) | (flag(flags, 10) ? 2 : 0);

  int32_t tabs = 0;
  // The list ends at the first entry with a zero second byte or a position of -1, and entries
  // after it are ignored. With no tabs, the tab fields are not touched here.
  while (tabs < kMaxTabs) {
    const uint8_t *tab = format + 88 + 8 * tabs;
    if (tab[1] == 0 || i32(tab + 4) == -1) break;
    ++tabs;
  }
  if (tabs > 0) {
    if (!styles.tabLists) styles.tabLists = VKRef<VKArray>::adopt(new VKArray());
    auto list = VKRef<VKData>::adopt(new VKData(sizeof(VKTabStopRec), tabs, 0, 0, true));
    auto *stops = reinterpret_cast<VKTabStopRec *>(list.get()->bytes());
    for (int32_t index = 0; stops != nullptr && index < tabs; ++index) {
      const uint8_t *tab = format + 88 + 8 * index;
      VKTabStopRec &stop = stops[index];
      stop = VKTabStopRec();
      stop.alignment = tab[0] <= 3 ? tab[0] : 0;
      // Codes 0 and 1 mean a point and 2 a comma; larger values are the alignment character
      // itself.
      stop.alignmentCharacter = tab[1] <= 1 ? '.' : tab[1] == 2 ? ',' : tab[1];
      const uint16_t fill = u16(tab + 2);
      // Up to two leader characters are packed low byte first, and zero bytes are skipped: 0x002E
      // yields a single '.', while 0x202E yields '.' and then a space.
      for (uint16_t character :
           {static_cast<uint16_t>(fill & 0xFF), static_cast<uint16_t>(fill >> 8)}) {
        if (character != 0) stop.leader[stop.leaderCount++] = character;
      }
      stop.position = VKQuarkFixedToDouble(i32(tab + 4));
    }
    // The index is the count before the list is added, so it names the slot the list is about to
    // take: with three lists present it is 3. Adding first would point one past it.
    extras->tabListIndex = static_cast<int32_t>(styles.tabLists.get()->count());
    extras->tabCount = tabs;
    styles.tabLists.get()->addObject(list.get());
    attributes->tabList = list;
  }
}

}  // namespace vkReader
