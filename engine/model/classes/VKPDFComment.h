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

struct VKPDFCommentRec {
  int32_t commentID = 0;
  int32_t type = 0;  // 0 ... 19
  int32_t destinationID = 0;
  int16_t shortValues[2] = {};
  int32_t value = 0;
  VKRef<VKString> texts[2];  // the annotation's contents and author
  VKRef<VKObject> replies;
  double bounds[4] = {};
  uint64_t modificationTime = 0;
  VKRef<VKObject> members[2];
  int32_t sourceValue = 0;  // copied from the source annotation
};

class VKPDFComment : public VKModelObject<VKPDFCommentRec> {
 protected:
  ~VKPDFComment() override = default;
};

struct VKPDFCommentReplyRec {
  int32_t replyID = 0;
  VKRef<VKString> texts[2];
  uint64_t modificationTime = 0;
  int32_t value = 0;
};

class VKPDFCommentReply : public VKModelObject<VKPDFCommentReplyRec> {
 protected:
  ~VKPDFCommentReply() override = default;
};

struct VKPDFCommentTextDestinationRec {
  int32_t destinationID = 0;
  int32_t storyID = 0;
  int32_t frameStoryID = 0;  // the story of the frame the comment lies in
  int32_t textPosition = 0;
  int32_t textEnd = 0;    // where the text the comment points at ends
  int32_t reference = 0;  // the object the destination names
};

class VKPDFCommentTextDestination : public VKModelObject<VKPDFCommentTextDestinationRec> {
 protected:
  ~VKPDFCommentTextDestination() override = default;
};

struct VKPDFCommentPageItemDestinationRec {
  int32_t destinationID = 0;
  int32_t pageItemID = 0;
  double position[2] = {};
};

class VKPDFCommentPageItemDestination : public VKModelObject<VKPDFCommentPageItemDestinationRec> {
 protected:
  ~VKPDFCommentPageItemDestination() override = default;
};

struct VKPDFCommentPageDestinationRec {
  int32_t destinationID = 0;
  int32_t pageID = 0;
  double position[2] = {};
};

class VKPDFCommentPageDestination : public VKModelObject<VKPDFCommentPageDestinationRec> {
 protected:
  ~VKPDFCommentPageDestination() override = default;
};
