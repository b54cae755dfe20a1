// Master spreads and spreads: the spread parts, the Spread and MasterSpread
// elements with their spread layers, the pages with their guides, and the
// placement of the top-level page items in the spread layer of their layer.

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKColumnData.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKGuide.h"
#include "engine/model/classes/VKLayoutSupport.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/postprocess/VKPostProcess.h"
#include "engine/readers/idml/IDMLDesignmapSupport.h"
#include "engine/readers/idml/IDMLElementReader.h"
#include "engine/readers/idml/IDMLPageItemReader.h"
#include "engine/readers/idml/IDMLReadErrors.h"
#include "engine/readers/idml/IDMLSpreadsReader.h"

namespace vkReader {

using designmap::indexIn;
using designmap::withoutIDPrefix;

namespace {

// The bit is cleared as well as set, so an attribute that reads false overrides whatever the
// record held before instead of leaving it as it was.
void setFlag(uint32_t *flags, uint32_t bit, bool on) {
  if (on) {
    *flags |= bit;
  } else {
    *flags &= ~bit;
  }
}

// The same operation for page item flags, which are 64 bits wide where spread flags are 32. The
// two helpers are not interchangeable, because each takes a pointer to its own width.
void setItemFlag(uint64_t *flags, uint64_t bit, bool on) {
  if (on) {
    *flags |= bit;
  } else {
    *flags &= ~bit;
  }
}

// The numbers go into the matrix in the order in which the attribute lists them. Callers start
// from 1 0 0 1 0 0, the identity, and call this only once all six have been read.
VKMatrix matrixFromValues(const double values[6]) {
  return VKMatrix{values[0], values[1], values[2], values[3], values[4], values[5]};
}

// Class codes of the items a document spread hands to the container
// preparation: groups and the interactive containers.
bool isContainerClass(int32_t classCode) {
  // Both ends of the range count: 83209 and 83218 are containers, 83219 is not.
  return classCode == kVKPageItemClassGroup || (classCode >= 83209 && classCode <= 83218) ||
         classCode == 83416 || classCode == 83969 || classCode == 85761;
}

// Decides which child elements readSpreadElement passes to the page item reader. The form names
// match for document spreads only; on a master spread they give false, and the element is reported
// as not handled.
bool isPageItemName(const std::string &name, bool master) {
  static const char *const kItems[] = {"TextFrame", "Rectangle", "GraphicLine", "Polygon",
                                       "Oval",      "EPSText",   "Group"};
  static const char *const kForms[] = {"Button",         "CheckBox",  "RadioButton",
                                       "TextBox",        "ListBox",   "ComboBox",
                                       "SignatureField", "FormField", "MultiStateObject"};
  for (const char *item : kItems) {
    if (name == item) return true;
  }
  // This test has to stay between the two loops: the first list holds for both kinds of spread,
  // the second for document spreads alone.
  if (master) return false;
  for (const char *form : kForms) {
    if (name == form) return true;
  }
  return false;
}

}  // namespace

IDMLSpreadsReader::IDMLSpreadsReader(IDMLElementReader &reader)
    : in_(reader), data_(reader.documentData()) {}

// Turns a PageColor value into the number kept in the record: -1 for the master's colour, 0 for no
// colour, otherwise the id of the stock colour. The prefix comes off before the comparisons, and a
// null or empty name counts as no colour.
int32_t IDMLSpreadsReader::pageColorFromName(const char *name) const {
  const std::string_view text = withoutIDPrefix(name != nullptr ? name : "");
  if (text == "UseMasterColor") return -1;
  if (text.empty() || text == "Nothing") return 0;
  // A string view need not end in a zero byte, so the text is copied into a string before it is
  // passed as a C string. The copy lives until the call returns.
  return VKStockColorIDForEnumName(data_, std::string(text).c_str());
}

// Looks a spread layer up by the id of its document layer, not by its own id. List 0 means the
// item layers, any other value the guide layers. The first match wins, and null comes back for a
// missing spread, a missing list or an unknown id. The caller gets a borrowed pointer.
VKSpreadLayer *IDMLSpreadsReader::findSpreadLayer(VKSpread *spread, int32_t layerID, int32_t list) {
  if (spread == nullptr) return nullptr;
  const VKArray *layers =
      list == 0 ? spread->record.itemLayers.get() : spread->record.guideLayers.get();
  for (int64_t index = 0; layers != nullptr && index < layers->count(); ++index) {
    auto *layer = static_cast<VKSpreadLayer *>(layers->objectAtIndex(index));
    if (layer != nullptr && layer->record.layerID == layerID) return layer;
  }
  return nullptr;
}

int32_t IDMLSpreadsReader::readSpreadPart() {
  return in_.readRootLoop("idPkg:Spread", [this] { return readSpreadChild(); });
}

int32_t IDMLSpreadsReader::readMasterSpreadPart() {
  return in_.readRootLoop("idPkg:MasterSpread", [this] { return readMasterSpreadChild(); });
}

// The token is compared with and without a trailing slash, so that a spread written as an empty
// element is accepted too. Any other token gives -1 before anything is read.
int32_t IDMLSpreadsReader::readSpreadChild() {
  if (in_.tokenText() != "Spread" && in_.tokenText() != "Spread/") return -1;
  return in_.readNamedChild([&] { return readSpreadElement(false); });
}

int32_t IDMLSpreadsReader::readMasterSpreadChild() {
  if (in_.tokenText() != "MasterSpread" && in_.tokenText() != "MasterSpread/") return -1;
  return in_.readNamedChild([&] { return readSpreadElement(true); });
}

// Gives a new spread its record defaults, its empty layer lists, its page layer and its spread
// layers. It must run after Self is set, because the page layer copies that id, and before the
// spread enters the target dictionary, because the index is taken from the dictionary's count.
int32_t IDMLSpreadsReader::setUpSpread(VKBinaryDict *target, VKSpread *spread) {
  if (target == nullptr || spread == nullptr) return -1;
  // With no document layer the loop below would create no page layer, and readPage skips every
  // page of a spread that lacks one.
  if (data_->layers == nullptr || data_->layers->count() == 0) VKAddDefaultLayer(in_.document());
  VKSpreadRec &record = spread->record;
  // The count before insertion is the zero-based position: the first spread gets 0, the third gets
  // 2.
  record.index = static_cast<int32_t>(target->count());
  VKInitSpreadRecord(data_, &record);
  // Whether this is a master follows from which dictionary the spread goes into, so
  // data_->masterSpreads must already point to the target. readPage relies on this flag later.
  setFlag(&record.flags, kVKSpreadMaster, target == data_->masterSpreads);
  record.itemLayers = VKRef<VKArray>::adopt(new VKArray());
  record.guideLayers = VKRef<VKArray>::adopt(new VKArray());
  VKBinaryDict *layers = data_->layers;
  for (int64_t index = 0; index < layers->count(); ++index) {
    auto *layer = static_cast<VKDocLayer *>(layers->objectAtIndex(index));
    if (layer == nullptr) continue;
    const int32_t layerID = layer->record.Self;
    // A spread has one page layer, made at the first usable document layer and carrying that
    // layer's id. Later turns of the loop find it present and only add spread layers.
    if (!record.pageLayer) {
      record.pageLayer = VKRef<VKSpreadLayer>::adopt(new VKSpreadLayer());
      VKSpreadLayerRec &pageLayer = record.pageLayer->record;
      VKInitSpreadLayerRecord(data_, &pageLayer);
      pageLayer.spreadID = record.Self;
      // The page layer has an id of its own besides the document layer's id. Pages store this one
      // as their spreadLayerID.
      pageLayer.ownID = VKNextObjectID(data_);
      pageLayer.layerID = layerID;
      pageLayer.kind = 2;
      pageLayer.items = VKRef<VKArray>::adopt(new VKArray());
    }
    // Called once for each document layer, with the layer id that findSpreadLayer later compares
    // when items and guides are placed.
    VKAddSpreadLayer(in_.document(), spread, layerID);
  }
  return 0;
}

// Reads one Spread or MasterSpread element. The dictionary is created on first use, and the spread
// is registered as soon as its id is known, because pages, guides and page items need its layers.
// Attributes and children then fill the same record.
int32_t IDMLSpreadsReader::readSpreadElement(bool master) {
  VKBinaryDict *target = master ? data_->masterSpreads : data_->spreads;
  if (target == nullptr) {
    target = new VKBinaryDict();
    (master ? data_->masterSpreads : data_->spreads) = target;
  }
  // The local reference ends with this function, so the spread lives on only through the
  // dictionary entry that registerSpread makes.
  auto spread = VKRef<VKSpread>::adopt(new VKSpread());
  VKSpreadRec &record = spread->record;
  bool registered = false;
  const char *elementName = master ? "MasterSpread" : "Spread";

  // A spread without Self gets a fresh id and its layers at its first child.
  auto registerSpread = [&](int32_t id) -> int32_t {
    // Only the first call has an effect, so a spread that is already registered keeps its id, its
    // layers and its dictionary key.
    if (registered) return 0;
    // The id has to be stored before setUpSpread runs, which copies it into the page layer.
    record.Self = id;
    VKMarkObjectIDUsed(data_, id);
    if (setUpSpread(target, spread.get()) != 0) return -1;
    target->setObjectForKey(spread.get(), id, 0, 0);
    registered = true;
    return 0;
  };

  const int32_t status =
      in_.readElementItems(elementName, [&](const std::string &name, bool isChild) -> int32_t {
        if (isChild) {
          // Any child may need the spread's layers, so registration cannot wait until the end of
          // the element.
          if (!registered && registerSpread(VKNextObjectID(data_)) != 0) return -1;
          if (name == "Properties") {
            return in_.readPropertiesBlock(elementName, [&](VKBinaryDict *block) {
              if (VKString *color = designmap::propertyValue(block, "PageColor")) {
                record.value = pageColorFromName(color->cString());
                // The string from propertyValue belongs to this code and is released once the
                // colour has been looked up.
                color->release();
              }
            });
          }
          // On a master spread the name falls through to the not-handled result at the end of this
          // branch.
          if (name == "FlattenerPreference" && !master) return readFlattenerPreference();
          if (name == "Page") return readPage(target, spread.get());
          if (isPageItemName(name, master)) {
            VKPageItem *item = IDMLPageItemReader(in_).readPageItem();
            // A null item does not by itself stop the spread: nothing is placed, and the reader's
            // failure status decides whether reading goes on.
            if (item != nullptr) {
              placeTopLevelItem(spread.get(), item, master);
              // The layer's item list holds the item from here on, so the reference returned by
              // readPageItem is given up.
              item->release();
            }
            return in_.failureStatus();
          }
          return IDMLElementReader::kItemNotHandled;
        }
        // A failed set-up is returned at once, which keeps pages and items from being read into a
        // spread without layers.
        if (name == "Self") return registerSpread(in_.tokenAsObjectID(nullptr));
        if (name == "Name") {
          record.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "ItemTransform") {
          double values[6] = {1, 0, 0, 1, 0, 0};
          // The transform is replaced only if all six numbers were read; a shorter list leaves the
          // record's value alone.
          if (in_.tokenAsDoubles(values, 6) == 6) record.ItemTransform = matrixFromValues(values);
        } else if (name == "ShowMasterItems") {
          setFlag(&record.flags, kVKSpreadShowMasterItems, in_.tokenIsTrue());
        } else if (name == "PageCount") {
          // The document totals are running sums, kept apart for masters and document spreads.
          // Spreads with page counts 1, 2 and 2 bring pageCount to 5.
          record.PageCount = in_.tokenAsInt();
          (master ? data_->masterPageCount : data_->pageCount) += record.PageCount;
        } else if (master) {
          // This branch takes every remaining attribute of a master spread, so the flattener,
          // shuffle, binding, transition and hidden attributes below are read for document spreads
          // only.
          if (name == "NamePrefix") {
            record.NamePrefix = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
          } else if (name == "BaseName") {
            record.BaseName = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
          } else if (name == "PrimaryTextFrame") {
            // The attribute names the master's primary text frame, or "n"
            // for none: the flag tells whether there is one.
            setFlag(&record.flags, 1u << 6, in_.tokenAsObjectID(nullptr) != 0);
          }
        } else if (name == "FlattenerOverride") {
          // The stored code comes from the name's place in the list, here and in the transition
          // lists below. Reordering a list or inserting a name changes the meaning of stored
          // values.
          record.flattener.FlattenerOverride =
              indexIn(in_.tokenText(), {"Default", "None", "Custom"});
        } else if (name == "AllowPageShuffle") {
          setFlag(&record.flags, kVKSpreadAllowPageShuffle, in_.tokenIsTrue());
        } else if (name == "BindingLocation") {
          record.BindingLocation = in_.tokenAsInt();
        } else if (name == "PageTransitionType") {
          record.PageTransitionType =
              indexIn(in_.tokenText(), {"None", "BlindsTransition", "BoxTransition",
                                        "CombTransition", "CoverTransition", "DissolveTransition",
                                        "FadeTransition", "PageTurnTransition", "PushTransition",
                                        "SplitTransition", "UncoverTransition", "WipeTransition",
                                        "ZoomInTransition", "ZoomOutTransition"});
        } else if (name == "PageTransitionDirection") {
          record.PageTransitionDirection =
              indexIn(in_.tokenText(),
                      {"NotApplicable", "Down", "RightToLeft", "LeftDown", "LeftUp", "LeftToRight",
                       "RightDown", "RightUp", "Up", "In", "Out", "Horizontal", "Vertical",
                       "HorizontalIn", "HorizontalOut", "VerticalIn", "VerticalOut"});
        } else if (name == "PageTransitionDuration") {
          record.PageTransitionDuration = indexIn(in_.tokenText(), {"Fast", "Medium", "Slow"});
        } else if (name == "SpreadHidden") {
          setFlag(&record.flags, kVKSpreadHidden, in_.tokenIsTrue());
        }
        return 0;
      });
  // Covers an element with neither Self nor children, which would otherwise never enter the
  // dictionary. After a failed read nothing is added.
  if (!registered && status == 0) registerSpread(VKNextObjectID(data_));
  return status;
}

// Links an item to its spread and to the item layer that matches its ItemLayer, then adds it to
// that layer's list. The caller keeps its own reference and releases it afterwards.
void IDMLSpreadsReader::placeTopLevelItem(VKSpread *spread, VKPageItem *item, bool master) {
  VKPageItemRec &record = item->record;
  record.parentSpread = spread;
  record.spreadID = spread->record.Self;
  VKSpreadLayer *layer = findSpreadLayer(spread, record.ItemLayer, 0);
  if (layer == nullptr) {
    // An item whose layer is unknown goes to the spread's first layer, with
    // a warning, rather than being dropped: a package whose layer list
    // lost an entry keeps its content.
    const VKArray *layers = spread->record.itemLayers.get();
    // The first layer stands in for the unknown one. If the spread has no item layers at all, the
    // item keeps its spread link but joins no list, and no warning is issued.
    layer = layers != nullptr && layers->count() > 0
                ? static_cast<VKSpreadLayer *>(layers->objectAtIndex(0))
                : nullptr;
    if (layer != nullptr) {
      char text[64];
      // The id is printed in the package's own form, so layer 419 appears as u1a3. A text too long
      // for the buffer is cut at 63 characters.
      std::snprintf(text, sizeof text, "%s: ItemLayer u%x", in_.currentPart().c_str(),
                    static_cast<unsigned>(record.ItemLayer));
      VKAddDocumentError(in_.document(), kVKDocumentErrorRead, kVKDocumentErrorWarn,
                         kVKIDMLErrorUnknownItemLayer, text);
      // The item now names the layer it really sits in. This comes after the warning, which has to
      // show the id that was not found.
      record.ItemLayer = layer->record.layerID;
    }
  }
  if (layer != nullptr) {
    if (!layer->record.items) layer->record.items = VKRef<VKArray>::adopt(new VKArray());
    record.parentList = layer;
    // The item keeps the spread layer's own id here, while ItemLayer holds the id of the document
    // layer.
    record.spreadLayerID = layer->record.ownID;
    layer->record.items->addObject(item);
  }
  // A group on the spread is at level 1, its members at 1 and nested
  // groups deeper, as assignGroupLevels gave them.
  if (record.itemKind == kVKPageItemGroup || record.classCode == kVKPageItemClassGroup)
    record.groupDepth = 1;
  if (master) setItemFlag(&record.itemFlags, kVKPageItemMasterItem, true);
  // Preparation comes last, when the item already has its spread, layer, flags and group depth.
  // Master items are left out.
  if (!master && isContainerClass(record.classCode)) VKPrepareContainerItem(data_, item);
}

// Consumes the element without storing anything: each attribute is accepted and ignored, and the
// properties block is read without a callback.
int32_t IDMLSpreadsReader::readFlattenerPreference() {
  return in_.readElementItems(
      "FlattenerPreference", [&](const std::string &name, bool isChild) -> int32_t {
        if (isChild)
          return name == "Properties" ? in_.readPropertiesBlock("FlattenerPreference", nullptr)
                                      : IDMLElementReader::kItemNotHandled;
        return 0;
      });
}

// Builds the override list from the current token, taking the master item first and the item that
// overrides it second. "u10 u20 u11 u21" gives two entries. An empty token gives null, a single id
// an empty array. The caller owns the result.
VKArray *IDMLSpreadsReader::readMasterOverrides() {
  if (in_.tokenText().empty()) return nullptr;
  const std::vector<int32_t> ids = tokenAsObjectIDs();
  auto *overrides = new VKArray(static_cast<int64_t>(ids.size()), 8);
  // Ids come in pairs; an unpaired last id is dropped.
  for (size_t index = 0; index + 1 < ids.size(); index += 2) {
    auto entry = VKRef<VKMasterOverride>::adopt(new VKMasterOverride());
    entry->record.masterItemID = ids[index];
    entry->record.overridingItemID = ids[index + 1];
    overrides->addObject(entry.get());
  }
  return overrides;
}

// Splits the current token at spaces and converts each piece through the reader, which works on
// its current token only. Runs of spaces yield no empty ids.
std::vector<int32_t> IDMLSpreadsReader::tokenAsObjectIDs() {
  std::vector<int32_t> ids;
  // This must be a copy, because setToken below replaces the token while the text is still being
  // searched.
  const std::string text = in_.tokenText();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) {
      in_.setToken(text.substr(start, end - start));
      ids.push_back(in_.tokenAsObjectID(nullptr));
    }
    start = end + 1;
  }
  // The whole token is put back, so the caller sees the reader as it was before the call.
  in_.setToken(text);
  return ids;
}

// Reads one page into the spread's page layer, apart from the layers that hold page items.
// Attributes and children are gathered first; the bounds and the pasteboard are worked out when
// the element is complete.
int32_t IDMLSpreadsReader::readPage(VKBinaryDict *target, VKSpread *spread) {
  // The element is still consumed, so that the reader stands after it.
  if (spread == nullptr || !spread->record.pageLayer) return in_.skipElement();
  VKSpreadRec &spreadRecord = spread->record;
  VKSpreadLayer *pageLayer = spreadRecord.pageLayer.get();
  if (!pageLayer->record.items) pageLayer->record.items = VKRef<VKArray>::adopt(new VKArray());
  VKArray *pages = pageLayer->record.items.get();
  auto page = VKRef<VKPageItem>::adopt(new VKPageItem(data_));
  VKPageItemRec &record = page->record;
  VKInitPageItemRecord(data_, &record);
  record.self = page.get();
  // A provisional id for a page without Self: the third page gets id 3 and index 2. The Self
  // attribute replaces the id but not the index.
  record.Self = static_cast<int32_t>(pages->count()) + 1;
  record.classCode = kVKPageItemClassPage;
  record.indexInSpread = static_cast<int32_t>(pages->count());
  record.itemFlags |= kVKPageItemBoundsFromPath;
  record.parentSpread = spread;
  record.parentList = pageLayer;
  record.spreadID = spreadRecord.Self;
  record.spreadLayerID = pageLayer->record.ownID;
  const bool master = (spreadRecord.flags & kVKSpreadMaster) != 0;

  const int32_t status =
      in_.readElementItems("Page", [&](const std::string &name, bool isChild) -> int32_t {
        if (isChild) {
          if (name == "Properties") {
            return in_.readPropertiesBlock("Page", [&](VKBinaryDict *block) {
              if (VKString *color = designmap::propertyValue(block, "PageColor")) {
                // The colour is kept on the spread, so a page's PageColor replaces the one set by
                // the spread element or by an earlier page.
                spreadRecord.value = pageColorFromName(color->cString());
                color->release();
              }
            });
          }
          if (name == "MarginPreference") {
            // Each page keeps its own margins and columns: the pages of one
            // spread may differ, and the package writer writes every page's
            // MarginPreference from the page.
            VKMarginPreference margins;
            // The margins start from the page's present values, which gives readMarginPreference
            // something to keep for a side the element leaves out.
            margins.Top = record.setup.read().margins.top;
            margins.Left = record.setup.read().margins.left;
            margins.Bottom = record.setup.read().margins.bottom;
            margins.Right = record.setup.read().margins.right;
            margins.ColumnCount = 1;
            const int32_t result = in_.readMarginPreference(&margins);
            // The rectangle takes its sides in the order top, left, bottom, right, as
            // GeometricBounds does below. Margins and columns are stored before the read status is
            // returned.
            record.setup->margins =
                VKRect{margins.Top, margins.Left, margins.Bottom, margins.Right};
            auto columns = VKRef<VKColumnData>::adopt(new VKColumnData());
            // A page has at least one column, so a count of zero or less becomes 1.
            columns->record.ColumnCount = margins.ColumnCount > 0 ? margins.ColumnCount : 1;
            columns->record.ColumnGutter = margins.ColumnGutter;
            columns->record.ColumnDirection = margins.ColumnDirection;
            record.rare->columnData = columns;
            return result;
          }
          if (name == "GridDataInformation")
            return in_.readGridData("GridDataInformation", &record.gridData->grid, false);
          // A guide that fits to the page records this id as its owner, so the page's Self has to
          // be read before its guides.
          if (name == "Guide") return readGuide(target, spread, record.Self);
          return IDMLElementReader::kItemNotHandled;
        }
        if (name == "Self") {
          record.Self = in_.tokenAsObjectID(nullptr);
          VKMarkObjectIDUsed(data_, record.Self);
        } else if (name == "AppliedAlternateLayout") {
          record.rare->AppliedAlternateLayout = in_.tokenAsObjectID(nullptr);
        } else if (name == "LayoutRule") {
          record.rare->LayoutRule =
              indexIn(in_.tokenText(), {"Off", "Recenter", "ObjectBased", "Scale", "GuideBased",
                                        "UseMaster", "PreserveExisting"});
        } else if (name == "SnapshotBlendingMode") {
          record.rare->SnapshotBlendingMode =
              indexIn(in_.tokenText(), {"IgnoreLayoutSnapshots", "UseNearestSnapshot",
                                        "LimitedSnapshotBlending", "FullSnapshotBlending"});
        } else if (name == "OptionalPage") {
          setItemFlag(&record.itemFlags, kVKPageItemOptionalPage, in_.tokenIsTrue());
        } else if (name == "GeometricBounds") {
          double values[4] = {};
          if (in_.tokenAsDoubles(values, 4) == 4)
            record.PathBoundingBox = VKRect{values[0], values[1], values[2], values[3]};
        } else if (name == "ItemTransform") {
          double values[6] = {1, 0, 0, 1, 0, 0};
          if (in_.tokenAsDoubles(values, 6) == 6)
            record.setup->pageTransform = matrixFromValues(values);
        } else if (name == "Name") {
          record.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "AppliedTrapPreset") {
          // A built-in preset's name keeps its mark, so that the page names the
          // preset as the preset's own element does ("TrapPreset/$ID/…").
          record.rare->appliedTrapPresetName =
              VKRef<VKString>::adopt(in_.tokenAsString("TrapPreset"));
        } else if (name == "OverrideList") {
          record.OverrideList = VKRef<VKArray>::adopt(readMasterOverrides());
        } else if (name == "AppliedMaster") {
          record.AppliedMaster = in_.tokenAsObjectID(nullptr);
        } else if (name == "MasterPageTransform") {
          double values[6] = {1, 0, 0, 1, 0, 0};
          if (in_.tokenAsDoubles(values, 6) == 6) {
            record.setup->MasterPageTransform = matrixFromValues(values);
            // A master page keeps its master page transform in its item
            // transform, as the writer and the views read it.
            if (master) record.ItemTransform = record.setup.read().MasterPageTransform;
          }
        } else if (name == "TabOrder") {
          const std::vector<int32_t> ids = tokenAsObjectIDs();
          const int64_t current = spreadRecord.TabOrder ? spreadRecord.TabOrder->count() : 0;
          // Pages of one spread share a single tab order, and the longest list is kept. With lists
          // of 3, 5 and 5 ids the second one stays, since an equal length does not replace it. An
          // empty list never does, so the copy below has at least one id.
          if (static_cast<int64_t>(ids.size()) > current) {
            auto *order = new VKData(4, static_cast<int64_t>(ids.size()), 0, 64, true);
            std::memcpy(order->bytes(), ids.data(), ids.size() * sizeof(int32_t));
            spreadRecord.TabOrder = VKRef<VKData>::adopt(order);
          }
        } else if (name == "GridStartingPoint") {
          record.gridData->gridCode =
              indexIn(in_.tokenText(), {"TopOutside", "TopInside", "BottomOutside", "BottomInside",
                                        "CenterVertical", "CenterHorizontal", "CenterCompletely"});
        } else if (name == "UseMasterGrid") {
          setItemFlag(&record.itemFlags, kVKPageItemUseMasterGrid, in_.tokenIsTrue());
        }
        return 0;
      });

  // Bounds in spread coordinates.
  record.geometricBounds = record.PathBoundingBox;
  VKMatrixApplyToRect(&record.setup.read().pageTransform, &record.geometricBounds, true);

  // The pasteboard grows so that the page fits with a page width on either
  // side and the pasteboard margin above and below.
  const double width = data_->documentPreference.PageWidth;
  double margin = data_->pasteboardPreference.MinimumSpaceAboveAndBelow;
  // A missing or negative setting falls back to 72 units.
  if (margin <= 0) margin = 72;
  VKRect mapped = spreadRecord.pasteboardBounds;
  VKMatrixApplyToRect(&spreadRecord.ItemTransform, &mapped, true);
  const VKRect &bounds = record.geometricBounds;
  VKRect &stored = spreadRecord.pasteboardBounds;
  // A side is changed only where the page needs more room. With identity transforms, a PageWidth
  // of 612, a margin of 72 and a page from 0,0 to 612 wide and 792 high, the pasteboard must reach
  // left -612, right 1224, top -72 and bottom 864. The width is the document's, not this page's.
  if (mapped.left > bounds.left - width) stored.left = bounds.left - width;
  if (mapped.right < bounds.right + width) stored.right = bounds.right + width;
  if (mapped.top > bounds.top - margin) stored.top = bounds.top - margin;
  if (mapped.bottom < bounds.bottom + margin) stored.bottom = bounds.bottom + margin;

  // The page joins the list last, so the count used for its id and index did not include it. It is
  // added even when reading the element failed.
  pages->addObject(page.get());
  return status;
}

// Reads a guide into a local guide record and wraps that record in a page item, since layer lists
// hold page items. The item is added only after its layer has been found.
int32_t IDMLSpreadsReader::readGuide(VKBinaryDict *target, VKSpread *spread, int32_t pageID) {
  auto guideItem = VKRef<VKPageItem>::adopt(new VKPageItem(data_));
  VKPageItemRec &record = guideItem->record;
  VKInitPageItemRecord(data_, &record);
  record.self = guideItem.get();
  record.classCode = kVKPageItemClassGuide;
  VKGuideRec guide;
  const int32_t status =
      in_.readElementItems("Guide", [&](const std::string &name, bool isChild) -> int32_t {
        if (isChild) {
          if (name != "Properties") return IDMLElementReader::kItemNotHandled;
          return in_.readPropertiesBlock("Guide", [&](VKBinaryDict *block) {
            if (VKString *color = designmap::propertyValue(block, "GuideColor")) {
              guide.GuideColor = VKStockColorIDForEnumName(
                  data_, std::string(withoutIDPrefix(color->cString())).c_str());
              color->release();
            }
          });
        }
        if (name == "Self") {
          guide.Self = in_.tokenAsObjectID(nullptr);
        } else if (name == "OverriddenPageItemProps") {
          record.rare->OverriddenPageItemProps = VKRef<VKData>::adopt(in_.tokenAsIntListIfAny());
        } else if (name == "Orientation") {
          guide.Orientation = indexIn(in_.tokenText(), {"Horizontal", "Vertical"});
        } else if (name == "Location") {
          guide.Location = in_.tokenAsDouble();
        } else if (name == "FitToPage") {
          guide.FitToPage = in_.tokenIsTrue() ? 1 : 0;
        } else if (name == "ViewThreshold") {
          // The file gives a percentage and the record keeps a fraction: 5 becomes 0.05.
          guide.ViewThreshold = in_.tokenAsDouble() / 100;
        } else if (name == "Locked") {
          guide.Locked = in_.tokenIsTrue() ? 1 : 0;
        } else if (name == "ItemLayer") {
          guide.ItemLayer = in_.tokenAsObjectID(nullptr);
          record.ItemLayer = guide.ItemLayer;
        } else if (name == "PageIndex") {
          guide.PageIndex = in_.tokenAsInt();
        } else if (name == "GuideType") {
          // Dropping the repeated name would shift the code stored for GrowZone.
          guide.GuideType = indexIn(in_.tokenText(), {"Ruler", "Liquid", "Liquid", "GrowZone"});
        } else if (name == "GuideZone") {
          guide.GuideZone = in_.tokenAsDouble();
        }
        return 0;
      });

  // The guide goes to the guide layer of its layer on the spread being
  // read, the one registered last; it is handed in rather than taken from
  // the end of the target dictionary, whose order follows the ids. A guide
  // without such a layer is dropped.
  (void)target;
  // List 1 selects the guide layers. Unlike top-level items, guides have no fallback to the first
  // layer.
  VKSpreadLayer *layer = findSpreadLayer(spread, guide.ItemLayer, 1);
  if (layer != nullptr && spread != nullptr) {
    if (!layer->record.items) layer->record.items = VKRef<VKArray>::adopt(new VKArray());
    // A guide fitted to its page belongs to that page, any other guide to the whole spread.
    guide.ownerID = guide.FitToPage == 1 ? pageID : spread->record.Self;
    // Without Self the guide is numbered from its place in this layer, so the first one gets 1.
    if (guide.Self == 0) {
      guide.Self = static_cast<int32_t>(layer->record.items->count()) + 1;
      VKMarkObjectIDUsed(data_, guide.Self);
    }
    record.Self = guide.Self;
    record.parentSpread = spread;
    record.parentList = layer;
    record.spreadID = spread->record.Self;
    record.spreadLayerID = layer->record.ownID;
    // The item carries the guide record as raw bytes. Owner and id must be final before this line,
    // because later changes to the local record would not reach the item.
    record.rare->buffer =
        VKRef<VKData>::adopt(new VKData(&guide, static_cast<int64_t>(sizeof guide)));
    layer->record.items->addObject(guideItem.get());
  }
  // A dropped guide does not change the status, so the page around it goes on being read.
  return status;
}

}  // namespace vkReader
