// The smaller style records of version 7 and later: bullet and numbering,
// outline, conditional, list and line styles, footnote styles with their
// separators and stories, grid styles and the design grids. Each is read
// from its own chain; counts never exceed what the file has bytes for.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/styles/VKStyleSheets.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkFormatReader.h"
#include "engine/readers/quark/QuarkHostOrder.h"
#include "engine/readers/quark/QuarkRecordCursor.h"
#include "engine/readers/quark/QuarkStyleLists.h"
#include "engine/readers/quark/QuarkStyleRecordReader.h"
#include "engine/readers/quark/QuarkStyleSheetConverter.h"
#include "engine/readers/quark/VKQuarkFixed.h"
#include "engine/readers/quark/VKQuarkRecordLayout.h"

namespace vkReader {

namespace {

constexpr int32_t kFootnoteStoriesTag = 0x466E4D67;  // "FnMg"
// The size is odd, so from the second setting on the 32-bit values fall on uneven addresses;
// settings are moved as bytes and not through a struct.
constexpr int64_t kGridSettingSize = 67;
constexpr int kGridSettingsKept = 6;
// 42 segments of 4 bytes fill the first 168 bytes of a line style, just up to the two single bytes
// at 168.
constexpr int kLineSegments = 42;
// At two bytes a step, the search covers 512 bytes at most before it gives up.
constexpr int32_t kMaxDesignGridSteps = 256;
constexpr int32_t kDesignGridBaselineId = 3;

using namespace quarkHostOrder;

// The length comes from the string and not from a terminator, so a NUL inside the text is kept. A
// null string gives an empty one.
std::u16string unitsOf(VKString *text) {
  if (text == nullptr || text->uniChars() == nullptr) return {};
  return std::u16string(text->uniChars(), static_cast<size_t>(text->uniLength()));
}

// A 67-byte grid setting into host order.
void swapGridSetting(uint8_t *setting) {
  // Byte 50 and the bytes from 55 on are left as stored. The 32-bit value at 51 follows a single
  // byte, which is why its offset is uneven.
  for (int32_t at : {0, 4, 8, 12, 16, 20, 32, 36, 40, 51}) reverse32(setting + at);
  for (int32_t at : {24, 26, 28, 30, 44, 46, 48}) reverse16(setting + at);
}

}  // namespace

// A count read from a chain, bounded by the bytes the file holds for
// entries of at least minimum bytes; a larger count is reported once.
int64_t QuarkStyleRecordReader::chainCount(int32_t stored, int64_t minimum) {
  // The bound is taken from the whole file and not from what is left of the chain. It limits the
  // loops, but they still have to test readFailed. In a file of 4000 bytes, entries of at least 40
  // bytes can number 100, so a stored 5000 becomes 100 with a warning. Zero and negative counts
  // give 0.
  VKDocument &document = context_.document;
  QuarkFileMgr *manager = context_.fileManager();
  if (stored <= 0 || manager == nullptr) return 0;
  const int64_t bound = manager->fileLength / std::max<int64_t>(minimum, 1);
  if (stored > bound) {
    VKAddDocumentError(&document, kVKDocumentErrorRead, kVKDocumentErrorWarn, 17, "Data Size");
    return bound;
  }
  return stored;
}

// Reads the next string of the chain and releases the reader's own string after copying its units.
// The manager is used without a test, so callers make sure that there is one.
std::u16string QuarkStyleRecordReader::readChainString() {
  auto text = VKRef<VKString>::adopt(context_.fileManager()->readString());
  return unitsOf(text.get());
}

// Reads the styles from the current block chain. The fields have no offsets: each read starts
// where the last one ended, so the order of the calls below is the file format itself, and a field
// left out would shift all that follow.
void QuarkStyleRecordReader::readBulletStyles() {
  QuarkStyleLists &styles = styleLists_;
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  styles.bulletNumberingStyles.clear();
  const int64_t count = chainCount(manager->read32(), 40);
  // The failure test comes between entries, so a chain that breaks off ends the loop early
  // whatever the count says.
  for (int64_t index = 0; index < count && manager->readFailed == 0; ++index) {
    QuarkBulletNumberingStyle style;
    style.index = static_cast<int32_t>(index);
    style.name = readChainString();
    style.values[0] = manager->read32();
    for (double &length : style.lengths) length = VKQuarkFixedToDouble(manager->read32());
    style.values[1] = manager->read32();
    for (std::u16string &text : style.texts) text = readChainString();
    style.styleClass = manager->read32();
    // The class decides what comes next in the chain. Class 1 stores a 32-bit number format, any
    // other class a string with the bullet. Class 0 gets its tab here and then goes on into the
    // bullet branch.
    if (style.styleClass == 0) style.textAfter = u"^t";
    if (style.styleClass == 1) {
      style.numberFormat = manager->read32();
      // The reader's format code is mapped onto the model's codes, which are laid out around the
      // Arabic one. Format 3 becomes Arabic + 3, while a code without a case of its own falls back
      // to Arabic.
      switch (style.numberFormat) {
        // Roman and letter formats follow the Arabic one; 10 and 11 name
        // the format five codes before it.
        case 1:
        case 2:
        case 3:
        case 4:
          style.modelNumberFormat = kVKNumberingFormatArabic + style.numberFormat;
          break;
        case 10:
        case 11:
          style.modelNumberFormat = kVKNumberingFormatArabic - 5;
          break;
        default:
          style.modelNumberFormat = kVKNumberingFormatArabic;
          break;
      }
      style.textAfter = u"^#^t";
    } else {
      style.bulletText = readChainString();
      // The first UTF-16 unit stands for the bullet, and an empty string gives the usual round
      // bullet, so the character is set in either case.
      style.bulletCharacter = style.bulletText.empty() ? u'\u2022' : style.bulletText.front();
    }
    manager->readBytes(&style.byteValue, 1);
    uint8_t flags[2] = {};
    manager->readBytes(flags, 2);
    convertLayout(flags, 2, "1b,1b,1b,13b");
    style.flags = u16(flags);
    style.id = manager->read32();
    styles.bulletNumberingStyles.push_back(style);
  }
}

// Reads the outline styles and their levels. Up to version 3327 the length of a level is not fixed
// beforehand: it is found out from the first style, and extraByte carries the answer through the
// rest of the chain.
void QuarkStyleRecordReader::readOutlineStyles() {
  QuarkStyleLists &styles = styleLists_;
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  styles.outlineStyles.clear();
  const int32_t version = manager->formatVersion;
  const int64_t count = chainCount(manager->read32(), 16);
  bool extraByte = false;
  for (int64_t index = 0; index < count && manager->readFailed == 0; ++index) {
    QuarkOutlineStyle style;
    style.name = readChainString();
    const int64_t levels = chainCount(manager->read32(), 32);
    // The inner count is bounded like the outer one, and both loops stop on a failed read;
    // otherwise a damaged level count could keep the inner loop running long after the chain has
    // ended.
    for (int64_t level = 0; level < levels && manager->readFailed == 0; ++level) {
      QuarkOutlineLevel entry;
      entry.value = manager->read32();
      // The eight bytes are taken as a block because they can be read in two ways, either as two
      // values at 0 and 4 or with the first value at 1.
      uint8_t eight[8] = {};
      manager->readBytes(eight, 8);
      int32_t first = 0, second = 0;
      std::memcpy(&first, eight, 4);
      std::memcpy(&second, eight + 4, 4);
      manager->swaps.swap32(&first);
      manager->swaps.swap32(&second);
      // In the plain layout the second value is -1 here, so anything else shows that the values
      // are shifted. Take the little-endian bytes 00, 00 00 12 00, FF FF FF: read at 4, the second
      // value is 0xFFFFFF00 and not -1, while the one at 1 is 0x00120000, an indent of 18.
      if (index == 0 && version <= 3327 && second != -1 && !extraByte) {
        // The first style of these versions keeps its indent one byte on
        // and every later level one byte longer.
        int32_t shifted = 0;
        std::memcpy(&shifted, eight + 1, 4);
        manager->swaps.swap32(&shifted);
        entry.indent = shifted / 65536.0;
        entry.next = -1;
        // The shifted second value ends one byte beyond the block. That byte is skipped so that
        // the strings below start in the right place.
        manager->readBytes(nullptr, 1);
        extraByte = true;
      } else {
        entry.indent = first / 65536.0;
        entry.next = second;
      }
      for (std::u16string &text : entry.texts) text = readChainString();
      entry.last = manager->read32();
      manager->readBytes(nullptr, 1);
      // The second filler byte is there from version 3328 on, and in older files once the shift
      // has been seen. This covers the level that showed it and the levels of all later styles
      // too, as extraByte is not reset.
      if (version >= 3328 || extraByte) manager->readBytes(nullptr, 1);
      style.levelEntries.push_back(entry);
      style.levels.push_back(entry.value);
    }
    uint8_t flags[2] = {};
    manager->readBytes(flags, 2);
    convertLayout(flags, 2, "1b,1b,1b,13b");
    style.flags = u16(flags);
    style.id = manager->read32();
    // Paragraphs look levels up by their numbering level, 1 to 9: the
    // bullet styles of later levels are never asked for (the level entries
    // themselves stay whole).
    if (style.levels.size() > 9) style.levels.resize(9);
    styles.outlineStyles.push_back(style);
  }
}

// Reads conditional styles, each with its list of rules. Reading into a null pointer skips bytes,
// and these skips are part of the layout: without them the next field would be read from the wrong
// place.
void QuarkStyleRecordReader::readConditionalStyles() {
  QuarkStyleLists &styles = styleLists_;
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  styles.conditionalStyles.clear();
  const int64_t count = chainCount(manager->read32(), 20);
  for (int64_t index = 0; index < count && manager->readFailed == 0; ++index) {
    QuarkConditionalStyle style;
    style.index = static_cast<int32_t>(index);
    style.name = readChainString();
    // The rules lie inside the style, between its name and its closing value, so they have to be
    // read to the end before the style's value can be reached.
    const int64_t rules = chainCount(manager->read32(), 40);
    for (int64_t rule = 0; rule < rules && manager->readFailed == 0; ++rule) {
      QuarkConditionalRule entry;
      entry.kind = manager->read16();
      for (int32_t &value : entry.values) value = manager->read32();
      manager->readBytes(nullptr, 2);
      for (int16_t &value : entry.shorts) value = manager->read16();
      entry.text = readChainString();
      entry.after = manager->read32();
      manager->readBytes(nullptr, 4);
      entry.last = manager->read32();
      manager->readBytes(nullptr, 2);
      style.rules.push_back(entry);
    }
    style.value = manager->read16();
    manager->readBytes(nullptr, 10);
    styles.conditionalStyles.push_back(style);
  }
}

// Reads the list styles of the newer layout: a name, a fixed body and a closing value. The slots
// are 12 bytes here and not 8, because the first and last values have grown to 32 bits.
void QuarkStyleRecordReader::readListStyles() {
  QuarkStyleLists &styles = styleLists_;
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  styles.listStyles = VKRef<VKArray>();
  const int32_t version = manager->formatVersion;
  // 386 is the size of the body alone, 2 + 32 * 12. With a name and a value on top, no entry is
  // shorter, so the bound cannot cut off a valid count.
  const int64_t count = chainCount(manager->read32(), 386);
  if (count == 0) return;
  const bool little = manager->byteOrder == kVKQuarkLittleEndian;
  styles.listStyles = VKRef<VKArray>::adopt(new VKArray());
  for (int64_t index = 0; index < count && manager->readFailed == 0; ++index) {
    auto list = VKRef<VKListStyle>::adopt(new VKListStyle());
    VKListStyleRec &rec = list.get()->record;
    rec.name = VKRef<VKString>::adopt(readStyleName());
    (void)version;
    uint8_t body[386] = {};
    manager->readBytes(body, sizeof body);
    // The body is put into host order as a whole before it is read. The bytes at 4 and 5 of a slot
    // are single values and keep their places.
    if (!little) {
      convertLayout(body, 2, "15b,1b");
      for (int level = 0; level < kVKListStyleEntryCount; ++level) {
        uint8_t *slot = body + 2 + 12 * level;
        reverse32(slot);
        reverse16(slot + 6);
        reverse32(slot + 8);
      }
    }
    rec.flag = (u16(body) >> 15 & 1) != 0 ? 1 : 0;
    rec.entriesInUse = 0;
    for (int level = 0; level < kVKListStyleEntryCount; ++level) {
      const uint8_t *slot = body + 2 + 12 * level;
      VKListStyleEntry &out = rec.entries[level];
      out.first = i32(slot);
      out.byteValues[0] = slot[4];
      out.byteValues[1] = slot[5];
      out.shortValue = static_cast<int16_t>(u16(slot + 6));
      out.last = i32(slot + 8);
      // As in the older records, a negative first value marks a slot that is not in use, and the
      // loop counts on beyond it.
      if (out.first >= 0) ++rec.entriesInUse;
    }
    rec.value = manager->read32();
    styles.listStyles.get()->addObject(list.get());
  }
}

// Reads the line styles: a fixed head with the segments, then the name, then the closing values.
// The head always has room for 42 segments; its count says how many of them are in use.
void QuarkStyleRecordReader::readLineStyles() {
  QuarkStyleLists &styles = styleLists_;
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  styles.lineStyles.clear();
  const bool little = manager->byteOrder == kVKQuarkLittleEndian;
  // The minimum is the 174-byte head plus the 16 bytes of values after the name. The name's own
  // bytes are left out, as its length is not known beforehand.
  const int64_t count = chainCount(manager->read32(), 190);
  for (int64_t index = 0; index < count && manager->readFailed == 0; ++index) {
    uint8_t head[174] = {};
    manager->readBytes(head, sizeof head);
    if (!little) {
      for (int k = 0; k < kLineSegments; ++k) reverse32(head + 4 * k);
      reverse16(head + 170);
    }
    QuarkLineStyle style;
    style.bytes[0] = head[168];
    style.bytes[1] = head[169];
    // More segments than the record holds are cut to what it holds.
    style.segmentCount =
        std::clamp<int32_t>(static_cast<int16_t>(u16(head + 170)), 0, kLineSegments);
    // The count was read as signed and clamped, so 50 gives 42 segments and 0xFFFF, which is -1,
    // gives none. No read goes past the segment area of the head.
    for (int k = 0; k < style.segmentCount; ++k) style.segments.push_back(fixed(head + 4 * k));
    style.name = VKRef<VKString>::adopt(readStyleName());
    style.values[0] = manager->read16();
    style.values[1] = manager->read32();
    style.values[2] = manager->read16();
    style.values[3] = manager->read16();
    style.values[4] = manager->read16();
    style.id = manager->read32();
    styles.lineStyles.push_back(style);
  }
}

// Reads three things in turn: the footnote styles from the current chain, then the separators and
// the stories from chains of their own. The styles have to come first, because startBlockChain
// moves the reader away from the chain the caller has set up.
void QuarkStyleRecordReader::readFootnoteStyles() {
  QuarkStyleLists &styles = styleLists_;
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  const int32_t version = manager->formatVersion;
  const bool little = manager->byteOrder == kVKQuarkLittleEndian;
  styles.footnoteStyles.clear();
  // 32 bytes are the fixed part that all versions share: six values (24), two single bytes, the
  // flag word and the marker style id.
  const int64_t count = chainCount(manager->read32(), 32);
  for (int64_t index = 0; index < count && manager->readFailed == 0; ++index) {
    QuarkFootnoteStyle style;
    style.name = readChainString();
    int32_t values[6] = {};
    for (int32_t &value : values) value = manager->read32();
    style.id = values[0];
    style.markerPosition = values[1];
    style.numberingStyleId = values[2];
    style.textStyleId = values[3];
    style.restart = values[4];
    style.startAt = values[5];
    uint8_t byte = 0;
    manager->readBytes(&byte, 1);
    style.byteValue = byte;
    manager->readBytes(nullptr, 1);
    uint8_t flags[2] = {};
    manager->readBytes(flags, 2);
    if (!little) convertLayout(flags, 2, "1b,1b,1b,3b,10b");
    style.flags = u16(flags);
    // This version has 20 more bytes ahead of the marker style id; without the skip the id would
    // be read out of them.
    if (version == 2816) manager->readBytes(nullptr, 20);
    style.markerStyleId = manager->read32();
    // The three strings and the 28 bytes after them exist from version 3072 on. In older files the
    // next style starts here, and reading them would eat into it.
    if (version >= 3072) {
      style.prefix = readChainString();
      style.suffix = readChainString();
      style.separator = readChainString();
      manager->readBytes(nullptr, 28);
    }
    styles.footnoteStyles.push_back(style);
  }

  // The separators (container styles), from their own chain.
  styles.footnoteSeparators.clear();
  // A zero in the stream directory means that the document has no such chain, and the list just
  // cleared stays empty.
  if (const int32_t block = manager->streamDirectory[kQuarkStreamFootnoteContainers]; block != 0) {
    manager->startBlockChain(block);
    // 212 is the fixed part after the name: 2 bytes of flags, 6 skipped bytes and the 204-byte
    // body.
    const int64_t containers = chainCount(manager->read32(), 212);
    for (int64_t index = 0; index < containers && manager->readFailed == 0; ++index) {
      QuarkFootnoteSeparator separator;
      separator.name = readChainString();
      uint8_t flags[2] = {};
      manager->readBytes(flags, 2);
      if (!little) convertLayout(flags, 2, "1b,1b,1b,3b,10b");
      separator.flags = u16(flags);
      manager->readBytes(nullptr, 6);
      uint8_t body[204] = {};
      manager->readBytes(body, sizeof body);
      if (!little) {
        for (int32_t at : {0, 8, 12, 32, 36, 60, 64, 80, 88, 92, 112, 116, 140, 144, 160, 164})
          reverse32(body + at);
        for (int32_t at : {4, 16, 18, 40, 42, 84, 96, 98, 120, 122}) reverse16(body + at);
      }
      // The body describes two rules in the same layout, the second 80 bytes after the first:
      // weight at 0 and 80, type at 4 and 84, colour at 16 and 96, left indent at 60 and 140. A
      // change to an offset of one rule usually belongs to the other as well.
      separator.ruleWeight = fixed(body);
      separator.ruleType = VKQuarkStrokeTypeForLineStyle(u16(body + 4), nullptr, 0);
      separator.ruleTint =
          VKQuarkFixedToPercent(i32(body + 8)) * VKQuarkFixedToPercent(i32(body + 12)) / 100;
      // The cast keeps negative colour numbers negative, as u16 alone would turn -1 into 65535.
      separator.ruleColor = static_cast<int16_t>(u16(body + 16));
      separator.ruleLeftIndent = fixed(body + 60);
      separator.continuingRuleWeight = fixed(body + 80);
      separator.continuingRuleType = VKQuarkStrokeTypeForLineStyle(u16(body + 84), nullptr, 0);
      separator.continuingRuleTint =
          VKQuarkFixedToPercent(i32(body + 88)) * VKQuarkFixedToPercent(i32(body + 92)) / 100;
      separator.continuingRuleColor = static_cast<int16_t>(u16(body + 96));
      separator.continuingRuleLeftIndent = fixed(body + 140);
      separator.ruleGapStyle = VKQuarkMapRuleCode(u16(body + 18));
      separator.continuingRuleGapStyle = VKQuarkMapRuleCode(u16(body + 98));
      // Some of these offsets were read above already: lengths[0] equals ruleLeftIndent,
      // lengths[2] continuingRuleWeight and lengths[3] continuingRuleLeftIndent.
      const int32_t lengthsAt[7] = {60, 64, 80, 140, 144, 160, 164};
      for (int k = 0; k < 7; ++k) separator.lengths[k] = fixed(body + lengthsAt[k]);
      styles.footnoteSeparators.push_back(separator);
    }
  }

  // The footnote stories, when their block is tagged as such.
  if (const int32_t block = manager->streamDirectory[kQuarkStreamFootnoteStories]; block != 0) {
    manager->startBlockChain(block);
    // A block with another tag holds something else and is left alone. Returning here loses
    // nothing, as the styles and separators are stored by now.
    if (manager->read32() != kFootnoteStoriesTag) return;
    // 21 bytes make the shortest story: three values, one flag byte and the 8 bytes at the end,
    // with nothing optional in between.
    const int64_t stories = chainCount(manager->read32(), 21);
    for (int64_t index = 0; index < stories && manager->readFailed == 0; ++index) {
      QuarkFootnoteStory story;
      story.key = manager->read32();
      story.values[0] = manager->read32();
      story.values[1] = manager->read32();
      manager->readBytes(&story.flags[0], 1);
      // The optional part is nested. The first flag says whether a value and a second flag follow,
      // and the second whether a string follows them. A story without text therefore takes 21 or
      // 26 bytes. The 8 bytes at the end come in every case.
      if (story.flags[0] != 0) {
        story.value = manager->read32();
        manager->readBytes(&story.flags[1], 1);
        if (story.flags[1] != 0) story.text = readChainString();
      }
      manager->readBytes(nullptr, 8);
      // Stories are kept by key, so a later story replaces an earlier one with the same key, while
      // footnoteRecords gets an entry for both.
      styles.footnoteStories[story.key] = story;
      // The story's key is the id its references carry; its first value
      // names the story of the text, its second the footnote's class.
      QuarkFootnoteRecord reference;
      reference.id = story.key;
      reference.footnoteClass = story.values[1];
      styles.footnoteRecords.push_back(reference);
    }
  }
}

// The caller passes the byte order, so the count is read as plain bytes and reversed here. The
// destination must hold 6 * 67 = 402 bytes. With five settings the sixth slot is not written and
// keeps what the caller had in it.
int32_t QuarkStyleRecordReader::readGridSettingsEntries(uint8_t *destination, bool swap) {
  QuarkFileMgr *manager = context_.fileManager();
  int32_t count = 0;
  manager->readBytes(&count, 4);
  if (swap) reverse32(reinterpret_cast<uint8_t *>(&count));
  // Any other count means that no settings start here. Four bytes have been consumed by then, and
  // the caller has to put the reader back if it wants them again.
  if (count != 5 && count != 6) return 0;
  for (int32_t index = 0; index < count; ++index) {
    uint8_t setting[kGridSettingSize] = {};
    manager->readBytes(setting, kGridSettingSize);
    if (swap) swapGridSetting(setting);
    // All settings are read, whatever is kept, so that the reader ends up behind them. The test
    // keeps the copy inside the destination.
    if (index < kGridSettingsKept)
      std::memcpy(destination + kGridSettingSize * index, setting, kGridSettingSize);
  }
  manager->readBytes(nullptr, 4);
  return 1;
}

// Walks a record made of tagged entries and takes the grid styles from the first one that carries
// them. All bounds are checked against the record, since nothing here goes through the manager's
// own reads: on a size or count that does not fit, the walk stops and keeps the styles stored so
// far.
void QuarkStyleRecordReader::readGridStyles() {
  QuarkStyleLists &styles = styleLists_;
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  VKData *raw = nullptr;
  manager->readRawDataRecord(&raw);
  auto record = VKRef<VKData>::adopt(raw);
  if (!record || record.get()->bytes() == nullptr) return;
  const uint8_t *bytes = record.get()->bytes();
  const int64_t length = record.get()->length();
  const bool little = manager->byteOrder == kVKQuarkLittleEndian;
  int64_t at = 0;
  while (at + 12 <= length) {
    // An entry starts with 12 bytes: its size in the file's byte order, a tag that is read as
    // big-endian whatever that order is, and 4 bytes that are not used.
    const int64_t size = static_cast<int32_t>(VKLoad32(bytes + at, VKByteOrderLittleIf(little)));
    const uint32_t tag = VKLoadBE32(bytes + at + 4);
    const int64_t data = at + 12;
    // A size with the top bit set comes out negative and is refused. Comparing with what is left
    // of the record, and not adding the size to the offset first, keeps the sum within range.
    if (size < 0 || size > length - data) break;
    if ((tag == 0x47444451 || tag == 0x51444447) && !styles.gridStylesRead) {
      // "GDDQ" or "QDDG": grid styles up to 12 bytes before the entry's end.
      styles.gridStylesRead = true;
      // For a size below 12 the end lies before the data, and the loop does not run at all.
      const int64_t end = data + size - 12;
      int64_t p = data;
      while (p + 8 + 4 <= end) {
        p += 8;
        // Inside the entry the values are little-endian in files of either byte order.
        const auto id = static_cast<int32_t>(VKLoadLE32(bytes + p));
        if ((id & 0xFF00) != 0) break;
        p += 4;
        if (p + 4 > end) break;
        const auto units = static_cast<int32_t>(VKLoadLE32(bytes + p));
        p += 4;
        // The unit count is compared with half of the bytes left, as a unit takes two: 30 bytes
        // allow 15 units. A negative count is refused first, since the cast to size_t would make
        // it huge.
        if (units < 0 || units > (end - p) / 2) break;
        QuarkGridStyle style;
        style.id = id;
        style.name.assign(reinterpret_cast<const char16_t *>(bytes + p),
                          static_cast<size_t>(units));
        p += 2 * static_cast<int64_t>(units);
        if (p + 4 > end) break;
        const auto settings = static_cast<int32_t>(VKLoadLE32(bytes + p));
        // Skips the count itself and 5 bytes between it and the first setting.
        p += 4 + 5;
        if (settings < 0 || settings > (end - p) / kGridSettingSize) break;
        // Up to six settings are kept, but the position moves past all of them. With eight, 402
        // bytes are stored and 536 passed, so the next style is still found.
        const int kept = std::min(settings, kGridSettingsKept);
        style.settings.assign(bytes + p, bytes + p + kGridSettingSize * kept);
        p += kGridSettingSize * static_cast<int64_t>(settings);
        styles.gridStyles[id] = style;
        if (p >= end) break;
        // The gap to the next style depends on the byte found here. The loop skips 8 bytes before
        // an id, so after a zero byte the next id is read at p + 4, and after any other at p + 9.
        // The step back cannot loop for ever, as a full pass moves on by at least 25 bytes.
        p = bytes[p] == 0 ? p - 4 : p + 1;
      }
    }
    // Entries start on even offsets from each other: a size of 7 is followed by one filler byte,
    // so the next entry begins at data + 8.
    at = data + size + (size % 2);
  }
}

// Finds the design grids by searching for the start of their list and then reads them into a
// dictionary by id. An existing dictionary ends the call at once, so the grids are read one time
// per document. Without a match the dictionary stays absent.
void QuarkStyleRecordReader::readDesignGridSettings() {
  VKDocument &document = context_.document;
  QuarkStyleLists &styles = styleLists_;
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr || styles.designGrids) return;
  const bool swap = manager->byteOrder != kVKQuarkLittleEndian;
  manager->readBytes(nullptr, 5);
  // The search steps two bytes at a time; each step starts again from the
  // reader's state at its start, which may lie in an earlier block.
  const auto restore = [manager](const QuarkFileMgr::Place &place, int64_t skip) {
    // Going back to a saved place and reading forward from it works across block borders, which
    // stepping back by a number of bytes would not.
    manager->returnTo(place, false);
    manager->readBytes(nullptr, skip);
  };
  int32_t entries = -1;
  for (int32_t step = 0; step < kMaxDesignGridSteps && manager->readFailed == 0; ++step) {
    const QuarkFileMgr::Place start = manager->place();
    uint32_t value = 0;
    manager->readBytes(&value, 4);
    // A quick test on the raw bytes: a number below 65536 has one half zero in either byte order,
    // so most positions are ruled out before any swap or further read.
    if ((value >> 16) == 0 || (value & 0xFFFF) == 0) {
      manager->swaps.swap32(&value);
      if (value < 256) {
        const int16_t marker = manager->read16();
        // The search looks for three things in a row: a grid count below 256, the id 1 of the
        // first grid, and that grid's settings count of 5 or 6. Testing all three makes a chance
        // match in other data less likely.
        if (marker == 1) {
          uint32_t settings = 0;
          manager->readBytes(&settings, 4);
          if (swap) manager->swaps.swap32(&settings);
          if (settings == 5 || settings == 6) {
            entries = static_cast<int32_t>(value);
            // Goes back to just behind the count, so that the loop below reads the first grid's id
            // and settings count again as part of its entry.
            restore(start, 4);
            break;
          }
        }
      }
    }
    // Undoes the test reads and moves on by two bytes, so a list that starts at any even distance
    // from the first position is found.
    restore(start, 2);
  }
  if (entries < 0) return;
  styles.designGrids = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  for (int32_t index = 0; index < entries && manager->readFailed == 0; ++index) {
    const int16_t id = manager->read16();
    auto data =
        VKRef<VKData>::adopt(new VKData(1, 2 + kGridSettingSize * kGridSettingsKept, 0, 0, true));
    uint8_t *out = data.get()->bytes();
    if (out == nullptr) return;
    // The stored data starts with the id, always little-endian, followed by the six setting slots:
    // 2 + 6 * 67 = 404 bytes. The settings themselves are in host order.
    VKStoreLE16(out, static_cast<uint16_t>(id));
    readGridSettingsEntries(out + 2, swap);
    styles.designGrids.get()->setObjectForKey(data.get(), id, kVKValueTypeObject, 0);
    // Grid 3 also sets the document's baseline grid, from its first setting. The reader flag
    // records that the preference came from here.
    if (id == kDesignGridBaselineId && document.dataRec != nullptr) {
      manager->documentSettings.readerFlags |= kQuarkDesignGridBaseline;
      VKGridPreference &grid = document.dataRec->gridPreference;
      grid.BaselineGridRelativeOption = 0;
      // The stored start is counted from the top margin, which is added to it: 12 with a margin of
      // 36 gives 48. The margin preference must therefore be set before this runs. The 2 in the
      // offset passes over the id.
      grid.BaselineStart = fixed(out + 2 + 20) + document.dataRec->marginPreference.Top;
      grid.BaselineDivision = fixed(out + 2 + 12);
    }
  }
}

}  // namespace vkReader
