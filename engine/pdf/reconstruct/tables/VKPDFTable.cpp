/*
 * Manages two stores beside a page's object list: the text pieces gathered for a table cell, and a
 * rule record for each page object. A piece list grows by insertion before its end record and is
 * handed over by moving, so one holder releases it. Rule records are reached by index or by object
 * pointer. Both ways are checked against the list the page holds at that moment, so a reset must
 * name the page before any lookup succeeds.
 */
#include "engine/pdf/reconstruct/tables/VKPDFTable.h"

#include <cstring>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFPage.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"

namespace {

// A cell with one piece holds exactly three records: blank, piece, end.
constexpr int64_t kPiecesReserved = 3;
constexpr int64_t kPiecesGrowth = 4;

}  // namespace

VKPDFTextPieces::~VKPDFTextPieces() { VKPDFReleasePageObjectList(&list_); }

VKPDFTextPieces &VKPDFTextPieces::operator=(VKPDFTextPieces &&other) noexcept {
  // Without this test, a self-move would release the list and then lose it.
  if (this != &other) {
    VKPDFReleasePageObjectList(&list_);
    list_ = other.list_;
    other.list_ = nullptr;
  }
  return *this;
}

bool VKPDFTextPieces::make() {
  // Repeated calls keep the existing records, so addPiece can call this each time.
  if (list_ != nullptr) return true;
  list_ = new VKData(sizeof(VKPDFPageObject), 0, kPiecesReserved, kPiecesGrowth, true);
  if (list_->appendElements(2, true) == nullptr) {
    VKReleaseAndNull(&list_);
    return false;
  }
  VKPDFPageObjects(list_)[1].kind = kVKPDFObjectPageEnd;
  return true;
}

int64_t VKPDFTextPieces::pieceCount() const {
  const int64_t count = VKPDFPageObjectCount(list_);
  return count >= 2 ? count - 2 : 0;
}

VKPDFPageObject *VKPDFTextPieces::piece(int64_t index) const {
  if (index < 0 || index >= pieceCount()) return nullptr;
  // Piece 0 is record 1, after the blank one. The pointer holds only until the list next grows.
  return VKPDFPageObjects(list_) + 1 + index;
}

// The run must not lie in this list, because growing may move the records before the run is
// copied.
VKPDFPageObject *VKPDFTextPieces::addPiece(const VKPDFPageObject &run, double x, double y,
                                           int64_t glyphCount) {
  if (!make()) return nullptr;
  // The end record moves one place on; the new piece takes its place.
  if (list_->appendElements(1, true) == nullptr) return nullptr;
  VKPDFPageObject *records = VKPDFPageObjects(list_);
  const int64_t count = VKPDFPageObjectCount(list_);
  // With blank and end present, the count becomes 3: the end goes from record 1 to 2 and the piece
  // fills record 1.
  records[count - 1] = records[count - 2];
  VKPDFPageObject &piece = records[count - 2];
  piece = run;
  // The run's owned lists stay with the run.
  for (VKObject *&payload : piece.payload) payload = nullptr;
  piece.text.glyphs = nullptr;
  piece.imageHolder = nullptr;
  piece.image = nullptr;
  piece.paths = nullptr;
  piece.clipPaths = nullptr;
  piece.dashPattern = nullptr;
  piece.paint.gradientList = nullptr;
  piece.text.textPaint.gradientList = nullptr;
  piece.modelObject = nullptr;
  // Absolute placement with no relative move makes the piece independent of the run before it.
  piece.text.placementMode = kVKPDFRunAbsolute;
  piece.text.origin = piece.text.lineStartPoint = VKPoint{x, y};
  piece.text.relativeMove = VKPoint{};
  const int64_t reserved = glyphCount > 0 ? glyphCount : 1;
  piece.text.characters = new VKData(sizeof(VKPDFTextChar), 0, reserved, reserved, true);
  return &piece;
}

void VKPDFTextPieces::append(VKPDFTextPieces &other) {
  if (other.list_ == nullptr) return;
  if (list_ == nullptr) {
    list_ = other.list_;
    other.list_ = nullptr;
    return;
  }
  // Everything but the blank record moves. With 4 records here and 3 in other, moved is 2, the
  // list grows by 1 to 5, and records 3 and 4 become other's piece and end.
  const int64_t moved = VKPDFPageObjectCount(other.list_) - 1;
  const int64_t count = VKPDFPageObjectCount(list_);
  if (moved <= 0 || count < 1) {
    VKPDFReleasePageObjectList(&other.list_);
    return;
  }
  // The new records take over the owned lists of other's; its end record
  // replaces ours.
  if (list_->appendElements(moved - 1, true) == nullptr && moved > 1) {
    VKPDFReleasePageObjectList(&other.list_);
    return;
  }
  VKPDFPageObject *target = VKPDFPageObjects(list_) + count - 1;
  std::memcpy(static_cast<void *>(target), VKPDFPageObjects(other.list_) + 1,
              static_cast<size_t>(moved) * sizeof(VKPDFPageObject));
  // Zeroing the moved records keeps the release below from freeing lists that now belong here.
  std::memset(static_cast<void *>(VKPDFPageObjects(other.list_) + 1), 0,
              static_cast<size_t>(moved) * sizeof(VKPDFPageObject));
  VKPDFReleasePageObjectList(&other.list_);
}

VKPDFTableCell *VKPDFTable::cellAt(int32_t row, int32_t column) {
  if (row < 0 || column < 0 || row >= rowCount || column >= columnCount) return nullptr;
  // Cells lie row by row: row 2, column 1 of a four-column table is cell 9.
  const auto index =
      static_cast<size_t>(row) * static_cast<size_t>(columnCount) + static_cast<size_t>(column);
  return index < cells.size() ? &cells[index] : nullptr;
}

void VKPDFPageRules::reset(VKPDFPage *page) {
  page_ = page;
  // Clearing before resizing drops old classifications and any tables the records still own;
  // resizing alone would keep them.
  rules_.clear();
  if (page != nullptr) rules_.resize(static_cast<size_t>(VKPDFPageObjectCount(page->objects)));
}

void VKPDFPageRules::clear() {
  page_ = nullptr;
  rules_.clear();
}

int64_t VKPDFPageRules::count() const {
  return page_ != nullptr ? VKPDFPageObjectCount(page_->objects) : 0;
}

int64_t VKPDFPageRules::indexOf(const VKPDFPageObject *object) const {
  if (page_ == nullptr || object == nullptr) return kVKPDFNoObject;
  const VKPDFPageObject *first = VKPDFPageObjects(page_->objects);
  const int64_t count = VKPDFPageObjectCount(page_->objects);
  // An object in another list, such as a cell's piece, has no index here.
  if (first == nullptr || object < first || object >= first + count) return kVKPDFNoObject;
  return object - first;
}

VKPDFPageObject *VKPDFPageRules::object(int64_t index) const {
  if (page_ == nullptr || index < 0 || index >= VKPDFPageObjectCount(page_->objects))
    return nullptr;
  return VKPDFPageObjects(page_->objects) + index;
}

VKPDFRuleGeometry *VKPDFPageRules::at(int64_t index) {
  if (index < 0 || index >= count()) return nullptr;
  // Records the list gained after the reset start unclassified.
  if (static_cast<size_t>(index) >= rules_.size()) rules_.resize(static_cast<size_t>(count()));
  return &rules_[static_cast<size_t>(index)];
}

VKPDFRuleGeometry *VKPDFPageRules::of(const VKPDFPageObject *object) { return at(indexOf(object)); }

VKPDFPageRules *VKPDFRulesOf(VKPDFContext *context) {
  return context != nullptr && context->reconstruction != nullptr
             ? &context->reconstruction->pageRules
             : nullptr;
}
