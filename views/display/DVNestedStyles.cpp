/*
 * Gives stretches of a paragraph range their nested styles and puts a shadow on a frame's display
 * text. For nested styles a list is walked together with a cursor in the text: the delimiter text
 * of an entry is parsed, the cursor runs to where that delimiter is met often enough, the stretch
 * passed gets the entry's style, and the next entry goes on from there. A paragraph end starts the
 * list again. The delimiters are looked for in a copy of the range made before any style is
 * applied, so applying a style must not move the places in the text.
 */
#include "views/display/DVNestedStyles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/fonts_colours/colours/VKUnicodeCharacterClasses.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/styles/VKStyleLists.h"
#include "engine/model/text/VKStory.h"
#include "views/VKItemDrawing.h"
#include "views/display/DVDisplayAttributeIDs.h"
#include "views/display/DVTextAttributes.h"
#include "views/display/VKDisplayAttributes.h"

using ardix::platform::AttributedString;
using ardix::platform::TextRange;

namespace {

using Kind = DVNestedDelimiter::Kind;

// The document's view flag: some paragraph shows a drop cap of several lines.
constexpr uint32_t kDVViewFlagDropCaps = 0x10;
// A longer delimiter text counts as invalid, and its nested style is skipped.
constexpr int32_t kMaxDelimiterBytes = 1024;

// 0xEF16 and 0xEF17 count as paragraph ends here, but counting words treats them as the end of a
// word.
bool isParagraphEnd(char16_t unit) {
  return unit == 13 || unit == 10 || unit == 0xEF16 || unit == 0xEF17;
}
bool isWhite(char16_t unit) { return VKIsUnicodeWhiteSpace(unit) != 0; }

bool isLetter(char16_t unit) {
  if ((unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z')) return true;
  if ((unit >= 0xC0 && unit <= 0xFF) || unit == 0xAA || unit == 0xB5 || unit == 0xBA) return true;
  // Outside the ranges above a unit is a letter when none of these classes claims it, so scripts
  // that are not listed count as well.
  return !VKIsClosingPunctuation(unit) && !VKIsUnicodeWhiteSpace(unit) &&
         !VKIsDecimalDigitCharacter(unit) && !VKIsSymbolCharacter(unit);
}

// Decides on one unit alone. Literals, words, sentences and drop caps need more than that; the
// caller handles them, and they give false here.
bool inClass(Kind kind, char16_t unit) {
  switch (kind) {
    case Kind::anyCharacter:
      return true;
    case Kind::letters:
      return isLetter(unit);
    case Kind::digits:
      return VKIsDecimalDigitCharacter(unit) != 0;
    case Kind::tabs:
      return VKIsTabCharacter(unit) != 0;
    case Kind::anchoredMarker:
      // This is the marker that attachments later replace, so nested styles have to be applied
      // before that for the delimiter to match.
      return unit == 0xEF12;
    case Kind::nonBreakingSpaces:
      return VKIsNoBreakCharacter(unit) != 0;
    case Kind::code3:
      return unit == 3;
    case Kind::codes7And30:
      return unit == 7 || unit == 30;
    case Kind::emSpaces:
      return unit >= 0x2003 && unit <= 0x2006;
    case Kind::enSpace:
      return unit == 0x2002;
    case Kind::code24:
      return unit == 24;
    case Kind::code25:
      return unit == 25;
    default:
      return false;
  }
}

// The units of a paragraph range as they were before its styles were
// applied, indexed by their place in the whole text: a copy of the range
// alone, not of the story's text for each range.
class RangeUnits {
 public:
  // The caller must make sure that from and to lie within the text, in that order.
  RangeUnits(const std::u16string &text, size_t from, size_t to)
      : units_(text, from, to - from), from_(from) {}
  // With a range starting at 10, index 12 reads the third unit of the copy. An index before the
  // range must not be passed, as the subtraction would wrap around.
  char16_t operator[](size_t index) const { return units_[index - from_]; }

 private:
  std::u16string units_;
  size_t from_;
};

bool sentenceEnd(const RangeUnits &units, size_t index, size_t end) {
  const char16_t unit = units[index];
  if (!VKIsFullStopCharacter(unit) && !VKIsQuestionMarkCharacter(unit) &&
      !VKIsExclamationMarkCharacter(unit))
    return false;
  // The mark must be followed by white space or the end of the range: in "3.5 m." the first stop
  // ends nothing, the last one does.
  return index + 1 >= end || isWhite(units[index + 1]);
}

// The delimiter code of a caret text, or false when the text is no code.
bool codeKind(std::u16string_view code, Kind *kind) {
  struct Entry {
    std::u16string_view text;
    Kind kind;
  };
  // The whole text must match, with its case: "^S" means sentences, "^s" non-breaking spaces.
  // "^&gt;" is "^>" with its last character still escaped.
  static constexpr Entry kCodes[] = {
      {u"^S", Kind::sentences},      {u"^w", Kind::words},       {u"^?", Kind::anyCharacter},
      {u"^$", Kind::letters},        {u"^9", Kind::digits},      {u"^t", Kind::tabs},
      {u"^g", Kind::anchoredMarker}, {u"^c", Kind::dropCap},     {u"^n", Kind::nonBreakingSpaces},
      {u"^p", Kind::code3},          {u"^i", Kind::codes7And30}, {u"^m", Kind::emSpaces},
      {u"^>", Kind::enSpace},        {u"^&gt;", Kind::enSpace},  {u"^s", Kind::nonBreakingSpaces},
      {u"^#", Kind::code24},         {u"^x", Kind::code25},
  };
  for (const Entry &entry : kCodes) {
    if (entry.text == code) {
      *kind = entry.kind;
      return true;
    }
  }
  return false;
}

// The attribute holds the bytes of a pointer to the list, not the list itself, so the list must
// outlive the text. A blob of another size is refused, and the bytes are copied out because they
// need not be aligned for a pointer.
const VKArray *listAt(const AttributedString &text, size_t index) {
  const auto *value = text.attribute(kDVNestedStyleData, index);
  const auto *blob = value != nullptr ? std::get_if<ardix::platform::TextBlob>(value) : nullptr;
  const VKArray *list = nullptr;
  if (blob == nullptr || !*blob || (*blob)->size() != sizeof list) return nullptr;
  std::memcpy(&list, (*blob)->data(), sizeof list);
  return list;
}

// A missing attribute or one that is no number reads as 0; a fraction is cut off.
int64_t numberAt(const AttributedString &text, std::string_view key, size_t index) {
  const auto *value = text.attribute(key, index);
  return value != nullptr
             ? static_cast<int64_t>(ardix::platform::TextAttributeNumber(*value).value_or(0))
             : 0;
}

}  // namespace

// Reads either a caret code alone or an opening character, a delimiter, a separator and a count.
// "(^w,2" gives words, included, twice; "[:,1" gives the literal ":", not included, once. Texts
// that fit neither form return early without valid being set, which makes the caller skip the
// entry.
DVNestedDelimiter DVParseNestedDelimiter(std::string_view text) {
  DVNestedDelimiter delimiter;
  if (text.empty() || text.size() > static_cast<size_t>(kMaxDelimiterBytes)) return delimiter;
  const std::u16string units = AttributedString::FromUTF8(text).string();
  if (units.empty()) return delimiter;
  if (units[0] == u'^') {
    // A caret code alone.
    if (!codeKind(units, &delimiter.kind)) {
      // A text such as "^w2" is no code, so its characters, the caret among them, become a set of
      // literals.
      delimiter.kind = Kind::literal;
      delimiter.characters = units;
    }
    delimiter.included = true;
    delimiter.count = 1;
    delimiter.valid = true;
    return delimiter;
  }
  // "(" or another character, the delimiter, a separator, the count.
  size_t digits = units.size();
  while (digits > 1 && units[digits - 1] >= u'0' && units[digits - 1] <= u'9') --digits;
  int64_t count = 0;
  // Capped at each digit, so a long row of digits cannot overflow. The clamp further down then
  // gives 999 for 5000, and 1 for 0 or for no digits at all.
  for (size_t index = digits; index < units.size(); ++index)
    count = std::min<int64_t>(count * 10 + (units[index] - u'0'), 1000);
  if (digits < 3) return delimiter;  // no room for a delimiter and a separator
  delimiter.included = units[0] == u'(';
  delimiter.count = static_cast<int32_t>(std::clamp<int64_t>(count, 1, 999));
  // Leaves out the opening character and the separator before the count: in "(^w,2" digits is 4,
  // so two units from index 1 remain, "^w".
  const std::u16string body = units.substr(1, digits - 2);
  if (body.empty()) return delimiter;
  if (!(body[0] == u'^' && codeKind(body, &delimiter.kind))) {
    delimiter.kind = Kind::literal;
    delimiter.characters = body;
  }
  delimiter.valid = true;
  return delimiter;
}

// Each nested style runs through (or up to) its count of delimiters and the
// next one takes over at that place in the same paragraph, whatever the
// delimiter: sentences and character classes too hand over when their count
// is reached, rather than skipping to the next paragraph and counting again
// with the same style, which would leave every later nested style of the
// paragraph unused ("first sentence bold, then italic" showed no italic).
// After the last nested style the rest of the paragraph keeps the paragraph
// style, and the next paragraph starts the sequence again.
void DVApplyNestedStyleList(vkReader::VKDocument *document, const VKArray *nestedStyles,
                            AttributedString &text, TextRange range, VKStoryRec *story) {
  if (document == nullptr || nestedStyles == nullptr || nestedStyles->count() == 0) return;
  if (range.length == 0 || range.end() > text.length()) return;
  const size_t end = range.end();
  // The copy must be made before the first style is applied, so that no style changes what a later
  // delimiter is compared with.
  const RangeUnits units(text.string(), range.location, end);
  const auto styles = static_cast<size_t>(nestedStyles->count());
  // Read at the first character only: a range of several paragraphs uses these values for all of
  // them.
  const int64_t dropChars = numberAt(text, kDVDropCapChars, range.location);
  const int64_t dropLines = numberAt(text, kDVDropCapLinesKey, range.location);

  // An empty stretch or a style without display attributes changes nothing, so callers need not
  // test for either.
  auto apply = [&](int32_t styleID, size_t from, size_t to) {
    if (to <= from) return;
    DVTextAttributes *style = VKStyleDisplayAttributes(document, styleID, false);
    if (style == nullptr) return;
    // Applied from a copy, so the style's shared attributes stay as they are. What copyFrom takes
    // must be given back by releaseMembers.
    DVTextAttributesRec copy;
    copy.copyFrom(style->record);
    VKApplyDisplayAttributes(document, &copy, &text, {from, to - from}, story);
    copy.releaseMembers();
  };
  auto pastParagraphEnd = [&](size_t from) {
    while (from < end && !isParagraphEnd(units[from])) ++from;
    return std::min(end, from + 1);
  };

  // The cursor is a place in the whole text, the index the nested style whose turn it is; they
  // move separately, as a skipped style uses up no text.
  size_t cursor = range.location;
  size_t index = 0;
  while (cursor < end) {
    // Stepping past a paragraph end moves at least one unit, so the loop finishes even when every
    // style of the list is skipped.
    if (index >= styles) {
      // After the last nested style the next paragraph starts the sequence.
      cursor = pastParagraphEnd(cursor);
      index = 0;
      continue;
    }
    const auto *nested = dynamic_cast<const VKNestedStyleList *>(
        nestedStyles->objectAtIndex(static_cast<int64_t>(index)));
    const VKArray *texts = nested != nullptr ? nested->record.styles.get() : nullptr;
    // The delimiter is the first string of the entry. Where it is missing, the default delimiter
    // stands in, which is not valid.
    const auto *delimiterText = texts != nullptr && texts->count() > 0
                                    ? dynamic_cast<const VKString *>(texts->objectAtIndex(0))
                                    : nullptr;
    const DVNestedDelimiter delimiter =
        delimiterText != nullptr && delimiterText->cString() != nullptr
            ? DVParseNestedDelimiter(std::string_view(
                  delimiterText->cString(),
                  static_cast<size_t>(std::max<int64_t>(0, delimiterText->length()))))
            : DVNestedDelimiter();
    const int32_t styleID = nested != nullptr ? nested->record.value : 0;
    // The cursor stays, so the next nested style starts where this one would have.
    if (!delimiter.valid || VKStyleDisplayAttributes(document, styleID, false) == nullptr) {
      ++index;
      continue;
    }
    while (cursor < end && isWhite(units[cursor]) && !isParagraphEnd(units[cursor])) ++cursor;
    // Only white space was left, so there is nothing to style.
    if (cursor >= end) return;
    // The stretch begins after the leading white space, which keeps the paragraph style.
    const size_t start = cursor;
    int32_t remaining = delimiter.count;
    bool restart = false;

    switch (delimiter.kind) {
      case Kind::dropCap:
        // Only a drop cap of more than one line takes the style. The cursor does not move, so the
        // next nested style starts at the same first character.
        if (dropChars > 0 && dropLines > 1) {
          apply(styleID, cursor, std::min(end, cursor + static_cast<size_t>(dropChars)));
          if (document->dataRec != nullptr) document->dataRec->viewFlags |= kDVViewFlagDropCaps;
          if (story != nullptr) story->storyFlags |= kDVStoryMultiLineDropCap;
        }
        break;
      case Kind::words: {
        size_t from = cursor;
        while (cursor < end && remaining > 0) {
          const char16_t unit = units[cursor];
          // Leaves only the return and the line feed: 0xEF16 and 0xEF17 go on to the next test,
          // where they end a word.
          if (isParagraphEnd(unit) && !(unit == 0xEF16 || unit == 0xEF17)) {
            restart = true;
            break;
          }
          if (isWhite(unit) || unit == 0xEF16 || unit == 0xEF17) {
            size_t wordEnd = cursor;
            ++cursor;
            // A run of white space ends one word, not several: two spaces between words count
            // once.
            while (cursor < end && isWhite(units[cursor]) && !isParagraphEnd(units[cursor]))
              ++cursor;
            // Included styles the white space as well. In "One two" with a count of 1 the stretch
            // is 0 to 4, otherwise 0 to 3; the cursor stands at 4 either way.
            if (delimiter.included) wordEnd = cursor;
            apply(styleID, from, wordEnd);
            from = cursor;
            --remaining;
            continue;
          }
          ++cursor;
        }
        // Styles a last word cut off by the end of the paragraph or range. When the count was
        // reached the stretch is empty.
        apply(styleID, from, cursor);
        break;
      }
      case Kind::sentences: {
        while (cursor < end && remaining > 0) {
          const char16_t unit = units[cursor];
          if (isParagraphEnd(unit)) {
            restart = true;
            break;
          }
          const bool ends = sentenceEnd(units, cursor, end);
          ++cursor;
          // Only the last sentence counted takes the white space after it. In "Hi. You" with a
          // count of 1 the stretch is 0 to 4 when included and 0 to 3 otherwise; the stop itself
          // is styled in both cases.
          if (ends && --remaining == 0 && delimiter.included)
            while (cursor < end && isWhite(units[cursor]) && !isParagraphEnd(units[cursor]))
              ++cursor;
        }
        apply(styleID, start, cursor);
        break;
      }
      default: {
        // Literal characters and character classes.
        while (cursor < end) {
          const char16_t unit = units[cursor];
          if (isParagraphEnd(unit)) {
            restart = true;
            break;
          }
          // A literal of several characters is a set: any one of them counts as a match, not their
          // sequence.
          const bool match = delimiter.kind == Kind::literal
                                 ? delimiter.characters.find(unit) != std::u16string::npos
                                 : inClass(delimiter.kind, unit);
          ++cursor;
          if (match && --remaining == 0) {
            // In "Name: x" with ":" not included the stretch is 0 to 4, and the next nested style
            // begins at the colon. Earlier matches of a higher count stay inside the stretch.
            if (!delimiter.included) --cursor;  // the delimiter goes back
            break;
          }
        }
        // Without enough matches the style runs to the paragraph end or the end of the range.
        apply(styleID, start, cursor);
        break;
      }
    }
    // The cursor stands on the paragraph end itself, so one step leads into the next paragraph.
    if (restart) {
      // A paragraph end before the count: the next paragraph starts over.
      cursor = std::min(end, cursor + 1);
      index = 0;
      continue;
    }
    ++index;
  }
}

void DVApplyNestedStyles(vkReader::VKDocument *document, AttributedString &text, TextRange range,
                         VKStoryRec *story) {
  // Must come before the list is read, since that looks up an attribute at the start of the range.
  // The list found there serves the whole range.
  if (document == nullptr || range.length == 0 || range.end() > text.length()) return;
  DVApplyNestedStyleList(document, listAt(text, range.location), text, range, story);
}

void DVApplyTextShadow(vkReader::VKDocument *, VKPageItem *item, AttributedString &text) {
  if (item == nullptr || text.length() == 0) return;
  const VKItemAppearance &appearance = item->appearance();
  const VKShadowState *shadow = nullptr;
  // The content's own shadow goes first. The object's shadow passes to the text only when the
  // frame has no visible fill.
  if (appearance.shadows[kVKShadowContent].mode != 0) {
    shadow = &appearance.shadows[kVKShadowContent];
  } else {
    ardix::platform::CanvasColor fill{0, 0, 0, 0};
    // A fill that is fully transparent counts as none.
    const bool filled = appearance.fill.color != nullptr &&
                        VKCanvasColorOf(appearance.fill.color, &fill) && fill.alpha > 0;
    if (!filled && appearance.shadows[kVKShadowObject].mode != 0)
      shadow = &appearance.shadows[kVKShadowObject];
  }
  if (shadow == nullptr) return;
  ardix::platform::TextShadow textShadow;
  ardix::platform::CanvasColor color{0, 0, 0, 0};
  // A shadow colour is used as it is, without the opacity. Otherwise the shadow is black, with the
  // opacity as a percentage times 0.75: 50 gives an alpha of 0.375.
  if (shadow->color && VKCanvasColorOf(shadow->color.get(), &color)) {
    textShadow.shadow.color = color;
  } else {
    const double opacity = std::isfinite(shadow->opacity) ? shadow->opacity : 0;
    textShadow.shadow.color = {0, 0, 0, std::clamp(opacity / 100.0, 0.0, 1.0) * 0.75};
  }
  // The vertical offset changes sign: a yOffset of 3 becomes -3. Values that are not finite are
  // replaced first, and a negative size gives no blur.
  textShadow.shadow.offset = {ardix::platform::FiniteOr(shadow->xOffset),
                              -ardix::platform::FiniteOr(shadow->yOffset)};
  textShadow.shadow.blurRadius = std::max(0.0, ardix::platform::FiniteOr(shadow->size));
  text.addAttribute(ardix::platform::NSShadowAttributeName, textShadow, {0, text.length()});
}
