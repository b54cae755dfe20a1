// The story parts: each Story element becomes a VKStory with its text, its
// paragraph and character runs and the objects anchored in it. Unknown
// wrapper elements inside a story or a range are read through, so the text
// they hold is kept.

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryFinishing.h"
#include "engine/model/text/VKStoryPreference.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/readers/idml/IDMLDesignmapSupport.h"
#include "engine/readers/idml/IDMLElementReader.h"
#include "engine/readers/idml/IDMLPageItemReader.h"
#include "engine/readers/idml/IDMLStoriesReader.h"
#include "engine/readers/idml/IDMLStyleSupport.h"

namespace vkReader {

namespace {

// Style references are decoded like style names.
constexpr int32_t kStyleNameFlags = 11;
constexpr int64_t kStoryTextCapacity = 256;
constexpr int64_t kStoryTextGrowStep = 64;
// Content text is handed to the story in pieces of about this many bytes.
constexpr size_t kContentFlushBytes = 64 * 1024;
// High half of an anchor box's id. The box's index in its story is added below it, so the first
// box is 0x414D0000 and the third 0x414D0002.
constexpr int32_t kAnchorBoxKeyTag = 0x414d0000;  // "AM"
// One private-use code unit that stands in the text where an anchored item sits, so the item takes
// up exactly one position.
constexpr char16_t kVKAnchoredItemMarker = 0xEF12;

// An empty element's name can arrive with its slash attached ("Link/"). With it stripped, one
// comparison serves both forms; code that must tell them apart looks at the raw name.
std::string withoutSlash(const std::string &name) {
  return !name.empty() && name.back() == '/' ? name.substr(0, name.size() - 1) : name;
}

bool isAnchoredItemName(const std::string &name) {
  for (const char *candidate :
       {"TextFrame", "Rectangle", "GraphicLine", "Polygon", "Oval", "EPSText", "Group"}) {
    if (name == candidate) return true;
  }
  return false;
}

// Gives -1 for anything that isn't a hexadecimal digit, including the 0 byte, so the digit loops
// stop on it without a test of their own.
int hexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Lone surrogate values and values above the Unicode range become U+FFFD, so a bad number can't
// put half a pair into the text. Code points above 0xFFFF take two units: U+1F600 becomes 0xD83D
// 0xDE00.
void appendCodePoint(std::u16string *out, uint32_t code) {
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code > 0xFFFF) {
    // Without this subtraction the high part would not fit the ten bits of a surrogate. For
    // U+1F600 it leaves 0xF600, whose upper bits are 0x3D and lower ten bits 0x200.
    code -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 | (code >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 | (code & 0x3FF)));
  } else {
    out->push_back(static_cast<char16_t>(code));
  }
}

// A character or entity reference at the start of text ("&amp;", "&#39;",
// "&#x9;"): its code point and length; 0 when there is none.
size_t entityAt(std::string_view text, uint32_t *code) {
  // Each name includes its semicolon, so "&amp" without one doesn't match and stays literal text.
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}};
  for (const auto &[name, character] : kNamed) {
    if (text.substr(0, name.size()) == name) {
      *code = static_cast<uint8_t>(character);
      return name.size();
    }
  }
  // The shortest numeric reference, such as "&#9;", has four characters. The size test also covers
  // the reads of text[1] and text[2] here and just below.
  if (text.size() < 4 || text[1] != '#') return 0;
  const bool hexadecimal = text[2] == 'x' || text[2] == 'X';
  size_t position = hexadecimal ? 3 : 2;
  uint64_t value = 0;
  size_t digits = 0;
  // The stop at index 16 allows at most 14 decimal or 13 hexadecimal digits, which can't overflow
  // the 64-bit value however long the digit string is.
  for (; position < text.size() && position < 16; ++position, ++digits) {
    const int digit =
        hexadecimal ? hexValue(static_cast<uint8_t>(text[position]))
                    : (text[position] >= '0' && text[position] <= '9' ? text[position] - '0' : -1);
    if (digit < 0) break;
    value = value * (hexadecimal ? 16 : 10) + static_cast<uint64_t>(digit);
  }
  // Anything malformed or out of range counts as no reference, and the caller then keeps the
  // ampersand as text. For "&#39;" the loop stops at index 4 with value 39, and the length
  // returned is 5. Surrogate numbers pass here and are replaced in appendCodePoint.
  if (digits == 0 || position >= text.size() || text[position] != ';' || value > 0x10FFFF) return 0;
  *code = static_cast<uint32_t>(value);
  return position + 1;
}

}  // namespace

// UTF-8 text of a Content element into UTF-16 units: every character
// reference and the five predefined entities decoded, a broken sequence as
// U+FFFD.
void IDMLStoriesReader::decodeContentText(std::string_view bytes, std::u16string *out) {
  // Output is appended and out is never cleared. readContent relies on that to keep a unit already
  // waiting there ahead of the decoded bytes.
  size_t position = 0;
  while (position < bytes.size()) {
    const auto lead = static_cast<uint8_t>(bytes[position]);
    // When entityAt finds nothing, control falls through to the ASCII branch and the '&' itself is
    // kept.
    if (lead == '&') {
      uint32_t code = 0;
      if (const size_t length = entityAt(bytes.substr(position), &code)) {
        appendCodePoint(out, code);
        position += length;
        continue;
      }
    }
    if (lead < 0x80) {
      out->push_back(lead);
      ++position;
      continue;
    }
    // Number of continuation bytes the lead byte announces. A stray continuation byte (0x80 to
    // 0xBF) gets 0 and so can't count as whole; leads from 0xF8 up are ruled out below.
    size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    uint32_t code = lead & (lead >= 0xF0 ? 0x07 : lead >= 0xE0 ? 0x0F : 0x1F);
    bool whole = extra > 0 && lead < 0xF8;
    size_t taken = 1;
    // A break leaves taken at the bytes accepted so far, so the offending byte is read again as a
    // new lead. E2 82 41 gives one U+FFFD followed by "A", and no good character is swallowed.
    for (; whole && taken <= extra; ++taken) {
      if (position + taken >= bytes.size() ||
          (static_cast<uint8_t>(bytes[position + taken]) & 0xC0) != 0x80) {
        whole = false;
        break;
      }
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
      // sign.
      code = (code << 6) | (static_cast<uint8_t>(bytes[position + taken]) & 0x3F);
    }
    position += taken;
    appendCodePoint(out, whole ? code : 0xFFFD);
  }
}

int32_t IDMLStoriesReader::appendTextUnit(VKStory *story, char16_t unit) {
  return story != nullptr && VKAppendStoryText(story, &unit, 1) == 0 ? 0 : -1;
}

// Widens one byte to one unit, which is correct for ASCII only; readContent checks that before it
// calls. Reading stops at the first zero byte, and an empty string succeeds without touching the
// story.
int32_t IDMLStoriesReader::appendASCIIText(VKStory *story, const char *text) {
  if (story == nullptr || text == nullptr) return -1;
  std::u16string units;
  for (const char *c = text; *c != 0; ++c) units.push_back(static_cast<uint8_t>(*c));
  if (units.empty()) return 0;
  return VKAppendStoryText(story, units.data(), static_cast<int32_t>(units.size())) == 0 ? 0 : -1;
}

// Length in UTF-16 units, not characters. Run boundaries and marker positions are measured with
// it, so a pair of surrogates counts as two.
int32_t IDMLStoriesReader::textLength(const VKStory *story) {
  return story != nullptr && story->record.text ? static_cast<int32_t>(story->record.text->count())
                                                : 0;
}

// The caller owns the returned reference. Text and both run arrays exist from the start, so a
// story without any ranges still has empty ones.
VKStory *IDMLStoriesReader::newStory(int32_t storyID) {
  auto *story = new VKStory();
  VKStoryRec &record = story->record;
  record.Self = storyID;
  record.text = VKRef<VKData>::adopt(
      new VKData(sizeof(char16_t), 0, kStoryTextCapacity, kStoryTextGrowStep, false));
  record.paragraphRuns = VKRef<VKArray>::adopt(new VKArray());
  record.characterRuns = VKRef<VKArray>::adopt(new VKArray());
  return story;
}

// Stories are read from the last part designmap.xml names to the first.
IDMLStoriesReader::IDMLStoriesReader(IDMLElementReader &reader) : in_(reader) {}

int32_t IDMLStoriesReader::readStoryPart() {
  return in_.readRootLoop("idPkg:Story", [this] { return readStoryChild(); });
}

int32_t IDMLStoriesReader::readStoryChild() {
  // The slash form is accepted too, so a Story without content still produces an entry.
  if (in_.tokenText() != "Story" && in_.tokenText() != "Story/") return -1;
  // Created at the first story and then shared by later ones, because readStory derives its
  // provisional ids from the number of entries.
  if (in_.documentData()->stories == nullptr) in_.documentData()->stories = new VKBinaryDict(8, 64);
  return in_.readNamedChild([&] { return readStory(in_.documentData()->stories, "Story"); });
}

// Reads attributes and children first, then fixes the lengths, files the story under its id, adds
// the closing paragraph return, and last merges inline stories and finishes the story. The final
// steps need the complete text, so they must stay after the element loop.
int32_t IDMLStoriesReader::readStory(VKBinaryDict *target, const char *elementName) {
  if (target == nullptr) return -1;
  // A provisional id, one more than the stories present: with two in the dictionary the new one is
  // 3. The Self attribute replaces it when given.
  auto story = VKRef<VKStory>::adopt(newStory(static_cast<int32_t>(target->count()) + 1));
  VKStoryRec &record = story->record;

  ChildHandler children;
  // The handler captures itself by reference and hands itself to readXMLElement and readWrapper,
  // so elements nested in a wrapper are dispatched as if they stood directly in the story. It has
  // to outlive the readElementItems call that uses it.
  children = [&](const std::string &rawName) -> int32_t {
    const std::string name = withoutSlash(rawName);
    if (name == "ParagraphStyleRange")
      return in_.readNamedChild([&] { return readParagraphStyleRange(story.get()); });
    if (name == "StoryPreference")
      return in_.readNamedChild([&] { return in_.readStoryPreference(&record.storyPreference); });
    if (name == "MetadataPacketPreference") {
      // An empty element holds no packet to read, so it is left to the element loop.
      if (rawName.back() == '/') return IDMLElementReader::kItemNotHandled;
      record.metadata = VKRef<VKData>::adopt(in_.readMetadataPacket("MetadataPacketPreference"));
      return in_.failureStatus();
    }
    if (name == "InCopyExportOption")
      return in_.readNamedChild(
          [&] { return IDMLPageItemReader(in_).readInCopyExportOption(nullptr); });
    if (name == "Link") {
      if (VKLinkFileInfo *link = IDMLPageItemReader(in_).readLink()) {
        record.link = VKRef<VKObject>::adopt(link);
        return in_.failureStatus();
      }
      return IDMLElementReader::kItemNotHandled;
    }
    if (name == "XMLElement")
      return in_.readNamedChild([&] { return readXMLElement(story.get(), children); });
    return readWrapper(rawName, children);
  };
  int32_t status =
      in_.readElementItems(elementName, [&](const std::string &name, bool isChild) -> int32_t {
        if (isChild) return children(name);
        if (name == "Self") {
          record.Self = in_.tokenAsStoryID();
        } else if (name == "AppliedTOCStyle") {
          // "n" stands for no style, and the field then stays unset.
          if (in_.tokenText() != "n")
            record.AppliedTOCStyle = VKRef<VKString>::adopt(in_.tokenAsString("TOCStyle"));
        } else if (name == "UserText") {
          // The flag is stored inverted: it is set for any value other than "true". A story
          // without the attribute keeps the bit clear and so counts as user text.
          record.storyFlags = in_.tokenText() == "true"
                                  ? record.storyFlags & ~static_cast<uint32_t>(kVKStoryNotUserText)
                                  : record.storyFlags | kVKStoryNotUserText;
        } else if (name == "TrackChanges") {
          // Kept as given, so that the package writes the story's switch back.
          record.storyPreference.flags |= kVKStoryTrackChangesGiven;
          // The switch needs two bits, because a story that says false must differ from one that
          // says nothing: false leaves the given bit set and this one clear.
          record.storyPreference.flags =
              in_.tokenIsTrue()
                  ? record.storyPreference.flags | kVKStoryTrackChanges
                  : record.storyPreference.flags & ~static_cast<uint32_t>(kVKStoryTrackChanges);
        } else if (name == "StoryTitle") {
          record.StoryTitle = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "IsEndnoteStory") {
          record.storyFlags =
              in_.tokenIsTrue()
                  ? record.storyFlags | kVKStoryIsEndnoteStory
                  : record.storyFlags & ~static_cast<uint32_t>(kVKStoryIsEndnoteStory);
        } else if (name == "LinkResourceId") {
          IDMLPageItemReader(in_).addLinkResource(in_.tokenAsInt(), record.Self);
        }
        return 0;
      });

  // Measured before the closing return is added. A story reading "Abc" gets textLength 3 and
  // textLengthWithEnd 4. Ranges have set their ends by now as well, so no run read from the part
  // covers that last return.
  record.textLength = textLength(story.get());
  record.textLengthWithEnd = record.textLength;
  // The story is filed even when reading its element returned an error, so what was read up to
  // then stays reachable. The key is the final Self, which is why this follows the attributes.
  target->setObjectForKey(story.get(), record.Self, 0, 0);
  if (appendTextUnit(story.get(), kVKParagraphReturn) != 0) {
    // An earlier error is kept; the failed append is reported only if nothing went wrong before.
    if (status == 0) status = -1;
  } else {
    record.textLengthWithEnd = record.textLength + 1;
  }
  mergeInlineStories(story.get());
  VKFinishStory(in_.documentData(), story.get());
  // A failure recorded by the reader takes precedence over the status of this element.
  return in_.failureStatus() != 0 ? in_.failureStatus() : status;
}

// Reads an unknown element for its children only: its attributes are ignored, its Properties are
// read with no target, and the rest goes to the handler of the surrounding element. Empty elements
// and end tags have nothing inside and are returned as not handled.
int32_t IDMLStoriesReader::readWrapper(const std::string &rawName, const ChildHandler &children) {
  if (rawName.empty() || rawName.back() == '/' || rawName[0] == '/')
    return IDMLElementReader::kItemNotHandled;
  return in_.readElementItems(rawName.c_str(),
                              [&](const std::string &name, bool isChild) -> int32_t {
                                if (!isChild) return 0;
                                if (name == "Properties")
                                  return in_.readPropertiesBlock(rawName.c_str(), nullptr);
                                return children(name);
                              });
}

// Opens a run at the current end of the text with zero length; readRangeItems moves the end once
// the content is in. If the story holds 12 units and the range adds 5, the run goes from 12 to 17.
// The returned pointer isn't owned by the caller.
VKAttributesRun *IDMLStoriesReader::startRun(VKStory *story, bool paragraph) {
  VKStoryRec &record = story->record;
  VKRef<VKArray> &runs = paragraph ? record.paragraphRuns : record.characterRuns;
  if (!runs) runs = VKRef<VKArray>::adopt(new VKArray());
  auto *run = new VKAttributesRun();
  run->record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  run->record.start = run->record.end = textLength(story);
  runs->addObject(run);
  // The array's reference keeps the run alive from here on, so the one from new is given up.
  run->release();
  return run;
}

// Gives 0 both for "n" and for a name that no style in the group has, so callers can't tell the
// two apart.
int32_t IDMLStoriesReader::appliedStyleNumber(VKObject *group, const char *prefix) {
  if (in_.tokenText() == "n") return 0;
  VKRef<VKString> name =
      VKRef<VKString>::adopt(in_.tokenAsStringWithFlags(prefix, kStyleNameFlags));
  const VKStyle *style =
      styles::findStyleByName(dynamic_cast<VKStylesGroup *>(group), name->cString());
  return style != nullptr ? style->record.Self : 0;
}

// Translates the result of applyProperties for the element loop: -1 becomes the code that ends the
// element, -3 passes through unchanged, and other results let the loop continue.
int32_t IDMLStoriesReader::readRangeProperties(VKBinaryDict *attributes, const char *elementName,
                                               const VKIDMLSchemaEntry *entries) {
  const int32_t result = in_.applyProperties(attributes, elementName, entries);
  if (result == -1) return IDMLElementReader::kItemEndsElement;
  return result == -3 ? -3 : 0;
}

// Shared by both kinds of range. Attributes go into the run or its dictionary, and child elements
// go to the handler, which appends text to the story as it meets it.
int32_t IDMLStoriesReader::readRangeItems(VKStory *story, VKAttributesRun *run,
                                          VKBinaryDict *attributes, bool paragraph,
                                          const VKIDMLSchemaEntry *entries,
                                          const ChildHandler &children) {
  VKAttributesRunRec &fields = run->record;
  const int32_t status = in_.readElementItems(
      paragraph ? "ParagraphStyleRange" : "CharacterStyleRange",
      [&](const std::string &name, bool isChild) -> int32_t {
        if (isChild) return children(name);
        // The applied style goes into a field of the run as a number, not into the attribute
        // dictionary. Other attributes are stored only if the schema table has an entry for them;
        // unknown names are skipped.
        if (name == (paragraph ? "AppliedParagraphStyle" : "AppliedCharacterStyle")) {
          const VKDocumentDataRec *data = in_.documentData();
          fields.appliedStyle =
              paragraph ? appliedStyleNumber(data->paragraphStyleGroup, "ParagraphStyle")
                        : appliedStyleNumber(data->characterStyleGroup, "CharacterStyle");
        } else if (const VKIDMLSchemaEntry *entry =
                       VKIDMLSchemaEntryByName(entries, name.c_str())) {
          in_.setAttributeFromToken(attributes, entry, nullptr);
        }
        return 0;
      });
  // Taken after the children, so text from nested elements and wrappers falls inside the run. It
  // is set on failure too, so the run still matches the text that reached the story.
  fields.end = textLength(story);
  return status;
}

int32_t IDMLStoriesReader::readParagraphStyleRange(VKStory *story) {
  if (story == nullptr) return -1;
  // Looked up once and kept for all later ranges.
  static const VKIDMLSchemaEntry *const entries =
      designmap::schemaEntriesNamed("ParagraphStyleRange");
  // The run must be opened before any child is read, as its start is the text length at this
  // moment.
  VKAttributesRun *run = startRun(story, true);
  VKRef<VKBinaryDict> attributes = run->record.attributes;
  ChildHandler children;
  // Text has no case of its own at this level; it comes in through the character ranges, whose
  // runs lie within this paragraph run. Hyperlink sources and XML elements get this same handler,
  // so character ranges inside them still belong to this paragraph.
  children = [&](const std::string &rawName) -> int32_t {
    const std::string name = withoutSlash(rawName);
    if (name == "Properties") {
      return readRangeProperties(attributes.get(), "ParagraphStyleRange", entries);
    }
    if (name == "CharacterStyleRange")
      return in_.readNamedChild([&] { return readCharacterStyleRange(story); });
    if (name == "HyperlinkTextSource")
      return in_.readNamedChild([&] { return readHyperlinkTextSource(story, children); });
    if (name == "HyperlinkTextDestination")
      return in_.readNamedChild([&] { return readHyperlinkTextDestination(story); });
    if (name == "XMLElement")
      return in_.readNamedChild([&] { return readXMLElement(story, children); });
    return readWrapper(rawName, children);
  };
  return readRangeItems(story, run, attributes.get(), true, entries, children);
}

// This is the level where text enters the story. Whatever adds to it between startRun and the end
// of readRangeItems is covered by this character run.
int32_t IDMLStoriesReader::readCharacterStyleRange(VKStory *story) {
  if (story == nullptr) return -1;
  static const VKIDMLSchemaEntry *const entries =
      designmap::schemaEntriesNamed("CharacterStyleRange");
  VKAttributesRun *run = startRun(story, false);
  VKRef<VKBinaryDict> attributes = run->record.attributes;
  ChildHandler children;
  children = [&](const std::string &rawName) -> int32_t {
    // A break adds a paragraph return without closing the run, so one character range can span
    // several paragraphs.
    if (rawName == "Br" || rawName == "Br/") {
      appendTextUnit(story, kVKParagraphReturn);
      // The rest of the empty element: "/" and ">", or ">".
      in_.readToken(IDMLElementReader::kTokenName);
      if (in_.tokenText() == "/") in_.readToken(IDMLElementReader::kTokenName);
      return in_.failureStatus();
    }
    if (rawName == "Content") {
      in_.readToken(IDMLElementReader::kTokenName);  // the ">" of the start tag
      // The slash came as a token apart from the name, so the element is empty. Calling
      // readContent here would take the markup after it for text.
      if (in_.tokenText() == "/") {
        in_.readToken(IDMLElementReader::kTokenName);
        return in_.failureStatus();
      }
      return readContent(story);
    }
    // With the slash already in the name, only the ">" is left to consume.
    if (rawName == "Content/") {
      in_.readToken(IDMLElementReader::kTokenName);
      return in_.failureStatus();
    }
    const std::string name = withoutSlash(rawName);
    if (name == "Properties") {
      return readRangeProperties(attributes.get(), "CharacterStyleRange", entries);
    }
    if (name == "Table") return in_.readNamedChild([&] { return readTable(story); });
    if (name == "XMLElement")
      return in_.readNamedChild([&] { return readInlineXMLElement(story, children); });
    if (name == "TextVariableInstance")
      return in_.readNamedChild([&] { return readTextVariableInstance(story); });
    if (name == "Footnote") return in_.readNamedChild([&] { return readFootnote(story); });
    if (name == "EndnoteAnchor")
      return in_.readNamedChild([&] { return readEndnoteAnchor(story); });
    if (name == "EndnoteRange") {
      // Within an endnote story the element holds note text, so its children go through this same
      // handler. The flag is already known here, since a start tag's attributes are read before
      // its children.
      if (story->record.storyFlags & kVKStoryIsEndnoteStory)
        return in_.readNamedChild([&] { return readEndnoteTextRange(story, children); });
      return in_.readNamedChild([&] { return readEndnoteRange(story); });
    }
    if (name == "Endnote") return in_.readNamedChild([&] { return readEndnote(story); });
    if (name == "PageReference")
      return in_.readNamedChild([&] { return readPageReference(story); });
    if (name == "Note") return in_.readNamedChild([&] { return readNote(story); });
    if (name == "HyperlinkTextSource")
      return in_.readNamedChild([&] { return readHyperlinkTextSource(story, children); });
    if (name == "HyperlinkTextDestination")
      return in_.readNamedChild([&] { return readHyperlinkTextDestination(story); });
    // Called directly, without readNamedChild, because readAnchoredItem leaves reading the element
    // to the page item reader.
    if (isAnchoredItemName(name)) return readAnchoredItem(story);
    return readWrapper(rawName, children);
  };
  return readRangeItems(story, run, attributes.get(), false, entries, children);
}

// Works on raw characters, not tokens, so spaces and line ends in the text survive. Plain bytes
// gather in bytes, while units holds a code unit from a processing instruction. For "a<?ACE 7?>b"
// the "a" is flushed, unit 7 waits in units, and the last flush appends 7 and then "b".
int32_t IDMLStoriesReader::readContent(VKStory *story) {
  std::string bytes;
  std::u16string units;
  auto flush = [&] {
    // Units of processing instructions come first: they were read before
    // the bytes collected since.
    const bool plainASCII = std::none_of(bytes.begin(), bytes.end(), [](char c) {
      // An ampersand rules out the direct path as well, since it may begin a reference that has to
      // be decoded.
      return static_cast<uint8_t>(c) >= 0x80 || c == '&';
    });
    // Decoding appends behind any waiting unit, so both go to the story in one call and in reading
    // order.
    if (!plainASCII) decodeContentText(bytes, &units);
    if (!units.empty() && story != nullptr) {
      VKAppendStoryText(story, units.data(), static_cast<int32_t>(units.size()));
    }
    units.clear();
    // Text without references or multi-byte characters needs no decoding.
    if (plainASCII && !bytes.empty()) appendASCIIText(story, bytes.c_str());
    bytes.clear();
  };
  for (;;) {
    const uint8_t c = in_.nextChar();
    // A zero byte ends the loop; the text collected so far is still flushed below, and the
    // reader's failure status is returned.
    if (c == 0) break;
    if (c != '<') {
      // Long texts go to the story in pieces, cut between characters and
      // outside a reference.
      if (bytes.size() >= kContentFlushBytes && c < 0x80 &&
          bytes.find('&', bytes.rfind(';') + 1) == std::string::npos) {
        // A reference counts as open while the last '&' has no ';' after it. If the bytes end in
        // "&am", the cut waits until the ';' has arrived, since each half alone would be kept as
        // literal text.
        const size_t lastAmpersand = bytes.rfind('&');
        const size_t lastSemicolon = bytes.rfind(';');
        if (lastAmpersand == std::string::npos ||
            (lastSemicolon != std::string::npos && lastSemicolon > lastAmpersand)) {
          flush();
        }
      }
      bytes.push_back(static_cast<char>(c));
      continue;
    }
    // Only peeked at, so each branch decides how much to consume. The text so far stays in bytes,
    // because skipped markup doesn't split it.
    const uint8_t next = in_.peekChar();
    if (next == '?') {
      // A processing instruction: "ACE" with a hexadecimal number is one
      // code unit of that value (numbers of 0x80 and above too, as the text
      // is decoded to UTF-16 before they join it; beyond 0xFFFF nothing);
      // any other is passed over to its "?>".
      in_.nextChar();
      std::string target;
      while (in_.peekChar() != 0 && in_.peekChar() != ' ' && in_.peekChar() != '?' &&
             target.size() < 16) {
        target.push_back(static_cast<char>(in_.nextChar()));
      }
      if (target == "ACE") {
        in_.skipWhitespace(true);
        uint32_t value = 0;
        int digits = 0;
        // Eight hexadecimal digits are the most a 32-bit value can hold, so the sum can't overflow
        // before the range test.
        for (int digit = hexValue(in_.peekChar()); digit >= 0 && digits < 8;
             digit = hexValue(in_.peekChar()), ++digits) {
          value = value * 16 + static_cast<uint32_t>(digit);
          in_.nextChar();
        }
        if (digits > 0 && value <= 0xFFFF) {
          // Text before the instruction must reach the story first. The flush also empties units,
          // so no more than one unit ever waits there.
          flush();
          units.push_back(static_cast<char16_t>(value));
        }
      }
      in_.skipPast("?>");
      continue;
    }
    if (next == '/') {
      in_.skipPast(">");  // the end tag of Content
      break;
    }
    if (next == '!') {
      in_.nextChar();
      in_.skipMarkupDeclaration();
      continue;
    }
    // Markup that has no place in Content: passed over.
    in_.skipPast(">");
  }
  flush();
  return in_.failureStatus();
}

// Records an object at a place in the text without adding a unit itself; readAnchoredItem appends
// that separately. The marker array is created on first use, and both range ends start at -1,
// outside any text position.
void IDMLStoriesReader::addInlineMarker(VKStory *story, int32_t objectID, int32_t kind,
                                        int32_t position) {
  if (story == nullptr || !story->record.text) return;
  VKStoryRec &record = story->record;
  if (!record.textMarkers) record.textMarkers = VKRef<VKArray>::adopt(new VKArray(8, 64));
  auto marker = VKRef<VKTextMarker>::adopt(new VKTextMarker());
  marker->record.kind = kind;
  marker->record.position = position;
  marker->record.Self = objectID;
  marker->record.rangeStart = -1;
  marker->record.rangeEnd = -1;
  record.textMarkers->addObject(marker.get());
}

int32_t IDMLStoriesReader::readAnchoredItem(VKStory *story) {
  // The anchored page item gets a box of its own under the marker's id.
  const int32_t position = textLength(story);
  // Reading comes before any change to the story, so on failure this method adds no box, marker or
  // text unit.
  VKPageItem *item = IDMLPageItemReader(in_).readPageItem();
  if (in_.failureStatus() != 0) {
    // Nothing has adopted the item yet, so its reference has to be given up here.
    if (item != nullptr) item->release();
    return in_.failureStatus();
  }
  VKStoryRec &record = story->record;
  if (!record.inlineBoxes) record.inlineBoxes = VKRef<VKArray>::adopt(new VKArray());
  auto box = VKRef<VKAnchorBox>::adopt(new VKAnchorBox());
  // The count is taken before the box is added, so the id carries the box's own index in
  // inlineBoxes.
  box->record.anchorID = kAnchorBoxKeyTag + static_cast<int32_t>(record.inlineBoxes->count());
  // Without an item the box, marker and text unit are still added, which leaves a box with no item
  // in it.
  if (item != nullptr) {
    item->record.itemFlags |= kVKPageItemAnchored;
    box->record.item = VKRef<VKObject>::adopt(item);
  }
  // The position was measured before the unit is appended, so it is that unit's index: with 10
  // units in the text the marker says 10, the unit lands at index 10 and the length becomes 11.
  addInlineMarker(story, box->record.anchorID, IDMLStoriesReader::kInlineAnchoredItem, position);
  appendTextUnit(story, kVKAnchoredItemMarker);
  record.inlineBoxes->addObject(box.get());
  return 0;
}

}  // namespace vkReader
