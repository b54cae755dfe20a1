/*
 * Gives single records their starting values: spreads, spread layers, page items, picture boxes,
 * link infos and anchored object settings, along with the default page rectangle. The spread and
 * page item functions read the document's preferences, so those must be filled in first; the
 * others ignore the document. Parts that are equal for many items are kept once on the document,
 * or once per process for the picture box fitting, and shared. Before such a part is handed out,
 * the page item function compares it with the document's present values and makes it anew if they
 * differ.
 */
#include "engine/model/defaults/VKRecordInitialisers.h"

#include <cstring>
#include <type_traits>

#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKLanguageType.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKAnchoredObjectSetting.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"

namespace {

constexpr int32_t kPageTransitionDuration = 40;
constexpr double kMinimumSpaceAboveAndBelow = 72.0;
constexpr int32_t kLayoutConstraint = 2;
// Written with 1ull because the bit lies above the low 32; shifting a plain int that far is
// undefined.
constexpr uint64_t kItemFlag33 = 1ull << 33;
constexpr uint64_t kItemFlag34 = 1ull << 34;
constexpr int32_t kStoredStateNormal = 4;

// What a page item made now starts with in its shared setup group.
VKPageItemSetupRec itemSetupOf(const VKDocumentDataRec &rec) {
  VKPageItemSetupRec setup;
  VKMatrixSetIdentity(&setup.MasterPageTransform);
  VKMatrixSetIdentity(&setup.pageTransform);
  VKMatrixSetIdentity(&setup.contentTransform);
  VKMatrixSetIdentity(&setup.secondTransform);
  for (VKMatrix &transform : setup.transforms) VKMatrixSetIdentity(&transform);
  const VKMarginPreference &margins = rec.marginPreference;
  // A VKRect is listed as top, left, bottom, right, here and in the other initialisers.
  setup.margins = VKRect{margins.Top, margins.Left, margins.Bottom, margins.Right};
  setup.baselineFrameGrid = VKDocumentBaselineFrameGrid(rec);
  return setup;
}

// Only the fields the document gives can differ between two setups made by
// itemSetupOf; the transforms are always the identity.
bool sameSetup(const VKPageItemSetupRec &one, const VKPageItemSetupRec &two) {
  const VKRect &a = one.margins;
  const VKRect &b = two.margins;
  const VKBaselineFrameGridRec &g = one.baselineFrameGrid;
  const VKBaselineFrameGridRec &h = two.baselineFrameGrid;
  // A field that itemSetupOf newly takes from the document must be added here as well; otherwise a
  // change of it goes unnoticed and new items keep sharing the old setup.
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right &&
         g.value == h.value && g.UseCustomBaselineFrameGrid == h.UseCustomBaselineFrameGrid &&
         g.StartingOffsetForBaselineFrameGrid == h.StartingOffsetForBaselineFrameGrid &&
         g.BaselineFrameGridRelativeOption == h.BaselineFrameGridRelativeOption &&
         g.BaselineFrameGridIncrement == h.BaselineFrameGridIncrement &&
         g.BaselineFrameGridColor == h.BaselineFrameGridColor;
}

// Serves both the shared fitting and a box's own, so the two start alike. Bit 3 is added to the
// flags, the other bits stay.
void initialiseFitting(VKPicBoxFittingRecord &fitting) {
  fitting.flags |= 1u << 3;
  fitting.code = 25;
  fitting.factors[0] = 2.0;
  for (int32_t &id : fitting.ids) id = -1;
}

// The fitting of a picture box initialised without one: every such box
// shares it until it changes its own.
const VKSharedPart<VKPicBoxFittingRecord> &initialFitting() {
  // A function-local static is made once, on the first call, and C++ guarantees that this holds
  // with several threads too.
  static const VKSharedPart<VKPicBoxFittingRecord> fitting = [] {
    VKPicBoxFittingRecord made;
    initialiseFitting(made);
    return VKSharedPart<VKPicBoxFittingRecord>::of(made);
  }();
  return fitting;
}

}  // namespace

// The option has no counterpart for the record's value field, which therefore keeps its
// constructed state.
VKBaselineFrameGridRec VKBaselineFrameGridOf(const VKBaselineFrameGridOption &option) {
  VKBaselineFrameGridRec grid;
  grid.UseCustomBaselineFrameGrid = option.UseCustomBaselineFrameGrid;
  grid.StartingOffsetForBaselineFrameGrid = option.StartingOffsetForBaselineFrameGrid;
  grid.BaselineFrameGridRelativeOption = option.BaselineFrameGridRelativeOption;
  grid.BaselineFrameGridIncrement = option.BaselineFrameGridIncrement;
  grid.BaselineFrameGridColor = option.BaselineFrameGridColor;
  return grid;
}

// The reverse of VKBaselineFrameGridOf; the record's value field is not carried back. The option
// pointer must not be null.
void VKSetBaselineFrameGridOption(VKBaselineFrameGridOption *option,
                                  const VKBaselineFrameGridRec &grid) {
  option->UseCustomBaselineFrameGrid = grid.UseCustomBaselineFrameGrid;
  option->StartingOffsetForBaselineFrameGrid = grid.StartingOffsetForBaselineFrameGrid;
  option->BaselineFrameGridRelativeOption = grid.BaselineFrameGridRelativeOption;
  option->BaselineFrameGridIncrement = grid.BaselineFrameGridIncrement;
  option->BaselineFrameGridColor = grid.BaselineFrameGridColor;
}

VKBaselineFrameGridRec VKDocumentBaselineFrameGrid(const VKDocumentDataRec &rec) {
  return VKBaselineFrameGridOf(rec.baselineFrameGridOption);
}

// Takes its measures from the document's page size and pasteboard, so it runs after
// VKInitDocumentDefaults has set them.
void VKInitSpreadRecord(VKDocumentDataRec *rec, VKSpreadRec *spread) {
  if (rec == nullptr || spread == nullptr) return;
  const VKDocumentPreference &document = rec->documentPreference;
  spread->flags |= kVKSpreadShowMasterItems;
  // The document's setting is carried over in both directions, so a spread that had the bit loses
  // it when the document does not allow shuffling.
  if ((document.flags & VKDocumentPreference::kAllowPageShuffle) != 0) {
    spread->flags |= kVKSpreadAllowPageShuffle;
  } else {
    spread->flags &= ~kVKSpreadAllowPageShuffle;
  }
  spread->PageTransitionDuration = kPageTransitionDuration;
  // Three page widths, or four with facing pages, halved to give the reach on either side of the
  // origin. For 612 points and facing pages: 4 * 612 / 2 = 1224, so the pasteboard runs from -1224
  // to 1224.
  double width = 3 * document.PageWidth;
  if ((document.flags & VKDocumentPreference::kFacingPages) != 0) width += document.PageWidth;
  width /= 2;
  // A reference, so the fallback is also stored in the document's preference and later spreads
  // find 72 there.
  double &space = rec->pasteboardPreference.MinimumSpaceAboveAndBelow;
  if (space <= 0) space = kMinimumSpaceAboveAndBelow;
  // Half the page height plus the space above and below: (2 * 72 + 792) / 2 = 468.
  const double height = (2 * space + document.PageHeight) / 2;
  spread->pasteboardBounds = VKRect{-height, -width, height, width};
  VKMatrixSetIdentity(&spread->ItemTransform);
  for (VKMatrix &transform : spread->transforms) VKMatrixSetIdentity(&transform);
}

// The document is not used here and may be null.
void VKInitSpreadLayerRecord(VKDocumentDataRec *, VKSpreadLayerRec *layer) {
  if (layer == nullptr) return;
  for (VKMatrix &transform : layer->transforms) VKMatrixSetIdentity(&transform);
}

// Text frame options and setup are shared instead of stored with every item. Both caches live on
// the document and are refreshed here, so a change of the preferences takes effect with the next
// item initialised.
void VKInitPageItemRecord(VKDocumentDataRec *rec, VKPageItemRec *item) {
  if (rec == nullptr || item == nullptr) return;
  item->ownerID = -1;
  item->secondID = -1;
  item->itemFlags |= kVKPageItemVisible;
  // The starting box is the full page with its top left corner at 0, 0: for Letter it is 0, 0,
  // 792, 612.
  item->PathBoundingBox =
      VKRect{0, 0, rec->documentPreference.PageHeight, rec->documentPreference.PageWidth};
  VKMatrixSetIdentity(&item->ItemTransform);
  item->placement[2] = 1.0;
  item->placement[3] = 1.0;
  item->fillPercent = 100.0;
  item->strokePercent = 100.0;
  item->gapPercent = 100.0;
  // Every item starts with the same options: they share one copy, made again
  // only when the document's options have changed since.
  static_assert(std::is_trivially_copyable_v<VKTextFramePreferenceRec>);
  const VKTextFramePreferenceRec &options = rec->textFramePreference;
  // The comparison uses a saved copy of the source, not the shared part: that one has the fixed
  // width bit cleared and would differ from the document whenever the bit is set there. Comparing
  // bytes includes padding, which at worst causes a needless new copy.
  if (!rec->itemTextFramePreferences.made() ||
      std::memcmp(&rec->itemTextFramePreferencesSource, &options, sizeof options) != 0) {
    std::memcpy(&rec->itemTextFramePreferencesSource, &options, sizeof options);
    VKTextFramePreferenceRec made = options;
    // Items start without a fixed column width even when the document's options have it.
    made.flags &= ~kVKTextFrameUseFixedColumnWidth;
    rec->itemTextFramePreferences = VKSharedPart<VKTextFramePreferenceRec>::of(made);
  }
  item->textFramePreferences.share(rec->itemTextFramePreferences);
  // So do the identity transforms, the document's margins and its baseline
  // frame grid.
  const VKPageItemSetupRec setup = itemSetupOf(*rec);
  // The setup is built for each call but stored just when it differs, so items made under
  // unchanged preferences share one.
  if (!rec->itemSetup.made() || !sameSetup(rec->itemSetup.read(), setup)) {
    rec->itemSetup = VKSharedPart<VKPageItemSetupRec>::of(setup);
  }
  item->setup.share(rec->itemSetup);
  // The text wrap and contour records are made when an item gets its own:
  // until then they read as zero. A copy of the document's contour option
  // with its first value cleared would read no differently: the writers
  // use an item's contour only when that value is set and otherwise take
  // the document's option, so no copy is kept with every item.
  if (item->textWrap.made()) item->textWrap->value = 0;
  if (item->contour.made()) item->contour->value = 0;
  // Bit 33 is set and bit 34 cleared explicitly, so the result for these bits does not depend on
  // what the item held.
  item->itemFlags |= kVKPageItemAllowOverrides | kItemFlag33;
  item->itemFlags &= ~kItemFlag34;
  item->HorizontalLayoutConstraints = kLayoutConstraint;
  item->VerticalLayoutConstraints = kLayoutConstraint;
}

// Does not look at the document. Flags that are not named and the remaining image info fields stay
// as they are.
void VKInitPicBoxRecord(VKDocumentDataRec *, VKPicBoxRec *box) {
  if (box == nullptr) return;
  VKMatrixSetIdentity(&box->ItemTransform);
  box->horizontalScale = 1.0;
  box->verticalScale = 1.0;
  box->opacity = 100.0;
  box->moreValues[1] = 1;
  box->flags |= kVKPicBoxVisible;
  box->flags &= ~kVKPicBoxInitClearedFlag;
  box->ImageRenderingIntent = -1;
  box->imageInfo.bitsPerChannel = 8;
  box->imageInfo.colorMode = 4;
  box->imageInfo.channelCount = 4;
  box->imageInfo.horizontalResolution = 72.0;
  box->imageInfo.verticalResolution = 72.0;
  // A box that already has a fitting gets the starting values written into it; one without takes
  // the shared fitting and needs no record of its own.
  if (box->fitting.made()) {
    initialiseFitting(box->fitting.get());
  } else {
    box->fitting.share(initialFitting());
  }
  box->HorizontalLayoutConstraints = 1;
  box->VerticalLayoutConstraints = 1;
  box->mediaValues[0] = 1;
  box->mediaValues[1] = 1;
}

// Clears both modified bits before setting the abilities, so a reused record starts as unmodified;
// other bits are kept.
void VKInitLinkFileInfoRecord(VKDocumentDataRec *, VKLinkFileInfoRec *link) {
  if (link == nullptr) return;
  link->linkKind = 1;
  link->flags &= ~(kVKLinkResourceModified | kVKLinkObjectModified);
  link->flags |= kVKLinkShowInUI | kVKLinkCanEmbed | kVKLinkCanUnembed | kVKLinkCanPackage;
  link->StoredState = kStoredStateNormal;
}

// Matches the document-wide defaults in setAnchoringAndFootnotes and sets value in addition, which
// has no counterpart there.
void VKInitAnchoredObjectSettingRecord(VKDocumentDataRec *, VKAnchoredObjectSettingRec *setting) {
  if (setting == nullptr) return;
  setting->flags |= VKAnchoredObjectSettingRec::kPinPosition;
  setting->AnchorPoint = 8;               // BottomRightAnchor
  setting->HorizontalAlignment = 2;       // LeftAlign
  setting->HorizontalReferencePoint = 1;  // TextFrame
  setting->VerticalAlignment = 0;         // TopAlign
  setting->VerticalReferencePoint = 4;    // LineBaseline
  setting->value = 2;
}

// Chooses by the same rule as usesLetterPaper but from its own literals, and ignores the page size
// of a document. A null pointer is accepted and nothing is written.
void VKDefaultPageRect(VKRect *rect) {
  if (rect == nullptr) return;
  // Reads the language type without setting it, so a call made before one is chosen gives Letter.
  const int32_t languageType = VKLanguageType();
  const bool letter = languageType == kVKLanguageTypeUnset || languageType == kVKLanguageEnglish;
  *rect = VKRect{0, 0, letter ? 792.0 : 841.889763778, letter ? 612.0 : 595.275590551};
}
