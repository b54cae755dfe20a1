#pragma once

// Comments made from PDF annotations, kept in the document's pdfComments
// dictionary under their id, with their replies and where they point.

#include <cstdint>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

// Comment types that an annotation's intent text changes.
enum VKPDFCommentType : int32_t {
  kVKPDFCommentReplaceText = 5,
  kVKPDFCommentInsertText = 6,
  kVKPDFCommentTypewriter = 7,
  kVKPDFCommentFreeText = 8,
  kVKPDFCommentLine = 10,
  kVKPDFCommentPolygon = 13,
  kVKPDFCommentLineArrow = 14,
  kVKPDFCommentCallout = 15,
  kVKPDFCommentPolygonCloud = 18,
  kVKPDFCommentOther = 19,  // any annotation kind without a code of its own
};

// The comment type of an annotation whose kind gives baseType, refined by
// its intent text (null for none): free text (8) becomes 15 with "Callout"
// and 7 with "Typewritten Text"; a line (10) 14 with "LineArrow"; a polygon
// (13) 18 with "PolygonCloud"; the replaceable kind (6) 5 with "Replace".
// Other types are kept.
int32_t VKPDFCommentTypeForIntent(int32_t baseType, const char *intent);

// A PDFComment. Strings are the annotation's texts as read; the writer
// escapes them.
struct VKPDFCommentRec {
  int32_t commentID = 0;
  int32_t type = 0;           // 0 ... 19
  int32_t destinationID = 0;  // 0 for none
  int16_t orphan = 0;
  int16_t status = 0;  // 0 open, 1 resolved
  int16_t value = 0;   // a further value of an InDesign comment, as read
  VKRef<VKString> reviewer;
  VKRef<VKString> filePath;      // the PDF file the comment was read from
  VKRef<VKString> content;       // tagged kVKStringTagBuiltInName for a host string key
  int64_t date = 0;              // 100-ns ticks since 1601; 0 for now
  VKRef<VKObject> pathGeometry;  // VKShape, or null
  VKRef<VKObject> replies;       // VKBinaryDict of VKPDFCommentReplies by id
  int32_t annotationNumber = 0;  // object number of the annotation it came from
};

class VKPDFComment : public VKModelObject<VKPDFCommentRec> {
 protected:
  ~VKPDFComment() override = default;
};

struct VKPDFCommentReplyRec {
  int32_t replyID = 0;
  VKRef<VKString> reviewer;
  VKRef<VKString> content;
  int64_t date = 0;
  int32_t commentID = 0;
};

class VKPDFCommentReply : public VKModelObject<VKPDFCommentReplyRec> {
 protected:
  ~VKPDFCommentReply() override = default;
};

// Where a comment points: a range of a story's text ...
struct VKPDFCommentTextDestinationRec {
  int32_t destinationID = 0;
  int32_t commentID = 0;
  int32_t storyID = 0;
  int32_t startIndex = 0;
  int32_t endIndex = 0;
  int32_t reference = 0;  // the object the destination names
};

class VKPDFCommentTextDestination : public VKModelObject<VKPDFCommentTextDestinationRec> {
 protected:
  ~VKPDFCommentTextDestination() override = default;
};

// ... a page item ...
struct VKPDFCommentPageItemDestinationRec {
  int32_t destinationID = 0;
  int32_t commentID = 0;
  int32_t pageItemID = 0;
  int32_t value = 0;             // a value of an InDesign destination, as read
  double targetPoint[2] = {};    // x, y
  double highlightRect[4] = {};  // left, top, right, bottom
};

class VKPDFCommentPageItemDestination : public VKModelObject<VKPDFCommentPageItemDestinationRec> {
 protected:
  ~VKPDFCommentPageItemDestination() override = default;
};

// ... or a page.
struct VKPDFCommentPageDestinationRec {
  int32_t destinationID = 0;
  int32_t commentID = 0;
  int32_t pageID = 0;
  int32_t value = 0;
  double targetPoint[2] = {};
  double highlightRect[4] = {};
};

class VKPDFCommentPageDestination : public VKModelObject<VKPDFCommentPageDestinationRec> {
 protected:
  ~VKPDFCommentPageDestination() override = default;
};
