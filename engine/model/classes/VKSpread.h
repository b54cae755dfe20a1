#pragma once

// One spread or master spread (IDML Spread, MasterSpread). Document spreads
// are held in the document's spreads dictionary, masters in its
// masterSpreads dictionary, both under the spread's id.

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKCGRect.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKDynamicTarget.h"
#include "engine/model/classes/VKGridDataInformation.h"
#include "engine/model/classes/VKModelObject.h"
#include "engine/model/classes/VKSpreadLayer.h"

enum VKSpreadFlag : uint32_t {
  kVKSpreadMaster = 1u << 0,
  kVKSpreadMasterApplied = 1u << 1,  // a page of the document applies this master
  kVKSpreadShowMasterItems = 1u << 3,
  kVKSpreadAllowPageShuffle = 1u << 4,
  kVKSpreadPagesNumbered = 1u << 8,
  kVKSpreadHidden = 1u << 10,
};

// Geometry kept by the native readers.
struct VKSpreadNativeGeometry {
  int32_t value = 0;
  double values[5] = {};
  int32_t counts[2] = {};
  double *points = nullptr;  // borrowed
};

// The spread's flattener preference; FlattenerOverride is written clamped
// to 2.
struct VKFlattenerSettingsRec {
  int32_t value = 0;
  int32_t FlattenerOverride = 0;
  int32_t secondValue = 0;
  double resolution = 0;
  int32_t thirdValue = 0;
  double values[4] = {};
  uint32_t flags = 0;  // three flags
};

struct VKSpreadRec {
  int32_t index = 0;  // position in its dictionary
  int32_t Self = 0;
  VKRef<VKString> Name;  // masters
  int32_t value = 0;
  // The page of the PDF file a PDF-based reader made the spread from; 0 for
  // spreads of other readers.
  int32_t pdfPageNumber = 0;
  // Its item list holds the spread's pages (class code 1295).
  VKRef<VKSpreadLayer> pageLayer;
  VKRef<VKArray> itemLayers;   // VKSpreadLayers of kind items, one per layer
  VKRef<VKArray> guideLayers;  // VKSpreadLayers of kind guides, one per layer
  VKRect pasteboardBounds;
  VKMatrix ItemTransform = kVKZeroMatrix;
  VKMatrix transforms[3] = {kVKZeroMatrix, kVKZeroMatrix, kVKZeroMatrix};
  VKRect rectangles[2];
  VKSpreadNativeGeometry nativeGeometry;
  uint32_t flags = 0;  // VKSpreadFlag bits
  int32_t secondValue = 0;
  int32_t PageCount = 0;
  int32_t firstPageNumber = 0;  // running number of its first page, from 1
  // How many of the spread's pages stand left of the spine.
  int32_t BindingLocation = 0;
  int16_t shortValue = 0;
  // The second is zeroed and the third receives a new object id when a
  // document spread is made.
  int32_t values[3] = {};
  int32_t PageTransitionType = 0;
  int32_t PageTransitionDirection = 0;
  int32_t PageTransitionDuration = 0;
  int32_t thirdValue = 0;
  VKRef<VKString> NamePrefix;
  VKRef<VKString> BaseName;
  VKRef<VKData> TabOrder;  // int32 ids of the spread's items in tab order
  VKGridDataInformationRec layoutGridDataInformation;
  VKFlattenerSettingsRec flattener;
  VKDynamicTargetRec dynamicTarget;
  int32_t firstBufferValue = 0;
  VKRef<VKData> firstBuffer;
  int32_t secondBufferValue = 0;
  VKRef<VKData> secondBuffer;
  VKRef<VKObject> members[6];
  VKRef<VKArray> list;
  double lastValue = 0;
};

class VKSpread : public VKModelObject<VKSpreadRec> {
 public:
  VKSpread() = default;

  // Members after the record; an id of -1 means none.
  VKMatrix extraTransform;  // identity
  VKRect extraBounds;
  int32_t extraIDs[3] = {-1, -1, -1};

  // Written by the page views: the spread's place in its document view.
  // viewMatrix's translation holds the spread's transformed left edge and the
  // first spread's transformed top edge.
  VKMatrix viewMatrix;  // identity
  VKCGRect viewRect;
  // When the spread's text was last drawn on screen (seconds since 1970);
  // 0 until then.
  double previewLastUpdated = 0;
  // Indexes among the document view's subviews of the spread's first and
  // last spread-layer view; -1 until built.
  int32_t firstLayerViewIndex = -1;
  int32_t lastLayerViewIndex = -1;
  double viewOffsetX() const { return viewMatrix.tx; }
  double viewOffsetY() const { return viewMatrix.ty; }

 protected:
  ~VKSpread() override = default;
};
