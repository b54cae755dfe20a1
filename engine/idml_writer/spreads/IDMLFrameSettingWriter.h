#pragma once

// Writes the settings elements of frames and page items that the spreads,
// graphics, object styles and preferences all write: path geometry, text
// wrap, text frame and story options, anchoring, baseline grid, frame
// fitting and footnote options, and answers the document's object
// styles and layout constraint names. Keeps the text-wrap bytes it wrote.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/idml_writer/output/IDMLPartWriter.h"

class IDMLSwatchWriter;
class IDMLValueWriter;
class VKArray;
class VKBinaryDict;
class VKPageItem;
class VKShape;
struct VKAnchoredObjectSettingRec;
struct VKBaselineFrameGridRec;
struct VKContourRec;
struct VKPageItemRec;
struct VKStoryPreferenceRec;
struct VKTextFramePreferenceRec;
struct VKTextWrapRec;

class IDMLFrameSettingWriter : public IDMLPartWriter {
 public:
  IDMLFrameSettingWriter(IDMLWriterContext &context, IDMLSwatchWriter &swatches,
                         IDMLValueWriter &values)
      : IDMLPartWriter(context), swatchWriter(swatches), valueWriter(values) {}

  // Element writers give 0 and write at the current depth.
  // A path of sub-paths, or a rectangle's outline without a path.
  int32_t writePathGeometry(const char *elementName, const VKShape *path, const VKRect *rectangle);
  int32_t writeTextWrapPreference(const VKPageItemRec *item, const VKTextWrapRec *wrap,
                                  const VKContourRec *contour);
  int32_t writeTextWrapSettings(const VKTextWrapRec *wrap, const VKContourRec *contour);
  // Against the text frame options of the object style objectStyleID when
  // it has them.
  int32_t writeTextFramePreference(const VKTextFramePreferenceRec *options, int32_t objectStyleID);
  int32_t writeStoryPreference(const VKStoryPreferenceRec *preference);
  int32_t writeAnchoredObjectSetting(const VKAnchoredObjectSettingRec *settings,
                                     const VKAnchoredObjectSettingRec *reference);
  int32_t writeBaselineFrameGridOption(const VKBaselineFrameGridRec *grid);
  // With an item only what differs from its object style; without one the
  // dictionary's values completed by the document defaults.
  int32_t writeFrameFittingOption(const VKBinaryDict *attributes, const VKPageItem *item);
  // What differs from base (everything without one).
  int32_t writeFootnoteOptionsObject(const VKTextFramePreferenceRec *options,
                                     const VKTextFramePreferenceRec *base);
  // Opens the element whose name waits in the buffer and empties it.
  int32_t openPendingElement(char *elementName);
  // The names of bits 2, 1 and 0: FixedDimension for a set bit,
  // FlexibleDimension for a clear one.
  const char *layoutConstraintsText(int32_t flags);
  // The document's object styles; null without them.
  const VKBinaryDict *objectStyleDictionary();

  IDMLSwatchWriter &swatchWriter;
  IDMLValueWriter &valueWriter;

  // The TextWrapPreference start (with its offsets, without a contour path)
  // by everything its bytes depend on: the depth, the target version and
  // the wrap's values (the offsets by their bits).
  struct TextWrapStartKey {
    int32_t depth;
    int32_t targetVersion;
    int32_t side;
    int32_t mode;
    uint32_t flags;
    uint64_t offsets[4];
    bool operator==(const TextWrapStartKey &) const = default;
  };
  struct TextWrapStartKeyHash {
    size_t operator()(const TextWrapStartKey &key) const;
  };
  std::unordered_map<TextWrapStartKey, RecordedBytes, TextWrapStartKeyHash> textWrapStartBytes;
};
