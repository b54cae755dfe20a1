#include "engine/pdf/reconstruct/annotations/VKPDFAnnotationPass.h"

#include <cmath>

#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/interactive/VKPDFInteractive.h"
#include "engine/pdf/content/objects/VKPDFPageTree.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/reconstruct/VKPDFCharacterClasses.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionServices.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/annotations/VKPDFComments.h"
#include "engine/pdf/reconstruct/annotations/VKPDFLinks.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"

namespace {

// How close the rectangle's sides must come to a glyph's edge to take it.
constexpr double kEdgeTolerance = 2.25;
// How far a rectangle may reach past the end of a line.
constexpr double kLineEndMargin = 2.0;

bool degenerate(const VKRect &rect) {
  VKRect sorted = rect;
  VKPDFSortRect(&sorted);
  return VKRectIsDegenerate(&sorted, kVKRectDegenerateEitherSide);
}

void mapRect(const VKMatrix &matrix, VKRect *rect) {
  if (degenerate(*rect)) return;
  VKMatrixApplyToRect(&matrix, rect, true);
}

void mapPoint(const VKMatrix &matrix, VKPDFPoint2 *point) {
  VKPoint mapped = {point->x, point->y};
  VKMatrixApplyToPoint(&matrix, &mapped);
  point->x = mapped.x;
  point->y = mapped.y;
}

// Brings the annotation's geometry from PDF user space into page space.
void mapGeometry(const VKMatrix &matrix, VKPDFAnnotation *annotation) {
  annotation->userRect = annotation->rect;
  annotation->userRectKept = true;
  mapRect(matrix, &annotation->destination.position);
  mapRect(matrix, &annotation->rect);
  if (!degenerate(annotation->line)) {
    // The line's two points, kept in their order.
    VKPDFPoint2 from = {annotation->line.left, annotation->line.top};
    VKPDFPoint2 to = {annotation->line.right, annotation->line.bottom};
    mapPoint(matrix, &from);
    mapPoint(matrix, &to);
    annotation->line = {from.y, from.x, to.y, to.x};
  }
  for (VKPDFPoint2 &vertex : annotation->vertices) mapPoint(matrix, &vertex);
  for (std::vector<VKPDFPoint2> &stroke : annotation->inkList) {
    for (VKPDFPoint2 &point : stroke) mapPoint(matrix, &point);
  }
  for (VKRect &quad : annotation->quadPaths) mapRect(matrix, &quad);
}

bool within(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

}  // namespace

VKPDFAnnotationMakers VKPDFDefaultAnnotationMakers() {
  return {VKPDFConvertLinkAnnotation,
          [](VKPDFContext *context, VKPDFPage *page, VKPDFAnnotation *annotation) {
            VKPDFConvertAnnotationComment(context, page, annotation);
          }};
}

bool VKPDFIsInteractiveKind(int32_t kind) {
  return (kind >= 1 && kind <= 3) || (kind >= 5 && kind <= 7) || kind == 17 || kind == 18 ||
         kind == 23 || (kind >= 28 && kind <= 34);
}

bool VKPDFIsLinkKind(int32_t kind) {
  return kind == kVKPDFAnnotGoTo || kind == kVKPDFAnnotGoToR || kind == kVKPDFAnnotLink ||
         kind == kVKPDFAnnotGoToE;
}

bool VKPDFIsCommentKind(int32_t kind) {
  return kind == kVKPDFAnnotText || (kind >= 8 && kind <= 16) || (kind >= 19 && kind <= 22);
}

void VKPDFConvertPageAnnotations(VKPDFContext *context, VKPDFPage *page) {
  VKPDFConvertPageAnnotations(context, page, VKPDFDefaultAnnotationMakers());
}

void VKPDFConvertPageAnnotations(VKPDFContext *context, VKPDFPage *page,
                                 const VKPDFAnnotationMakers &makers) {
  if (context == nullptr || page == nullptr || context->content == nullptr) return;
  const VKPDFImportSettings &settings = context->content->importSettings;
  if (settings.importAnnotations == 0) return;
  std::vector<VKPDFAnnotation> *list = VKPDFAnnotationList(context);
  if (list == nullptr) return;
  VKDocumentDataRec *data = context->owner != nullptr ? context->owner->dataRec : nullptr;
  // PDF user space to page space: the page's rotation, then its base
  // matrix (y growing downwards).
  VKMatrix matrix;
  VKMatrixConcat(&context->basePageMatrix, &context->initialMatrix, &matrix);
  // By index: a maker may read more of the document, never this list's length.
  for (size_t index = 0; index < list->size(); ++index) {
    VKPDFAnnotation *annotation = &(*list)[index];
    if ((annotation->flags & kVKPDFAnnotMapped) == 0) {
      annotation->flags |= kVKPDFAnnotMapped;
      mapGeometry(matrix, annotation);
      // Counted when first mapped, so that a page converted again adds
      // nothing.
      if (VKPDFIsInteractiveKind(annotation->kind) && data != nullptr)
        ++data->interactiveElementCount;
    }
    if (VKPDFIsLinkKind(annotation->kind)) {
      if (settings.importHyperlinks != 0 && !degenerate(annotation->rect) &&
          makers.makeHyperlink != nullptr)
        makers.makeHyperlink(context, page, annotation);
    } else if (VKPDFIsCommentKind(annotation->kind) && makers.makeComment != nullptr) {
      makers.makeComment(context, page, annotation);
    }
    list = VKPDFAnnotationList(context);
    if (list == nullptr) return;
  }
}

VKPageItem *VKPDFFindAnnotationTextAnchor(VKPDFContext *context, const VKPDFAnnotation *annotation,
                                          int32_t *start, int32_t *end) {
  if (context == nullptr || annotation == nullptr || context->reconstruction == nullptr)
    return nullptr;
  VKRect target = annotation->rect;
  VKPDFSortRect(&target);
  for (VKPDFTextBlock &block : context->reconstruction->textBlocks) {
    if (VKPDFAtEnd(context) != 0) break;
    // A table cell's block takes no part (the table builder leaves it no
    // frame): its text lies in the table's cell story, whose positions a
    // text destination in the table frame's story cannot name, so a markup
    // over a table is tied to the page item under it instead.
    // The block's frame must be a text frame with its id (its record's first
    // field) given.
    if ((block.flags & kVKPDFBlockTableCell) != 0 || block.frame == nullptr ||
        VKPDFIsTextFrame(nullptr, block.frame) == 0 || block.frame->record.Self == 0)
      continue;
    const int32_t lineCount = VKPDFClosedLineCount(&block);
    if (lineCount <= 0) continue;
    VKRect common;
    if (!VKRectIntersect(&target, &block.bounds, &common)) continue;
    const VKPDFTextLine *lines = VKPDFClosedLines(&block);
    for (int32_t lineIndex = 0; lineIndex < lineCount; ++lineIndex) {
      const VKPDFTextLine &line = lines[lineIndex];
      // Turned, slanted or mirrored lines do not run left to right along
      // their advances, so the rectangle cannot be walked over them.
      if (line.angle != 0 || line.skew != 0 ||
          (line.flags & (kVKPDFLineNegativeHorizontalScale | kVKPDFLineNegativeVerticalScale)) != 0)
        continue;
      const int32_t n = VKPDFLineTextCount(&line);
      if (n <= 0 || line.penY < target.top || line.penY > target.bottom) continue;
      const VKPDFTextChar *glyphs = VKPDFLineChars(&line) + line.leadingCharacters;
      double x = line.startX;
      int32_t k = 0;
      while (k < n) {
        if (target.left < x || within(target.left, x, kEdgeTolerance)) break;
        if (target.left <= x + glyphs[k].advance / 2) break;
        x += glyphs[k].advance;
        ++k;
      }
      if (k >= n) continue;
      int32_t l = k;
      int32_t m = k + 1;
      x += glyphs[k].advance;
      while (m < n && x <= target.right && !within(x, target.right, kEdgeTolerance)) {
        x += glyphs[m].advance;
        ++m;
      }
      // The line's end with its trailing width: the records after its text
      // (a space kept out of the text at a line break) still stand on it.
      double lineEnd = line.startX;
      for (int32_t index = 0; index < n; ++index) lineEnd += glyphs[index].advance;
      const int32_t records = VKPDFLineCharCount(&line) - line.leadingCharacters;
      for (int32_t index = n; index < records && index < n + line.freeTail; ++index)
        lineEnd += glyphs[index].advance;
      if (target.right > kLineEndMargin + lineEnd) continue;
      while (l < n - 1 && VKIsUnicodeSpace(glyphs[l].code)) {
        ++l;
        if (m < n - 1) ++m;
      }
      if (m <= l) m = l + 1;
      for (int32_t index = l; index < m; ++index) {
        if (VKIsUnicodeSpace(glyphs[index].code) || glyphs[index].code == kVKPDFTabChar) {
          m = index;
          break;
        }
      }
      const int32_t offset = line.textOffset;
      *start = l + offset;
      *end = m + offset;
      return block.frame;
    }
  }
  return nullptr;
}
