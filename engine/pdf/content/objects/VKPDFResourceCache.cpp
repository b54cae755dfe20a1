/*
 * Loads the objects named by resource dictionaries into one cache per category and finds them
 * again by name. A load walks a category map, makes a record for each object number not yet
 * cached, lets the category's record kind fill it, stores it, and then loads the resources that
 * record names in turn. Lookups go from name to map entry to object number to cached record and
 * load nothing themselves, so the load must come first. The caches, the nesting depth and the
 * per-page image lists are shared through the context's content state, which must exist for nearly
 * every call here. Records own what they point to until their cache, or for some XObjects the end
 * of a page, releases them.
 */
#include "engine/pdf/content/objects/VKPDFResourceCache.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKDictionary.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"

namespace {

// Resources inside resources (forms in forms ...) are loaded this deep.
constexpr int32_t kMaxLoadDepth = 32;

// Capacities of the caches by category (fonts, colour spaces and XObjects
// 64; the others 32).
int64_t cacheCapacity(int32_t category) {
  return category == kVKPDFResourceFont || category == kVKPDFResourceColorSpace ||
                 category == kVKPDFResourceXObject
             ? 64
             : 32;
}

// Categories count from 1 while the cache array counts from 0. The public cache functions check
// this before they call cacheSlot, which does no check.
bool validCategory(int32_t category) {
  return category >= 1 && category <= kVKPDFResourceCategoryCount;
}

// Returns a reference to the slot itself, so that loadEntry can create the cache in place and the
// release can null it.
VKBinaryDict *&cacheSlot(VKPDFContext *context, int32_t category) {
  return context->content->resourceCaches[category - 1];
}

// The record of a cache entry (a VKData of one record).
void *recordOf(VKObject *object) {
  // Null for a missing object as well as for an empty one, so callers need a single test.
  auto *data = static_cast<VKData *>(object);
  return data != nullptr && data->count() > 0 ? data->bytes() : nullptr;
}

// Loads one entry unless it is cached; false when it was cached and its
// revisit (if any) changed nothing.
bool loadEntry(VKPDFContext *context, const VKPDFResourceRecordKind *kind, int32_t category,
               const VKPDFResourceEntry *entry, int64_t startPosition) {
  const int32_t number = entry->objectRef.number;
  // Bound to the slot, not a copy: if the reader below causes this category's cache to be created,
  // the null check before storing sees it.
  VKBinaryDict *&cache = cacheSlot(context, category);
  if (cache != nullptr) {
    void *cached = recordOf(cache->objectForKey(number));
    // A cached object is neither read again nor are its nested resources walked again. This is
    // what ends a cycle, such as a form whose resources name the form itself. The record also
    // keeps the name under which it was first loaded.
    if (cached != nullptr) return kind->revisit != nullptr && kind->revisit(context, cached);
  }
  // Never smaller than the header, because the name, reference and resources are written below
  // whatever the kind says.
  const int64_t size = kind->recordSize < static_cast<int64_t>(sizeof(VKPDFResourceRecordHeader))
                           ? static_cast<int64_t>(sizeof(VKPDFResourceRecordHeader))
                           : kind->recordSize;
  auto *holder = new VKData(size, 1, 0, 1, true);
  void *record = holder->bytes();
  // Nothing is cached in this case, so a later load of the same entry tries again.
  if (record == nullptr) {
    holder->release();
    return false;
  }
  if (kind->prepare != nullptr) kind->prepare(context, record);
  auto *header = static_cast<VKPDFResourceRecordHeader *>(record);
  VKPDFResources *ownResources = header->resources;
  const auto copyEntry = [&]() {
    memcpy(header->name, entry->name, sizeof(header->name));
    header->objectRef = entry->objectRef;
    // The stream pointer is not carried into the record, which outlives this load; the number
    // stays to find the object by.
    header->objectRef.stream = nullptr;
  };
  // The first copy gives the reader its reference. The second, after the read, puts the entry's
  // name and reference back in case the reader overwrote the header, so finish sees them intact.
  copyEntry();
  // A negative number marks an inline resource, which is read at the current position. Earlier
  // entries of the map may have moved that position, so it is set back to where the map's load
  // began.
  if (number < 0 && VKPDFTell(context) != startPosition) VKPDFSeek(context, startPosition);
  if (kind->read != nullptr) {
    kind->read(context, record);
    ownResources = header->resources;
  }
  copyEntry();
  header->resources = ownResources;
  if (kind->finish != nullptr) kind->finish(context, record);
  // Made with the first record, so a category without any record keeps a null slot; the lookups
  // treat that as empty.
  if (cache == nullptr) cache = new VKBinaryDict(cacheCapacity(category), cacheCapacity(category));
  // Stored before the nested resources are loaded below; otherwise a resource that names itself
  // would be read again at each level down to the depth limit.
  cache->setObjectForKey(holder, number, 0, 0);
  holder->release();
  // Nested resources are cached before any content that uses them runs.
  record = VKPDFCachedResource(context, category, number);
  // The depth is counted in the content state because the recursion runs through
  // VKPDFLoadResources and back into this function. At depth 32 the record itself is still cached,
  // but the resources it names are not loaded from here.
  if (record != nullptr && context->content->resourceLoadDepth < kMaxLoadDepth) {
    ++context->content->resourceLoadDepth;
    VKPDFLoadResources(context, static_cast<VKPDFResourceRecordHeader *>(record)->resources);
    --context->content->resourceLoadDepth;
  }
  return true;
}

// Loads the map's entries; its finishing step runs after them unless
// skipIdleFinish is set and no entry was loaded or changed. True when the
// finishing step ran.
bool loadMap(VKPDFContext *context, VKPDFResourceMap *map, int32_t category, bool skipIdleFinish) {
  const VKPDFResourceRecordKind *kind = VKPDFResourceKindOf(category);
  // An unknown category or a map without entries by number loads nothing and runs no finishing
  // step.
  if (kind == nullptr || map == nullptr || map->byNumber == nullptr) return false;
  const int64_t startPosition = VKPDFTell(context);
  bool changed = false;
  // The count is asked anew each time round, since a reader may change the map.
  for (int64_t index = 0; index < map->byNumber->count(); ++index) {
    // Leaves only the loop: the finishing step below can still run for the entries loaded so far.
    if (kind->stopsAtEndOfData && VKPDFAtEnd(context) != 0) break;
    auto *entry = static_cast<VKPDFResourceEntry *>(map->byNumber->objectAtIndex(index));
    if (entry == nullptr) continue;
    // The entry may go when a reader changes the map; it is kept meanwhile.
    entry->retain();
    if (loadEntry(context, kind, category, entry, startPosition)) changed = true;
    entry->release();
  }
  // With every entry cached and no revisit reporting a change, skipIdleFinish true ends here with
  // false, while skipIdleFinish false still runs mapDone and gives true.
  if (kind->mapDone == nullptr || (!changed && skipIdleFinish)) return false;
  kind->mapDone(context);
  return true;
}

// The pre-pass loading of one resource record; skipIdleFinish as loadMap's
// for the font map. True when the font map's finishing step ran.
bool loadFontsAndXObjects(VKPDFContext *context, VKPDFResources *resources, bool skipIdleFinish) {
  if (resources == nullptr || VKPDFAtEnd(context) != 0) return false;
  const int64_t position = VKPDFTell(context);
  // Saved with the position because reading other objects can switch the stream; both are put back
  // at the end.
  VKPDFStream *stream = context->currentStream;
  // Held until both maps are done, since the map pointers come from this object and a reader might
  // drop the last other reference.
  resources->retain();
  const bool finished =
      loadMap(context, resources->map(kVKPDFResourceFont), kVKPDFResourceFont, skipIdleFinish);
  // Only the top level is limited to two categories: a newly loaded form or font has its own
  // resources loaded by VKPDFLoadResources, in every category. The result is ignored, as callers
  // ask about the font map alone.
  loadMap(context, resources->map(kVKPDFResourceXObject), kVKPDFResourceXObject, false);
  resources->release();
  context->currentStream = stream;
  if (VKPDFTell(context) != position) VKPDFSeek(context, position);
  return finished;
}

// Does no bounds check; the index must be below the stack's count. The pointer is borrowed and may
// be null.
VKPDFResources *stackEntry(VKData *stack, int64_t index) {
  return reinterpret_cast<VKPDFResources **>(stack->bytes())[index];
}

}  // namespace

const VKPDFResourceRecordKind *VKPDFResourceKindOf(int32_t category) {
  switch (category) {
    case kVKPDFResourceFont:
      return VKPDFFontRecordKind();
    case kVKPDFResourceColorSpace:
      return VKPDFColorSpaceRecordKind();
    case kVKPDFResourceXObject:
      return VKPDFXObjectRecordKind();
    case kVKPDFResourceExtGState:
      return VKPDFExtGStateRecordKind();
    case kVKPDFResourceProperties:
      return VKPDFPropertiesRecordKind();
    case kVKPDFResourceShading:
      return VKPDFShadingRecordKind();
    case kVKPDFResourcePattern:
      return VKPDFPatternRecordKind();
    default:
      // Loading and copying treat null as nothing to do, while a cache release just skips the
      // kind's own release step.
      return nullptr;
  }
}

void VKPDFLoadResourceMap(VKPDFContext *context, VKPDFResourceMap *map, int32_t category) {
  loadMap(context, map, category, false);
}

void VKPDFLoadResources(VKPDFContext *context, VKPDFResources *resources) {
  if (resources == nullptr) return;
  if (VKPDFAtEnd(context) != 0) return;
  const int64_t position = VKPDFTell(context);
  // Keeps the maps passed below alive while readers run.
  resources->retain();
  VKPDFLoadFonts(context, resources->map(kVKPDFResourceFont));
  VKPDFLoadColorSpaces(context, resources->map(kVKPDFResourceColorSpace));
  VKPDFLoadXObjects(context, resources->map(kVKPDFResourceXObject));
  VKPDFLoadProperties(context, resources->map(kVKPDFResourceProperties));
  VKPDFLoadExtGStates(context, resources->map(kVKPDFResourceExtGState));
  VKPDFLoadShadings(context, resources->map(kVKPDFResourceShading));
  VKPDFLoadPatterns(context, resources->map(kVKPDFResourcePattern));
  resources->release();
  // Loading can be triggered in the middle of reading content, so the caller must find its
  // position unchanged.
  if (VKPDFTell(context) != position) VKPDFSeek(context, position);
}

bool VKPDFLoadFontsAndXObjects(VKPDFContext *context, VKPDFResources *resources,
                               bool skipIdleFinish) {
  return loadFontsAndXObjects(context, resources, skipIdleFinish);
}

void VKPDFLoadRangeFontsAndXObjects(VKPDFContext *context) {
  // Once a font map's finishing step has run in this pass, later maps that
  // change nothing would run it again on the same fonts.
  bool finished = false;
  for (size_t index = 0; index < context->pages.size() && VKPDFAtEnd(context) == 0; ++index) {
    const int32_t number = static_cast<int32_t>(index + 1);
    // Set before the range test, so it also passes through pages outside the range. With pages 3
    // to 4 of 10 it runs 1, 2, 3, 4 and is 5 when the loop breaks.
    context->currentPageNumber = number;
    if (number < context->firstPage) continue;
    if (number > context->lastPage) break;
    VKPDFPage &page = context->pages[index];
    // A page without resources takes over those of the root record. The retain gives the page a
    // reference of its own beside the root's.
    if (page.resources == nullptr && context->rootRecord.resources != nullptr) {
      page.resources = context->rootRecord.resources;
      page.resources->retain();
    }
    // Stays true once set: if page 1 ran the font finishing step, page 2 runs it again only when
    // its font map loads or changes something.
    if (VKPDFLoadFontsAndXObjects(context, page.resources, finished)) finished = true;
  }
}

int64_t VKPDFCachedResourceCount(VKPDFContext *context, int32_t category) {
  if (!validCategory(category)) return 0;
  VKBinaryDict *cache = cacheSlot(context, category);
  return cache != nullptr ? cache->count() : 0;
}

void *VKPDFCachedResourceAt(VKPDFContext *context, int32_t category, int64_t index) {
  if (!validCategory(category)) return nullptr;
  VKBinaryDict *cache = cacheSlot(context, category);
  return cache != nullptr ? recordOf(cache->objectAtIndex(index)) : nullptr;
}

// The pointer is borrowed: it is good until the category's cache is released or, for an XObject,
// until VKPDFReleaseImagesAfterPage drops the record.
void *VKPDFCachedResource(VKPDFContext *context, int32_t category, int32_t objectNumber) {
  if (!validCategory(category)) return nullptr;
  VKBinaryDict *cache = cacheSlot(context, category);
  return cache != nullptr ? recordOf(cache->objectForKey(objectNumber)) : nullptr;
}

void *VKPDFFindResourceIn(VKPDFContext *context, VKPDFResources *resources, int32_t category,
                          const char *name) {
  if (resources == nullptr || name == nullptr || !validCategory(category)) return nullptr;
  VKPDFResourceEntry *entry = VKPDFResourceNamed(resources->map(category), name);
  if (entry == nullptr) return nullptr;
  // A name that is known but whose object was never loaded gives null, just like an unknown name.
  return VKPDFCachedResource(context, category, entry->objectRef.number);
}

void *VKPDFFindResource(VKPDFContext *context, VKData *resourceStack, int32_t category,
                        const char *name) {
  if (resourceStack == nullptr || name == nullptr || name[0] == 0 || !validCategory(category))
    return nullptr;
  // Without a cache no holder can give a record, so the walk over the stack is spared.
  if (cacheSlot(context, category) == nullptr) return nullptr;
  // Innermost first; a name whose object is not cached is looked up further
  // out.
  for (int64_t index = resourceStack->count() - 1; index >= 0; --index) {
    void *record = VKPDFFindResourceIn(context, stackEntry(resourceStack, index), category, name);
    if (record != nullptr) return record;
  }
  return nullptr;
}

void *VKPDFCopyResource(VKPDFContext *context, VKData *resourceStack, int32_t category,
                        const char *name, void *destination) {
  void *record = VKPDFFindResource(context, resourceStack, category, name);
  const VKPDFResourceRecordKind *kind = VKPDFResourceKindOf(category);
  if (record == nullptr || kind == nullptr || destination == nullptr) return nullptr;
  // Must stay the same size rule as in loadEntry, or the copy would run past the cached record or
  // miss its end. The destination needs room for at least a header.
  const int64_t size = kind->recordSize < static_cast<int64_t>(sizeof(VKPDFResourceRecordHeader))
                           ? static_cast<int64_t>(sizeof(VKPDFResourceRecordHeader))
                           : kind->recordSize;
  memcpy(destination, record, static_cast<size_t>(size));
  return destination;
}

void VKPDFReleaseResourceCache(VKPDFContext *context, int32_t category) {
  if (!validCategory(category)) return;
  VKBinaryDict *&cache = cacheSlot(context, category);
  if (cache == nullptr) return;
  const VKPDFResourceRecordKind *kind = VKPDFResourceKindOf(category);
  for (int64_t index = 0; index < cache->count(); ++index) {
    void *record = recordOf(cache->objectAtIndex(index));
    if (record == nullptr) continue;
    // The kind's release comes first and may free and null the resources itself, as the
    // property-list kind does. The line after it then finds null, and otherwise frees the
    // resources for kinds that leave them.
    if (kind != nullptr && kind->release != nullptr) kind->release(record);
    VKReleaseAndNull(&static_cast<VKPDFResourceRecordHeader *>(record)->resources);
  }
  // Comes last because the records live in the objects the cache holds. Nulling the slot lets a
  // later load create a new cache.
  VKReleaseAndNull(&cache);
}

void VKPDFReleaseResourceCaches(VKPDFContext *context) {
  for (int32_t category = 1; category <= kVKPDFResourceCategoryCount; ++category) {
    VKPDFReleaseResourceCache(context, category);
  }
}

namespace {

VKPDFResources *resourcesOfPage(VKPDFContext *context, const VKPDFPage &page) {
  // The same fallback to the root record as in the range pass, but without storing it in the page.
  return page.resources != nullptr ? page.resources : context->rootRecord.resources;
}

// The XObject numbers named by the resources of cached records (forms,
// Type 3 fonts, patterns ...): those images are drawn by whatever uses the
// record, on any page.
std::unordered_set<int32_t> namedByCachedRecords(VKPDFContext *context) {
  std::unordered_set<int32_t> named;
  for (int32_t category = 1; category <= kVKPDFResourceCategoryCount; ++category) {
    VKBinaryDict *cache = cacheSlot(context, category);
    for (int64_t index = 0; cache != nullptr && index < cache->count(); ++index) {
      const auto *header =
          static_cast<VKPDFResourceRecordHeader *>(recordOf(cache->objectAtIndex(index)));
      if (header == nullptr || header->resources == nullptr) continue;
      // The keys of byNumber are object numbers, so an object with several names counts once.
      const VKBinaryDict *numbers = header->resources->map(kVKPDFResourceXObject)->byNumber;
      for (int64_t entry = 0; numbers != nullptr && entry < numbers->count(); ++entry) {
        named.insert(numbers->keyAtIndex(entry));
      }
    }
  }
  return named;
}

void collectImageUses(VKPDFContext *context) {
  VKPDFContentState *state = context->content;
  // The lists are built once, on the first call after a page, from the pages and cached records of
  // that moment.
  state->imageUsesKnown = true;
  std::unordered_map<int32_t, size_t> lastPage;
  for (size_t index = 0; index < context->pages.size(); ++index) {
    VKPDFResources *resources = resourcesOfPage(context, context->pages[index]);
    const VKBinaryDict *numbers =
        resources != nullptr ? resources->map(kVKPDFResourceXObject)->byNumber : nullptr;
    for (int64_t entry = 0; numbers != nullptr && entry < numbers->count(); ++entry) {
      // Pages are visited in order, so the last write wins. An object named on pages 1 and 3 first
      // gets index 0, then 2, and is thus listed for release after page 3.
      lastPage[numbers->keyAtIndex(entry)] = index;
    }
  }
  const std::unordered_set<int32_t> named = namedByCachedRecords(context);
  state->imagesByLastPage.assign(context->pages.size(), {});
  for (const auto &[number, index] : lastPage) {
    // A number that some cached record names goes on no list and stays cached until the whole
    // cache is released.
    if (named.count(number) == 0) state->imagesByLastPage[index].push_back(number);
  }
}

}  // namespace

void VKPDFReleaseImagesAfterPage(VKPDFContext *context, int32_t pageNumber) {
  VKPDFContentState *state = context->content;
  if (state == nullptr || pageNumber < 1 || static_cast<size_t>(pageNumber) > context->pages.size())
    return;
  if (!state->imageUsesKnown) collectImageUses(context);
  // The lists have the length of the page array when they were built, so a page added since then
  // has none.
  if (static_cast<size_t>(pageNumber) > state->imagesByLastPage.size()) return;
  std::vector<int32_t> &numbers = state->imagesByLastPage[static_cast<size_t>(pageNumber - 1)];
  VKBinaryDict *cache = cacheSlot(context, kVKPDFResourceXObject);
  const VKPDFResourceRecordKind *kind = VKPDFXObjectRecordKind();
  for (int32_t number : numbers) {
    if (cache == nullptr) break;
    VKObject *holder = cache->objectForKey(number);
    // Null when the object was never loaded or is already gone; such numbers are passed over.
    void *record = recordOf(holder);
    // A form keeps its record: its resources were loaded with it.
    if (record == nullptr || static_cast<VKPDFResourceRecordHeader *>(record)->resources != nullptr)
      continue;
    // Must run before the holder is released, since the record's memory goes with it. The
    // resources are null at this point and need no release of their own.
    if (kind->release != nullptr) kind->release(record);
    // The cache's reference passes to us.
    cache->removeObject(holder);
    holder->release();
  }
  // Frees the list's memory and leaves it empty, so a second call for the same page releases
  // nothing.
  std::vector<int32_t>().swap(numbers);
}

bool VKPDFPushResources(VKData **stack, VKPDFResources *resources) {
  // The first push creates the stack, so a caller may start with a null pointer and must release
  // the stack itself.
  if (*stack == nullptr) *stack = new VKData(sizeof(VKPDFResources *), 0, 4, 4, true);
  auto *slot = static_cast<VKPDFResources **>((*stack)->appendElements(1, true));
  // A caller that gets false must not pop for this push, or it would remove the entry of an outer
  // holder. Null resources can be pushed: lookups pass over them, and pushes and pops stay paired.
  if (slot == nullptr) return false;
  *slot = resources;
  return true;
}

void VKPDFPopResources(VKData *stack) {
  // Only shortens the stack. The entry is not released because the push took no reference.
  if (stack != nullptr && stack->count() > 0) stack->setCount(stack->count() - 1);
}
