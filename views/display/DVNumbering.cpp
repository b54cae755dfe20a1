/*
 * Rewrites a story's display text in place, adding what the stored text does not hold: list
 * markers, a form feed for a column break, footnote numbers and footnote texts. The steps are
 * separate calls that return 1 when they changed something, and they share their findings through
 * attributes on the text. List records are read from such attributes, and
 * DVInsertFootnoteReferences leaves an attribute on the numbers it writes, from which
 * DVAppendFootnoteTexts learns what to append, so the references must come first. Marker
 * insertions and footnote replacements also report their change of length to
 * DVShiftStoryPositions, to keep the story's recorded positions in step with the text.
 */
#include "views/display/DVNumbering.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKPageNumberFormat.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/text/VKNotes.h"
#include "engine/model/text/VKStory.h"
#include "views/display/DVDisplayAttributeIDs.h"
#include "views/display/DVStoryMarkers.h"
#include "views/display/DVTextAttributes.h"
#include "views/display/VKDisplayAttributes.h"
#include "views/display/VKDisplayFonts.h"
#include "views/display/VKDisplayText.h"
#include "views/display/VKSymbolFonts.h"

using ardix::platform::AttributedString;
using ardix::platform::TextAttributes;
using ardix::platform::TextRange;

namespace {

// Whether the character style of the id is its family's style without
// formatting.
bool isRootCharacterStyle(vkReader::VKDocument *document, int32_t styleID) {
  // Without a document, a style group or a style of this id the answer is false, so the caller
  // goes on to ask for the style's attributes and handles a null result there.
  if (document == nullptr || document->dataRec == nullptr) return false;
  const auto *group = dynamic_cast<const VKStylesGroup *>(document->dataRec->characterStyleGroup);
  if (group == nullptr || !group->record.styles) return false;
  const VKStyle *style = VKStyleByID(group->record.styles.get(), styleID);
  return style != nullptr && style->record.isRoot != 0;
}

constexpr int32_t kListBullet = 1;
constexpr int32_t kListNumbered = 2;
// With this bullet kind, bulletCharacter holds a glyph number of the bullet font instead of a
// character.
constexpr int16_t kBulletIsGlyph = 2;
constexpr char16_t kDefaultBullet = 0x2022;

// Numbering format codes.
constexpr int32_t kFormatBase = 107 * 1000;
constexpr int32_t kFormatArabic = kFormatBase + 639;
constexpr int32_t kFormatUpperRoman = kFormatBase + 640;
constexpr int32_t kFormatLowerRoman = kFormatBase + 641;
constexpr int32_t kFormatUpperLetters = kFormatBase + 642;
constexpr int32_t kFormatLowerLetters = kFormatBase + 643;
// The codes do not rise with the number of digits: two digits is 107671, three is 107635. The
// padding width is therefore chosen by comparing codes, not by calculating from them.
constexpr int32_t kFormatTwoDigits = kFormatBase + 671;
constexpr int32_t kFormatThreeDigits = kFormatBase + 635;
constexpr int32_t kFormatFourDigits = kFormatBase + 636;

// Footnote numbering styles: indexes and the stored codes.
constexpr int32_t kStyleBase = 51 * 1000;
constexpr int32_t kStyleUpperRoman = kStyleBase + 720;
constexpr int32_t kStyleLowerRoman = kStyleBase + 721;
constexpr int32_t kStyleUpperLetters = kStyleBase + 725;
constexpr int32_t kStyleLowerLetters = kStyleBase + 726;
constexpr int32_t kStyleTwoDigits = kStyleBase + 798;
constexpr int32_t kStyleThreeDigits = kStyleBase + 797;

// Footnote prefix and suffix shown with the reference only, or the text only.
constexpr int32_t kPrefixSuffixReference = 1;
constexpr int32_t kPrefixSuffixText = 2;

// Marks the footnote texts appended after a frame's text.
constexpr std::string_view kDVFootnoteText = "DVFootnoteText";

std::u16string fromUTF8(std::string_view text) { return AttributedString::FromUTF8(text).string(); }

// The inline C text of a record field, bounded by the field.
template <size_t N>
std::string_view fieldText(const char (&field)[N]) {
  // strnlen stops at the field's end, so text that fills the field without a closing zero is not
  // read past it. The view points into the record, which has to outlive it.
  return std::string_view(field, strnlen(field, N));
}

// Accepts a style either as a small index or as its stored code, so 0 and 51720 both give
// upper-case Roman. A style not named here falls back to decimal digits; styles 8 and 9 pad them,
// turning 7 into "07" and "007".
std::u16string styledNumber(int32_t number, int32_t style) {
  char text[kVKCStringBufferSize] = {};
  switch (style) {
    case 0:
    case kStyleUpperRoman:
      VKFormatRoman(number, text, false);
      break;
    case 1:
    case kStyleLowerRoman:
      VKFormatRoman(number, text, true);
      break;
    case 2:
    case kStyleUpperLetters:
      VKFormatLetters(number, text, false);
      break;
    case 3:
    case kStyleLowerLetters:
      VKFormatLetters(number, text, true);
      break;
    default: {
      VKStrCopyMax(text, std::to_string(number).c_str());
      if (style == 8 || style == kStyleTwoDigits) VKPadWithZeros(text, 2);
      if (style == 9 || style == kStyleThreeDigits) VKPadWithZeros(text, 3);
      break;
    }
  }
  return fromUTF8(text);
}

// Finds the list record attached to the character, or null when there is none. A blob whose size
// differs from the record's is refused, since its bytes could not be read as one. The pointer
// leads into the text's attribute data, so a caller that goes on to edit the text must copy the
// record first.
const VKBulletsRecord *bulletsAt(const AttributedString &text, size_t index) {
  const auto *value = text.attribute(kDVBNStyleData, index);
  const auto *blob = value != nullptr ? std::get_if<ardix::platform::TextBlob>(value) : nullptr;
  if (blob == nullptr || !*blob || (*blob)->size() != sizeof(VKBulletsRecord)) return nullptr;
  return reinterpret_cast<const VKBulletsRecord *>((*blob)->data());
}

}  // namespace

// The padded formats turn 7 into "07", "007" or "0007". A code not listed gives an empty string,
// so a "^#" in a template then adds nothing.
std::u16string DVFormatListNumber(int32_t number, int32_t format) {
  char text[kVKCStringBufferSize] = {};
  switch (format) {
    case kFormatArabic:
      VKStrCopyMax(text, std::to_string(number).c_str());
      break;
    case kFormatUpperRoman:
      VKFormatRoman(number, text, false);
      break;
    case kFormatLowerRoman:
      VKFormatRoman(number, text, true);
      break;
    case kFormatUpperLetters:
      VKFormatLetters(number, text, false);
      break;
    case kFormatLowerLetters:
      VKFormatLetters(number, text, true);
      break;
    case kFormatTwoDigits:
    case kFormatThreeDigits:
    case kFormatFourDigits:
      VKStrCopyMax(text, std::to_string(number).c_str());
      VKPadWithZeros(text, format == kFormatTwoDigits ? 2 : format == kFormatThreeDigits ? 3 : 4);
      break;
    default:
      return {};
  }
  return fromUTF8(text);
}

// Reads the template unit by unit and replaces each known pair of "^" and a code. For a record at
// level 1 with arabic numbers, where level 0 stands at 2 and level 1 at 3, "^1.^#" becomes "2.3".
// The counters are only read here; the caller has to move them on beforehand.
std::u16string DVExpandNumberingTemplate(const VKBulletsRecord &record,
                                         std::string_view templateText,
                                         const DVLevelCounters &counters) {
  const std::u16string units = fromUTF8(templateText);
  const int32_t level = record.numberingLevel;
  // Levels come from the record and may lie outside 0 to 9. The number codes then add nothing, but
  // are still removed from the output.
  const bool levelKnown = level >= 0 && level < static_cast<int32_t>(counters.value.size());
  std::u16string out;
  for (size_t index = 0; index < units.size(); ++index) {
    const char16_t unit = units[index];
    // A "^" at the very end has no code after it and is kept as an ordinary character.
    if (unit != u'^' || index + 1 >= units.size()) {
      out += unit;
      continue;
    }
    const char16_t code = units[index + 1];
    bool consumed = true;
    switch (code) {
      case u'#':
        if (levelKnown)
          out += DVFormatListNumber(counters.value[static_cast<size_t>(level)],
                                    record.numberingFormat);
        break;
      case u't':
        out += u'\t';
        break;
      case u'm':
        out += u'\u2003';
        break;
      case u'>':
        out += u'\u2002';
        break;
      case u'_':
        out += u'\u2014';
        break;
      case u'=':
        out += u'\u2013';
        break;
      case u'p':
        out += u'\u00B6';
        break;
      case u'J':
        out += u'\u00A7';
        break;
      case u'B':
        out += u'\u2022';
        break;
      case u'e':
        out += u'\u2026';
        break;
      case u'|':
        out += u'\u200A';
        break;
      case u'<':
        out += u'\u2009';
        break;
      case u'/':
        out += u'\u2007';
        break;
      case u'.':
        out += u'\u2008';
        break;
      // This pair is taken out of the text without putting anything in its place.
      case u'H':
        break;
      default:
        if (code >= u'1' && code <= u'9') {
          // The counter of the level above; a top-level paragraph has none.
          if (levelKnown && level > 0 && counters.started[static_cast<size_t>(level - 1)])
            out += fromUTF8(std::to_string(counters.value[static_cast<size_t>(level - 1)]));
        } else {
          consumed = false;
        }
        break;
    }
    if (consumed) {
      ++index;
    } else {
      // Only the "^" is output and the index stays on it, so the loop looks at the next unit
      // afresh. In "^^t" the first "^" is kept this way and "^t" still becomes a tab.
      out += unit;  // "^" stays; the next unit is read as it is
    }
  }
  return out;
}

// Goes through the paragraphs from the front, because a number depends on the listed paragraphs
// before it. The counters live for one call, so numbering begins anew with each text passed in.
// Only numbered paragraphs change them: bullets and plain paragraphs in between leave a list's
// count as it is.
int32_t DVInsertBulletsAndNumbers(vkReader::VKDocument *document, VKPageItem *item,
                                  VKStoryRec *story, AttributedString &text) {
  if (document == nullptr || item == nullptr || text.length() == 0) return 0;
  DVLevelCounters counters;
  int32_t inserted = 0;
  size_t start = 0;
  while (start < text.length()) {
    const TextRange paragraph = text.paragraphRange({start, 0});
    // An empty range would not move start forward, and the loop would never end.
    if (paragraph.length == 0) break;
    const VKBulletsRecord *found = bulletsAt(text, paragraph.location);
    if (found == nullptr || (found->listType != kListBullet && found->listType != kListNumbered)) {
      start = paragraph.end();
      continue;
    }
    // Copied because found points into the text's attributes, and the insertion below changes that
    // text.
    const VKBulletsRecord record = *found;
    std::u16string marker;
    if (record.listType == kListBullet) {
      // The bullet is the marker's first unit, with U+2022 used when the record names no
      // character. The font step below relies on this place when it works on the range {0, 1}.
      marker += record.bulletCharacter == 0 ? kDefaultBullet
                                            : static_cast<char16_t>(record.bulletCharacter);
      marker += DVExpandNumberingTemplate(record, fieldText(record.bulletsTextAfter), counters);
    } else {
      const int32_t level = record.numberingLevel;
      if (level >= 0 && level < static_cast<int32_t>(counters.value.size())) {
        const auto slot = static_cast<size_t>(level);
        // Whether a level has begun is kept apart from its value: a list
        // that starts at 0 would otherwise read 0, 0, 0 instead of 0, 1, 2.
        if (record.numberingContinue != 0 && counters.started[slot]) {
          // A start value from the file may sit at the top of the range.
          if (counters.value[slot] < INT32_MAX) ++counters.value[slot];
        } else {
          // A level's first paragraph takes the start value even if its record says to continue.
          // With a start value of 5, three continuing paragraphs count 5, 6, 7, and one that does
          // not continue goes back to its own start value.
          counters.value[slot] = record.startAt;
          counters.started[slot] = true;
        }
      }
      marker = DVExpandNumberingTemplate(record, fieldText(record.numberingExpression), counters);
    }
    // The counter has already moved by now, so a numbered paragraph whose template shows nothing
    // still uses up a number.
    if (marker.empty()) {
      start = paragraph.end();
      continue;
    }

    // The marker takes the paragraph's first character's attributes, or its
    // character style's.
    const TextAttributes first = text.attributes(paragraph.location);
    AttributedString shown(marker, first);
    const int32_t styleID = record.listType == kListBullet ? record.bulletsCharacterStyle
                                                           : record.numberingCharacterStyle;
    // A missing style, or the family's style without formatting (its root),
    // leaves the marker with the first character's attributes.
    if (DVTextAttributes *style = styleID > 0 && !isRootCharacterStyle(document, styleID)
                                      ? VKStyleDisplayAttributes(document, styleID, false)
                                      : nullptr) {
      // The attributes are applied from a copy, which keeps the style's own record out of reach of
      // the call. releaseMembers gives back what copyFrom took.
      DVTextAttributesRec copy;
      copy.copyFrom(style->record);
      VKApplyDisplayAttributes(document, &copy, &shown, {0, shown.length()}, nullptr);
      copy.releaseMembers();
    }
    if (record.listType == kListBullet && record.bulletsFont > 0) {
      // The bullet font is opened at the size the marker already has (its
      // character style's, else the paragraph's first character's): no later
      // pass sizes the run again, and a bullet at the 12 points of a font
      // asked for at size 0 would stand small beside 30-point text, where
      // page-layout programs draw it at the text's size.
      auto current = ardix::platform::FontAttribute(shown.attributes(0));
      const double size = current ? current->pointSize() : 0;
      const std::string styleName(fieldText(record.bulletsFontStyle));
      // This comes after the character style, so the bullet's own font wins over the style's. If
      // the font cannot be had, the marker keeps the one it has.
      if (auto font = VKDisplayFontForID(document, record.bulletsFont, styleName.c_str(), size)) {
        if (record.bulletKind == kBulletIsGlyph) {
          const uint32_t character = VKCharacterForGlyph(*font, record.bulletCharacter);
          // The bullet takes up exactly one UTF-16 unit, so a glyph with no character, or with one
          // above 0xFFFF, is shown as the default bullet.
          const char16_t shownCharacter = character > 0 && character <= 0xFFFF
                                              ? static_cast<char16_t>(character)
                                              : kDefaultBullet;
          shown.replaceCharacters({0, 1}, std::u16string_view(&shownCharacter, 1));
        }
        // Only the bullet changes font; the text after it keeps the font of the paragraph or of
        // the character style.
        shown.addAttribute(ardix::platform::NSFontAttributeName, font, {0, 1});
      }
    }
    DVShiftStoryPositions(document, story, static_cast<int32_t>(paragraph.location),
                          static_cast<int32_t>(shown.length()));
    text.insert(shown, paragraph.location);
    inserted = 1;
    // The paragraph's end was measured before the insertion. A paragraph at 10 with 5 characters
    // and a marker of 3 puts the next start at 15 + 3 = 18.
    start = paragraph.end() + shown.length();
  }
  return inserted;
}

// Looks at the last character of each paragraph and stops at the first break it converts, so one
// call changes at most one. One character replaces another, which is why no positions need
// shifting.
int32_t DVConvertColumnBreak(vkReader::VKDocument *document, VKPageItem *item, VKStoryRec *,
                             AttributedString &text) {
  if (document == nullptr || item == nullptr) return 0;
  size_t start = 0;
  while (start < text.length()) {
    const TextRange paragraph = text.paragraphRange({start, 0});
    if (paragraph.length == 0) return 0;
    const size_t last = paragraph.end() - 1;
    const auto *value = text.attribute(kDVColumnBreak, last);
    // A value that is not a number counts as no break. The test for the return leaves out a final
    // paragraph that ends without one, where a real character would be overwritten.
    if (value != nullptr && ardix::platform::TextAttributeNumber(*value).value_or(0) != 0 &&
        text.string()[last] == u'\r') {
      text.replaceCharacters({last, 1}, std::u16string_view(u"\x0c", 1));
      return 1;
    }
    start = paragraph.end();
  }
  return 0;
}

std::string DVFormatFootnoteNumber(const VKFootnoteOption &options, int32_t number,
                                   bool asReference) {
  const int32_t mode = options.ShowPrefixSuffix;
  // Any mode other than these two shows the affixes in both places. With prefix "(", suffix ")"
  // and no separator, number 3 in mode 1 reads "(3)" as a reference and "3" before the footnote
  // text.
  const bool affixes = asReference ? mode != kPrefixSuffixText : mode != kPrefixSuffixReference;
  auto text = [](const VKString *value) -> std::string {
    return value != nullptr && value->length() > 0 && value->cString() != nullptr ? value->cString()
                                                                                  : "";
  };
  std::string out;
  if (affixes) out += text(options.Prefix);
  out += AttributedString(styledNumber(number, options.FootnoteNumberingStyle)).utf8String();
  if (affixes) out += text(options.Suffix);
  // The separator follows in either case, as it does not depend on the mode.
  out += text(options.separatorText);
  if (out.size() > static_cast<size_t>(kVKCStringMaxLength))
    out.resize(static_cast<size_t>(kVKCStringMaxLength));
  return out;
}

// Works through the story's marker entries and pairs each footnote entry with the footnote
// anchored at the same story position. Entries outside this text, or without a matching footnote,
// are passed over. The text is the same object throughout, so later entries are looked up in a
// text that earlier replacements may have lengthened.
int32_t DVInsertFootnoteReferences(vkReader::VKDocument *document, VKPageItem *item,
                                   VKStoryRec *story, AttributedString &text) {
  if (document == nullptr || document->dataRec == nullptr || item == nullptr || story == nullptr)
    return 0;
  const VKArray *footnotes = story->footnotes.get();
  DVStoryMarkers *markers = DVMarkersOf(document, story, false);
  if (footnotes == nullptr || markers == nullptr || markers->entries.empty()) return 0;
  int32_t replaced = 0;
  for (size_t index = 0; index < markers->entries.size(); ++index) {
    DVSpecialCharacter &entry = markers->entries[index];
    if (entry.kind != kDVSpecialFootnote) continue;
    // Worked out anew for each entry against the current length, because replacements before it
    // may have moved the marker. A negative index means the entry has no character in this text.
    const int32_t at = DVEntryIndexInText(entry, text.length());
    if (at < 0) continue;
    for (int64_t f = 0; f < footnotes->count(); ++f) {
      auto *footnote = dynamic_cast<VKFootnote *>(footnotes->objectAtIndex(f));
      if (footnote == nullptr || footnote->record.anchorPosition != entry.position) continue;
      // The marker character is about to be replaced, so the entry gives up its place in the
      // display text.
      entry.displayPosition = -1;
      const std::u16string number = fromUTF8(
          DVFormatFootnoteNumber(document->dataRec->footnoteOption, footnote->record.number, true));
      const auto location = static_cast<size_t>(at);
      text.replaceCharacters({location, 1}, number);
      // The attribute holds the footnote's place in the array counted from 1, not the number
      // shown, which depends on the numbering options. The third footnote gets 3 even if it reads
      // "c". An empty number leaves nothing to tag, so that footnote's text is not appended later.
      if (!number.empty())
        text.addAttribute(kDVFootnoteNumberID, static_cast<int64_t>(f + 1),
                          {location, number.size()});
      // One marker character goes and the number comes in: "12" lengthens the text by 1, "7" by 0,
      // and an empty number shortens it by 1.
      DVShiftStoryPositions(document, story, at, static_cast<int32_t>(number.size()) - 1);
      replaced = 1;
      // One marker stands for one footnote; if two share an anchor position, the first in the
      // array is used.
      break;
    }
  }
  return replaced;
}

// Collects the tagged footnote numbers in the order they occur in the text, then adds each
// footnote's text after a blank line. Only footnotes referred to in this text are appended, so it
// depends on DVInsertFootnoteReferences having run on the same text.
int32_t DVAppendFootnoteTexts(vkReader::VKDocument *document, VKPageItem *item, VKStoryRec *story,
                              AttributedString &text) {
  if (document == nullptr || document->dataRec == nullptr || item == nullptr || story == nullptr)
    return 0;
  const VKArray *footnotes = story->footnotes.get();
  if (footnotes == nullptr || text.length() == 0) return 0;
  // Appended once: a text that holds footnote texts already is left alone.
  for (size_t index = 0; index < text.length();) {
    TextRange run;
    if (text.attribute(kDVFootnoteText, index, &run) != nullptr) return 0;
    // A run of length 0 would hold the index in place, so the scan then moves on by one character.
    index = run.length > 0 ? run.end() : index + 1;
  }
  std::vector<int64_t> sequence;
  for (size_t index = 0; index < text.length();) {
    TextRange run;
    const auto *value = text.attribute(kDVFootnoteNumberID, index, &run);
    if (value != nullptr)
      sequence.push_back(
          static_cast<int64_t>(ardix::platform::TextAttributeNumber(*value).value_or(0)));
    index = run.length > 0 ? run.end() : index + 1;
  }
  const size_t frameLength = text.length();
  int32_t appended = 0;
  for (int64_t number : sequence) {
    // Also drops a tag that was not a number, which was collected as 0.
    if (number < 1 || number > footnotes->count()) continue;
    auto *footnote = dynamic_cast<VKFootnote *>(footnotes->objectAtIndex(number - 1));
    if (footnote == nullptr) continue;
    VKStory *own = footnote->record.story.get();
    std::shared_ptr<AttributedString> body;
    // A footnote whose story is the one being shown is given no body, as the text would otherwise
    // be built into itself.
    if (own != nullptr && &own->record != story && own->record.text &&
        own->record.text->length() > 0)
      body = VKBuildStoryRunsText(document, &own->record);
    // Edited as a separate copy, so the label does not end up in the text the builder returned.
    // Without a body the note starts empty and consists of the label alone.
    AttributedString note = body ? *body : AttributedString();
    const std::u16string label = fromUTF8(
        DVFormatFootnoteNumber(document->dataRec->footnoteOption, footnote->record.number, false));
    // If the note opens with a marker character, the label takes its place. Otherwise the label
    // goes in front, with the attributes of the note's first character or, for an empty note, of
    // the last character in the text so far.
    if (note.length() > 0 &&
        (note.string()[0] == kDVFootnoteMarker || note.string()[0] == kDVNoTextMarker)) {
      note.replaceCharacters({0, 1}, label);
    } else {
      note.insert(AttributedString(label, note.length() > 0 ? note.attributes(0)
                                                            : text.attributes(text.length() - 1)),
                  0);
    }
    if (appended == 0) {
      const TextAttributes last = text.attributes(text.length() - 1);
      const bool endsWithReturn = text.string().back() == u'\r';
      // Either way one empty paragraph separates the notes from the frame's text: "\r\r" first
      // closes an open last paragraph, while a text already ending in a return needs just one
      // more.
      text.append(AttributedString(endsWithReturn ? u"\r" : u"\r\r", last));
    }
    if (note.length() > 0) {
      text.append(note);
      text.append(AttributedString(u"\r", text.attributes(text.length() - 1)));
    }
    appended = 1;
  }
  // Everything after the frame's own text is footnote text.
  if (appended)
    text.addAttribute(kDVFootnoteText, int64_t{1}, {frameLength, text.length() - frameLength});
  return appended;
}
