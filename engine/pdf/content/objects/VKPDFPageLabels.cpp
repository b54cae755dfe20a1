#include "engine/pdf/content/objects/VKPDFPageLabels.h"

#include <algorithm>
#include <unordered_set>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFLimits.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

constexpr int64_t kLabelCapacity = 16;
constexpr int64_t kLabelGrowStep = 64;

constexpr const char *kStyles[] = {"", "/D", "/R", "/r", "/A", "/a"};

// The labels of a number tree's /Kids are read as well as the root's /Nums:
// a long document's labels often lie in the kids only, and reading the root
// alone would number its pages without them. How deep the tree is read is
// bounded, and each node object is read once: kids naming one node several
// times at every level would otherwise have it read a number of times that
// doubles with each level.
struct LabelWalk {
  int32_t depth = 0;
  std::unordered_set<int32_t> visited;
};

// The label of a range, appended; a key met again replaces the label it had
// (a number tree maps each key to one value). -1 when the list cannot grow.
int64_t labelForIndex(VKPDFContext *context, int32_t index) {
  const int32_t firstPage = index < INT32_MAX ? index + 1 : index;
  if (context->pageLabels == nullptr) {
    context->pageLabels =
        new VKData(sizeof(VKPDFPageLabel), 0, kLabelCapacity, kLabelGrowStep, true);
  }
  auto *labels = reinterpret_cast<VKPDFPageLabel *>(context->pageLabels->bytes());
  for (int64_t existing = 0; existing < context->pageLabels->count(); ++existing) {
    if (labels[existing].firstPage != firstPage) continue;
    labels[existing] = VKPDFPageLabel();
    labels[existing].firstPage = firstPage;
    return existing;
  }
  auto *label = static_cast<VKPDFPageLabel *>(context->pageLabels->appendElements(1, true));
  if (label == nullptr) return -1;
  label->firstPage = firstPage;
  return context->pageLabels->count() - 1;
}

void readNums(VKPDFContext *context) {
  VKPDFNextToken(context);
  if (!VKPDFTokenIs(context, "[")) return;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "]")) return;
    if (!VKPDFTokenIsNumber(context)) continue;
    const int64_t index = std::clamp<int64_t>(VKPDFTokenToInt64(context), 0, INT32_MAX);
    const int64_t labelIndex = labelForIndex(context, static_cast<int32_t>(index));
    if (labelIndex < 0) return;
    VKPDFNextToken(context);
    // The record may move while the label is read: it is addressed by index.
    VKPDFPageLabel label =
        reinterpret_cast<VKPDFPageLabel *>(context->pageLabels->bytes())[labelIndex];
    if (VKPDFTokenIs(context, "<<")) {
      VKPDFReadPageLabel(context, nullptr, &label);
    } else if (VKPDFTokenIsNumber(context)) {
      VKPDFForEachReference(context, VKPDFReadPageLabel, &label, 0);
    }
    reinterpret_cast<VKPDFPageLabel *>(context->pageLabels->bytes())[labelIndex] = label;
  }
}

void readNode(VKPDFContext *context, VKPDFObjectRef *ref, LabelWalk *walk);

void readKid(VKPDFContext *context, VKPDFObjectRef *ref, void *data) {
  auto *walk = static_cast<LabelWalk *>(data);
  if (ref == nullptr || walk->depth >= kVKPDFMaxNumberTreeDepth) return;
  if (ref->number > 0 && !walk->visited.insert(ref->number).second) return;
  ++walk->depth;
  readNode(context, ref, walk);
  --walk->depth;
}

void readNode(VKPDFContext *context, VKPDFObjectRef *ref, LabelWalk *walk) {
  VKPDFWalkDictionary(context, ref, [walk](VKPDFContext *walking) {
    // A node given as a reference or a list of them: read as kids of this
    // walk, so that its bounds hold.
    if (VKPDFTokenIs(walking, "[") || VKPDFTokenIsNumber(walking)) {
      VKPDFForEachReference(walking, readKid, walk, 0);
      return false;
    }
    if (VKPDFTokenIs(walking, "/Type") || VKPDFTokenIs(walking, "/Subtype")) {
      VKPDFReadValueToken(walking);
    } else if (VKPDFTokenIs(walking, "/Kids")) {
      VKPDFForEachReference(walking, readKid, walk, 1);
    } else if (VKPDFTokenIs(walking, "/Nums")) {
      readNums(walking);
    } else {
      VKPDFSkipValue(walking);
    }
    return true;
  });
}

}  // namespace

void VKPDFReadPageLabels(VKPDFContext *context, VKPDFObjectRef *ref, void *) {
  LabelWalk walk;
  if (ref == nullptr) {
    // Right after the catalog's key: the value is a reference or an inline
    // dictionary.
    VKPDFNextToken(context);
    if (VKPDFTokenIsNumber(context)) {
      VKPDFForEachReference(context, readKid, &walk, 0);
      return;
    }
    if (!VKPDFTokenIs(context, "<<")) return;
  }
  readNode(context, ref, &walk);
}

void VKPDFReadPageLabel(VKPDFContext *context, VKPDFObjectRef *ref, void *data) {
  auto *label = static_cast<VKPDFPageLabel *>(data);
  VKPDFWalkDictionary(context, ref, [label](VKPDFContext *walking) {
    if (VKPDFTokenIs(walking, "/Type")) {
      VKPDFReadValueToken(walking);
    } else if (VKPDFTokenIs(walking, "/S")) {
      VKPDFNextToken(walking);
      for (int32_t style = 1; style <= kVKPDFLabelLowerLetters; ++style) {
        if (VKPDFTokenIs(walking, kStyles[style])) label->style = style;
      }
    } else if (VKPDFTokenIs(walking, "/P")) {
      VKPDFReadTextString(walking, 0, 0);
      VKUniStrCopy(&label->prefix, &walking->token);
    } else if (VKPDFTokenIs(walking, "/St")) {
      label->start = VKPDFReadInteger(walking);
    } else {
      VKPDFSkipValue(walking);
    }
    return true;
  });
}
