#pragma once

// Everything placed on a spread: pages, rectangles, ovals, polygons, graphic
// lines, text frames, groups, buttons and graphic frames. The record carries
// the item's identity, kind, geometry, links to its story and neighbouring
// frames, its owned sub-objects, its graphic fields and its attribute
// dictionary; groups of fields few items fill are made on first write. The
// item also holds the state the page views fill while drawing, made when they
// first ask for it.
//
// Values given as "after initialisation" are those the page item record
// initialiser sets.

#include <cstdint>
#include <memory>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKPoint.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDashes.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKAnchoredObjectSetting.h"
#include "engine/model/classes/VKColumnData.h"
#include "engine/model/classes/VKDynamicTarget.h"
#include "engine/model/classes/VKGridDataInformation.h"
#include "engine/model/classes/VKInteractiveElements.h"
#include "engine/model/classes/VKLazyPart.h"
#include "engine/model/classes/VKModelObject.h"
#include "engine/model/classes/VKObjectExportOptions.h"
#include "engine/model/classes/VKPageItemDrawing.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/classes/VKPageItemSetup.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKPlatformRef.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/classes/VKTextFramePreference.h"
#include "engine/model/classes/VKWrapAndContour.h"

struct VKDocumentDataRec;
struct VKSectionRec;
class VKSpread;
class VKSpreadLayer;
struct VKStoryRec;

// itemKind values.
enum VKPageItemKind : int32_t {
  kVKPageItemGraphicLine = 0,
  kVKPageItemTextFrame = 3,
  kVKPageItemGroup = 11,
  kVKPageItemFrame = 12,  // rectangles, EPS text and any other frame
  kVKPageItemOval = 14,
  kVKPageItemPolygon = 15,
};

// shapeCode values.
enum VKPageItemShape : int32_t {
  kVKPageItemShapeLine = 1,
  kVKPageItemShapeRectangle = 5,  // also text frames, EPS text, groups, frames
  kVKPageItemShapeOval = 9,
  kVKPageItemShapePolygon = 10,
};

// itemFlags bits.
enum VKPageItemFlag : uint64_t {
  kVKPageItemNoFill = 1ull << 0,  // the fill is the None swatch
  kVKPageItemPolygonOrOval = 1ull << 3,
  kVKPageItemPictureContainer = 1ull << 4,
  kVKPageItemPictureUnplaced = 1ull << 5,  // with bit 4: the graphic is not placed
  kVKPageItemTextOnPath = 1ull << 20,
  // The frame answers for its placed graphic's XML content: an element that
  // tags the graphic names the frame.
  kVKPageItemXMLContentIsFrame = 1ull << 21,
  kVKPageItemVisible = 1ull << 9,
  kVKPageItemNonprinting = 1ull << 11,
  kVKPageItemOverprintFill = 1ull << 14,
  kVKPageItemOverprintStroke = 1ull << 15,
  kVKPageItemOverprintGap = 1ull << 16,
  kVKPageItemLocked = 1ull << 17,
  kVKPageItemLockState = 1ull << 18,
  kVKPageItemBoundsFromPath = 1ull << 24,
  kVKPageItemAnchored = 1ull << 26,  // anchored in the text of a story
  kVKPageItemUseMasterGrid = 1ull << 28,
  kVKPageItemMasterItem = 1ull << 30,  // an item of a master spread
  kVKPageItemAllowOverrides = 1ull << 31,
  kVKPageItemOptionalPage = 1ull << 32,
  // An item of the PDF reader's layer for scanned page images.
  kVKPageItemOnOCRLayer = 1ull << 39,
};

// Bits of VKPageItemRec::flagByte.
enum VKPageItemFlagByte : uint8_t {
  // A text frame's column option: set unless the column object says 0.
  kVKPageItemColumnOptionFlag = 1u << 6,
};

// The transform the enclosing groups give an item inside a group.
struct VKGroupTransformRec {
  VKMatrix matrix = kVKZeroMatrix;
};

// The link of a text frame to its story and its neighbouring frames: one
// of an item's two text slots (VKItemTextSlot), its frame text or its text
// on a path. Frame ids of 0 mean none and are written as "n".
struct VKTextLinkRec {
  VKStoryRec *story = nullptr;  // borrowed; its first field is the story's Self
  VKPlatformRef platformText;
  VKRef<VKData> data;
  int32_t ParentStory = 0;  // as read
  int32_t values[3] = {};
  int32_t PreviousTextFrame = 0;
  int32_t NextTextFrame = 0;
  int32_t moreValues[2] = {};
  int32_t textStart = 0;  // the part of the story's text the frame shows
  int32_t textLength = 0;
};

// The link of an item's text on its path, with the path's own values: the
// id of its TextPath (0 for none) and the path options (alignment, text
// alignment, effect, flip, spacing).
struct VKTextPathLinkRec : VKTextLinkRec {
  int32_t textPathCount = 0;
  int32_t textValues[5] = {};
};

// One corner of a native reader's frame.
struct VKCornerRec {
  double radius = 0;
  uint32_t visible : 1 = 0;
  uint32_t inverted : 1 = 0;
  uint32_t shape : 4 = 0;
  uint32_t smooth : 1 = 0;
  uint32_t custom : 1 = 0;
  int32_t codes[2] = {};
  double firstPoint[2] = {};
  int32_t firstCodes[2] = {};
  double secondPoint[2] = {};
  int32_t secondCodes[2] = {};
  double size = 0;
};

// The grid of a text frame or a page.
struct VKPageItemGridRec {
  VKGridDataInformationRec grid;
  uint32_t gridFlags = 0;  // seven flags
  int32_t gridCode = 0;    // pages: the grid's starting point
  double gridValue = 0;
  int32_t gridLastCode = 0;
};

// Fields of a page item that only some readers fill (frame block, corners,
// further rectangles, buffers and members), made on first write.
struct VKPageItemExtrasRec {
  int32_t frameValues[4] = {};
  VKRect frameBounds;
  int32_t frameCodes[2] = {};
  int32_t moreFrameCodes[3] = {};
  VKRef<VKObject> frameMember;
  int32_t frameValue = 0;
  uint32_t frameFlags = 0;  // four flags
  int32_t frameLastValue = 0;
  double frameMeasure = 0;
  VKRef<VKObject> fourthMember;
  int32_t fourthValue = 0;
  VKRef<VKData> fourthBuffer;
  int32_t numericCodes[4] = {};
  double numericValues[4] = {};
  VKCornerRec corners[4];
  uint8_t cornerBytes[2] = {};
  int32_t cornerValues[5] = {};
  uint8_t cornerCodes[4] = {};
  int32_t cornerLastValue = 0;
  VKRef<VKData> buffers[4];
  double lastMeasures[2] = {};
  int32_t lastValues[4] = {};
  VKRef<VKObject> fifthMember;
  VKRef<VKData> fifthBuffer;
  VKRef<VKObject> lastMembers[4];
  VKRef<VKData> sixthBuffer;
  VKRect thirdRectangle;
  VKRect secondRectangle;
  void *pointers[2] = {};  // borrowed
};

// Values of the native readers' own records, with their further lists,
// buffers and members, that PDF items never fill.
struct VKPageItemNativeRec {
  int32_t nativeValue = 0;
  int16_t nativeShort = 0;
  int8_t nativeByte = 0;
  uint16_t nativeShorts[4] = {};
  int32_t nativeValues[7] = {};
  VKRef<VKObject> thirdMember;
  int32_t layoutValue = 0;
  int32_t trapValue = 0;
  int32_t contentValues[4] = {};
  int32_t contentValue = 0;
  int32_t exportValue = 0;
  int32_t listValues[3] = {};
  int32_t bufferValues[2] = {};
  VKRef<VKArray> secondList;
  VKRef<VKArray> thirdList;
  VKRef<VKArray> fourthList;  // the item's Label pairs (VKKeyValue)
  VKRef<VKArray> fifthList;
  VKRef<VKData> secondBuffer;
  VKRef<VKData> thirdBuffer;
  VKRef<VKObject> secondMember;
};

// The geometry of an item's gradient, which serves its fill and its stroke
// gradient; made when first written.
struct VKPageItemGradientRec {
  double gradientLength = 0;
  double gradientAngle = 0;
  double gradientStart[2] = {};
};

// Corners, stroke alignment, custom stroke style and arrowheads, which only
// some readers give; made when first written.
struct VKPageItemStrokeExtrasRec {
  double CornerRadius = 0;   // all four corners
  int32_t CornerOption = 0;  // all four corners
  int32_t StrokeAlignment = 0;
  int32_t StrokeCornerAdjustment = 0;
  int32_t strokeStyleID = 0;
  int32_t LeftLineEnd = 0;  // arrowhead ids
  int32_t RightLineEnd = 0;
  double lineEndScale = 0;
};

// Fields of a page item that few items fill, made on first write: a
// conversion holds tens of thousands of items, and most of them are left
// without these.
struct VKPageItemRareRec {
  // Pages and the frames of the native readers.
  VKRef<VKColumnData> columnData;
  VKRef<VKAnchoredObjectSetting> anchoredObjectSetting;  // made on demand
  VKRef<VKEPSText> epsText;
  VKRef<VKObjectExportOptions> objectExportOptions;  // made on demand
  VKRef<VKString> StoryTitle;                        // written "$ID/" when empty
  uint64_t moreFlags = 0;                            // 45 flags
  uint8_t flagByte = 0;                              // VKPageItemFlagByte bits
  // Values, members and buffers some readers keep (a guide's record is its
  // buffer).
  VKRef<VKObject> member;
  VKRef<VKData> buffer;
  int32_t values[2] = {};
  VKRef<VKObject> strings;  // the item's further strings
  // Pages.
  int32_t masterFittingMode = 0;  // how the master fits (1 ... 4; 3 scales)
  int32_t AppliedAlternateLayout = 0;
  int32_t spreadValues[2] = {};
  int32_t initialPage = 0;  // 1 on the pages of the initial page set-up
  int32_t LayoutRule = 0;
  int32_t SnapshotBlendingMode = 0;
  int32_t appliedTrapPresetID = 0;
  VKRef<VKString> appliedTrapPresetName;
  VKRef<VKData> pageBoxes;  // PDF pages: the six page boxes as read (VKRect each)
  // The first item of a state of a multi-state object or container: the
  // holder's class code (its container kind) and the id of the state it
  // belongs to, which the IDML writer takes as the group's state type
  // (0 for none) when it names the group and leaves out its layer and lock.
  int32_t containerClass = 0;
  int32_t stateID = 0;
  // Buttons and form fields: the number of the state shown (-1 for none),
  // the behaviour lists (VKBehaviorList) and the animation, whose timing is
  // the item's dynamic-target block.
  int32_t currentState = -1;
  // Multi-state objects, buttons and form fields: the state table
  // (VKObjectStateEntry elements, in the order the states were read) and
  // the index of the active state, through which VKAppliedStateItems finds
  // the state shown.
  VKRef<VKData> stateEntries;
  int32_t activeStateIndex = 0;
  int32_t thirdID = -1;  // -1 when none
  VKRef<VKArray> behaviorLists;
  VKRef<VKAnimationSetting> animationSetting;
  double textMeasures[2] = {};  // text on a path: its start and end brackets
  VKRef<VKArray> contentList;   // read after the item's other content
  VKRef<VKString> appliedObjectStyleName;
  VKRef<VKData> OverriddenPageItemProps;
};

struct VKPageItemRec {
  void *self = nullptr;  // the record itself (the IDML reader sets the item)
  int32_t Self = 0;
  int32_t value = 0;
  int32_t indexInSpread = 0;  // pages: position in the spread; others: their page's
  int32_t pageNumber = 0;
  int32_t ownerID = 0;    // -1 (none) after initialisation
  int32_t itemKind = 0;   // a VKPageItemKind
  int32_t shapeCode = 0;  // a VKPageItemShape
  int32_t ContentType = 0;
  int32_t secondID = 0;   // -1 after initialisation
  int32_t classCode = 0;  // a VKPageItemClass
  VKRect geometricBounds;
  double placement[4] = {};  // the last two are the horizontal and vertical scale
  VKMatrix ItemTransform = kVKZeroMatrix;
  VKRect visibleBounds;
  VKRef<VKShape> pathShape;  // PathGeometry
  VKRect PathBoundingBox;
  VKRect rectangle;
  int32_t ItemLayer = 0;      // id of the item's VKDocLayer
  int32_t AppliedMaster = 0;  // id of the applied master spread
  VKPoint points[2];
  VKSpread *parentSpread = nullptr;     // borrowed
  VKSpreadLayer *parentList = nullptr;  // borrowed: the list that holds the item
  VKPageItem *page = nullptr;           // borrowed: the page the item stands on
  VKSectionRec *section = nullptr;      // borrowed: a page's section
  int32_t spreadID = 0;                 // Self of the item's spread
  int32_t spreadLayerID = 0;            // own id of its spread layer
  uint64_t itemFlags = 0;               // VKPageItemFlag bits (41 used)
  VKLazyPart<VKTextWrapRec> textWrap;
  VKLazyPart<VKContourRec> contour;
  // Page transforms, margins, inner transforms and the baseline frame grid,
  // shared with the items made alike until the item changes one of them.
  VKSharedPart<VKPageItemSetupRec> setup;
  VKLazyPart<VKPageItemGridRec> gridData;  // made when read from a file
  // The link of a text frame to its story, made when first written: most
  // items are no text frames.
  VKLazyPart<VKTextLinkRec> storyLink;
  // The link of the item's text on its path and the path's values, made
  // when first written.
  VKLazyPart<VKTextPathLinkRec> secondTextLink;
  // The document's text frame options as the item was made, shared by the
  // items that keep them; text frames that change them get their own.
  VKSharedPart<VKTextFramePreferenceRec> textFramePreferences;
  VKRef<VKPicBox> graphicContent;
  VKRef<VKLinkFileInfo> link;
  VKRect contentBounds;
  int32_t AppliedObjectStyle = 0;
  int32_t secondValue = 0;
  // Attribute values under their attribute ids. The graphic fields below are
  // written into it; attributes without a field of their own live only here.
  VKRef<VKBinaryDict> attributes;

  // Graphic fields.
  int32_t FillColor = 0;  // swatch id
  int32_t StrokeColor = 0;
  double FillTint = 0;
  double fillPercent = 0;  // 100 after initialisation
  double StrokeWeight = 0;
  double StrokeTint = 0;
  double strokePercent = 0;  // 100 after initialisation
  int32_t StrokeType = 0;
  int32_t EndCap = 0;
  int32_t EndJoin = 0;
  int32_t GapColor = 0;
  double GapTint = 0;
  double gapPercent = 0;  // 100 after initialisation
  VKLazyPart<VKPageItemStrokeExtrasRec> strokeExtras;
  VKLazyPart<VKPageItemGradientRec> gradient;
  VKRef<VKDashes> dashes;  // StrokeDashAndGap; null without dashes

  VKRef<VKArray> OverrideList;              // VKMasterOverrides
  int32_t HorizontalLayoutConstraints = 0;  // 2 after initialisation
  int32_t VerticalLayoutConstraints = 0;
  VKRef<VKString> Name;
  VKRef<VKString> label;
  VKRef<VKArray> childItems;    // VKPageItems the item contains; null when none
  VKRef<VKArray> groupMembers;  // the VKPageItems of a group; null when none
  VKLazyPart<VKDynamicTargetRec> dynamicTarget;
  // Values, lists and buffers only the native readers keep (InDesign items,
  // QuarkXPress pages).
  VKLazyPart<VKPageItemNativeRec> native;
  // The frame block, corners and further buffers and members of the native
  // readers, which PDF items never fill.
  VKLazyPart<VKPageItemExtrasRec> extras;
  int32_t lastValue = 0;
  uint32_t blendUsage = 0;  // VKItemBlendUsage bits, set by the usage scan

  // Set by post-processing.
  VKPageItem *parentItem = nullptr;  // borrowed: the group or container that holds the item
  VKLazyPart<VKGroupTransformRec> groupTransform;  // children of groups only
  int32_t groupDepth = 0;                          // group nesting level
  int32_t anchoringDepth = 0;                      // 0 unless anchored in text

  // The states of a multi-state object, button or form field
  // (VKAppearanceHierarchyNodeData, each holding the VKArray of its items).
  VKRef<VKArray> objectStates;
  VKRef<VKArray> anchoredItems;  // VKPageItems anchored to this item
  // Fields few items fill: pages' settings, the state and behaviours of
  // buttons, form fields and states, and values only some readers keep.
  VKLazyPart<VKPageItemRareRec> rare;
};

// The id by which neighbouring frames of a chain name this item's text link:
// its text path's id when the link is the item's text-on-path link, which is
// written as a TextPath of that id inside the item, else the item's own id.
inline int32_t VKTextLinkTargetID(const VKPageItemRec &record, const VKTextLinkRec &link) {
  const VKTextPathLinkRec &path = record.secondTextLink.read();
  return &link == &path && path.textPathCount > 0 ? path.textPathCount : record.Self;
}

// True for an item whose text runs on its path and names its story.
inline bool VKHasTextOnPath(const VKPageItemRec &record) {
  return (record.itemFlags & kVKPageItemTextOnPath) != 0 &&
         record.secondTextLink.read().ParentStory != 0;
}

// The link of the text the item shows: its text-on-path link when its text
// runs on its path, else its frame's story link.
inline VKTextLinkRec &VKShownTextLink(VKPageItemRec &record) {
  if (record.secondTextLink.read().textPathCount > 0 ||
      (record.itemFlags & kVKPageItemTextOnPath) != 0)
    return record.secondTextLink.get();
  return record.storyLink.get();
}

// The items of the state a multi-state object, button or form field shows,
// or null when it shows none. The state table is scanned from its last
// entry to its first; the first entry that names a state of the item's
// state list and is either flagged applied or has the active state index
// chooses that state.
VKArray *VKAppliedStateItems(const VKPageItemRec &record);
// True for an item shown through its states: it has a state list and a
// state table.
inline bool VKHasObjectStates(const VKPageItemRec &record) {
  return record.objectStates && record.objectStates->count() > 0 && record.rare.read().stateEntries;
}

// The behaviours of the item that the event triggers (a VKArray of
// VKBehaviorListData), with the event's list made when the item has none.
VKArray *VKBehaviorsForEvent(VKPageItemRec *record, int32_t event);

// What the page views keep about an item while they draw it.
struct VKItemDrawingState {
  VKItemDrawCache drawCache;
  VKItemAppearance appearance;
};

class VKPageItem : public VKObject {
 private:
  // Sits in the 32-bit slot the object header leaves free, so that the item
  // fits the allocator's next smaller size: documents hold items by the ten
  // thousand. 0 none kept, 1 closed kind, -1 open kind (see
  // setScannedStroke).
  int8_t keptStrokeKind_ = 0;

 public:
  // The item belongs to the document whose record is given (borrowed).
  explicit VKPageItem(VKDocumentDataRec *document);

  VKDocumentDataRec *document;
  VKPageItemRec record;

  // The drawing state is made when first asked for: only the page views and
  // the facades over them use it, so a conversion never pays for it.
  // Reading through a const item makes it too: it is the item's own cache,
  // not part of what the item holds.
  VKItemDrawCache &drawCache() { return drawingState().drawCache; }
  VKItemAppearance &appearance() { return drawingState().appearance; }
  const VKItemDrawCache &drawCache() const { return drawingState().drawCache; }
  const VKItemAppearance &appearance() const { return drawingState().appearance; }
  bool hasDrawingState() const { return drawing_ != nullptr; }
  // Lets the drawing state go, for an item whose views are gone and that
  // nothing draws again soon; it is made again, from the stroke values the
  // item keeps, when next asked for.
  void releaseDrawingState() { drawing_.reset(); }
  // The drawing state when made, else null: for readers to whom a state not
  // yet made is the cleared one.
  const VKItemDrawCache *drawCacheIfMade() const {
    return drawing_ ? &drawing_->drawCache : nullptr;
  }
  const VKItemAppearance *appearanceIfMade() const {
    return drawing_ ? &drawing_->appearance : nullptr;
  }

  // How many items have made their drawing state in this process.
  static int64_t drawingStatesMade();

  // Stroke values that readers and the usage scan learn before any view
  // draws the item. They go into the stroke state when it exists, and are
  // kept for a state made later (first, or again after a release).
  void setStrokeMiterLimit(double miterLimit);
  // The usage scan's stroke weight and whether the item's kind closes.
  void setScannedStroke(double weight, bool closedKind);

 protected:
  ~VKPageItem() override;

 private:
  VKItemDrawingState &drawingState() const {
    if (!drawing_) makeDrawingState();
    return *drawing_;
  }
  void makeDrawingState() const;

  mutable std::unique_ptr<VKItemDrawingState> drawing_;
  // Kept stroke values (see setStrokeMiterLimit).
  double keptMiterLimit_ = kVKStrokeDefaultMiterLimit;
  double keptStrokeWeight_ = 0;
};
