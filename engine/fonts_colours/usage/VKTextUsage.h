#pragma once

// The usage scan of text: follows a page item's text link into its story,
// resolves each run's formatting through its style, the style's based-on
// chain and the run's own attributes, marks the styles used and records the
// run's font and text colours; then scans the story's anchored items and the
// cells of its tables.

#include <cstdint>
#include <memory>

#include "engine/model/attributes/VKCharAttribs.h"
#include "engine/model/attributes/VKParaAttribs.h"

struct VKDocumentDataRec;
struct VKStoryRec;
struct VKTextLinkRec;
class VKBinaryDict;
class VKPageItem;

// Bit of VKStyleRec::usageFlags set on styles applied to text.
constexpr uint32_t kVKStyleUsed = 1u << 0;

// Applies attributes to the text records (VKApplyAttributesToTextRecords):
// copies the font, size, text colour, rule, shading and border attributes of
// dictionary into either record (a null record is skipped). A null
// dictionary only gives the character record the Black swatch as its fill.
void VKReadUsageTextAttributes(const VKDocumentDataRec *document, const VKBinaryDict *dictionary,
                               VKParaAttribs *paraRecord, VKCharAttribs *charRecord);

// While a scope lives, the text scans of its document on this thread make
// each distinct character run's font and colour uses once (a font's again
// where its family's size range no longer holds the size): making them again
// would change nothing. Scopes nest; the innermost is used. Without a scope
// of the document, each call of VKCollectRunsUsage makes its own. The
// document's families, swatches and styles must stay while the scope lives.
class VKTextUsesScope {
 public:
  explicit VKTextUsesScope(const VKDocumentDataRec *document);
  ~VKTextUsesScope();
  VKTextUsesScope(const VKTextUsesScope &) = delete;
  VKTextUsesScope &operator=(const VKTextUsesScope &) = delete;

  struct Uses;
  const VKDocumentDataRec *document() const { return document_; }
  Uses *uses() const { return uses_.get(); }

 private:
  const VKDocumentDataRec *document_;
  std::unique_ptr<Uses> uses_;
  VKTextUsesScope *outer_;
};

// Scans the story of the link once, through the first frame of its thread.
void VKCollectTextUsage(VKDocumentDataRec *document, VKPageItem *item,
                        const VKTextLinkRec *textLink, uint32_t mask);

// Scans the paragraph and character runs of the story that touch the text
// from start to end (in text order, a paragraph run before the character
// runs that begin with it).
void VKCollectRunsUsage(VKDocumentDataRec *document, VKPageItem *item, const VKStoryRec *story,
                        int32_t start, int32_t end, uint32_t mask);
