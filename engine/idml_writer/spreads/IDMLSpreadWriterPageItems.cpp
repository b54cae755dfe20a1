/*
 * Writes page items as IDML elements and plans their images. writePageItem sends groups, pictures
 * and form fields to their own writers and writes frames itself: name, attributes, Properties,
 * settings, then children, link and picture, each child going through writePageItem again.
 * writePageItemAttributes emits attributes in an order chosen by target version and keeps runs of
 * them as bytes, keyed by the values they depend on, so that equal items repeat them.
 * planPageItemImages makes the same walk without output, so a change to which items are written
 * belongs in both. Kept bytes and depth are members shared by the calls.
 */
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/export/VKImageEncodingPool.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/numbers/VKHashMix.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/graphics/IDMLGraphicWriter.h"
#include "engine/idml_writer/graphics/IDMLSwatchWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/package/IDMLDesignmapWriter.h"
#include "engine/idml_writer/spreads/IDMLFrameSettingWriter.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/idml_writer/styles/IDMLStyleWriter.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDashes.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKGuide.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPageItemAttributes.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/enumerations/VKEnumNormalizers.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/text/VKAnchoredItems.h"
#include "engine/model/text/VKStory.h"

namespace {

constexpr int32_t kContentTypeText = 2;
constexpr int32_t kLateExportOptionsVersion = vkInDesignVersion::kVersion15;
constexpr int32_t kFootnoteOptionsVersion = vkInDesignVersion::kVersion12;
constexpr int32_t kEndnoteFrameVersion = 13;  // of the document's version text
constexpr int32_t kMaxPageItemNesting = 64;

// Kinds of page items the dispatch tells apart.
constexpr int32_t kKindsWithoutElement[] = {611, 11365, kVKPageItemClassGuide, 35892};
// A class code that is in none of these lists and is not the group's goes to writeFormField, and
// planPageItemImages leaves it out. A new frame class therefore has to be added here to get a
// frame element.
constexpr int32_t kFrameKinds[] = {9473, kVKPageItemClassFrame, kVKPageItemClassEPSText, 26169};
constexpr int32_t kGraphicKinds[] = {83969, 85761, 139528};

// Item flags read here beyond the model's named ones.
constexpr uint64_t kPictureHidden = 1ull << 5;
// These bits lie above bit 31, so the ull suffix is needed: shifting a plain int that far is
// undefined.
constexpr uint64_t kIncludeGraphicProxies = 1ull << 33;
constexpr uint64_t kIncludeAllResources = 1ull << 34;
constexpr uint64_t kPictureReplaced = 1ull << 37;

// The order of the entries is the attribute order for older targets, and other code counts on it.
// makeAttributeOrder loops from kSelf to kItemTransform, so these two must stay first and last.
// colorPart gets its part number by subtraction, so FillColor, FillTint and OverprintFill must
// stay adjacent, as must the three gap entries and StrokeColor with StrokeTint; OverprintStroke
// stands apart and is handled by itself.
enum ItemAttribute {
  kSelf,
  kParentStory,
  kPreviousTextFrame,
  kNextTextFrame,
  kContentType,
  kStoryTitle,
  kLinkResourceId,
  kInterfaceChangeCounts,
  kOverriddenPageItemProps,
  kAllowOverrides,
  kHorizontalLayoutConstraints,
  kVerticalLayoutConstraints,
  kFillColor,
  kFillTint,
  kOverprintFill,
  kCornerRadius,
  kStrokeWeight,
  kMiterLimit,
  kEndCap,
  kEndJoin,
  kStrokeType,
  kStrokeCornerAdjustment,
  kStrokeDashAndGap,
  kLeftLineEnd,
  kRightLineEnd,
  kStrokeColor,
  kStrokeTint,
  kGradientFillStart,
  kGradientFillLength,
  kGradientFillAngle,
  kGradientStrokeStart,
  kGradientStrokeLength,
  kGradientStrokeAngle,
  kOverprintStroke,
  kGapColor,
  kGapTint,
  kOverprintGap,
  kStrokeAlignment,
  kNonprinting,
  kItemLayer,
  kLocked,
  kLocalDisplaySetting,
  kGradientFillHiliteLength,
  kGradientFillHiliteAngle,
  kGradientStrokeHiliteLength,
  kGradientStrokeHiliteAngle,
  kAppliedObjectStyle,
  kCornerOption,
  kVisible,
  kName,
  kTopLeftCornerOption,
  kTopRightCornerOption,
  kBottomLeftCornerOption,
  kBottomRightCornerOption,
  kTopLeftCornerRadius,
  kTopRightCornerRadius,
  kBottomLeftCornerRadius,
  kBottomRightCornerRadius,
  kArrowHeadAlignment,
  kLeftArrowHeadScale,
  kRightArrowHeadScale,
  kItemTransform,
};

// The attributes that follow AllowOverrides from target 13.1 on.
constexpr ItemAttribute kMovedUp[] = {
    kVisible,
    kName,
    kTopLeftCornerOption,
    kTopRightCornerOption,
    kBottomLeftCornerOption,
    kBottomRightCornerOption,
    kTopLeftCornerRadius,
    kTopRightCornerRadius,
    kBottomLeftCornerRadius,
    kBottomRightCornerRadius,
};

bool contains(const ItemAttribute *list, size_t count, ItemAttribute attribute) {
  for (size_t index = 0; index < count; ++index) {
    if (list[index] == attribute) return true;
  }
  return false;
}

// The attribute order of a target version: the order of attributes below
// 13.1, with the corner group moved up from 13.1 and the interface change
// counts moved to the end from 15.0.
std::vector<ItemAttribute> makeAttributeOrder(bool moveUp, bool countsLast) {
  std::vector<ItemAttribute> order;
  for (int attribute = kSelf; attribute <= kItemTransform; ++attribute) {
    const auto current = static_cast<ItemAttribute>(attribute);
    // An attribute of the moved group is skipped at its old place because it is inserted after
    // AllowOverrides below; without the skip it would be written twice, which is not well-formed
    // XML.
    if (moveUp && contains(kMovedUp, std::size(kMovedUp), current)) continue;
    if (countsLast && current == kInterfaceChangeCounts) continue;
    order.push_back(current);
    if (moveUp && current == kAllowOverrides) {
      order.insert(order.end(), std::begin(kMovedUp), std::end(kMovedUp));
    }
  }
  if (countsLast) order.push_back(kInterfaceChangeCounts);
  return order;
}

// The order for the target version; the four orders are made once.
const std::vector<ItemAttribute> &attributeOrder(int32_t targetVersion) {
  // A local static is made on the first call and then shared. The list order must match the index
  // computed at the end: moveUp counts 2 and countsLast 1, so a target with both takes entry 3,
  // made with (true, true).
  static const std::vector<ItemAttribute> kOrders[] = {
      makeAttributeOrder(false, false), makeAttributeOrder(false, true),
      makeAttributeOrder(true, false), makeAttributeOrder(true, true)};
  const bool moveUp = targetVersion >= kMovedAttributesVersion;
  const bool countsLast = targetVersion >= kLateExportOptionsVersion;
  return kOrders[(moveUp ? 2 : 0) + (countsLast ? 1 : 0)];
}

// Attributes written from the item's attribute dictionary alone (and the
// document's swatches and stroke styles, which do not change while a
// spread is written), or written the same for every item.
constexpr bool readsAttributesAlone(ItemAttribute attribute) {
  // An attribute may be listed here only if its output does not depend on the item's record,
  // because kept bytes are repeated for other items with equal dictionary values. An attribute
  // that is not listed falls to false and is written afresh unless keptWithItem allows it, so
  // leaving one out costs time and not correctness.
  switch (attribute) {
    case kFillColor:
    case kFillTint:
    case kOverprintFill:
    case kCornerRadius:
    case kStrokeWeight:
    case kMiterLimit:
    case kEndCap:
    case kEndJoin:
    case kStrokeType:
    case kStrokeCornerAdjustment:
    case kStrokeDashAndGap:
    case kLeftLineEnd:
    case kRightLineEnd:
    case kStrokeColor:
    case kStrokeTint:
    case kGradientFillStart:
    case kGradientFillLength:
    case kGradientFillAngle:
    case kGradientStrokeStart:
    case kGradientStrokeLength:
    case kGradientStrokeAngle:
    case kOverprintStroke:
    case kGapColor:
    case kGapTint:
    case kOverprintGap:
    case kStrokeAlignment:
    case kNonprinting:
    case kLocalDisplaySetting:
    case kGradientFillHiliteLength:
    case kGradientFillHiliteAngle:
    case kGradientStrokeHiliteLength:
    case kGradientStrokeHiliteAngle:
    case kCornerOption:
    case kTopLeftCornerOption:
    case kTopRightCornerOption:
    case kBottomLeftCornerOption:
    case kBottomRightCornerOption:
    case kTopLeftCornerRadius:
    case kTopRightCornerRadius:
    case kBottomLeftCornerRadius:
    case kBottomRightCornerRadius:
    case kArrowHeadAlignment:
    case kLeftArrowHeadScale:
    case kRightArrowHeadScale:
      return true;
    default:
      return false;
  }
}

// Bits of KeptItemValues::flags: what decides whether the record's own
// attributes write anything, and the switches and layout constraints they
// write.
constexpr uint32_t kKeptTextFrame = 1u << 0;
// No attribute is held back for this flag. It is in the key because an item with EPS text writes
// no ContentType, and its run must not be repeated for an item that does.
constexpr uint32_t kKeptEPSText = 1u << 1;
// The next four flags tell that the item writes something of its own that the key does not carry,
// which keeps that attribute out of a run.
constexpr uint32_t kKeptStoryTitle = 1u << 2;
constexpr uint32_t kKeptLinkResource = 1u << 3;
constexpr uint32_t kKeptOverriddenProps = 1u << 4;
constexpr uint32_t kKeptName = 1u << 5;
constexpr uint32_t kKeptAllowOverrides = 1u << 6;
constexpr uint32_t kKeptVisible = 1u << 7;
constexpr uint32_t kKeptLocked = 1u << 8;
// The two fields take bits 9 to 11 and 12 to 14, above the nine single flags. A horizontal value
// of 5 is stored as 5 shifted by 9, which is 2560.
constexpr int kKeptHorizontalShift = 9;  // three bits of layout constraints
constexpr int kKeptVerticalShift = 12;   // three bits of layout constraints

// Whether an attribute joins a kept run of an item with these flags: it is
// read from the dictionary alone, or from the record values of the key, or
// it writes nothing for such an item. Self (made unique when met again) and
// the item's own ids, texts and transform are written afresh.
constexpr bool keptWithItem(ItemAttribute attribute, uint32_t flags) {
  if (readsAttributesAlone(attribute)) return true;
  switch (attribute) {
    case kParentStory:
    case kPreviousTextFrame:
    case kNextTextFrame:
      return (flags & kKeptTextFrame) == 0;
    case kStoryTitle:
      return (flags & kKeptStoryTitle) == 0;
    case kLinkResourceId:
      return (flags & kKeptLinkResource) == 0;
    case kOverriddenPageItemProps:
      return (flags & kKeptOverriddenProps) == 0;
    case kName:
      return (flags & kKeptName) == 0;
    // What these write is constant or follows from the content type, layer, style and flags, which
    // are part of the key.
    case kContentType:
    case kInterfaceChangeCounts:
    case kAllowOverrides:
    case kHorizontalLayoutConstraints:
    case kVerticalLayoutConstraints:
    case kItemLayer:
    case kLocked:
    case kAppliedObjectStyle:
    case kVisible:
      return true;
    default:
      return false;
  }
}

// A set of item attributes, one bit each.
using ItemAttributeSet = uint64_t;
static_assert(kItemTransform < 64);

constexpr ItemAttributeSet attributeBit(ItemAttribute attribute) {
  // The 1 is widened first, since entries past 31 would shift a 32-bit int too far.
  return ItemAttributeSet{1} << attribute;
}

// keptWithItem as a set, made for an item at the cost of a few tests: the
// attributes that join for every item, and those that join where the item
// writes nothing for them.
ItemAttributeSet keptAttributes(uint32_t flags) {
  // With all five flags set, keptWithItem is true just for the attributes that join whatever the
  // item holds. That base set is worked out at compile time, and the tests below add the rest.
  static constexpr uint32_t kAllWritten =
      kKeptTextFrame | kKeptStoryTitle | kKeptLinkResource | kKeptOverriddenProps | kKeptName;
  static constexpr ItemAttributeSet kAlways = [] {
    ItemAttributeSet set = 0;
    for (int attribute = kSelf; attribute <= kItemTransform; ++attribute) {
      const auto current = static_cast<ItemAttribute>(attribute);
      if (keptWithItem(current, kAllWritten)) set |= attributeBit(current);
    }
    return set;
  }();
  ItemAttributeSet set = kAlways;
  // These tests repeat the flag cases of keptWithItem, so a new attribute that depends on a flag
  // has to be added in both places.
  if ((flags & kKeptTextFrame) == 0) {
    set |= attributeBit(kParentStory) | attributeBit(kPreviousTextFrame) |
           attributeBit(kNextTextFrame);
  }
  if ((flags & kKeptStoryTitle) == 0) set |= attributeBit(kStoryTitle);
  if ((flags & kKeptLinkResource) == 0) set |= attributeBit(kLinkResourceId);
  if ((flags & kKeptOverriddenProps) == 0) set |= attributeBit(kOverriddenPageItemProps);
  if ((flags & kKeptName) == 0) set |= attributeBit(kName);
  return set;
}

// Kept item attribute bytes stop growing past this; what was kept is
// dropped and made again as items need it.
constexpr size_t kMostKeptItemAttributeBytes = 16u << 20;

template <size_t N>
bool isOneOf(int32_t value, const int32_t (&list)[N]) {
  for (int32_t entry : list) {
    if (entry == value) return true;
  }
  return false;
}

// Where an item's outline lies when it has no path of its own.
VKRect itemBounds(const VKPageItemRec &record) {
  // A path's own bounding box comes first, then the rectangle, and geometricBounds only if the
  // rectangle is empty. The result may itself be empty, which callers test for.
  if (record.pathShape) return record.PathBoundingBox;
  return VKRectIsEmpty(&record.rectangle) ? record.geometricBounds : record.rectangle;
}

// Both conditions are needed. An item of the text frame kind with other content can still be named
// TextFrame by writePageItem, but it gets no ParentStory, no links to other frames and no text
// frame preferences.
bool isTextFrame(const VKPageItemRec &record) {
  return record.itemKind == kVKPageItemTextFrame && record.ContentType == kContentTypeText;
}

bool isEndnoteStory(const VKStoryRec *story) {
  return story != nullptr && (story->storyFlags & kVKStoryIsEndnoteStory) != 0;
}

}  // namespace

// Writes one item at the indent in depth and returns 0 for items it leaves out as well. depth is
// not set back afterwards, so a caller that writes several items sets it before each.
int32_t IDMLSpreadWriter::writePageItem(VKPageItem *item) {
  // Items nested deeper than any real document are left out, so a model
  // whose items contain themselves cannot exhaust the stack.
  if (item == nullptr || pageItemNesting >= kMaxPageItemNesting) return 0;
  // Counts in the constructor and back in the destructor, so each of the returns below leaves the
  // count right.
  struct NestingLevel {
    explicit NestingLevel(int32_t &nesting) : nesting(nesting) { ++nesting; }
    ~NestingLevel() { --nesting; }
    int32_t &nesting;
  } nestingLevel(pageItemNesting);
  VKPageItemRec &record = item->record;
  const int32_t kind = record.classCode;
  if (isOneOf(kind, kKindsWithoutElement)) return 0;
  if (kind == kVKPageItemClassGroup) return writeGroup(item);
  if (isOneOf(kind, kGraphicKinds)) return graphicWriter.writeGraphicClipAndProfile(&record);
  if (!isOneOf(kind, kFrameKinds)) return writeFormField(item);

  const VKRect bounds = itemBounds(record);
  // Without a path and with empty bounds the item has no outline to write, and its children go
  // with it. planPageItemImages makes the same test, so no image is planned for them.
  if (!record.pathShape && VKRectIsEmpty(&bounds)) return 0;

  // Story pointers are filled from the story ids where missing.
  if (record.storyLink.read().story == nullptr) {
    // The pointer that is found is stored in the record, not just used here:
    // writePageItemAttributes reads it for ParentStory, and the element name below depends on it.
    // A failed lookup leaves it null.
    VKStoryRec *found = storyRecordForID(record.storyLink.read().ParentStory);
    if (found != nullptr) record.storyLink->story = found;
  }
  if (record.secondTextLink.read().story == nullptr) {
    VKStoryRec *found = storyRecordForID(record.secondTextLink.read().ParentStory);
    if (found != nullptr) record.secondTextLink->story = found;
  }
  const VKEPSText *eps = record.rare.read().epsText.get();
  const VKEPSTextRec *epsText = eps != nullptr ? &eps->record : nullptr;
  const char *elementName = "Polygon";
  if (epsText != nullptr) {
    elementName = "EPSText";
  } else if (record.itemKind == kVKPageItemTextFrame ||
             record.secondTextLink.read().textPathCount > 0) {
    // An item with a text path but no text content is named Polygon whatever its shape, because
    // this branch comes before the tests of the shape.
    if (record.secondTextLink.read().textPathCount > 0 && record.ContentType != kContentTypeText) {
      elementName = "Polygon";
    } else {
      elementName = "TextFrame";
      const VKString *version = documentData ? documentData->domVersion : nullptr;
      // A version text of 12.1 is below 13 and keeps TextFrame even for an endnote story. A
      // missing document or version does not count as old; text without a number reads as 0 and
      // does.
      const bool oldVersion = version != nullptr && version->cString() != nullptr &&
                              std::atof(version->cString()) < kEndnoteFrameVersion;
      if (!oldVersion && (isEndnoteStory(record.storyLink.read().story) ||
                          isEndnoteStory(record.secondTextLink.read().story))) {
        elementName = "EndnoteTextFrame";
      }
    }
  } else if (record.shapeCode >= kVKPageItemShapeLine && record.shapeCode <= 4) {
    elementName = "GraphicLine";
  } else if ((record.itemFlags & kVKPageItemPolygonOrOval) == 0) {
    elementName = "Rectangle";
  } else if (record.shapeCode == kVKPageItemShapeOval) {
    elementName = "Oval";
  }

  const VKStyle *style = appliedObjectStyle(record);
  const int32_t level = depth;
  indent(level);
  beginElement(elementName);
  writePageItemAttributes(item);

  indent(level + 1);
  beginProperties();
  depth = level + 2;
  // EPS text gets a bounding box where other items get a PathGeometry; with empty bounds it gets
  // neither.
  if (epsText != nullptr && !VKRectIsEmpty(&bounds)) {
    indent(level + 2);
    writeRectElement("PathBoundingBox", bounds);
    if (epsText->data) {
      indent(level + 2);
      writeBase64Data("EPSTextData", epsText->data->bytes(), epsText->data->length(), true);
      indent(level + 2);
      beginElement("EPSTextAttributeBounds");
      writeNumberAttribute("Top", epsText->values[0]);
      writeNumberAttribute("Left", epsText->values[1]);
      writeNumberAttribute("Bottom", epsText->values[2]);
      writeNumberAttribute("Right", epsText->values[3]);
      closeTag(true);
    }
  } else if (epsText == nullptr) {
    // The path may be null here. The bounds are then non-empty, because the early return above
    // removed items that have neither.
    frameWriter.writePathGeometry("PathGeometry", record.pathShape.get(), &bounds);
  }
  // The item's Label, inside these Properties. Written as the label alone:
  // the MathML swatch that a document's instance list adds from 20.0 is no
  // property of a page item in the schemas.
  depth = level + 1;
  writeLabel(record.native.read().fourthList.get(), false);
  indent(level + 1);
  endProperties();

  const int32_t childLevel = level + 1;
  const VKStoryRec *pathStory = record.secondTextLink.read().story;
  // textPathCount serves as the test and as the Self id of the TextPath, so 0 means that there is
  // none. A text path without a story is left out.
  if (record.secondTextLink.read().textPathCount > 0 && pathStory != nullptr) {
    indent(childLevel);
    beginElement("TextPath");
    writeObjectRefAttribute("Self", record.secondTextLink.read().textPathCount);
    writeObjectRefAttribute("ParentStory", pathStory->Self);
    writeEnumAttribute("PathAlignment", vkIDMLEnumTable::kPathTypeAlignments,
                       record.secondTextLink.read().textValues[0]);
    writeEnumAttribute("TextAlignment", vkIDMLEnumTable::kTextTypeAlignments,
                       record.secondTextLink.read().textValues[1]);
    writeEnumAttribute("PathEffect", vkIDMLEnumTable::kTextPathEffects,
                       record.secondTextLink.read().textValues[2]);
    writeEnumAttribute("FlipPathEffect", vkIDMLEnumTable::kFlipValues,
                       record.secondTextLink.read().textValues[3]);
    writeIntAttribute("PathSpacing", record.secondTextLink.read().textValues[4]);
    writeNumberAttribute("StartBracket", record.rare.read().textMeasures[0]);
    writeNumberAttribute("EndBracket", record.rare.read().textMeasures[1]);
    const int32_t previous = record.secondTextLink.read().PreviousTextFrame;
    const int32_t next = record.secondTextLink.read().NextTextFrame;
    writeAttribute("PreviousTextFrame", previous != 0 ? makeObjectRef(previous, "u") : "n");
    writeAttribute("NextTextFrame", next != 0 ? makeObjectRef(next, "u") : "n");
    closeTag(true);
  }

  // The order of the elements depends on the target: from the late version on this block stands
  // before the transparency, below it after the frame fitting. Both calls leave out EPS text, and
  // their version ranges do not overlap, so the block is written at most once.
  auto writeExportSettings = [&](bool withTagMap) {
    depth = childLevel;
    if (withTagMap && style != nullptr) styleWriter.writeObjectStyleExportTagMap(style);
    depth = childLevel;
    styleWriter.writeObjectExportOption(record.rare.read().objectExportOptions.get());
    depth = childLevel;
    writeAnimationSetting(record.rare.read().animationSetting.get());
  };
  if (targetVersion >= kLateExportOptionsVersion && epsText == nullptr) writeExportSettings(true);

  depth = childLevel;
  // With true, the item starts from its style's transparency even when the style's flag for it is
  // off; groups pass false.
  writeItemTransparency(record, style, true);

  const VKTextFrameOptions *styleFrameOptions =
      style ? static_cast<const VKTextFrameOptions *>(
                  style->record.objectStyle.textFrameOptions.get())
            : nullptr;
  // Goes by isTextFrame and not by the element name, so a TextFrame element without text content
  // skips these settings.
  if (isTextFrame(record)) {
    depth = childLevel;
    writeTextFramePreference(record.textFramePreferences.read(), record.AppliedObjectStyle);
    depth = childLevel;
    frameWriter.writeBaselineFrameGridOption(&record.setup.read().baselineFrameGrid);
    if (targetVersion >= kFootnoteOptionsVersion) {
      depth = childLevel;
      frameWriter.writeFootnoteOptionsObject(
          &record.textFramePreferences.read(),
          styleFrameOptions ? &styleFrameOptions->record : nullptr);
    }
  }
  depth = childLevel;
  writeItemAnchoredSetting(record, style);
  // An item without wrap or contour of its own takes those of its object
  // style when the style sets them.
  depth = childLevel;
  frameWriter.writeTextWrapPreference(&record, inheritedTextWrap(record, style),
                                      inheritedContour(record, style));

  // Graphic lines carry no InCopy export option in IDML.
  const bool takesInCopyOption = std::strcmp(elementName, "Rectangle") == 0 ||
                                 std::strcmp(elementName, "Oval") == 0 ||
                                 std::strcmp(elementName, "Polygon") == 0;
  // Needs a document with assignments. The element name decides the rest, so text frames, endnote
  // frames, lines and EPS text are left out.
  if (documentData != nullptr && documentData->assignments != nullptr && takesInCopyOption) {
    indent(childLevel);
    beginElement("InCopyExportOption");
    writeBoolAttribute("IncludeGraphicProxies", (record.itemFlags & kIncludeGraphicProxies) != 0);
    writeBoolAttribute("IncludeAllResources", (record.itemFlags & kIncludeAllResources) != 0);
    closeTag(true);
  }
  depth = childLevel;
  frameWriter.writeFrameFittingOption(record.attributes.get(), item);
  if (targetVersion >= kIDMLVersionLowest && targetVersion < kLateExportOptionsVersion &&
      epsText == nullptr) {
    writeExportSettings(targetVersion >= kExportTagMapVersion);
  }

  if (const VKArray *children = record.childItems.get()) {
    for (int64_t index = 0; index < children->count(); ++index) {
      depth = childLevel;
      writePageItem(static_cast<VKPageItem *>(children->objectAtIndex(index)));
    }
  }
  if (record.link && record.link->record.linkKind != 0) {
    depth = childLevel;
    graphicWriter.writeLink(record.link.get(), nullptr, nullptr, nullptr);
  }
  // The picture comes last and needs its container flag on and both other flags off;
  // planPageItemImages repeats this test so that plan and output agree.
  if ((record.itemFlags & kVKPageItemPictureContainer) != 0 &&
      (record.itemFlags & (kPictureHidden | kPictureReplaced)) == 0) {
    depth = childLevel;
    graphicWriter.writeGraphicClipAndProfile(&record);
  }
  indent(level);
  endElement(elementName);
  return 0;
}

// Adds images in the order in which writePageItem reaches them, children before the item's own
// picture. It must leave out what writePageItem leaves out, hence the same class lists, the same
// nesting limit and the same test for an empty outline.
void IDMLSpreadWriter::planPageItemImages(VKPageItem *item, std::vector<VKPlannedImage> *plan,
                                          int32_t nesting) {
  // The walk of writePageItem and writeGroup, without writing.
  if (item == nullptr || nesting >= kMaxPageItemNesting) return;
  const VKPageItemRec &record = item->record;
  const int32_t kind = record.classCode;
  if (isOneOf(kind, kKindsWithoutElement)) return;
  if (kind == kVKPageItemClassGroup) {
    if (const VKArray *members = record.groupMembers.get()) {
      for (int64_t index = 0; index < members->count(); ++index) {
        planPageItemImages(static_cast<VKPageItem *>(members->objectAtIndex(index)), plan,
                           nesting + 1);
      }
    }
    return;
  }
  if (isOneOf(kind, kGraphicKinds)) return graphicWriter.planPictureImage(&record, plan);
  if (!isOneOf(kind, kFrameKinds)) return;
  const VKRect bounds = itemBounds(record);
  if (!record.pathShape && VKRectIsEmpty(&bounds)) return;
  if (const VKArray *children = record.childItems.get()) {
    for (int64_t index = 0; index < children->count(); ++index) {
      planPageItemImages(static_cast<VKPageItem *>(children->objectAtIndex(index)), plan,
                         nesting + 1);
    }
  }
  if ((record.itemFlags & kVKPageItemPictureContainer) != 0 &&
      (record.itemFlags & (kPictureHidden | kPictureReplaced)) == 0) {
    graphicWriter.planPictureImage(&record, plan);
  }
}

// Fills in and ends the start tag that writePageItem has opened. The lambda writeItemAttribute
// writes one attribute, the order list says which comes next, and the loop at the end joins
// neighbours into runs that can be repeated from kept bytes.
int32_t IDMLSpreadWriter::writePageItemAttributes(VKPageItem *item) {
  VKPageItemRec &record = item->record;
  const VKBinaryDict *attributes = record.attributes.get();
  const bool hasEPSText = static_cast<bool>(record.rare.read().epsText);
  const bool textFrame = isTextFrame(record);
  // Tells whether the dictionary holds the attribute at all, which differs from holding 0: an
  // absent one is left out by the two helpers below, a stored 0 is written.
  auto valueOf = [&](int32_t id, double *number) {
    return VKGetAttribute(attributes, id, number) != nullptr;
  };
  auto numberIfPresent = [&](const char *name, int32_t id) {
    double number = 0;
    if (valueOf(id, &number)) writeNumberAttribute(name, number);
  };
  auto enumIfPresent = [&](const char *name, int32_t table, int32_t id) {
    double number = 0;
    if (valueOf(id, &number)) writeEnumAttribute(name, table, static_cast<int32_t>(number));
  };
  // A colour with its tint and overprint (part 0, 1, 2): the tint is -1
  // without a colour, the overprint only for a colour that is not None.
  struct ColorNames {
    const char *color;
    const char *tint;
    const char *overprint;
  };
  static constexpr ColorNames kFillNames{"FillColor", "FillTint", "OverprintFill"};
  static constexpr ColorNames kStrokeNames{"StrokeColor", "StrokeTint", "OverprintStroke"};
  static constexpr ColorNames kGapNames{"GapColor", "GapTint", "OverprintGap"};
  auto colorPart = [&](int part, const ColorNames &names, int32_t colorID, int32_t tintID,
                       int32_t overprintID) {
    double color = 0;
    const bool hasColor = valueOf(colorID, &color);
    const auto swatch = static_cast<int32_t>(color);
    // Done one part at a time because the order list decides when each is written; OverprintStroke
    // comes well after StrokeTint. Each part looks the colour up again, so it does not depend on
    // an earlier call.
    if (part == 0) {
      if (hasColor) writeAttribute(names.color, swatchWriter.keptColorReferenceName(swatch));
    } else if (part == 1) {
      double tint = -1;
      // The tint is written in any case: -1 without a colour or without a stored tint, so a tint
      // stored without its colour is not shown.
      if (!hasColor || !valueOf(tintID, &tint)) tint = -1;
      writeNumberAttribute(names.tint, tint);
    } else if (hasColor && (documentData == nullptr || swatch != documentData->noneSwatchID)) {
      double overprint = 0;
      if (valueOf(overprintID, &overprint)) writeBoolAttribute(names.overprint, overprint != 0);
    }
  };
  const VKStoryRec *story = record.storyLink.read().story;

  // Called for single attributes and inside recordings. An attribute that joins a run may depend
  // on nothing but the dictionary, the key's values and what stays the same while a spread is
  // written.
  auto writeItemAttribute = [&](ItemAttribute attribute) {
    switch (attribute) {
      case kSelf:
        writeObjectRefAttribute("Self", record.Self);
        break;
      case kParentStory:
        // Without a story ParentStory is left out, while the links to the neighbouring frames are
        // still written, as n when there is none.
        if (textFrame && story != nullptr) writeObjectRefAttribute("ParentStory", story->Self);
        break;
      case kPreviousTextFrame:
      case kNextTextFrame:
        if (textFrame) {
          const bool previous = attribute == kPreviousTextFrame;
          const int32_t frame = previous ? record.storyLink.read().PreviousTextFrame
                                         : record.storyLink.read().NextTextFrame;
          writeAttribute(previous ? "PreviousTextFrame" : "NextTextFrame",
                         frame != 0 ? makeObjectRef(frame, "u") : "n");
        }
        break;
      case kContentType:
        if (!hasEPSText)
          writeEnumAttribute("ContentType", vkIDMLEnumTable::kContentType, record.ContentType);
        break;
      case kStoryTitle: {
        VKString *storyTitle = record.rare.read().StoryTitle.get();
        if (!hasEPSText && storyTitle != nullptr) {
          // Escaped, so that a title with quotes or markup characters keeps
          // the part well-formed.
          const std::string title = VKEscapeIDMLString(storyTitle, kVKEscapeSet11);
          writeAttribute("StoryTitle", title.empty() ? "$ID/" : title);
        }
        break;
      }
      case kLinkResourceId:
        if (int32_t resource = linkResourceIdForItem(record.Self)) {
          writeIntAttribute("LinkResourceId", resource);
        }
        break;
      case kInterfaceChangeCounts:
        // Three empty attributes, written at once.
        output.writeMarkup(
            " ParentInterfaceChangeCount=\"\" TargetInterfaceChangeCount=\"\""
            " LastUpdatedInterfaceChangeCount=\"\"");
        break;
      case kOverriddenPageItemProps:
        writeAttribute("OverriddenPageItemProps", overriddenPropsText(record));
        break;
      case kAllowOverrides:
        writeBoolAttribute("AllowOverrides", (record.itemFlags & kVKPageItemAllowOverrides) != 0);
        break;
      case kHorizontalLayoutConstraints:
        // The names of the full page-item list, which every page-item
        // element shares under the same indices.
        writeAttribute(VKIDMLSchemaName(kVKPageItemAttributeKind, 28),
                       frameWriter.layoutConstraintsText(record.HorizontalLayoutConstraints));
        break;
      case kVerticalLayoutConstraints:
        writeAttribute(VKIDMLSchemaName(kVKPageItemAttributeKind, 29),
                       frameWriter.layoutConstraintsText(record.VerticalLayoutConstraints));
        break;
      case kFillColor:
      case kFillTint:
      case kOverprintFill:
        colorPart(attribute - kFillColor, kFillNames, kFillColorID, kFillTintID, kOverprintFillID);
        break;
      case kStrokeColor:
      case kStrokeTint:
        colorPart(attribute - kStrokeColor, kStrokeNames, kStrokeColorID, kStrokeTintID,
                  kOverprintStrokeID);
        break;
      case kOverprintStroke:
        // Passes 2 directly, because this entry does not follow StrokeTint in the enum and a
        // difference would give a wrong part.
        colorPart(2, kStrokeNames, kStrokeColorID, kStrokeTintID, kOverprintStrokeID);
        break;
      case kGapColor:
      case kGapTint:
      case kOverprintGap:
        colorPart(attribute - kGapColor, kGapNames, kGapColorID, kGapTintID, kOverprintGapID);
        break;
      case kCornerRadius:
        writeCornerRadiusAttribute("CornerRadius", attributes, kCornerRadiusID,
                                   kVKIDMLKeyCornerRadius);
        break;
      case kStrokeWeight: {
        double weight = 0;
        // A stored weight of -1 is treated like a missing one and writes nothing; 0 is written.
        if (valueOf(kStrokeWeightID, &weight) && weight != -1) {
          writeNumberAttribute("StrokeWeight", weight);
        }
        break;
      }
      case kMiterLimit:
        numberIfPresent("MiterLimit", kMiterLimitID);
        break;
      case kEndCap:
        enumIfPresent("EndCap", vkIDMLEnumTable::kEndCap, kEndCapID);
        break;
      case kEndJoin:
        enumIfPresent("EndJoin", vkIDMLEnumTable::kEndJoin, kEndJoinID);
        break;
      case kStrokeType:
        if (const VKAttributeValue *value = VKGetAttribute(attributes, kStrokeTypeID, nullptr)) {
          writeAttribute("StrokeType",
                         valueWriter.strokeStyleName(value->value.pair[0], value->value.pair[1]));
        }
        break;
      case kStrokeCornerAdjustment:
      case kStrokeDashAndGap: {
        // Both attributes come from one dash object, and an item without one writes neither. The
        // type is tested before the object member is read, because an attribute value can hold a
        // pair or a number instead.
        const VKAttributeValue *value = VKGetAttribute(attributes, kStrokeDashAndGapID, nullptr);
        auto *dashes = value && value->type == kVKAttributeTypeObject
                           ? dynamic_cast<const VKDashes *>(value->value.object)
                           : nullptr;
        if (dashes == nullptr) break;
        if (attribute == kStrokeCornerAdjustment) {
          writeEnumAttribute("StrokeCornerAdjustment", vkIDMLEnumTable::kStrokeCornerAdjustment,
                             dashes->record.extra);
        } else if (const VKData *lengths = dashes->record.lengths.get()) {
          int64_t count = lengths->length() / static_cast<int64_t>(sizeof(double));
          // The record's count can shorten the list but not lengthen it past the data: 24 bytes
          // hold 3 numbers, so a count of 2 writes 2, while 5 or a negative count writes 3.
          if (dashes->record.count >= 0 && dashes->record.count < count)
            count = dashes->record.count;
          writeNumberListAttribute("StrokeDashAndGap",
                                   reinterpret_cast<const double *>(lengths->bytes()),
                                   static_cast<int32_t>(count));
        }
        break;
      }
      case kLeftLineEnd:
      case kRightLineEnd: {
        const bool left = attribute == kLeftLineEnd;
        double code = 0;
        if (valueOf(left ? kLeftLineEndID : kRightLineEndID, &code)) {
          writeEnumAttribute(left ? "LeftLineEnd" : "RightLineEnd", vkIDMLEnumTable::kArrowHead,
                             VKNormalizeArrowHead(static_cast<int32_t>(code)));
        }
        break;
      }
      case kGradientFillStart:
        writePointOrZeroAttribute("GradientFillStart", attributes, kGradientFillStartID);
        break;
      case kGradientStrokeStart:
        writePointOrZeroAttribute("GradientStrokeStart", attributes, kGradientStrokeStartID);
        break;
      case kGradientFillLength:
        writeNumberOrZeroAttribute("GradientFillLength", attributes, kGradientFillLengthID);
        break;
      case kGradientFillAngle:
        writeNumberOrZeroAttribute("GradientFillAngle", attributes, kGradientFillAngleID);
        break;
      case kGradientStrokeLength:
        writeNumberOrZeroAttribute("GradientStrokeLength", attributes, kGradientStrokeLengthID);
        break;
      case kGradientStrokeAngle:
        writeNumberOrZeroAttribute("GradientStrokeAngle", attributes, kGradientStrokeAngleID);
        break;
      case kGradientFillHiliteLength:
        writeNumberOrZeroAttribute("GradientFillHiliteLength", attributes,
                                   kGradientFillHiliteLengthID);
        break;
      case kGradientFillHiliteAngle:
        writeNumberOrZeroAttribute("GradientFillHiliteAngle", attributes,
                                   kGradientFillHiliteAngleID);
        break;
      case kGradientStrokeHiliteLength:
        writeNumberOrZeroAttribute("GradientStrokeHiliteLength", attributes,
                                   kGradientStrokeHiliteLengthID);
        break;
      case kGradientStrokeHiliteAngle:
        writeNumberOrZeroAttribute("GradientStrokeHiliteAngle", attributes,
                                   kGradientStrokeHiliteAngleID);
        break;
      case kStrokeAlignment:
        enumIfPresent("StrokeAlignment", vkIDMLEnumTable::kStrokeAlignment, kStrokeAlignmentID);
        break;
      case kNonprinting: {
        double value = 0;
        if (valueOf(kNonprintingID, &value)) writeBoolAttribute("Nonprinting", value != 0);
        break;
      }
      case kItemLayer:
        if (record.ItemLayer != 0) writeObjectRefAttribute("ItemLayer", record.ItemLayer);
        break;
      case kLocked:
        // The model keeps one lock switch per item, with no second switch
        // that would leave the attribute out: Locked is always written.
        writeBoolAttribute("Locked", (record.itemFlags & kVKPageItemLocked) != 0);
        break;
      case kLocalDisplaySetting:
        writeAttribute("LocalDisplaySetting", "Default");
        break;
      case kAppliedObjectStyle:
        writeAttribute("AppliedObjectStyle", appliedObjectStyleReference(record));
        break;
      case kCornerOption:
        writeCornerOptionAttribute("CornerOption", attributes, kCornerOptionID,
                                   kVKIDMLKeyCornerOption);
        break;
      case kVisible:
        writeBoolAttribute("Visible", (record.itemFlags & kVKPageItemVisible) != 0);
        break;
      case kName: {
        const std::string name = VKEscapeIDMLString(record.Name.get(), kVKEscapeSet11);
        writeAttribute("Name", name.empty() ? "$ID/" : name);
        break;
      }
      // The top left corner has no id of its own: it reads the same ids as CornerOption and
      // CornerRadius. The other three corners have their own ids and pass 0 for the key.
      case kTopLeftCornerOption:
        writeCornerOptionAttribute("TopLeftCornerOption", attributes, kCornerOptionID,
                                   kVKIDMLKeyCornerOption);
        break;
      case kTopRightCornerOption:
        writeCornerOptionAttribute("TopRightCornerOption", attributes, kTopRightCornerOptionID, 0);
        break;
      case kBottomLeftCornerOption:
        writeCornerOptionAttribute("BottomLeftCornerOption", attributes, kBottomLeftCornerOptionID,
                                   0);
        break;
      case kBottomRightCornerOption:
        writeCornerOptionAttribute("BottomRightCornerOption", attributes,
                                   kBottomRightCornerOptionID, 0);
        break;
      case kTopLeftCornerRadius:
        writeCornerRadiusAttribute("TopLeftCornerRadius", attributes, kCornerRadiusID,
                                   kVKIDMLKeyCornerRadius);
        break;
      case kTopRightCornerRadius:
        writeCornerRadiusAttribute("TopRightCornerRadius", attributes, kTopRightCornerRadiusID, 0);
        break;
      case kBottomLeftCornerRadius:
        writeCornerRadiusAttribute("BottomLeftCornerRadius", attributes, kBottomLeftCornerRadiusID,
                                   0);
        break;
      case kBottomRightCornerRadius:
        writeCornerRadiusAttribute("BottomRightCornerRadius", attributes,
                                   kBottomRightCornerRadiusID, 0);
        break;
      case kArrowHeadAlignment:
        enumIfPresent("ArrowHeadAlignment", vkIDMLEnumTable::kArrowHeadAlignment,
                      kArrowHeadAlignmentID);
        break;
      case kLeftArrowHeadScale:
        numberIfPresent("LeftArrowHeadScale", kLeftArrowHeadScaleID);
        break;
      case kRightArrowHeadScale:
        numberIfPresent("RightArrowHeadScale", kRightArrowHeadScaleID);
        break;
      case kItemTransform:
        writeTransformAttribute("ItemTransform", &record.ItemTransform);
        break;
    }
  };
  const std::vector<ItemAttribute> &order = attributeOrder(targetVersion);
  // With keeping off, or no open output, the set of kept attributes below is empty and the loop
  // writes one attribute at a time.
  const bool keepRuns = itemAttributeBytesKept && output.isOpen();
  const uint64_t attributesHash = keepRuns ? VKAttributeValuesHash(attributes) : 0;
  KeptItemValues itemValues;
  if (keepRuns) {
    hashedItemAttributes = attributes;
    hashedItemAttributesHash = attributesHash;
    const VKData *props = record.rare.read().OverriddenPageItemProps.get();
    const VKString *name = record.Name.get();
    // The flags repeat the tests by which writeItemAttribute decides whether and what to write.
    // The two have to change together: a flag that misses a case would let a run be repeated for
    // an item whose output differs.
    uint32_t flags = 0;
    if (textFrame) flags |= kKeptTextFrame;
    if (hasEPSText) flags |= kKeptEPSText;
    if (!hasEPSText && record.rare.read().StoryTitle) flags |= kKeptStoryTitle;
    if (linkResourceIdForItem(record.Self) != 0) flags |= kKeptLinkResource;
    if (props != nullptr && props->length() >= static_cast<int64_t>(sizeof(int32_t))) {
      flags |= kKeptOverriddenProps;
    }
    if (name != nullptr && name->length() > 0) flags |= kKeptName;
    if ((record.itemFlags & kVKPageItemAllowOverrides) != 0) flags |= kKeptAllowOverrides;
    if ((record.itemFlags & kVKPageItemVisible) != 0) flags |= kKeptVisible;
    if ((record.itemFlags & kVKPageItemLocked) != 0) flags |= kKeptLocked;
    flags |= static_cast<uint32_t>(record.HorizontalLayoutConstraints & 7) << kKeptHorizontalShift;
    flags |= static_cast<uint32_t>(record.VerticalLayoutConstraints & 7) << kKeptVerticalShift;
    itemValues = {record.ContentType, record.ItemLayer, record.AppliedObjectStyle, flags};
  }
  const ItemAttributeSet kept = keepRuns ? keptAttributes(itemValues.flags) : 0;
  for (size_t position = 0; position < order.size(); ++position) {
    // A run of attributes that write the same for items of equal
    // dictionary values and equal record values is written as another such
    // item wrote it.
    size_t end = position;
    while (end < order.size() && (kept & attributeBit(order[end])) != 0) ++end;
    // A run of none or one is written directly, since no entry is made for a single attribute. For
    // Self, which does not join, end equals position and this branch writes it.
    if (end - position < 2) {
      writeItemAttribute(order[position]);
      continue;
    }
    // The start position is enough to name the run: its end follows from the flags, which are in
    // the key, and from the order, which the target version fixes.
    const ItemAttributesKey key{attributes, attributesHash, position, itemValues};
    auto [found, added] = itemAttributeBytes.try_emplace(key);
    if (added) {
      {
        IDMLOutput::Recording recording(output, found->second.bytes);
        for (size_t at = position; at < end; ++at) writeItemAttribute(order[at]);
      }
      found->second.attributes = VKRef<VKObject>::retain(const_cast<VKBinaryDict *>(attributes));
      itemAttributeBytesSize += found->second.bytes.size() + sizeof(KeptItemAttributes);
    } else {
      output.writeRecorded(found->second.bytes);
    }
    // The loop adds 1 itself: a run from 3 up to but not including 10 sets position to 9, and the
    // next round starts at 10.
    position = end - 1;
  }
  closeTag(false);
  // Checked after the last use of an entry, because this call empties the maps. The limit is 16
  // times 1048576, or 16777216 bytes, and transparency bytes count towards it; keeping then starts
  // again from nothing.
  if (itemAttributeBytesSize > kMostKeptItemAttributeBytes) keepItemAttributeBytes(true);
  return 0;
}

// Compares dictionaries by their values, so two items with separate but equal dictionaries share
// an entry. The hash comes first, so dictionaries with different hashes are not compared value by
// value.
bool IDMLSpreadWriter::ItemAttributesKey::operator==(const ItemAttributesKey &other) const {
  return attributesHash == other.attributesHash && position == other.position &&
         item == other.item && VKSameAttributeValues(attributes, other.attributes);
}

// Uses the hash of the values and not the dictionary's address, as keys that compare equal must
// hash equal. A field added to the comparison may be left out here at the cost of collisions, but
// not the other way round.
size_t IDMLSpreadWriter::ItemAttributesKeyHash::operator()(const ItemAttributesKey &key) const {
  uint64_t hash = VKHashStep(key.attributesHash, key.position);
  hash = VKHashStep(hash, static_cast<uint32_t>(key.item.contentType));
  hash = VKHashStep(hash, static_cast<uint32_t>(key.item.itemLayer));
  hash = VKHashStep(hash, static_cast<uint32_t>(key.item.objectStyle));
  return static_cast<size_t>(VKHashFinish(VKHashStep(hash, key.item.flags)));
}

bool IDMLSpreadWriter::ItemTransparencyKey::operator==(const ItemTransparencyKey &other) const {
  return attributesHash == other.attributesHash && style == other.style && depth == other.depth &&
         anyStyle == other.anyStyle && VKSameAttributeValues(attributes, other.attributes);
}

// Depth and anyStyle are packed into one number: depth 3 with anyStyle gives 7, without it 6. The
// cast to 32 unsigned bits comes first, so a negative depth would not fill the upper half.
size_t IDMLSpreadWriter::ItemTransparencyKeyHash::operator()(const ItemTransparencyKey &key) const {
  return static_cast<size_t>(VKHashFinish(
      VKHashStep(key.attributesHash, reinterpret_cast<uintptr_t>(key.style)) +
      static_cast<uint64_t>(static_cast<uint32_t>(key.depth)) * 2 + (key.anyStyle ? 1 : 0)));
}

namespace {

// The bytes of a frame's preferences that are written: all but the bounds,
// the last field.
constexpr size_t kWrittenPreferenceBytes = offsetof(VKTextFramePreferenceRec, bounds);
// The record is copied as raw bytes below, which is allowed for trivially copyable types alone.
static_assert(std::is_trivially_copyable_v<VKTextFramePreferenceRec>);
// Stops the build if a field or padding follows the bounds: such a field would otherwise be left
// out of the comparison.
static_assert(kWrittenPreferenceBytes + sizeof(VKRect) == sizeof(VKTextFramePreferenceRec));

}  // namespace

// Keeps the bytes of the last frame preference written, so a row of frames with equal options
// repeats them. Only one is remembered; a frame that differs replaces it.
int32_t IDMLSpreadWriter::writeTextFramePreference(const VKTextFramePreferenceRec &options,
                                                   int32_t objectStyleID) {
  if (!itemAttributeBytesKept || !output.isOpen()) {
    return frameWriter.writeTextFramePreference(&options, objectStyleID);
  }
  LastFramePreference &last = lastFramePreference;
  // The bytes depend on the indent and the object style, so depth and style id must match as well.
  // Should padding bytes differ between equal records, the result is only that the preference is
  // written afresh.
  if (last.valid && last.objectStyleID == objectStyleID && last.depth == depth &&
      std::memcmp(&options, &last.record, kWrittenPreferenceBytes) == 0) {
    output.writeRecorded(last.bytes);
    // The writer may have moved depth, so the value it left the first time is put back for the
    // caller.
    depth = last.depthAfter;
    return 0;
  }
  // Cleared before writing and set again at the very end, so a failed write leaves no entry that
  // could be repeated half done.
  last.valid = false;
  last.bytes.clear();
  const int32_t level = depth;
  int32_t status = 0;
  {
    IDMLOutput::Recording recording(output, last.bytes);
    status = frameWriter.writeTextFramePreference(&options, objectStyleID);
  }
  if (status != 0) return status;
  std::memcpy(static_cast<void *>(&last.record), &options, sizeof options);
  last.objectStyleID = objectStyleID;
  last.depth = level;
  last.depthAfter = depth;
  last.valid = true;
  return 0;
}

// Switches keeping on or off and forgets what was kept in either case. writePageItemAttributes
// passes true while keeping is on, just to empty the maps.
void IDMLSpreadWriter::keepItemAttributeBytes(bool keep) {
  itemAttributeBytesKept = keep;
  itemAttributeBytesSize = 0;
  // This pointer is not retained, so it is dropped along with the entries; a new dictionary at the
  // same address could otherwise be given the old hash.
  hashedItemAttributes = nullptr;
  lastFramePreference.valid = false;
  if (!itemAttributeBytes.empty()) itemAttributeBytes = {};
  if (!itemTransparencyBytes.empty()) itemTransparencyBytes = {};
}

// Gives the link resource of an item, or 0 for an id of 0, a missing list or an item not listed.
// The list is turned into a map when first needed, and later calls look the item up there.
int32_t IDMLSpreadWriter::linkResourceIdForItem(int32_t itemID) {
  const VKData *list = documentData ? documentData->linkResources.get() : nullptr;
  if (itemID == 0 || list == nullptr) return 0;
  // The map counts as current while the list has the same address and length; a change of either
  // builds it anew.
  if (list != linkResourceList || list->length() != linkResourceLength) {
    linkResourceList = list;
    linkResourceLength = list->length();
    linkResourceOfItem.clear();
    const int64_t count = list->length() / static_cast<int64_t>(sizeof(int32_t));
    const auto *values = reinterpret_cast<const int32_t *>(list->bytes());
    // Groups of a count and that many pairs of resource and item; a count
    // that runs past the end or is negative ends the walk. The first pair
    // naming an item gives its resource.
    for (int64_t index = 0; index < count;) {
      // For the values 2, 70, 5, 71, 6, 1, 72, 5 the first group gives item 5 resource 70 and item
      // 6 resource 71. The second group names item 5 again, and emplace leaves 70 in place.
      const int64_t pairs = values[index++];
      if (pairs < 0 || pairs > (count - index) / 2) break;
      for (int64_t pair = 0; pair < pairs; ++pair, index += 2) {
        linkResourceOfItem.emplace(values[index + 1], values[index]);
      }
    }
  }
  const auto found = linkResourceOfItem.find(itemID);
  return found != linkResourceOfItem.end() ? found->second : 0;
}

// Writes what is anchored at a position of the story, from the indent in depth, and sets depth
// back when it is done. A position without an anchor writes nothing and returns 0.
int32_t IDMLSpreadWriter::writeAnchoredPageItems(VKStoryRec *story, int32_t position) {
  // A story's markers are written in one pass: its boxes are indexed once.
  if (story != context.anchorIndexStory || !context.anchorIndex) {
    // The index belongs to one story at a time. Asking for another story replaces it, so jumping
    // between stories would build it again and again.
    context.anchorIndexStory = story;
    context.anchorIndex = std::make_unique<VKAnchorBoxIndex>(story);
  }
  const VKAnchorBox *anchor = context.anchorIndex->at(position);
  if (anchor == nullptr) return 0;
  const int32_t level = depth;
  VKObject *anchored = anchor->record.item.get();
  // An anchor holds either an array of items or a single one. Anything else becomes null in the
  // dynamic_cast, and writePageItem writes nothing for null.
  if (auto *items = dynamic_cast<VKArray *>(anchored)) {
    for (int64_t item = 0; item < items->count(); ++item) {
      depth = level;
      writePageItem(dynamic_cast<VKPageItem *>(items->objectAtIndex(item)));
    }
  } else {
    depth = level;
    writePageItem(dynamic_cast<VKPageItem *>(anchored));
  }
  depth = level;
  return 0;
}
