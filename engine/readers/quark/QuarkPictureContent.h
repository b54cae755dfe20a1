#pragma once

// The picture of a picture box in files of format 1024 and later: the
// settings its item record carries, the picture-reference record that
// follows the box below 1792 or the picture-list entry it names from 1792,
// the link path, and the preview stored in the project's blocks. A picture
// box is a shaped box (item kinds 12 to 15) whose box kind is 4; its
// settings are the type-specific part of its item record.

#include <cstdint>

#include "engine/readers/quark/QuarkFileContext.h"

class VKPageItem;

namespace vkReader {

class QuarkPictureBoxes;
class QuarkPreviewMaker;
class QuarkShapeReader;
struct QuarkItemRecord;
struct QuarkPictureState;

// Sets a picture's horizontal and vertical resolution factors and divides
// its bounds, given in picture units, by them (a factor of 0 leaves them).
void QuarkSetPictureResolution(QuarkPictureState &picture, double horizontal, double vertical);

// A 16.16 product of a scale and a resolution factor; one no 16.16 number
// holds (a damaged factor) ends at the largest one.
double QuarkPictureFixedScale(double value);

class QuarkPictureContent {
 public:
  QuarkPictureContent(QuarkFileContext context, QuarkShapeReader &shapes,
                      QuarkPictureBoxes &pictureBoxes, QuarkPreviewMaker &previews,
                      const uint32_t &textEncoding)
      : context_(context),
        shapes_(shapes),
        pictureBoxes_(pictureBoxes),
        previews_(previews),
        textEncoding_(textEncoding) {}
  QuarkPictureContent(const QuarkPictureContent &) = delete;
  QuarkPictureContent &operator=(const QuarkPictureContent &) = delete;

  // The picture part of a picture box's content, read after its outline:
  // the reference or the picture id, the preview, then (once the caller
  // has read the runaround outline) the clipping outline and the extra
  // record through finishPictureBoxContent. 0.
  int32_t readPictureBoxContent(const QuarkItemRecord &record, VKPageItem *item);
  void finishPictureBoxContent(VKPageItem *item);
  // The settings the item record of versions 1024 to 2559 carries; from
  // 2560 only the picture box is made.
  void applyPictureBoxRecord(const QuarkItemRecord &record, VKPageItem *item);
  // The picture-reference record (below 1792): 0, or -1 when the box
  // announces none or the record is shorter than 40 bytes.
  int32_t readPictureReference(VKPageItem *item);
  // The settings and path of the picture-list entry of the box's picture
  // id (from 1792). 0.
  int32_t applyPictureListEntry(VKPageItem *item);
  // The box's stored block number as the file's object index places it
  // (1536 to 1791).
  void remapPictureBlock(VKPageItem *item);
  // 1 when the image slots list the block, else 0 (also for block 0).
  int32_t isPictureBlock(int32_t block) const;

 private:
  void readPreview(VKPageItem *item);
  void readPreviewBefore1792(VKPageItem *item);
  void readPreviewFrom1792(VKPageItem *item);

  QuarkFileContext context_;
  QuarkShapeReader &shapes_;
  QuarkPictureBoxes &pictureBoxes_;
  QuarkPreviewMaker &previews_;
  const uint32_t &textEncoding_;
};

}  // namespace vkReader
