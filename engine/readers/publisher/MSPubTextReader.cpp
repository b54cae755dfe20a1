// The Quill side of the Publisher parser: fonts, style sheets, the text with
// its paragraph and character runs, stories, text boxes and table text.
//
// Blocks are walked field by field while their bytes last; every reader
// counts what it moved the stream by, sub-block readers leave the stream
// just after their block, and nothing is read past a chunk's end.

#include <algorithm>
#include <cstring>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/readers/publisher/MSP_ReaderDelegate.h"
#include "engine/readers/publisher/MSPubFieldReaderList.h"
#include "engine/readers/publisher/MSPubReader.h"
#include "engine/readers/publisher/MSPubTextReader.h"
#include "engine/readers/publisher/PubRecord.h"
#include "engine/readers/publisher/PubTextBox.h"
#include "engine/readers/publisher/library/PubText.h"
#include "engine/readers/publisher/library/QuillChunks.h"
#include "engine/readers/publisher/model/MSP_VKBox.h"
#include "engine/readers/publisher/model/MSP_VKColor.h"
#include "engine/readers/publisher/model/MSP_VKInk.h"
#include "engine/readers/publisher/model/MSP_VKStyle.h"
#include "engine/readers/publisher/model/MSP_VKTable.h"
#include "engine/readers/publisher/model/MSP_VKTextStory.h"

namespace {

namespace section = vkPublisherSectionField;
namespace paragraphProperty = vkPublisherParagraphProperty;
namespace characterProperty = vkPublisherCharacterProperty;
using namespace vkPublisherBulletBlockField;
using namespace vkPublisherColourField;
using namespace vkPublisherColourReferenceField;
using namespace vkPublisherFontField;
using namespace vkPublisherFontReferenceField;
using namespace vkPublisherListColourField;
using namespace vkPublisherStyleAttribute;
using namespace vkPublisherTabField;
using namespace vkPublisherTabStopField;

// Divides stored lengths into points, so a scalar of 127000 is 10 points. Font sizes, kerning,
// paragraph spaces and the weights and offsets of rules are divided by it, while indents and tab
// positions go through unitsPerInch() instead.
constexpr double kUnitsPerPoint = 12700.0;
// Divides a stored line spacing into lines: 1219200 is one line and 1828800 is 1.5 lines.
constexpr double kLeadingUnits = 1219200.0;
constexpr char16_t kParagraphEnd = 13;
constexpr char16_t kTab = 9;
// The Unicode object replacement character. It stands in the text where an inline object sits, and
// blankControlUnits leaves it alone because it is not below 32.
constexpr char16_t kInlineMarker = 0xFFFC;
constexpr const char *kDefaultFont = "Times New Roman";
// Bits of the character position property.
constexpr int32_t kSuperscriptBit = 1;
// Tested after the superscript bit, so a value of 3 with both bits set gives superscript alone.
constexpr int32_t kSubscriptBit = 2;

// The number attributes of a paragraph's indents and spacing, in the order
// the readers keep their values.
constexpr int32_t kSpacingAttributes[6] = {kFirstLineIndentAttribute, kLeftIndentAttribute,
                                           kRightIndentAttribute,     kSpaceBeforeAttribute,
                                           kSpaceAfterAttribute,      kLineSpacingAttribute};
// The flag attributes a style sheet's block sets, in the order it keeps them.
constexpr int32_t kSheetFlagAttributes[6] = {kBoldAttribute,      kItalicAttribute,
                                             kUnderlineAttribute, kSmallCapsAttribute,
                                             kAllCapsAttribute,   kOutlineAttribute};

// Lengths and offsets are read as signed, so a damaged value can come out negative; callers
// compare against 0 or clamp before they use one as a size.
int32_t readInt32(VKByteCursor *stream) { return static_cast<int32_t>(stream->next32()); }

// A flag told by the field type: type 1 true; type 2 true when the value's
// first byte is not 0; other types false (their payload skipped).
bool typedFlag(MSPubReader *reader, VKByteCursor *stream, int16_t type) {
  // Type 1 carries its answer in the type itself, so no payload is read here. In each of the three
  // branches the value counts as used up, which is why callers return true to walkFields
  // afterwards.
  if (type == MSPubReader::kTrueType) return true;
  if (type == MSPubReader::kByteFlagType) {
    const uint8_t first = stream->next8();
    // The payload is two bytes wide, so the second one is read and dropped to keep the stream on
    // the next field.
    stream->next8();
    return first != 0;
  }
  reader->fields().skipField(type, stream, nullptr);
  return false;
}

// The paragraph properties of the indents and spacing, in the order of
// kSpacingAttributes.
constexpr int32_t kSpacingProperties[6] = {
    paragraphProperty::kFirstLineIndent, paragraphProperty::kLeftIndent,
    paragraphProperty::kRightIndent,     paragraphProperty::kSpaceBefore,
    paragraphProperty::kSpaceAfter,      paragraphProperty::kLineSpacing};

// Reads an indent or spacing property into the values kept in the order of
// kSpacingAttributes: indents in inches, spaces in points, the line spacing
// in lines. False for other ids.
bool readSpacing(MSPubReader *reader, VKByteCursor *stream, int32_t id, int16_t type, bool has[6],
                 double numbers[6]) {
  // The place found here indexes three things at once: kSpacingProperties, kSpacingAttributes and
  // the caller's has and numbers. A change of order in one list has to be made in the other as
  // well.
  const int32_t *found =
      std::find(std::begin(kSpacingProperties), std::end(kSpacingProperties), id);
  if (found == std::end(kSpacingProperties)) return false;
  const auto i = found - std::begin(kSpacingProperties);
  // Places 0 to 2 are indents, 3 and 4 the spaces before and after, 5 the line spacing. A space
  // before of 76200 therefore becomes 76200 / 12700 = 6 points.
  const double divisor = i < 3 ? reader->unitsPerInch() : i < 5 ? kUnitsPerPoint : kLeadingUnits;
  has[i] = true;
  numbers[i] = reader->fields().scalar(stream, type) / divisor;
  return true;
}

// Turns the file's alignment codes into the numbers the style keeps: 1 and 2 change places, 6
// becomes 3, and other codes fall back to 0. Style sheets pass the low byte of the value,
// paragraph runs the value cut to 16 bits.
int32_t mapAlignment(int32_t code) {
  switch (code) {
    case 1:
      return 2;
    case 2:
      return 1;
    case 6:
      return 3;
    default:
      return 0;
  }
}

// Turns the file's line style codes for paragraph rules into the model's numbers, as in 4 to 3. A
// code without a case becomes 0, the same value a rule has when its block names no style.
int32_t mapLineStyle(int32_t code) {
  switch (code) {
    case 3:
      return 1;
    case 4:
      return 3;
    case 7:
      return 4;
    default:
      return 0;
  }
}

// The chunk of the type and index; empty when absent.
VKByteCursor openChunk(const VKByteCursor *quill, const char *type, int index) {
  return findQuillChunk(quill, type, index, nullptr).bytes;
}

// Tells an absent chunk from one with bytes, since openChunk answers with an empty cursor rather
// than a null pointer.
bool isEmpty(const VKByteCursor *chunk) { return chunk == nullptr || chunk->length() <= 0; }

// The code units of a "TEXT" chunk up to its first 0 unit or its end.
PubText *readTextUnits(VKByteCursor *chunk) {
  // The caller owns the result and has to release it. The loop needs two whole bytes for a unit,
  // so an odd last byte is left unread.
  auto *text = new PubText();
  chunk->moveTo(0);
  while (chunk->position() + 2 <= chunk->length()) {
    const auto unit = static_cast<char16_t>(chunk->next16());
    if (unit == 0) break;
    text->appendUnit(unit);
  }
  return text;
}

// Control units other than tabs and paragraph ends show as spaces.
void blankControlUnits(char16_t *units, int64_t n) {
  // Works in place and keeps the length, so run ranges and cell ends counted in code units still
  // fit the text afterwards.
  for (int64_t i = 0; i < n; ++i) {
    if (units[i] < 32 && units[i] != kParagraphEnd && units[i] != kTab) units[i] = 32;
  }
}

// Looks a font up by its number in the delegate's list, the one readFontChunk adds to, and not in
// fonts_. Null comes back without a delegate, for a number outside the list and for an object of
// another type; -1 can therefore stand for no font.
MSP_VKFont *fontAt(MSP_ReaderDelegate *delegate, int32_t number) {
  if (delegate == nullptr || number < 0 || number >= delegate->fontCount()) return nullptr;
  return dynamic_cast<MSP_VKFont *>(delegate->fontAt(number));
}

// Finds a colour by its number, or null for a missing list or a number outside it. The pointer is
// borrowed from the list, so callers do not release it.
MSP_VKColor *colourAt(const VKArray *colours, int32_t number) {
  if (colours == nullptr || number < 0 || number >= colours->count()) return nullptr;
  return dynamic_cast<MSP_VKColor *>(colours->objectAtIndex(number));
}

int64_t clampTo(int64_t value, int64_t low, int64_t high) {
  // The lower limit is applied last, so it wins if the limits ever cross.
  return std::max(low, std::min(value, high));
}

}  // namespace

// Drops the lists and the text kept by this reader. The text boxes, the shape list and the pending
// table links hang on reader_ and are not touched here.
MSPubTextReader::~MSPubTextReader() {
  VKReleaseAndNull(&fonts_);
  VKReleaseAndNull(&styleNames_);
  VKReleaseAndNull(&sheetStyles_);
  VKReleaseAndNull(&text_);
  VKReleaseAndNull(&paragraphRuns_);
  VKReleaseAndNull(&characterRuns_);
}

void MSPubTextReader::readTextBoxSection() {
  // Fills reader_.textBoxes_, which findTextBox searches when readTextChunks hands stories to
  // their boxes, so this has to run before the text is read. Without a record or a chunk to seek
  // to, the list stays as it was.
  if (reader_.record_ == nullptr || !reader_.seekChunk(reader_.record_->textBoxChunk)) return;
  reader_.fields().readCountedListSection(
      [this] {
        if (reader_.textBoxes_ == nullptr) reader_.textBoxes_ = new VKArray();
      },
      [this] { readTextBoxEntry(); });
}

// Adds the text links noted for tables to the text boxes, so that stories find tables the same way
// as frames. It has to come before readTextChunks, which does the finding.
void MSPubTextReader::addTableTextLinks() {
  VKArray *links = reader_.tableTextLinks_;
  for (int64_t index = 0; links != nullptr && index < links->count(); ++index) {
    auto *link = dynamic_cast<PubTextBox *>(links->objectAtIndex(index));
    // A story key that already has a text box keeps it. Links added by earlier turns of this loop
    // are found too, so of two links with the same key just the first goes in.
    if (link == nullptr || findTextBox(link->storyKey(), nullptr) != nullptr) continue;
    if (reader_.textBoxes_ == nullptr) reader_.textBoxes_ = new VKArray();
    reader_.textBoxes_->addObject(link);
  }
  // The pending list is dropped once used, so a second call finds no links and adds nothing.
  VKReleaseAndNull(&reader_.tableTextLinks_);
}

// The order matters: style sheets and runs look fonts up by number in the delegate and colours in
// the colour reader, so fonts and palette come first. Paragraph runs then check their sheet number
// against sheetStyles_, so the sheets come before the text. Without a Quill stream just the font
// list is read.
void MSPubTextReader::readTextAndStyles() {
  readFontList();
  if (reader_.quillStream() == nullptr) return;
  readFontChunk();
  reader_.colourReader().readPaletteChunk();
  readStyleSheets();
  readTextChunks();
}

// Adds the document's fonts to the delegate in file order, which is what makes fontAt's numbers
// work. The chunk has a 20-byte header with the count at byte 4, then a table of 4-byte values,
// then the entries: a 16-bit name length in units, the name, and a 32-bit number.
void MSPubTextReader::readFontChunk() {
  VKByteCursor chunkBytes = openChunk(reader_.quillStream(), "FONT", 0);
  VKByteCursor *chunk = &chunkBytes;
  if (!isEmpty(chunk) && reader_.delegate_ != nullptr) {
    chunk->moveTo(0);
    chunk->next32();
    int64_t count = readInt32(chunk);
    chunk->moveTo(chunk->position() + 12);
    // Every entry takes 6 bytes at least.
    count = std::min(count, chunk->length() / 6);
    // Steps over the table of 4-byte values, one per font. The entries are read one after another,
    // so the table is not needed to find them.
    if (count > 0) chunk->moveTo(chunk->position() + (4 * count));
    for (int64_t i = 0; i < count && chunk->position() < chunk->length(); ++i) {
      const int16_t units = static_cast<int16_t>(chunk->next16());
      const int64_t at = chunk->position();
      VKString *name = units > 0 ? reader_.fields().readCString(chunk, units) : new VKString("");
      // Places the stream by the declared name length instead of by what the string reader used,
      // so the number after the name is read from the right spot. A negative length counts as 0.
      chunk->moveTo(at + 2 * int64_t{std::max<int16_t>(units, 0)});
      const int32_t number = readInt32(chunk);
      auto *font = new MSP_VKFont(name != nullptr ? name->cString() : "", number);
      reader_.delegate_->addFont(font, true);
      font->release();
      VKReleaseAndNull(&name);
    }
  }
}

// Reads the font list of the Contents side into fonts_, separate from the fonts the delegate gets
// from the "FONT" chunk. fonts_ is created with the first entry, so it stays null when the list
// has none.
void MSPubTextReader::readFontList() {
  if (reader_.record_ == nullptr || reader_.record_->fontListChunk == 0 ||
      !reader_.seekChunk(reader_.record_->fontListChunk))
    return;
  VKByteCursor *contents = reader_.stream();
  const auto length = readInt32(contents);
  if (length < 1) return;
  int32_t count = 0;
  // The stored length counts its own four bytes, which are already read, so the walk gets length -
  // 4. A length of 30 leaves 26 bytes of fields.
  reader_.fields().walkFields(contents, int64_t{length} - 4, [&](int32_t id, int16_t type) {
    if (id == section::kList && MSPubFieldReader::isBlockType(type)) {
      // Uses the count read so far, so the count field has to stand before the list; until then
      // count is 0.
      reader_.fields().readList(count, [this] {
        MSP_VKFont *font = readFontEntry();
        font->markUsed();
        if (fonts_ == nullptr) fonts_ = new VKArray();
        fonts_->addObject(font);
        font->release();
      });
      return true;
    }
    const int32_t value = reader_.fields().scalar(contents, type);
    if (id == section::kCount) count = value;
    return true;
  });
}

// Gives back a new font that the caller releases, as readFontList does after adding it. A missing
// stream or an empty block still gives a font object, just without a name or flags, so callers
// need no null check.
MSP_VKFont *MSPubTextReader::readFontEntry() {
  auto *font = new MSP_VKFont();
  VKByteCursor *contents = reader_.stream();
  if (contents == nullptr) return font;
  reader_.fields().readTag(nullptr);
  const int64_t start = contents->position();
  const auto length = readInt32(contents);
  if (length > 0) {
    reader_.fields().walkFields(contents, int64_t{length} - 4, [&](int32_t id, int16_t) {
      if (id == kFontFlags) {
        const uint8_t flags = contents->next8();
        // The flags field is two bytes wide and the bits used are in the first; the second is read
        // to reach the next field.
        contents->next8();
        if ((flags & 1) != 0) font->setFlag1();
        if ((flags & 2) != 0) font->setFlag2();
        return true;
      }
      if (id == kFontName) {
        VKString *name = reader_.fields().readByteString(nullptr, contents);
        font->setName(name->cString());
        name->release();
        return true;
      }
      if (id == kFontMark) font->setField12Mark();
      return false;
    });
  }
  // Goes to the block's end by its declared length, whatever the walk used, so the next entry
  // starts in the right place even if a field was misread.
  contents->moveTo(start + MSPubFieldReader::blockBytes(length));
  return font;
}

// --- Inks and colours

int32_t MSPubTextReader::readFontNumberBlock(VKByteCursor *chunk, int32_t *fontNumber) {
  // Reads the innermost block of a font reference, called from readFontIndexBlock. When the block
  // has no font number, *fontNumber keeps the caller's value. The number is cut to 16 bits with
  // its sign, so 0xFFFF becomes -1, which fontAt turns down.
  const int64_t start = chunk->position();
  const auto length = readInt32(chunk);
  reader_.fields().walkFields(chunk, int64_t{length} - 4, [&](int32_t id, int16_t type) {
    if (id != kFontNumber) return false;
    *fontNumber = static_cast<int16_t>(reader_.fields().scalar(chunk, type));
    return true;
  });
  chunk->moveTo(start + MSPubFieldReader::blockBytes(length));
  return MSPubFieldReader::blockBytes(length);
}

// Finds the first nested font number block and reports through *found whether there was one,
// because 0 is a valid font number and cannot mean absent. The loop walks by hand instead of
// through walkFields so that it can stop at the first match.
int32_t MSPubTextReader::readFontIndexBlock(VKByteCursor *chunk, int32_t *fontNumber, bool *found) {
  *found = false;
  const int64_t start = chunk->position();
  const auto length = readInt32(chunk);
  int64_t left = int64_t{length} - 4;
  while (left > 0 && !MSPubFieldReader::atEnd(chunk) && !*found) {
    int32_t id = 0;
    const int16_t type = reader_.fields().readTagFrom(chunk, &id);
    // The tag just read took two bytes. After a match the remaining count is not kept up, since
    // *found ends the loop and the final move places the stream.
    left -= 2;
    if ((id == kFontNumber || id == kOtherFontNumber) && MSPubFieldReader::isBlockType(type)) {
      readFontNumberBlock(chunk, fontNumber);
      *found = true;
    } else {
      left -= reader_.fields().skipField(type, chunk, nullptr);
    }
  }
  chunk->moveTo(start + MSPubFieldReader::blockBytes(length));
  return MSPubFieldReader::blockBytes(length);
}

// Sets 0 before reading, so a block without a colour number gives colour 0. Callers look the
// number up with colourAt, which answers null when it is outside the palette.
int32_t MSPubTextReader::readColourIndexBlock(VKByteCursor *chunk, int32_t *colourNumber) {
  *colourNumber = 0;
  const int64_t start = chunk->position();
  const auto length = readInt32(chunk);
  reader_.fields().walkFields(chunk, int64_t{length} - 4, [&](int32_t id, int16_t type) {
    if (id != kColourNumber) return false;
    *colourNumber = reader_.fields().scalar(chunk, type);
    return true;
  });
  chunk->moveTo(start + MSPubFieldReader::blockBytes(length));
  return MSPubFieldReader::blockBytes(length);
}

// The length of this block does not count its own four bytes, unlike the blocks around it: the
// walk gets the whole length and the block takes length + 4 bytes. A length of 10 moves the stream
// 14 bytes on from the start.
int32_t MSPubTextReader::readListColourBlock(VKByteCursor *chunk, int32_t *colourNumber) {
  const int64_t start = chunk->position();
  const auto length = readInt32(chunk);
  int32_t on = 0;
  reader_.fields().walkFields(chunk, length, [&](int32_t id, int16_t type) {
    if (id == kListColourOn) {
      on = reader_.fields().scalar(chunk, type);
      return true;
    }
    if (id == kListColourNumber) {
      const int32_t number = static_cast<int16_t>(reader_.fields().scalar(chunk, type));
      // The switch has to come before the number in the block for the number to be taken.
      // Otherwise *colourNumber keeps the caller's value, 0 for paragraph runs, which they read as
      // no list colour.
      if (on != 0) *colourNumber = number;
      return true;
    }
    return false;
  });
  const int64_t size = std::max<int64_t>(int64_t{length}, 0) + 4;
  chunk->moveTo(start + size);
  return static_cast<int32_t>(size);
}

// Gives the two values a list paragraph needs: a bullet code, where 0 means no bullet, and a
// numbering kind, passed on as stored. The paragraph reader treats a kind of -1 as no numbering,
// while the style sheet reader uses just the bullet code.
int32_t MSPubTextReader::readBulletBlock(VKByteCursor *chunk, int32_t *bulletCode,
                                         int32_t *numbering) {
  *bulletCode = 0;
  *numbering = 0;
  const int64_t start = chunk->position();
  const auto length = readInt32(chunk);
  reader_.fields().walkFields(chunk, int64_t{length} - 4, [&](int32_t id, int16_t type) {
    if (id == kNumbering) {
      *numbering = reader_.fields().scalar(chunk, type);
      return true;
    }
    if (id == kBulletCode) {
      *bulletCode = static_cast<uint16_t>(reader_.fields().scalar(chunk, type));
      return true;
    }
    return false;
  });
  chunk->moveTo(start + MSPubFieldReader::blockBytes(length));
  return MSPubFieldReader::blockBytes(length);
}

// Reads up to count stops, each a 16-bit tag followed by a block with its own length. A stop whose
// block lacks a field still goes in with that field at 0, and the end of the chunk ends the loop,
// so a count that is too large does no more than stop early.
void MSPubTextReader::readTabStops(VKByteCursor *chunk, int32_t count, VKArray *tabs) {
  for (int32_t i = 0; i < count && !MSPubFieldReader::atEnd(chunk); ++i) {
    chunk->next16();
    const int64_t start = chunk->position();
    const auto length = readInt32(chunk);
    double position = 0;
    int32_t alignment = 0;
    int16_t leader = 0;
    reader_.fields().walkFields(chunk, int64_t{length} - 4, [&](int32_t id, int16_t type) {
      if (id == kTabPosition) {
        position = reader_.fields().scalar(chunk, type) / reader_.unitsPerInch();
      } else if (id == kTabAlignment) {
        // The same change of numbers as mapAlignment makes for 1 and 2, but here 3 stays 3. Just
        // the low byte of the value counts.
        switch (reader_.fields().scalar(chunk, type) & 0xFF) {
          case 1:
            alignment = 2;
            break;
          case 2:
            alignment = 1;
            break;
          case 3:
            alignment = 3;
            break;
          default:
            alignment = 0;
            break;
        }
      } else if (id == kTabLeader) {
        leader = static_cast<int16_t>(reader_.fields().scalar(chunk, type));
      } else {
        return false;
      }
      return true;
    });
    chunk->moveTo(start + MSPubFieldReader::blockBytes(length));
    auto *tab = new MSP_VKTab(alignment, leader, position);
    tabs->addObject(tab);
    tab->release();
  }
}

// Gives back a new list that the caller releases, or null when the field holds no block of stops.
// A null result lets the paragraph run leave the tabs of its style unset, which differs from
// setting an empty list.
VKArray *MSPubTextReader::readTabField(VKByteCursor *chunk) {
  const int64_t start = chunk->position();
  const auto length = readInt32(chunk);
  VKArray *tabs = nullptr;
  int32_t count = 0;
  reader_.fields().walkFields(chunk, int64_t{length} - 4, [&](int32_t id, int16_t type) {
    if (id == kTabCount) {
      // The count has to stand before the stops, since readTabStops is told how many to read from
      // the value known at that moment.
      count = reader_.fields().scalar(chunk, type);
      return true;
    }
    if (id == kTabStops && MSPubFieldReader::isBlockType(type)) {
      const int64_t blockStart = chunk->position();
      const auto blockLength = readInt32(chunk);
      if (tabs == nullptr) tabs = new VKArray();
      readTabStops(chunk, count, tabs);
      // readTabStops ends after count stops, which may be short of the block's end, so the
      // declared length decides where the next field begins.
      chunk->moveTo(blockStart + MSPubFieldReader::blockBytes(blockLength));
      return true;
    }
    return false;
  });
  chunk->moveTo(start + MSPubFieldReader::blockBytes(length));
  return tabs;
}

// Maps bullet codes to the Unicode characters to draw; the codes are not Unicode themselves, as
// 167 becomes the black club U+2663. A code without a case shows as the round bullet U+2022, so
// the original code is lost there. Code 0 means no bullet, and callers test for it before they
// call.
char16_t MSPubTextReader::bulletCharacter(int32_t code) {
  switch (code) {
    case 167:
      return 0x2663;
    case 168:
      return 0x2666;
    case 169:
      return 0x2665;
    case 170:
      return 0x2660;
    case 174:
      return 0x2192;
    case 187:
      return 0x2248;
    case 222:
      return 0x21D2;
    case 224:
      return 0x25CA;
    default:
      return 0x2022;
  }
}

// --- Style sheets

MSP_VKStyle *MSPubTextReader::makeSheetStyle(const MSP_VKStyle *style) {
  // With a style, gives a copy to build a sheet on; with null, builds the base for the sheets:
  // size 10 and the delegate's font 0 if there is one. In both cases the caller owns the result.
  if (style != nullptr) return new MSP_VKStyle(style);
  auto *base = new MSP_VKStyle();
  base->markFlag();
  base->setNumberAttribute(kFontSizeAttribute, 10);
  if (MSP_VKFont *font = fontAt(reader_.delegate_, 0)) {
    base->setFontName(font->name());
    font->markUsed();
  }
  base->setIntegerAttribute(kFontNumberAttribute, 0);
  return base;
}

namespace {

// Switch properties of a style sheet and the slot of kSheetFlagAttributes
// each sets (bold 0, italic 1, underline 2, small caps 3, all caps 4,
// outline 5): those only character blocks read, and those both kinds read.
struct FlagProperty {
  int32_t id;
  int flag;
};
constexpr FlagProperty kCharacterOnlyFlags[] = {{characterProperty::kBold, 0},
                                                {characterProperty::kItalic, 1},
                                                {characterProperty::kSmallCaps, 3},
                                                {characterProperty::kAllCaps, 4},
                                                {characterProperty::kOutline, 5}};
constexpr FlagProperty kSharedFlags[] = {{characterProperty::kUnderline, 2},
                                         {characterProperty::kAlternateBold, 0},
                                         {characterProperty::kAlternateItalic, 1}};

template <size_t N>
int flagOf(const FlagProperty (&table)[N], int32_t id) {
  for (const FlagProperty &entry : table)
    if (entry.id == id) return entry.flag;
  // No slot has the number -1, so callers test for 0 or more; slot 0 is bold and counts as found.
  return -1;
}

}  // namespace

// Reads one block of a style sheet into an existing style. The values are gathered first and set
// after the walk, so fields the block lacks keep what the style took from its base, and the order
// of fields inside the block does not matter. The paragraph argument picks which set of ids is
// read, since some properties belong to just one kind of block.
void MSPubTextReader::readStyleFields(VKByteCursor *chunk, MSP_VKStyle *style, bool paragraph) {
  if (style == nullptr) return;
  const int64_t start = chunk->position();
  const auto length = readInt32(chunk);
  struct {
    bool font = false;
    int32_t fontNumber = 0;
    bool size = false;
    double sizeValue = 0;
    // Borrowed from the colour reader's list, so it is not released here.
    MSP_VKColor *colour = nullptr;
    bool flags[6] = {};  // kSheetFlagAttributes
    bool alignment = false;
    int32_t alignmentValue = 0;
    bool has[6] = {};  // kSpacingAttributes
    double numbers[6] = {};
    bool tracking = false, kerning = false, scale = false;
    double trackingValue = 0, kerningValue = 0, scaleValue = 0;
    int32_t bulletCode = 0;
    // Used when the block has a bullet but no bullet size. It is kept local, unlike the
    // bulletSize_ member that paragraph runs share.
    double bulletSize = 10;
  } v;
  auto points = [&](int16_t type) { return reader_.fields().scalar(chunk, type) / kUnitsPerPoint; };
  // The callback answers true when it has used up the field's value and false when walkFields
  // should skip it. An answer of true without a read, or false after one, would put every later
  // field of the block out of step.
  reader_.fields().walkFields(chunk, int64_t{length} - 4, [&](int32_t id, int16_t type) {
    const bool on = type == MSPubReader::kTrueType;
    // The properties that only one kind of block reads.
    if (paragraph) {
      switch (id) {
        case paragraphProperty::kBulletSize:
          v.bulletSize = points(type);
          return true;
        case paragraphProperty::kAlignment:
          v.alignment = true;
          v.alignmentValue = mapAlignment(reader_.fields().scalar(chunk, type) & 0xFF);
          return true;
        default:
          if (readSpacing(&reader_, chunk, id, type, v.has, v.numbers)) return true;
          break;
      }
    } else {
      switch (id) {
        case characterProperty::kFontSize:
          v.size = true;
          v.sizeValue = points(type);
          return true;
        case characterProperty::kKerning:
          v.kerning = true;
          v.kerningValue = points(type);
          return true;
        default:
          if (const int flag = flagOf(kCharacterOnlyFlags, id); flag >= 0) {
            // For these switches the type alone tells the value, so the payload is left to be
            // skipped. The flags are gathered with |=, so a second property for the same slot,
            // such as the alternate bold, can turn it on but not off again.
            v.flags[flag] |= on;
            return false;
          }
          break;
      }
    }
    // The properties that both kinds of block read.
    if (const int flag = flagOf(kSharedFlags, id); flag >= 0) {
      v.flags[flag] |= on;
      return false;
    }
    switch (id) {
      case characterProperty::kTracking:
        v.tracking = true;
        // Stored in tenths as a signed 16-bit number: 25 becomes 2.5 and -5 becomes -0.5.
        v.trackingValue = static_cast<int16_t>(reader_.fields().scalar(chunk, type)) / 10.0;
        return true;
      case characterProperty::kHorizontalScale:
        v.scale = true;
        // Stored in thousandths, so 1500 gives a scale of 1.5.
        v.scaleValue = static_cast<int16_t>(reader_.fields().scalar(chunk, type)) / 1000.0;
        return true;
      case characterProperty::kFont: {
        if (!MSPubFieldReader::isBlockType(type)) return false;
        int32_t number = 0;
        bool found = false;
        readFontIndexBlock(chunk, &number, &found);
        // The number is kept just when the delegate has that font. That is why the font looked up
        // again after the walk can be used without a null check.
        if (found && fontAt(reader_.delegate_, number) != nullptr) {
          v.font = true;
          v.fontNumber = number;
        }
        return true;
      }
      case characterProperty::kColour: {
        if (!MSPubFieldReader::isBlockType(type)) return false;
        int32_t number = 0;
        readColourIndexBlock(chunk, &number);
        if (MSP_VKColor *colour = colourAt(reader_.colourReader().colours(), number))
          v.colour = colour;
        return true;
      }
      case paragraphProperty::kBullet: {
        if (!MSPubFieldReader::isBlockType(type)) return false;
        int32_t numbering = 0;
        readBulletBlock(chunk, &v.bulletCode, &numbering);
        return true;
      }
      default:
        return false;
    }
  });
  chunk->moveTo(start + MSPubFieldReader::blockBytes(length));

  if (v.font) {
    MSP_VKFont *font = fontAt(reader_.delegate_, v.fontNumber);
    style->setFontName(font->name());
    style->setIntegerAttribute(kFontNumberAttribute, v.fontNumber);
    font->markUsed();
  }
  if (v.size) style->setNumberAttribute(kFontSizeAttribute, v.sizeValue);
  if (v.colour != nullptr) {
    style->setColour(v.colour);
    style->setSecondColour(v.colour);
    v.colour->markFlag();
  }
  // Sets the flags that were found on and leaves the others alone, so a block cannot switch off a
  // flag its style copied from the base sheet.
  for (int i = 0; i < 6; ++i)
    if (v.flags[i]) style->setFlagAttribute(kSheetFlagAttributes[i], true);
  if (v.alignment) style->setIntegerAttribute(kAlignmentAttribute, v.alignmentValue);
  for (int i = 0; i < 6; ++i)
    if (v.has[i]) style->setNumberAttribute(kSpacingAttributes[i], v.numbers[i]);
  if (v.tracking) style->setNumberAttribute(kTrackingAttribute, v.trackingValue);
  if (v.kerning) style->setNumberAttribute(kKerningAttribute, v.kerningValue);
  if (v.scale) style->setNumberAttribute(kHorizontalScaleAttribute, v.scaleValue);
  // The bullet size is set together with the character and not on its own: a block with a size but
  // no bullet code changes nothing about bullets.
  if (v.bulletCode != 0) {
    style->setIntegerAttribute(kBulletCharacterAttribute, bulletCharacter(v.bulletCode));
    style->setNumberAttribute(kBulletSizeAttribute, v.bulletSize);
  }
}

// Reads the sheet names from the first "STSH" chunk: a count at byte 4, then from byte 20 a table
// of 32-bit offsets, themselves counted from byte 20. An offset of 40 thus puts the name at byte
// 60. The list is made anew, so it is empty rather than null when the chunk is missing.
void MSPubTextReader::readStyleNames() {
  VKReleaseAndNull(&styleNames_);
  styleNames_ = new VKArray();
  VKByteCursor chunkBytes = openChunk(reader_.quillStream(), "STSH", 0);
  VKByteCursor *chunk = &chunkBytes;
  if (!isEmpty(chunk)) {
    chunk->moveTo(4);
    const int64_t count = std::min<int64_t>(readInt32(chunk), chunk->length() / 4);
    for (int64_t i = 0; i < count; ++i) {
      chunk->moveTo(20 + 4 * i);
      int32_t offset = 0;
      // Stops at the first bad offset instead of passing over it. Names are matched to sheets by
      // their place in the list, so a gap would give every later sheet the name of its neighbour.
      if (!chunk->readInt32(&offset) || 20 + int64_t{offset} >= chunk->length() || offset < 0)
        break;
      chunk->moveTo(20 + offset);
      auto *name = new PubStylename(chunk);
      styleNames_->addObject(name);
      name->release();
    }
  }
}

// Adds further properties to sheets that readStyleSheets has already built, so it has to run after
// them and before they are handed to the delegate. The layout is that of the other "STSH" chunks,
// with ten bytes to pass before each block.
void MSPubTextReader::readSecondStyleSheet() {
  VKByteCursor chunkBytes = openChunk(reader_.quillStream(), "STSH", 2);
  VKByteCursor *chunk = &chunkBytes;
  if (!isEmpty(chunk) && sheetStyles_ != nullptr) {
    chunk->moveTo(4);
    const int64_t count = std::min<int64_t>(readInt32(chunk), chunk->length() / 4);
    for (int64_t i = 0; i < count; ++i) {
      chunk->moveTo(20 + 4 * i);
      int32_t offset = 0;
      if (!chunk->readInt32(&offset) || offset < 0 || 20 + int64_t{offset} + 10 >= chunk->length())
        continue;
      chunk->moveTo(20 + offset + 10);
      if (i / 2 < sheetStyles_->count()) {
        // Entries come in pairs, the character block first and then the paragraph block: entries 4
        // and 5 both belong to sheet 2, and 5, being odd, is its paragraph block.
        readStyleFields(chunk, dynamic_cast<MSP_VKStyle *>(sheetStyles_->objectAtIndex(i / 2)),
                        i % 2 == 1);
      }
    }
  }
}

// Builds the sheets from the second "STSH" chunk, adds the properties of the third, then names
// them and hands them to the delegate. Entry 0 is the base that each sheet is copied from; after
// it, entries 1 and 2 are the character and paragraph blocks of sheet 0, entries 3 and 4 those of
// sheet 1, and so on.
void MSPubTextReader::readStyleSheets() {
  readStyleNames();
  VKReleaseAndNull(&sheetStyles_);
  sheetStyles_ = new VKArray();
  VKByteCursor chunkBytes = openChunk(reader_.quillStream(), "STSH", 1);
  VKByteCursor *chunk = &chunkBytes;
  if (!isEmpty(chunk)) {
    chunk->moveTo(4);
    const int64_t count = std::min<int64_t>(readInt32(chunk), chunk->length() / 4);
    MSP_VKStyle *base = count > 0 ? makeSheetStyle(nullptr) : nullptr;
    MSP_VKStyle *current = nullptr;
    for (int64_t i = 0; i < count; ++i) {
      chunk->moveTo(20 + 4 * i);
      int32_t offset = 0;
      const bool readable =
          chunk->readInt32(&offset) && offset >= 0 && 20 + int64_t{offset} + 2 < chunk->length();
      if (readable) chunk->moveTo(20 + offset + 2);
      if (i == 0) {
        if (readable) readStyleFields(chunk, base, false);
      } else if (i % 2 == 1) {
        current = makeSheetStyle(base);
        // The sheet goes in even when its block cannot be read, so it then equals the base.
        // Paragraph runs refer to sheets by number, and a missing one would shift those after it.
        // The list keeps the sheet alive, so current may be used for the paragraph block in the
        // next turn.
        sheetStyles_->addObject(current);
        current->release();
        if (readable) readStyleFields(chunk, current, false);
      } else if (readable) {
        readStyleFields(chunk, current, true);
      }
    }
    VKReleaseAndNull(&base);
  }
  readSecondStyleSheet();
  // Pairs sheets and names by place and stops at the shorter list. A sheet without a name stays in
  // sheetStyles_ but is not given to the delegate.
  for (int64_t k = 0; k < sheetStyles_->count() && k < styleNames_->count(); ++k) {
    auto *style = dynamic_cast<MSP_VKStyle *>(sheetStyles_->objectAtIndex(k));
    auto *name = dynamic_cast<PubStylename *>(styleNames_->objectAtIndex(k));
    if (style == nullptr || name == nullptr) continue;
    style->setName(name->name()->cString());
    if (reader_.delegate_ != nullptr) reader_.delegate_->addStyle(style);
  }
}

// --- Text

namespace {

// A rule above or below a paragraph as its block gives it.
struct ParagraphRule {
  // While this is false the other values are ignored, even if the block gave them: applyRule then
  // sets nothing.
  bool on = false;
  int32_t style = 0;
  // Indents are in inches; the weight and offset below are in points.
  double leftIndent = 0;
  double rightIndent = 0;
  double weight = 1;
  double offset = 0;
  // Borrowed from the colour reader's list; null leaves the line colour of the style unset.
  MSP_VKColor *colour = nullptr;
};

// The paragraph properties of the rule above or of the rule below.
struct RuleProperties {
  // The two tables below are filled by position, so a change of order here has to be made in both.
  int32_t on, style, leftIndent, rightIndent, weight, offset, colour;
};
constexpr RuleProperties kRuleAboveProperties = {
    paragraphProperty::kRuleAbove,           paragraphProperty::kRuleAboveStyle,
    paragraphProperty::kRuleAboveLeftIndent, paragraphProperty::kRuleAboveRightIndent,
    paragraphProperty::kRuleAboveWeight,     paragraphProperty::kRuleAboveOffset,
    paragraphProperty::kRuleAboveColour};
constexpr RuleProperties kRuleBelowProperties = {
    paragraphProperty::kRuleBelow,           paragraphProperty::kRuleBelowStyle,
    paragraphProperty::kRuleBelowLeftIndent, paragraphProperty::kRuleBelowRightIndent,
    paragraphProperty::kRuleBelowWeight,     paragraphProperty::kRuleBelowOffset,
    paragraphProperty::kRuleBelowColour};

// The style attributes of the rule above or of the rule below.
struct RuleAttributes {
  // The order differs from RuleProperties, with weight second and style last. The tables are
  // filled by position and the fields share one type, so the compiler would not notice a mix-up.
  int32_t on, weight, leftIndent, rightIndent, offset, style;
};
constexpr RuleAttributes kRuleAboveAttributes = {
    kRuleAboveAttribute,           kRuleAboveWeightAttribute,
    kRuleAboveLeftIndentAttribute, kRuleAboveRightIndentAttribute,
    kRuleAboveOffsetAttribute,     kRuleAboveStyleAttribute};
constexpr RuleAttributes kRuleBelowAttributes = {
    kRuleBelowAttribute,           kRuleBelowWeightAttribute,
    kRuleBelowLeftIndentAttribute, kRuleBelowRightIndentAttribute,
    kRuleBelowOffsetAttribute,     kRuleBelowStyleAttribute};

// Sets the attributes of a rule that is on; answers whether it is.
bool applyRule(MSP_VKStyle *style, const ParagraphRule &rule, const RuleAttributes &attributes) {
  if (!rule.on) return false;
  style->setFlagAttribute(attributes.on, true);
  style->setNumberAttribute(attributes.weight, rule.weight);
  style->setNumberAttribute(attributes.leftIndent, rule.leftIndent);
  style->setNumberAttribute(attributes.rightIndent, rule.rightIndent);
  style->setNumberAttribute(attributes.offset, rule.offset);
  style->setIntegerAttribute(attributes.style, rule.style);
  return true;
}

// The values of one paragraph block; each run starts from these defaults.
struct ParagraphFields {
  bool alignment = false;
  int32_t alignmentCode = 0;
  int32_t listKind = 0;
  bool has[6] = {};  // kSpacingAttributes
  double numbers[6] = {};
  int32_t numberingStart = 0;
  int32_t sheet = 0;
  int32_t dropCapLines = 0;
  // One character unless the block says otherwise. It reaches the style, like the drop cap lines,
  // just when the list kind is not 0.
  int32_t dropCapCharacters = 1;
  // Owned by the paragraph loop until it has been given to the style, and released there.
  VKArray *tabs = nullptr;
  ParagraphRule ruleAbove;
  ParagraphRule ruleBelow;
  // -1 is outside the font list, so fontAt finds nothing and no list font is set.
  int32_t listFont = -1;
  int32_t listColour = 0;
  // Tells a bullet block that was read from one that was absent, since numbering is 0 in both
  // cases and 0 is a kind of numbering.
  bool bulletRead = false;
  int32_t bulletCode = 0;
  int32_t numbering = 0;
};

// The fields of one text run table chunk ("FDPP" or "FDPC"), entry by entry.
struct RunTable {
  VKByteCursor chunk;
  int64_t count = 0;
  int64_t entry = 0;
  // Byte place of the next run's 32-bit end offset; blockAt is the place of its 16-bit block
  // offset. The two tables lie one behind the other in the chunk, so each needs its own place.
  int64_t endAt = 0;
  int64_t blockAt = 0;
  // Number of the next chunk of this type to open; it goes on across chunks so that the runs read
  // as one list.
  int index = 0;
};

// Opens the next chunk with entries; false when there is none.
bool nextRunChunk(const VKByteCursor *quill, const char *type, RunTable *table) {
  while (true) {
    table->chunk = openChunk(quill, type, table->index++);
    // A missing chunk ends the search. The limit on the index keeps the loop finite should chunks
    // without entries go on and on.
    if (isEmpty(&table->chunk) || table->index > 100000) return false;
    table->chunk.moveTo(0);
    table->count = static_cast<int16_t>(table->chunk.next16());
    table->chunk.moveTo(table->chunk.position() + 6);
    // Each entry takes 6 bytes, 4 for its end and 2 for its block offset, after a header of 8. A
    // chunk of 50 bytes holds 7 entries at most, so a larger declared count is cut to 7.
    table->count = std::clamp<int64_t>(table->count, 0, (table->chunk.length() - 8) / 6);
    table->entry = 0;
    table->endAt = 8;
    // The block offsets follow the ends: with 3 entries the ends are at 8, 12 and 16 and the
    // offsets at 20, 22 and 24.
    table->blockAt = 8 + 4 * table->count;
    if (table->count > 0) return true;
  }
}

// Reads the next run of the tables of the type: its end offset and the
// offset of its block. False when no chunk with entries is left.
bool nextRun(const VKByteCursor *quill, const char *type, RunTable *table, int64_t *end,
             int64_t *blockOffset) {
  // Each call uses up one entry, whatever that entry holds, so loops over runs come to an end even
  // when the runs are empty. The chunk stays open in the table, because the caller reads the run's
  // block from it.
  if (table->entry >= table->count && !nextRunChunk(quill, type, table)) return false;
  VKByteCursor *chunk = &table->chunk;
  chunk->moveTo(table->endAt);
  *end = readInt32(chunk);
  chunk->moveTo(table->blockAt);
  *blockOffset = chunk->next16();
  table->endAt += 4;
  table->blockAt += 2;
  ++table->entry;
  return true;
}

}  // namespace

// Hands each story to the delegate as bare text, without runs or boxes. "TEXT" holds the stories
// one behind the other, and "STRS" tells how to cut them: a count at byte 0 and the lengths in
// code units from byte 12.
void MSPubTextReader::readStoryTexts() {
  VKByteCursor textBytes = openChunk(reader_.quillStream(), "TEXT", 0);
  if (isEmpty(&textBytes)) return;
  VKReleaseAndNull(&text_);
  text_ = readTextUnits(&textBytes);

  VKByteCursor lengthsBytes = openChunk(reader_.quillStream(), "STRS", 0);
  VKByteCursor *lengths = &lengthsBytes;
  if (isEmpty(lengths)) return;
  lengths->moveTo(0);
  const int64_t storyCount = readInt32(lengths);
  lengths->moveTo(lengths->position() + 8);
  char16_t *units = text_->mutableUnits();
  const int64_t textLength = text_->length();
  int64_t position = 0;
  for (int64_t s = 0; s < storyCount && lengths->position() + 4 <= lengths->length(); ++s) {
    // A length is kept between 0 and what is left of the text, so later stories come out empty
    // when the text runs out. With 10 units and lengths of 6 and 8, the second story gets 4.
    const int64_t n = clampTo(readInt32(lengths), 0, textLength - position);
    blankControlUnits(units + position, n);
    auto *story = new PubText();
    story->appendCountedUnits(units + position, n);
    if (reader_.delegate_ != nullptr) reader_.delegate_->addPlainStory(story);
    story->release();
    position += n;
  }
}

// Builds the finished stories. The text is read whole, the paragraph and character runs are read
// for all of it, and then each story takes its share of text and runs, gets the two kinds of run
// merged and is given to its boxes. It expects fonts, colours and style sheets to be read already,
// and the text boxes to be listed.
int32_t MSPubTextReader::readTextChunks() {
  QuillChunk textFound = findQuillChunk(reader_.quillStream(), "TEXT", 0, nullptr);
  VKByteCursor *textChunk = &textFound.bytes;
  if (isEmpty(textChunk)) return 0;
  // Run ends are counted in bytes from the same origin as this start, so it is subtracted to get
  // places within the text.
  const int64_t textOffset = textFound.start;
  VKReleaseAndNull(&text_);
  text_ = readTextUnits(textChunk);
  const int64_t textLength = text_->length();

  VKArray *inlineMarkers = nullptr;
  int32_t ordinal = 0;
  // Markers are numbered through the whole text, not per story, and their ranges count from the
  // start of the text. sliceInlineRuns later copies the ones that fall into a story.
  for (int64_t p = text_->indexOf(kInlineMarker); p >= 0;
       p = text_->indexOfFrom(kInlineMarker, p + 1)) {
    auto *marker = new MSP_VKInlineStyle(MSP_Range{p, 1});
    marker->setOrdinal(ordinal++);
    if (reader_.delegate_ != nullptr) reader_.delegate_->addInlineObject(marker);
    if (inlineMarkers == nullptr) inlineMarkers = new VKArray();
    inlineMarkers->addObject(marker);
    marker->release();
  }

  VKByteCursor lengthsBytes = openChunk(reader_.quillStream(), "STRS", 0);
  VKByteCursor *lengths = &lengthsBytes;
  VKByteCursor keysBytes = openChunk(reader_.quillStream(), "SYID", 0);
  VKByteCursor *keys = &keysBytes;
  if (isEmpty(lengths) || isEmpty(keys)) {
    VKReleaseAndNull(&inlineMarkers);
    return 0;
  }
  lengths->moveTo(0);
  const int64_t storyCount = std::min<int64_t>(readInt32(lengths), lengths->length() / 4);
  lengths->moveTo(lengths->position() + 8);
  // The story keys start at byte 8 and the lengths at byte 12. Both are then read in step, one of
  // each per story, so the two cursors must not be moved elsewhere before the story loop.
  keys->moveTo(8);
  VKReleaseAndNull(&paragraphRuns_);
  VKReleaseAndNull(&characterRuns_);
  paragraphRuns_ = new VKArray();
  characterRuns_ = new VKArray();

  // Run ranges in code units of the whole text, kept within it.
  auto runRange = [&](int64_t previousEnd, int64_t end) {
    // Halving turns bytes into code units. With the text at 512, a run from 512 to 532 covers
    // units 0 to 9, and the next one, ending at 540, starts at 10 with length 4. Ends that go
    // backwards give a length of 0.
    const int64_t start = clampTo((previousEnd - textOffset) >> 1, 0, textLength);
    const int64_t stop = clampTo((end - textOffset) >> 1, 0, textLength);
    return MSP_Range{start, std::max<int64_t>(stop - start, 0)};
  };

  // Paragraph runs.
  bulletSize_ = 10;
  {
    RunTable table;
    int64_t runStart = 0;
    int64_t previousEnd = textOffset;
    while (runStart < textLength) {
      int64_t end = 0, blockOffset = 0;
      // Ends the loop when the tables run out before the text does; the text after the last run
      // then has no paragraph run of its own.
      if (!nextRun(reader_.quillStream(), "FDPP", &table, &end, &blockOffset)) break;
      VKByteCursor *chunk = &table.chunk;
      const MSP_Range range = runRange(previousEnd, end);
      previousEnd = end;

      ParagraphFields f;
      // An offset of 0 means the run has no block, so its style keeps the defaults. The four bytes
      // are needed for the block's length.
      if (blockOffset > 0 && blockOffset + 4 <= chunk->length()) {
        chunk->moveTo(blockOffset);
        const auto length = readInt32(chunk);
        auto points = [&](int16_t type) {
          return reader_.fields().scalar(chunk, type) / kUnitsPerPoint;
        };
        auto inches = [&](int16_t type) {
          return reader_.fields().scalar(chunk, type) / reader_.unitsPerInch();
        };
        // Reads a property of the rule: 1 when it read the value, 0 when the
        // value is left to skip, -1 when the id is none of the rule's.
        auto ruleField = [&](ParagraphRule &rule, const RuleProperties &properties, int32_t id,
                             int16_t type) {
          if (id == properties.on) {
            // The type tells whether the rule is on, so 0 is answered and the payload is skipped.
            rule.on = type == MSPubReader::kTrueType;
            return 0;
          }
          if (id == properties.style) {
            rule.style = mapLineStyle(static_cast<int16_t>(reader_.fields().scalar(chunk, type)));
          } else if (id == properties.leftIndent) {
            rule.leftIndent = inches(type);
          } else if (id == properties.rightIndent) {
            rule.rightIndent = inches(type);
          } else if (id == properties.weight) {
            rule.weight = points(type);
          } else if (id == properties.offset) {
            rule.offset = points(type);
          } else if (id == properties.colour) {
            if (!MSPubFieldReader::isBlockType(type)) return 0;
            int32_t number = 0;
            readColourIndexBlock(chunk, &number);
            rule.colour =
                number != -2 ? colourAt(reader_.colourReader().colours(), number) : nullptr;
          } else {
            return -1;
          }
          return 1;
        };
        reader_.fields().walkFields(chunk, int64_t{length} - 4, [&](int32_t id, int16_t type) {
          // Each id is tried against the rule above, then the rule below, and goes to the switch
          // when both answer -1. An answer of 0 counts as handled too, so it must not fall through
          // to the switch.
          int answer = ruleField(f.ruleAbove, kRuleAboveProperties, id, type);
          if (answer < 0) answer = ruleField(f.ruleBelow, kRuleBelowProperties, id, type);
          if (answer >= 0) return answer == 1;
          switch (id) {
            case paragraphProperty::kBulletSize:
              bulletSize_ = points(type);
              return true;
            case paragraphProperty::kAlignment:
              f.alignment = true;
              f.alignmentCode = static_cast<int16_t>(reader_.fields().scalar(chunk, type));
              return true;
            case paragraphProperty::kListKind:
              f.listKind = static_cast<int16_t>(reader_.fields().scalar(chunk, type));
              return true;
            case paragraphProperty::kNumberingStart:
              f.numberingStart = reader_.fields().scalar(chunk, type);
              return true;
            case paragraphProperty::kStyleSheetNumber:
              f.sheet = static_cast<int16_t>(reader_.fields().scalar(chunk, type));
              return true;
            case paragraphProperty::kDropCapLines:
              f.dropCapLines = static_cast<int16_t>(reader_.fields().scalar(chunk, type));
              return true;
            case paragraphProperty::kDropCapCharacters:
              f.dropCapCharacters = static_cast<int16_t>(reader_.fields().scalar(chunk, type));
              return true;
            case paragraphProperty::kTabs:
              if (!MSPubFieldReader::isBlockType(type)) return false;
              // A second tab field in the same block replaces the first, whose list would
              // otherwise leak.
              VKReleaseAndNull(&f.tabs);
              f.tabs = readTabField(chunk);
              return true;
            case paragraphProperty::kListFont:
              f.listFont = static_cast<int16_t>(reader_.fields().scalar(chunk, type));
              return true;
            case paragraphProperty::kListColour:
              if (!MSPubFieldReader::isBlockType(type)) return false;
              readListColourBlock(chunk, &f.listColour);
              return true;
            case paragraphProperty::kBullet:
              if (!MSPubFieldReader::isBlockType(type)) return false;
              f.bulletRead = true;
              readBulletBlock(chunk, &f.bulletCode, &f.numbering);
              return true;
            default:
              return readSpacing(&reader_, chunk, id, type, f.has, f.numbers);
          }
        });
      }

      auto *style = new MSP_VKStyle();
      style->markParagraphStyle();
      const int64_t sheets = sheetStyles_ != nullptr ? sheetStyles_->count() : 0;
      // A number past the last sheet falls back to sheet 0, so runs naming a missing sheet still
      // point at the first one.
      style->setSheetIndex(f.sheet >= sheets ? 0 : f.sheet);
      if (f.alignment)
        style->setIntegerAttribute(kAlignmentAttribute, mapAlignment(f.alignmentCode));
      for (int i = 0; i < 6; ++i)
        if (f.has[i]) style->setNumberAttribute(kSpacingAttributes[i], f.numbers[i]);
      style->setIntegerAttribute(kListKindAttribute, f.listKind);
      // Drop caps, the list font and the list colour are passed on for list paragraphs alone. The
      // list kind itself is always set, 0 included.
      if (f.listKind != 0) {
        style->setIntegerAttribute(kDropCapCharactersAttribute, f.dropCapCharacters);
        style->setIntegerAttribute(kDropCapLinesAttribute, f.dropCapLines);
        if (MSP_VKFont *font = fontAt(reader_.delegate_, f.listFont)) {
          style->setTextAttribute(kListFontAttribute, font->name());
          font->markUsed();
        }
        // Colour 0 is what f starts with, so it means that no list colour was given and not the
        // first colour of the palette.
        if (f.listColour > 0) {
          if (MSP_VKColor *colour = colourAt(reader_.colourReader().colours(), f.listColour)) {
            style->setColour(colour);
            style->setSecondColour(colour);
          }
        }
      }
      if (applyRule(style, f.ruleAbove, kRuleAboveAttributes) && f.ruleAbove.colour != nullptr)
        style->setLineGroup1Colour(f.ruleAbove.colour);
      if (applyRule(style, f.ruleBelow, kRuleBelowAttributes) && f.ruleBelow.colour != nullptr)
        style->setLineGroup2Colour(f.ruleBelow.colour);
      if (f.tabs != nullptr) style->setTabs(f.tabs);
      VKReleaseAndNull(&f.tabs);
      // A bullet wins over numbering. Otherwise numbering needs a bullet block that was read and a
      // kind other than -1; the kind is stored one higher, so kind 0 becomes 1 and the attribute
      // is not set to 0 here.
      if (f.bulletCode != 0) {
        style->setIntegerAttribute(kBulletCharacterAttribute, bulletCharacter(f.bulletCode));
        style->setNumberAttribute(kBulletSizeAttribute, bulletSize_);
      } else if (f.bulletRead && f.numbering + 1 != 0) {
        style->setIntegerAttribute(kNumberingAttribute, f.numbering + 1);
        style->setIntegerAttribute(kNumberingStartAttribute, f.numberingStart);
      }
      style->setRange(range);
      paragraphRuns_->addObject(style);
      style->release();
      // Counts the units covered so far, and the loop ends once the whole text is covered, even if
      // entries are left.
      runStart += range.length;
      // Runs that do not move on still use up their entry.
    }
  }

  // Character runs.
  {
    RunTable table;
    int64_t runStart = 0;
    int64_t previousEnd = textOffset;
    // Works like the paragraph loop, but with a table of its own and previousEnd back at the start
    // of the text, since character runs divide the same text in their own way.
    while (runStart < textLength) {
      int64_t end = 0, blockOffset = 0;
      if (!nextRun(reader_.quillStream(), "FDPC", &table, &end, &blockOffset)) break;
      VKByteCursor *chunk = &table.chunk;
      const MSP_Range range = runRange(previousEnd, end);
      previousEnd = end;

      auto *style = new MSP_VKStyle();
      style->markFlag();
      if (blockOffset > 0 && blockOffset + 4 <= chunk->length()) {
        chunk->moveTo(blockOffset);
        const auto length = readInt32(chunk);
        auto points = [&](int16_t type) {
          return reader_.fields().scalar(chunk, type) / kUnitsPerPoint;
        };
        reader_.fields().walkFields(chunk, length, [&](int32_t id, int16_t type) {
          switch (id) {
            case characterProperty::kMarkedRun:
              style->setFlagAttribute(kMarkedRunAttribute, true);
              return false;
            case characterProperty::kBold:
            case characterProperty::kAlternateBold:
              // Records false as well as true, so a run can say outright that it is not bold. Both
              // bold properties set the same attribute, and the later one in the block stands.
              style->setFlagAttribute(kBoldAttribute, typedFlag(&reader_, chunk, type));
              return true;
            case characterProperty::kItalic:
            case characterProperty::kAlternateItalic:
              style->setFlagAttribute(kItalicAttribute, typedFlag(&reader_, chunk, type));
              return true;
            case characterProperty::kOutline:
              style->setFlagAttribute(kOutlineAttribute, type == MSPubReader::kTrueType);
              return false;
            case characterProperty::kFontSize:
              style->setNumberAttribute(kFontSizeAttribute, points(type));
              return true;
            case characterProperty::kPosition: {
              const int32_t bits = reader_.fields().scalar(chunk, type);
              if ((bits & kSuperscriptBit) != 0) {
                style->setFlagAttribute(kSuperscriptAttribute, true);
              } else if ((bits & kSubscriptBit) != 0) {
                style->setFlagAttribute(kSubscriptAttribute, true);
              }
              return true;
            }
            case characterProperty::kSmallCaps:
              // Set just when on: a run without small caps leaves the attribute unset, where bold
              // and italic would record false.
              if (type == MSPubReader::kTrueType)
                style->setFlagAttribute(kSmallCapsAttribute, true);
              return false;
            case characterProperty::kAllCaps:
              if (type == MSPubReader::kTrueType) style->setFlagAttribute(kAllCapsAttribute, true);
              return false;
            case characterProperty::kKerning:
              style->setNumberAttribute(kKerningAttribute, points(type));
              return true;
            case characterProperty::kUnderline:
              style->setFlagAttribute(kUnderlineAttribute, typedFlag(&reader_, chunk, type));
              return true;
            case characterProperty::kTracking:
              style->setNumberAttribute(
                  kTrackingAttribute,
                  static_cast<int16_t>(reader_.fields().scalar(chunk, type)) / 10.0);
              return true;
            case characterProperty::kHorizontalScale:
              style->setNumberAttribute(
                  kHorizontalScaleAttribute,
                  static_cast<int16_t>(reader_.fields().scalar(chunk, type)) / 1000.0);
              return true;
            case characterProperty::kFont: {
              if (!MSPubFieldReader::isBlockType(type)) return false;
              int32_t number = 0;
              bool found = false;
              readFontIndexBlock(chunk, &number, &found);
              if (MSP_VKFont *font = found ? fontAt(reader_.delegate_, number) : nullptr) {
                style->setFontName(font->name());
                font->markUsed();
              }
              return true;
            }
            case characterProperty::kColour: {
              if (!MSPubFieldReader::isBlockType(type)) return false;
              int32_t number = 0;
              readColourIndexBlock(chunk, &number);
              // The number -2 stands for no colour here, as it does for the rules of paragraphs;
              // the run's colour then stays unset.
              if (MSP_VKColor *colour =
                      number != -2 ? colourAt(reader_.colourReader().colours(), number) : nullptr) {
                style->setColour(colour);
                style->setSecondColour(colour);
              }
              return true;
            }
            default:
              return false;
          }
        });
      }
      // A run without a font, or with a number the delegate does not know, gets the default name.
      // mergeStoryRuns can then measure with the run's font.
      if (style->fontName()[0] == 0) style->setFontName(kDefaultFont);
      style->setRange(range);
      characterRuns_->addObject(style);
      style->release();
      runStart += range.length;
    }
  }

  // Stories: each story's share of the text and its runs.
  int64_t position = 0;
  // Takes lengths and keys in step and keeps position as the running start in the text. A missing
  // length ends the loop, while a missing key becomes 0 and the story is still made.
  for (int64_t s = 0; s < storyCount; ++s) {
    if (lengths->position() + 4 > lengths->length()) break;
    const int64_t declared = std::max<int64_t>(readInt32(lengths), 0);
    const int32_t key = keys->position() + 4 <= keys->length() ? readInt32(keys) : 0;
    // Stories past the end of the text are cut there.
    const int64_t length = std::min(declared, textLength - position);
    auto *story = new MSP_VKTextStory();
    // The slices are copies whose ranges count from the story's start, so changes made to a
    // story's runs do not reach the runs of the whole text.
    VKArray *runs = sliceStyleRuns(characterRuns_, position, length);
    story->setCharacterRuns(runs);
    runs->release();
    if (inlineMarkers != nullptr) {
      if (VKArray *markers = sliceInlineRuns(inlineMarkers, position, length)) {
        story->setInlineRuns(markers);
        markers->release();
      }
    }
    runs = sliceStyleRuns(paragraphRuns_, position, length);
    story->setParagraphRuns(runs);
    runs->release();
    char16_t *units = text_->mutableUnits();
    blankControlUnits(units + position, length);
    story->appendText16Units(units + position, length);
    position += length;
    // Comes after the text is in the story, since the merge runs to the story's text length, and
    // before the tables are filled, since their cells take slices of the merged runs.
    mergeStoryRuns(story);

    int64_t place = 0;
    // The first box with the key receives the story itself: setStory with true, or the cells
    // filled if it holds a table. The range is twice the length in code units, so a story of 20
    // units gets 0 and 40.
    if (PubTextBox *box = findTextBox(key, &place)) {
      if (MSP_VKComponent *component = box->component()) {
        component->setTextRange(MSP_Range{0, 2 * length});
        if (component->table() != nullptr) {
          readTableText(component, story, static_cast<int32_t>(s));
        } else {
          component->setStory(story, true, story->textLength());
        }
      }
      // Starts again at the box just handled, so that its component joins the story as well.
      // findTextBox leaves place at the box it found, and the step past it makes the next search
      // go on from there instead of finding the same box for ever.
      for (; box != nullptr; ++place, box = findTextBox(key, &place)) {
        MSP_VKComponent *component = box->component();
        if (component == nullptr) continue;
        story->addComponent(component);
        // Boxes after the first get the story with false and a range of 2 * length and 0, as the
        // text is already given to the first one. A component that holds a story keeps it.
        if (component->story() == nullptr) {
          component->setStory(story, false, story->textLength());
          component->setTextRangeValues(2 * length, 0);
        }
      }
    }
    // A story no text-box entry names (tables among them) goes to the page
    // items whose drawing names it by its key: files that list no text box
    // for it would otherwise show those frames and tables empty.
    if (findTextBox(key, nullptr) == nullptr) {
      bool first = true;
      for (int64_t i = 0; reader_.shapeList_ != nullptr && i < reader_.shapeList_->count(); ++i) {
        auto *box = dynamic_cast<MSP_VKBox *>(reader_.shapeList_->objectAtIndex(i));
        // A key of 0 names no story. Stories whose key could not be read also have 0, and without
        // this test they would go to each item whose text id is 0.
        if (box == nullptr || box->textId() != key || key == 0) continue;
        if (first) {
          box->setTextRange(MSP_Range{0, 2 * length});
          if (box->table() != nullptr) {
            readTableText(box, story, static_cast<int32_t>(s));
          } else {
            box->setStory(story, true, story->textLength());
          }
        }
        story->addComponent(box);
        if (box->story() == nullptr) {
          box->setStory(story, false, story->textLength());
          box->setTextRangeValues(2 * length, 0);
        }
        first = false;
      }
    }
    // The story is handed over even when no box or page item names it, so its text is not lost.
    if (reader_.delegate_ != nullptr)
      reader_.delegate_->addTextStory(story, -1, story->textLength());
    story->release();
  }
  VKReleaseAndNull(&inlineMarkers);
  return 0;
}

// --- Stories

VKArray *MSPubTextReader::sliceStyleRuns(const VKArray *runs, int64_t start, int64_t length) {
  // Copies the runs that touch a stretch of text and makes their ranges count from its start. With
  // runs of 10, 15 and 15 units, a slice from 15 of length 20 drops the first, gives 0 with length
  // 10 for the second and 10 with length 10 for the third. The runs have to be in text order. The
  // caller releases the list, which is empty rather than null when there are no runs.
  auto *slice = new VKArray();
  if (runs == nullptr) return slice;
  bool first = true;
  for (int64_t i = 0; i < runs->count(); ++i) {
    const auto *run = dynamic_cast<const MSP_VKStyle *>(runs->objectAtIndex(i));
    if (run == nullptr) continue;
    MSP_Range range = run->range();
    if (first && range.start + range.length <= start) continue;
    auto *copy = new MSP_VKStyle(run);
    copy->markFlag();
    // Set by hand on the copy after markFlag, so that a paragraph run is still known as one.
    if (run->isParagraphStyle()) copy->markParagraphStyle();
    if (first) {
      // The first run is stretched or cut to begin at 0, so the slice has no gap at its front. A
      // run at 18 with length 5, sliced from 15, becomes 0 with length 8.
      range.length = range.start + range.length - start;
      range.start = 0;
      first = false;
    } else {
      range.start -= start;
    }
    range.start = clampTo(range.start, 0, length);
    if (range.start + range.length > length) range.length = length - range.start;
    range.length = std::max<int64_t>(range.length, 0);
    copy->setRange(range);
    slice->addObject(copy);
    copy->release();
    // Stops once the slice is covered. For a slice of length 0 this comes after one empty run.
    if (range.start + range.length >= length) break;
  }
  return slice;
}

// The counterpart of sliceStyleRuns for inline markers. It answers null instead of an empty list
// when no marker falls in the stretch, so callers test the result before setting and releasing it.
// Markers may leave gaps, so it also has to stop at the first one that starts past the end.
VKArray *MSPubTextReader::sliceInlineRuns(const VKArray *runs, int64_t start, int64_t length) {
  if (runs == nullptr) return nullptr;
  VKArray *slice = nullptr;
  bool first = true;
  for (int64_t i = 0; i < runs->count(); ++i) {
    const auto *run = dynamic_cast<const MSP_VKInlineStyle *>(runs->objectAtIndex(i));
    if (run == nullptr) continue;
    MSP_Range range = run->range();
    if (first && range.start + range.length <= start) continue;
    if (range.start >= start + length) break;
    auto *copy = new MSP_VKInlineStyle(run);
    if (first) {
      range.length = range.start + range.length - start;
      range.start = 0;
      first = false;
    } else {
      range.start -= start;
    }
    range.start = clampTo(range.start, 0, length);
    if (range.start + range.length > length) range.length = length - range.start;
    range.length = std::max<int64_t>(range.length, 0);
    copy->setRange(range);
    if (slice == nullptr) slice = new VKArray();
    slice->addObject(copy);
    copy->release();
    if (range.start + range.length >= length) break;
  }
  return slice;
}

// Cuts the story's text wherever a character run or a paragraph run ends and makes one style for
// each piece. Character runs of 10 and 10 units with paragraph runs of 4 and 16 give pieces of 4,
// 6 and 10. The result replaces the character runs, while the paragraph runs stay in place with
// their spacing adjusted for rules.
void MSPubTextReader::mergeStoryRuns(MSP_VKTextStory *story) {
  if (story == nullptr) return;
  VKArray *characters = story->characterRuns();
  VKArray *paragraphs = story->paragraphRuns();
  // Without character runs the paragraph runs serve as both, so the text still has styles.
  if (characters->count() == 0) {
    story->setCharacterRuns(paragraphs);
    return;
  }
  // Character runs without paragraph runs serve alone.
  if (paragraphs->count() == 0) return;
  const int64_t textLength = story->textLength();
  int64_t ci = 0, pi = 0, handled = -1;
  auto *c = dynamic_cast<MSP_VKStyle *>(characters->objectAtIndex(0));
  auto *p = dynamic_cast<MSP_VKStyle *>(paragraphs->objectAtIndex(0));
  if (c == nullptr || p == nullptr) return;
  // Working copies: they shrink from the front as pieces are cut, while the ranges in the runs
  // themselves stay as they are.
  MSP_Range cr = c->range(), pr = p->range();
  auto *merged = new VKArray();
  for (int64_t current = 0; current < textLength;) {
    auto *style = new MSP_VKStyle(p);
    style->markFlag();
    style->mergeFrom(c, true);
    // Set again after the merge so that the paragraph's sheet number stands, whatever the
    // character run brought along.
    style->setSheetIndex(p->sheetIndex());
    const int64_t start = cr.start;
    const int64_t end = std::min(cr.start + cr.length, pr.start + pr.length);
    // A piece is at least one unit long. Without that, an empty run would leave current where it
    // is and the loop would not end.
    const int64_t length = std::max<int64_t>(end - start, 1);
    style->setRange(MSP_Range{start, length});
    merged->addObject(style);
    style->release();
    // Done once per paragraph run, at its first piece. The values are read from p and written back
    // to it, so a second pass would add the weight and offset again.
    if (pi != handled) {
      handled = pi;
      if (p->flagAttribute(kRuleAboveAttribute, false)) {
        const double a = p->numberAttribute(kRuleAboveWeightAttribute, 0),
                     b = p->numberAttribute(kRuleAboveOffsetAttribute, 0);
        if (reader_.fontMetrics_ == nullptr) reader_.fontMetrics_ = new MSP_VKFontMetrics();
        reader_.fontMetrics_->setSize(
            c->hasAttribute(kFontSizeAttribute) ? c->numberAttribute(kFontSizeAttribute, 12) : 12);
        if (c->fontName()[0] != 0) reader_.fontMetrics_->setFontName(c->fontName());
        double ascent = 0, descent = 0, leading = 0;
        const char16_t letter = u'T';
        reader_.fontMetrics_->measureLine(&letter, 1, &ascent, &descent, &leading);
        // The offset is worked out from the height of a "T" in the font of the paragraph's first
        // character run, at size 12 if it has none. With ascent 9, descent 2, offset 3 and weight
        // 1 the new offset is 9 - 2 + 3 - 1 = 9, and a space before of 6 grows to 6 + 3 + 1 = 10.
        p->setNumberAttribute(kRuleAboveOffsetAttribute, ascent - descent + b - a);
        p->setNumberAttribute(kSpaceBeforeAttribute,
                              p->numberAttribute(kSpaceBeforeAttribute, 0) + b + a);
      }
      if (p->flagAttribute(kRuleBelowAttribute, false)) {
        p->setNumberAttribute(3, p->numberAttribute(kSpaceAfterAttribute, 0) +
                                     p->numberAttribute(kRuleBelowOffsetAttribute, 0) +
                                     p->numberAttribute(kRuleBelowWeightAttribute, 0));
      }
    }
    cr.start += length;
    cr.length -= length;
    pr.start += length;
    pr.length -= length;
    // Moves on when the run is used up and another follows. The last run stays in use after its
    // end, so text beyond it still gets its style, in pieces of one unit.
    if (pr.length <= 0 && pi + 1 < paragraphs->count()) {
      if (auto *next = dynamic_cast<MSP_VKStyle *>(paragraphs->objectAtIndex(pi + 1))) {
        ++pi;
        p = next;
        pr = p->range();
      }
    }
    if (cr.length <= 0 && ci + 1 < characters->count()) {
      if (auto *next = dynamic_cast<MSP_VKStyle *>(characters->objectAtIndex(ci + 1))) {
        ++ci;
        c = next;
        cr = c->range();
      }
    }
    current += length;
  }
  story->setCharacterRuns(merged);
  merged->release();
}

// Searches from *position on and leaves the place of the match there, so a caller can go through
// the boxes of one key by adding 1 between calls. With a null position it starts at 0 and just
// answers whether there is a box. The box is borrowed from the list.
PubTextBox *MSPubTextReader::findTextBox(int32_t key, int64_t *position) const {
  if (reader_.textBoxes_ == nullptr) return nullptr;
  int64_t place = position != nullptr ? std::max<int64_t>(*position, 0) : 0;
  for (; place < reader_.textBoxes_->count(); ++place) {
    if (position != nullptr) *position = place;
    auto *box = dynamic_cast<PubTextBox *>(reader_.textBoxes_->objectAtIndex(place));
    if (box != nullptr && box->storyKey() == key) return box;
  }
  return nullptr;
}

void MSPubTextReader::readTextBoxEntry() {
  int32_t id = 0;
  const int16_t type = reader_.fields().readTag(&id);
  if (id != vkPublisherTextBoxField::kTextBoxEntry) {
    // An entry of another kind is passed over by its type, which leaves the stream at the next
    // tag.
    reader_.fields().skipField(type, nullptr, nullptr);
    return;
  }
  auto *box = new PubTextBox(&reader_);
  if (reader_.textBoxes_ == nullptr) reader_.textBoxes_ = new VKArray();
  reader_.textBoxes_->addObject(box);
  box->release();
}

// Goes through the page items in order and gives the first with the key, or null when there is
// none or no list yet. The box still belongs to the shape list.
MSP_VKComponent *MSPubTextReader::boxForObjectKey(int32_t key) const {
  for (int64_t i = 0; reader_.shapeList_ != nullptr && i < reader_.shapeList_->count(); ++i) {
    auto *box = dynamic_cast<MSP_VKBox *>(reader_.shapeList_->objectAtIndex(i));
    if (box != nullptr && box->objectKey() == key) return box;
  }
  return nullptr;
}

// --- Table text

void MSPubTextReader::readTableText(MSP_VKComponent *component, MSP_VKTextStory *story,
                                    int32_t storyNumber) {
  MSP_VKTable *table = component != nullptr ? component->table() : nullptr;
  if (table == nullptr || story == nullptr) return;
  PubText *text = story->text16();
  const char16_t *units = text->units();
  const int64_t length = text->length();
  // A table of one cell takes the whole story with its runs as they are, so no cell ends are
  // needed and closing paragraph ends stay in the text.
  if (table->dimension1() == 1 && table->dimension2() == 1) {
    if (MSP_VKTableCell *cell = table->cellAtPlace(0)) {
      cell->setText(units, length);
      cell->setCharacterRuns(story->characterRuns());
      cell->setParagraphRuns(story->paragraphRuns());
      if (story->inlineRuns() != nullptr) cell->setInlineRuns(story->inlineRuns());
    }
    return;
  }
  // The chunk is picked by the story's number in the file, which is why the story loop passes s
  // and not the story key. Cell ends start at byte 12, one 32-bit place in code units per cell.
  VKByteCursor endsBytes = openChunk(reader_.quillStream(), "TCD ", storyNumber);
  VKByteCursor *ends = &endsBytes;
  const int64_t endBytes = ends != nullptr ? ends->length() : 0;
  if (ends != nullptr) ends->moveTo(12);
  int64_t index = 0;
  // The cells in the order the page object listed them; a table whose page
  // object listed none takes its text in grid order, so that the text still
  // reaches its cells rather than being dropped.
  const bool listed = table->listedCellCount() > 0;
  const int64_t cells = listed ? table->listedCellCount() : table->cellCount();
  for (int64_t c = 0; c < cells; ++c) {
    int64_t cellEnd = 0;
    if (ends != nullptr && ends->position() + 4 <= endBytes) {
      cellEnd = readInt32(ends);
    } else {
      // Without a stored end the cell runs up to and including the next paragraph end, so each
      // paragraph fills one cell.
      cellEnd = index;
      while (cellEnd < length && units[cellEnd] != 0) {
        if (units[cellEnd++] == kParagraphEnd) break;
      }
    }
    // Cell ends are kept within the story and never go back.
    cellEnd = clampTo(cellEnd, index, length);
    int64_t start = index;
    int64_t count = cellEnd - index;
    // The paragraph end that closes a cell is not shown, nor is one at its front. For units A, 13,
    // B, 13 with ends 2 and 4, the first cell gets A from 0 and the second B from 2.
    if (cellEnd > index && units[cellEnd - 1] == kParagraphEnd) --count;
    if (count > 0 && units[start] == kParagraphEnd) {
      ++start;
      --count;
    }
    count = std::max<int64_t>(count, 0);
    // A place without a cell still uses up its share of the text, since index moves on below; the
    // cells after it keep their own text.
    if (MSP_VKTableCell *cell = listed ? table->listedCellAt(c) : table->cellAtPlace(c)) {
      cell->setText(units + start, count);
      VKArray *runs = sliceStyleRuns(story->characterRuns(), start, count);
      cell->setCharacterRuns(runs);
      runs->release();
      runs = sliceStyleRuns(story->paragraphRuns(), start, count);
      cell->setParagraphRuns(runs);
      runs->release();
      if (story->inlineRuns() != nullptr) {
        if (VKArray *markers = sliceInlineRuns(story->inlineRuns(), start, count)) {
          cell->setInlineRuns(markers);
          markers->release();
        }
      }
    }
    index = cellEnd;
  }
}
