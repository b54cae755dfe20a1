/*
 * Recognises a bullet or number drawn to the left of a text line and stores it as that line's
 * label. Detection checks the gap to the line, turns away marks that stand in a column, joins the
 * runs that continue the label and hands the printable text to the parser. The parser splits that
 * text into prefix, enumerator and suffix and works out the style and the number. It then replaces
 * the label text with the bare enumerator, so width, size and position are taken from the runs
 * beforehand. The line receives its copy of the label last, after parsing and attribute
 * registration have filled it in.
 */
#include "engine/pdf/reconstruct/text/VKPDFListLabels.h"

#include <algorithm>
#include <cstdint>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFCharacterClasses.h"
#include "engine/pdf/reconstruct/VKPDFPageObjectTests.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"

namespace {

// How far left of the line's start a label may begin.
constexpr double kFarthestLabelOffset = -72;
// The nearest a label may begin. For a line starting at 100, the two limits admit label starts
// from 28 to about 93.8.
constexpr double kNearestLabelOffset = -6.2;
// A run continues the label when it starts this near the end of the one
// before it and this near the label's baseline.
constexpr double kJoinHorizontalTolerance = 3;
// Measured against the label's own baseline and not the previous run's, so small vertical steps
// cannot add up along the label.
constexpr double kJoinVerticalTolerance = 2;
// The fixed values every label carries.
constexpr double kLabelFixedIndent = 7.2;
constexpr double kLabelFixedScale = 1.0;

// Lower codes are dropped from the label text. A space is kept, and the parser then counts it as
// prefix or suffix, so "3. " has a suffix of two characters and is rejected.
constexpr char16_t kFirstPrintableCode = 32;

bool isSingle(const VKUniStr1024 &text, char16_t code) {
  return text.count == 1 && text.units[0] == code;
}

// The text of a run on its own.
VKUniStr1024 runText(VKPDFContext *context, const VKPDFPageObject *run, double *width) {
  VKUniStr1024 text;
  VKUniStrClear(&text);
  VKPDFCollectRunText(context, run, &text, width);
  return text;
}

// The nearest earlier object that is text, or the start record; null when
// the list has neither before the run.
const VKPDFPageObject *previousTextObject(const VKPDFPageObject *run) {
  // Objects of other kinds are stepped over. The loop has no limit of its own and relies on the
  // list ending in null.
  for (int32_t distance = 1;; ++distance) {
    const VKPDFPageObject *earlier = VKPDFPreviousObject(run, distance);
    if (earlier == nullptr) return nullptr;
    if (VKPDFIsTextRun(earlier) || earlier->kind == kVKPDFObjectPageStart) return earlier;
  }
}

// A label text that repeats the text drawn just before it (a second bullet,
// a number after a number) is part of a column of such marks, not a label.
bool repeatsPreviousText(VKPDFContext *context, const VKPDFPageObject *run,
                         const VKUniStr1024 &text) {
  const VKPDFPageObject *previous = previousTextObject(run);
  // Reaching the page start means no text was drawn before the run, so there is nothing to repeat.
  if (previous == nullptr || !VKPDFIsTextRun(previous) || VKPDFRunCharCount(previous) == 0)
    return false;
  double width = 0;
  const VKUniStr1024 earlier = runText(context, previous, &width);
  if (isSingle(text, kVKPDFBulletChar) && isSingle(earlier, kVKPDFBulletChar)) return true;
  if (VKUniStrIsNumber(&text) && VKUniStrIsNumber(&earlier)) {
    // A lone punctuation mark or hyphen does not count as a number here, so "3." drawn after "."
    // can still be a label, while "3." drawn after "12" cannot.
    const bool punctuation = earlier.count == 1 && (VKIsTerminalPunctuation(earlier.units[0]) ||
                                                    VKIsHyphenChar(earlier.units[0]));
    return !punctuation;
  }
  return false;
}

// The forward half of the column check. The first bullet of a column has no earlier bullet to
// match, so it is recognised by the one after it. Only the next object is looked at.
bool bulletFollows(VKPDFContext *context, VKPDFPageObject *run, const VKUniStr1024 &text) {
  if (!isSingle(text, kVKPDFBulletChar)) return false;
  VKPDFPageObject *next = VKPDFFollowingObject(run, 1);
  if (!VKPDFIsTextRun(next)) return false;
  double width = 0;
  return isSingle(runText(context, next, &width), kVKPDFBulletChar);
}

// Where a run starts, from the start and width of the run before it.
VKPoint runStart(const VKPDFPageObject &run, VKPoint previousStart, double previousWidth) {
  const VKPDFTextRecord &text = run.text;
  // A continuing run starts where the one before it ended: after a run at 82 that is 5 wide, it
  // starts at 87.
  if (text.placementMode == kVKPDFRunContinues) {
    return {previousStart.x + previousWidth, previousStart.y};
  }
  // Only unrotated, unskewed text uses its origin directly. Other text is placed by its move from
  // the previous run's start.
  if (text.state.rotation == 0 && text.state.skew == 0) return text.origin;
  return {previousStart.x + text.relativeMove.x, previousStart.y + text.relativeMove.y};
}

// What has been gathered from the label's runs so far. The width is their sum, and last is the run
// that later carries the list flags and attributes.
struct LabelRuns {
  VKUniStr1024 text;
  double width = 0;
  double size = 0;
  VKPDFPageObject *last = nullptr;
};

// Adds the runs that directly continue the label run on its baseline.
void joinFollowingRuns(VKPDFContext *context, VKPDFPageObject *run, VKPoint labelStart,
                       LabelRuns *label) {
  // These two move on with each joined run, so the gap is measured from the end of the nearest run
  // and not from the label's start.
  VKPoint previousStart = labelStart;
  double previousWidth = label->width;
  const double firstSize = run->text.state.fontSize;
  for (VKPDFPageObject *next = VKPDFFollowingObject(run, 1); VKPDFIsTextRun(next);
       next = VKPDFFollowingObject(next, 1)) {
    const VKPoint start = runStart(*next, previousStart, previousWidth);
    // After a run ending at 87, one starting at 89 joins and one starting at 100 ends the label.
    if (!VKDifferenceWithin(start.x, previousStart.x + previousWidth, kJoinHorizontalTolerance) ||
        !VKDifferenceWithin(start.y, labelStart.y, kJoinVerticalTolerance))
      break;
    double width = 0;
    VKPDFCollectRunText(context, next, &label->text, &width);
    label->width += width;
    label->last = next;
    // Sizes are compared with the first run's, so a smaller run leaves the label size alone, while
    // "1" at 10 followed by "." at 12 gives 12.
    if (next->text.state.fontSize > firstSize) label->size = next->text.state.fontSize;
    previousStart = start;
    previousWidth = width;
  }
}

// Zero means that no id could be given, and detection then returns -1 without attaching the label.
int32_t newObjectId(VKPDFContext *context) {
  vkReader::VKPDFDocument *document = VKPDFReaderOf(context);
  if (document == nullptr || document->dataRec == nullptr) return 0;
  return VKNextObjectID(document->dataRec);
}

// Stores the label as the line's only label; false when memory runs out.
bool attachLabel(VKPDFContext *context, VKPDFTextLine *line, const VKPDFListLabel &label) {
  // A reference to the line's own pointer, so a list created here stays with the line.
  VKData *&list = line->paragraph.listLabel;
  if (list == nullptr) list = new VKData(sizeof(VKPDFListLabel), 0, 1, 1, true);
  // An element is added only to an empty list. A later label for the same line overwrites the
  // first one.
  if (list->count() == 0 && list->appendElements(1, true) == nullptr) {
    context->errorCode = kVKStatusMemoryFull;
    return false;
  }
  *reinterpret_cast<VKPDFListLabel *>(list->bytes()) = label;
  return true;
}

// The decimal value of a run of digits, held below the int32 limit.
int32_t decimalValue(const VKUniStr1024 &digits) {
  int64_t value = 0;
  for (uint32_t index = 0; index < std::min(digits.count, kVKUniStrMaxLength); ++index) {
    // Needs digits only, which the decimal style guarantees. The value is at most INT32_MAX before
    // each step, so the product fits in 64 bits; 2147483648 comes back as 2147483647.
    value = value * 10 + (digits.units[index] - u'0');
    if (value > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int32_t>(value);
}

// The converters for roman numerals and letters may return a negative value, which the parser
// turns into 1.
int32_t enumeratorValue(const VKUniStr1024 &enumerator, int32_t style) {
  switch (style) {
    case kVKPDFListDecimal:
      return decimalValue(enumerator);
    case kVKPDFListUpperRoman:
    case kVKPDFListLowerRoman:
      return VKRomanToNumber(&enumerator);
    case kVKPDFListUpperLetters:
    case kVKPDFListLowerLetters:
      return VKLettersToNumber(&enumerator);
    default:
      return 0;
  }
}

// The enumerator style a character continues, or kVKPDFListNone when it
// cannot belong to an enumerator of the style so far. A roman letter after
// letters is read as a letter; digits and letters never mix.
int32_t continuedStyle(char16_t code, int32_t style) {
  // True for the first character, when no style is set yet, and for a character of the same style.
  auto joins = [style](int32_t candidate) { return style == kVKPDFListNone || style == candidate; };
  if (VKIsUpperRomanLetter(code)) {
    if (joins(kVKPDFListUpperRoman)) return kVKPDFListUpperRoman;
    // In "AC" the A has already set the letters style, so C is taken as a letter and the value is
    // 26 + 3 = 29. A lone "C" is roman and gives 100.
    return style != kVKPDFListDecimal ? kVKPDFListUpperLetters : kVKPDFListNone;
  }
  if (VKIsLowerRomanLetter(code)) {
    if (joins(kVKPDFListLowerRoman)) return kVKPDFListLowerRoman;
    return style != kVKPDFListDecimal ? kVKPDFListLowerLetters : kVKPDFListNone;
  }
  if (VKIsASCIIDigit(code)) return joins(kVKPDFListDecimal) ? kVKPDFListDecimal : kVKPDFListNone;
  // A style that began as roman is not turned back into letters, so "XB" stops being an enumerator
  // at B.
  if (VKIsASCIIUpper(code)) {
    return joins(kVKPDFListUpperLetters) ? kVKPDFListUpperLetters : kVKPDFListNone;
  }
  if (VKIsASCIILower(code)) {
    return joins(kVKPDFListLowerLetters) ? kVKPDFListLowerLetters : kVKPDFListNone;
  }
  return kVKPDFListNone;
}

// ASCII only. An accented letter counts as a mark and goes to the prefix or suffix.
bool isEnumeratorChar(char16_t code) {
  return VKIsASCIIDigit(code) || VKIsASCIIUpper(code) || VKIsASCIILower(code);
}

}  // namespace

// Adds to the text already there, which is how joined runs build up one label, but overwrites
// width with this run's sum alone. Either output may be null.
int32_t VKPDFCollectRunText(VKPDFContext *, const VKPDFPageObject *run, VKUniStr1024 *text,
                            double *width) {
  double sum = 0;
  const VKPDFTextChar *characters = VKPDFRunChars(run);
  const int32_t count = VKPDFRunCharCount(run);
  for (int32_t index = 0; index < count; ++index) {
    const VKPDFTextChar &character = characters[index];
    // A zero code or a full text skips the character but not its advance: the codes a, 0, b with
    // advances of 5 give "ab" and a width of 15.
    if (character.code != 0 && text != nullptr && text->count < kVKUniStrMaxLength) {
      VKUniStrAppendChar(text, character.code);
    }
    sum += character.advance;
  }
  if (width != nullptr) *width = sum;
  return count;
}

int32_t VKPDFDetectListLabel(VKPDFContext *context, VKPDFPageObject *run, VKPDFTextLine *line) {
  if (context == nullptr || run == nullptr || line == nullptr) return -1;
  const VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  if (block == nullptr || VKPDFRunCharCount(run) == 0) return -1;
  const double labelX = block->penX;
  const double offset = labelX - line->startX;
  // Offsets are negative to the left: a label at 82 and a line at 100 give -18. Written as a
  // negated range, the test also turns away NaN.
  if (!(offset >= kFarthestLabelOffset && offset <= kNearestLabelOffset)) return -1;

  LabelRuns runs;
  runs.text = runText(context, run, &runs.width);
  // Both checks look at the first run alone, so they come before the following runs are joined to
  // its text.
  if (repeatsPreviousText(context, run, runs.text) || bulletFollows(context, run, runs.text))
    return -1;
  // Size and last run must be set before joining, which changes them only when a run qualifies.
  runs.size = run->text.state.fontSize;
  runs.last = run;
  joinFollowingRuns(context, run, {labelX, line->penY}, &runs);

  VKPDFListLabel label{};
  for (uint32_t index = 0; index < runs.text.count; ++index) {
    if (runs.text.units[index] >= kFirstPrintableCode) {
      VKUniStrAppendChar(&label.text, runs.text.units[index]);
    }
  }
  if (label.text.count == 0) return -1;
  label.objectId = newObjectId(context);
  label.width = runs.width;
  label.labelX = labelX;
  label.textX = line->startX;
  label.offset = offset;
  label.fixedIndent = kLabelFixedIndent;
  label.fixedScale = kLabelFixedScale;
  label.size = runs.size;
  label.active = 1;
  label.firstRun = run;
  label.lastRun = runs.last;
  runs.last->text.state.fontSize = runs.size;

  const int32_t parsed = VKPDFParseListLabel(context, &label);
  // Zero is passed on as it is, so the caller can tell rejected text from the other failures.
  if (parsed <= 0) return parsed;

  uint32_t &flags = runs.last->text.state.textFlags;
  // The old kind is cleared first, since combining 1 for a bullet with 2 for a number would give
  // 3.
  flags &= ~kVKPDFRunListKindMask;
  flags |= label.numbered != 0 ? 2u << kVKPDFRunListKindShift : 1u << kVKPDFRunListKindShift;
  // Comes before attachLabel, which copies the label: what is written into it here would otherwise
  // not reach the line.
  VKPDFRegisterLabelAttributes(context, runs.last, &label);

  if (label.objectId == 0) return -1;
  label.lineNumber = line->index + 1;
  label.attached = 1;
  return attachLabel(context, line, label) ? 1 : -1;
}

// The label's text is both input and output. A label made only of bullets keeps its text and has
// no style.
int32_t VKPDFParseListLabel(VKPDFContext *, VKPDFListLabel *label) {
  if (label == nullptr) return -1;
  const uint32_t length = std::min(label->text.count, kVKUniStrMaxLength);
  if (length == 0) return -1;
  VKUniStrClear(&label->prefix);
  VKUniStrClear(&label->suffix);
  label->style = kVKPDFListNone;
  label->numbered = 0;
  for (uint32_t index = 0; index < length; ++index) {
    if (label->text.units[index] != kVKPDFBulletChar) label->numbered = 1;
  }
  if (label->numbered != 0) {
    VKUniStr1024 enumerator;
    VKUniStrClear(&enumerator);
    int32_t style = kVKPDFListNone;
    int64_t lastTaken = -1;
    for (uint32_t index = 0; index < length; ++index) {
      const char16_t code = label->text.units[index];
      const bool follows = static_cast<int64_t>(index) == lastTaken + 1;
      if (isEnumeratorChar(code)) {
        const int32_t next = follows ? continuedStyle(code, style) : kVKPDFListNone;
        if (next == kVKPDFListNone) return 0;
        style = next;
        // A mark between enumerator characters goes to the suffix without ending the enumerator,
        // so "3.1" gives the enumerator "31", the suffix "." and the number 31.
        VKUniStrAppendChar(&enumerator, code);
      } else if (enumerator.count > 0 && style != kVKPDFListNone) {
        VKUniStrAppendChar(&label->suffix, code);
      } else if (enumerator.count == 0) {
        VKUniStrAppendChar(&label->prefix, code);
      } else {
        return 0;
      }
      lastTaken = index;
    }
    label->style = style;
    label->parsed = 1;
    const int32_t value = enumeratorValue(enumerator, style);
    label->number = value < 0 ? 1 : value;
    // At most one closing mark is allowed, so "3." passes and "3.)" does not. The prefix is not
    // restricted.
    const bool accepted =
        label->suffix.count == 0 ||
        (label->suffix.count == 1 && VKIsListLabelTerminator(label->suffix.units[0]));
    if (!accepted) return 0;
    VKUniStrCopy(&label->text, &enumerator);
  }
  return 1;
}
