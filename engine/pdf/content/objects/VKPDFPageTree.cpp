#include "engine/pdf/content/objects/VKPDFPageTree.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "engine/foundation/containers/VKData.h"
#include "engine/model/defaults/VKAppRegion.h"
#include "engine/pdf/content/graphics_state/VKPDFPageState.h"
#include "engine/pdf/content/interactive/VKPDFInteractive.h"
#include "engine/pdf/content/objects/VKPDFDocumentDictionaries.h"
#include "engine/pdf/content/objects/VKPDFResources.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFLimits.h"
#include "engine/pdf/file/document/VKPDFPieceInfo.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

// Producers whose page nodes end at a stray kids array.
constexpr int32_t kProducerApowerPDF = 102;
constexpr int32_t kProducerLightPDF = 103;
// Producers whose rotated pages carry unusable trim and crop boxes.
constexpr int32_t kProducerQuickPDFLibrary = 1031;
constexpr int32_t kProducerBullzip = 1032;

constexpr uint32_t kScanFlag = 1u << 15;
constexpr uint32_t kThreeBitField = 7;

constexpr const char *kBoxKeys[kVKPDFPageBoxCount] = {"/MediaBox", "/ArtBox",   "/TrimBox",
                                                      "/CropBox",  "/BleedBox", "/Rect"};
constexpr const char *kPageModes[] = {"/UseNone",    "/UseOutlines", "/UseThumbs",
                                      "/FullScreen", "/UseOC",       "/UseAttachments"};
constexpr const char *kPageLayouts[] = {"/SinglePage",     "/OneColumn",   "/TwoColumnLeft",
                                        "/TwoColumnRight", "/TwoPageLeft", "/TwoPageRight"};

// The walk's guards: the nodes on the way down (a node met again there is a
// cycle) and every node read (a node is read once).
struct TreeWalk {
  std::unordered_set<int32_t> visited;
  int32_t depth = 0;
};

template <size_t Count>
bool setCodeField(VKPDFContext *context, const char *const (&names)[Count], uint32_t shift,
                  uint32_t *flags) {
  VKPDFNextToken(context);
  for (size_t code = 0; code < Count; ++code) {
    if (!VKPDFTokenIs(context, names[code])) continue;
    *flags = (*flags & ~(kThreeBitField << shift)) | (static_cast<uint32_t>(code) << shift);
    return true;
  }
  return true;
}

int32_t boxForToken(const VKPDFContext *context) {
  for (int32_t box = 0; box < kVKPDFPageBoxCount; ++box) {
    if (VKPDFTokenIs(context, kBoxKeys[box])) return box;
  }
  return -1;
}

bool tokenStartsWith(const VKPDFContext *context, const char *prefix) {
  uint32_t index = 0;
  for (; prefix[index] != 0; ++index) {
    if (index >= context->token.count ||
        context->token.units[index] != static_cast<char16_t>(prefix[index])) {
      return false;
    }
  }
  return true;
}

int32_t tokenAsInt32(const VKPDFContext *context) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(VKPDFTokenToInt64(context), INT32_MIN, INT32_MAX));
}

// /Rotate: an integer, or a reference to a number (a digit follows the first
// number), truncated.
int32_t readRotation(VKPDFContext *context) {
  VKPDFNextToken(context);
  if (!VKPDFTokenIsNumber(context)) return 0;
  const int32_t value = tokenAsInt32(context);
  VKPDFSkipSpaces(context, 1);
  const int32_t next = VKPDFPeekChar(context);
  if (next < '0' || next > '9') return value;
  VKPDFReadReferencedValue(context);
  return tokenAsInt32(context);
}

// The node's own resources replace what it inherited.
void ownResources(VKPDFPage *node, bool *own) {
  if (*own) return;
  VKReleaseAndNull(&node->resources);
  *own = true;
}

struct NodeState {
  bool isPage = false;
  bool ownResources = false;
  bool endNode = false;
};

// Keys that root and inner nodes read alike; false for a key not handled.
bool readCommonKey(VKPDFContext *context, VKPDFPage *node, NodeState *state,
                   uint32_t *viewingFlags) {
  const int32_t box = boxForToken(context);
  if (box >= 0) {
    VKPDFReadRectangle(context, &node->boxes[box]);
  } else if (VKPDFTokenIs(context, "/Rotate")) {
    node->rotation = readRotation(context);
  } else if (VKPDFTokenIs(context, "/Resources")) {
    ownResources(node, &state->ownResources);
    VKPDFReadPageObjectDictionary(context, &node->resources);
  } else if (VKPDFTokenIs(context, "/ProcSet") || VKPDFTokenIs(context, "/ProcSets")) {
    ownResources(node, &state->ownResources);
    if (node->resources == nullptr) node->resources = new VKPDFResources();
    VKPDFReadProcSet(context, &node->resources->procSets);
  } else if (VKPDFResourceCategoryForToken(context) != 0) {
    ownResources(node, &state->ownResources);
    VKPDFReadResourceEntry(context, &node->resources);
  } else if (VKPDFTokenIs(context, "/Type") || VKPDFTokenIs(context, "/Subtype")) {
    const bool type = VKPDFTokenIs(context, "/Type");
    VKPDFReadValueToken(context);
    if (type && VKPDFTokenIs(context, "/Page")) state->isPage = true;
    if (type && VKPDFTokenIs(context, "/Pages")) state->isPage = false;
  } else if (VKPDFReadViewingKey(context, viewingFlags)) {
  } else if (VKPDFTokenIs(context, "/OutputIntents")) {
    VKPDFReadFirstOutputIntent(context);
  } else if (VKPDFTokenIs(context, "/Parent") || VKPDFTokenIs(context, "/Group") ||
             VKPDFTokenIs(context, "/Metadata") || VKPDFTokenIs(context, "/SeparationInfo")) {
    VKPDFSkipObjectRefList(context);
  } else if (VKPDFTokenIs(context, "/Tabs") || VKPDFTokenIs(context, "/NonFullScreenPageMode")) {
    VKPDFNextToken(context);
  } else {
    return false;
  }
  return true;
}

bool readNodeKey(VKPDFContext *context, VKPDFPage *node, NodeState *state) {
  if (readCommonKey(context, node, state, &context->readingOptions)) return true;
  if (VKPDFTokenIs(context, "/Kids")) {
    VKPDFReadObjectRefList(context, &context->kidsSlot, 0);
  } else if (VKPDFTokenIs(context, "[")) {
    VKPDFReadObjectRefList(context, &context->kidsSlot, 1);
    if (context->producerCode == kProducerApowerPDF || context->producerCode == kProducerLightPDF)
      return false;
  } else if (VKPDFTokenIs(context, "/Contents")) {
    VKPDFReadObjectRefList(context, &node->contents, 0);
    state->isPage = true;
  } else if (VKPDFTokenIs(context, "/Annots")) {
    VKPDFReadAnnotsValue(context, &node->annotations, 0);
  } else if (VKPDFTokenIs(context, "/Thumb")) {
    VKPDFReadObjectRefList(context, &node->thumbnails, 0);
  } else if (VKPDFTokenIs(context, "/UserUnit")) {
    context->userUnit = VKPDFReadInteger(context);
  } else if (VKPDFTokenIs(context, "/Marked")) {
    context->markedFlag = VKPDFReadBoolean(context);
  } else if (VKPDFTokenIs(context, "/PieceInfo")) {
    // Illustrator keeps its private data in the piece dictionary of a page.
    VKPDFReadPieceInfoValue(context);
  } else if (VKPDFTokenIs(context, "/Images")) {
    context->readingOptions |= kScanFlag;
    VKPDFSkipObjectRefList(context);
  } else if (tokenStartsWith(context, "/QITE_")) {
    VKPDFSkipObjectValue(context);
  } else {
    // Keys read but not used (/Count, /StructParents, /Dur, /PZ, /Name,
    // /LastModified, /ID, /AA, /Trans, /Measure, /Overset) and producers'
    // private keys (/HDAG_Tools, /CREO_..., /xb1 ... /yt2, /u2pMat,
    // /OneVisionPageColorsInfo, ...) need no case of their own: the skipper
    // passes any value, be it a number, name, string, array, dictionary or
    // a list of references.
    VKPDFSkipValue(context);
  }
  return true;
}

// A page past the root's /Count is kept: the count is often written wrong by
// producers that rewrite the tree, and dropping the pages the tree holds would
// lose content every viewer shows.
void storePage(VKPDFContext *context, VKPDFPage *node, VKPDFObjectRef *ref) {
  node->number = context->currentPageNumber;
  node->pageRef = *ref;
  node->pageRef.stream = nullptr;
  const size_t index = static_cast<size_t>(context->currentPageNumber - 1);
  if (index < context->pages.size()) {
    VKPDFPageReleaseObjects(&context->pages[index]);
    context->pages[index] = *node;
  } else {
    context->pages.push_back(*node);
  }
  *node = VKPDFPage();
  ++context->currentPageNumber;
}

void walkKids(VKPDFContext *context, VKData *kids, const VKPDFPage *parent, TreeWalk *walk);

void readNode(VKPDFContext *context, VKPDFObjectRef *ref, const VKPDFPage *parent, TreeWalk *walk) {
  if (ref->number <= 0 || !walk->visited.insert(ref->number).second) return;
  VKPDFReadPageTreeNode(context, ref, parent);
  // VKPDFReadPageTreeNode leaves the node's own record in the context's
  // scratch node; its kids inherit from it. PDF passes /Resources, the
  // boxes and /Rotate down through every level of the tree, so a page takes
  // them from its parent node, not from the root alone: files that put the
  // resources on an intermediate node then keep their fonts and images.
  VKPDFPage node = std::exchange(context->nodeRecord, VKPDFPage());
  VKData *kids = std::exchange(context->kidsSlot, nullptr);
  if (kids != nullptr && walk->depth < kVKPDFMaxPageTreeDepth) {
    ++walk->depth;
    walkKids(context, kids, &node, walk);
    --walk->depth;
  }
  VKReleaseAndNull(&kids);
  VKPDFPageReleaseObjects(&node);
}

void walkKids(VKPDFContext *context, VKData *kids, const VKPDFPage *parent, TreeWalk *walk) {
  const int64_t count = kids->count();
  for (int64_t index = 0; index < count && VKPDFAtEnd(context) == 0; ++index) {
    VKPDFObjectRef ref = reinterpret_cast<VKPDFObjectRef *>(kids->bytes())[index];
    ref.stream = nullptr;
    readNode(context, &ref, parent, walk);
  }
}

}  // namespace

bool VKPDFReadViewingKey(VKPDFContext *context, uint32_t *flags) {
  if (VKPDFTokenIs(context, "/PageMode"))
    return setCodeField(context, kPageModes, kVKPDFPageModeShift, flags);
  if (VKPDFTokenIs(context, "/PageLayout"))
    return setCodeField(context, kPageLayouts, kVKPDFPageLayoutShift, flags);
  if (VKPDFTokenIs(context, "/Direction") || VKPDFTokenIs(context, "/PageDirection")) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "/R2L")) {
      *flags |= kVKPDFRightToLeftBit;
    } else {
      *flags &= ~kVKPDFRightToLeftBit;
    }
    return true;
  }
  return false;
}

int32_t VKPDFReadPageTreeNode(VKPDFContext *context, VKPDFObjectRef *ref, const VKPDFPage *parent) {
  VKPDFPage node;
  VKPDFPageCopy(&node, parent);
  VKReleaseAndNull(&node.annotations);
  VKReleaseAndNull(&node.contents);
  VKReleaseAndNull(&node.thumbnails);
  node.pageRef = VKPDFObjectRef();
  VKReleaseAndNull(&context->kidsSlot);
  NodeState state;
  VKPDFWalkDictionary(context, ref,
                      [&](VKPDFContext *walking) { return readNodeKey(walking, &node, &state); });
  if (state.isPage) {
    storePage(context, &node, ref);
  } else {
    VKPDFPageReleaseObjects(&context->nodeRecord);
    context->nodeRecord = node;
  }
  return 1;
}

void VKPDFReadPageTreeRoot(VKPDFContext *context, VKPDFObjectRef *ref) {
  VKPDFPage *root = &context->rootRecord;
  NodeState state;
  state.ownResources = true;
  VKPDFWalkDictionary(context, ref, [&](VKPDFContext *walking) {
    if (readCommonKey(walking, root, &state, &walking->documentFlags)) return true;
    if (VKPDFTokenIs(walking, "/Kids")) {
      VKPDFReadObjectRefList(walking, &walking->rootKids, 0);
    } else if (VKPDFTokenIs(walking, "/Count")) {
      const int32_t count = VKPDFReadInteger(walking);
      if (walking->pageCount == 0) walking->pageCount = count;
    } else if (VKPDFTokenIs(walking, "/Thumb")) {
      VKPDFSkipObjectRefList(walking);
    } else if (VKPDFTokenIs(walking, "/Requirements")) {
      VKPDFSkipArray(walking, 1);
    } else if (VKPDFTokenIs(walking, "/ITXT") || VKPDFTokenIs(walking, "/DefaultValue")) {
      VKPDFReadTextString(walking, 0, 0);
    } else if (VKPDFTokenIs(walking, "/PieceInfo")) {
      VKPDFReadPieceInfoValue(walking);
    } else {
      VKPDFSkipValue(walking);
    }
    return true;
  });
}

void VKPDFWalkPageTree(VKPDFContext *context, VKData *kids) {
  if (kids == nullptr) return;
  TreeWalk walk;
  // The root was read already: a kid naming it is a cycle.
  if (context->pageTreeRefs != nullptr && context->pageTreeRefs->count() > 0) {
    walk.visited.insert(
        reinterpret_cast<VKPDFObjectRef *>(context->pageTreeRefs->bytes())[0].number);
  }
  walkKids(context, kids, &context->rootRecord, &walk);
}

void VKPDFSortRect(VKRect *rect) {
  if (rect->top > rect->bottom) std::swap(rect->top, rect->bottom);
  if (rect->left > rect->right) std::swap(rect->left, rect->right);
}

void VKPDFNormalisePageBoxes(VKPDFContext *context, VKPDFPage *page) {
  VKRect *boxes = page->boxes;
  if (VKRectIsDegenerate(&boxes[kVKPDFMediaBox], kVKRectDegenerateEitherSide)) {
    const VKPaperSize paper = VKAppDefaultPaperSize();
    boxes[kVKPDFMediaBox] = {0, 0, paper.height, paper.width};
  }
  VKPDFSortRect(&boxes[kVKPDFMediaBox]);
  // A page without a trim box is trimmed where it is cropped: the crop box
  // when it has one (the page the viewer shows), else the media box.
  if (VKRectIsDegenerate(&boxes[kVKPDFTrimBox], kVKRectDegenerateEitherSide)) {
    boxes[kVKPDFTrimBox] = VKRectIsDegenerate(&boxes[kVKPDFCropBox], kVKRectDegenerateEitherSide)
                               ? boxes[kVKPDFMediaBox]
                               : boxes[kVKPDFCropBox];
  }
  if (VKRectIsDegenerate(&boxes[kVKPDFCropBox], kVKRectDegenerateEitherSide))
    boxes[kVKPDFCropBox] = boxes[kVKPDFTrimBox];
  if ((context->producerCode == kProducerQuickPDFLibrary ||
       context->producerCode == kProducerBullzip) &&
      page->rotation != 0) {
    boxes[kVKPDFTrimBox] = boxes[kVKPDFMediaBox];
    boxes[kVKPDFCropBox] = boxes[kVKPDFMediaBox];
  }
  if (VKRectIsDegenerate(&boxes[kVKPDFArtBox], kVKRectDegenerateEitherSide))
    boxes[kVKPDFArtBox] = boxes[kVKPDFCropBox];
  if (VKRectIsDegenerate(&boxes[kVKPDFBleedBox], kVKRectDegenerateEitherSide))
    boxes[kVKPDFBleedBox] = boxes[kVKPDFCropBox];
  if (page->rotation != 0) return;
  for (int32_t box : {kVKPDFTrimBox, kVKPDFCropBox, kVKPDFArtBox, kVKPDFBleedBox})
    VKPDFSortRect(&boxes[box]);
}

int32_t VKPDFPageIndexForObject(VKPDFContext *context, int32_t objectNumber) {
  if (objectNumber == 0) return 0;
  for (size_t index = 0; index < context->pages.size(); ++index) {
    if (context->pages[index].pageRef.number == objectNumber)
      return static_cast<int32_t>(index + 1);
  }
  return 0;
}

void VKPDFReadFirstOutputIntent(VKPDFContext *context) {
  VKPDFSkipWhiteSpace(context, 1);
  if (VKPDFPeekChar(context) == '<') {
    VKPDFNextToken(context);
    VKPDFReadOutputIntents(context, nullptr);
    return;
  }
  if (VKPDFPeekChar(context) != '[') {
    VKPDFReadObjectRefList(context, &context->outputIntentRefs, 0);
    return;
  }
  VKPDFNextToken(context);
  VKPDFSkipWhiteSpace(context, 1);
  const int32_t first = VKPDFPeekChar(context);
  if (first == ']') {
    VKPDFNextToken(context);
    return;
  }
  if (first == '<') {
    VKPDFNextToken(context);
    VKPDFReadOutputIntents(context, nullptr);
  } else {
    VKPDFReadObjectRefList(context, &context->outputIntentRefs, 0);
  }
  // The further elements are passed over, strings read whole so that a "]"
  // inside one ends nothing.
  int32_t depth = 1;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "endobj")) return;
    if (VKPDFTokenIs(context, "(")) {
      VKPDFReadLiteralString(context);
    } else if (VKPDFTokenIs(context, "<")) {
      VKPDFReadHexString(context);
    } else if (VKPDFTokenIs(context, "[")) {
      ++depth;
    } else if (VKPDFTokenIs(context, "]") && --depth <= 0) {
      return;
    }
  }
}

int32_t VKPDFPageObjectNumber(VKPDFContext *context, int32_t index) {
  if (context->pages.empty()) return 0;
  if (index < 1 || static_cast<size_t>(index) > context->pages.size()) index = 1;
  return context->pages[static_cast<size_t>(index - 1)].pageRef.number;
}
