#pragma once

// The content that follows an item's records in files of format 1024 and
// later: a group's member list, the outline and runaround paths of lines and
// boxes, a text box's link extras, baseline grid and story, a picture box's
// settings, and the trailing records of newer versions. It receives the file
// and model, the shape reader, the two story readers and the document's
// baseline grid increment. The picture of a picture box is read by the
// picture content reader it is handed.

#include <cstdint>

#include "engine/readers/quark/QuarkFileContext.h"

class VKPageItem;

namespace vkReader {

class QuarkPictureContent;
class QuarkShapeReader;
class QuarkStoryConverter;
class QuarkStoryTextReader;
struct QuarkItemRecord;

class QuarkItemContentReader {
 public:
  QuarkItemContentReader(QuarkFileContext context, QuarkShapeReader &shapes,
                         QuarkPictureContent &pictures, QuarkStoryConverter &stories,
                         QuarkStoryTextReader &storyTexts, const double &baselineGridIncrement)
      : context_(context),
        shapes_(shapes),
        pictures_(pictures),
        stories_(stories),
        storyTexts_(storyTexts),
        baselineGridIncrement_(baselineGridIncrement) {}
  QuarkItemContentReader(const QuarkItemContentReader &) = delete;
  QuarkItemContentReader &operator=(const QuarkItemContentReader &) = delete;

  // Item content after the records: group members, outlines, the text
  // box's link and story, picture settings. 0, or -3 for a damaged member
  // list.
  int32_t readItemContent(QuarkItemRecord *record, VKPageItem *item);
  int32_t readItemPaths(VKPageItem *item);
  int32_t readTextBoxContent(VKPageItem *item);
  int32_t readPictureBoxContent(QuarkItemRecord *record, VKPageItem *item);
  // Graphic shapes and shaped boxes: the outline, a picture box's picture,
  // the runaround outline.
  int32_t readShapeItemContent(QuarkItemRecord *record, VKPageItem *item);
  void readRunaroundPath(VKPageItem *item);

 private:
  QuarkFileContext context_;
  QuarkShapeReader &shapes_;
  QuarkPictureContent &pictures_;
  QuarkStoryConverter &stories_;
  QuarkStoryTextReader &storyTexts_;
  const double &baselineGridIncrement_;
};

}  // namespace vkReader
