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
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/readers/idml/IDMLDesignmapSupport.h"
#include "engine/readers/idml/IDMLElementReader.h"
#include "engine/readers/idml/IDMLPageItemReader.h"
#include "engine/readers/idml/IDMLStyleSupport.h"

namespace vkReader {

using designmap::indexIn;
using designmap::withoutIDPrefix;

namespace {

// One row for each element read as a plain page item. The codes steer later steps: classCode
// decides which list of the item takes its children, and itemKind decides whether it is linked to
// a story and whether it opens a new group level.
struct ItemKind {
  const char *name;
  int32_t classCode;
  int32_t itemKind;
  int32_t shapeCode;
  bool polygonOrOval;
};

// Several rows share codes on purpose. Rectangle and EPSText have the same item kind and shape and
// differ in their class alone. TextFrame is the one kind that linkTextFrameToStory accepts. Group
// has its own class, which readItemChild tests, and its own kind, which assignGroupLevels tests.
constexpr ItemKind kItemKinds[] = {
    {"TextFrame", kVKPageItemClassFrame, kVKPageItemTextFrame, kVKPageItemShapeRectangle, false},
    {"Rectangle", kVKPageItemClassFrame, kVKPageItemFrame, kVKPageItemShapeRectangle, false},
    {"GraphicLine", kVKPageItemClassFrame, kVKPageItemGraphicLine, kVKPageItemShapeLine, false},
    {"Polygon", kVKPageItemClassFrame, kVKPageItemPolygon, kVKPageItemShapePolygon, true},
    {"Oval", kVKPageItemClassFrame, kVKPageItemOval, kVKPageItemShapeOval, true},
    {"EPSText", kVKPageItemClassEPSText, kVKPageItemFrame, kVKPageItemShapeRectangle, false},
    {"Group", kVKPageItemClassGroup, kVKPageItemGroup, kVKPageItemShapeRectangle, false},
};

// Also serves as the test whether a name is a page item at all. The result points into the
// constant table, so nobody frees it. Names are compared whole and with their case, so "Oval/"
// does not match; readPageItem takes a closing slash off before it asks.
const ItemKind *itemKindNamed(const std::string &name) {
  for (const ItemKind &kind : kItemKinds) {
    if (name == kind.name) return &kind;
  }
  return nullptr;
}

struct FormKind {
  const char *name;
  int32_t classCode;
};

// Each form element keeps a class code of its own rather than the button's
// for all: the package writer writes a form item under the element name its
// class code gives, and a check box or text box read as a button would come
// back as a button. MultiStateObject is read as a form item too: it holds
// its states as a button does, and the package writer writes it back with
// them (passed over, an object with its states would be lost).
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

// Rests on 0 being free to mean "no form element", so no row of kFormKinds may have a class code
// of 0.
bool isFormName(const std::string &name) { return formClassCode(name) != 0; }

// The kind is handed to readBehavior as it stands. Since behaviorKind returns 0 for unknown names,
// a row with kind 0 would make readFormItem pass its element over.
struct BehaviorElement {
  const char *name;
  int32_t kind;
};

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
  // Without a record or a dictionary the loop condition fails at once and the answer is null.
  // Otherwise the first family with exactly this name is taken.
  const VKBinaryDict *families = rec != nullptr ? rec->fontFamilies : nullptr;
  for (int64_t index = 0; families != nullptr && index < families->count(); ++index) {
    const auto *family = dynamic_cast<const VKFontFamily *>(families->objectAtIndex(index));
    if (family != nullptr && family->record.Name && name == family->record.Name->cString())
      return family;
  }
  return nullptr;
}

// The id of the document's hyperlink destination with this name, 0 when
// none has it.
int32_t destinationNamed(const VKDocumentDataRec *rec, const std::string &name) {
  // The destinations have to be in the record before the form items are read, since a name is
  // looked up at the moment its behaviour is read. Of several destinations with the same name the
  // first is used.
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

// The elements of placed content that readGraphic takes. Movie and Sound are missing because
// readItemChild sends them to readers of their own.
bool isGraphicName(const std::string &name) {
  for (const char *graphic : {"Image", "EPS", "PDF", "PICT", "WMF", "SVG", "ImportedPage"}) {
    if (name == graphic) return true;
  }
  return false;
}

// Clears the bit as well as setting it, so that an attribute with the value false can take back a
// flag the record already had.
void setItemFlag(uint64_t *flags, uint64_t bit, bool on) {
  if (on) {
    *flags |= bit;
  } else {
    *flags &= ~bit;
  }
}

// Accepts null, so callers can pass the result of a dynamic_cast without testing it first. A
// property without a name matches nothing.
bool isNamed(const VKProperty *property, const char *name) {
  return property != nullptr && property->record.Name &&
         std::strcmp(property->record.Name->cString(), name) == 0;
}

// The numbers of a record's attributes Top, Left, Bottom and Right, read up
// to the first attribute without a name or value.
VKRect rectFromAttributes(IDMLElementReader *reader, const VKProperty *property, VKRect rect) {
  // Works on a copy of the rectangle passed in: a side that has no attribute keeps the caller's
  // value. With "Top" and "Left" alone, bottom and right come back unchanged.
  const VKArray *attributes = property->record.attributes.get();
  for (int64_t index = 0; attributes != nullptr && index < attributes->count(); ++index) {
    auto *attribute = static_cast<VKPropertyAttribute *>(attributes->objectAtIndex(index));
    if (attribute == nullptr || !attribute->record.name || !attribute->record.value) break;
    // Sends the text through the reader's own number parsing, which replaces the current token. A
    // caller that still needs the old token text has to copy it beforehand.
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

// Makes the list with its first child, so an item without children keeps a null list. A child
// without an id gets its place in the list counted from 1: the count is taken before the child is
// added, so the first one gets 0 + 1 = 1. The callers give up their own reference afterwards and
// leave the child to the list.
void addChild(VKDocumentDataRec *rec, VKRef<VKArray> *list, VKPageItem *child) {
  if (!*list) *list = VKRef<VKArray>::adopt(new VKArray());
  if (child->record.Self == 0) {
    child->record.Self = static_cast<int32_t>((*list)->count()) + 1;
    VKMarkObjectIDUsed(rec, child->record.Self);
  }
  (*list)->addObject(child);
}

}  // namespace

// The data record is fetched once, here, so the element reader must already have it when this
// object is made.
IDMLPageItemReader::IDMLPageItemReader(IDMLElementReader &reader)
    : in_(reader), data_(reader.documentData()) {}

// Packs up to three space-separated words into one number. Each word becomes its index in the
// list, from 0, and the indexes are weighted 4, 2 and 1: "FixedDimension FlexibleDimension
// FixedDimension" gives 4 * 1 + 2 * 0 + 1 = 5. Words that are missing count as 0, and words after
// the third are not read.
int32_t IDMLPageItemReader::readLayoutConstraints(int32_t *out) {
  int32_t words[3] = {};
  int32_t count = 0;
  size_t start = 0;
  const std::string text = in_.tokenText();
  while (count < 3 && start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    // Two spaces in a row give an empty piece, which must not use up one of the three places.
    if (end > start) {
      words[count++] =
          indexIn(std::string_view(text).substr(start, end - start),
                  {"FlexibleDimension", "FixedDimension", "FlipDimension", "SkipDimension"});
    }
    start = end + 1;
  }
  if (out != nullptr) *out = 4 * words[0] + 2 * words[1] + words[2];
  return 0;
}

int32_t IDMLPageItemReader::appliedObjectStyle(VKRef<VKString> *name) {
  // The token "n" stands for no style: the result is 0 and the name is left untouched.
  if (in_.tokenText() == "n") return 0;
  std::string_view text = withoutIDPrefix(in_.tokenText());
  if (text.rfind("ObjectStyle/", 0) == 0) text.remove_prefix(12);
  // The id prefix is taken off a second time because it can also stand behind "ObjectStyle/",
  // whose 12 characters have just been removed.
  text = withoutIDPrefix(text);
  const std::string styleName(text);
  *name = VKRef<VKString>::adopt(new VKString(styleName.c_str()));
  // The name has been stored by now, so it survives a style that is not found. The result is then
  // -1, which the caller does not store as an id.
  VKStyle *style = styles::findStyleByName(dynamic_cast<VKStylesGroup *>(data_->objectStyleGroup),
                                           styleName.c_str());
  return style != nullptr ? style->record.Self : -1;
}

// Reads one page item with all it holds. The current token must be the element's name. Attributes
// go to readItemAttribute and nested items to readItemChild, which calls this method again, so
// groups may be nested to any depth. Bounds, story link and group levels are settled after the
// loop, when all parts of the item are known. The caller receives a reference that it has to
// release. A name that is no page item is skipped and gives null.
VKPageItem *IDMLPageItemReader::readPageItem() {
  // An element without content arrives with the closing slash in its token, for example
  // "Rectangle/". The tables hold the bare names, so the slash is taken off; a token that is just
  // "/" is left alone.
  const std::string elementName = in_.tokenText().size() > 1 && in_.tokenText().back() == '/'
                                      ? in_.tokenText().substr(0, in_.tokenText().size() - 1)
                                      : in_.tokenText();
  if (isFormName(elementName)) return readFormItem();
  const ItemKind *kind = itemKindNamed(elementName);
  if (kind == nullptr) {
    in_.skipElement();
    return nullptr;
  }
  auto *item = new VKPageItem(data_);
  VKPageItemRec &record = item->record;
  VKInitPageItemRecord(data_, &record);
  record.self = item;
  record.classCode = kind->classCode;
  record.itemKind = kind->itemKind;
  record.shapeCode = kind->shapeCode;
  record.ContentType = 1;
  if (kind->polygonOrOval) record.itemFlags |= kVKPageItemPolygonOrOval;
  record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  VKTransparencySettings scratch = data_->defaultTransparency;
  // Every kind in the table looks up its remaining attributes in the schema of Rectangle, also
  // polygons, ovals and groups.
  const VKIDMLSchemaEntry *entries = designmap::schemaEntriesNamed("Rectangle");
  bool hasShape = false;

  in_.readNamedChild([&] {
    return in_.readElementItems(
        elementName.c_str(), [&](const std::string &name, bool isChild) -> int32_t {
          if (isChild) {
            // readItemChild reports that it has consumed the child, not whether that went well.
            // The reader's failure status is therefore asked for, so that an error deep inside a
            // nested item ends the outer loops too.
            if (readItemChild(item, name) == 1) return in_.failureStatus();
            if (name == "Properties")
              return readShapeProperties(elementName, item, &record.PathBoundingBox, &hasShape);
            if (const int32_t status = readFrameOption(item, name, &scratch);
                status != IDMLElementReader::kItemNotHandled)
              return status;
            if (name == "InCopyExportOption") return readInCopyExportOption(item);
            if (name == "AnchoredObjectSetting") {
              // Made with the first such element. A second one goes on filling the same settings
              // rather than starting again from the defaults.
              if (!record.rare->anchoredObjectSetting) {
                record.rare->anchoredObjectSetting =
                    VKRef<VKAnchoredObjectSetting>::adopt(new VKAnchoredObjectSetting());
                VKInitAnchoredObjectSettingRecord(data_,
                                                  &record.rare->anchoredObjectSetting->record);
              }
              return in_.readAnchoredObjectSetting(&record.rare->anchoredObjectSetting->record);
            }
            if (name == "TextFrameFootnoteOptionsObject")
              return in_.readTextFrameFootnoteOptions(&record.textFramePreferences.get());
            return IDMLElementReader::kItemNotHandled;
          }
          readItemAttribute(item, name, entries);
          return 0;
        });
  });

  // The bounds come from the best source there is. A path that was read decides both rectangles
  // and overrides a PathBoundingBox from the file. Without one, the bounding box is used if the
  // item is flagged to take its bounds from the path, and otherwise the item's own rectangle.
  // hasShape guards the use of pathShape, which may be null.
  if (hasShape) {
    record.PathBoundingBox = record.pathShape->record.bounds;
    record.geometricBounds = record.pathShape->record.bounds;
  } else if ((record.itemFlags & kVKPageItemBoundsFromPath) != 0) {
    record.geometricBounds = record.PathBoundingBox;
  } else {
    record.geometricBounds = record.rectangle;
  }
  // Has to wait until the loop is over: the link needs the Self, ParentStory and PreviousTextFrame
  // attributes. The stories must already be in the data record, as nothing here comes back to a
  // frame whose story was not found.
  linkTextFrameToStory(item);
  // Each nested item has already numbered its own content from 1. The outermost item finishes last
  // and numbers the whole tree again, so its values are the ones that stay.
  if (record.groupMembers) assignGroupLevels(record.groupMembers.get(), 1);
  if (record.childItems) assignGroupLevels(record.childItems.get(), 1);
  return item;
}

// Takes one attribute whose value is the current token. Names with a field of their own are stored
// in the record; a fixed list of names is dropped; what remains goes into the attribute dictionary
// if the schema table knows it. Form items use this method for the attributes they share with page
// items and pass the table of Button.
void IDMLPageItemReader::readItemAttribute(VKPageItem *item, const std::string &name,
                                           const VKIDMLSchemaEntry *entries) {
  VKPageItemRec &record = item->record;
  if (name == "Self") {
    record.Self = in_.tokenAsObjectID(nullptr);
    VKMarkObjectIDUsed(data_, record.Self);
  } else if (name == "ParentStory") {
    record.storyLink->ParentStory = in_.tokenAsParentStoryID();
    VKMarkObjectIDUsed(data_, record.storyLink->ParentStory);
  } else if (name == "PreviousTextFrame") {
    record.storyLink->PreviousTextFrame = in_.tokenAsObjectID(nullptr);
  } else if (name == "NextTextFrame") {
    record.storyLink->NextTextFrame = in_.tokenAsObjectID(nullptr);
  } else if (name == "ContentType") {
    record.ContentType = indexIn(in_.tokenText(), {"Unassigned", "GraphicType", "TextType"});
  } else if (name == "LockState") {
    const int32_t state = indexIn(
        in_.tokenText(), {"None", "UnmanagedStory", "CheckedInStory", "CheckedOutStory",
                          "LockedStory", "EmbeddedStory", "MissingLockState", "MixedLockState"});
    setItemFlag(&record.itemFlags, kVKPageItemLockState, (state & 1) != 0);
  } else if (name == "StoryTitle") {
    record.rare->StoryTitle = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
  } else if (name == "OverriddenPageItemProps") {
    record.rare->OverriddenPageItemProps = VKRef<VKData>::adopt(in_.tokenAsIntListIfAny());
  } else if (name == "AllowOverrides") {
    setItemFlag(&record.itemFlags, kVKPageItemAllowOverrides, in_.tokenIsTrue());
  } else if (name == "HorizontalLayoutConstraints") {
    readLayoutConstraints(&record.HorizontalLayoutConstraints);
  } else if (name == "VerticalLayoutConstraints") {
    readLayoutConstraints(&record.VerticalLayoutConstraints);
  } else if (name == "ItemLayer") {
    record.ItemLayer = in_.tokenAsObjectID(nullptr);
  } else if (name == "Locked") {
    setItemFlag(&record.itemFlags, kVKPageItemLocked, in_.tokenIsTrue());
  } else if (name == "AppliedObjectStyle") {
    const int32_t id = appliedObjectStyle(&record.rare->appliedObjectStyleName);
    // Both special results stay out of the record: 0 for no style and -1 for a name that was not
    // found leave AppliedObjectStyle at the value it had.
    if (id > 0) record.AppliedObjectStyle = id;
  } else if (name == "Visible") {
    setItemFlag(&record.itemFlags, kVKPageItemVisible, in_.tokenIsTrue());
  } else if (name == "Name") {
    record.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
  } else if (name == "ItemTransform") {
    double values[6] = {1, 0, 0, 1, 0, 0};
    // The matrix is replaced when all six numbers are there. A shorter list would otherwise mix
    // its values with those of the identity, so the record keeps the transform it had.
    if (in_.tokenAsDoubles(values, 6) == 6) {
      record.ItemTransform =
          VKMatrix{values[0], values[1], values[2], values[3], values[4], values[5]};
    }
  } else {
    if (name == "LinkResourceId") {
      // Uses the Self read so far, so Self has to come before this attribute: with an item id of 0
      // addLinkResource stores nothing.
      addLinkResource(in_.tokenAsInt(), record.Self);
      return;
    }
    // These names are dropped before the schema lookup, so they stay out of the attribute
    // dictionary even if the table has an entry for them.
    for (const char *ignored : {"ImportedPage", "PageNumber", "ImportedPageCrop", "HtmlContent",
                                "FixedDimensions", "RelativeSubPath", "ParentInterfaceChangeCount",
                                "TargetInterfaceChangeCount", "LastUpdatedInterfaceChangeCount",
                                "LinkedSourceTableId", "LocalDisplaySetting", "ImageTypeName"}) {
      if (name == ignored) return;
    }
    if (const VKIDMLSchemaEntry *entry = VKIDMLSchemaEntryByName(entries, name.c_str())) {
      in_.setAttributeFromToken(record.attributes.get(), entry, nullptr);
    }
  }
}

// Handles the children that page items and form items have in common: nested items, placed content
// and text on a path. Returns 1 when the child has been consumed; 0 leaves the token as it was, so
// that the caller can try its own names. Errors are not returned and have to be read from the
// reader's failure status.
int32_t IDMLPageItemReader::readItemChild(VKPageItem *item, const std::string &name) {
  if (itemKindNamed(name) != nullptr) {
    VKPageItem *child = readPageItem();
    if (child != nullptr) {
      VKPageItemRec &record = item->record;
      // The members of a group and the items placed inside a frame are kept in separate lists, and
      // the class code of the parent decides between them.
      addChild(
          data_,
          record.classCode == kVKPageItemClassGroup ? &record.groupMembers : &record.childItems,
          child);
      child->record.parentItem = item;
      // Gives up the reference that readPageItem returned. This must come after addChild, as from
      // then on the list keeps the child alive.
      child->release();
    }
    return 1;
  }
  if (isGraphicName(name) || name == "Movie" || name == "Sound") {
    if (name == "Movie") {
      readMovie(item);
    } else if (name == "Sound") {
      readSound(item);
    } else {
      readGraphic(item, name);
    }
    VKPageItemRec &record = item->record;
    // Marks content that came without image data. The test is made after the content has been
    // read, and an item without any graphic content is not marked.
    if (record.graphicContent && !VKPictureHasImageData(record.graphicContent->record)) {
      record.itemFlags |= kVKPageItemPictureUnplaced;
    }
    return 1;
  }
  // The form with a slash is an element without content. It still goes through readTextPath, which
  // marks the item as having text on its path.
  if (name == "TextPath" || name == "TextPath/") {
    in_.readNamedChild([&] { return readTextPath(item); });
    return 1;
  }
  return 0;
}

// Fills the item's second text link, so a frame can have its own story and another one on its
// outline. The attributes are collected first and the story is linked after the loop, since the
// link needs both ParentStory and PreviousTextFrame. Attributes that are not named here are passed
// over without an error.
int32_t IDMLPageItemReader::readTextPath(VKPageItem *item) {
  VKPageItemRec &record = item->record;
  VKTextLinkRec &link = record.secondTextLink.get();
  const int32_t status =
      in_.readElementItems("TextPath", [&](const std::string &name, bool isChild) -> int32_t {
        if (isChild) return IDMLElementReader::kItemNotHandled;
        if (name == "Self") {
          // The id of the text path itself is stored in textPathCount, which holds no count here.
          record.secondTextLink->textPathCount = in_.tokenAsObjectID(nullptr);
          VKMarkObjectIDUsed(data_, record.secondTextLink.read().textPathCount);
        } else if (name == "ParentStory") {
          link.ParentStory = in_.tokenAsParentStoryID();
        } else if (name == "PreviousTextFrame") {
          link.PreviousTextFrame = in_.tokenAsObjectID(nullptr);
        } else if (name == "NextTextFrame") {
          link.NextTextFrame = in_.tokenAsObjectID(nullptr);
        } else if (name == "PathAlignment") {
          record.secondTextLink->textValues[0] =
              in_.tokenAsEnum(vkIDMLEnumTable::kPathTypeAlignments);
        } else if (name == "TextAlignment") {
          record.secondTextLink->textValues[1] =
              in_.tokenAsEnum(vkIDMLEnumTable::kTextTypeAlignments);
        } else if (name == "PathEffect") {
          record.secondTextLink->textValues[2] = in_.tokenAsEnum(vkIDMLEnumTable::kTextPathEffects);
        } else if (name == "FlipPathEffect") {
          record.secondTextLink->textValues[3] = in_.tokenAsEnum(vkIDMLEnumTable::kFlipValues);
        } else if (name == "PathSpacing") {
          // The cast cuts off the fraction towards zero, so a spacing of 2.7 is kept as 2.
          record.secondTextLink->textValues[4] = static_cast<int32_t>(in_.tokenAsDouble());
        } else if (name == "StartBracket") {
          record.rare->textMeasures[0] = in_.tokenAsDouble();
        } else if (name == "EndBracket") {
          record.rare->textMeasures[1] = in_.tokenAsDouble();
        }
        return 0;
      });
  record.itemFlags |= kVKPageItemTextOnPath;
  // The path's story, as a text frame's: the first of a thread shows it all.
  if (link.ParentStory != 0 && data_->stories != nullptr) {
    auto *story = dynamic_cast<VKStory *>(data_->stories->objectForKey(link.ParentStory));
    // A story flagged as not written is not linked; the path then keeps its ParentStory id alone.
    if (story != nullptr && (story->record.storyFlags & kVKStoryNotWritten) == 0) {
      // Points straight into the story object that the dictionary holds, so the story has to live
      // as long as this link is used.
      link.story = &story->record;
      if (link.PreviousTextFrame == 0) link.textLength = story->record.textLength;
    }
  }
  return status;
}

// Builds a shape from the properties of a PathGeometry element: each PathPointArray with children
// becomes one path with its points, flags and bounds, and the shape's bounds enclose all of them.
// Without properties, or when the bounds are zero on every side, the result is null and the item
// counts as having no shape. A shape returned carries one reference, which the caller takes over.
VKShape *IDMLPageItemReader::readPathGeometry(VKBinaryDict *properties) {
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
    // Sets the open state for the point arrays that follow, until the next GeometryPathType with a
    // PathOpen value changes it. Any value other than "true" means closed.
    if (isNamed(property, "GeometryPathType")) {
      const VKArray *attributes = property->record.attributes.get();
      for (int64_t position = 0; attributes != nullptr && position < attributes->count();
           ++position) {
        auto *attribute = static_cast<VKPropertyAttribute *>(attributes->objectAtIndex(position));
        if (attribute == nullptr || !attribute->record.name || !attribute->record.value) break;
        if (attribute->record.name->isEqualToCString("PathOpen")) {
          shapeOpen = attribute->record.value->isEqualToCString("true");
        }
      }
      continue;
    }
    if (!isNamed(property, "PathPointArray") || !property->record.children) continue;
    VKBinaryDict *points = property->record.children.get();
    auto path = VKRef<VKPath>::adopt(new VKPath());
    VKPathRec &pathRecord = path->record;
    // The path joins the shape before it is filled. Both sides refer to the same object, so the
    // points and bounds set below are seen through the shape as well.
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
      // The element is taken before the child is checked, so a child that is no usable point still
      // has its place. The points thus keep the positions of the children, and such a child has no
      // part in the bounds.
      auto *slot = static_cast<VKPathPoint *>(data->appendElements(1, true));
      if (slot == nullptr) break;
      if (!isNamed(pointRecord, "PathPointType") || !pointRecord->record.attributes) continue;
      VKPathPoint point;
      const VKArray *attributes = pointRecord->record.attributes.get();
      for (int64_t at = 0; at < attributes->count(); ++at) {
        auto *attribute = static_cast<VKPropertyAttribute *>(attributes->objectAtIndex(at));
        if (attribute == nullptr || !attribute->record.name || !attribute->record.value) break;
        // Kind 2 is the first assumption for a point; once its handles are known, a curved one is
        // changed to kind 1 below.
        point.kind = 2;
        in_.setToken(attribute->record.value->cString());
        double xy[2] = {};
        const char *attributeName = attribute->record.name->cString();
        if (std::strcmp(attributeName, "Anchor") == 0) {
          in_.tokenAsPoint(xy);
          point.anchor = VKPoint{xy[0], xy[1]};
        } else if (std::strcmp(attributeName, "LeftDirection") == 0) {
          in_.tokenAsPoint(xy);
          point.leftDirection = VKPoint{xy[0], xy[1]};
        } else if (std::strcmp(attributeName, "RightDirection") == 0) {
          in_.tokenAsPoint(xy);
          point.rightDirection = VKPoint{xy[0], xy[1]};
        }
      }
      if (VKPathPointIsCurved(&point)) {
        point.kind = 1;
        point.flag = 1;
      }
      *slot = point;
      // Anchors alone make the bounds; the direction handles do not widen them. For the anchors
      // (0, 0), (10, 20) and (5, -3) the extremes are 0, 10, -3 and 20.
      const double x = point.anchor.x;
      const double y = point.anchor.y;
      // The first anchor sets all four extremes. Starting from the zeros of the array would pull
      // the origin into the bounds of a path that lies away from it.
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
    // The extremes are held with x first, while the rectangle takes top, left, bottom, right,
    // hence the order 2, 0, 3, 1: extremes of 0, 10, -3 and 20 give top -3, left 0, bottom 20,
    // right 10.
    pathRecord.bounds = VKRect{extremes[2], extremes[0], extremes[3], extremes[1]};
    // The first path gives the shape its bounds and every later one widens
    // them, also when the first lies at the origin: its points are part of
    // the outline, and taking all-zero bounds as "not yet set" would drop
    // them from the shape's bounds.
    VKRect &bounds = shapeRecord.bounds;
    // For example, a first path with all its points at the origin and a second one from (10, 10)
    // to (20, 20) give bounds from 0 to 20. Without boundsSet the second path would replace the
    // first and the bounds would start at 10.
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
  // A shape without extent at the origin counts as no shape. The local reference frees it on
  // return, and the caller falls back to its other bounds.
  if (bounds.top == 0 && bounds.left == 0 && bounds.bottom == 0 && bounds.right == 0)
    return nullptr;
  return shape.detach();
}

// Reads the outline of an item from its Properties block. The caller chooses where a
// PathBoundingBox goes: page items pass their own field of that name, form items the frame bounds
// of their extra record. hasShape changes when there is a PathGeometry, and becomes false again if
// that gives no shape.
int32_t IDMLPageItemReader::readShapeProperties(const std::string &elementName, VKPageItem *item,
                                                VKRect *bounds, bool *hasShape) {
  VKPageItemRec &record = item->record;
  return in_.readPropertiesBlock(elementName.c_str(), [&](VKBinaryDict *block) {
    for (int64_t index = 0; index < block->count(); ++index) {
      auto *property = dynamic_cast<VKProperty *>(block->objectAtIndex(index));
      if (isNamed(property, "PathGeometry")) {
        // The reference returned by readPathGeometry is taken over here. Null is a valid result
        // and clears a shape read earlier.
        VKShape *shape = readPathGeometry(property->record.children.get());
        record.pathShape = VKRef<VKShape>::adopt(shape);
        *hasShape = shape != nullptr;
      } else if (isNamed(property, "PathBoundingBox")) {
        *bounds = rectFromAttributes(&in_, property, *bounds);
      }
    }
  });
}

// The child elements that page items and form items read in the same way. kItemNotHandled means
// that nothing was consumed, so readPageItem goes on to try the names it alone knows.
int32_t IDMLPageItemReader::readFrameOption(VKPageItem *item, const std::string &name,
                                            VKTransparencySettings *scratch) {
  VKPageItemRec &record = item->record;
  if (name == "TextFramePreference")
    return in_.readTextFramePreference(&record.textFramePreferences.get());
  if (name == "BaselineFrameGridOption")
    return in_.readBaselineFrameGridOption(&record.setup->baselineFrameGrid);
  if (name == "TextWrapPreference")
    return in_.readTextWrapPreference(&record.textWrap.get(), &record.contour.get());
  // The group number doubles as the test: a negative one means that the element is no transparency
  // effect, and the chain goes on.
  if (const int32_t group = VKTransparencyGroupNamed(name.c_str()); group >= 0)
    return in_.readEffectSettings(&scratch->groups[group]);
  if (name == "FrameFittingOption") return in_.readFrameFittingOption(record.attributes.get());
  if (name == "ObjectExportOption") {
    if (!record.rare->objectExportOptions)
      record.rare->objectExportOptions =
          VKRef<VKObjectExportOptions>::adopt(new VKObjectExportOptions());
    return in_.readObjectExportOption(record.rare->objectExportOptions.get());
  }
  return IDMLElementReader::kItemNotHandled;
}

// The counterpart of readPageItem for buttons, fields and objects with several states, reached
// through readPageItem when the name is a form name. It differs in three ways: the schema is that
// of Button, State and behaviour children are read, and some attributes are turned into numbered
// ones. The caller receives a reference that it has to release.
VKPageItem *IDMLPageItemReader::readFormItem() {
  const std::string elementName = in_.tokenText().size() > 1 && in_.tokenText().back() == '/'
                                      ? in_.tokenText().substr(0, in_.tokenText().size() - 1)
                                      : in_.tokenText();
  auto *item = new VKPageItem(data_);
  VKPageItemRec &record = item->record;
  VKInitPageItemRecord(data_, &record);
  record.self = item;
  record.classCode = formClassCode(elementName);
  record.itemKind = kVKPageItemFrame;
  record.shapeCode = kVKPageItemShapeRectangle;
  record.ContentType = 1;
  record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  VKTransparencySettings scratch = data_->defaultTransparency;
  const VKIDMLSchemaEntry *entries = designmap::schemaEntriesNamed("Button");
  bool hasShape = false;

  // Stores a 16-bit attribute under its own id. The release gives up the reference from new; the
  // dictionary goes on holding the attribute.
  auto setAttribute16 = [&](int32_t id, int32_t value) {
    auto *attribute = new VKAttribute();
    attribute->attributeValue.attributeId = id;
    attribute->attributeValue.type = kVKAttributeTypeInt16;
    attribute->attributeValue.value.int16 = static_cast<int16_t>(value);
    record.attributes->setObjectForKey(attribute, id, 0, 0);
    attribute->release();
  };

  in_.readNamedChild([&] {
    return in_.readElementItems(
        elementName.c_str(), [&](const std::string &name, bool isChild) -> int32_t {
          if (isChild) {
            if (readItemChild(item, name) == 1) return in_.failureStatus();
            if (name == "State") {
              readState(item, elementName);
              return in_.failureStatus();
            }
            // Behaviours and settings often have no content and then arrive with a closing slash,
            // which has to go before the name is compared with the table.
            const std::string childName =
                name.size() > 1 && name.back() == '/' ? name.substr(0, name.size() - 1) : name;
            if (const int32_t kind = behaviorKind(childName))
              return readBehavior(item, childName, kind);
            if (childName == "AnimationSetting") return readItemAnimationSetting(item);
            if (childName == "TimingSetting")
              return readItemTimingSetting(&record.dynamicTarget.get());
            if (name == "Properties")
              return readShapeProperties(elementName, item, &record.extras->frameBounds, &hasShape);
            return readFrameOption(item, name, &scratch);
          }
          if (name == "VisibilityInPdf") {
            // VisibilityInPdf and PrintableInPdf feed the same attribute, and whichever comes
            // first in the element decides; the later one finds the key taken. Of the four words
            // VisibleInPdf alone gives 1, and the other three give 0.
            if (record.attributes->objectForKey(83258) == nullptr) {
              const int32_t index = indexIn(
                  in_.tokenText(), {"VisibleInPdf", "HiddenInPdf", "VisibleButDoesNotPrintInPdf",
                                    "HiddenButPrintableInPdf"});
              setAttribute16(83258, index == 0 ? 1 : 0);
            }
          } else if (name == "PrintableInPdf") {
            if (record.attributes->objectForKey(83258) == nullptr)
              setAttribute16(83258, in_.tokenIsTrue() ? 1 : 0);
          } else if (name == "HiddenUntilTriggered") {
            // The stored value is the opposite of the attribute: "true" becomes 0 and "false"
            // becomes 1.
            setAttribute16(83257, in_.tokenIsTrue() ? 0 : 1);
          } else if (name == "ItemTransform") {
            readItemAttribute(item, name, entries);
            // The second transform is copied from the record after the token has been read into
            // it, so the two agree even when the token did not have six numbers and the old matrix
            // stayed.
            record.setup->secondTransform = record.ItemTransform;
          } else if (name == "AppliedFont") {
            // The file names the font family by its name, while the attribute keeps the id of the
            // family. The families must have been read before, and an unknown name leaves the
            // attribute out.
            if (const VKFontFamily *family =
                    familyNamed(data_, std::string(withoutIDPrefix(in_.tokenText())))) {
              auto *attribute = new VKAttribute();
              attribute->attributeValue.attributeId = kFormFieldAppliedFontID;
              attribute->attributeValue.type = kVKAttributeTypeInt32;
              attribute->attributeValue.value.int32 = family->record.Self;
              record.attributes->setObjectForKey(attribute, kFormFieldAppliedFontID, 0, 0);
              attribute->release();
            }
          } else if (name == "LinkResourceId") {
            addLinkResource(in_.tokenAsInt(), record.Self);
          } else if (name == "Self" || name == "OverriddenPageItemProps" ||
                     name == "AllowOverrides" || name == "HorizontalLayoutConstraints" ||
                     name == "VerticalLayoutConstraints" || name == "ItemLayer" ||
                     name == "Locked" || name == "AppliedObjectStyle" || name == "Visible") {
            // These attributes mean the same for both sorts of items. The rest, Name and
            // ContentType among them, does not take this way but goes on to the schema lookup
            // below.
            readItemAttribute(item, name, entries);
          } else if (isFormName(name) || name == "InitiallyHidden" || name == "ReadOnly" ||
                     name == "ParentInterfaceChangeCount" || name == "TargetInterfaceChangeCount" ||
                     name == "LastUpdatedInterfaceChangeCount" || name == "LocalDisplaySetting") {
            // Not kept.
          } else if (const VKIDMLSchemaEntry *entry =
                         VKIDMLSchemaEntryByName(entries, name.c_str())) {
            in_.setAttributeFromToken(record.attributes.get(), entry, nullptr);
          }
          return 0;
        });
  });
  // The geometric bounds follow the shape as every other page item's do:
  // left at their defaults, the views, hit tests and the package writer
  // would place the form away from its path.
  if (hasShape) {
    record.PathBoundingBox = record.pathShape->record.bounds;
    record.geometricBounds = record.pathShape->record.bounds;
  }
  return item;
}

// A State becomes one of the model's state objects (its Self, Active,
// Enabled and the items it holds), the form the package writer writes states
// from, and an entry of the item's state table (its Self, index, active and
// enabled flags), through which the views find the state shown; an active
// state's index becomes the item's active state index. The state count is
// the list's length. The entry names its state by the state's Self, the id
// the state list knows it by. Every page item the state holds is kept, also
// one that is not inside a Group: it is part of the appearance.
int32_t IDMLPageItemReader::readState(VKPageItem *item, const std::string &formName) {
  VKPageItemRec &record = item->record;
  if (!record.objectStates) record.objectStates = VKRef<VKArray>::adopt(new VKArray(0, 2));
  auto node = VKRef<VKAppearanceHierarchyNodeData>::adopt(new VKAppearanceHierarchyNodeData());
  VKAppearanceHierarchyNodeDataRec &state = node->record;
  // A state without an Enabled attribute counts as enabled.
  state.Enabled = 1;
  // The state joins the list before its content is read. Its index can then be taken as the count
  // less one further down.
  record.objectStates->addObject(node.get());
  VKRef<VKArray> children;
  in_.readElementItems("State", [&](const std::string &name, bool isChild) -> int32_t {
    if (isChild) {
      // The block is read to its end without a callback, so nothing of it is kept and the loop
      // goes on behind it.
      if (name == "Properties") return in_.readPropertiesBlock(formName.c_str(), nullptr);
      if (itemKindNamed(name) != nullptr || isFormName(name)) {
        VKPageItem *child = readPageItem();
        if (child != nullptr) {
          addChild(data_, &children, child);
          // The parent of the content is the form item; the state object itself is no page item.
          child->record.parentItem = item;
          child->release();
        }
        return in_.failureStatus();
      }
      return IDMLElementReader::kItemNotHandled;
    }
    if (name == "Self") {
      state.Self = in_.tokenAsObjectID(nullptr);
    } else if (name == "Active") {
      state.Active = in_.tokenIsTrue() ? 1 : 0;
    } else if (name == "Enabled") {
      state.Enabled = in_.tokenIsTrue() ? 1 : 0;
    }
    return 0;
  });
  // The array gets a second reference for the state, as the local one is dropped on return. A
  // state without items leaves member unset.
  if (children) state.member = VKRef<VKObject>::retain(children.get());
  VKPageItemRareRec &rare = record.rare.get();
  if (!rare.stateEntries) {
    rare.stateEntries =
        VKRef<VKData>::adopt(new VKData(sizeof(VKObjectStateEntry), 0, 0, 64, true));
  }
  VKObjectStateEntry entry;
  entry.value = state.Self;
  // Indexes run from 0 in the order of the file: with three states in the list the third gets 3 -
  // 1 = 2.
  entry.stateIndex = static_cast<int32_t>(record.objectStates->count() - 1);
  entry.applied = state.Active;
  entry.enabled = state.Enabled;
  entry.stateID = state.Self;
  if (void *slot = rare.stateEntries->appendElements(1, false))
    std::memcpy(slot, &entry, sizeof entry);
  // When several states are marked active, the last one read wins. When none is, the index keeps
  // its initial value.
  if (state.Active != 0) rare.activeStateIndex = entry.stateIndex;
  return in_.failureStatus();
}

// Notes which resource an item is linked to. Each call adds a group of its own, also for a
// resource that is already listed: resource 12 on item 345 adds the three numbers 1, 12, 345. An
// id of 0 on either side means there is nothing to link.
void IDMLPageItemReader::addLinkResource(int32_t resource, int32_t itemID) {
  if (resource == 0 || itemID == 0) return;
  // One group of one pair: the count, the resource id, the item id.
  if (!data_->linkResources) {
    data_->linkResources =
        VKRef<VKData>::adopt(new VKData(static_cast<int64_t>(sizeof(int32_t)), 0, 3, 48, true));
  }
  auto *group = static_cast<int32_t *>(data_->linkResources->appendElements(3, true));
  if (group == nullptr) return;
  group[0] = 1;
  group[1] = resource;
  group[2] = itemID;
}

// Reads one behaviour and files it under the event that triggers it. Attributes come in any order,
// so the event is remembered and the entry goes into its list after the loop. One record serves
// all kinds of behaviour, and each kind fills just the fields it has attributes for.
int32_t IDMLPageItemReader::readBehavior(VKPageItem *item, const std::string &elementName,
                                         int32_t kind) {
  VKPageItemRec &record = item->record;
  auto behavior = VKRef<VKBehaviorListData>::adopt(new VKBehaviorListData());
  VKBehaviorListDataRec &entry = behavior->record;
  entry.behaviorKind = kind;
  entry.enabled = 1;
  // A behaviour without a BehaviorEvent is filed under event 0.
  int32_t event = 0;
  // The Operation words of movies and sounds come from another table than those of animations, so
  // the kind decides which table reads them.
  const bool media = kind == kVKBehaviorMovie || kind == kVKBehaviorSound;
  const int32_t status = in_.readElementItems(
      elementName.c_str(), [&](const std::string &name, bool isChild) -> int32_t {
        if (isChild) {
          return in_.readPropertiesBlock(elementName.c_str(), [&](VKBinaryDict *block) {
            for (int64_t index = 0; index < block->count(); ++index) {
              auto *property = dynamic_cast<VKProperty *>(block->objectAtIndex(index));
              if (property == nullptr || !property->record.value) continue;
              in_.setToken(property->record.value->cString());
              if (isNamed(property, "Statetype")) {
                // ZoomSetting and ViewZoomStyle write to this same field, so what value means
                // depends on the kind of the behaviour.
                entry.value = in_.tokenAsInt();
              } else if (isNamed(property, "AnchorItem")) {
                // A long names the destination; an object "Kind/name" names it.
                const size_t slash = in_.tokenText().find('/');
                // "123" is taken as the number 123, while "Kind/Intro" is looked up by the name
                // "Intro". The text is cut at the first slash, so further slashes belong to the
                // name. A name that is not found gives 0.
                entry.destinationID =
                    slash == std::string::npos
                        ? in_.tokenAsInt()
                        : destinationNamed(data_, in_.tokenText().substr(slash + 1));
              }
            }
          });
        }
        if (name == "Self") {
          entry.Self = in_.tokenAsObjectID(nullptr);
          VKMarkObjectIDUsed(data_, entry.Self);
        } else if (name == "EnableBehavior") {
          entry.enabled = in_.tokenIsTrue() ? 1 : 0;
        } else if (name == "BehaviorEvent") {
          event = in_.tokenAsEnum(vkIDMLEnumTable::kBehaviorEvents);
        } else if (name == "URL" || name == "FilePath") {
          entry.text = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "ZoomSetting") {
          entry.value = in_.tokenAsEnum(vkIDMLEnumTable::kGoToZoomOptions);
        } else if (name == "ViewZoomStyle") {
          entry.value = in_.tokenAsEnum(vkIDMLEnumTable::kViewZoomStyle);
        } else if (name == "PageNumber") {
          entry.pageNumber = in_.tokenAsInt();
        } else if (name == "MovieItem" || name == "SoundItem" || name == "AnimatedPageItem") {
          entry.itemID = in_.tokenAsObjectID(nullptr);
        } else if (name == "NavigationPointID") {
          entry.navigationPointID = in_.tokenAsInt();
        } else if (name == "Operation") {
          entry.operation = in_.tokenAsEnum(media ? vkIDMLEnumTable::kMoviePlayOperations
                                                  : vkIDMLEnumTable::kAnimationPlayOperations);
        } else if (name == "AutoReverseOnRollOff" || name == "GoBackOnRollOff") {
          entry.goBack = in_.tokenIsTrue() ? 1 : 0;
        } else if (name == "AssociatedMultiStateObject") {
          entry.multiStateObjectID = in_.tokenAsObjectID(nullptr);
        } else if ((name == "FieldsToShow" || name == "FieldsToHide") && !in_.tokenText().empty()) {
          // The model keeps one field: the first one named.
          if (entry.fieldID == 0) {
            entry.fieldID = in_.tokenAsObjectID(nullptr);
            entry.showField = name == "FieldsToShow" ? 1 : 0;
          }
        }
        return 0;
      });
  // The entry is added even when the loop ended with an error; the status returned tells the
  // caller about it.
  VKBehaviorsForEvent(&record, event)->addObject(behavior.get());
  return status;
}

// Collects the settings in a new object and then gives that to the item, so a second
// AnimationSetting replaces the first as a whole. The preset is the one value taken from the
// Properties block; the others are attributes.
int32_t IDMLPageItemReader::readItemAnimationSetting(VKPageItem *item) {
  auto setting = VKRef<VKAnimationSetting>::adopt(new VKAnimationSetting());
  VKAnimationSettingRec &record = setting->record;
  const int32_t status = in_.readElementItems(
      "AnimationSetting", [&](const std::string &name, bool isChild) -> int32_t {
        if (isChild) {
          return in_.readPropertiesBlock("AnimationSetting", [&](VKBinaryDict *block) {
            for (int64_t index = 0; index < block->count(); ++index) {
              auto *property = dynamic_cast<VKProperty *>(block->objectAtIndex(index));
              if (!isNamed(property, "Preset") || !property->record.value) continue;
              in_.setToken(property->record.value->cString());
              record.Preset = in_.tokenAsObjectID(nullptr);
            }
          });
        }
        if (name == "TransformOffsets") {
          in_.tokenAsPoint(record.TransformOffsets);
        } else if (name == "Duration") {
          record.Duration = in_.tokenAsDouble();
        } else if (name == "DesignOption") {
          record.DesignOption = in_.tokenAsEnum(vkIDMLEnumTable::kDesignOptions);
        } else if (name == "EaseType") {
          record.EaseType = in_.tokenAsEnum(vkIDMLEnumTable::kAnimationEaseOptions);
        } else if (name == "Plays") {
          record.Plays = in_.tokenAsInt();
        } else if (name == "PlaysLoop") {
          record.PlaysLoop = in_.tokenIsTrue() ? 1 : 0;
        } else if (name == "InitiallyHidden") {
          record.InitiallyHidden = in_.tokenIsTrue() ? 1 : 0;
        } else if (name == "HiddenAfter") {
          record.HiddenAfter = in_.tokenIsTrue() ? 1 : 0;
        } else if (name == "HasCustomSettings") {
          record.HasCustomSettings = in_.tokenIsTrue() ? 1 : 0;
        }
        return 0;
      });
  item->record.rare->animationSetting = setting;
  return status;
}

// Goes down three levels, each with an element loop of its own: the list holds the trigger and the
// groups, a group holds the play count and the targets, and a target names the object with its
// delay and action.
int32_t IDMLPageItemReader::readItemTimingSetting(VKDynamicTargetRec *timing) {
  // The first timing list is kept: its trigger and its groups in play order.
  bool listRead = false;
  return in_.readElementItems("TimingSetting", [&](const std::string &, bool isChild) -> int32_t {
    if (!isChild) return 0;
    if (in_.tokenText() != "TimingList" || listRead) return IDMLElementReader::kItemNotHandled;
    listRead = true;
    // A new dictionary is made when the list starts, so groups the record had before are dropped
    // and the keys start from 0.
    timing->attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    // The trigger is stored as its enumeration value plus one. A list without a TriggerEvent keeps
    // this 1, the same as enumeration value 0.
    timing->values[1] = 1;
    return in_.readElementItems(
        "TimingList", [&](const std::string &name, bool isChild) -> int32_t {
          if (!isChild) {
            if (name == "TriggerEvent")
              timing->values[1] = in_.tokenAsEnum(vkIDMLEnumTable::kDynamicTriggerEvents) + 1;
            return 0;
          }
          if (in_.tokenText() != "TimingGroup") return IDMLElementReader::kItemNotHandled;
          auto group = VKRef<VKTimingGroup>::adopt(new VKTimingGroup());
          VKTimingGroupRec &record = group->record;
          record.targets = VKRef<VKData>::adopt(
              new VKData(static_cast<int64_t>(sizeof(VKTimingTargetEntry)), 0, 0, 4, true));
          // The key is the number of groups so far, so they get 0, 1, 2 in the order of the file,
          // which is the order of play. The group is filled after it has been stored, through the
          // record reference.
          timing->attributes->setObjectForKey(
              group.get(), static_cast<int32_t>(timing->attributes->count()), 0, 0);
          return in_.readElementItems(
              "TimingGroup", [&](const std::string &name, bool isChild) -> int32_t {
                if (!isChild) {
                  if (name == "Plays") record.Plays = in_.tokenAsInt();
                  if (name == "PlaysLoop") record.PlaysLoop = in_.tokenIsTrue() ? 1 : 0;
                  return 0;
                }
                if (in_.tokenText() != "TimingTarget") return IDMLElementReader::kItemNotHandled;
                VKTimingTargetEntry target;
                const int32_t status = in_.readElementItems(
                    "TimingTarget", [&](const std::string &name, bool isChild) -> int32_t {
                      if (isChild) return IDMLElementReader::kItemNotHandled;
                      if (name == "DynamicTarget")
                        target.objectID = in_.tokenAsObjectID(nullptr);
                      else if (name == "DelaySeconds")
                        target.DelaySeconds = in_.tokenAsDouble();
                      else if (name == "ReverseAnimation")
                        target.ReverseAnimation = in_.tokenIsTrue() ? 1 : 0;
                      else if (name == "TargetRole")
                        target.TargetRole = in_.tokenAsInt();
                      else if (name == "TargetAction")
                        target.TargetAction = in_.tokenAsInt();
                      else if (name == "Placement")
                        target.Placement = in_.tokenAsInt();
                      return 0;
                    });
                // The count goes up only when the element was really appended, so targetCount
                // matches the data. A target whose loop reported an error is still kept, and the
                // error is returned after it.
                if (auto *slot = static_cast<VKTimingTargetEntry *>(
                        record.targets->appendElements(1, true))) {
                  *slot = target;
                  ++record.targetCount;
                }
                return status;
              });
        });
  });
}

// Numbers a list of items and goes down into its groups. At depth 1 a plain item gets 1, while a
// group gets 2 and its plain members get 2 as well; a group inside that group gets 3. Items inside
// a plain frame are not visited and keep the numbers they got when that frame was read.
void IDMLPageItemReader::assignGroupLevels(VKArray *items, int32_t depth) {
  if (items == nullptr) return;
  for (int64_t index = 0; index < items->count(); ++index) {
    auto *item = static_cast<VKPageItem *>(items->objectAtIndex(index));
    if (item == nullptr) continue;
    if (item->record.itemKind == kVKPageItemGroup) {
      item->record.groupDepth = depth + 1;
      // Uses the other child list when a group has no member list; if both are null the call below
      // returns at once.
      VKArray *members = item->record.groupMembers ? item->record.groupMembers.get()
                                                   : item->record.childItems.get();
      assignGroupLevels(members, depth + 1);
    } else {
      item->record.groupDepth = depth;
    }
  }
}

// Joins a text frame with its story in both directions: the frame's link points to the story's
// record, and the story's frame chain gets an entry for the frame. Other kinds of items are left
// alone. A story that is missing, has no id or is flagged as not written leaves the frame
// unlinked.
void IDMLPageItemReader::linkTextFrameToStory(VKPageItem *item) {
  if (item == nullptr || item->record.itemKind != kVKPageItemTextFrame) return;
  VKTextLinkRec &link = item->record.storyLink.get();
  if (link.story == nullptr) {
    // A frame names its story by ParentStory alone. There is no fallback on
    // an alternate story: the model's story link keeps no alternate story
    // reference, and a frame read from a package always names its story.
    const int32_t storyID = link.ParentStory;
    if (storyID == 0 || data_->stories == nullptr) return;
    auto *story = dynamic_cast<VKStory *>(data_->stories->objectForKey(storyID));
    if (story == nullptr || story->record.Self == 0 ||
        (story->record.storyFlags & kVKStoryNotWritten) != 0)
      return;
    link.story = &story->record;
  }
  // The link holds just the record, while the chain belongs to the story object, so the story is
  // looked up again by its id.
  auto *story = dynamic_cast<VKStory *>(
      data_->stories != nullptr ? data_->stories->objectForKey(link.story->Self) : nullptr);
  // The first frame of a thread, the one without a predecessor, takes the length of the whole
  // text. Later frames keep their initial length, so the text is not counted twice.
  if (link.PreviousTextFrame == 0) link.textLength = link.story->textLength;
  if (story == nullptr) return;
  if (!story->record.frameChain)
    story->record.frameChain = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  auto chain = VKRef<VKTextChain>::adopt(new VKTextChain());
  VKTextChainRec &fields = chain->record;
  // The story has one chain for all its frames, with the frame's own id as key. The order of the
  // thread is in the previous and next ids, not in the order of the entries. The entry holds a
  // reference to the frame and so keeps it alive.
  fields.ParentStory = link.ParentStory;
  fields.Self = item->record.Self;
  fields.pageItem = VKRef<VKPageItem>::retain(item);
  fields.PreviousTextFrame = link.PreviousTextFrame;
  fields.NextTextFrame = link.NextTextFrame;
  story->record.frameChain->setObjectForKey(chain.get(), item->record.Self, 0, 0);
}

// The two switches of an InCopyExportOption element. Whether the element was
// there is not kept: the package writer gives the element to every item
// that takes one while the document has InCopy assignments.
int32_t IDMLPageItemReader::readInCopyExportOption(VKPageItem *item) {
  return in_.readElementItems(
      "InCopyExportOption", [&](const std::string &name, bool isChild) -> int32_t {
        // Without an item the attributes are still consumed, so the loop reaches the end of the
        // element; child elements are left to the loop.
        if (isChild || item == nullptr) return isChild ? IDMLElementReader::kItemNotHandled : 0;
        // The flags lie at bits 33 and 34, beyond a 32-bit integer, so both the variable and the
        // shifted 1 have to be 64 bits wide.
        uint64_t bit = 0;
        if (name == "IncludeGraphicProxies")
          bit = uint64_t{1} << 33;
        else if (name == "IncludeAllResources")
          bit = uint64_t{1} << 34;
        // Zero means that the name was neither of the two, and the flags stay as they are.
        if (bit != 0)
          item->record.itemFlags =
              in_.tokenIsTrue() ? item->record.itemFlags | bit : item->record.itemFlags & ~bit;
        return 0;
      });
}

}  // namespace vkReader
