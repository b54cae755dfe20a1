#pragma once

// The graphic content of a frame (IDML Image and the other placed content):
// the placed image, EPS, PDF or imported page, its link, its image
// description and its placement. Values given as "after initialisation" are
// those the picture box initialiser sets.

#include <cstdint>
#include <memory>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/images/VKImageFileAhead.h"
#include "engine/foundation/io/VKSpillFile.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKFile.h"
#include "engine/model/classes/VKGraphicLayer.h"
#include "engine/model/classes/VKImageInfo.h"
#include "engine/model/classes/VKLazyPart.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/model/classes/VKMedia.h"
#include "engine/model/classes/VKModelObject.h"
#include "engine/model/classes/VKQRCode.h"
#include "engine/model/classes/VKWrapAndContour.h"

enum VKPicBoxFlag : uint32_t {
  kVKPicBoxFileSizeIsContentSize = 1u << 0,
  kVKPicBoxVisible = 1u << 4,
  kVKPicBoxNonprinting = 1u << 5,
  kVKPicBoxLocked = 1u << 6,
  kVKPicBoxGenerateName = 1u << 7,  // the name is generated when the item is placed
  kVKPicBoxInitClearedFlag = 1u << 15,
  // The same bit: the preview was made into TIFF data (cleared when a box is
  // set up).
  kVKPicBoxPreviewIsTIFF = kVKPicBoxInitClearedFlag,
};

// Length of the fixed text of a picture box.
constexpr int kVKPicBoxFixedTextLength = 66;

struct VKPicBoxNativeRecord {
  int32_t values[3] = {};
  int16_t shortValue = 0;
  int32_t moreValues[2] = {};
  double value = 0;
  uint32_t flags = 0;  // eight flags
  VKRef<VKBinaryDict> attributes;
};

struct VKPicBoxClipRecord {
  int32_t value = 0;
  VKRect bounds;
  int32_t values[8] = {};
  double tolerance = 0;
};

struct VKPicBoxFittingRecord {
  int32_t values[2] = {};
  uint32_t flags = 0;      // five flags; bit 3 set after initialisation
  int32_t code = 0;        // 25 after initialisation
  double factors[2] = {};  // the first 2.0 after initialisation
  VKRef<VKString> name;
  int32_t ids[3] = {};  // -1 after initialisation
  VKRef<VKObject> member;
  int32_t moreValues[3] = {};
  double value = 0;
  int32_t lastValues[4] = {};
  VKRect bounds;
};

struct VKPicBoxProfileRecord {
  int32_t value = 0;
  VKRef<VKString> profileName;
  int32_t secondValue = 0;
  VKRef<VKData> profileData;
  int32_t thirdValue = 0;
  int32_t values[4] = {};
  uint8_t bytes[20] = {};
  int32_t lastValues[3] = {};
};

// The fixed text the InDesign reader keeps with a picture box.
struct VKPicBoxFixedText {
  char text[kVKPicBoxFixedTextLength] = {};
};

struct VKPicBoxPlacementRecord {
  VKRect placedBounds;
  int32_t values[2] = {};
  VKRect cropBounds;
  double doubles[2] = {};
  int32_t firstCode = 0;
  double firstValue = 0;
  int32_t secondCode = 0;
  double moreDoubles[2] = {};
  int32_t codes[3] = {};
  double lastDoubles[2] = {};
  int32_t lastCodes[7] = {};
};

// A picture's image bytes still to be made (rows still to be decoded) and
// kept in a scratch file once made. Shared by the copies of a picture
// record; safe on several threads at once.
class VKPendingImageData {
 public:
  virtual ~VKPendingImageData() = default;
  // Makes the bytes on the first call (later calls wait for it) and gives
  // where they are kept; empty when they could not be kept.
  virtual VKSpilledBytes complete() = 0;
};

struct VKPicBoxRec {
  int32_t Self = 0;
  VKRef<VKString> Name;
  VKFileRec file;  // its location comes from the link's URI
  VKRef<VKLinkFileInfo> link;
  VKRef<VKData> imageData;  // the placed image's bytes where a reader keeps them
  // Or those bytes kept in a scratch file until they are written; read them
  // through VKPictureImageData.
  VKSpilledBytes spilledImageData;
  // Where a reader has not made those bytes yet (it left them to be made
  // when first read: a picture it expects to be drawn from its drawnJPEG),
  // what makes them; read them through VKPictureImageData or
  // VKPictureSpilledImageData, which make them first.
  std::shared_ptr<VKPendingImageData> pendingImageData;
  // A JPEG file whose decoding gives the very pixels of those bytes, kept
  // in the scratch file where a reader knows one (a PDF image stored as a
  // single JPEG stream): a drawing at fewer pixels decodes it at about that
  // size rather than reading the full-size image data. Empty otherwise.
  VKSpilledBytes drawnJPEG;
  // The image file being made from those bytes for the package writer,
  // while the document is still read; empty when none was started.
  std::shared_ptr<VKImageFileAhead> imageFileAhead;
  VKImageInfo imageInfo;
  VKRef<VKString> Space;   // colour space name
  int32_t values[5] = {};  // the fifth is not 0 for embedded content
  VKRef<VKObject> member;
  VKRef<VKData> embeddedData;
  uint32_t imageType = 0;  // four-character file type code
  int64_t fileSize = 0;
  int64_t secondSize = 0;  // the content's size when not 0
  uint64_t value = 0;
  VKRect contentBounds;
  VKRect rectangle;
  VKMatrix ItemTransform = kVKZeroMatrix;
  VKRef<VKObject> secondMember;
  int32_t secondValue = 0;
  VKRef<VKBinaryDict> attributes;  // attributes without a field of their own
  int32_t AppliedObjectStyle = 0;
  double crop[4] = {};
  double horizontalScale = 0;
  double verticalScale = 0;
  // The rest of the content's placement in its frame, from which
  // ItemTransform is made: rotation and skew in degrees, the offsets of its
  // top-left corner from the frame's in points, flips (bit 0 horizontal,
  // bit 1 vertical).
  double rotation = 0;
  double skew = 0;
  double horizontalOffset = 0;
  double verticalOffset = 0;
  uint32_t flipBits = 0;
  double opacity = 0;     // percent
  int32_t blendMode = 0;  // the resolved object blend mode, kept by the usage scan
  int32_t moreValues[4] = {};
  uint32_t flags = 0;  // VKPicBoxFlag bits (28 used)
  double thirdValue = 0;
  // The fixed text, the native values, the clip, the contour, the colour
  // profile, the second file and the placement's rest are filled by the
  // native readers only: each is made on its first write.
  VKLazyPart<VKPicBoxFixedText> fixedText;
  VKLazyPart<VKPicBoxNativeRecord> native;
  VKLazyPart<VKPicBoxClipRecord> clip;
  // The initialiser's fitting, shared by the boxes that keep it.
  VKSharedPart<VKPicBoxFittingRecord> fitting;
  VKTextWrapRec textWrap;
  VKLazyPart<VKContourRec> contour;
  int32_t ImageRenderingIntent = 0;
  VKLazyPart<VKPicBoxProfileRecord> profile;
  VKRef<VKData> buffer;
  VKRef<VKObject> thirdMember;
  VKRef<VKArray> list;
  VKRef<VKString> appliedObjectStyleName;
  // The id by which an element of the document's XML structure names the
  // graphic as its content; 0 when none does.
  int32_t xmlContentID = 0;
  int32_t fourthValue = 0;
  VKRef<VKData> secondBuffer;
  int32_t HorizontalLayoutConstraints = 0;
  int32_t VerticalLayoutConstraints = 0;
  VKRef<VKGraphicLayerOption> graphicLayerOption;
  int32_t layerValues[6] = {};
  VKRef<VKMedia> media;
  VKRef<VKMediaContent> mediaContent;
  VKRef<VKObject> mediaMembers[2];
  int32_t mediaValues[2] = {};  // both 1 after initialisation
  VKRef<VKString> mediaText;
  // The content's own XMP packet as a package gives it (the layout of
  // IDMLElementReader::readMetadataPacket); null when it has none.
  VKRef<VKData> metadataPacket;
  // The content's own overridden-property numbers (int32 each) as a package
  // gives them; null when it has none.
  VKRef<VKData> OverriddenPageItemProps;
  VKRef<VKQRCode> qrCode;
  VKRef<VKString> strings[2];
  int32_t fifthValue = 0;
  VKLazyPart<VKPicBoxPlacementRecord> placement;
  VKRef<VKString> lastString;
  VKLazyPart<VKFileRec> secondFile;
  int8_t byteValue = 0;
  uint32_t lastFlags = 0;  // 18 flags
  VKRef<VKArray> lastList;

  // Set by post-processing.
  VKRect spreadBounds;     // the content's bounds in spread coordinates
  int32_t pageNumber = 0;  // the page the content lies on
};

class VKPicBox : public VKModelObject<VKPicBoxRec> {
 protected:
  ~VKPicBox() override = default;
};

// The picture's image bytes: those it holds, else those kept in a scratch
// file (read again on each call); empty when it has none.
VKRef<VKData> VKPictureImageData(const VKPicBoxRec &picture);
// Where the picture's image bytes are kept in a scratch file: its
// spilledImageData, else the bytes its pendingImageData makes (made now).
VKSpilledBytes VKPictureSpilledImageData(const VKPicBoxRec &picture);
// The picture's drawnJPEG bytes; empty when it has none.
VKRef<VKData> VKPictureDrawnJPEG(const VKPicBoxRec &picture);
// True when the picture has image bytes, held or kept in a scratch file.
bool VKPictureHasImageData(const VKPicBoxRec &picture);
