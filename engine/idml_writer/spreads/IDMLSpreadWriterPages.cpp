/*
 * Writes the IDML Page element of spread pages and of master pages, with its attributes,
 * properties, margins, grid data and guides. Output goes straight to the writer, so the order of
 * calls is the order in the XML: the start tag is left open, the children follow, and the two
 * entry points end the element themselves. The target version picks one of two attribute orders.
 * Where a page holds no column data, grid data or colour of its own, document values or fixed
 * defaults stand in.
 */
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKNumberFormat.h"
#include "engine/foundation/strings/VKPageNumberFormat.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/preferences/IDMLPreferenceWriter.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/classes/VKGuide.h"
#include "engine/model/classes/VKLayoutSupport.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSection.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/model/enumerations/VKEnumNormalizers.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/enumerations/VKEnumTables.h"
#include "engine/model/text/VKStory.h"

// Page records keep their page colour index in secondID (-1, the master's
// colour, after initialisation), the flag of a left page of a facing spread
// in indexInSpread, their bounds in page coordinates in PathBoundingBox and
// the code of a master page's grid starting point in gridCode.

namespace {

// The two thresholds differ, so a target from the first up to the second gets the new order for
// spread pages and still the old one for master pages.
constexpr int32_t kSpreadPageNewOrderVersion = vkInDesignVersion::kVersion13;
constexpr int32_t kMasterPageNewOrderVersion = vkInDesignVersion::kVersion13_1;
// Stands in for the style of a page without a section, in the page's Name and in its Descriptor
// alike.
constexpr int32_t kArabicStyle = 4;
// Used when the document gives no positive uiColorBase; page colour indexes from here on are
// looked up relative to it.
constexpr int32_t kFirstStockColorID = 24;

// Normalised page number styles that change the page name's digits.
constexpr int32_t kStyleUpperRoman = 0;
constexpr int32_t kStyleLowerRoman = 1;
constexpr int32_t kStyleUpperLetters = 2;
constexpr int32_t kStyleLowerLetters = 3;
constexpr int32_t kStyleThreeDigits = 6;
constexpr int32_t kStyleFourDigits = 7;
constexpr int32_t kStyleTwoDigits = 12;

// These values serve as entries of the order lists and as case labels in writePageStartTag, so
// their order here has no effect on the output. A new attribute needs a case there and a place in
// both lists, or it is left out for some targets.
enum PageAttribute {
  kSelf,
  kTabOrder,
  kAppliedMaster,
  kOverrideList,
  kMasterPageTransform,
  kName,
  kAppliedTrapPreset,
  kGeometricBounds,
  kItemTransform,
  kAppliedAlternateLayout,
  kLayoutRule,
  kSnapshotBlendingMode,
  kOptionalPage,
  kGridStartingPoint,
  kUseMasterGrid,
};

// Both lists hold the same fifteen attributes and differ only in their order.
constexpr PageAttribute kNewPageOrder[] = {
    kSelf,
    kTabOrder,
    kAppliedMaster,
    kOverrideList,
    kMasterPageTransform,
    kName,
    kAppliedTrapPreset,
    kGeometricBounds,
    kItemTransform,
    kAppliedAlternateLayout,
    kLayoutRule,
    kSnapshotBlendingMode,
    kOptionalPage,
    kGridStartingPoint,
    kUseMasterGrid,
};
constexpr PageAttribute kOldPageOrder[] = {
    kSelf,
    kAppliedAlternateLayout,
    kLayoutRule,
    kSnapshotBlendingMode,
    kOptionalPage,
    kGeometricBounds,
    kItemTransform,
    kName,
    kAppliedTrapPreset,
    kOverrideList,
    kAppliedMaster,
    kMasterPageTransform,
    kTabOrder,
    kGridStartingPoint,
    kUseMasterGrid,
};

// The page number a page shows in its section: the absolute number counted
// from the section's first page and start number, at least 1.
int32_t sectionPageNumber(const VKPageItemRec &page) {
  int32_t number = page.pageNumber;
  if (const VKSectionRec *section = page.section) {
    // An absolute number 7 in a section that begins at page 5 with start number 1 gives 7 - 5 + 1
    // = 3. A page that lies before its section's first page would come out at 0 or below and is
    // raised to 1.
    number = page.pageNumber - section->firstPageNumber + section->PageNumberStart;
  }
  return number > 0 ? number : 1;
}

// The digits follow the section's style after normalisation, so a style
// that a reader gave as a small code names its pages as its InDesign id
// would, and the page's Name agrees with the style in its Descriptor.
std::string pageNumberText(int32_t number, const VKSectionRec *section) {
  char text[kVKCStringBufferSize] = {};
  // Normalising first lets the switch compare against a single set of style values, whichever form
  // the record holds.
  const int32_t style =
      section ? VKNormalizePageNumberStyle(section->PageNumberStyle) : kArabicStyle;
  switch (style) {
    case kStyleUpperRoman:
    case kStyleLowerRoman:
      VKFormatRoman(number, text, style == kStyleLowerRoman);
      break;
    case kStyleUpperLetters:
    case kStyleLowerLetters:
      VKFormatLetters(number, text, style == kStyleLowerLetters);
      break;
    // Any style without a case above falls back to plain decimal digits. The padded styles only
    // add leading zeros, so 7 becomes 07, 007 or 0007.
    default:
      VKFormatInt(number, text);
      if (style == kStyleTwoDigits) VKPadWithZeros(text, 2);
      if (style == kStyleThreeDigits) VKPadWithZeros(text, 3);
      if (style == kStyleFourDigits) VKPadWithZeros(text, 4);
      break;
  }
  return text;
}

// The prefix is escaped here, so the result must go to writeAttribute and not to
// writeEscapedAttribute, which would escape it a second time. The prefix appears only when the
// section's flag asks for it, while the Descriptor lists it either way.
std::string pageName(const VKPageItemRec &page) {
  std::string prefix;
  const VKSectionRec *section = page.section;
  if (section != nullptr && (section->flags & kVKSectionIncludeSectionPrefix) != 0) {
    prefix = VKEscapeIDMLString(section->SectionPrefix.get(), kVKEscapeSet11);
  }
  return prefix + pageNumberText(sectionPageNumber(page), section);
}

// The guide's fields lie as raw bytes in the item's buffer, and the length test keeps the cast
// from reading past its end. The pointer leads into that buffer and must not outlive it. Callers
// have to handle null, which means no item, no buffer or one that is too short.
const VKGuideRec *guideRecord(const VKPageItem *item) {
  const VKData *buffer = item ? item->record.rare.read().buffer.get() : nullptr;
  if (buffer == nullptr || buffer->length() < static_cast<int64_t>(sizeof(VKGuideRec))) {
    return nullptr;
  }
  return reinterpret_cast<const VKGuideRec *>(buffer->bytes());
}

}  // namespace

// Id 0 means no story. The pointer leads into the story object held by the document, so changes
// made through it change the document.
VKStoryRec *IDMLSpreadWriter::storyRecordForID(int32_t storyID) {
  if (storyID == 0 || documentData == nullptr || documentData->stories == nullptr) return nullptr;
  auto *story = static_cast<VKStory *>(documentData->stories->objectForKey(storyID));
  return story ? &story->record : nullptr;
}

int32_t IDMLSpreadWriter::writePageColorProperty(const VKPageItem *page) {
  int32_t index = page ? page->record.secondID : -1;
  // A missing page and a page left at -1 both end up as entry 1 of the options table.
  if (index == -1) index = 1;
  int32_t firstStockID = kFirstStockColorID;
  // A document's own base takes precedence over the constant, so the split between the two tables
  // moves with it.
  if (documentData != nullptr && documentData->uiColorBase > 0) {
    firstStockID = documentData->uiColorBase;
  }
  if (index < firstStockID) {
    // Only Nothing and UseMasterColor stand below the stock colours.
    writeEnumProperty("PageColor", vkIDMLEnumTable::kPageColorOptions, index);
  } else {
    // With the base at 24, index 30 names entry 6 of the stock colours.
    writeEnumProperty("PageColor", vkIDMLEnumTable::kUIColors, index - firstStockID);
  }
  return 0;
}

namespace {

// Writes the Page start tag of a spread page (master false) or of a master
// page, closed, with the attributes of the order list chosen by the target.
void writePageStartTag(IDMLSpreadWriter *writer, VKSpread *spread, VKPageItem *page, bool master) {
  // Both spread and page are used unchecked from here on; writePage and writeMasterPage test them
  // first.
  VKPageItemRec &record = page->record;
  const int32_t newOrderVersion = master ? kMasterPageNewOrderVersion : kSpreadPageNewOrderVersion;
  const bool newOrder = writer->targetVersion >= newOrderVersion;
  const PageAttribute *order = newOrder ? kNewPageOrder : kOldPageOrder;
  const size_t count = newOrder ? std::size(kNewPageOrder) : std::size(kOldPageOrder);
  writer->indent(2);
  writer->beginElement("Page");
  for (size_t position = 0; position < count; ++position) {
    switch (order[position]) {
      case kSelf:
        writer->writeObjectRefAttribute("Self", record.Self);
        break;
      case kTabOrder: {
        writer->beginAttribute("TabOrder");
        // The tab order belongs to the spread, so each page of a spread repeats the same list.
        // Bytes at the end that don't fill a whole id are dropped: 14 bytes give 3 ids.
        const VKData *tabOrder = spread->record.TabOrder.get();
        const int64_t ids =
            tabOrder ? tabOrder->length() / static_cast<int64_t>(sizeof(int32_t)) : 0;
        for (int64_t index = 0; index < ids; ++index) {
          if (index > 0) writer->writeChar(' ');
          writer->writeObjectRef(reinterpret_cast<const int32_t *>(tabOrder->bytes())[index]);
        }
        writer->writeChar('"');
        break;
      }
      case kAppliedMaster:
        // The letter n stands for no reference; 0 and negative ids both give it.
        writer->writeAttribute(
            "AppliedMaster",
            record.AppliedMaster > 0 ? writer->makeObjectRef(record.AppliedMaster, "u") : "n");
        break;
      case kOverrideList: {
        writer->beginAttribute("OverrideList");
        const VKArray *overrides = record.OverrideList.get();
        // A flag is needed because entries can be skipped: testing index > 0 would put a space at
        // the front of the list when the first entry has no master item.
        bool first = true;
        for (int64_t index = 0; overrides != nullptr && index < overrides->count(); ++index) {
          auto *entry = static_cast<const VKMasterOverride *>(overrides->objectAtIndex(index));
          if (entry == nullptr || entry->record.masterItemID == 0) continue;
          if (!first) writer->writeChar(' ');
          first = false;
          writer->writeObjectRef(entry->record.masterItemID);
          writer->writeChar(' ');
          // The list is read in pairs of master item and overriding item, so a missing second half
          // is written as n to keep the later pairs aligned.
          if (entry->record.overridingItemID != 0) {
            writer->writeObjectRef(entry->record.overridingItemID);
          } else {
            writer->writeChar('n');
          }
        }
        writer->writeChar('"');
        break;
      }
      case kMasterPageTransform:
        // A master page puts its own ItemTransform here, while a spread page has a separate
        // transform in its setup data.
        writer->writeTransformAttribute(
            "MasterPageTransform",
            master ? &record.ItemTransform : &record.setup->MasterPageTransform);
        break;
      case kName:
        // All pages of a master spread share the spread's NamePrefix as their name, which the
        // writer escapes. A spread page's name arrives already escaped.
        if (master) {
          writer->writeEscapedAttribute("Name", spread->record.NamePrefix.get(), kVKEscapeSet1);
        } else {
          writer->writeAttribute("Name", pageName(record));
        }
        break;
      // A name stored with the page wins over the preset id, which is looked up only when that
      // name is absent or empty.
      case kAppliedTrapPreset: {
        std::string name;
        if (record.rare.read().appliedTrapPresetName &&
            record.rare.read().appliedTrapPresetName->length() > 0) {
          name = VKEscapeIDMLName(record.rare.read().appliedTrapPresetName.get(), kVKEscapeSet1);
        } else if (const VKBinaryDict *presets =
                       writer->documentData ? writer->documentData->trapPresets : nullptr) {
          if (auto *preset = static_cast<const VKTrapPreset *>(
                  presets->objectForKey(record.rare.read().appliedTrapPresetID))) {
            name = VKEscapeIDMLName(preset->record.Name.get(), kVKEscapeSet11);
          }
        }
        // Also reached when the id finds no preset or the preset's name is empty, so the reference
        // has a name in every case.
        if (name.empty()) name = "$ID/kDefaultTrapStyleName";
        writer->writeAttribute("AppliedTrapPreset", "TrapPreset/" + name);
        break;
      }
      case kGeometricBounds:
        writer->writeBoundsAttribute("GeometricBounds", &record.PathBoundingBox);
        break;
      case kItemTransform:
        writer->writeTransformAttribute("ItemTransform", &record.setup->pageTransform);
        break;
      case kAppliedAlternateLayout:
        // A spread page with neither a section nor a layout gets no attribute at all; with a
        // section it is written even when the layout id is 0.
        if (master) {
          writer->writeAttribute("AppliedAlternateLayout", "n");
        } else if (record.section != nullptr || record.rare.read().AppliedAlternateLayout != 0) {
          writer->writeObjectRefAttribute("AppliedAlternateLayout",
                                          record.rare.read().AppliedAlternateLayout);
        }
        break;
      case kLayoutRule:
        writer->writeEnumAttribute("LayoutRule", vkIDMLEnumTable::kLayoutRuleOptions,
                                   record.rare.read().LayoutRule);
        break;
      // Master pages write entry 0 here whatever the record holds. GridStartingPoint below is the
      // reverse: only a master page's stored code is used.
      case kSnapshotBlendingMode:
        writer->writeEnumAttribute("SnapshotBlendingMode", vkIDMLEnumTable::kSnapshotBlendingModes,
                                   master ? 0 : record.rare.read().SnapshotBlendingMode);
        break;
      case kOptionalPage:
        writer->writeBoolAttribute("OptionalPage",
                                   (record.itemFlags & kVKPageItemOptionalPage) != 0);
        break;
      case kGridStartingPoint:
        writer->writeEnumAttribute("GridStartingPoint", vkIDMLEnumTable::kGridStartingPointOptions,
                                   master ? record.gridData.read().gridCode : 0);
        break;
      case kUseMasterGrid:
        writer->writeBoolAttribute("UseMasterGrid",
                                   (record.itemFlags & kVKPageItemUseMasterGrid) != 0);
        break;
    }
  }
  // The tag is closed but the element stays open for the children, so the caller must finish with
  // endElement.
  writer->closeTag(false);
}

// The guides of the spread itself go under its first page that is not a
// left page (its first page when all are), those of each page under the
// page. Once only: a guide written under two pages would give the spread
// two elements with the same Self, and a spread whose pages are all left
// pages would otherwise lose its own guides.
void writeGuidesOfPage(IDMLSpreadWriter *writer, VKSpread *spread, VKPageItem *page) {
  const VKArray *pages = IDMLSpreadWriter::spreadPages(spread);
  VKPageItem *guidePage = nullptr;
  for (int64_t index = 0; pages != nullptr && index < pages->count(); ++index) {
    auto *candidate = static_cast<VKPageItem *>(pages->objectAtIndex(index));
    // In a facing spread of a left and a right page, the right page is chosen, although the left
    // one comes first in the list.
    if (candidate != nullptr && candidate->record.indexInSpread == 0) {
      guidePage = candidate;
      break;
    }
  }
  if (guidePage == nullptr && pages != nullptr && pages->count() > 0) {
    guidePage = static_cast<VKPageItem *>(pages->objectAtIndex(0));
  }
  // Both calls walk the same guide layers and differ only in the owner id they match. On the
  // chosen page the spread's guides come before the page's own.
  if (guidePage == page) writer->writePageGuides(spread, spread->record.Self);
  writer->writePageGuides(spread, page->record.Self);
}

}  // namespace

// A null spread or page writes nothing at all, so no element is left half open. The children must
// keep this order: properties, margins, grid data, guides.
int32_t IDMLSpreadWriter::writePage(VKSpread *spread, VKPageItem *page) {
  if (spread == nullptr || page == nullptr) return 0;
  writePageStartTag(this, spread, page, false);
  writePageProperties(page);
  writeMarginPreference(page);
  writePageGridData(page);
  writeGuidesOfPage(this, spread, page);
  indent(2);
  endElement("Page");
  return 0;
}

int32_t IDMLSpreadWriter::writeMasterPage(VKSpread *masterSpread, VKPageItem *page) {
  if (masterSpread == nullptr || page == nullptr) return 0;
  writePageStartTag(this, masterSpread, page, true);
  // A master page has no Descriptor, so its properties are written here with the colour alone
  // instead of through writePageProperties.
  indent(3);
  beginProperties();
  indent(4);
  writePageColorProperty(page);
  indent(3);
  endProperties();
  writeMarginPreference(page);
  writePageGridData(page);
  writeGuidesOfPage(this, masterSpread, page);
  indent(2);
  endElement("Page");
  return 0;
}

// The Descriptor's ListItem elements carry no names, so only position tells them apart: prefix,
// number style, continue numbering, include prefix, page number, marker. An item must be written
// even when it has no value, or those after it would shift.
int32_t IDMLSpreadWriter::writePageProperties(VKPageItem *page) {
  const VKPageItemRec &record = page->record;
  const VKSectionRec *section = record.section;
  const bool newOrder = targetVersion >= kSpreadPageNewOrderVersion;
  indent(3);
  beginProperties();
  // The colour stands before the Descriptor in the new order and after it in the old one, by the
  // same version test as the start tag of a spread page.
  if (newOrder) {
    indent(4);
    writePageColorProperty(page);
  }
  indent(4);
  beginElement("Descriptor");
  writeAttribute("type", "list");
  // The start tag is ended by hand because the list items follow on lines of their own.
  writeString(">\n");
  std::string prefix;
  if (section != nullptr) {
    // A section with an empty prefix gives the bare $ID/ key, while a page without a section gives
    // an empty item.
    prefix = VKEscapeIDMLString(section->SectionPrefix.get(), kVKEscapeSet11);
    if (prefix.empty()) prefix = "$ID/";
  }
  indent(5);
  writeStringProperty("ListItem", prefix.c_str(), false);
  indent(5);
  writeEnumProperty("ListItem", vkIDMLEnumTable::kPageNumberStyle,
                    section ? VKNormalizePageNumberStyle(section->PageNumberStyle) : kArabicStyle);
  // A page without a section counts as continuing the numbering and as having no prefix to
  // include.
  const bool continueNumbering =
      section == nullptr || (section->flags & kVKSectionContinueNumbering);
  const bool includePrefix =
      section != nullptr && (section->flags & kVKSectionIncludeSectionPrefix);
  for (bool value : {continueNumbering, includePrefix}) {
    indent(5);
    beginElement("ListItem");
    writeAttribute("type", "boolean");
    writeChar('>');
    writeString(value ? "true" : "false");
    endElement("ListItem");
  }
  indent(5);
  // The number comes from the same function as the page's Name, so the two agree, including the
  // minimum of 1.
  writeLongProperty("ListItem", sectionPageNumber(record));
  indent(5);
  const std::string marker =
      section ? VKEscapeIDMLString(section->Marker.get(), kVKEscapeSet11) : std::string();
  writeStringProperty("ListItem", marker.c_str(), false);
  indent(4);
  endElement("Descriptor");
  if (!newOrder) {
    indent(4);
    writePageColorProperty(page);
  }
  indent(3);
  endProperties();
  return 0;
}

// Column values come from the page if its column data is usable, otherwise from the document's
// margin preference. The four margins are the page's own in both cases.
int32_t IDMLSpreadWriter::writeMarginPreference(VKPageItem *page) {
  const VKPageItemRec &record = page->record;
  const VKColumnData *columnData = record.rare.read().columnData.get();
  const VKColumnDataRec *columns = columnData != nullptr ? &columnData->record : nullptr;
  // A negative count or a missing position list rejects the page's column data as a whole, so
  // count, gutter and direction are never mixed from two sources.
  if (columns != nullptr && (columns->ColumnCount < 0 || !columns->ColumnsPositions))
    columns = nullptr;
  int32_t count = columns ? columns->ColumnCount : 0;
  double gutter = columns ? columns->ColumnGutter : 0;
  int32_t direction = columns ? columns->ColumnDirection : 0;
  // Direction has no counterpart here and stays 0; with no document, count and gutter stay 0 too.
  if (columns == nullptr && documentData != nullptr) {
    count = documentData->marginPreference.ColumnCount;
    gutter = documentData->marginPreference.ColumnGutter;
  }
  indent(3);
  beginElement("MarginPreference");
  writeIntAttribute("ColumnCount", count);
  writeNumberAttribute("ColumnGutter", gutter);
  writeNumberAttribute("Top", record.setup.read().margins.top);
  writeNumberAttribute("Bottom", record.setup.read().margins.bottom);
  writeNumberAttribute("Left", record.setup.read().margins.left);
  writeNumberAttribute("Right", record.setup.read().margins.right);
  writeEnumAttribute("ColumnDirection", vkIDMLEnumTable::kHorizontalOrVertical, direction);
  beginAttribute("ColumnsPositions");
  if (columns != nullptr && columns->positionsValid != 0) {
    const VKData *positions = columns->ColumnsPositions.get();
    // Each column takes two doubles, its start and its end. With 8-byte doubles, 40 bytes hold 2
    // whole pairs and the rest is ignored.
    const int64_t available = positions->length() / static_cast<int64_t>(2 * sizeof(double));
    // No more pairs than the stored list holds: a damaged file's count may
    // exceed it.
    const int64_t pairs = count < available ? count : available;
    const auto *numbers = reinterpret_cast<const double *>(positions->bytes());
    for (int64_t index = 0; index < 2 * pairs; ++index) {
      if (index > 0) writeChar(' ');
      writeNumber(numbers[index]);
    }
  } else if (count > 0) {
    // Without valid stored positions, equal columns are worked out from the document's page width.
    // The count is above 0 in this branch, which the division below relies on.
    const double pageWidth = documentData ? documentData->documentPreference.PageWidth : 0;
    const double width =
        pageWidth - record.setup.read().margins.right - record.setup.read().margins.left;
    // There is one gutter fewer than there are columns. With width 540, gutter 12 and 3 columns,
    // each is (540 - 24) / 3 = 172 wide.
    const double column = (width - gutter * (count - 1)) / count;
    // Positions are measured from the left margin, not the page edge. The numbers above give 0
    // 172, 184 356 and 368 540, so the last column ends exactly at the full width.
    double x = 0;
    for (int32_t index = 0; index < count; ++index) {
      if (index > 0) writeChar(' ');
      writeNumber(x);
      writeChar(' ');
      writeNumber(x + column);
      x += column + gutter;
    }
  }
  writeChar('"');
  closeTag(true);
  return 0;
}

int32_t IDMLSpreadWriter::writePageGridData(VKPageItem *page) {
  // The depth is set outright and not restored on return.
  depth = 3;
  const VKGridDataInformationRec *grid = &page->record.gridData.read().grid;
  // A value of 0 marks a page without grid data of its own, and the document's layout grid takes
  // its place. With no document the page's record is written as it is.
  if (grid->value == 0 && documentData != nullptr) grid = &documentData->layoutGridDataInformation;
  preferenceWriter.writeGridDataInformation(grid);
  return 0;
}

int32_t IDMLSpreadWriter::writePageGuides(VKSpread *spread, int32_t ownerID) {
  // Owner id 0 is turned away so that guides whose ownerID is 0 are not collected as if they
  // belonged to someone.
  if (spread == nullptr || ownerID == 0 || IDMLSpreadWriter::spreadPages(spread) == nullptr)
    return 0;
  const VKArray *layers = spread->record.guideLayers.get();
  for (int64_t layerIndex = 0; layers != nullptr && layerIndex < layers->count(); ++layerIndex) {
    auto *layer = static_cast<const VKSpreadLayer *>(layers->objectAtIndex(layerIndex));
    const VKArray *items = layer ? layer->record.items.get() : nullptr;
    // Layers run forward but the items within each run from last to first, so guides come out in
    // reverse of their stored order. A layer without items starts at -1 and is skipped.
    for (int64_t index = items ? items->count() - 1 : -1; index >= 0; --index) {
      auto *item = static_cast<VKPageItem *>(items->objectAtIndex(index));
      // The class is tested before guideRecord is called, because that function checks only the
      // buffer's length and would read another item's bytes as a guide.
      if (item == nullptr || item->record.classCode != kVKPageItemClassGuide) continue;
      const VKGuideRec *guide = guideRecord(item);
      if (guide != nullptr && guide->ownerID == ownerID) writeGuide(item);
    }
  }
  return 0;
}

// An item without a readable guide record writes nothing, so the tests here repeat those in
// writePageGuides for the sake of other callers.
int32_t IDMLSpreadWriter::writeGuide(VKPageItem *item) {
  const VKGuideRec *guide = guideRecord(item);
  if (guide == nullptr) return 0;
  indent(3);
  beginElement("Guide");
  writeObjectRefAttribute("Self", guide->Self);
  writeAttribute("OverriddenPageItemProps", "");
  writeEnumAttribute("Orientation", vkIDMLEnumTable::kHorizontalOrVertical, guide->Orientation);
  writeNumberAttribute("Location", guide->Location);
  writeBoolAttribute("FitToPage", guide->FitToPage);
  // The record holds the threshold as a fraction and the attribute takes a percentage: 0.05 is
  // written as 5.
  writeNumberAttribute("ViewThreshold", guide->ViewThreshold * 100);
  writeBoolAttribute("Locked", guide->Locked);
  writeObjectRefAttribute("ItemLayer", guide->ItemLayer);
  writeIntAttribute("PageIndex", guide->PageIndex);
  writeEnumAttribute("GuideType", vkIDMLEnumTable::kGuideTypeOptions, guide->GuideType);
  writeNumberAttribute("GuideZone", guide->GuideZone);
  // The tag must not close itself, because the colour follows as a child element under the
  // properties.
  closeTag(false);
  indent(4);
  beginProperties();
  indent(5);
  writeColorProperty("GuideColor", guide->GuideColor);
  indent(4);
  endProperties();
  indent(3);
  endElement("Guide");
  return 0;
}
