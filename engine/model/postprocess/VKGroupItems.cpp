/*
 * Prepares items that hold other items and numbers how deep items are nested.
 * VKPrepareContainerItem turns a container into a group, numbers its content, and derives its
 * bounds from its first child and, for classes other than the plain group, from its states. The
 * two depth functions walk the same tree but count differently, and both write groupDepth, so the
 * later call decides the value. Each call starts with a fresh visited set, which ends the walk on
 * items that contain themselves.
 */
#include "engine/model/postprocess/VKPostProcess.h"

#include <unordered_set>

#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/model/classes/VKInteractiveElements.h"
#include "engine/model/postprocess/VKPostProcessSupport.h"

namespace {

// Class codes of the items that hold other items: groups, the multi-state
// objects and buttons, and the other containers.
bool isContainerClass(int32_t classCode) {
  return classCode == kVKPageItemClassGroup || (classCode >= 83209 && classCode <= 83218) ||
         classCode == 83416 || classCode == 83969 || classCode == 85761;
}

// A group is numbered one deeper than its plain siblings and so shares its number with its direct
// plain children. From depth 0, a loose frame gets 0, a group 1, a frame in it 1 and a group in it
// 2.
void setGroupDepth(const VKArray *items, int32_t depth,
                   std::unordered_set<const VKPageItem *> *visited) {
  if (items == nullptr || depth > kVKMaxItemNesting) return;
  for (int64_t index = 0; index < items->count(); ++index) {
    auto *item = static_cast<VKPageItem *>(items->objectAtIndex(index));
    // An item met again keeps its first depth and is not entered again.
    if (item == nullptr || !visited->insert(item).second) continue;
    if (item->record.itemKind == kVKPageItemGroup) {
      item->record.groupDepth = depth + 1;
      setGroupDepth(VKGroupChildren(item), depth + 1, visited);
    } else {
      item->record.groupDepth = depth;
    }
  }
}

// The first child gives a container the bounds of its content.
void takeContentBounds(VKPageItemRec *container, const VKPageItem *child) {
  const VKPageItemRec &first = child->record;
  if (first.itemKind == kVKPageItemGroup) {
    container->contentBounds = first.rectangle;
  } else if (first.pathShape) {
    container->contentBounds = first.geometricBounds;
    // Rectangle and matrix are copied because both are changed in place below; the child's own
    // record stays as it was.
    VKRect visible = first.PathBoundingBox;
    VKMatrix transform = first.ItemTransform;
    VKMatrixNormalize(&transform);
    VKMatrixApplyToRect(&transform, &visible, true);
    container->visibleBounds = visible;
  }
}

// The first item of each state that is a group with children gives a
// multi-state object its visual bounds (when it has none) and records the
// object's class code and its state's id.
void takeStateBounds(VKPageItemRec *container) {
  const VKArray *states = container->objectStates.get();
  for (int64_t index = 0; states != nullptr && index < states->count(); ++index) {
    const auto *state =
        dynamic_cast<const VKAppearanceHierarchyNodeData *>(states->objectAtIndex(index));
    const auto *items =
        state != nullptr ? dynamic_cast<const VKArray *>(state->record.member.get()) : nullptr;
    auto *first = items != nullptr && items->count() > 0
                      ? static_cast<VKPageItem *>(items->objectAtIndex(0))
                      : nullptr;
    if (first == nullptr || first->record.itemKind != kVKPageItemGroup) continue;
    const VKArray *children = VKGroupChildren(first);
    if (children == nullptr || children->count() == 0) continue;
    // The first qualifying state with a non-empty rectangle fills the bounds; later states find
    // them set and add only their class code and id.
    if (VKRectIsEmpty(&container->visibleBounds))
      container->visibleBounds = first->record.rectangle;
    first->record.rare->containerClass = container->classCode;
    first->record.rare->stateID = state->record.Self;
  }
}

// Here a group has the same depth as its siblings and only its content counts one more: from depth
// 0, a group gets 0 and its children 1.
void setNestingDepth(const VKArray *items, int32_t depth,
                     std::unordered_set<const VKPageItem *> *visited) {
  if (items == nullptr || depth > kVKMaxItemNesting) return;
  for (int64_t index = 0; index < items->count(); ++index) {
    auto *item = static_cast<VKPageItem *>(items->objectAtIndex(index));
    if (item == nullptr || !visited->insert(item).second) continue;
    item->record.groupDepth = depth;
    if (item->record.itemKind == kVKPageItemGroup)
      setNestingDepth(VKGroupChildren(item), depth + 1, visited);
  }
}

}  // namespace

void VKSetItemNestingDepth(const VKArray *items, int32_t depth) {
  std::unordered_set<const VKPageItem *> visited;
  setNestingDepth(items, depth, &visited);
}

void VKSetGroupDepth(const VKArray *items, int32_t depth) {
  std::unordered_set<const VKPageItem *> visited;
  setGroupDepth(items, depth, &visited);
}

// Returns 1 for pages, which are left unchanged, and for prepared containers; 0 for other classes
// and for null arguments.
int32_t VKPrepareContainerItem(VKDocumentDataRec *rec, VKPageItem *item) {
  if (rec == nullptr || item == nullptr) return 0;
  VKPageItemRec &record = item->record;
  if (record.classCode == kVKPageItemClassPage) return 1;
  if (!isContainerClass(record.classCode)) return 0;
  record.itemKind = kVKPageItemGroup;
  const VKArray *children = VKGroupChildren(item);
  // Starting at 1 gives direct plain children the number they would get if the container itself
  // were walked from depth 0.
  VKSetGroupDepth(children, 1);
  if (children != nullptr && children->count() > 0) {
    if (const auto *first = static_cast<const VKPageItem *>(children->objectAtIndex(0))) {
      takeContentBounds(&record, first);
    }
  }
  // This runs after the first child's bounds are taken, so a state's rectangle counts only where
  // the child left the visible bounds empty.
  if (record.classCode != kVKPageItemClassGroup) takeStateBounds(&record);
  return 1;
}
