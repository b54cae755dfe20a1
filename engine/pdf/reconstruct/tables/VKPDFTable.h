#pragma once

// The records of tables found on a PDF page: what each page object is as a
// ruling line, the table candidate with its grid of cells, and the per-page
// side table that keeps both beside the page's object list.
//
// Page objects are named by their index in the page's object list, not by
// pointer: the list may grow (and move) while the page's objects are
// converted, long after the detection made the table.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/geometry/VKRect.h"
#include "engine/pdf/content/interpreter/VKPDFPaint.h"

class VKData;
struct VKPDFPage;
struct VKPDFPageObject;

// Classes of ruling lines.
enum VKPDFRuleClass : int32_t {
  kVKPDFNoRule = 0,
  kVKPDFRuleHorizontal = 1,
  kVKPDFRuleVertical = 2,
  kVKPDFRuleSquare = 3,
  kVKPDFRuleBox = 4
};

// No object.
constexpr int64_t kVKPDFNoObject = -1;

// The text placed into a cell: a page-object list (a blank first record,
// one piece per placed part of a run, an end record), owned.
class VKPDFTextPieces {
 public:
  VKPDFTextPieces() = default;
  ~VKPDFTextPieces();
  VKPDFTextPieces(VKPDFTextPieces &&other) noexcept : list_(other.list_) { other.list_ = nullptr; }
  VKPDFTextPieces &operator=(VKPDFTextPieces &&other) noexcept;
  VKPDFTextPieces(const VKPDFTextPieces &) = delete;
  VKPDFTextPieces &operator=(const VKPDFTextPieces &) = delete;

  // Makes the list with its blank record and end record; false when it
  // cannot be made.
  bool make();
  // A piece copied from the run (its owned lists left out) inserted before
  // the end record, with an empty character list reserved for glyphCount;
  // null when the list cannot grow.
  VKPDFPageObject *addPiece(const VKPDFPageObject &run, double x, double y, int64_t glyphCount);
  // Moves the pieces of other (all its records but the blank first one)
  // in place of this list's end record; other is left empty.
  void append(VKPDFTextPieces &other);
  VKData *list() const { return list_; }
  bool empty() const { return list_ == nullptr; }
  // Pieces between the blank record and the end record.
  int64_t pieceCount() const;
  VKPDFPageObject *piece(int64_t index) const;

 private:
  VKData *list_ = nullptr;
};

// One cell of a table's grid.
struct VKPDFTableCell {
  VKRect bounds;
  int32_t row = 0;
  int32_t column = 0;
  int32_t rowSpan = 0;     // further rows covered
  int32_t columnSpan = 0;  // further columns covered
  int32_t covered = 0;     // 1 inside another cell's span
  int64_t topEdge = kVKPDFNoObject;
  int64_t leftEdge = kVKPDFNoObject;
  int64_t bottomEdge = kVKPDFNoObject;
  int64_t rightEdge = kVKPDFNoObject;
  int64_t fill = kVKPDFNoObject;       // a path object shading the cell
  int64_t imageFill = kVKPDFNoObject;  // an image covering it
  int64_t firstText = kVKPDFNoObject;  // first and last run placed into it
  int64_t lastText = kVKPDFNoObject;
  VKPDFTextPieces textPieces;
};

// A table candidate, and once accepted the table its table object holds.
// first and last are indices into the page's object list rather than
// pointers into it, and the cells a vector rather than a data block: an
// index stays valid and can be checked against the list's count, and the
// table owns its cells without a separate release: its destructor, with the
// cells' text pieces', takes the place of VKPDFFreeTable.
struct VKPDFTable {
  VKRect bounds;
  int32_t columnCount = 0;
  int32_t rowCount = 0;
  std::vector<VKPDFTableCell> cells;  // row by row
  int64_t first = kVKPDFNoObject;
  int64_t last = kVKPDFNoObject;
  // The record that became the table object: the earliest the table hid,
  // so that giving the table back never restores an object the page's
  // object loop has passed.
  int64_t tableObject = kVKPDFNoObject;

  // The cell of row and column; null outside the grid (whatever the counts
  // say, only cells that exist are read).
  VKPDFTableCell *cellAt(int32_t row, int32_t column);
};

// What page reconstruction knows of one page object as a ruling line.
// Kept beside the page's object list (one record per object, see
// VKPDFPageRules) instead of inside the page-object record: the interpreter's
// record stays the interpreter's alone, and the table detection can drop all
// its rule records of a page at once. The classified mark and the rule class
// are fields here rather than bits of the object's flags word.
struct VKPDFRuleGeometry {
  bool classified = false;
  int32_t ruleClass = kVKPDFNoRule;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double thickness = 0;
  VKRect ruleRect;
  double dashExtension = 0;
  // A text run placed into a table cell.
  bool inCell = false;
  // The table of a table object (kind 4096), and the kind the object had
  // before it became the table object.
  std::unique_ptr<VKPDFTable> table;
  int32_t ruleKind = 0;
  // Its bounds and paint before: the table converter draws the cell edges
  // of that rule with them.
  VKRect objectBounds;
  VKPDFPaint objectPaint{};
};

// The rule records of one page's object list, one per record.
class VKPDFPageRules {
 public:
  // Starts over for the page's list.
  void reset(VKPDFPage *page);
  void clear();
  // The record of the object, null for an object outside the list.
  VKPDFRuleGeometry *of(const VKPDFPageObject *object);
  VKPDFRuleGeometry *at(int64_t index);
  // The index of an object of the list, kVKPDFNoObject otherwise.
  int64_t indexOf(const VKPDFPageObject *object) const;
  // The object at the index of the current list, null outside it.
  VKPDFPageObject *object(int64_t index) const;
  int64_t count() const;

 private:
  VKPDFPage *page_ = nullptr;
  std::vector<VKPDFRuleGeometry> rules_;
};

// The page's rule records in the reading context's reconstruction state.
struct VKPDFContext;
VKPDFPageRules *VKPDFRulesOf(VKPDFContext *context);
