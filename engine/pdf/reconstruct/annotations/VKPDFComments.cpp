/*
 * Turns a markup annotation of a PDF page into a comment of the document model, or into a reply on
 * an existing comment. The conversion fills the comment record, takes its outline from the
 * annotation's appearance or else from its own data, and then ties it to a text range, a page item
 * or the page through a destination stored under a shared id. Results go into dictionaries of the
 * document data, which are created on first use. Annotation rectangles are in page space, while
 * page items lie in model space, moved by the reconstruction's offsets, so code comparing the two
 * has to convert first.
 */
#include "engine/pdf/reconstruct/annotations/VKPDFComments.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKAssignments.h"
#include "engine/model/classes/VKPDFComment.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/text/VKStory.h"
#include "engine/pdf/content/interactive/VKPDFInteractive.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFPage.h"
#include "engine/pdf/file/syntax/VKPDFTextString.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/annotations/VKPDFAnnotationPass.h"
#include "engine/pdf/reconstruct/annotations/VKPDFNavigation.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"

namespace {

// These values are written to the comment record's type as they are, so renumbering them changes
// the stored model.
enum CommentType : int32_t {
  kStickyNote = 0,
  kHighlightText = 1,
  kUnderlineText = 2,
  kSquigglyText = 3,
  kStrikethroughText = 4,
  kReplaceText = 5,
  kInsertText = 6,
  kTextTypewriter = 7,
  kTextBox = 8,
  kFreeformDrawing = 9,
  kLineSegment = 10,
  kOval = 11,
  kRectangle = 12,
  kPolygon = 13,
  kArrow = 14,
  kTextCallout = 15,
  kStamp = 16,
  kConnectedLines = 17,
  kCloud = 18,
  kInvalid = 19,
};

// Kinds of path points. The paths built here open with one start point, and the points after it
// are straight or curve points.
constexpr int16_t kStartPoint = 2;
constexpr int16_t kStraightPoint = 0;
constexpr int16_t kCurvePoint = 1;

// The two ranges rely on the numeric order of the annotation kinds: a kind inserted between the
// ends would be accepted as a comment.
bool isCommentKind(int32_t kind) {
  return kind == kVKPDFAnnotText || (kind >= kVKPDFAnnotFreeText && kind <= kVKPDFAnnotInk) ||
         (kind >= kVKPDFAnnotCaret && kind <= kVKPDFAnnotSquiggly);
}

// Parents whose replies make nothing: actions, media, attachments and the
// printer's marks.
bool isSilentParentKind(int32_t kind) {
  // Asked about the parent, not the reply. The printer's mark range also depends on the numbering
  // of the kinds.
  return kind == kVKPDFAnnotNamed || kind == kVKPDFAnnotMovie || kind == kVKPDFAnnotSound ||
         kind == kVKPDFAnnotFileAttachment || (kind >= kVKPDFAnnotPrinterMark && kind <= 32);
}

bool degenerate(const VKRect &rect) {
  return VKRectIsDegenerate(&rect, kVKRectDegenerateEitherSide);
}

// Strings taken from the PDF go through the document-encoding conversion here before they enter
// the model, so callers pass the raw text.
VKRef<VKString> stringOf(const std::u16string &text) {
  const std::u16string decoded = VKPDFDocEncodedText(text);
  return VKRef<VKString>::adopt(new VKString(decoded.data(), static_cast<int64_t>(decoded.size())));
}

// The last component of the context's file path.
VKRef<VKString> fileNameOf(const VKPDFContext *context) {
  // Reads at most 1,024 units of the path. "/a/b.pdf" gives "b.pdf", a path without a slash is
  // kept whole, and one ending in a slash gives an empty name.
  const uint32_t count = std::min<uint32_t>(context->filePathText.count, 1024);
  std::u16string path(context->filePathText.units, context->filePathText.units + count);
  const size_t slash = path.find_last_of(u'/');
  if (slash != std::u16string::npos) path.erase(0, slash + 1);
  return stringOf(path);
}

// The modification date wins over the creation date; with neither the result is 0. Text beyond
// 1,024 units is cut to fit the record, and as UTF-8 that many units take at most 3,072 bytes,
// well within the buffer of 4,105.
int64_t dateOf(const VKPDFAnnotation &annotation) {
  const std::u16string &text = !annotation.modificationDateText.empty()
                                   ? annotation.modificationDateText
                                   : annotation.creationDateText;
  if (text.empty()) return 0;
  VKUniStr1024 record;
  VKUniStrSetChars(&record, text.data(), static_cast<int64_t>(std::min<size_t>(text.size(), 1024)));
  char utf8[4 * 1026 + 1];
  VKUniStrToUTF8(&record, utf8);
  return static_cast<int64_t>(VKPDFParseDate(utf8));
}

// The annotation's author, or the name of the document's first user. The
// name is kept whole: it is a string of the model, not a fixed-size record,
// and cutting it at 1,024 bytes could split a character.
VKRef<VKString> authorOf(const VKDocumentDataRec *data, const VKPDFAnnotation &annotation) {
  if (!annotation.title.empty()) return stringOf(annotation.title);
  if (data->documentUsers != nullptr && data->documentUsers->count() > 0) {
    if (const auto *user = dynamic_cast<const VKDocUser *>(data->documentUsers->objectAtIndex(0))) {
      if (user->record.UserName)
        return VKRef<VKString>::adopt(new VKString(user->record.UserName.get()));
    }
  }
  // With neither a title nor a named user the result is an empty string rather than null, so a
  // comment's reviewer is set in each case.
  return VKRef<VKString>::adopt(new VKString(""));
}

// Takes the address of the document's field, so a dictionary made here stays in the document data
// and later calls find the same one.
VKBinaryDict *madeDictionary(VKBinaryDict **dictionary) {
  if (*dictionary == nullptr) *dictionary = new VKBinaryDict();
  return *dictionary;
}

// Both direction handles lie on the anchor, which keeps the segments on either side straight.
VKPathPoint straightPoint(int16_t kind, double x, double y) {
  VKPathPoint point;
  point.kind = kind;
  point.anchor = {x, y};
  point.leftDirection = point.anchor;
  point.rightDirection = point.anchor;
  return point;
}

// (x1, y1) is the handle towards the previous point and (x2, y2) the one towards the next;
// swapping them would twist the curve.
VKPathPoint curvePoint(int16_t kind, double x, double y, double x1, double y1, double x2,
                       double y2) {
  VKPathPoint point;
  point.kind = kind;
  point.flag = 1;
  point.anchor = {x, y};
  point.leftDirection = {x1, y1};
  point.rightDirection = {x2, y2};
  return point;
}

// Needs at least one point. Starting from the first point instead of zeros keeps a stroke far from
// the origin from getting bounds that reach back to it. Only anchors count, not the handles.
VKRect boundsOfPoints(const std::vector<VKPathPoint> &points) {
  VKRect bounds = {points[0].anchor.y, points[0].anchor.x, points[0].anchor.y, points[0].anchor.x};
  for (const VKPathPoint &point : points) {
    bounds.top = std::min(bounds.top, point.anchor.y);
    bounds.bottom = std::max(bounds.bottom, point.anchor.y);
    bounds.left = std::min(bounds.left, point.anchor.x);
    bounds.right = std::max(bounds.right, point.anchor.x);
  }
  return bounds;
}

// Copies the points into the path's own storage, so the caller's vector may go afterwards. The
// bounds are taken as given and not checked against the points.
VKRef<VKPath> makePath(const std::vector<VKPathPoint> &points, const VKRect &bounds, bool open) {
  auto path = VKRef<VKPath>::adopt(new VKPath());
  path->record.bounds = bounds;
  auto data = VKRef<VKData>::adopt(new VKData(
      sizeof(VKPathPoint), 0, static_cast<int64_t>(points.size()), kVKPathPointGrowStep, false));
  if (void *slot = data->appendElements(static_cast<int64_t>(points.size()), false))
    std::memcpy(slot, points.data(), points.size() * sizeof(VKPathPoint));
  path->record.points = data;
  if (open) path->record.flags |= kVKPathOpen;
  return path;
}

VKRef<VKShape> makeShape(const std::vector<VKRef<VKPath>> &paths, const VKRect &bounds,
                         uint8_t flags) {
  auto shape = VKRef<VKShape>::adopt(new VKShape());
  shape->record.bounds = bounds;
  shape->record.paths = VKRef<VKArray>::adopt(new VKArray());
  for (const VKRef<VKPath> &path : paths) shape->record.paths->addObject(path.get());
  // The number of paths is stored beside the array, so code that changes one has to change the
  // other.
  shape->record.pathCount = static_cast<int32_t>(paths.size());
  shape->record.flags = flags;
  return shape;
}

// The comment's path from the annotation's own geometry; null when its kind
// draws none or the data is missing.
VKRef<VKShape> geometryOf(const VKPDFAnnotation &annotation) {
  const VKRect &rect = annotation.rect;
  switch (annotation.kind) {
    case kVKPDFAnnotLine: {
      const VKRect line = degenerate(annotation.line) ? rect : annotation.line;
      const std::vector<VKPathPoint> points = {
          straightPoint(kStartPoint, line.left, line.top),
          straightPoint(kStraightPoint, line.right, line.bottom)};
      return makeShape({makePath(points, line, true)}, line, kVKShapeHasOpenPath);
    }
    // Four corners are enough: the path is not marked open, so the last side back to the start is
    // implied.
    case kVKPDFAnnotSquare: {
      const std::vector<VKPathPoint> points = {
          straightPoint(kStartPoint, rect.left, rect.top),
          straightPoint(kStraightPoint, rect.right, rect.top),
          straightPoint(kStraightPoint, rect.right, rect.bottom),
          straightPoint(kStraightPoint, rect.left, rect.bottom)};
      return makeShape({makePath(points, rect, false)}, rect, 0);
    }
    // The curve is drawn inside the border, but the handle lengths come from the full rectangle.
    // With a rectangle 100 wide and 60 high and a border of 2, the curve runs from 2 to 98 across,
    // kx is 50 * 0.55 - 0.06 = 27.44 and ky is 30 * 0.55 - 0.25 = 16.25. The fifth point repeats
    // the top one to carry the handle of the last quarter.
    case kVKPDFAnnotCircle: {
      const double border = annotation.borderWidth;
      const VKRect r = {rect.top + border, rect.left + border, rect.bottom - border,
                        rect.right - border};
      const double w = rect.right - rect.left;
      const double h = rect.bottom - rect.top;
      const double cx = rect.left + w / 2;
      const double cy = rect.top + h / 2;
      const double kx = w / 2 * 0.55 - 0.06;
      const double ky = h / 2 * 0.55 - 0.25;
      const std::vector<VKPathPoint> points = {
          curvePoint(kStartPoint, cx, r.top, cx, r.top, cx + kx, r.top),
          curvePoint(kCurvePoint, r.right, cy, r.right, cy - ky, r.right, cy + ky),
          curvePoint(kCurvePoint, cx, r.bottom, cx + kx, r.bottom, cx - kx, r.bottom),
          curvePoint(kCurvePoint, r.left, cy, r.left, cy + ky, r.left, cy - ky),
          curvePoint(kCurvePoint, cx, r.top, cx - kx, r.top, cx, r.top)};
      return makeShape({makePath(points, r, false)}, rect, kVKShapeEllipse);
    }
    case kVKPDFAnnotInk: {
      std::vector<VKRef<VKPath>> paths;
      for (const std::vector<VKPDFPoint2> &stroke : annotation.inkList) {
        // An empty stroke is skipped because boundsOfPoints reads the first point. If no stroke is
        // left, the comment gets no outline from here.
        if (stroke.empty()) continue;
        std::vector<VKPathPoint> points;
        for (const VKPDFPoint2 &point : stroke)
          points.push_back(
              straightPoint(points.empty() ? kStartPoint : kStraightPoint, point.x, point.y));
        paths.push_back(makePath(points, boundsOfPoints(points), true));
      }
      if (paths.empty()) return {};
      return makeShape(paths, rect, kVKShapeHasOpenPath);
    }
    case kVKPDFAnnotPolygon:
    case kVKPDFAnnotPolyLine:
    case kVKPDFAnnotSquiggly: {
      if (annotation.vertices.empty()) return {};
      std::vector<VKPathPoint> points;
      for (const VKPDFPoint2 &vertex : annotation.vertices)
        points.push_back(
            straightPoint(points.empty() ? kStartPoint : kStraightPoint, vertex.x, vertex.y));
      // A polygon is closed; the other two kinds stay open and mark both the path and the shape as
      // such.
      const bool open = annotation.kind != kVKPDFAnnotPolygon;
      return makeShape({makePath(points, rect, open)}, rect, open ? kVKShapeHasOpenPath : 0);
    }
    default:
      return {};
  }
}

// Files a new destination under the id the comment already holds. The returned pointer is
// borrowed: the dictionary keeps the object alive once the local reference is gone, so it must not
// be used after the entry is removed.
template <typename Destination>
Destination *addDestination(VKBinaryDict **dictionary, int32_t destinationID) {
  auto destination = VKRef<Destination>::adopt(new Destination());
  destination->record.destinationID = destinationID;
  madeDictionary(dictionary)->setObjectForKey(destination.get(), destinationID, 0, 0);
  return destination.get();
}

// Uses the parent story's id and falls back on the id of the linked story when that is 0. The
// story must also be found in the document's own dictionary, so an id that is not there gives
// null.
VKStory *storyOfFrame(const VKDocumentDataRec *data, VKPageItem *frame) {
  if (data->stories == nullptr || frame == nullptr) return nullptr;
  int32_t storyID = frame->record.storyLink.read().ParentStory;
  if (storyID == 0 && frame->record.storyLink.read().story != nullptr)
    storyID = frame->record.storyLink.read().story->Self;
  return storyID != 0 ? dynamic_cast<VKStory *>(data->stories->objectForKey(storyID)) : nullptr;
}

bool takesAppearanceGeometry(int32_t kind) {
  return kind == kVKPDFAnnotFreeText || kind == kVKPDFAnnotLine || kind == kVKPDFAnnotSquare ||
         kind == kVKPDFAnnotCircle || kind == kVKPDFAnnotInk || kind == kVKPDFAnnotPolygon ||
         kind == kVKPDFAnnotPolyLine || kind == kVKPDFAnnotSquiggly;
}

// The outline the annotation's appearance draws, in page space moved by
// (dx, dy): its drawing objects are made on the page after its last record
// and consumed at once, so none becomes page content. A free-text comment's
// callout starts at the first point its appearance draws; its outline is
// its text box, which the appearance does not give. Null when the
// appearance draws no path.
VKRef<VKShape> appearanceGeometry(VKPDFContext *context, VKPDFPage *page,
                                  VKPDFAnnotation *annotation, double dx, double dy) {
  // An annotation the page's pass did not map keeps no user-space
  // rectangle to place its appearance on: it gives no appearance outline.
  if (annotation->appearances.empty() || !annotation->userRectKept || page->objects == nullptr)
    return {};
  // Records from this index on belong to the appearance. The loop below must not touch earlier
  // ones, which are page content.
  const int64_t first = VKPDFPageObjectCount(page->objects);
  // The appearance is placed on the annotation's rectangle as the PDF
  // gives it.
  const VKRect mapped = annotation->rect;
  // The mapped rectangle is put back right after the drawing, since the conversion goes on to
  // place the comment with it.
  annotation->rect = annotation->userRect;
  // The content layer's conversion of the appearance into page objects,
  // appended after the records noted above.
  VKPDFDrawAnnotationAppearance(context, page, annotation);
  annotation->rect = mapped;
  const bool freeText = annotation->kind == kVKPDFAnnotFreeText;
  VKArray *collected = nullptr;
  // Fetched after the drawing, because appending records can move the array.
  VKPDFPageObject *objects = VKPDFPageObjects(page->objects);
  const int64_t count = VKPDFPageObjectCount(page->objects);
  for (int64_t index = first; index < count; ++index) {
    VKPDFPageObject &object = objects[index];
    const bool drawing = object.kind == kVKPDFObjectPath || object.kind == kVKPDFObjectText ||
                         object.kind == kVKPDFObjectRectangle || object.kind == kVKPDFObjectImage;
    if (drawing && object.paths != nullptr) {
      if (freeText) {
        const auto *path = dynamic_cast<const VKPath *>(object.paths->objectAtIndex(0));
        const VKData *points = path != nullptr ? path->record.points.get() : nullptr;
        // A callout point already known is kept; (0, 0) counts as not set. The conversion reads
        // this point later for the comment's target, so for free text this side effect is the
        // whole result and the function returns null.
        if (annotation->calloutPoint.x == 0 && annotation->calloutPoint.y == 0 &&
            points != nullptr && points->count() > 0) {
          annotation->calloutPoint = reinterpret_cast<const VKPathPoint *>(points->bytes())->anchor;
        }
        VKReleaseAndNull(&object.paths);
      } else if (collected == nullptr) {
        // The first array of paths is taken over, not copied, and the record's pointer is cleared
        // so that the array has one owner. Paths of later objects are added to it and their own
        // arrays released.
        collected = object.paths;
        object.paths = nullptr;
      } else {
        for (int64_t path = 0; path < object.paths->count(); ++path)
          collected->addObject(object.paths->objectAtIndex(path));
        VKReleaseAndNull(&object.paths);
      }
    }
    // The records stay in the page's list but are marked empty, whatever they held, so later steps
    // do not take them for page content.
    object.kind = kVKPDFObjectEmpty;
  }
  if (collected == nullptr) return {};
  vkReader::VKPDFDocument *document = VKPDFReaderOf(context);
  VKRef<VKShape> shape;
  if (document != nullptr)
    shape = VKRef<VKShape>::adopt(document->buildShapeFromPaths(collected, -1, 0, dx, dy, 0, 0));
  // Released even when there is no reader document and so no shape was built.
  VKReleaseAndNull(&collected);
  return shape;
}

// The annotated text: the frame and the range of its story under a
// text-markup annotation, from its first covered word to its last over all
// its quadrilaterals (each found by the content layer's text-anchor look-up,
// VKPDFFindAnnotationTextAnchor); null when no frame's text lies under it.
VKPageItem *findAnnotatedText(VKPDFContext *context, VKPDFAnnotation *annotation, int32_t *start,
                              int32_t *end) {
  std::vector<VKRect> areas = annotation->quadPaths;
  if (areas.empty()) areas.push_back(annotation->rect);
  VKPageItem *found = nullptr;
  const VKRect saved = annotation->rect;
  for (const VKRect &area : areas) {
    // The look-up reads the annotation's rectangle, so each quadrilateral is put there in turn and
    // the real one is restored after the loop.
    annotation->rect = area;
    int32_t first = 0;
    int32_t last = 0;
    VKPageItem *frame = VKPDFFindAnnotationTextAnchor(context, annotation, &first, &last);
    // The first frame found decides; areas over another frame are passed over, as a range can
    // belong to one story only. Within that frame the ranges are joined: [12, 17) and [30, 36)
    // give [12, 36), including the text between them.
    if (frame == nullptr || (found != nullptr && frame != found)) continue;
    if (found == nullptr) {
      found = frame;
      *start = first;
      *end = last;
    } else {
      *start = std::min(*start, first);
      *end = std::max(*end, last);
    }
  }
  annotation->rect = saved;
  return found;
}

}  // namespace

// Most kinds map directly, but free text is told apart by its subject, and lines, carets and
// polygons by their intent. The strings must match exactly; anything else takes the plain type, so
// a line without "LineArrow" is a line segment.
int32_t VKPDFCommentTypeOf(const VKPDFAnnotation *annotation) {
  if (annotation == nullptr) return kInvalid;
  switch (annotation->kind) {
    case kVKPDFAnnotText:
      return kStickyNote;
    case kVKPDFAnnotFreeText:
      if (annotation->subject == u"Callout") return kTextCallout;
      if (annotation->subject == u"Typewritten Text") return kTextTypewriter;
      return kTextBox;
    case kVKPDFAnnotStamp:
      return kStamp;
    case kVKPDFAnnotLine:
      return annotation->intent == u"LineArrow" ? kArrow : kLineSegment;
    case kVKPDFAnnotSquare:
      return kRectangle;
    case kVKPDFAnnotCircle:
      return kOval;
    case kVKPDFAnnotStrikeOut:
      return kStrikethroughText;
    case kVKPDFAnnotHighlight:
      return kHighlightText;
    case kVKPDFAnnotUnderline:
      return kUnderlineText;
    case kVKPDFAnnotInk:
      return kFreeformDrawing;
    case kVKPDFAnnotCaret:
      return annotation->intent == u"Replace" ? kReplaceText : kInsertText;
    case kVKPDFAnnotPolygon:
      return annotation->intent == u"PolygonCloud" ? kCloud : kPolygon;
    case kVKPDFAnnotPolyLine:
      return kConnectedLines;
    case kVKPDFAnnotSquiggly:
      return kSquigglyText;
    default:
      return kInvalid;
  }
}

// Finds the page item under a page-space rectangle, or null if none overlaps it. The rectangle is
// copied and moved by the reconstruction's offsets, because the items' bounds are in model space;
// the caller's stays as it was.
VKPageItem *VKPDFFindAnnotatedPageItem(VKPDFContext *context, VKPDFPage *page,
                                       const VKRect *rectangle) {
  if (context == nullptr || page == nullptr || rectangle == nullptr || page->objects == nullptr ||
      context->reconstruction == nullptr || degenerate(*rectangle)) {
    return nullptr;
  }
  VKRect moved = *rectangle;
  VKRectOffset(&moved, context->reconstruction->horizontalOffset,
               context->reconstruction->verticalOffset);
  const auto *objects = reinterpret_cast<const VKPDFPageObject *>(page->objects->bytes());
  // Goes from the last record to the first, so of several overlapping items the one added last
  // wins. The page start record ends the search.
  for (int64_t index = page->objects->count() - 1; index >= 0; --index) {
    const VKPDFPageObject &object = objects[index];
    if (object.kind == kVKPDFObjectPageStart) break;
    if ((object.kind & 0x8000) != 0 || object.kind == kVKPDFObjectPageEnd ||
        object.modelObject == nullptr)
      continue;
    // The cast is unchecked, so the records that get this far must hold page items as their model
    // object.
    auto *item = static_cast<VKPageItem *>(object.modelObject);
    VKRect common;
    if (VKRectIntersection(&item->record.geometricBounds, &moved, &common)) return item;
  }
  return nullptr;
}

// Returns 1 when a comment or a reply was made and 0 when the annotation was passed over. A
// comment may still end up without a destination, and its destinationID is then 0. The parent has
// to be converted before its replies, because a reply is attached by searching the comments made
// so far.
int32_t VKPDFConvertAnnotationComment(VKPDFContext *context, VKPDFPage *page,
                                      VKPDFAnnotation *annotation) {
  VKDocumentDataRec *data = VKPDFOwnerData(context);
  if (data == nullptr || page == nullptr || annotation == nullptr ||
      context->reconstruction == nullptr)
    return 0;
  VKBinaryDict *comments = madeDictionary(&data->pdfComments);
  bool replyCandidate = false;
  if (degenerate(annotation->rect) || annotation->inReplyTo != 0) {
    // Number 0 finds no annotation, so a degenerate rectangle on an annotation that answers
    // nothing does not stop it from becoming a comment.
    const VKPDFAnnotation *parent = VKPDFFindAnnotation(context, annotation->inReplyTo);
    if (parent != nullptr && isSilentParentKind(parent->kind)) return 0;
    replyCandidate = true;
  }
  VKRef<VKString> author = authorOf(data, *annotation);
  const int64_t date = dateOf(*annotation);
  if (!isCommentKind(annotation->kind)) return 0;

  if (replyCandidate && annotation->inReplyTo != 0) {
    for (int64_t index = 0; index < comments->count(); ++index) {
      auto *comment = dynamic_cast<VKPDFComment *>(comments->objectAtIndex(index));
      // Comments are matched by the PDF object number noted when they were made. If none matches,
      // the code goes on and the reply becomes a comment of its own.
      if (comment == nullptr || comment->record.annotationNumber != annotation->inReplyTo) continue;
      if (!comment->record.replies)
        comment->record.replies = VKRef<VKObject>::adopt(new VKBinaryDict());
      auto *replies = static_cast<VKBinaryDict *>(comment->record.replies.get());
      auto reply = VKRef<VKPDFCommentReply>::adopt(new VKPDFCommentReply());
      reply->record.replyID = VKNextObjectID(data);
      reply->record.reviewer = author;
      reply->record.content = stringOf(annotation->contents);
      reply->record.date = date;
      reply->record.commentID = comment->record.commentID;
      replies->setObjectForKey(reply.get(), reply->record.replyID, 0, 0);
      return 1;
    }
  }

  const double dx = context->reconstruction->horizontalOffset;
  const double dy = context->reconstruction->verticalOffset;
  // Looked up before the outline is made, because whether there is an item decides if the outline
  // is moved into model space.
  VKPageItem *item = VKPDFFindAnnotatedPageItem(context, page, &annotation->rect);
  auto comment = VKRef<VKPDFComment>::adopt(new VKPDFComment());
  VKPDFCommentRec &record = comment->record;
  record.commentID = VKNextObjectID(data);
  comments->setObjectForKey(comment.get(), record.commentID, 0, 0);
  record.annotationNumber = annotation->objectRef.number;
  record.type = VKPDFCommentTypeOf(annotation);
  // One id is reserved here for whichever of the three kinds of destination is made below. It is
  // set back to 0 when none can be kept.
  record.destinationID = VKNextObjectID(data);
  record.reviewer = author;
  record.filePath = fileNameOf(context);
  if (annotation->kind == kVKPDFAnnotStamp) {
    if (!annotation->subject.empty()) {
      std::u16string content = annotation->subject;
      if (!annotation->contents.empty()) {
        // Subject "Approved" with contents "by noon" gives "Approved : by noon". This joined text
        // is free wording, so it does not get the built-in tag.
        content += u" : " + annotation->contents;
        record.content = stringOf(content);
      } else {
        // The subject alone names one of the host application's stamps.
        record.content = stringOf(content);
        record.content->setTag(kVKStringTagBuiltInName);
      }
    } else if (!annotation->contents.empty()) {
      // Kept: a stamp without subject still says what its author wrote.
      record.content = stringOf(annotation->contents);
    }
  } else if (!annotation->contents.empty()) {
    record.content = stringOf(annotation->contents);
  }
  record.date = date;
  // The outline the appearance draws, else the one the annotation's own
  // data gives.
  if (takesAppearanceGeometry(annotation->kind)) {
    // The offsets apply when the comment will hang on a page item. On the bare page, and for free
    // text, the outline stays in page space.
    const bool moved = item != nullptr && annotation->kind != kVKPDFAnnotFreeText;
    if (VKRef<VKShape> shape =
            appearanceGeometry(context, page, annotation, moved ? dx : 0, moved ? dy : 0))
      record.pathGeometry = VKRef<VKObject>::retain(shape.get());
  }
  if (!record.pathGeometry) {
    if (VKRef<VKShape> shape = geometryOf(*annotation))
      record.pathGeometry = VKRef<VKObject>::retain(shape.get());
  }

  const int32_t kind = annotation->kind;
  // These kinds mark text, so a text range is tried first; without one they are placed on an item
  // or the page like the others.
  if (kind == kVKPDFAnnotStrikeOut || kind == kVKPDFAnnotHighlight ||
      kind == kVKPDFAnnotUnderline || kind == kVKPDFAnnotCaret) {
    int32_t start = 0;
    int32_t end = 0;
    if (VKPageItem *frame = findAnnotatedText(context, annotation, &start, &end)) {
      if (VKStory *story = storyOfFrame(data, frame)) {
        auto *destination = addDestination<VKPDFCommentTextDestination>(
            &data->pdfCommentTextDestinations, record.destinationID);
        destination->record.commentID = record.commentID;
        destination->record.storyID = story->record.Self;
        destination->record.startIndex = start;
        destination->record.endIndex = end;
      } else {
        // A frame without a story gives no destination: the comment names
        // none rather than an id no destination has.
        record.destinationID = 0;
      }
      return 1;
    }
    item = VKPDFFindAnnotatedPageItem(context, page, &annotation->rect);
  }
  const VKRect &rect = annotation->rect;
  if (item != nullptr) {
    auto *destination = addDestination<VKPDFCommentPageItemDestination>(
        &data->pdfCommentPageItemDestinations, record.destinationID);
    VKPDFCommentPageItemDestinationRec &target = destination->record;
    target.commentID = record.commentID;
    target.pageItemID = item->record.Self;
    if (kind == kVKPDFAnnotFreeText || kind == kVKPDFAnnotLine) {
      if (kind == kVKPDFAnnotFreeText) {
        const VKPoint &callout = annotation->calloutPoint;
        if (callout.x != 0 && callout.y != 0) {
          target.targetPoint[0] = callout.x;
          target.targetPoint[1] = callout.y + dy;
        } else {
          target.targetPoint[0] = rect.left - dx;
          target.targetPoint[1] = rect.top + dy;
        }
      }
      // The order here is left, top, right, bottom, unlike VKRect, which starts with the top. Free
      // text and lines store their rectangle moved into model space, not relative to the item.
      target.highlightRect[0] = rect.left + dx;
      target.highlightRect[1] = rect.top + dy;
      target.highlightRect[2] = rect.right + dx;
      target.highlightRect[3] = rect.bottom + dy;
    } else {
      VKRect bounds = item->record.geometricBounds;
      // Takes the item's bounds back from model space to page space, where the annotation's
      // rectangle is.
      VKRectOffset(&bounds, -dx, -dy);
      const double middle = bounds.left + (bounds.right - bounds.left) / 2;
      // The rectangle is stored relative to the middle of the item's bottom edge. With an item
      // from 100 to 300 across and its bottom at 400, the middle is 200, and an annotation at left
      // 210, top 410, right 230, bottom 430 gives 13, 3.75, 33 and 23.75.
      target.highlightRect[0] = rect.left - middle + 3;
      target.highlightRect[1] = rect.top - bounds.bottom - 6.25;
      target.highlightRect[2] = rect.right - middle + 3;
      target.highlightRect[3] = rect.bottom - bounds.bottom - 6.25;
    }
  } else {
    auto *destination = addDestination<VKPDFCommentPageDestination>(
        &data->pdfCommentPageDestinations, record.destinationID);
    VKPDFCommentPageDestinationRec &target = destination->record;
    target.commentID = record.commentID;
    // The model numbers its pages from the first page read, so the page's
    // id is looked up by its place among the pages read rather than by its
    // number in the PDF.
    const int32_t firstRead = context->firstPage > 0 ? context->firstPage : 1;
    // The index counts from 1: if reading began at page 5, page 7 gives 7 - 5 + 1 = 3. A firstPage
    // of 0 or less counts as 1, which leaves the page number unchanged.
    target.pageID = VKPDFPageIDAtIndex(context, page->number - firstRead + 1);
    if (kind == kVKPDFAnnotFreeText) {
      target.targetPoint[0] = rect.left;
      target.targetPoint[1] = rect.bottom;
    } else if (kind == kVKPDFAnnotHighlight) {
      target.targetPoint[0] = annotation->line.right;
      target.targetPoint[1] = annotation->line.bottom;
    }
    target.highlightRect[0] = rect.left;
    target.highlightRect[1] = rect.top;
    target.highlightRect[2] = rect.right;
    target.highlightRect[3] = rect.bottom;
    // The entry is removed while destinationID still holds its key, and the id is cleared
    // afterwards; target must not be used from here on.
    if (target.pageID == 0) {
      // The page is not in the document: the comment keeps no destination.
      data->pdfCommentPageDestinations->removeObjectForKey(record.destinationID);
      record.destinationID = 0;
    }
  }
  return 1;
}
