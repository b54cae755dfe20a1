// Page items of spreads, master spreads, groups, form states and anchored
// text: text frames, rectangles, graphic lines, polygons, ovals, EPS text and
// groups at any depth, their path geometry, and the form items with their
// states.

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/attributes/VKTransparencyAttributeTables.h"
#include "engine/model/attributes/VKTransparencySettings.h"
#include "engine/model/classes/VKAnchoredObjectSetting.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/classes/VKInteractiveElements.h"
#include "engine/model/classes/VKObjectExportOptions.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPropertyTree.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/classes/VKTimingGroup.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/navigation/VKHyperlinkDestination.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/text/VKStory.h"
#include "engine/readers/idml/IDMLDesignmapSupport.h"
#include "engine/readers/idml/IDMLReader.h"

namespace vkReader {

using designmap::indexIn;
using designmap::withoutIDPrefix;

namespace {

// One row ties an element name to the class, kind and shape codes that readPageItem writes over
// the defaults of a new record. polygonOrOval asks for the extra kVKPageItemPolygonOrOval flag.
struct ItemKind {
  const char *name;
  int32_t classCode;
  int32_t itemKind;
  int32_t shapeCode;
  bool polygonOrOval;
};

// Being in this table is also what makes an element a nested page item for readItemChild and
// readState, so a new row takes effect in spreads, groups, frames and form states at once. EPSText
// has a class of its own but shares the frame kind and rectangle shape with Rectangle.
constexpr ItemKind kItemKinds[] = {
    {"TextFrame", kVKPageItemClassFrame, kVKPageItemTextFrame, kVKPageItemShapeRectangle, false},
    {"Rectangle", kVKPageItemClassFrame, kVKPageItemFrame, kVKPageItemShapeRectangle, false},
    {"GraphicLine", kVKPageItemClassFrame, kVKPageItemGraphicLine, kVKPageItemShapeLine, false},
    {"Polygon", kVKPageItemClassFrame, kVKPageItemPolygon, kVKPageItemShapePolygon, true},
    {"Oval", kVKPageItemClassFrame, kVKPageItemOval, kVKPageItemShapeOval, true},
    {"EPSText", kVKPageItemClassEPSText, kVKPageItemFrame, kVKPageItemShapeRectangle, false},
    {"Group", kVKPageItemClassGroup, kVKPageItemGroup, kVKPageItemShapeRectangle, false},
};

// The comparison is exact: "Group/" finds nothing, which is why readPageItem takes the trailing
// slash off before it asks.
const ItemKind *itemKindNamed(const std::string &name) {
  for (const ItemKind &kind : kItemKinds) {
    if (name == kind.name) return &kind;
  }
  return nullptr;
}

// A form element needs a class code alone from its table; readFormItem gives the items it makes
// the frame kind and the rectangle shape.
struct FormKind {
  const char *name;
  int32_t classCode;
};

// A code here must not be 0, because formClassCode returns 0 for a name that is not in the table
// and isFormName relies on that.
constexpr FormKind kFormKinds[] = {
    {"FormField", 83210},        {"Button", kVKPageItemClassFormField},
    {"CheckBox", 83213},         {"RadioButton", 83214},
    {"TextBox", 83215},          {"ListBox", 83216},
    {"ComboBox", 83217},         {"SignatureField", 83218},
    {"MultiStateObject", 83416},
};

// The class code of a form element, 0 for other names.
int32_t formClassCode(const std::string &name) {
  for (const FormKind &kind : kFormKinds) {
    if (name == kind.name) return kind.classCode;
  }
  return 0;
}

// Used in two roles: to route elements to readFormItem, and inside readFormItem to drop attributes
// that carry the name of a form element.
bool isFormName(const std::string &name) { return formClassCode(name) != 0; }

// Pairs a behaviour's element name with the kind that readBehavior stores in the entry and uses to
// choose the table for Operation.
struct BehaviorElement {
  const char *name;
  int32_t kind;
};

// The kinds must differ from 0, since readFormItem takes a 0 from behaviorKind to mean that the
// child is no behaviour and goes on with its other tests.
constexpr BehaviorElement kBehaviorElements[] = {
    {"GotoFirstPageBehavior", kVKBehaviorGotoFirstPage},
    {"GotoLastPageBehavior", kVKBehaviorGotoLastPage},
    {"GotoNextPageBehavior", kVKBehaviorGotoNextPage},
    {"GotoPreviousPageBehavior", kVKBehaviorGotoPreviousPage},
    {"GotoURLBehavior", kVKBehaviorGotoURL},
    {"MovieBehavior", kVKBehaviorMovie},
    {"ShowHideFieldsBehavior", kVKBehaviorShowHideFields},
    {"ClearFormBehavior", kVKBehaviorClearForm},
    {"SubmitFormBehavior", kVKBehaviorSubmitForm},
    {"OpenFileBehavior", kVKBehaviorOpenFile},
    {"AnimationBehavior", kVKBehaviorAnimation},
    {"GotoStateBehavior", kVKBehaviorGotoState},
    {"GotoNextStateBehavior", kVKBehaviorGotoNextState},
    {"GotoPreviousStateBehavior", kVKBehaviorGotoPreviousState},
    {"GotoPageBehavior", kVKBehaviorGotoPage},
    {"GotoAnchorBehavior", kVKBehaviorGotoAnchor},
    {"GotoPreviousViewBehavior", kVKBehaviorGotoPreviousView},
    {"GotoNextViewBehavior", kVKBehaviorGotoNextView},
    {"ViewZoomBehavior", kVKBehaviorViewZoom},
    {"SoundBehavior", kVKBehaviorSound},
    {"PrintFormBehavior", kVKBehaviorPrintForm},
};

// The behaviour kind of an element name, 0 for other names.
int32_t behaviorKind(const std::string &name) {
  for (const BehaviorElement &element : kBehaviorElements) {
    if (name == element.name) return element.kind;
  }
  return 0;
}

// Enumeration tables of behaviour and timing values.
// Enumeration tables of text-path settings.

// The font family of the document with this name, null when none has it.
const VKFontFamily *familyNamed(const VKDocumentDataRec *rec, const std::string &name) {
  // A null record or a document without a family dictionary leaves the pointer null, so the loop
  // does not run and the answer is null.
  const VKBinaryDict *families = rec != nullptr ? rec->fontFamilies : nullptr;
  for (int64_t index = 0; families != nullptr && index < families->count(); ++index) {
    const auto *family = dynamic_cast<const VKFontFamily *>(families->objectAtIndex(index));
    // Entries of another type or without a name are passed over, and the first family with an
    // equal name wins.
    if (family != nullptr && family->record.Name && name == family->record.Name->cString())
      return family;
  }
  return nullptr;
}

// The id of the document's hyperlink destination with this name, 0 when
// none has it.
int32_t destinationNamed(const VKDocumentDataRec *rec, const std::string &name) {
  // As in familyNamed, a missing record or list leads straight to the "not found" answer, here 0.
  const VKArray *destinations = rec != nullptr ? rec->hyperlinkDestinations : nullptr;
  for (int64_t index = 0; destinations != nullptr && index < destinations->count(); ++index) {
    const auto *destination =
        dynamic_cast<const VKHyperlinkDestination *>(destinations->objectAtIndex(index));
    if (destination != nullptr && destination->record.Name &&
        name == destination->record.Name->cString()) {
      return destination->record.ownID;
    }
  }
  return 0;
}

// Movie and Sound are left out on purpose: readItemChild tests for them separately because they go
// to readMedia, while the names here go to readGraphic.
bool isGraphicName(const std::string &name) {
  for (const char *graphic : {"Image", "EPS", "PDF", "PICT", "WMF", "SVG", "ImportedPage"}) {
    if (name == graphic) return true;
  }
  return false;
}

// Clears the bit as well as setting it, so that a "false" in the file overrides a default that
// VKInitPageItemRecord may have switched on.
void setItemFlag(uint64_t *flags, uint64_t bit, bool on) {
  if (on) {
    *flags |= bit;
  } else {
    *flags &= ~bit;
  }
}

// Accepts a null property and a property without a name, so callers can pass the result of a
// failed dynamic_cast directly, as readFormItem does.
bool isNamed(const VKProperty *property, const char *name) {
  return property != nullptr && property->record.Name &&
         std::strcmp(property->record.Name->cString(), name) == 0;
}

// The numbers of a record's attributes Top, Left, Bottom and Right, read up
// to the first attribute without a name or value.
VKRect rectFromAttributes(IDMLReader *reader, const VKProperty *property, VKRect rect) {
  // The rectangle comes in by value with the current numbers; a side without an attribute keeps
  // its old number, and without an attribute list the rectangle goes back unchanged.
  const VKArray *attributes = property->record.attributes.get();
  for (int64_t index = 0; attributes != nullptr && index < attributes->count(); ++index) {
    auto *attribute = static_cast<VKPropertyAttribute *>(attributes->objectAtIndex(index));
    if (attribute == nullptr || !attribute->record.name || !attribute->record.value) break;
    // The value is put in the reader's token buffer so that the ordinary number parser can read
    // it. The token that was there before is lost, so callers must not count on it afterwards.
    reader->setToken(attribute->record.value->cString());
    const double value = reader->tokenAsDouble();
    const std::string name = attribute->record.name->cString();
    if (name == "Top")
      rect.top = value;
    else if (name == "Left")
      rect.left = value;
    else if (name == "Bottom")
      rect.bottom = value;
    else if (name == "Right")
      rect.right = value;
  }
  return rect;
}

// Makes the list with the first child, so an item without children keeps a null list and
// readPageItem can test for that. The caller still owns the reference it got from readPageItem and
// releases it after this call.
void addChild(VKDocumentDataRec *rec, VKRef<VKArray> *list, VKPageItem *child) {
  if (!*list) *list = VKRef<VKArray>::adopt(new VKArray());
  // A child that came without an id gets its one-based place in the list. With two children
  // already there, the third gets 2 + 1 = 3. The count has to be taken before addObject, or the
  // number would be one too high.
  if (child->record.Self == 0) {
    child->record.Self = static_cast<int32_t>((*list)->count()) + 1;
    VKMarkObjectIDUsed(rec, child->record.Self);
  }
  (*list)->addObject(child);
}

}  // namespace

// Packs up to three space-separated words of the current token into one number. The token is
// copied first, and the result is written just when the caller passes a place for it.
int32_t IDMLReader::readLayoutConstraints(int32_t *out) {
  int32_t words[3] = {};
  int32_t count = 0;
  size_t start = 0;
  const std::string text = tokenText();
  // Stops after three words; further words are ignored, and missing ones stay 0, the place of
  // FlexibleDimension in the list.
  while (count < 3 && start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    // Two spaces in a row or a leading space give an empty piece, which must not use up one of the
    // three places.
    if (end > start) {
      words[count++] =
          indexIn(std::string_view(text).substr(start, end - start),
                  {"FlexibleDimension", "FixedDimension", "FlipDimension", "SkipDimension"});
    }
    start = end + 1;
  }
  // The first word weighs 4, the second 2 and the third 1. "FlexibleDimension FixedDimension
  // FlexibleDimension" has the places 0, 1 and 0, so the result is 4*0 + 2*1 + 0 = 2.
  if (out != nullptr) *out = 4 * words[0] + 2 * words[1] + words[2];
  return 0;
}

// Strips the token down to the bare style name, stores that name and then looks for the style in
// the document's object styles. The style group must therefore have been read before the page
// items for an id to be found.
int32_t IDMLReader::appliedObjectStyle(VKRef<VKString> *name) {
  // For "n" the name is left as it was; the other paths replace it.
  if (tokenText() == "n") return 0;
  std::string_view text = withoutIDPrefix(tokenText());
  if (text.rfind("ObjectStyle/", 0) == 0) text.remove_prefix(12);
  // An id prefix can stand before "ObjectStyle/" or after it, so it is taken off a second time
  // once that part is gone.
  text = withoutIDPrefix(text);
  // The view is copied into a string because the calls below need text that ends in a null
  // character, which a string_view does not promise.
  const std::string styleName(text);
  *name = VKRef<VKString>::adopt(new VKString(styleName.c_str()));
  // The name has been stored by now, so a style that is not in the document still leaves its name
  // on the item although the id is -1.
  VKStyle *style = findStyleByName(dataRec->objectStyleGroup, styleName.c_str());
  return style != nullptr ? style->record.Self : -1;
}

// Makes the item with its defaults, lets readElementItems call back for the attributes and
// children, and then settles what depends on several of them: the bounds, the story chain and the
// group levels. Nested items come back here through readItemChild, so the depth of the recursion
// follows the nesting in the file.
VKPageItem *IDMLReader::readPageItem() {
  // The name is copied out, without the slash of an empty element ("Rectangle/" becomes
  // "Rectangle"), because the token buffer is overwritten as soon as reading goes on.
  const std::string elementName = tokenText().size() > 1 && tokenText().back() == '/'
                                      ? tokenText().substr(0, tokenText().size() - 1)
                                      : tokenText();
  // Form elements are not in kItemKinds, so this test must come before the lookup; otherwise they
  // would be skipped as unknown.
  if (isFormName(elementName)) return readFormItem();
  const ItemKind *kind = itemKindNamed(elementName);
  if (kind == nullptr) {
    // The unknown element is consumed before the null return, so that the caller goes on behind it
    // and does not meet its contents as if they were its own.
    skipElement();
    return nullptr;
  }
  auto *item = new VKPageItem(dataRec);
  VKPageItemRec &record = item->record;
  // The defaults have to be written before the codes below, since the initialiser works on the
  // whole record and could replace them.
  VKInitPageItemRecord(dataRec, &record);
  record.self = item;
  record.classCode = kind->classCode;
  record.itemKind = kind->itemKind;
  record.shapeCode = kind->shapeCode;
  record.ContentType = 1;
  if (kind->polygonOrOval) record.itemFlags |= kVKPageItemPolygonOrOval;
  // This dictionary must exist before reading starts: the schema attributes and the frame fitting
  // options are written through its bare pointer.
  record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  VKTransparencySettings scratch = dataRec->defaultTransparency;
  // The schema of Rectangle serves for the other kinds in kItemKinds too, so an attribute missing
  // from that schema is dropped whichever element carries it.
  const VKIDMLSchemaEntry *entries = designmap::schemaEntriesNamed("Rectangle");
  bool hasShape = false;

  readNamedChild([&] {
    return readElementItems(
        elementName.c_str(), [&](const std::string &name, bool isChild) -> int32_t {
          if (isChild) {
            // The return value says just whether the name was taken, not whether reading went
            // well. The reader's own failure state is therefore passed on, so that an error deep
            // inside a nested item reaches the outer loop.
            if (readItemChild(item, name) == 1) return failureStatus();
            if (name == "Properties") {
              return readPropertiesBlock(elementName.c_str(), [&](VKBinaryDict *block) {
                for (int64_t index = 0; index < block->count(); ++index) {
                  auto *property = dynamic_cast<VKProperty *>(block->objectAtIndex(index));
                  if (property == nullptr || !property->record.Name) continue;
                  if (isNamed(property, "PathGeometry")) {
                    VKShape *shape = readPathGeometry(property->record.children.get());
                    // The record takes over the reference that readPathGeometry hands out. A null
                    // result clears the path shape, and hasShape then sends the bounds to one of
                    // the other two sources below.
                    record.pathShape = VKRef<VKShape>::adopt(shape);
                    hasShape = shape != nullptr;
                  } else if (isNamed(property, "PathBoundingBox")) {
                    // The current box goes in as the starting value, so a block that names two
                    // sides changes those two and keeps the others.
                    record.PathBoundingBox =
                        rectFromAttributes(this, property, record.PathBoundingBox);
                  }
                }
              });
            }
            if (name == "TextFramePreference")
              return readTextFramePreference(&record.textFramePreferences.get());
            if (name == "BaselineFrameGridOption")
              return readBaselineFrameGridOption(&record.setup->baselineFrameGrid);
            if (name == "TextWrapPreference")
              return readTextWrapPreference(&record.textWrap.get(), &record.contour.get());
            // A negative group number means the name is no transparency effect; a number from 0 up
            // is used directly as the index into the groups.
            if (const int32_t group = VKTransparencyGroupNamed(name.c_str()); group >= 0) {
              return readEffectSettings(&scratch.groups[group]);
            }
            if (name == "InCopyExportOption") return readInCopyExportOption(item);
            if (name == "FrameFittingOption")
              return readFrameFittingOption(record.attributes.get());
            if (name == "ObjectExportOption") {
              // Made when the first such element appears, so a null pointer keeps meaning that the
              // file gave no export options. A second element would be read into the same object.
              if (!record.objectExportOptions) {
                record.objectExportOptions =
                    VKRef<VKObjectExportOptions>::adopt(new VKObjectExportOptions());
              }
              return readObjectExportOption(record.objectExportOptions.get());
            }
            if (name == "AnchoredObjectSetting") {
              // The document defaults are filled in just once, when the setting is made; repeating
              // that for a later element would wipe out what the first one had set.
              if (!record.anchoredObjectSetting) {
                record.anchoredObjectSetting =
                    VKRef<VKAnchoredObjectSetting>::adopt(new VKAnchoredObjectSetting());
                VKInitAnchoredObjectSettingRecord(dataRec, &record.anchoredObjectSetting->record);
              }
              return readAnchoredObjectSetting(&record.anchoredObjectSetting->record);
            }
            if (name == "TextFrameFootnoteOptionsObject")
              return readTextFrameFootnoteOptions(&record.textFramePreferences.get());
            return kItemNotHandled;
          }
          readItemAttribute(item, name, entries);
          return 0;
        });
  });

  // The bounds come from the best source there is: the points of the path, else the
  // PathBoundingBox when the flag asks for it, else the rectangle. This waits for the end of the
  // element because attributes and Properties both contribute. With a path, the PathBoundingBox
  // read from the file is replaced as well, so the two rectangles agree.
  if (hasShape) {
    record.PathBoundingBox = record.pathShape->record.bounds;
    record.geometricBounds = record.pathShape->record.bounds;
  } else if ((record.itemFlags & kVKPageItemBoundsFromPath) != 0) {
    record.geometricBounds = record.PathBoundingBox;
  } else {
    record.geometricBounds = record.rectangle;
  }
  // Has to follow the element loop: the parent story and the previous and next frames are known
  // once the attributes have been read.
  linkTextFrameToStory(item);
  // Nested items number their own members first and the enclosing item does so last, so the
  // outermost call has the final word on the groups it reaches.
  if (record.groupMembers) assignGroupLevels(record.groupMembers.get(), 1);
  if (record.childItems) assignGroupLevels(record.childItems.get(), 1);
  return item;
}

// Stores one attribute whose value is in the token buffer. Names with a field of their own come
// first, then the names to drop, then the schema table for the rest. readFormItem sends a fixed
// selection of names here, so a change to one of those affects form items too.
void IDMLReader::readItemAttribute(VKPageItem *item, const std::string &name,
                                   const VKIDMLSchemaEntry *entries) {
  VKPageItemRec &record = item->record;
  if (name == "Self") {
    record.Self = tokenAsObjectID(nullptr);
    VKMarkObjectIDUsed(dataRec, record.Self);
  } else if (name == "ParentStory") {
    record.storyLink.ParentStory = tokenAsParentStoryID();
    VKMarkObjectIDUsed(dataRec, record.storyLink.ParentStory);
  } else if (name == "PreviousTextFrame") {
    record.storyLink.PreviousTextFrame = tokenAsObjectID(nullptr);
  } else if (name == "NextTextFrame") {
    record.storyLink.NextTextFrame = tokenAsObjectID(nullptr);
  } else if (name == "ContentType") {
    // Stored as the place in this list; the 1 that readPageItem and readFormItem start with is
    // GraphicType.
    record.ContentType = indexIn(tokenText(), {"Unassigned", "GraphicType", "TextType"});
  } else if (name == "LockState") {
    const int32_t state = indexIn(
        tokenText(), {"None", "UnmanagedStory", "CheckedInStory", "CheckedOutStory", "LockedStory",
                      "EmbeddedStory", "MissingLockState", "MixedLockState"});
    setItemFlag(&record.itemFlags, kVKPageItemLockState, (state & 1) != 0);
  } else if (name == "StoryTitle") {
    record.StoryTitle = VKRef<VKString>::adopt(tokenAsString(nullptr));
  } else if (name == "OverriddenPageItemProps") {
    record.OverriddenPageItemProps = VKRef<VKData>::adopt(tokenAsIntListIfAny());
  } else if (name == "AllowOverrides") {
    setItemFlag(&record.itemFlags, kVKPageItemAllowOverrides, tokenIsTrue());
  } else if (name == "HorizontalLayoutConstraints") {
    readLayoutConstraints(&record.HorizontalLayoutConstraints);
  } else if (name == "VerticalLayoutConstraints") {
    readLayoutConstraints(&record.VerticalLayoutConstraints);
  } else if (name == "ItemLayer") {
    record.ItemLayer = tokenAsObjectID(nullptr);
  } else if (name == "Locked") {
    setItemFlag(&record.itemFlags, kVKPageItemLocked, tokenIsTrue());
  } else if (name == "AppliedObjectStyle") {
    const int32_t id = appliedObjectStyle(&record.appliedObjectStyleName);
    // Both "n" (0) and a style that was not found (-1) leave the id the record started with.
    if (id > 0) record.AppliedObjectStyle = id;
  } else if (name == "Visible") {
    setItemFlag(&record.itemFlags, kVKPageItemVisible, tokenIsTrue());
  } else if (name == "Name") {
    record.Name = VKRef<VKString>::adopt(tokenAsString(nullptr));
  } else if (name == "ItemTransform") {
    double values[6] = {1, 0, 0, 1, 0, 0};
    // A matrix is taken over complete or not at all: with fewer than six numbers the item keeps
    // the transform it had, rather than a mix of file values and identity.
    if (tokenAsDoubles(values, 6) == 6) {
      record.ItemTransform =
          VKMatrix{values[0], values[1], values[2], values[3], values[4], values[5]};
    }
  } else {
    // The pair is recorded with the id the item has at this moment, and addLinkResource drops an
    // id of 0. Self must therefore have been read before this attribute.
    if (name == "LinkResourceId") {
      addLinkResource(tokenAsInt(), record.Self);
      return;
    }
    // These names are dropped before the schema lookup, so they are not stored even if the schema
    // should have an entry for them.
    for (const char *ignored : {"ImportedPage", "PageNumber", "ImportedPageCrop", "HtmlContent",
                                "FixedDimensions", "RelativeSubPath", "ParentInterfaceChangeCount",
                                "TargetInterfaceChangeCount", "LastUpdatedInterfaceChangeCount",
                                "LinkedSourceTableId", "LocalDisplaySetting", "ImageTypeName"}) {
      if (name == ignored) return;
    }
    // A name that the schema does not know is passed over without an error.
    if (const VKIDMLSchemaEntry *entry = VKIDMLSchemaEntryByName(entries, name.c_str())) {
      setAttributeFromToken(record.attributes.get(), entry, nullptr);
    }
  }
}

// Expects the child's name still to be in the token buffer, because readPageItem takes it from
// there. A result of 1 means the element has been consumed, so the caller must not try its other
// names on it.
int32_t IDMLReader::readItemChild(VKPageItem *item, const std::string &name) {
  if (itemKindNamed(name) != nullptr) {
    VKPageItem *child = readPageItem();
    if (child != nullptr) {
      VKPageItemRec &record = item->record;
      // Members of a group and items inside a frame go to separate lists. readPageItem gives both
      // their levels, and the group class code decides which list is meant.
      addChild(
          dataRec,
          record.classCode == kVKPageItemClassGroup ? &record.groupMembers : &record.childItems,
          child);
      child->record.parentItem = item;
      // Gives up the reference from readPageItem; from here on the parent's list keeps the child
      // alive.
      child->release();
    }
    return 1;
  }
  if (isGraphicName(name) || name == "Movie" || name == "Sound") {
    if (name == "Movie" || name == "Sound") {
      readMedia(item, name);
    } else {
      readGraphic(item, name);
    }
    VKPageItemRec &record = item->record;
    // Can be decided just after the graphic has been read. A frame whose graphic has no image data
    // is marked as unplaced, while a frame without any graphic content record is left alone.
    if (record.graphicContent && !VKPictureHasImageData(record.graphicContent->record)) {
      record.itemFlags |= kVKPageItemPictureUnplaced;
    }
    return 1;
  }
  // The empty form with the slash is accepted too, since a TextPath can consist of attributes
  // alone.
  if (name == "TextPath" || name == "TextPath/") {
    readNamedChild([&] { return readTextPath(item); });
    return 1;
  }
  // The name is left unread, and the caller goes on with the children it knows itself.
  return 0;
}

// Fills the item's second text link, which is separate from storyLink, so a frame can hold one
// story inside and another along its path. The story is looked up after the loop, when the ids are
// known in whatever order the attributes came.
int32_t IDMLReader::readTextPath(VKPageItem *item) {
  VKPageItemRec &record = item->record;
  VKTextLinkRec &link = record.secondTextLink.get();
  const int32_t status =
      readElementItems("TextPath", [&](const std::string &name, bool isChild) -> int32_t {
        if (isChild) return kItemNotHandled;
        if (name == "Self") {
          // Despite the field's name, what is stored here is the object id of the TextPath, not a
          // number of paths.
          record.textPathCount = tokenAsObjectID(nullptr);
          VKMarkObjectIDUsed(dataRec, record.textPathCount);
        } else if (name == "ParentStory") {
          link.ParentStory = tokenAsParentStoryID();
        } else if (name == "PreviousTextFrame") {
          link.PreviousTextFrame = tokenAsObjectID(nullptr);
        } else if (name == "NextTextFrame") {
          link.NextTextFrame = tokenAsObjectID(nullptr);
        } else if (name == "PathAlignment") {
          // The settings go to fixed places: textValues holds path alignment, text alignment,
          // effect, flip and spacing at 0 to 4, and textMeasures holds the start and end bracket
          // at 0 and 1. Code that reads them back must use the same places.
          record.textValues[0] = tokenAsEnum(vkIDMLEnumTable::kPathTypeAlignments);
        } else if (name == "TextAlignment") {
          record.textValues[1] = tokenAsEnum(vkIDMLEnumTable::kTextTypeAlignments);
        } else if (name == "PathEffect") {
          record.textValues[2] = tokenAsEnum(vkIDMLEnumTable::kTextPathEffects);
        } else if (name == "FlipPathEffect") {
          record.textValues[3] = tokenAsEnum(vkIDMLEnumTable::kFlipValues);
        } else if (name == "PathSpacing") {
          // The fraction is cut off, not rounded: a spacing of 2.75 is kept as 2.
          record.textValues[4] = static_cast<int32_t>(tokenAsDouble());
        } else if (name == "StartBracket") {
          record.textMeasures[0] = tokenAsDouble();
        } else if (name == "EndBracket") {
          record.textMeasures[1] = tokenAsDouble();
        }
        return 0;
      });
  // Set for a TextPath without a usable story too, so the flag tells that the element was there,
  // not that text was found.
  record.itemFlags |= kVKPageItemTextOnPath;
  // The path's story, as a text frame's: the first of a thread shows it all.
  if (link.ParentStory != 0 && dataRec->stories != nullptr) {
    auto *story = dynamic_cast<VKStory *>(dataRec->stories->objectForKey(link.ParentStory));
    // A parent story that is missing or marked kVKStoryNotWritten leaves the link without a story,
    // though the ParentStory id stays.
    if (story != nullptr && (story->record.storyFlags & kVKStoryNotWritten) == 0) {
      // This is a bare pointer into the story's own record, so the story has to outlive the link.
      link.story = &story->record;
      if (link.PreviousTextFrame == 0) link.textLength = story->record.textLength;
    }
  }
  return status;
}

// Goes through the records in file order and makes one path for a PathPointArray with children,
// uniting the bounds of the paths as it goes. The order matters, since a GeometryPathType record
// sets the openness for the point array that follows it.
VKShape *IDMLReader::readPathGeometry(VKBinaryDict *properties) {
  if (properties == nullptr) return nullptr;
  auto shape = VKRef<VKShape>::adopt(new VKShape());
  VKShapeRec &shapeRecord = shape->record;
  shapeRecord.paths = VKRef<VKArray>::adopt(new VKArray());
  bool shapeOpen = false;
  bool boundsSet = false;
  double extremes[4] = {};  // minimum x, maximum x, minimum y, maximum y
  for (int64_t index = 0; index < properties->count(); ++index) {
    auto *property = dynamic_cast<VKProperty *>(properties->objectAtIndex(index));
    if (property == nullptr || !property->record.Name) continue;
    if (isNamed(property, "GeometryPathType")) {
      const VKArray *attributes = property->record.attributes.get();
      for (int64_t position = 0; attributes != nullptr && position < attributes->count();
           ++position) {
        auto *attribute = static_cast<VKPropertyAttribute *>(attributes->objectAtIndex(position));
        if (attribute == nullptr || !attribute->record.name || !attribute->record.value) break;
        if (attribute->record.name->isEqualToCString("PathOpen")) {
          // Kept outside the loop because the type and its points are separate records: "true"
          // here gives the next PathPointArray the kVKPathOpen flag, and a later PathOpen with
          // another value turns it off again.
          shapeOpen = attribute->record.value->isEqualToCString("true");
        }
      }
      continue;
    }
    if (!isNamed(property, "PathPointArray") || !property->record.children) continue;
    VKBinaryDict *points = property->record.children.get();
    auto path = VKRef<VKPath>::adopt(new VKPath());
    VKPathRec &pathRecord = path->record;
    // The path joins the list before it has points; it is the same object, so what is filled in
    // below shows up there.
    shapeRecord.paths->addObject(path.get());
    auto *data = new VKData(static_cast<int64_t>(sizeof(VKPathPoint)), 0, points->count(),
                            kVKPathPointGrowStep, true);
    pathRecord.points = VKRef<VKData>::adopt(data);
    pathRecord.flags |= kVKPathHasDirectionHandles;
    shapeRecord.flags |= kVKShapeHasDirectionHandles;
    if (shapeOpen) pathRecord.flags |= kVKPathOpen;
    ++shapeRecord.pathCount;
    bool first = true;
    double pathExtremes[4] = {};
    for (int64_t position = 0; position < points->count(); ++position) {
      auto *pointRecord = dynamic_cast<VKProperty *>(points->objectAtIndex(position));
      // The place is taken before the record is checked, so a record that is no usable point still
      // counts as an element of the array, though it does not touch the bounds. The pointer is
      // used within this round alone, as a later append may move the storage.
      auto *slot = static_cast<VKPathPoint *>(data->appendElements(1, true));
      if (slot == nullptr) break;
      if (!isNamed(pointRecord, "PathPointType") || !pointRecord->record.attributes) continue;
      VKPathPoint point;
      const VKArray *attributes = pointRecord->record.attributes.get();
      for (int64_t at = 0; at < attributes->count(); ++at) {
        auto *attribute = static_cast<VKPropertyAttribute *>(attributes->objectAtIndex(at));
        if (attribute == nullptr || !attribute->record.name || !attribute->record.value) break;
        // Starts as the kind for a point that is not curved; the test after the loop changes it to
        // 1 when the point turns out to be curved.
        point.kind = 2;
        setToken(attribute->record.value->cString());
        double xy[2] = {};
        const char *attributeName = attribute->record.name->cString();
        if (std::strcmp(attributeName, "Anchor") == 0) {
          tokenAsPoint(xy);
          point.anchor = VKPoint{xy[0], xy[1]};
        } else if (std::strcmp(attributeName, "LeftDirection") == 0) {
          tokenAsPoint(xy);
          point.leftDirection = VKPoint{xy[0], xy[1]};
        } else if (std::strcmp(attributeName, "RightDirection") == 0) {
          tokenAsPoint(xy);
          point.rightDirection = VKPoint{xy[0], xy[1]};
        }
      }
      // Asked after the loop because the test needs the whole point, and its anchor and two
      // directions can come in any order.
      if (VKPathPointIsCurved(&point)) {
        point.kind = 1;
        point.flag = 1;
      }
      *slot = point;
      // The bounds are measured from the anchors alone. Direction points do not widen them, so a
      // curve may bulge out beyond the rectangle.
      const double x = point.anchor.x;
      const double y = point.anchor.y;
      // The first point sets the four extremes outright. If they began at zero, the origin would
      // be drawn in: anchors (10, 20) and (30, 40) would give a smallest x of 0, where it should
      // be 10.
      if (first) {
        pathExtremes[0] = pathExtremes[1] = x;
        pathExtremes[2] = pathExtremes[3] = y;
        first = false;
      } else {
        pathExtremes[0] = std::min(pathExtremes[0], x);
        pathExtremes[1] = std::max(pathExtremes[1], x);
        pathExtremes[2] = std::min(pathExtremes[2], y);
        pathExtremes[3] = std::max(pathExtremes[3], y);
      }
    }
    // A path without points has empty bounds.
    if (!first)
      std::memcpy(extremes, pathExtremes, sizeof extremes);
    else
      std::memset(extremes, 0, sizeof extremes);
    if ((pathRecord.flags & kVKPathOpen) != 0) shapeOpen = true;
    // The extremes are ordered by axis but VKRect by side, hence the indexes 2, 0, 3, 1. Anchors
    // (10, 20) and (30, 40) give top 20, left 10, bottom 40, right 30.
    pathRecord.bounds = VKRect{extremes[2], extremes[0], extremes[3], extremes[1]};
    VKRect &bounds = shapeRecord.bounds;
    // The first path replaces the zero rectangle of the new shape, and later ones are united with
    // it. Paths with top, left, bottom, right of 20, 10, 40, 30 and 5, 50, 25, 90 give 5, 10, 40,
    // 90.
    if (!boundsSet && bounds.top == 0 && bounds.left == 0 && bounds.bottom == 0 &&
        bounds.right == 0) {
      bounds = pathRecord.bounds;
    } else {
      bounds.top = std::min(bounds.top, pathRecord.bounds.top);
      bounds.left = std::min(bounds.left, pathRecord.bounds.left);
      bounds.bottom = std::max(bounds.bottom, pathRecord.bounds.bottom);
      bounds.right = std::max(bounds.right, pathRecord.bounds.right);
    }
    boundsSet = true;
  }
  if (shapeOpen) {
    shapeRecord.flags |= kVKShapeHasOpenPath;
  } else {
    shapeRecord.flags &= ~kVKShapeHasOpenPath;
  }
  const VKRect &bounds = shapeRecord.bounds;
  // One side away from zero is enough to keep the shape: a line from (0, 0) to (100, 0) has right
  // 100 and stays. With four zeros the shape is released here, and the callers take null to mean
  // there is no path.
  if (bounds.top == 0 && bounds.left == 0 && bounds.bottom == 0 && bounds.right == 0)
    return nullptr;
  // Gives the reference up without releasing it, so the caller has to adopt it.
  return shape.detach();
}

// Works like readPageItem, with states, behaviours, animation and timing in addition, but sends
// just a chosen set of attributes to readItemAttribute. Others such as Name go to the schema of
// Button, which serves for the other form elements as well. Story chaining and group levels are
// not part of this path.
VKPageItem *IDMLReader::readFormItem() {
  const std::string elementName = tokenText().size() > 1 && tokenText().back() == '/'
                                      ? tokenText().substr(0, tokenText().size() - 1)
                                      : tokenText();
  auto *item = new VKPageItem(dataRec);
  VKPageItemRec &record = item->record;
  VKInitPageItemRecord(dataRec, &record);
  record.self = item;
  record.classCode = formClassCode(elementName);
  record.itemKind = kVKPageItemFrame;
  record.shapeCode = kVKPageItemShapeRectangle;
  record.ContentType = 1;
  record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  VKTransparencySettings scratch = dataRec->defaultTransparency;
  const VKIDMLSchemaEntry *entries = designmap::schemaEntriesNamed("Button");
  bool hasShape = false;

  // Stores a 16-bit attribute under its own id. The dictionary holds its own reference, so the one
  // from new is released here.
  auto setAttribute16 = [&](int32_t id, int32_t value) {
    auto *attribute = new VKAttribute();
    attribute->attributeValue.attributeId = id;
    attribute->attributeValue.type = kVKAttributeTypeInt16;
    attribute->attributeValue.value.int16 = static_cast<int16_t>(value);
    record.attributes->setObjectForKey(attribute, id, 0, 0);
    attribute->release();
  };

  readNamedChild([&] {
    return readElementItems(
        elementName.c_str(), [&](const std::string &name, bool isChild) -> int32_t {
          if (isChild) {
            if (readItemChild(item, name) == 1) return failureStatus();
            if (name == "State") {
              readState(item, elementName);
              return failureStatus();
            }
            // Behaviours and settings are often empty elements, so their names are compared
            // without the slash: "GotoURLBehavior/" must still be found in the table.
            const std::string childName =
                name.size() > 1 && name.back() == '/' ? name.substr(0, name.size() - 1) : name;
            if (const int32_t kind = behaviorKind(childName))
              return readBehavior(item, childName, kind);
            if (childName == "AnimationSetting") return readItemAnimationSetting(item);
            if (childName == "TimingSetting")
              return readItemTimingSetting(&record.dynamicTarget.get());
            if (name == "Properties") {
              return readPropertiesBlock(elementName.c_str(), [&](VKBinaryDict *block) {
                for (int64_t index = 0; index < block->count(); ++index) {
                  auto *property = dynamic_cast<VKProperty *>(block->objectAtIndex(index));
                  // The cast may have given null; isNamed then answers false for both names and
                  // the record is passed over.
                  if (isNamed(property, "PathGeometry")) {
                    VKShape *shape = readPathGeometry(property->record.children.get());
                    record.pathShape = VKRef<VKShape>::adopt(shape);
                    hasShape = shape != nullptr;
                  } else if (isNamed(property, "PathBoundingBox")) {
                    // For form items the box goes to the extra frame bounds. The record's own
                    // PathBoundingBox changes below, when there is a path.
                    record.extras->frameBounds =
                        rectFromAttributes(this, property, record.extras->frameBounds);
                  }
                }
              });
            }
            if (name == "TextFramePreference")
              return readTextFramePreference(&record.textFramePreferences.get());
            if (name == "BaselineFrameGridOption")
              return readBaselineFrameGridOption(&record.setup->baselineFrameGrid);
            if (name == "TextWrapPreference")
              return readTextWrapPreference(&record.textWrap.get(), &record.contour.get());
            if (const int32_t group = VKTransparencyGroupNamed(name.c_str()); group >= 0) {
              return readEffectSettings(&scratch.groups[group]);
            }
            if (name == "FrameFittingOption")
              return readFrameFittingOption(record.attributes.get());
            if (name == "ObjectExportOption") {
              if (!record.objectExportOptions) {
                record.objectExportOptions =
                    VKRef<VKObjectExportOptions>::adopt(new VKObjectExportOptions());
              }
              return readObjectExportOption(record.objectExportOptions.get());
            }
            return kItemNotHandled;
          }
          if (name == "VisibilityInPdf") {
            // VisibilityInPdf and PrintableInPdf share one attribute, and whichever comes first
            // wins. After HiddenInPdf has stored 0, a PrintableInPdf of "true" changes nothing.
            if (record.attributes->objectForKey(83258) == nullptr) {
              const int32_t index =
                  indexIn(tokenText(), {"VisibleInPdf", "HiddenInPdf",
                                        "VisibleButDoesNotPrintInPdf", "HiddenButPrintableInPdf"});
              // Just VisibleInPdf gives 1; the other three values, those with partial visibility
              // included, give 0.
              setAttribute16(83258, index == 0 ? 1 : 0);
            }
          } else if (name == "PrintableInPdf") {
            if (record.attributes->objectForKey(83258) == nullptr)
              setAttribute16(83258, tokenIsTrue() ? 1 : 0);
          } else if (name == "HiddenUntilTriggered") {
            // Stored the other way round: "true" becomes 0 and "false" becomes 1.
            setAttribute16(83257, tokenIsTrue() ? 0 : 1);
          } else if (name == "ItemTransform") {
            readItemAttribute(item, name, entries);
            // Copied after the shared reader has run, so both transforms stay equal even when the
            // token did not hold six numbers and the old matrix was kept.
            record.setup->secondTransform = record.ItemTransform;
          } else if (name == "AppliedFont") {
            // The attribute holds the family's id and not its name, so the font families must have
            // been read earlier. An unknown font adds no attribute.
            if (const VKFontFamily *family =
                    familyNamed(dataRec, std::string(withoutIDPrefix(tokenText())))) {
              auto *attribute = new VKAttribute();
              attribute->attributeValue.attributeId = kFormFieldAppliedFontID;
              attribute->attributeValue.type = kVKAttributeTypeInt32;
              attribute->attributeValue.value.int32 = family->record.Self;
              record.attributes->setObjectForKey(attribute, kFormFieldAppliedFontID, 0, 0);
              attribute->release();
            }
          } else if (name == "LinkResourceId") {
            addLinkResource(tokenAsInt(), record.Self);
          } else if (name == "Self" || name == "OverriddenPageItemProps" ||
                     name == "AllowOverrides" || name == "HorizontalLayoutConstraints" ||
                     name == "VerticalLayoutConstraints" || name == "ItemLayer" ||
                     name == "Locked" || name == "AppliedObjectStyle" || name == "Visible") {
            readItemAttribute(item, name, entries);
          } else if (isFormName(name) || name == "InitiallyHidden" || name == "ReadOnly" ||
                     name == "ParentInterfaceChangeCount" || name == "TargetInterfaceChangeCount" ||
                     name == "LastUpdatedInterfaceChangeCount" || name == "LocalDisplaySetting") {
            // Not kept.
          } else if (const VKIDMLSchemaEntry *entry =
                         VKIDMLSchemaEntryByName(entries, name.c_str())) {
            setAttributeFromToken(record.attributes.get(), entry, nullptr);
          }
          return 0;
        });
  });
  // Without a path the bounds stay as the initialiser left them; the fallbacks of readPageItem do
  // not exist here.
  if (hasShape) {
    record.PathBoundingBox = record.pathShape->record.bounds;
    record.geometricBounds = record.pathShape->record.bounds;
  }
  return item;
}

// Adds one state to the form item and collects the page items inside it. formName is needed just
// for the Properties block, whose contents are read past and dropped.
int32_t IDMLReader::readState(VKPageItem *item, const std::string &formName) {
  VKPageItemRec &record = item->record;
  if (!record.objectStates) record.objectStates = VKRef<VKArray>::adopt(new VKArray(0, 2));
  auto node = VKRef<VKAppearanceHierarchyNodeData>::adopt(new VKAppearanceHierarchyNodeData());
  VKAppearanceHierarchyNodeDataRec &state = node->record;
  // A state counts as enabled unless the file says otherwise.
  state.Enabled = 1;
  // Added before its contents are read, so the states keep the order of the file, and a state
  // whose reading fails halfway still stands in the list.
  record.objectStates->addObject(node.get());
  VKRef<VKArray> children;
  readElementItems("State", [&](const std::string &name, bool isChild) -> int32_t {
    if (isChild) {
      if (name == "Properties") return readPropertiesBlock(formName.c_str(), nullptr);
      // Form items are accepted beside plain page items, so a state can hold buttons or further
      // objects with states of their own.
      if (itemKindNamed(name) != nullptr || isFormName(name)) {
        VKPageItem *child = readPageItem();
        if (child != nullptr) {
          addChild(dataRec, &children, child);
          // The parent is the form item itself and not the state; which state a child belongs to
          // can be seen from the member list alone.
          child->record.parentItem = item;
          child->release();
        }
        return failureStatus();
      }
      return kItemNotHandled;
    }
    if (name == "Self") {
      state.Self = tokenAsObjectID(nullptr);
    } else if (name == "Active") {
      state.Active = tokenIsTrue() ? 1 : 0;
    } else if (name == "Enabled") {
      state.Enabled = tokenIsTrue() ? 1 : 0;
    }
    return 0;
  });
  // Left null for a state without items. The state takes a reference of its own, because the local
  // one goes away at the end of this method.
  if (children) state.member = VKRef<VKObject>::retain(children.get());
  return failureStatus();
}

void IDMLReader::addLinkResource(int32_t resource, int32_t itemID) {
  // A pair with a 0 on either side would lead nowhere, so it is not stored.
  if (resource == 0 || itemID == 0) return;
  // One group of one pair: the count, the resource id, the item id.
  if (!dataRec->linkResources) {
    dataRec->linkResources =
        VKRef<VKData>::adopt(new VKData(static_cast<int64_t>(sizeof(int32_t)), 0, 3, 48, true));
  }
  // Groups follow one another as three integers. Resource 7 on item 250 adds 1, 7, 250. Calling
  // this twice with the same pair adds it twice.
  auto *group = static_cast<int32_t *>(dataRec->linkResources->appendElements(3, true));
  if (group == nullptr) return;
  group[0] = 1;
  group[1] = resource;
  group[2] = itemID;
}

// Builds the entry completely and files it at the end, since the event that picks the list is
// itself one of the attributes. Without a BehaviorEvent the entry goes to the list of event 0.
int32_t IDMLReader::readBehavior(VKPageItem *item, const std::string &elementName, int32_t kind) {
  VKPageItemRec &record = item->record;
  auto behavior = VKRef<VKBehaviorListData>::adopt(new VKBehaviorListData());
  VKBehaviorListDataRec &entry = behavior->record;
  entry.behaviorKind = kind;
  entry.enabled = 1;
  int32_t event = 0;
  // Operation has the same attribute name in media and animation behaviours but different values,
  // so the kind has to choose the enumeration table.
  const bool media = kind == kVKBehaviorMovie || kind == kVKBehaviorSound;
  const int32_t status =
      readElementItems(elementName.c_str(), [&](const std::string &name, bool isChild) -> int32_t {
        if (isChild) {
          return readPropertiesBlock(elementName.c_str(), [&](VKBinaryDict *block) {
            for (int64_t index = 0; index < block->count(); ++index) {
              auto *property = dynamic_cast<VKProperty *>(block->objectAtIndex(index));
              if (property == nullptr || !property->record.value) continue;
              setToken(property->record.value->cString());
              if (isNamed(property, "Statetype")) {
                // The state number shares this field with ZoomSetting and ViewZoomStyle, so its
                // meaning depends on the behaviour kind, and the last one read stays.
                entry.value = tokenAsInt();
              } else if (isNamed(property, "AnchorItem")) {
                // A long names the destination; an object "Kind/name" names it.
                const size_t slash = tokenText().find('/');
                // "412" is taken as the id 412, while "Kind/Intro" is looked up as "Intro". The
                // cut is at the first slash, so further slashes stay part of the name. An unknown
                // name gives 0.
                entry.destinationID =
                    slash == std::string::npos
                        ? tokenAsInt()
                        : destinationNamed(dataRec, tokenText().substr(slash + 1));
              }
            }
          });
        }
        if (name == "Self") {
          entry.Self = tokenAsObjectID(nullptr);
          VKMarkObjectIDUsed(dataRec, entry.Self);
        } else if (name == "EnableBehavior") {
          entry.enabled = tokenIsTrue() ? 1 : 0;
        } else if (name == "BehaviorEvent") {
          event = tokenAsEnum(vkIDMLEnumTable::kBehaviorEvents);
        } else if (name == "URL" || name == "FilePath") {
          entry.text = VKRef<VKString>::adopt(tokenAsString(nullptr));
        } else if (name == "ZoomSetting") {
          entry.value = tokenAsEnum(vkIDMLEnumTable::kGoToZoomOptions);
        } else if (name == "ViewZoomStyle") {
          entry.value = tokenAsEnum(vkIDMLEnumTable::kViewZoomStyle);
        } else if (name == "PageNumber") {
          entry.pageNumber = tokenAsInt();
        } else if (name == "MovieItem" || name == "SoundItem" || name == "AnimatedPageItem") {
          entry.itemID = tokenAsObjectID(nullptr);
        } else if (name == "NavigationPointID") {
          entry.navigationPointID = tokenAsInt();
        } else if (name == "Operation") {
          entry.operation = tokenAsEnum(media ? vkIDMLEnumTable::kMoviePlayOperations
                                              : vkIDMLEnumTable::kAnimationPlayOperations);
        } else if (name == "AutoReverseOnRollOff" || name == "GoBackOnRollOff") {
          entry.goBack = tokenIsTrue() ? 1 : 0;
        } else if (name == "AssociatedMultiStateObject") {
          entry.multiStateObjectID = tokenAsObjectID(nullptr);
        } else if ((name == "FieldsToShow" || name == "FieldsToHide") && !tokenText().empty()) {
          // The model keeps one field: the first one named.
          if (entry.fieldID == 0) {
            entry.fieldID = tokenAsObjectID(nullptr);
            entry.showField = name == "FieldsToShow" ? 1 : 0;
          }
        }
        return 0;
      });
  VKBehaviorsForEvent(&record, event)->addObject(behavior.get());
  return status;
}

// Reads into a new setting and puts it on the item at the end, so a second AnimationSetting
// replaces the first one whole and the two are not mixed.
int32_t IDMLReader::readItemAnimationSetting(VKPageItem *item) {
  auto setting = VKRef<VKAnimationSetting>::adopt(new VKAnimationSetting());
  VKAnimationSettingRec &record = setting->record;
  const int32_t status =
      readElementItems("AnimationSetting", [&](const std::string &name, bool isChild) -> int32_t {
        if (isChild) {
          return readPropertiesBlock("AnimationSetting", [&](VKBinaryDict *block) {
            for (int64_t index = 0; index < block->count(); ++index) {
              auto *property = dynamic_cast<VKProperty *>(block->objectAtIndex(index));
              // Preset comes as an element in the Properties block and not as an attribute; its
              // text is put through the token buffer to be read as an object id.
              if (!isNamed(property, "Preset") || !property->record.value) continue;
              setToken(property->record.value->cString());
              record.Preset = tokenAsObjectID(nullptr);
            }
          });
        }
        if (name == "TransformOffsets") {
          tokenAsPoint(record.TransformOffsets);
        } else if (name == "Duration") {
          record.Duration = tokenAsDouble();
        } else if (name == "DesignOption") {
          record.DesignOption = tokenAsEnum(vkIDMLEnumTable::kDesignOptions);
        } else if (name == "EaseType") {
          record.EaseType = tokenAsEnum(vkIDMLEnumTable::kAnimationEaseOptions);
        } else if (name == "Plays") {
          record.Plays = tokenAsInt();
        } else if (name == "PlaysLoop") {
          record.PlaysLoop = tokenIsTrue() ? 1 : 0;
        } else if (name == "InitiallyHidden") {
          record.InitiallyHidden = tokenIsTrue() ? 1 : 0;
        } else if (name == "HiddenAfter") {
          record.HiddenAfter = tokenIsTrue() ? 1 : 0;
        } else if (name == "HasCustomSettings") {
          record.HasCustomSettings = tokenIsTrue() ? 1 : 0;
        }
        return 0;
      });
  item->record.animationSetting = setting;
  return status;
}

// Three element loops lie inside one another: list, group and target. An inner callback writes to
// records made by the outer one, which works because the outer call is still running while the
// inner loop reads.
int32_t IDMLReader::readItemTimingSetting(VKDynamicTargetRec *timing) {
  // The first timing list is kept: its trigger and its groups in play order.
  bool listRead = false;
  return readElementItems("TimingSetting", [&](const std::string &, bool isChild) -> int32_t {
    if (!isChild) return 0;
    if (tokenText() != "TimingList" || listRead) return kItemNotHandled;
    listRead = true;
    timing->attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    // The trigger is stored as its enumeration value plus one, so this 1 stands for the value 0
    // when the list names no trigger; a value of 2 would be stored as 3.
    timing->values[1] = 1;
    return readElementItems("TimingList", [&](const std::string &name, bool isChild) -> int32_t {
      if (!isChild) {
        if (name == "TriggerEvent")
          timing->values[1] = tokenAsEnum(vkIDMLEnumTable::kDynamicTriggerEvents) + 1;
        return 0;
      }
      if (tokenText() != "TimingGroup") return kItemNotHandled;
      auto group = VKRef<VKTimingGroup>::adopt(new VKTimingGroup());
      VKTimingGroupRec &record = group->record;
      record.targets = VKRef<VKData>::adopt(
          new VKData(static_cast<int64_t>(sizeof(VKTimingTargetEntry)), 0, 0, 4, true));
      // The key is the number of groups so far, so they are filed as 0, 1, 2 in file order, which
      // is the play order. The group goes in before it is filled; the loop below writes into the
      // same object.
      timing->attributes->setObjectForKey(group.get(),
                                          static_cast<int32_t>(timing->attributes->count()), 0, 0);
      return readElementItems("TimingGroup", [&](const std::string &name, bool isChild) -> int32_t {
        if (!isChild) {
          if (name == "Plays") record.Plays = tokenAsInt();
          if (name == "PlaysLoop") record.PlaysLoop = tokenIsTrue() ? 1 : 0;
          return 0;
        }
        if (tokenText() != "TimingTarget") return kItemNotHandled;
        // Collected in a local entry and copied into the array once its attributes are in, so no
        // pointer into the array has to stay valid while reading goes on.
        VKTimingTargetEntry target;
        const int32_t status =
            readElementItems("TimingTarget", [&](const std::string &name, bool isChild) -> int32_t {
              if (isChild) return kItemNotHandled;
              if (name == "DynamicTarget")
                target.objectID = tokenAsObjectID(nullptr);
              else if (name == "DelaySeconds")
                target.DelaySeconds = tokenAsDouble();
              else if (name == "ReverseAnimation")
                target.ReverseAnimation = tokenIsTrue() ? 1 : 0;
              else if (name == "TargetRole")
                target.TargetRole = tokenAsInt();
              else if (name == "TargetAction")
                target.TargetAction = tokenAsInt();
              else if (name == "Placement")
                target.Placement = tokenAsInt();
              return 0;
            });
        // The count goes up just when a place was really added, so targetCount keeps in step with
        // the entries in targets.
        if (auto *slot =
                static_cast<VKTimingTargetEntry *>(record.targets->appendElements(1, true))) {
          *slot = target;
          ++record.targetCount;
        }
        return status;
      });
    });
  });
}

}  // namespace vkReader
