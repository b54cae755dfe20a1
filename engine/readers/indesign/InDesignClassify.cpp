// What kind of page item an object is: an InDesign object does not say, so
// it follows from the class of its first child and from the shape of its
// path (a two-point line, a rectangle whose anchors are its corners, an
// ellipse of four curved points, or any other outline), after its bounds and
// the parts of its transform are set.

#include <cmath>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/foundation/geometry/VKTransform.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/postprocess/VKPostProcess.h"
#include "engine/readers/indesign/IDDocumentListReader.h"
#include "engine/readers/indesign/IDGraphicReader.h"
#include "engine/readers/indesign/IDInteractiveReader.h"
#include "engine/readers/indesign/IDLinkReader.h"
#include "engine/readers/indesign/IDOptionGroupReader.h"
#include "engine/readers/indesign/IDPageItemReader.h"
#include "engine/readers/indesign/IDPathReader.h"
#include "engine/readers/indesign/IDSpreadReader.h"
#include "engine/readers/indesign/IDStoryReader.h"

namespace vkReader {

using namespace vkInDesignVersion;

namespace {

constexpr double kDecompositionTolerance = 6.25e-5;
// Shape codes of the model for a straight and a curved two-point path; both
// are graphic lines. The model's kinds are those of IDML, which has no curve
// item: a two-point path of either kind is a GraphicLine there, and a
// childless item that only carries text on a path a Polygon (the element of
// any other outline), so InDesign's curve item takes those kinds.
constexpr int32_t kShapeStraightLine = kVKPageItemShapeLine;
constexpr int32_t kShapeCurvedLine = 2;

// The graphic classes, plain frames and class 26119 mark a frame that holds
// a picture.
bool isPictureChildClass(int32_t classCode) {
  return isGraphicClass(classCode) || classCode == kVKPageItemClassFrame ||
         classCode == kGraphicChildClass26119;
}

bool same(double a, double b) { return VKSameWholeNumber(a, b); }

bool isOval(const VKPathPoint *p) {
  return same(p[0].leftDirection.x, p[2].rightDirection.x) && same(p[0].anchor.x, p[2].anchor.x) &&
         same(p[0].rightDirection.x, p[2].leftDirection.x) &&
         same(p[1].leftDirection.x, p[1].anchor.x) && same(p[1].anchor.x, p[1].rightDirection.x) &&
         same(p[3].leftDirection.x, p[3].anchor.x) && same(p[3].anchor.x, p[3].rightDirection.x) &&
         same(p[0].leftDirection.y, p[0].anchor.y) && same(p[0].anchor.y, p[0].rightDirection.y) &&
         same(p[1].leftDirection.y, p[3].rightDirection.y) && same(p[1].anchor.y, p[3].anchor.y) &&
         same(p[1].rightDirection.y, p[3].leftDirection.y) &&
         same(p[2].leftDirection.y, p[2].anchor.y) && same(p[2].anchor.y, p[2].rightDirection.y);
}

bool isStraight(const VKPathPoint &point) {
  return point.anchor.x == point.leftDirection.x && point.anchor.x == point.rightDirection.x &&
         point.anchor.y == point.leftDirection.y && point.anchor.y == point.rightDirection.y;
}

// The four anchors lie on the corners of bounds, in one of the two
// directions around it and starting at any corner.
bool anchorsAreCorners(const VKPathPoint *p, const VKRect &b) {
  const VKPoint orders[2][4] = {
      {{b.left, b.top}, {b.left, b.bottom}, {b.right, b.bottom}, {b.right, b.top}},
      {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}},
  };
  for (const auto &corners : orders) {
    for (int rotation = 0; rotation < 4; ++rotation) {
      bool match = true;
      for (int k = 0; k < 4 && match; ++k) {
        const VKPoint &corner = corners[(k + rotation) % 4];
        match = same(p[k].anchor.x, corner.x) && same(p[k].anchor.y, corner.y);
      }
      if (match) return true;
    }
  }
  return false;
}

}  // namespace

void IDPageItemReader::classifyPageItem(VKPageItem *item) {
  if (item == nullptr) return;
  VKPageItemRec &record = item->record;
  const bool isPage = (record.itemFlags & kVKPageItemBoundsFromPath) != 0;
  if (record.pathShape) {
    record.PathBoundingBox = record.pathShape->record.bounds;
  } else if (!isPage) {
    record.PathBoundingBox = record.extras.read().frameBounds;
  }
  if (!isPage) record.geometricBounds = record.PathBoundingBox;

  if (context_.versionCode <= kVersion6 &&
      VKTransformIsIdentity(&record.setup.read().pageTransform) &&
      !VKTransformIsIdentity(&record.ItemTransform)) {
    record.setup->pageTransform = record.ItemTransform;
  }

  const VKRect zero{};
  VKTransformedRect parts;
  VKTransformRectCorners(&zero, &record.ItemTransform, kDecompositionTolerance, &parts, true);
  record.placement[0] = -parts.rotation;
  record.placement[1] = -parts.skew;
  record.placement[2] = parts.scaleX;
  record.placement[3] = parts.scaleY;
  for (double &value : record.placement) VKSnapPercent(&value);
  if (parts.horizontalFlip != 0) record.itemFlags |= kItemFlippedHorizontally;
  if (parts.verticalFlip != 0) record.itemFlags |= kItemFlippedVertically;

  if (record.classCode == 0) return;
  if (VKPrepareContainerItem(context_.dataRec(), item) == 1) return;

  record.ContentType = record.native.read().nativeValues[kItemContentKind] > 0 ? 1 : 0;
  record.shapeCode = kVKPageItemShapeRectangle;
  record.itemFlags &= ~(kVKPageItemPolygonOrOval | kVKPageItemPictureContainer);
  bool shapeTest = true;
  if (record.native.read().nativeValues[kItemChildCount] != 0) {
    const int32_t firstChild = record.native.read().nativeValues[kItemFirstChild];
    const IDTagRecord *tag = firstChild != 0 && context_.fileMgr
                                 ? context_.fileMgr->findTag(firstChild, false)
                                 : nullptr;
    const int32_t childClass = tag != nullptr ? tag->classCode : 0;
    record.itemKind = kVKPageItemFrame;
    if (childClass == 611) {
      record.itemKind = kVKPageItemTextFrame;
      record.ContentType = 2;
      if (record.secondTextLink.read().textPathCount > 0) record.itemFlags |= kVKPageItemTextOnPath;
    } else if (childClass == 1025) {
      record.itemKind = kVKPageItemGroup;
    } else if (childClass == 11365) {
      shapeTest = false;
    } else if (childClass == 35892) {
      record.rare->moreFlags |= kItemMoreFlagClass35892Child;
      shapeTest = false;
    } else if (isPictureChildClass(childClass)) {
      record.itemFlags |= kVKPageItemPictureContainer;
      if (!record.graphicContent) {
        record.graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
        VKInitPicBoxRecord(context_.dataRec(), &record.graphicContent->record);
      }
    }
  } else {
    if (record.secondTextLink.read().textPathCount < 1) {
      record.itemKind = kVKPageItemFrame;
    } else {
      record.itemKind = kVKPageItemPolygon;
      record.itemFlags |= kVKPageItemTextOnPath;
      record.ContentType = 0;
      record.shapeCode = kVKPageItemShapePolygon;
    }
    if (record.rare.read().epsText) {
      record.itemKind = kVKPageItemFrame;
      record.ContentType = 1;
    }
  }
  if (shapeTest) classifyShape(&record);
}

void IDPageItemReader::classifyShape(VKPageItemRec *record) {
  const VKShape *shape = record->pathShape.get();
  const VKArray *paths = shape != nullptr ? shape->record.paths.get() : nullptr;
  if (paths == nullptr || paths->count() == 0) return;
  if (paths->count() > 1) {
    record->itemFlags |= kVKPageItemPolygonOrOval;
    return;
  }
  const auto *path = static_cast<const VKPath *>(paths->objectAtIndex(0));
  const VKData *pointData = path != nullptr ? path->record.points.get() : nullptr;
  if (pointData == nullptr) return;
  const int64_t n = pointData->length() / static_cast<int64_t>(sizeof(VKPathPoint));
  const auto *p = reinterpret_cast<const VKPathPoint *>(pointData->bytes());
  const bool open = (path->record.flags & kVKPathOpen) != 0;
  if (n <= 1) return;
  if (n > 5) {
    record->itemFlags |= kVKPageItemPolygonOrOval;
    return;
  }
  if (n == 2) {
    const bool straight = isStraight(p[0]) && isStraight(p[1]);
    const bool textFrame = record->itemKind == kVKPageItemTextFrame && record->ContentType == 2;
    if (!textFrame) record->itemKind = kVKPageItemGraphicLine;
    record->shapeCode = straight ? kShapeStraightLine : kShapeCurvedLine;
    setPolygonFlag(record, open);
    return;
  }
  if (open) {
    record->itemFlags |= kVKPageItemPolygonOrOval;
    return;
  }
  // A closed path of three points is neither a rectangle nor an oval, and
  // has no fourth point to test.
  if (n == 3) {
    record->itemFlags |= kVKPageItemPolygonOrOval;
    return;
  }
  bool rectangle = same(p[0].anchor.x, p[1].anchor.x) && same(p[2].anchor.x, p[3].anchor.x) &&
                   same(p[1].anchor.y, p[2].anchor.y) && same(p[0].anchor.y, p[3].anchor.y);
  if (n == 5)
    rectangle =
        rectangle && same(p[4].anchor.x, p[0].anchor.x) && same(p[4].anchor.y, p[0].anchor.y);
  if (!rectangle) {
    record->itemFlags |= kVKPageItemPolygonOrOval;
    if (isOval(p)) record->shapeCode = kVKPageItemShapeOval;
  }
  if (record->secondTextLink.read().textPathCount > 0) return;
  if ((path->record.flags & kVKPathHasDirectionHandles) != 0) {
    record->itemFlags |= kVKPageItemPolygonOrOval;
    if (isOval(p)) record->shapeCode = kVKPageItemShapeOval;
    return;
  }
  if (anchorsAreCorners(p, record->PathBoundingBox)) {
    record->shapeCode = kVKPageItemShapeRectangle;
    record->itemFlags &= ~kVKPageItemPolygonOrOval;
  } else {
    record->itemFlags |= kVKPageItemPolygonOrOval;
  }
}

void IDPageItemReader::setPolygonFlag(VKPageItemRec *record, bool on) {
  if (on) {
    record->itemFlags |= kVKPageItemPolygonOrOval;
  } else {
    record->itemFlags &= ~kVKPageItemPolygonOrOval;
  }
}

}  // namespace vkReader
