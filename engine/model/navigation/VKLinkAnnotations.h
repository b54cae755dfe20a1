#pragma once

// Text anchors of hyperlinks, and the link annotations the PDF-based readers
// find.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"
#include "engine/model/classes/VKModelObject.h"

// Anchor keys of text anchors: the story's anchor count plus this base.
constexpr int32_t kVKHyperlinkAnchorKeyBase = 0x484bffff;

// A HyperlinkTextDestination, kept in its story's list of text anchors.
struct VKHyperlinkAnchorRec {
  // The DestinationUniqueKey of the destination anchored here (for
  // QuarkXPress, the marker's value; for InDesign, the key of the
  // destination object the anchor strand names); 0 when the reader names
  // none.
  int32_t destinationKey = 0;
  int32_t key = 0;             // the anchor's own marker key
  int32_t anchorPosition = 0;  // the story's text length when read
  int32_t Self = 0;
  int32_t values[2] = {};
};

class VKHyperlinkAnchor : public VKModelObject<VKHyperlinkAnchorRec> {
 protected:
  ~VKHyperlinkAnchor() override = default;
};

// The link annotations in their own form. The PDF-based readers turn each
// link straight into the document's hyperlink source and destination
// (VKPDFLinks, through VKAddHyperlink), which is what the IDML writer and
// the views read, so they keep no annotation object beside it and none of
// them makes the three classes below.
struct VKHyperLinkRec {
  int32_t values[6] = {};
  double bounds[4] = {};
  VKRef<VKObject> target;
  VKRef<VKObject> readerObject;
};

class VKHyperLink : public VKModelObject<VKHyperLinkRec> {
 protected:
  ~VKHyperLink() override = default;
};

struct VKAnchorLinkRec {
  int32_t values[4] = {};
  double bounds[4] = {};
  VKRef<VKObject> target;
};

class VKAnchorLink : public VKModelObject<VKAnchorLinkRec> {
 protected:
  ~VKAnchorLink() override = default;
};

struct VKGoToPageRec {
  int32_t pageIndex = 0;
  int32_t values[3] = {};
  double bounds[4] = {};
};

class VKGoToPage : public VKModelObject<VKGoToPageRec> {
 protected:
  ~VKGoToPage() override = default;
};
