// Text frames and stories.

#include <algorithm>
#include <cmath>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocument.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryFinishing.h"
#include "engine/readers/affinity/AFPModelBuilder.h"
#include "engine/readers/affinity/VKAFPTagTable.h"

namespace vkReader {

namespace {

constexpr int32_t kMostColumns = 40;
constexpr double kDefaultGutter = 12;
constexpr double kLargestGutter = 8640;
constexpr double kRelativeLeadingMark = 60;
constexpr char16_t kCarriageReturn = 13;
constexpr char16_t kLineFeed = 10;
constexpr char16_t kParagraphSeparator = 0x2029;
constexpr char16_t kLineSeparator = 0x2028;
// The first value is the code found in the source records, the second the one written to the
// model; buildStory maps 7 to 2 and every other code to 0.
constexpr uint8_t kAllCapsCode = 7;
constexpr int32_t kAllCaps = 2;

// The group's default style; a group without one gives its "no style"
// entry, so that runs still name a style of the document.
int32_t defaultStyleOf(const VKObject *group) {
  // The cast gives null both for a missing group and for an object of another type, so either case
  // answers style 0.
  const auto *styles = dynamic_cast<const VKStylesGroup *>(group);
  if (styles == nullptr) return 0;
  return styles->record.defaultStyleID != 0 ? styles->record.defaultStyleID
                                            : styles->record.noStyleID;
}

// Damaged values (not finite) would reach the package as text it cannot
// parse; they take the fallback.
double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// Reads the source values by position. Indents and paragraph spacing use a scale of their own,
// derived from d[7]: 150 gives 72 / 300 = 0.24, so a stored indent of 100 becomes 24. A d[7] that
// is zero, negative or not finite gives scale 1. Only the leading in d[1] uses pointScale. The
// target must already be reset, because some fields are left as they are.
void convertParagraph(const AFPParagraphAttributes &source, double pointScale,
                      VKParaAttribs *target) {
  const double *d = source.doubles;
  const int32_t *i = source.ints;
  const double scale = d[7] > 0 && std::isfinite(d[7]) ? 72 / (2 * d[7]) : 1;
  target->justification = i[0];
  target->keepWithPrevious = i[3];
  target->keepLinesTogether = i[5];
  target->keepAllLinesTogether = i[5];
  target->keepLastLines = i[6];
  target->keepFirstLines = i[7];
  target->hyphenation = i[9];
  target->hyphenateCapitalizedWords = i[10];
  target->hyphenateBeforeLast = i[11];
  target->hyphenateAfterFirst = i[12];
  target->hyphenateWordsLongerThan = i[13];
  target->leftIndent = finiteOr(d[2] * scale, 0);
  target->rightIndent = finiteOr(d[3] * scale, 0);
  target->firstLineIndent = finiteOr(d[4] * scale, 0);
  target->spaceBefore = finiteOr(d[5] * scale, 0);
  target->spaceAfter = finiteOr(d[6] * scale, 0);
  target->lastLineIndent = finiteOr(d[19] * scale, 0);
  target->hyphenationZone = finiteOr(d[15] * scale, 0);
  // Zero or a non-finite number stands for no value here, and the spacing that the reset put in
  // the target stays.
  if (d[8] != 0 && std::isfinite(d[8])) target->minimumWordSpacing = d[8];
  if (d[9] != 0 && std::isfinite(d[9])) target->desiredWordSpacing = d[9];
  if (d[10] != 0 && std::isfinite(d[10])) target->maximumWordSpacing = d[10];
  // A usable d[0] wins over d[1] and is stored unscaled, as a ratio: 1.2 sets both the relative
  // and the percent flag, 1 sets the relative flag alone.
  if (d[0] != 0 && std::isfinite(d[0])) {
    target->leading = d[0];
    target->leadingMode = kVKLeadingRelative | (d[0] != 1 ? kVKLeadingInPercent : 0);
  } else {
    target->leading = finiteOr(d[1] * pointScale, 0);
    target->leadingMode = d[1] != kRelativeLeadingMark ? kVKLeadingRelative : 0;
  }
  target->sameParaStyleSpacing = -1;
}

// Run ends from the records: past the text they are clipped to it, before
// the run's start they give an empty run at the start. A run that ended
// before it starts would have a negative length, which the story's
// finishing and the package writer take as no range at all, and the runs
// after it would overlap.
int32_t runEnd(int32_t end, int32_t start, int32_t length) {
  // With start 4 and length 10, an end of 15 becomes 10 and an end of 2 becomes 4. Start is 0 or
  // an earlier result of this function, so it does not pass length and the order of the two steps
  // is sound.
  end = std::min(end, length);
  return std::max(end, start);
}

// Creates a run and hands it to the array. The local reference is given up before returning, so
// the array keeps the run alive and the caller gets a borrowed pointer, to fill in but not to
// release.
VKAttributesRun *appendRun(VKArray *runs, int32_t index, int32_t style, int32_t start,
                           int32_t end) {
  auto *run = new VKAttributesRun();
  run->record.native->value = index;
  run->record.appliedStyle = style;
  run->record.start = start;
  run->record.end = end;
  runs->addObject(run);
  run->release();
  return run;
}

}  // namespace

// Sets columns and gutter for the two text tags and leaves other items untouched. A column count
// of 0 or less becomes 1, and one above 40 becomes 40.
void AFPModelBuilder::buildTextFrame(VKPageItem *item, AFPItemRecord *record) {
  if (item == nullptr || record == nullptr) return;
  if (record->tag != VKAFPTag("TxtF") && record->tag != VKAFPTag("TxtA")) return;
  const AFPTextRecord &text = record->text;
  VKTextFramePreferenceRec &frame = item->record.textFramePreferences.get();
  frame.TextColumnCount = std::clamp(text.columnCount, 1, kMostColumns);
  double gutter = finiteOr(text.gutter * pointScale_, 0);
  // The raw column count is tested, since the clamped one is at least 1. With no count and no
  // gutter the default of 12 applies; with 2 columns a gutter of 0 stays 0. At a point scale of
  // 0.24 a stored 50 gives 12, and 100000 gives 24000, which is cut to 8640.
  if (gutter <= 0 && text.columnCount <= 0) {
    gutter = kDefaultGutter;
  } else {
    // A negative gutter (damaged data) is none: columns cannot overlap.
    gutter = std::clamp(gutter, 0.0, kLargestGutter);
  }
  frame.TextColumnGutter = gutter;
  // The result is not needed: a frame without text keeps the settings made above and simply gets
  // no story here.
  buildStory(item, record);
}

// Copies the source text into a new story, then lays paragraph runs and character runs over it in
// two separate passes. In both, each run starts where the one before ended, as the records hold
// only ends. Answers -1 when there is no item, record or text, otherwise 0.
int32_t AFPModelBuilder::buildStory(VKPageItem *item, AFPItemRecord *record) {
  if (item == nullptr || record == nullptr || !record->text.text) return -1;
  const AFPTextRecord &source = record->text;
  VKString *text = source.text.get();
  // Story positions are 32-bit: a longer text is cut where they end.
  const int64_t units = std::min<int64_t>(text->uniLength(), INT32_MAX - 2);
  const char16_t *chars = text->uniChars();
  auto *buffer = new VKData(2, 0, 2 * units + 1, 32, true);
  if (units > 0 && chars != nullptr) {
    if (void *slot = buffer->appendElements(units, false))
      std::copy(chars, chars + units, static_cast<char16_t *>(slot));
  }
  // The closing return is added even to an empty text. The limit on units above leaves room for
  // it, so the total still fits 32 bits.
  if (auto *end = static_cast<char16_t *>(buffer->appendElements(1, false))) *end = kCarriageReturn;
  VKStory *story = VKAddFrameStory(document_.dataRec, item, buffer);
  VKStoryRec &storyRec = story->record;
  // The length is taken from the story and not from the source, so that run ends are clipped to
  // the text the story really holds.
  const int32_t length = storyRec.textLength;
  item->record.storyLink->textLength = length;
  storyRec.paragraphRuns = VKRef<VKArray>::adopt(new VKArray());
  storyRec.characterRuns = VKRef<VKArray>::adopt(new VKArray());
  auto *stored = reinterpret_cast<char16_t *>(storyRec.text->bytes());

  const int32_t paragraphStyle = defaultStyleOf(document_.dataRec->paragraphStyleGroup);
  VKParaAttribs defaults;
  VKResetParaAttribs(document_.dataRec, &defaults);
  // Without records the loop still runs once and gives a single run over the whole text with an
  // empty dictionary.
  const size_t paragraphRuns = std::max<size_t>(source.paragraphAttributes.size(), 1);
  int32_t start = 0;
  for (size_t i = 0; i < paragraphRuns; ++i) {
    int32_t end = length;
    VKBinaryDict *dictionary = nullptr;
    if (!source.paragraphAttributes.empty()) {
      const AFPParagraphAttributes &attributes = source.paragraphAttributes[i];
      VKParaAttribs paragraph;
      VKResetParaAttribs(document_.dataRec, &paragraph);
      convertParagraph(attributes, pointScale_, &paragraph);
      VKWriteParagraphRangeAttributes(&defaults, &paragraph, &dictionary);
      VKReleaseParaAttribs(&paragraph);
      end = runEnd(attributes.end, start, length);
    }
    // Only the last unit of a run is changed, in place in the story's text. For a run ending at 3,
    // stored[2] turns from 0x2029 into 13, or from 0x2028 into 10. An end of 0 has no unit before
    // it and must be skipped.
    if (end > 0 && stored != nullptr) {
      if (stored[end - 1] == kParagraphSeparator) {
        stored[end - 1] = kCarriageReturn;
      } else if (stored[end - 1] == kLineSeparator) {
        stored[end - 1] = kLineFeed;
      }
    }
    VKAttributesRun *run = appendRun(storyRec.paragraphRuns.get(), static_cast<int32_t>(i),
                                     paragraphStyle, start, end);
    // Runs get a dictionary in every case, an empty one when nothing was written.
    run->record.attributes =
        VKRef<VKBinaryDict>::adopt(dictionary != nullptr ? dictionary : new VKBinaryDict());
    start = end;
  }
  VKReleaseParaAttribs(&defaults);

  const int32_t characterStyle = defaultStyleOf(document_.dataRec->characterStyleGroup);
  const size_t characterRuns = std::max<size_t>(source.characterAttributes.size(), 1);
  start = 0;
  for (size_t j = 0; j < characterRuns; ++j) {
    int32_t end = length;
    VKBinaryDict *dictionary = nullptr;
    double pointSize = 0;
    if (!source.characterAttributes.empty()) {
      const AFPCharacterAttributes &attributes = source.characterAttributes[j];
      VKCharAttribs character;
      VKResetCharAttribs(document_.dataRec, &character);
      // A size that is zero, negative or not finite leaves the size from the reset. A stored 50 at
      // scale 0.24 becomes 12.
      if (attributes.size > 0 && std::isfinite(attributes.size))
        character.pointSize = attributes.size * pointScale_;
      character.capitalization = attributes.capitalization == kAllCapsCode ? kAllCaps : 0;
      pointSize = character.pointSize;
      VKWriteCharacterRangeAttributes(nullptr, &character, &dictionary);
      VKReleaseCharAttribs(&character);
      end = runEnd(attributes.end, start, length);
    }
    VKAttributesRun *run = appendRun(storyRec.characterRuns.get(), static_cast<int32_t>(j),
                                     characterStyle, start, end);
    // Stays 0 when the source has no character records, since no size was read then.
    run->record.native->pointSize = pointSize;
    run->record.attributes =
        VKRef<VKBinaryDict>::adopt(dictionary != nullptr ? dictionary : new VKBinaryDict());
    start = end;
  }

  // Finishing works from the run ranges, so both run lists must be complete before this call.
  VKFinishStory(document_.dataRec, story);
  VKPropagateSegmentGroups(storyRec.segments.get());
  return 0;
}

}  // namespace vkReader
