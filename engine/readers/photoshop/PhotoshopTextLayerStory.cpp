// The story of a type layer: its text and a closing return, with the
// layer's paragraph and character runs as attribute runs.

#include <algorithm>
#include <cmath>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/attributes/VKCharAttribs.h"
#include "engine/model/attributes/VKParaAttribs.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/defaults/VKDefaultFlags.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/readers/photoshop/PhotoshopDocumentModel.h"
#include "engine/readers/photoshop/PhotoshopReader.h"

namespace {

// Given to every character run, whatever kerning the Photoshop run carries.
constexpr int32_t kKerningMetrics = 2;

// Photoshop justification to the model's code; -1 keeps the default.
int32_t modelJustification(int32_t photoshop) {
  // Indexed by the Photoshop value: 2 gives 1, 3 gives 4 and 6 gives 3. Values outside 0 to 6
  // never reach the table.
  static const int32_t kCodes[] = {0, 2, 1, 4, 6, 5, 3};
  return photoshop >= 0 && photoshop <= 6 ? kCodes[photoshop] : -1;
}

// The caller does not own the returned pointer; the array's reference keeps the run alive once the
// local one is gone.
VKAttributesRun *appendRun(VKArray *runs, int32_t style, int32_t start, int32_t end) {
  auto run = VKRef<VKAttributesRun>::adopt(new VKAttributesRun());
  run->record.appliedStyle = style;
  run->record.start = start;
  run->record.end = end;
  runs->addObject(run.get());
  return run.get();
}

// Visits [start, end) of each run of positive length until the last index.
template <typename Run, typename Visit>
void walkRuns(const std::vector<Run> &runs, int32_t lastIndex, Visit visit) {
  int32_t start = 0;
  for (const Run &run : runs) {
    // Skipped before the test on start, so empty runs neither produce a range nor move the
    // position. Lengths 3, 0 and 10 with a last index of 8 give [0, 3) and [3, 8).
    if (run.runLength <= 0) continue;
    if (start >= lastIndex) break;
    // The sum is formed in 64 bits because a run length comes straight from the file and could
    // overflow an int32_t; the clamp then brings it back into range.
    const int32_t end =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{start} + run.runLength, start, lastIndex));
    visit(run, start, end);
    start = end;
  }
}

}  // namespace

void VKBuildTextLayerStory(vkReader::PhotoshopReader *reader, PhotoshopLayerRec *layer,
                           VKPageItem *frame) {
  if (reader == nullptr || reader->dataRec == nullptr || layer == nullptr || frame == nullptr ||
      !layer->textRec.engineText)
    return;
  VKDocumentDataRec *rec = reader->dataRec;
  PhotoshopTextRec &text = layer->textRec;
  // A copy, so that dropping the return below leaves the layer's own text unchanged.
  std::u16string source = *text.engineText;
  // Photoshop ends the text with a return already: the story's closing
  // return takes its place rather than adding an empty paragraph.
  if (!source.empty() && source.back() == kVKParagraphReturn) source.pop_back();
  // Counts the closing return: "Hi" gives 3, with the return at index 2. The cap keeps the cast
  // and the later index arithmetic within int32_t.
  const auto length = static_cast<int32_t>(std::min<size_t>(source.size() + 1, INT32_MAX / 2));
  auto units = VKRef<VKData>::adopt(new VKData(sizeof(char16_t), 0, length, 0, true));
  auto *slots = static_cast<char16_t *>(units->appendElements(length, true));
  // Leaves before anything is attached, so neither the document nor the frame refers to a
  // half-built story.
  if (slots == nullptr) return;
  std::copy_n(source.data(), length - 1, slots);
  slots[length - 1] = kVKParagraphReturn;

  auto story = VKRef<VKStory>::adopt(new VKStory());
  VKStoryRec &record = story->record;
  record.Self = VKNextObjectID(rec);
  record.text = units;
  record.textStart = 0;
  record.textLengthWithEnd = length;
  record.textLength = length - 1;
  const int32_t lastIndex = length - 1;
  VKPageItemRec &item = frame->record;
  // A plain pointer into the story object. It stays good through the reference kept in
  // rec->stories, so the story must not be removed there while the frame still links to it.
  item.storyLink->story = &record;
  item.storyLink->ParentStory = record.Self;
  item.storyLink->textStart = 0;
  item.storyLink->textLength = lastIndex;
  record.firstFrame = frame;
  record.firstChainID = item.Self;
  if (rec->stories == nullptr) rec->stories = new VKBinaryDict();
  rec->stories->setObjectForKey(story.get(), record.Self, kVKValueTypeObject, 0);

  // All runs, for paragraphs and characters alike, end at lastIndex, so the closing return lies
  // outside them. A layer without runs gets a single one over the whole text, with the style but
  // no attributes.
  const int32_t paragraphStyle = rec->builtInIDs[kVKSlotNoParagraphStyle];
  record.paragraphRuns = VKRef<VKArray>::adopt(new VKArray());
  if (text.paragraphRuns.empty()) {
    appendRun(record.paragraphRuns.get(), paragraphStyle, 0, lastIndex);
  } else {
    walkRuns(text.paragraphRuns, lastIndex,
             [&](const PhotoshopParagraphRun &run, int32_t start, int32_t end) {
               VKAttributesRun *made =
                   appendRun(record.paragraphRuns.get(), paragraphStyle, start, end);
               VKParaAttribs attributes;
               // Fills every member first; those not assigned below, and the justification when
               // its code is -1, keep what the reset gave them.
               VKResetParaAttribs(rec, &attributes);
               const PhotoshopParagraphProps &properties = run.properties;
               if (const int32_t code = modelJustification(properties.justification); code >= 0)
                 attributes.justification = code;
               attributes.firstLineIndent = properties.firstLineIndent;
               attributes.leftIndent = properties.startIndent;
               attributes.rightIndent = properties.endIndent;
               attributes.spaceBefore = properties.spaceBefore;
               attributes.spaceAfter = properties.spaceAfter;
               VKBinaryDict *dictionary = nullptr;
               VKWriteParagraphRangeAttributes(&rec->defaultParaAttribs, &attributes, &dictionary);
               // The dictionary comes back through the out pointer, and adopt takes over that
               // reference without adding another.
               made->record.attributes = VKRef<VKBinaryDict>::adopt(dictionary);
             });
  }

  const int32_t characterStyle = rec->builtInIDs[kVKSlotNoCharacterStyle];
  record.characterRuns = VKRef<VKArray>::adopt(new VKArray());
  if (text.styleRuns.empty()) {
    appendRun(record.characterRuns.get(), characterStyle, 0, lastIndex);
  } else {
    walkRuns(
        text.styleRuns, lastIndex, [&](const PhotoshopStyleRun &run, int32_t start, int32_t end) {
          VKAttributesRun *made = appendRun(record.characterRuns.get(), characterStyle, start, end);
          VKCharAttribs attributes;
          VKResetCharAttribs(rec, &attributes);
          const PhotoshopCharProps &properties = run.properties;
          // The index comes from the file, so it is checked against both ends of the list. If it
          // fails, or the entry's familyID is 0, the font from the reset stays in place.
          if (properties.font >= 0 && static_cast<size_t>(properties.font) < text.fontSet.size()) {
            const PhotoshopFontEntry &font = text.fontSet[static_cast<size_t>(properties.font)];
            if (font.familyID != 0) {
              attributes.appliedFont = font.familyID;
              // An entry without a style name falls back to its family name.
              const std::string &style = font.styleName.empty() ? font.familyName : font.styleName;
              attributes.fontStyleName = VKRef<VKString>::adopt(new VKString(style.c_str()));
            }
          }
          attributes.pointSize = properties.fontSize;
          // The size is stored twice: here on the run's native record, and through attributes in
          // the dictionary.
          made->record.native->pointSize = properties.fontSize;
          // Photoshop gives tracking in thousandths, so 50 becomes 0.05.
          attributes.tracking = properties.tracking / 1000.0;
          attributes.kerningMethod = kKerningMetrics;
          attributes.baselineShift = properties.baselineShift;
          attributes.horizontalScale = properties.horizontalScale;
          attributes.verticalScale = properties.verticalScale;
          // A swatchID of 0 means the colour has no swatch, and the fill then uses the document's
          // none swatch. The stroke below uses that swatch in every case.
          attributes.fillColor = properties.fillColor.swatchID != 0 ? properties.fillColor.swatchID
                                                                    : rec->noneSwatchID;
          attributes.fillTint = -1;
          attributes.overprintFill = 0;
          attributes.strokeColor = rec->noneSwatchID;
          attributes.strokeTint = -1;
          attributes.strokeWeight = -1;
          attributes.overprintStroke = 0;
          VKBinaryDict *dictionary = nullptr;
          VKWriteCharacterRangeAttributes(nullptr, &attributes, &dictionary);
          made->record.attributes = VKRef<VKBinaryDict>::adopt(dictionary);
          // Must follow the write above, which still reads the members released here.
          VKReleaseCharAttribs(&attributes);
        });
  }
}
