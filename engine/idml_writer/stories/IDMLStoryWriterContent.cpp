/*
 * Turns a story's list of segments into nested paragraph and character ranges with their text.
 * writeStoryContents walks the segments and hands them to writeParagraphStyleRange,
 * writeCharacterStyleRange and writeTextContent, which goes through the UTF-16 units and moves in
 * and out of Content elements. They share depth, the current nesting level, which must be right
 * before each call because indents are made from it. Between keepRangeBytes(true) and
 * keepRangeBytes(false) the start of a range is recorded once and written again for equal ranges.
 * storyStandsAlone stands apart and only inspects a story.
 */
#include <cstring>
#include <functional>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKNumberFormat.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/output/IDMLPackageEntries.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/output/VKIDMLNumber.h"
#include "engine/idml_writer/stories/IDMLStoryWriter.h"
#include "engine/idml_writer/styles/IDMLWriterStyleSupport.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKIDMLSchemaKinds.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/classes/VKPDFComment.h"
#include "engine/model/enumerations/VKEnumTables.h"
#include "engine/model/labels/VKPageLabels.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySegment.h"

namespace {

// Segment leading bit: page numbers in the range are written as their text.
constexpr int32_t kLiteralPageNumbers = 0x10;

// Used for a story without a segment list. The tabs are part of the text and do not follow depth:
// the paragraph range stands at level 2, as it does in a list walked from depth 2.
constexpr const char *kDefaultStoryLines =
    "\t\t<ParagraphStyleRange AppliedParagraphStyle=\"ParagraphStyle/$ID/NormalParagraphStyle\">\r"
    "\t\t\t<CharacterStyleRange AppliedCharacterStyle=\"CharacterStyle/$ID/[No character "
    "style]\">\r"
    "\t\t\t\t<Content></Content>\r"
    "\t\t\t</CharacterStyleRange>\r"
    "\t\t</ParagraphStyleRange>\r";

// Kept range bytes stop growing past this; what was kept is dropped and
// made again as ranges need it.
constexpr size_t kMostKeptRangeBytes = 16u << 20;

// Code units of a story's text with a special meaning.
enum StoryCode : char16_t {
  kColumnBreak = 11,
  kFrameBreak = 12,
  kParagraphEnd = 13,
  kVariable = 24,
  kQuote = 34,
  kAmpersand = 38,
  kApostrophe = 39,
  kLessThan = 60,
  kGreaterThan = 62,
  kParagraphSeparator = 0x2029,
  // The values from here to 0xEF25 lie in Unicode's private use area (U+E000 to U+F8FF), so they
  // cannot collide with an assigned character.
  kZeroWidthMarker = 0xEF11,
  kAnchoredItems = 0xEF12,
  kFootnoteAnchor = 0xEF13,
  kNoteAnchor = 0xEF15,
  kTableStart = 0xEF16,
  kTableEnd = 0xEF17,
  kObjectAnchor = 0xEF1D,
  kEndnoteRangeStart = 0xEF24,
  kEndnoteRangeEnd = 0xEF25,
  kReplacement = 0xFFFD,
};

// Units that stay inside the Content element. writeTextContent hands them to writeACEInstruction,
// except kReplacement, which it writes as the character itself.
bool isSpecialCharacter(char16_t unit) {
  switch (unit) {
    case 3:
    case 4:
    case 5:
    case 7:
    case 8:
    case 25:
    case 26:
    case kEndnoteRangeStart:
    case kReplacement:
      return true;
    default:
      return false;
  }
}

// Units for which writeTextContent closes the Content element and calls writeInlineObject. The two
// ends of an endnote range are split: the end is listed here, the start in isSpecialCharacter. A
// kZeroWidthMarker at the end of a comment's range is taken out before this test matters.
bool isInlineObjectCode(char16_t unit) {
  switch (unit) {
    case kZeroWidthMarker:
    case kAnchoredItems:
    case kFootnoteAnchor:
    case kNoteAnchor:
    case kTableStart:
    case kTableEnd:
    case kObjectAnchor:
    case kEndnoteRangeEnd:
      return true;
    default:
      return false;
  }
}

// A code unit written as its own byte: ASCII from the space on, but for
// the characters written as entities.
bool isPlainASCII(char16_t unit) {
  // Tab and the other control units fall outside the bounds and take the longer way through
  // writeTextContent.
  return unit >= 0x20 && unit <= 0x7F && unit != kQuote && unit != kAmpersand &&
         unit != kApostrophe && unit != kLessThan && unit != kGreaterThan;
}

// Null means that the unit needs no entity; writeTextContent also uses the result as a plain yes
// or no.
const char *entityFor(char16_t unit) {
  switch (unit) {
    case kQuote:
      return "&quot;";
    case kAmpersand:
      return "&amp;";
    case kApostrophe:
      return "&apos;";
    case kLessThan:
      return "&lt;";
    case kGreaterThan:
      return "&gt;";
    default:
      return nullptr;
  }
}

// The leading a range sets, from its run's leading bits.
double segmentLeading(const VKStorySegmentRun &run) {
  // The added bit is looked at first, so it wins if both are set. With a point size of 10, an
  // added leading of 2 gives 12, a proportional leading of 0.2 gives 10 * 0.2 + 10 = 12, and a
  // leading of 12 with neither bit is taken as it is.
  if (run.lastValue & kVKLeadingAddedToPointSize) return run.pointSize + run.leading;
  if (run.lastValue & kVKLeadingProportional) return run.pointSize * run.leading + run.pointSize;
  return run.leading;
}

// The UTF-8 bytes (one to four) of a code point below U+110000 at text;
// their count.
size_t appendUTF8(uint32_t code, char *text) {
  if (code < 0x80) {
    text[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    text[0] = static_cast<char>(0xC0 | (code >> 6));
    text[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  // For example U+20AC becomes E2 82 AC. No ending zero is written, and surrogates are not looked
  // for: writeTextContent replaces or combines them before it calls this.
  if (code < 0x10000) {
    text[0] = static_cast<char>(0xE0 | (code >> 12));
    text[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  text[0] = static_cast<char>(0xF0 | (code >> 18));
  text[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
  text[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  text[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}

// The UTF-8 bytes of a code point below U+110000 as a string.
std::string utf8(uint32_t code) {
  char bytes[4];
  return std::string(bytes, appendUTF8(code, bytes));
}

}  // namespace

// The text of a story as UTF-16 units and their count; null without text.
static const char16_t *storyUnits(const VKStory *story, int32_t *count) {
  const VKData *text = story ? story->record.text.get() : nullptr;
  *count = 0;
  // Text kept with another element size cannot be read as UTF-16 and counts as no text, with the
  // count left at 0.
  if (text == nullptr || text->elementSize() != sizeof(char16_t)) return nullptr;
  *count = static_cast<int32_t>(text->count());
  // The pointer is borrowed from the story's data and holds only as long as that text is neither
  // changed nor released.
  return reinterpret_cast<const char16_t *>(text->bytes());
}

bool IDMLStoryWriter::storyStandsAlone(const VKStory *story) const {
  if (story == nullptr) return false;
  const VKStoryRec &record = story->record;
  const auto listed = [](const VKArray *list) { return list != nullptr && list->count() > 0; };
  // A null list and an empty one both count as nothing listed, and a frame chain of one frame
  // passes while one of two does not. A story without an id is refused as well.
  if (record.Self == 0 || (record.storyFlags & (kVKStoryNotWritten | kVKStoryIsEndnoteStory)) ||
      (record.frameChain && record.frameChain->count() > 1) || record.appliedTOCStyle != 0 ||
      listed(record.textVariableInstances.get()) || listed(record.inlineBoxes.get()) ||
      listed(record.hyperlinkTextAnchors.get()) || listed(record.footnotes.get()) ||
      listed(record.endnotes.get()) || listed(record.notes.get()) ||
      listed(record.textMarkers.get()) || listed(record.tables.get()) ||
      listed(record.pageReferences.get()) || listed(record.xmlElements.get()) ||
      (record.hyperlinkSourceRanges && record.hyperlinkSourceRanges->length() > 0) ||
      (record.pageNumberMarkers && record.pageNumberMarkers->length() > 0) || record.link ||
      record.metadata || record.xmlReference.mark != 0) {
    return false;
  }
  // Characters whose text comes from elsewhere (variables, page numbers)
  // or that place objects.
  int32_t count = 0;
  const char16_t *units = storyUnits(story, &count);
  for (int32_t position = 0; units != nullptr && position < count; ++position) {
    const char16_t unit = units[position];
    // The other codes of isSpecialCharacter and the column and frame breaks may stay: what is
    // written for them needs the unit and the range, not another object.
    if (unit == kVariable || unit == 25 || unit == 26 || unit == kEndnoteRangeStart ||
        isInlineObjectCode(unit))
      return false;
  }
  return true;
}

// Keeps depth in step with the tags. Starting from 2, a paragraph opens at 2 and leaves 3, a
// character range opens at 3 and leaves 3, and its text raises depth to 4. The character close
// goes back to 3 before its end tag, and the paragraph close to 2 before its own. The list must be
// writable, because the range writers set a flag in its segments.
int32_t IDMLStoryWriter::writeStoryContents(VKStory *story, const VKData *segments) {
  if (segments == nullptr) {
    writeString(kDefaultStoryLines);
    return 0;
  }
  // Records of another size would be misread by the cast below, so nothing is written for them.
  if (segments->elementSize() != sizeof(VKStorySegment)) return 0;
  auto *list = reinterpret_cast<VKStorySegment *>(segments->bytes());
  VKStorySegment *paragraph = nullptr;
  VKStorySegment *character = nullptr;
  for (int64_t index = 0; index < segments->count(); ++index) {
    VKStorySegment *segment = &list[index];
    switch (segment->type) {
      case kVKSegmentParagraphOpen:
        writeParagraphStyleRange(segment);
        paragraph = segment;
        break;
      case kVKSegmentParagraphClose:
        // Ends a character range that has had no close segment of its own. After
        // kVKSegmentCharacterClose the pointer is null, so the end tag is not written twice.
        if (character && !(character->flags & kVKSegmentWrittenEmpty)) {
          indent(depth);
          endElement("CharacterStyleRange");
        }
        if (depth > 2) --depth;
        if (paragraph && !(paragraph->flags & kVKSegmentWrittenEmpty)) {
          indent(depth);
          endElement("ParagraphStyleRange");
        }
        paragraph = nullptr;
        break;
      case kVKSegmentCharacterOpen:
        writeCharacterStyleRange(segment);
        character = segment;
        break;
      case kVKSegmentCharacterClose:
        // Takes back the step made by the range's text. A range without text is still at 3, and
        // the limit keeps it there, so that its end tag lines up with its start and the paragraph
        // close still finds 3.
        if (depth > 3) --depth;
        if (character && !(character->flags & kVKSegmentWrittenEmpty)) {
          indent(depth);
          endElement("CharacterStyleRange");
        }
        character = nullptr;
        break;
      case kVKSegmentText:
        // The first text of a range steps inside it. The two kinds below write at the depth
        // already reached and must not step again.
        ++depth;
        writeTextContent(story, segment);
        break;
      case kVKSegmentTextAtDepth:
      case kVKSegmentTextAtDepthOther:
        writeTextContent(story, segment);
        break;
      case kVKSegmentHyperlinkOpen:
        writeHyperlinkTextSource(segment->hyperlinkSource, true);
        // The start tag is written at the old depth and what follows goes one level deeper, unless
        // the segment is flagged as a second piece. The close goes back up only when flagged as
        // crossing; otherwise the level is left for the character close to take back.
        if (!(segment->flags & kVKSegmentHyperlinkSecond)) ++depth;
        break;
      case kVKSegmentHyperlinkClose:
        writeHyperlinkTextSource(segment->hyperlinkSource, false);
        if (segment->flags & kVKSegmentHyperlinkCrossing) --depth;
        break;
      case kVKSegmentEndnoteOpen:
      case kVKSegmentEndnoteClose:
        // The ranges of an endnote story wrap the text of each endnote.
        // The nesting follows that of hyperlink sources, whose ranges are
        // cut in the same way.
        if (story == nullptr || !(story->record.storyFlags & kVKStoryIsEndnoteStory)) break;
        if (segment->type == kVKSegmentEndnoteOpen) {
          writeEndnoteRange(segment->endnoteMarker, true);
          if (!(segment->flags & kVKSegmentEndnoteSecond)) ++depth;
        } else {
          writeEndnoteRange(segment->endnoteMarker, false);
          if (segment->flags & kVKSegmentEndnoteCrossing) --depth;
        }
        break;
      default:
        break;
    }
  }
  return 0;
}

int32_t IDMLStoryWriter::writeParagraphStyleRange(VKStorySegment *segment) {
  // An empty range is written as a closed tag. The flag tells writeStoryContents not to write an
  // end tag for it.
  if (segment->flags & kVKSegmentEmpty) segment->flags |= kVKSegmentWrittenEmpty;
  const int32_t level = depth;
  indent(level);
  beginElement("ParagraphStyleRange");
  const VKBinaryDict *styles =
      VKFamilyStyles(documentData ? documentData->paragraphStyleGroup : nullptr);
  writeAttribute("AppliedParagraphStyle",
                 appliedRangeStyle(styles, segment->run.appliedStyle, "ParagraphStyle/",
                                   "$ID/[No paragraph style]"));
  const VKIDMLSchemaEntry *schema = VKIDMLSchemaElement(vkIDMLKind::kParagraphStyleRange);
  // The same dictionary is written twice: here, while the start tag is still open, for what the
  // schema makes attributes, and further down for what it makes elements inside Properties.
  writeRangeAttributes(segment->run.attributes, schema, false);
  depth = level + 1;
  if (segment->flags & kVKSegmentEmpty) {
    closeTag(true);
  } else if (!(segment->flags & kVKSegmentHasProperties)) {
    closeTag(false);
  } else {
    closeTag(false);
    indent(level + 1);
    beginProperties();
    // Set before the call and not after it, because depth gives the properties their indent and is
    // also part of the key their bytes are kept under.
    depth = level + 2;
    writeRangeAttributes(segment->run.attributes, schema, true);
    indent(level + 1);
    endProperties();
  }
  // Left one level in on every path, so that the character ranges nest inside the paragraph.
  // writeCharacterStyleRangeStart differs: it leaves depth where it was.
  depth = level + 1;
  return 0;
}

int32_t IDMLStoryWriter::writeCharacterStyleRange(VKStorySegment *segment) {
  // Must be set here and not in writeCharacterStyleRangeStart, which does not run when kept bytes
  // are written. The flag would then be missing and an empty range would get an end tag it has no
  // start for.
  if (segment->flags & kVKSegmentEmpty) segment->flags |= kVKSegmentWrittenEmpty;
  if (!rangeBytesKept || !output.isOpen()) return writeCharacterStyleRangeStart(segment);
  // Ranges of equal attributes, style, leading and depth start with equal
  // bytes: those of the first are written for the others.
  const VKStorySegmentRun &run = segment->run;
  // Only the leading bits matter to the start of a range. Other bits, such as kLiteralPageNumbers,
  // concern its text, so ranges that differ only in those can share bytes.
  const int32_t leadingFlags =
      run.lastValue & (kVKLeadingSet | kVKLeadingAddedToPointSize | kVKLeadingProportional);
  // Whatever writeCharacterStyleRangeStart reads has to be in this key. An input added there and
  // forgotten here would give a range the start of another one.
  CharacterRangeKey key{
      run.attributes,
      VKAttributeValuesHash(run.attributes),
      VKFamilyStyles(documentData ? documentData->characterStyleGroup : nullptr),
      run.appliedStyle,
      depth,
      static_cast<uint32_t>(segment->flags & (kVKSegmentEmpty | kVKSegmentHasProperties)),
      leadingFlags,
      0,
      0};
  // The two values are compared by their bits. Without the set bit they stay 0, so ranges whose
  // unused leading or point size differs still share one entry.
  if (leadingFlags & kVKLeadingSet) {
    std::memcpy(&key.leadingBits, &run.leading, sizeof key.leadingBits);
    std::memcpy(&key.pointSizeBits, &run.pointSize, sizeof key.pointSizeBits);
  }
  return writeKeptRangeBytes(characterRangeBytes, key, run.attributes,
                             [&] { return writeCharacterStyleRangeStart(segment); });
}

template <typename Key, typename Hash, typename Write>
int32_t IDMLStoryWriter::writeKeptRangeBytes(
    std::pmr::unordered_map<Key, RangeAttributesBytes, Hash> &kept, const Key &key,
    const VKBinaryDict *attributes, Write write) {
  // Writing kept bytes skips write(), so the depth it would have left is put back by hand. The
  // stored number is absolute and fits because the depth at the start is part of the key.
  if (auto found = kept.find(key); found != kept.end()) {
    depth = found->second.depthAfter;
    return output.writeRecorded(found->second.bytes);
  }
  // Checked before the new bytes are made, so the entry added below survives the drop. The total
  // can therefore pass the limit of 16 * 1048576 = 16777216 bytes by what was added since the last
  // check.
  if (rangeBytesSize > kMostKeptRangeBytes) keepRangeBytes(true);
  RangeAttributesBytes bytes;
  int32_t status = 0;
  // Recorded into room that keeps its size from range to range and copied
  // once into the kept memory: a string grown by each write is made again
  // several times. A write within a write, should one come, records into
  // its own string.
  const bool roomFree = !recordingRoomInUse;
  std::string nested;
  std::string &recorded = roomFree ? recordingRoom : nested;
  recorded.clear();
  recordingRoomInUse = true;
  {
    // The block ends the recording before its string is read. This first range is not written
    // again afterwards: the code counts on its bytes going to the output while they are recorded.
    IDMLOutput::Recording recording(output, recorded);
    status = write();
  }
  // Only the call that took the room gives it back, and it does so before the status is tested, so
  // a failed write does not leave the room marked as used.
  if (roomFree) recordingRoomInUse = false;
  // The bytes of a write that failed are not given again.
  if (status != 0) return status;
  // The recorded string is cleared for the next range, so the map must point to a copy in the kept
  // memory and not into that string.
  bytes.bytes = keptRangeMemory.keep(recorded);
  bytes.depthAfter = depth;
  if (attributes != nullptr) {
    bytes.attributes = VKRef<VKObject>::retain(const_cast<VKBinaryDict *>(attributes));
  }
  rangeBytesSize += bytes.bytes.size() + sizeof(bytes);
  kept.emplace(key, std::move(bytes));
  return 0;
}

int32_t IDMLStoryWriter::writeCharacterStyleRangeStart(VKStorySegment *segment) {
  const int32_t level = depth;
  indent(level);
  beginElement("CharacterStyleRange");
  const VKBinaryDict *styles =
      VKFamilyStyles(documentData ? documentData->characterStyleGroup : nullptr);
  writeAttribute("AppliedCharacterStyle",
                 appliedRangeStyle(styles, segment->run.appliedStyle, "CharacterStyle/",
                                   "$ID/[No character style]"));
  // Not through writeRangeAttributes: a character range's start is kept
  // whole, and most of a PDF's ranges hold a dictionary of their own, whose
  // bytes would be kept twice for the few ranges that share one.
  const VKIDMLSchemaEntry *schema = VKIDMLSchemaElement(vkIDMLKind::kCharacterStyleRange);
  valueWriter.writeSchemaAttributes(segment->run.attributes, schema, false);
  if (segment->flags & kVKSegmentEmpty) {
    closeTag(true);
  } else if (!(segment->flags & kVKSegmentHasProperties)) {
    closeTag(false);
  } else {
    closeTag(false);
    indent(level + 1);
    beginProperties();
    depth = level + 2;
    if (segment->run.lastValue & kVKLeadingSet) {
      const double leading = segmentLeading(segment->run);
      indent(level + 2);
      // A computed leading is written as a number even when it comes to 0: point size 10 with a
      // proportional leading of -1 gives 0. A plain leading of 0 or less is written as the
      // enumeration's value 0 instead, and a plain 14 as the number 14.
      if ((segment->run.lastValue & (kVKLeadingAddedToPointSize | kVKLeadingProportional)) ||
          leading > 0) {
        writeUnitProperty("Leading", leading);
      } else {
        writeEnumProperty("Leading", vkIDMLEnumTable::kLeading, 0);
      }
    }
    valueWriter.writeSchemaAttributes(segment->run.attributes, schema, true);
    indent(level + 1);
    endProperties();
  }
  // Back to the level of the range itself. The step inside is made by its text segment, or by
  // writeTextContent when it opens the range again after a break.
  depth = level;
  return 0;
}

size_t IDMLStoryWriter::RangeAttributesKeyHash::operator()(const RangeAttributesKey &key) const {
  size_t hash = std::hash<const void *>()(key.attributes);
  hash = hash * 31 + std::hash<const void *>()(key.schema);
  // Doubling the depth leaves the lowest bit for the side: depth 3 adds 6 for attributes and 7 for
  // properties.
  return hash * 31 + static_cast<size_t>(key.depth) * 2 + (key.properties ? 1 : 0);
}

// The prefix is hashed and compared by address, not by its letters. The same text at another
// address would only cost a second entry, never a wrong name.
size_t IDMLStoryWriter::RangeStyleKeyHash::operator()(const RangeStyleKey &key) const {
  size_t hash = std::hash<const void *>()(key.styles);
  hash = hash * 31 + std::hash<const void *>()(key.prefix);
  return hash * 31 + static_cast<size_t>(key.styleID);
}

// The cheap fields are compared first and the dictionaries last. That last step is needed because
// different values can have the same hash; the addresses are left out, so separate dictionaries
// with equal values match.
bool IDMLStoryWriter::CharacterRangeKey::operator==(const CharacterRangeKey &other) const {
  return attributesHash == other.attributesHash && styles == other.styles &&
         appliedStyle == other.appliedStyle && depth == other.depth && flags == other.flags &&
         leadingFlags == other.leadingFlags && leadingBits == other.leadingBits &&
         pointSizeBits == other.pointSizeBits &&
         VKSameAttributeValues(attributes, other.attributes);
}

size_t IDMLStoryWriter::CharacterRangeKeyHash::operator()(const CharacterRangeKey &key) const {
  // Uses the hash made with the key and does not walk the dictionary again. The dictionary's
  // address must stay out of it, or keys that compare equal would land in different buckets.
  size_t hash = static_cast<size_t>(key.attributesHash);
  hash = hash * 31 + std::hash<const void *>()(key.styles);
  hash = hash * 31 + static_cast<size_t>(key.appliedStyle);
  hash = hash * 31 + static_cast<size_t>(key.depth);
  hash = hash * 31 + key.flags * 8 + static_cast<size_t>(key.leadingFlags);
  hash = hash * 31 + std::hash<uint64_t>()(key.leadingBits);
  return hash * 31 + std::hash<uint64_t>()(key.pointSizeBits);
}

namespace {

// Drops the entries of a map. A map grown by a long story gives its buckets
// back as well: clearing keeps them, and sweeping them all after every
// short story that follows would cost more than growing again.
template <typename Map>
void dropEntries(Map &map) {
  if (!map.empty()) map = Map();
}

}  // namespace

// Calling it with true while bytes are already being kept starts afresh, which is how
// writeKeptRangeBytes uses it at the size limit. The value writer is switched along with it.
void IDMLStoryWriter::keepRangeBytes(bool keep) {
  rangeBytesKept = keep;
  valueWriter.keepValueBytes(keep);
  rangeBytesSize = 0;
  // Both maps take their entries from keptRangeMemory, so neither can be emptied alone: giving the
  // memory back for one would leave the other pointing into it.
  if (!characterRangeBytes.empty() || !rangeAttributeBytes.empty()) {
    keptRangeMemory.dropAll(characterRangeBytes, rangeAttributeBytes);
  }
  dropEntries(rangeStyleNames);
}

int32_t IDMLStoryWriter::writeRangeAttributes(const VKBinaryDict *attributes,
                                              const VKIDMLSchemaEntry *schema, bool properties) {
  if (!rangeBytesKept || attributes == nullptr || !output.isOpen()) {
    return valueWriter.writeSchemaAttributes(attributes, schema, properties);
  }
  // Here the dictionary counts by its address, not by its values as for character ranges. Depth
  // and side belong to the key because one dictionary gives other bytes at another indent or as
  // properties.
  const RangeAttributesKey key{attributes, schema, depth, properties};
  return writeKeptRangeBytes(rangeAttributeBytes, key, attributes, [&] {
    return valueWriter.writeSchemaAttributes(attributes, schema, properties);
  });
}

// While bytes are kept, the reference points into rangeStyleNames, where adding names does not
// move it, and lasts until keepRangeBytes is called. Otherwise it is the scratch string, which the
// next call overwrites, so use it at once. noStyle is not part of the key: each prefix must come
// with one fixed noStyle.
const std::string &IDMLStoryWriter::appliedRangeStyle(const VKBinaryDict *styles, int32_t styleID,
                                                      const char *prefix, const char *noStyle) {
  auto make = [&](std::string *value) {
    std::string name;
    // An id of 0 and an id without a name end alike, for instance as "ParagraphStyle/$ID/[No
    // paragraph style]".
    if (styleID != 0) name = valueWriter.styleReferenceName(styles, styleID, kVKEscapeSet17);
    *value = prefix;
    *value += name.empty() ? noStyle : name;
  };
  if (!rangeBytesKept) {
    make(&rangeStyleScratch);
    return rangeStyleScratch;
  }
  const RangeStyleKey key{styles, styleID, prefix};
  // The entry is made empty first and filled only if it is new, so the name is looked up once per
  // style.
  auto [found, added] = rangeStyleNames.try_emplace(key);
  if (added) {
    make(&found->second);
    rangeBytesSize += found->second.size() + sizeof(key);
  }
  return found->second;
}

// The model keeps comment destinations in the document's own list, by
// story and range, not among a story's inline entries: that list stands in
// for the inline comment-destination entries, matched at their start or end.
bool IDMLStoryWriter::isCommentDestinationAt(const VKStory *story, int32_t position) const {
  if (story == nullptr || targetVersion < vkInDesignVersion::kVersion14) return false;
  const VKBinaryDict *destinations =
      documentData ? documentData->pdfCommentTextDestinations : nullptr;
  for (int64_t index = 0; destinations != nullptr && index < destinations->count(); ++index) {
    const auto *destination =
        dynamic_cast<const VKPDFCommentTextDestination *>(destinations->objectAtIndex(index));
    if (destination == nullptr || destination->record.storyID != story->record.Self) continue;
    // Only the two ends count: a destination from 5 to 9 answers true at 5 and 9, and false at 7.
    // Below version 14 the marker goes on to writeInlineObject instead.
    if (destination->record.startIndex == position || destination->record.endIndex == position)
      return true;
  }
  return false;
}

int32_t IDMLStoryWriter::writeTextContent(VKStory *story, const VKStorySegment *segment) {
  int32_t unitCount = 0;
  const char16_t *units = storyUnits(story, &unitCount);
  if (story == nullptr || units == nullptr) return 0;
  int32_t start = segment->run.start;
  int32_t end = segment->run.end;
  // The range is cut to the text that is there: 8 to 12 in a text of 10 units writes 8 and 9. If
  // nothing is left, not even an empty Content element is written.
  if (start < 0) start = 0;
  if (end > unitCount) end = unitCount;
  if (end <= start) return 0;

  // contentWanted says that the next character must open a Content element, contentOpen that one
  // is waiting for its end tag. Opening only on demand avoids empty elements: "ab", a paragraph
  // end and "cd" give Content, Br, Content, and a range that ends with the break gives no Content
  // after the Br.
  bool contentWanted = true;
  bool contentOpen = false;
  // Plain characters are gathered here and written together before any
  // other write.
  char text[256];
  size_t textLength = 0;
  auto writeText = [&] {
    if (textLength == 0) return;
    output.writeText(text, textLength);
    textLength = 0;
  };
  auto openContent = [&] {
    indent(depth);
    writeString("<Content>");
    contentOpen = true;
    contentWanted = false;
  };
  auto closeContent = [&] {
    // The gathered characters belong inside the element, so they go out before its end tag.
    // Callers set contentWanted themselves if more text may follow.
    writeText();
    if (!contentOpen) return;
    writeString("</Content>\n");
    contentOpen = false;
  };
  char marker[8];
  for (int32_t position = start; position < end; ++position) {
    char16_t unit = units[position];
    // Most text is ASCII needing no reference: a run of it is copied as it
    // is, as the last steps below would copy it unit by unit.
    if (isPlainASCII(unit) && !(story->record.storyFlags & kVKStoryPendingTab)) {
      if (contentWanted) openContent();
      do {
        if (textLength > sizeof text - 16) writeText();
        text[textLength++] = static_cast<char>(unit);
      } while (++position < end && isPlainASCII(unit = units[position]));
      // The run stops at the first unit it did not copy, or at end. The outer loop adds one, so
      // without this step that unit would be skipped.
      --position;
      continue;
    }
    // Nothing is written for these units. Leaving before the contentWanted tests keeps them from
    // opening a Content element.
    if (unit == 0 || unit == kVKPlaceholderUnit) continue;
    const bool plain = unit != kParagraphEnd && unit != kParagraphSeparator &&
                       unit != kColumnBreak && unit != kFrameBreak && unit != kVariable &&
                       entityFor(unit) == nullptr && !isInlineObjectCode(unit) &&
                       !isSpecialCharacter(unit);
    // What follows goes straight to the output, so the gathered characters must be written first
    // to keep their order.
    if (!plain) writeText();
    if (unit == kParagraphEnd || unit == kParagraphSeparator) {
      closeContent();
      indent(depth);
      writeString("<Br />\n");
      contentWanted = true;
      continue;
    }
    if (unit == kColumnBreak || unit == kFrameBreak) {
      // A break needs a character range of its own. From depth 4 the current range is ended at 3,
      // the break range is begun and its Br written at 4.
      closeContent();
      --depth;
      indent(depth);
      endElement("CharacterStyleRange");
      writeString(
          "\t\t\t<CharacterStyleRange AppliedCharacterStyle=\"CharacterStyle/$ID/[No character "
          "style]\" ParagraphBreakType=\"");
      writeString(unit == kColumnBreak ? "NextColumn" : "NextFrame");
      writeString("\">\r");
      ++depth;
      indent(depth);
      writeString("<Br />\n");
      // When text follows, the break range is ended and the segment's range begun again, with
      // depth back at the range's level for the call. When the break is the last unit, its range
      // stays open and the segment's own close ends it.
      if (position != end - 1) {
        --depth;
        indent(depth);
        endElement("CharacterStyleRange");
        writeCharacterStyleRange(const_cast<VKStorySegment *>(segment));
        ++depth;
      }
      contentWanted = true;
      continue;
    }
    if (unit == kVariable) {
      // A written instance stands outside Content. The method is told whether an element is open
      // because it has to end it: here contentOpen is only cleared and no end tag is written.
      if (writeTextVariableInstance(story, position, contentOpen) != 0) {
        contentOpen = false;
        contentWanted = true;
        continue;
      }
      if (contentWanted) openContent();
      // The page number goes in as text only if the segment asks for it and writePageNumberText
      // finds one. In the other cases the instruction is written, so the character is not lost.
      if (!((segment->run.lastValue & kLiteralPageNumbers) &&
            writePageNumberText(story, position) != 0)) {
        writeACEInstruction(kVariable);
      }
      continue;
    }
    if (const char *entity = entityFor(unit)) {
      if (contentWanted) openContent();
      writeString(entity);
      continue;
    }
    // The zero-width character at either end of a comment's text range
    // stays in the text, where the comment's indices count it.
    if (unit == kZeroWidthMarker && isCommentDestinationAt(story, position)) {
      if (contentWanted) openContent();
      packageEntries.xmpBeginMarker(marker);
      writeString(marker);
      continue;
    }
    if (isInlineObjectCode(unit)) {
      if (unit == kEndnoteRangeEnd) {
        // The marker needs a Content element around it, so one is opened if the range ends where
        // none is open. It is closed again just below.
        if (!contentOpen) openContent();
        packageEntries.xmpBeginMarker(marker);
        writeString(marker);
      }
      // Inline objects stand beside Content elements, not in them, so the open one is ended first
      // and later text opens another.
      closeContent();
      writeInlineObject(story, position);
      contentWanted = true;
      continue;
    }
    if (isSpecialCharacter(unit)) {
      if (contentWanted) {
        openContent();
        if (unit == kEndnoteRangeStart) {
          packageEntries.xmpBeginMarker(marker);
          writeString(marker);
          unit = 4;
        }
      }
      if (unit == kReplacement) {
        writeString(utf8(kReplacement));
      } else {
        writeACEInstruction(unit);
      }
      continue;
    }
    if (contentWanted) openContent();
    // Room for the longest reference, "&#x10ffff;", and an owed tab.
    if (textLength > sizeof text - 16) writeText();
    // The flag sits on the story, so a tab owed at the end of one segment comes out before the
    // first ordinary character of a later one. If that character is itself a tab, one tab is
    // written and not two. Plain ASCII skips the fast path above while the flag is set, so that it
    // gets here.
    if (story->record.storyFlags & kVKStoryPendingTab) {
      story->record.storyFlags &= ~kVKStoryPendingTab;
      if (unit != '\t') text[textLength++] = '\t';
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      uint32_t codePoint = 0;
      // A pair becomes one numeric reference: D83D DE00 is written as "&#x1f600;". The extra step
      // of position passes over the second half.
      if (position + 1 < unitCount && VKCombineSurrogates(unit, units[position + 1], &codePoint)) {
        text[textLength++] = '&';
        text[textLength++] = '#';
        text[textLength++] = 'x';
        VKFormatHex(codePoint, text + textLength);
        // strlen relies on the zero that VKFormatHex puts after the digits, and the semicolon then
        // takes its place. At worst 240 gathered characters, a tab, "&#x", six digits and the
        // semicolon fill 251 of the 256 bytes.
        textLength += std::strlen(text + textLength);
        text[textLength++] = ';';
        ++position;
        continue;
      }
      // Half a pair is not a character and has no valid UTF-8 form. A zero-width space takes its
      // place, which keeps the XML readable and shows nothing.
      unit = 0x200B;
    }
    textLength += appendUTF8(unit, text + textLength);
  }
  closeContent();
  return 0;
}
