/*
 * Builds the attribute dictionaries that a document's built-in styles start from: one out of the
 * document's graphic record, one out of fixed frame-fitting numbers and one out of a constant
 * table of rows. Each creator makes an empty dictionary, fills it through a NumberWriter that
 * remembers any failed write, and hands it to the caller only when every write succeeded;
 * otherwise the local reference drops the half-filled dictionary and null is returned. The graphic
 * creator works from a record kept in the document data, which is filled on first use and reused
 * afterwards. Swatch ids are stored as plain numbers, so they have to be final before a creator
 * runs.
 */
#include "engine/model/defaults/VKDefaultGraphicAttributes.h"

#include <new>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDashes.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/defaults/VKDefaultAttributeStore.h"
#include "engine/model/defaults/VKDefaultFlags.h"

namespace {

constexpr int64_t kGraphicCapacity = 300;
constexpr int64_t kFrameFittingCapacity = 8;
constexpr int64_t kTableStyleCapacity = 230;
// Shared by the dictionaries and by the one-element dash data, so a change here alters how both
// are constructed.
constexpr int64_t kGrowStep = 64;
constexpr double kDashLength = 12.0;
constexpr int32_t kDashExtra = 3;
// Goes into FittingAlignment twice: in the graphic record, and in the frame-fitting dictionary,
// which does not read that record. Sharing the constant keeps the two defaults equal.
constexpr int32_t kCenterAnchor = 4;

// Tells the table-style creator where a row's value comes from. The three swatch sources name
// fields of the document record, which a constant table cannot contain, so they are resolved at
// call time. The number and strokeType sources both take the row's own number; strokeType merely
// marks that number as a stroke style id.
enum class Source { number, blackSwatch, noneSwatch, paperSwatch, strokeType, text };

// One default attribute of the root table style. A row uses either number or text, or neither:
// swatch rows carry 0 and null because their value comes from the document. With blackSwatchID 11,
// for example, the DefaultRowStrokeColor row stores 11 although its number is 0.
struct TableStyleRow {
  // Selects the schema element in which the name is looked up, so kind and name have to belong
  // together. Rows of the table, cell, table style and cell style kinds are mixed here, and all of
  // them end up in the same dictionary.
  int32_t kind;
  const char *name;
  Source source;
  double number;
  // Points at a string literal, so its lifetime is no concern. It is null in rows whose source is
  // not text, and the creator turns it into a new VKString on each call.
  const char *text;
};

// The attributes of "[No table style]" in insertion order.
constexpr TableStyleRow kTableStyleRows[] = {
    {kVKTableKind, "LeftInset", Source::number, 4, nullptr},
    {kVKTableKind, "TopInset", Source::number, 4, nullptr},
    {kVKTableKind, "RightInset", Source::number, 4, nullptr},
    {kVKTableKind, "BottomInset", Source::number, 4, nullptr},
    {kVKTableKind, "DefaultRowStrokeWeight", Source::number, 1, nullptr},
    {kVKTableKind, "DefaultRowStrokeColor", Source::blackSwatch, 0, nullptr},
    {kVKTableKind, "DefaultColumnStrokeWeight", Source::number, 1, nullptr},
    {kVKTableKind, "DefaultColumnStrokeColor", Source::blackSwatch, 0, nullptr},
    {kVKTableKind, "OverprintFill", Source::number, 0, nullptr},
    {kVKTableKind, "FillColor", Source::noneSwatch, 0, nullptr},
    {kVKTableKind, "FillTint", Source::number, 100, nullptr},
    {kVKCellKind, "LeftEdgeStrokeWeight", Source::number, 1, nullptr},
    {kVKCellKind, "RightEdgeStrokeWeight", Source::number, 1, nullptr},
    {kVKCellKind, "TopEdgeStrokeWeight", Source::number, 1, nullptr},
    {kVKCellKind, "BottomEdgeStrokeWeight", Source::number, 1, nullptr},
    {kVKCellKind, "LeftEdgeStrokeColor", Source::blackSwatch, 0, nullptr},
    {kVKCellKind, "TopEdgeStrokeColor", Source::blackSwatch, 0, nullptr},
    {kVKCellKind, "RightEdgeStrokeColor", Source::blackSwatch, 0, nullptr},
    {kVKCellKind, "BottomEdgeStrokeColor", Source::blackSwatch, 0, nullptr},
    {kVKCellKind, "LeftEdgeStrokeType", Source::strokeType, kVKSolidStrokeType, nullptr},
    {kVKCellKind, "RightEdgeStrokeType", Source::strokeType, kVKSolidStrokeType, nullptr},
    {kVKCellKind, "TopEdgeStrokeType", Source::strokeType, kVKSolidStrokeType, nullptr},
    {kVKCellKind, "BottomEdgeStrokeType", Source::strokeType, kVKSolidStrokeType, nullptr},
    {kVKTableKind, "LeftBorderStrokeWeight", Source::number, 1, nullptr},
    {kVKTableKind, "LeftBorderStrokeColor", Source::blackSwatch, 0, nullptr},
    {kVKTableKind, "LeftBorderStrokeType", Source::strokeType, kVKSolidStrokeType, nullptr},
    {kVKTableKind, "RightBorderStrokeWeight", Source::number, 1, nullptr},
    {kVKTableKind, "RightBorderStrokeColor", Source::blackSwatch, 0, nullptr},
    {kVKTableKind, "RightBorderStrokeType", Source::strokeType, kVKSolidStrokeType, nullptr},
    {kVKTableKind, "TopBorderStrokeWeight", Source::number, 1, nullptr},
    {kVKTableKind, "TopBorderStrokeColor", Source::blackSwatch, 0, nullptr},
    {kVKTableKind, "TopBorderStrokeType", Source::strokeType, kVKSolidStrokeType, nullptr},
    {kVKTableKind, "BottomBorderStrokeWeight", Source::number, 1, nullptr},
    {kVKTableKind, "BottomBorderStrokeColor", Source::blackSwatch, 0, nullptr},
    {kVKTableKind, "BottomBorderStrokeType", Source::strokeType, kVKSolidStrokeType, nullptr},
    {kVKTableKind, "DefaultRowStrokeType", Source::strokeType, kVKSolidStrokeType, nullptr},
    {kVKTableKind, "DefaultColumnStrokeType", Source::strokeType, kVKSolidStrokeType, nullptr},
    {kVKTableKind, "SpaceBefore", Source::number, 4, nullptr},
    {kVKTableKind, "SpaceAfter", Source::number, -4, nullptr},
    {kVKTableKind, "MinimumHeight", Source::number, 3, nullptr},
    {kVKTableKind, "MaximumHeight", Source::number, 600, nullptr},
    {kVKTableKind, "RotationAngle", Source::number, 0, nullptr},
    {kVKTableKind, "FirstBaselineOffset", Source::number, 0, nullptr},
    {kVKTableKind, "ParagraphSpacingLimit", Source::number, 0, nullptr},
    {kVKTableKind, "StartRowFillColor", Source::blackSwatch, 0, nullptr},
    {kVKTableKind, "EndRowFillColor", Source::noneSwatch, 0, nullptr},
    {kVKTableKind, "StartRowFillCount", Source::number, 0, nullptr},
    {kVKTableKind, "EndRowFillCount", Source::number, 0, nullptr},
    {kVKTableKind, "StartColumnFillColor", Source::blackSwatch, 0, nullptr},
    {kVKTableKind, "EndColumnFillColor", Source::noneSwatch, 0, nullptr},
    {kVKTableKind, "StartColumnFillCount", Source::number, 0, nullptr},
    {kVKTableKind, "EndColumnFillCount", Source::number, 0, nullptr},
    {kVKTableKind, "ColumnFillsPriority", Source::number, 0, nullptr},
    {kVKTableKind, "StartRowStrokeColor", Source::blackSwatch, 0, nullptr},
    {kVKTableKind, "EndRowStrokeColor", Source::blackSwatch, 0, nullptr},
    {kVKTableKind, "StartRowStrokeCount", Source::number, 0, nullptr},
    {kVKTableKind, "EndRowStrokeCount", Source::number, 0, nullptr},
    {kVKTableKind, "StartRowStrokeType", Source::strokeType, kVKSolidStrokeType, nullptr},
    {kVKTableKind, "EndRowStrokeType", Source::strokeType, kVKSolidStrokeType, nullptr},
    {kVKTableKind, "StartColumnStrokeColor", Source::blackSwatch, 0, nullptr},
    {kVKTableKind, "EndColumnStrokeColor", Source::blackSwatch, 0, nullptr},
    {kVKTableKind, "StartColumnStrokeCount", Source::number, 0, nullptr},
    {kVKTableKind, "EndColumnStrokeCount", Source::number, 0, nullptr},
    {kVKTableKind, "StartColumnStrokeType", Source::strokeType, kVKSolidStrokeType, nullptr},
    {kVKTableKind, "EndColumnLineStyle", Source::strokeType, kVKSolidStrokeType, nullptr},
    {kVKTableKind, "StartRowStrokeWeight", Source::number, 1, nullptr},
    {kVKTableKind, "EndRowStrokeWeight", Source::number, 0.25, nullptr},
    {kVKTableKind, "StartColumnStrokeWeight", Source::number, 1, nullptr},
    {kVKTableKind, "EndColumnStrokeWeight", Source::number, 0.25, nullptr},
    {kVKTableKind, "SkipFirstAlternatingFillRows", Source::number, 0, nullptr},
    {kVKTableKind, "SkipLastAlternatingFillRows", Source::number, 0, nullptr},
    {kVKTableKind, "SkipFirstAlternatingFillColumns", Source::number, 0, nullptr},
    {kVKTableKind, "SkipLastAlternatingFillColumns", Source::number, 0, nullptr},
    {kVKTableKind, "AutoGrow", Source::number, 1, nullptr},
    {kVKTableKind, "KeepWithNextRow", Source::number, 0, nullptr},
    {kVKCellKind, "LeftEdgeStrokeTint", Source::number, 100, nullptr},
    {kVKCellKind, "RightEdgeStrokeTint", Source::number, 100, nullptr},
    {kVKCellKind, "TopEdgeStrokeTint", Source::number, 100, nullptr},
    {kVKCellKind, "BottomEdgeStrokeTint", Source::number, 100, nullptr},
    {kVKTableKind, "LeftBorderStrokeTint", Source::number, 100, nullptr},
    {kVKTableKind, "RightBorderStrokeTint", Source::number, 100, nullptr},
    {kVKTableKind, "TopBorderStrokeTint", Source::number, 100, nullptr},
    {kVKTableKind, "BottomBorderStrokeTint", Source::number, 100, nullptr},
    {kVKTableKind, "StartRowFillTint", Source::number, 20, nullptr},
    {kVKTableKind, "EndRowFillTint", Source::number, 100, nullptr},
    {kVKTableKind, "StartColumnFillTint", Source::number, 20, nullptr},
    {kVKTableKind, "EndColumnFillTint", Source::number, 100, nullptr},
    {kVKTableKind, "StartRowStrokeTint", Source::number, 100, nullptr},
    {kVKTableKind, "EndRowStrokeTint", Source::number, 100, nullptr},
    {kVKTableKind, "StartColumnStrokeTint", Source::number, 100, nullptr},
    {kVKTableKind, "EndColumnStrokeTint", Source::number, 100, nullptr},
    {kVKCellKind, "LeftEdgeStrokeOverprint", Source::number, 0, nullptr},
    {kVKCellKind, "RightEdgeStrokeOverprint", Source::number, 0, nullptr},
    {kVKCellKind, "TopEdgeStrokeOverprint", Source::number, 0, nullptr},
    {kVKCellKind, "BottomEdgeStrokeOverprint", Source::number, 0, nullptr},
    {kVKTableKind, "LeftBorderStrokeOverprint", Source::number, 0, nullptr},
    {kVKTableKind, "RightBorderStrokeOverprint", Source::number, 0, nullptr},
    {kVKTableKind, "TopBorderStrokeOverprint", Source::number, 0, nullptr},
    {kVKTableKind, "BottomBorderStrokeOverprint", Source::number, 0, nullptr},
    {kVKTableKind, "StartRowFillOverprint", Source::number, 0, nullptr},
    {kVKTableKind, "EndRowFillOverprint", Source::number, 0, nullptr},
    {kVKTableKind, "StartColumnFillOverprint", Source::number, 0, nullptr},
    {kVKTableKind, "EndColumnFillOverprint", Source::number, 0, nullptr},
    {kVKTableKind, "StartRowStrokeOverprint", Source::number, 0, nullptr},
    {kVKTableKind, "EndRowStrokeOverprint", Source::number, 0, nullptr},
    {kVKTableKind, "StartColumnStrokeOverprint", Source::number, 0, nullptr},
    {kVKTableKind, "EndColumnStrokeOverprint", Source::number, 0, nullptr},
    {kVKTableKind, "MinimumFirstBaselineOffset", Source::number, 0, nullptr},
    {kVKTableKind, "TopLeftDiagonalLine", Source::number, 0, nullptr},
    {kVKTableKind, "TopRightDiagonalLine", Source::number, 0, nullptr},
    {kVKTableKind, "DiagonalLineInFront", Source::number, 0, nullptr},
    {kVKTableKind, "DiagonalLineStrokeWeight", Source::number, 0, nullptr},
    {kVKTableKind, "DiagonalLineStrokeType", Source::strokeType, kVKSolidStrokeType, nullptr},
    {kVKTableKind, "DiagonalLineStrokeColor", Source::blackSwatch, 0, nullptr},
    {kVKTableKind, "DiagonalLineStrokeTint", Source::number, 100, nullptr},
    {kVKTableKind, "DiagonalLineStrokeOverprint", Source::number, 0, nullptr},
    {kVKTableKind, "ClipContentToCell", Source::number, 0, nullptr},
    {kVKCellStyleKind, "RotationRunsAgainstStory", Source::number, 1, nullptr},
    {kVKTableKind, "SkipFirstAlternatingStrokeRows", Source::number, 0, nullptr},
    {kVKTableKind, "SkipLastAlternatingStrokeRows", Source::number, 0, nullptr},
    {kVKTableKind, "SkipFirstAlternatingStrokeColumns", Source::number, 0, nullptr},
    {kVKTableKind, "SkipLastAlternatingStrokeColumns", Source::number, 0, nullptr},
    {kVKCellKind, "LeftEdgeStrokePriority", Source::number, 1, nullptr},
    {kVKCellKind, "RightEdgeStrokePriority", Source::number, 1, nullptr},
    {kVKCellKind, "TopEdgeStrokePriority", Source::number, 1, nullptr},
    {kVKCellKind, "BottomEdgeStrokePriority", Source::number, 1, nullptr},
    {kVKTableKind, "StartRow", Source::number, 0, nullptr},
    {kVKTableKind, "StrokeOrder", Source::number, 0, nullptr},
    {kVKCellKind, "LeftEdgeStrokeGapTint", Source::number, 100, nullptr},
    {kVKCellKind, "RightEdgeStrokeGapTint", Source::number, 100, nullptr},
    {kVKCellKind, "TopEdgeStrokeGapTint", Source::number, 100, nullptr},
    {kVKCellKind, "BottomEdgeStrokeGapTint", Source::number, 100, nullptr},
    {kVKTableKind, "DiagonalLineStrokeGapTint", Source::number, 100, nullptr},
    {kVKTableKind, "LeftBorderStrokeGapTint", Source::number, 100, nullptr},
    {kVKTableKind, "RightBorderStrokeGapTint", Source::number, 100, nullptr},
    {kVKTableKind, "TopBorderStrokeGapTint", Source::number, 100, nullptr},
    {kVKTableKind, "BottomBorderStrokeGapTint", Source::number, 100, nullptr},
    {kVKTableKind, "StartRowStrokeGapTint", Source::number, 100, nullptr},
    {kVKTableKind, "EndRowStrokeGapTint", Source::number, 100, nullptr},
    {kVKTableKind, "StartColumnStrokeGapTint", Source::number, 100, nullptr},
    {kVKTableKind, "EndColumnStrokeGapTint", Source::number, 100, nullptr},
    {kVKCellKind, "LeftEdgeStrokeGapColor", Source::noneSwatch, 0, nullptr},
    {kVKCellKind, "RightEdgeStrokeGapColor", Source::noneSwatch, 0, nullptr},
    {kVKCellKind, "TopEdgeStrokeGapColor", Source::noneSwatch, 0, nullptr},
    {kVKCellKind, "BottomEdgeStrokeGapColor", Source::noneSwatch, 0, nullptr},
    {kVKTableKind, "DiagonalLineStrokeGapColor", Source::noneSwatch, 0, nullptr},
    {kVKCellKind, "InnerRowStrokeGapColor", Source::noneSwatch, 0, nullptr},
    {kVKCellKind, "InnerColumnStrokeGapColor", Source::noneSwatch, 0, nullptr},
    {kVKTableKind, "LeftBorderStrokeGapColor", Source::paperSwatch, 0, nullptr},
    {kVKTableKind, "RightBorderStrokeGapColor", Source::paperSwatch, 0, nullptr},
    {kVKTableKind, "TopBorderStrokeGapColor", Source::paperSwatch, 0, nullptr},
    {kVKTableKind, "BottomBorderStrokeGapColor", Source::paperSwatch, 0, nullptr},
    {kVKTableKind, "StartRowStrokeGapColor", Source::paperSwatch, 0, nullptr},
    {kVKTableKind, "EndRowStrokeGapColor", Source::paperSwatch, 0, nullptr},
    {kVKTableKind, "StartColumnStrokeGapColor", Source::paperSwatch, 0, nullptr},
    {kVKTableKind, "EndColumnStrokeGapColor", Source::paperSwatch, 0, nullptr},
    {kVKCellKind, "LeftEdgeStrokeGapOverprint", Source::number, 0, nullptr},
    {kVKCellKind, "RightEdgeStrokeGapOverprint", Source::number, 0, nullptr},
    {kVKCellKind, "TopEdgeStrokeGapOverprint", Source::number, 0, nullptr},
    {kVKCellKind, "BottomEdgeStrokeGapOverprint", Source::number, 0, nullptr},
    {kVKTableKind, "DiagonalLineStrokeGapOverprint", Source::number, 0, nullptr},
    {kVKTableKind, "LeftBorderStrokeGapOverprint", Source::number, 0, nullptr},
    {kVKTableKind, "RightBorderStrokeGapOverprint", Source::number, 0, nullptr},
    {kVKTableKind, "TopBorderStrokeGapOverprint", Source::number, 0, nullptr},
    {kVKTableKind, "BottomBorderStrokeGapOverprint", Source::number, 0, nullptr},
    {kVKTableKind, "StartRowStrokeGapOverprint", Source::number, 0, nullptr},
    {kVKTableKind, "EndRowStrokeGapOverprint", Source::number, 0, nullptr},
    {kVKTableKind, "StartColumnStrokeGapOverprint", Source::number, 0, nullptr},
    {kVKTableKind, "EndColumnStrokeGapOverprint", Source::number, 0, nullptr},
    {kVKTableStyleKind, "HeaderRegionCellStyle", Source::number, 0, nullptr},
    {kVKTableStyleKind, "FooterRegionCellStyle", Source::number, 0, nullptr},
    {kVKTableStyleKind, "BodyRegionCellStyle", Source::text, 0, "$ID/[None]"},
    {kVKTableStyleKind, "LeftColumnRegionCellStyle", Source::number, 0, nullptr},
    {kVKTableStyleKind, "RightColumnRegionCellStyle", Source::number, 0, nullptr},
    {kVKTableStyleKind, "HeaderRegionSameAsBodyRegion", Source::number, 1, nullptr},
    {kVKTableStyleKind, "FooterRegionSameAsBodyRegion", Source::number, 1, nullptr},
    {kVKTableStyleKind, "LeftColumnRegionSameAsBodyRegion", Source::number, 1, nullptr},
    {kVKTableStyleKind, "RightColumnRegionSameAsBodyRegion", Source::number, 1, nullptr},
    {kVKCellStyleKind, "AppliedParagraphStyle", Source::text, 0, "$ID/[No paragraph style]"},
};

// The non-throwing new yields null when memory runs out, and adopting that null gives an empty
// reference, which each creator tests before its first write. Adopting takes over the reference
// the new object starts with, so no extra retain has to be balanced later.
VKRef<VKBinaryDict> newDictionary(int64_t capacity) {
  return VKRef<VKBinaryDict>::adopt(new (std::nothrow) VKBinaryDict(capacity, kGrowStep));
}

// Stores numbers by name into one dictionary and remembers whether all of
// them were stored.
class NumberWriter {
 public:
  // Borrows the dictionary without taking a reference. The creator's own VKRef has to stay in
  // place while writes are still being made, which is why each creator detaches it in its return
  // statement.
  explicit NumberWriter(VKBinaryDict *dictionary) : dictionary_(dictionary) {}

  // A failed write clears the completeness mark and nothing sets it again, so a later success
  // cannot hide an earlier failure. Writing simply continues, which lets the creators list their
  // attributes without a test after each one and ask once at the end.
  void set(int32_t kind, const char *name, double value) {
    if (VKSetNumberByName(dictionary_, kind, name, value) == nullptr) complete_ = false;
  }
  // Turns one bit of a packed byte into the number 1 or 0. With flags 0x5, the bit 0x4 stores 1
  // and the bit 0x2 stores 0. A clear bit is written as an explicit 0, so the attribute is present
  // in either case.
  void setFlag(int32_t kind, const char *name, uint8_t flags, uint8_t bit) {
    set(kind, name, (flags & bit) != 0 ? 1 : 0);
  }
  // For values that are not numbers and therefore bypass set(): the dash pattern and the text rows
  // report their failures here, so that complete() covers them too.
  void fail() { complete_ = false; }
  bool complete() const { return complete_; }

 private:
  VKBinaryDict *dictionary_;
  bool complete_ = true;
};

// A dash pattern of one 12-point length.
VKRef<VKDashes> defaultDashes() {
  // Every failure below returns an empty reference, which the graphic creator counts as a failed
  // write. A dictionary without its dash pattern is thus not handed out.
  auto dashes = VKRef<VKDashes>::adopt(new (std::nothrow) VKDashes());
  if (!dashes) return {};
  // One element of eight bytes, matching the single double written below. The pointer stays raw
  // until the record adopts it, so the failure path has to release it by hand.
  auto *lengths = new (std::nothrow) VKData(sizeof(double), 1, 0, kGrowStep, true);
  // The object and its buffer are tested separately, because the object can exist while bytes() is
  // null. In that case the object still holds its first reference and must be released, or it
  // would leak; the dashes object is freed by its own VKRef.
  if (lengths == nullptr || lengths->bytes() == nullptr) {
    if (lengths != nullptr) lengths->release();
    return {};
  }
  *reinterpret_cast<double *>(lengths->bytes()) = kDashLength;
  // The count has to match the number of doubles in lengths, here 1. Anyone adding a second length
  // must enlarge the data and raise this together.
  dashes->record.count = 1;
  dashes->record.lengths = VKRef<VKData>::adopt(lengths);
  dashes->record.extra = kDashExtra;
  return dashes;
}

}  // namespace

// Fills the record on the first call for a document and returns at once on later calls, as well as
// on null. The none swatch's id is copied at that moment: if noneSwatchID is 14 now and changes
// afterwards, FillColor, StrokeColor and GapColor in the record remain 14.
void VKInitDefaultGraphicAttribs(VKDocumentDataRec *rec) {
  if (rec == nullptr || (rec->documentFlags & kVKDocumentFlagDefaultGraphicAttributesSet) != 0)
    return;
  // Setting the bit is what protects later edits. Without it, the next dictionary built from this
  // record would first reset a changed StrokeWeight of 3 to 1. Nothing below can fail, so the bit
  // may be set before the values are written.
  rec->documentFlags |= kVKDocumentFlagDefaultGraphicAttributesSet;
  VKDefaultGraphicAttribs &graphic = rec->defaultGraphicAttribs;
  graphic.TopLeftCornerOption = 0;
  graphic.TopRightCornerOption = 0;
  graphic.BottomLeftCornerOption = 0;
  graphic.BottomRightCornerOption = 0;
  graphic.TopRightCornerRadius = 12.0;
  graphic.BottomLeftCornerRadius = 12.0;
  graphic.BottomRightCornerRadius = 12.0;
  // This value also stands for the top-left corner in the dictionary. TopLeftCornerRadius is not
  // assigned in this function, so a different top-left default has to be made here.
  graphic.CornerRadius = 12.0;
  graphic.fillValue = 0.0;
  graphic.FillColor = rec->noneSwatchID;
  graphic.FillTint = -1.0;
  graphic.StrokeWeight = 1.0;
  graphic.MiterLimit = 4.0;
  graphic.EndCap = 0;
  graphic.EndJoin = 0;
  // The stroke is solid and 1 point wide, but its colour below is the none swatch. Object styles
  // that want a visible stroke replace StrokeColor in their own copy of the dictionary.
  graphic.StrokeType = kVKSolidStrokeType;
  graphic.LeftLineEnd = 0;
  graphic.RightLineEnd = 0;
  graphic.StrokeColor = rec->noneSwatchID;
  graphic.StrokeTint = -1.0;
  graphic.GradientFillAngle = 0.0;
  graphic.GradientStrokeAngle = 0.0;
  // Clears the four named bits and keeps the upper four, which belong to readers: 0xF3 becomes
  // 0xF0. The complement is computed as an int, hence the cast back to one byte. A plain
  // assignment of 0 would lose what a reader stored there before the first call.
  graphic.flags &= static_cast<uint8_t>(~(kVKGraphicOverprintStroke | kVKGraphicOverprintFill |
                                          kVKGraphicOverprintGap | kVKGraphicNonprinting));
  graphic.GapColor = rec->noneSwatchID;
  graphic.GapTint = -1.0;
  graphic.StrokeAlignment = 0;
  graphic.strokeValue = 0;
  graphic.LeftCrop = 0.0;
  graphic.TopCrop = 0.0;
  graphic.RightCrop = 0.0;
  graphic.BottomCrop = 0.0;
  graphic.FittingOnEmptyFrame = 0;
  graphic.AutoFit = 0;
  graphic.FittingAlignment = kCenterAnchor;
}

// Translates the record into 34 named attributes. Since the record is read anew on each call, two
// calls without a change between them give equal dictionaries, and a change to a field that is
// written here shows up in the next one. Each result is a separate object, so a caller may alter
// its copy without touching the record.
VKBinaryDict *VKCreateDefaultGraphicAttributes(VKDocumentDataRec *rec) {
  if (rec == nullptr) return nullptr;
  // Has to come before the first read of the record. On a fresh document the fields still hold
  // their initial zeros, so a dictionary built without this call would have a stroke weight and
  // corner radii of 0 instead of 1 and 12.
  VKInitDefaultGraphicAttribs(rec);
  const VKDefaultGraphicAttribs &graphic = rec->defaultGraphicAttribs;
  VKRef<VKBinaryDict> dictionary = newDictionary(kGraphicCapacity);
  if (!dictionary) return nullptr;
  NumberWriter writer(dictionary.get());
  writer.set(kVKGraphicKind, "GradientFillAngle", graphic.GradientFillAngle);
  writer.set(kVKGraphicKind, "GradientStrokeAngle", graphic.GradientStrokeAngle);
  // This reference ends with the function, so the local object lives through the call that stores
  // it below.
  const VKRef<VKDashes> dashes = defaultDashes();
  // The setter takes the address of a pointer to the object rather than the object itself, so the
  // pointer needs a variable of its own. The null test comes first and keeps an empty pattern from
  // reaching the setter.
  const VKDashes *pattern = dashes.get();
  if (pattern == nullptr ||
      VKSetAttributeByName(dictionary.get(), VKIDMLSchemaElement(kVKGraphicKind),
                           "StrokeDashAndGap", &pattern) == nullptr) {
    writer.fail();
  }
  // Integer fields such as swatch ids and options are widened to double on the way into the
  // writer. A double holds every 32-bit integer exactly, so ids survive the conversion unchanged.
  writer.set(kVKGraphicKind, "StrokeColor", graphic.StrokeColor);
  writer.set(kVKGraphicKind, "StrokeWeight", graphic.StrokeWeight);
  writer.set(kVKGraphicKind, "StrokeTint", graphic.StrokeTint);
  writer.setFlag(kVKGraphicKind, "OverprintStroke", graphic.flags, kVKGraphicOverprintStroke);
  writer.set(kVKGraphicKind, "FillColor", graphic.FillColor);
  writer.set(kVKGraphicKind, "FillTint", graphic.FillTint);
  writer.setFlag(kVKGraphicKind, "OverprintFill", graphic.flags, kVKGraphicOverprintFill);
  writer.set(kVKGraphicKind, "EndCap", graphic.EndCap);
  writer.set(kVKGraphicKind, "EndJoin", graphic.EndJoin);
  writer.set(kVKGraphicKind, "MiterLimit", graphic.MiterLimit);
  writer.set(kVKGraphicKind, "StrokeType", graphic.StrokeType);
  writer.set(kVKGraphicKind, "TopLeftCornerOption", graphic.TopLeftCornerOption);
  // Supplies the top-left radius under the schema's general name; the other three corners follow
  // further down under their own names. The top-left option, by contrast, has its own attribute.
  writer.set(kVKGraphicKind, "CornerRadius", graphic.CornerRadius);
  writer.set(kVKGraphicKind, "LeftLineEnd", graphic.LeftLineEnd);
  writer.set(kVKGraphicKind, "RightLineEnd", graphic.RightLineEnd);
  writer.setFlag(kVKGraphicKind, "Nonprinting", graphic.flags, kVKGraphicNonprinting);
  // These five belong to the frame-fitting kind although they sit in the graphic dictionary.
  // AutoFit and FittingAlignment are in the record too but are not written here; the frame-fitting
  // creator below stores both, from constants.
  writer.set(kVKFrameFittingOptionKind, "LeftCrop", graphic.LeftCrop);
  writer.set(kVKFrameFittingOptionKind, "TopCrop", graphic.TopCrop);
  writer.set(kVKFrameFittingOptionKind, "RightCrop", graphic.RightCrop);
  writer.set(kVKFrameFittingOptionKind, "BottomCrop", graphic.BottomCrop);
  writer.set(kVKFrameFittingOptionKind, "FittingOnEmptyFrame", graphic.FittingOnEmptyFrame);
  writer.set(kVKGraphicKind, "GapColor", graphic.GapColor);
  writer.set(kVKGraphicKind, "GapTint", graphic.GapTint);
  writer.setFlag(kVKGraphicKind, "OverprintGap", graphic.flags, kVKGraphicOverprintGap);
  writer.set(kVKGraphicKind, "StrokeAlignment", graphic.StrokeAlignment);
  writer.set(kVKGraphicKind, "BottomLeftCornerOption", graphic.BottomLeftCornerOption);
  writer.set(kVKGraphicKind, "BottomRightCornerOption", graphic.BottomRightCornerOption);
  writer.set(kVKGraphicKind, "TopRightCornerOption", graphic.TopRightCornerOption);
  writer.set(kVKGraphicKind, "BottomLeftCornerRadius", graphic.BottomLeftCornerRadius);
  writer.set(kVKGraphicKind, "BottomRightCornerRadius", graphic.BottomRightCornerRadius);
  writer.set(kVKGraphicKind, "TopRightCornerRadius", graphic.TopRightCornerRadius);
  // Detaching gives the caller the single reference and leaves the local VKRef empty, so nothing
  // is released on return. After a failed write the VKRef keeps its reference and frees the
  // dictionary instead.
  return writer.complete() ? dictionary.detach() : nullptr;
}

// Uses the document solely for the null check. The values are constants, so changes a reader makes
// to the crop or fitting fields of the graphic record do not appear in this dictionary.
VKBinaryDict *VKCreateDefaultFrameFittingAttributes(VKDocumentDataRec *rec) {
  if (rec == nullptr) return nullptr;
  VKRef<VKBinaryDict> dictionary = newDictionary(kFrameFittingCapacity);
  if (!dictionary) return nullptr;
  NumberWriter writer(dictionary.get());
  writer.set(kVKFrameFittingOptionKind, "LeftCrop", 0.0);
  writer.set(kVKFrameFittingOptionKind, "TopCrop", 0.0);
  writer.set(kVKFrameFittingOptionKind, "RightCrop", 0.0);
  writer.set(kVKFrameFittingOptionKind, "BottomCrop", 0.0);
  writer.set(kVKFrameFittingOptionKind, "FittingOnEmptyFrame", 0);
  writer.set(kVKFrameFittingOptionKind, "AutoFit", 0);
  // The seventh and last attribute. Adding another means updating the exact count that the tests
  // expect.
  writer.set(kVKFrameFittingOptionKind, "FittingAlignment", kCenterAnchor);
  return writer.complete() ? dictionary.detach() : nullptr;
}

// Walks the constant table once and stores each of its 179 rows, looking up swatches in the
// document as it goes. The ids are read on each call and are not frozen on first use as in the
// graphic record, so a dictionary reflects the ids valid when it was built.
VKBinaryDict *VKCreateDefaultTableStyleAttributes(VKDocumentDataRec *rec) {
  if (rec == nullptr) return nullptr;
  VKRef<VKBinaryDict> dictionary = newDictionary(kTableStyleCapacity);
  if (!dictionary) return nullptr;
  NumberWriter writer(dictionary.get());
  // Rows are stored in table order. A failed row does not end the loop; the writer remembers it
  // and the whole dictionary is dropped at the end.
  for (const TableStyleRow &row : kTableStyleRows) {
    switch (row.source) {
      case Source::blackSwatch:
        writer.set(row.kind, row.name, rec->blackSwatchID);
        break;
      case Source::noneSwatch:
        writer.set(row.kind, row.name, rec->noneSwatchID);
        break;
      case Source::paperSwatch:
        writer.set(row.kind, row.name, rec->paperSwatchID);
        break;
      case Source::text: {
        // The creation reference belongs to this case and is given up at its closing brace, after
        // the setter has run. The braces are needed because a declaration with an initializer may
        // not be jumped over by the later default label.
        const auto name = VKRef<VKString>::adopt(new (std::nothrow) VKString(row.text));
        const VKString *text = name.get();
        // A failed allocation is caught before the setter is called. As with the dash pattern, the
        // setter receives the address of the object pointer, and its null result counts as a
        // failed row.
        if (text == nullptr || VKSetAttributeByName(dictionary.get(), VKIDMLSchemaElement(row.kind),
                                                    row.name, &text) == nullptr) {
          writer.fail();
        }
        break;
      }
      // Serves number and strokeType alike. For LeftEdgeStrokeType the row's number is
      // kVKSolidStrokeType, so 23081 is stored without a separate case. A new Source value would
      // also land here and store the row's number, so one that needs a lookup must get its own
      // case.
      default:
        writer.set(row.kind, row.name, row.number);
        break;
    }
  }
  return writer.complete() ? dictionary.detach() : nullptr;
}
