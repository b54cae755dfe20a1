/*
 * Creates the built-in styles of a document, one group each for character, paragraph, table, cell
 * and object styles. Each creator checks whether it has work to do, assembles root style, root
 * group and any normal styles in a GroupBuilder, and commits them to the document in one step
 * before setting its once-bit. Until the commit, a failure leaves the document's group field as it
 * was. Built-in ids are the exception: they are reserved in the document record as soon as they
 * are asked for, which lets styles of one group refer to styles of another whatever order the
 * creators run in.
 */
#include "engine/model/defaults/VKDefaultStyles.h"

#include <new>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKAnchoredObjectSetting.h"
#include "engine/model/classes/VKTextFramePreference.h"
#include "engine/model/defaults/VKDefaultAttributeStore.h"
#include "engine/model/defaults/VKDefaultFlags.h"
#include "engine/model/defaults/VKDefaultGraphicAttributes.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/text/VKStoryPreference.h"

namespace {

constexpr int64_t kStylesCapacity = 2;
constexpr int64_t kStylesGrowStep = 64;
// InDesign CC 2014 (9.0) and later emit CSS for styles by default.
constexpr double kEmitCssVersion = 2304.0;
constexpr int32_t kBottomAlign = 2;
constexpr double kOpticalMarginSize = 12.0;
constexpr uint32_t kStoryPreferenceOwnValues = 0x3;

// documentType codes of the native sources.
constexpr uint32_t kInDesignDocument = 2;
constexpr uint32_t kIDMLDocument = 3;
constexpr uint32_t kQuarkXPressDocument = 4;

// A slot holding 0 has no id yet and gets one on first request; later requests return the same
// number. An id therefore survives a creator that fails, and a repeated run gives its styles the
// same ids.
int32_t builtInID(VKDocumentDataRec *rec, VKBuiltInSlot slot) {
  if (rec->builtInIDs[slot] == 0) rec->builtInIDs[slot] = VKNextObjectID(rec);
  return rec->builtInIDs[slot];
}

// A group's styles, built apart from the document and stored in it whole.
class GroupBuilder {
 public:
  GroupBuilder(VKDocumentDataRec *rec, int32_t kind)
      : rec_(rec),
        kind_(kind),
        styles_(VKRef<VKBinaryDict>::adopt(new (std::nothrow)
                                               VKBinaryDict(kStylesCapacity, kStylesGrowStep))) {
    // The constructor cannot return an error, so it is recorded here. Later store() calls do
    // nothing useful and commit() refuses.
    if (!styles_) failed_ = true;
  }

  // A new style of the group's kind under the slot's id, not yet stored.
  VKRef<VKStyle> makeStyle(VKBuiltInSlot slot, const char *name) {
    auto style = VKRef<VKStyle>::adopt(new (std::nothrow) VKStyle());
    if (!style) {
      failed_ = true;
      return {};
    }
    VKStyleRec &record = style->record;
    // Runs before the kind, id and name are filled in and supplies the document-wide defaults
    // shared by styles of every kind.
    VKInitStyleRecord(rec_, &record);
    record.kind = kind_;
    record.Self = builtInID(rec_, slot);
    if (name != nullptr) {
      record.Name = VKRef<VKString>::adopt(new (std::nothrow) VKString(name));
      // A style whose name could not be allocated is still returned, so the creator carries on,
      // but the mark keeps the group from being committed.
      if (!record.Name)
        failed_ = true;
      else
        record.Name->setTag(kVKStringTagBuiltInName);
    }
    return style;
  }

  // The group's root style-group object.
  VKRef<VKStyle> makeRootGroup(VKBuiltInSlot slot, int32_t classCode) {
    // The root group is itself a style record with an id from its own slot. It has no name, and
    // the two codes below set it apart from real styles.
    VKRef<VKStyle> group = makeStyle(slot, nullptr);
    if (group) {
      group->record.classCode = classCode;
      group->record.objectTypeCode = kVKStyleGroupObjectType;
    }
    return group;
  }

  // Gives the root object the member list (own id, 0, no members yet).
  void startChildList(VKStyle *group) {
    if (group == nullptr) return;
    VKStyleIDList &list = group->record.childList;
    list.ownerID = group->record.Self;
    list.value = 0;
    list.count = 0;
    list.ids = VKRef<VKData>::adopt(new (std::nothrow)
                                        VKData(sizeof(int32_t), 0, 0, kStylesGrowStep, true));
    if (!list.ids) failed_ = true;
  }

  // The list must have been started with startChildList first; without its data the call returns
  // and adds nothing. Ids are appended in call order, so the object group lists graphics frame,
  // text frame and grid.
  void addChild(VKStyle *group, int32_t id) {
    if (group == nullptr || !group->record.childList.ids) return;
    VKStyleIDList &list = group->record.childList;
    auto *slot = static_cast<int32_t *>(list.ids->appendElements(1, true));
    if (slot == nullptr) {
      failed_ = true;
      return;
    }
    *slot = id;
    // Raised after the id is written, so count equals the ids actually held even when an append
    // fails.
    ++list.count;
  }

  // Links a member style to the root object.
  static void linkToGroup(VKStyle *style, const VKStyle *group) {
    // Writes the group's id into both ownerID and value. This is the upward half of the relation;
    // addChild writes the downward half, and a member style needs both calls.
    if (style == nullptr || group == nullptr) return;
    style->record.parentLink.ownerID = group->record.Self;
    style->record.parentLink.value = group->record.Self;
    style->record.parentLink.count = 0;
  }

  void store(const VKRef<VKStyle> &style) {
    if (!style || !styles_) {
      failed_ = true;
      return;
    }
    const int32_t id = style->record.Self;
    styles_->setObjectForKey(style.get(), id, kVKValueTypeObject, 0);
    // Reading the entry back is how a failed insertion is noticed. It also requires that the
    // dictionary holds this very object under the id, not a copy.
    if (styles_->objectForKey(id) != style.get()) failed_ = true;
  }

  void fail() { failed_ = true; }

  // Stores the styles in the document's group (made when missing) with the
  // ids named; false, storing nothing, when anything failed.
  bool commit(VKObject **groupField, int32_t rootGroupID, int32_t noStyleID, int32_t normalStyleID,
              int32_t defaultStyleID) {
    if (failed_) return false;
    auto *group = dynamic_cast<VKStylesGroup *>(*groupField);
    VKRef<VKStylesGroup> made;
    if (group == nullptr) {
      // Tells an empty field from one that holds an object of another class. Only the empty one
      // gets a new group.
      if (*groupField != nullptr) return false;  // a field holding something else stays
      made = VKRef<VKStylesGroup>::adopt(new (std::nothrow) VKStylesGroup());
      if (!made) return false;
      group = made.get();
    }
    VKStylesGroupRec &record = group->record;
    record.kind = kind_;
    // Replaces the whole style dictionary of an existing group, so styles it held before are no
    // longer reachable through it.
    record.styles = styles_;
    record.rootGroupID = rootGroupID;
    record.noStyleID = noStyleID;
    // Zero means that the caller has no such style, and the id already in the record is kept. The
    // root group and [None]-type ids above are written unconditionally.
    if (normalStyleID != 0) record.normalStyleID = normalStyleID;
    if (defaultStyleID != 0) record.defaultStyleID = defaultStyleID;
    // A new group enters the document last, when its record is complete, and detaching passes its
    // reference to the field.
    if (made) *groupField = made.detach();
    return true;
  }

 private:
  VKDocumentDataRec *rec_;
  int32_t kind_;
  VKRef<VKBinaryDict> styles_;
  bool failed_ = false;
};

// Runs a creator's common opening: false when the creator has nothing to do.
// Its once-bit is set only after the group is stored (see commit), so a creator
// that ran out of memory leaves no group behind yet may run again.
bool beginCreator(VKDocumentDataRec *rec, int32_t skipNativeSources, uint32_t onceBit) {
  // A skipped source leaves the once-bit clear, so a later call with skipNativeSources 0 can still
  // create the styles. The null test has to come first, because VKSkipsNativeSource answers false
  // for null and the flags are read next.
  if (rec == nullptr || VKSkipsNativeSource(rec, skipNativeSources)) return false;
  return (rec->documentFlags & onceBit) == 0;
}

// The members every built-in object style carries.
bool setObjectStyleMembers(VKDocumentDataRec *rec, VKStyleRec *style, int32_t frameType,
                           int32_t orientation, int32_t direction) {
  VKObjectStyleSettings &settings = style->objectStyle;
  auto frame = VKRef<VKTextFrameOptions>::adopt(new (std::nothrow) VKTextFrameOptions());
  auto anchored =
      VKRef<VKAnchoredObjectSetting>::adopt(new (std::nothrow) VKAnchoredObjectSetting());
  auto story = VKRef<VKStoryPreference>::adopt(new (std::nothrow) VKStoryPreference());
  // All three objects are checked before any setting is assigned. The fitting dictionary is made
  // last, so its failure can leave the style partly filled; the callers then mark the builder as
  // failed and the style is not committed.
  if (!frame || !anchored || !story) return false;
  // The document's preference records are copied into objects made for this style, and the
  // overrides that follow apply to the copies. The document's own preferences keep their values.
  frame->record = rec->textFramePreference;
  anchored->record = rec->anchoredObjectSetting;
  anchored->record.VerticalAlignment = kBottomAlign;
  story->record.OpticalMarginAlignment = 0;
  story->record.OpticalMarginSize = kOpticalMarginSize;
  story->record.FrameType = frameType;
  story->record.StoryOrientation = orientation;
  story->record.StoryDirection = direction;
  story->record.flags |= kStoryPreferenceOwnValues;
  // Takes a second reference under the base type. The local one ends with the function, leaving
  // the style's reference in place.
  settings.textFrameOptions = VKRef<VKObject>::retain(frame.get());
  settings.anchoredObjectSetting = VKRef<VKObject>::retain(anchored.get());
  settings.storyPreference = VKRef<VKObject>::retain(story.get());
  settings.frameFittingAttributes =
      VKRef<VKBinaryDict>::adopt(VKCreateDefaultFrameFittingAttributes(rec));
  return static_cast<bool>(settings.frameFittingAttributes);
}

// A default Graphic dictionary with one number changed.
VKRef<VKBinaryDict> graphicAttributes(VKDocumentDataRec *rec, const char *name, double value) {
  // Each call builds a fresh dictionary, so the change stays within one style. With StrokeWeight
  // and 0, the default 1 becomes 0 here while the document's record still says 1.
  auto dictionary = VKRef<VKBinaryDict>::adopt(VKCreateDefaultGraphicAttributes(rec));
  if (dictionary && VKSetNumberByName(dictionary.get(), kVKGraphicKind, name, value) == nullptr)
    return {};
  return dictionary;
}

}  // namespace

// Zero switches skipping off altogether. Otherwise types 2, 3 and 4 are skipped; any other type
// still gets the built-in styles.
bool VKSkipsNativeSource(const VKDocumentDataRec *rec, int32_t skipNativeSources) {
  if (skipNativeSources == 0 || rec == nullptr) return false;
  return rec->documentType == kInDesignDocument || rec->documentType == kIDMLDocument ||
         rec->documentType == kQuarkXPressDocument;
}

void VKInitStyleRecord(VKDocumentDataRec *rec, VKStyleRec *style) {
  if (rec == nullptr || style == nullptr) return;
  style->objectStyle.transparency = rec->defaultTransparency;
  // The bound is inclusive: 2304 sets the bit and 2303 leaves it as it was. Flags are added with
  // OR, so whatever the record held before is kept.
  if (rec->inDesignVersion >= kEmitCssVersion) style->exportFlags |= kVKStyleEmitCss;
  style->exportFlags |= kVKStyleEmptyNestedStyles | kVKStyleEmptyLineStyles |
                        kVKStyleEmptyGrepStyles | kVKStyleIncludeClass;
}

// Requires Self to be set, since two decisions below compare it with built-in ids. A style with
// Self 0 would match a slot that has no id yet. Unlike VKInitStyleRecord, this turns CSS output on
// whatever the version.
void VKSetObjectStyleEnableFlags(VKDocumentDataRec *rec, VKStyleRec *style) {
  if (rec == nullptr || style == nullptr) return;
  style->exportFlags |= kVKStyleEmitCss | kVKStyleEmptyNestedStyles | kVKStyleEmptyLineStyles |
                        kVKStyleEmptyGrepStyles;
  std::bitset<kVKObjectStyleEnableFlagCount> &flags = style->objectStyle.enableFlags;
  // Both ends of these ranges are included. Starting from clear flags, a text frame ends with 45
  // bits set, the graphics frame with 42 because it lacks 42 to 44, and the grid with 46 because
  // it adds 54. Bits 7 to 9, 49 to 53 and 55 to 62 are not touched. The highest index used is 68,
  // and bitset throws for an index beyond its size.
  for (int bit = 2; bit <= 6; ++bit) flags.set(bit);
  for (int bit = 10; bit <= 41; ++bit) flags.set(bit);
  for (int bit = 45; bit <= 48; ++bit) flags.set(bit);
  flags.set(67);
  for (int bit : {0, 1, 63, 64, 65, 66, 68}) flags.reset(bit);
  const bool graphicsFrame = style->Self == rec->builtInIDs[kVKSlotNormalGraphicsFrame];
  for (int bit : {42, 43, 44}) flags.set(bit, !graphicsFrame);
  if (style->Self == rec->builtInIDs[kVKSlotNormalGrid]) flags.set(54);
}

void VKCreateDefaultCharacterStyles(VKDocumentDataRec *rec, int32_t skipNativeSources) {
  if (!beginCreator(rec, skipNativeSources, kVKDocumentFlagCharacterStylesMade)) return;
  GroupBuilder builder(rec, kVKStyleCharacter);
  VKRef<VKStyle> none = builder.makeStyle(kVKSlotNoCharacterStyle, "[No character style]");
  if (none) none->record.isRoot = 1;
  builder.store(none);
  VKRef<VKStyle> root = builder.makeRootGroup(kVKSlotCharacterRootGroup, kCharacterGroupClass);
  builder.store(root);
  // A missing style has already been recorded as a failure by store(); this return protects the
  // dereferences in the commit call.
  if (!none || !root) return;
  // There is no normal character style, so 0 leaves that id alone, and the root style itself
  // serves as the default.
  if (builder.commit(&rec->characterStyleGroup, root->record.Self, none->record.Self, 0,
                     none->record.Self)) {
    rec->documentFlags |= kVKDocumentFlagCharacterStylesMade;
  }
}

void VKCreateDefaultParagraphStyles(VKDocumentDataRec *rec, int32_t skipNativeSources,
                                    int32_t createNormalStyle) {
  if (!beginCreator(rec, skipNativeSources, kVKDocumentFlagParagraphStylesMade)) return;
  GroupBuilder builder(rec, kVKStyleParagraph);
  VKRef<VKStyle> none = builder.makeStyle(kVKSlotNoParagraphStyle, "[No paragraph style]");
  if (!none) return;
  none->record.isRoot = 1;
  none->record.attributes = VKRef<VKBinaryDict>::adopt(VKCreateDefaultTextAttributes(rec));
  if (!none->record.attributes) builder.fail();
  builder.store(none);
  VKRef<VKStyle> root = builder.makeRootGroup(kVKSlotParagraphRootGroup, kParagraphGroupClass);
  if (!root) return;
  int32_t normalID = 0;
  // When this is 0, normalID stays 0 and the group's normal and default ids are not written. The
  // once-bit is set all the same, so a later call asking for the normal style does nothing.
  if (createNormalStyle != 0) {
    builder.startChildList(root.get());
    VKRef<VKStyle> normal = builder.makeStyle(kVKSlotNormalParagraphStyle, "NormalParagraphStyle");
    if (!normal) return;
    builder.addChild(root.get(), normal->record.Self);
    normal->record.isNormal = 1;
    normal->record.BasedOn = none->record.Self;
    GroupBuilder::linkToGroup(normal.get(), root.get());
    builder.store(normal);
    normalID = normal->record.Self;
  }
  builder.store(root);
  if (builder.commit(&rec->paragraphStyleGroup, root->record.Self, none->record.Self, normalID,
                     normalID)) {
    rec->documentFlags |= kVKDocumentFlagParagraphStylesMade;
  }
}

void VKCreateDefaultTableStyles(VKDocumentDataRec *rec, int32_t skipNativeSources) {
  if (!beginCreator(rec, skipNativeSources, kVKDocumentFlagTableStylesMade)) return;
  GroupBuilder builder(rec, kVKStyleTable);
  VKRef<VKStyle> none = builder.makeStyle(kVKSlotNoTableStyle, "[No table style]");
  if (!none) return;
  none->record.isRoot = 1;
  none->record.attributes = VKRef<VKBinaryDict>::adopt(VKCreateDefaultTableStyleAttributes(rec));
  if (!none->record.attributes) builder.fail();
  builder.store(none);
  VKRef<VKStyle> root = builder.makeRootGroup(kVKSlotTableRootGroup, kTableGroupClass);
  VKRef<VKStyle> basic = builder.makeStyle(kVKSlotBasicTable, "[Basic Table]");
  if (!root || !basic) return;
  builder.startChildList(root.get());
  builder.addChild(root.get(), basic->record.Self);
  basic->record.isNormal = 1;
  // [Basic Table] gets no attributes of its own and names [No table style], which carries the full
  // set of 179, as its base.
  basic->record.BasedOn = none->record.Self;
  GroupBuilder::linkToGroup(basic.get(), root.get());
  builder.store(basic);
  builder.store(root);
  if (builder.commit(&rec->tableStyleGroup, root->record.Self, none->record.Self,
                     basic->record.Self, basic->record.Self)) {
    rec->documentFlags |= kVKDocumentFlagTableStylesMade;
  }
}

// Follows the same pattern as the character styles: a root style and an empty root group, with the
// root style as default and no normal style.
void VKCreateDefaultCellStyles(VKDocumentDataRec *rec, int32_t skipNativeSources) {
  if (!beginCreator(rec, skipNativeSources, kVKDocumentFlagCellStylesMade)) return;
  GroupBuilder builder(rec, kVKStyleCell);
  VKRef<VKStyle> none = builder.makeStyle(kVKSlotNoCellStyle, "[None]");
  if (none) none->record.isRoot = 1;
  builder.store(none);
  VKRef<VKStyle> root = builder.makeRootGroup(kVKSlotCellRootGroup, kCellGroupClass);
  builder.store(root);
  if (!none || !root) return;
  if (builder.commit(&rec->cellStyleGroup, root->record.Self, none->record.Self, 0,
                     none->record.Self)) {
    rec->documentFlags |= kVKDocumentFlagCellStylesMade;
  }
}

void VKCreateDefaultObjectStyles(VKDocumentDataRec *rec, int32_t skipNativeSources) {
  if (!beginCreator(rec, skipNativeSources, kVKDocumentFlagObjectStylesMade)) return;
  GroupBuilder builder(rec, kVKStyleObject);
  // Reserves the paragraph style ids if the paragraph creator has not run yet. That creator asks
  // for the same slots and so gives its styles these numbers.
  const int32_t noParagraphStyle = builtInID(rec, kVKSlotNoParagraphStyle);
  const int32_t normalParagraphStyle = builtInID(rec, kVKSlotNormalParagraphStyle);

  VKRef<VKStyle> none = builder.makeStyle(kVKSlotNoObjectStyle, "[None]");
  if (!none) return;
  none->record.isRoot = 1;
  VKSetObjectStyleEnableFlags(rec, &none->record);
  none->record.objectStyle.appliedParagraphStyle = noParagraphStyle;
  // The root style has no visible stroke because its weight is 0. It is stored in the group but is
  // neither listed as a child nor linked to the root group.
  none->record.objectStyle.graphicAttributes = graphicAttributes(rec, "StrokeWeight", 0);
  if (!none->record.objectStyle.graphicAttributes ||
      !setObjectStyleMembers(rec, &none->record, 1, 1, 1)) {
    builder.fail();
  }
  builder.store(none);

  VKRef<VKStyle> root = builder.makeRootGroup(kVKSlotObjectRootGroup, kObjectGroupClass);
  if (!root) return;
  builder.startChildList(root.get());

  struct NormalObjectStyle {
    VKBuiltInSlot slot;
    const char *name;
    int32_t paragraphStyle;
    const char *changedAttribute;
    double changedValue;
    int32_t frameType;
    int32_t direction;
  };
  // The swatch id needs the cast because brace initialization does not allow a non-constant
  // integer to narrow to double. The graphics frame keeps the record's stroke weight and turns the
  // stroke black, while the other two keep the colour and set the weight to 0.
  const NormalObjectStyle normalStyles[] = {
      {kVKSlotNormalGraphicsFrame, "[Normal Graphics Frame]", noParagraphStyle, "StrokeColor",
       static_cast<double>(rec->blackSwatchID), 0, 0},
      {kVKSlotNormalTextFrame, "[Normal Text Frame]", normalParagraphStyle, "StrokeWeight", 0, 1,
       1},
      {kVKSlotNormalGrid, "[Normal Grid]", normalParagraphStyle, "StrokeWeight", 0, 2, 1},
  };
  int32_t graphicsFrameID = 0;
  for (const NormalObjectStyle &normal : normalStyles) {
    VKRef<VKStyle> style = builder.makeStyle(normal.slot, normal.name);
    if (!style) return;
    VKStyleRec &record = style->record;
    builder.addChild(root.get(), record.Self);
    VKSetObjectStyleEnableFlags(rec, &record);
    GroupBuilder::linkToGroup(style.get(), root.get());
    record.BasedOn = none->record.Self;
    record.isNormal = 1;
    record.objectStyle.appliedParagraphStyle = normal.paragraphStyle;
    record.objectStyle.graphicAttributes =
        graphicAttributes(rec, normal.changedAttribute, normal.changedValue);
    // A failure is marked and the loop goes on, so the remaining styles are still built, but the
    // commit below then stores none of them.
    if (!record.objectStyle.graphicAttributes ||
        !setObjectStyleMembers(rec, &record, normal.frameType, 0, normal.direction)) {
      builder.fail();
    }
    builder.store(style);
    if (normal.slot == kVKSlotNormalGraphicsFrame) graphicsFrameID = record.Self;
  }
  builder.store(root);
  // The group names "[Normal Graphics Frame]" as its normal and default style.
  if (builder.commit(&rec->objectStyleGroup, root->record.Self, none->record.Self, graphicsFrameID,
                     graphicsFrameID)) {
    rec->documentFlags |= kVKDocumentFlagObjectStylesMade;
  }
}
