#pragma once

// The resource caches and loaders. Each resource object is read
// once per document into a record kept in the context's cache of its
// category, keyed by object number; content finds a named resource through
// the page's resource stack (innermost holder first) and gets a copy of the
// cached record. A font object named under several names or on several
// pages is thus resolved once, in its one record, and no record ever needs
// to borrow the resolved font of another: the copy of an equal loaded
// font's resolved block (VKPDFReuseLoadedFont) is not needed.
//
// A category's record layout, start state and reader come from its
// VKPDFResourceRecordKind, which the code owning the category provides by
// defining that category's kind function (VKPDFFontRecordKind ...).

#include <cstdint>

#include "engine/pdf/content/objects/VKPDFResourceRecord.h"
#include "engine/pdf/content/objects/VKPDFResources.h"

class VKBinaryDict;
class VKData;
struct VKPDFContext;

// How one category's records are made. Records are trivially copyable:
// lookups copy them by bytes, and pointers inside a record stay owned by the
// cached record (copies borrow them).
struct VKPDFResourceRecordKind {
  int64_t recordSize;  // the whole record, VKPDFResourceRecordHeader first
  // Stops between entries when VKPDFAtEnd is true (the font loader).
  bool stopsAtEndOfData;
  // The start state of a zeroed record (before the entry is copied in);
  // null: zero.
  void (*prepare)(VKPDFContext *context, void *record);
  // Reads the object of record->header.objectRef (for an inline resource
  // the reader stands at it); null: entry only.
  void (*read)(VKPDFContext *context, void *record);
  // Category finishing after the entry was copied over the record again;
  // may be null.
  void (*finish)(VKPDFContext *context, void *record);
  // Called for an entry already in the cache (fonts: resolve a font whose
  // id is still 0); true when it may have changed anything. May be null.
  bool (*revisit)(VKPDFContext *context, void *record);
  // Called after the last entry of a map (fonts: the style fonts); may be null.
  void (*mapDone)(VKPDFContext *context);
  // Frees what a cached record owns; may be null.
  void (*release)(void *record);
};

// One kind per category, defined by the code of the category.
const VKPDFResourceRecordKind *VKPDFFontRecordKind();
const VKPDFResourceRecordKind *VKPDFColorSpaceRecordKind();
const VKPDFResourceRecordKind *VKPDFXObjectRecordKind();
const VKPDFResourceRecordKind *VKPDFPropertiesRecordKind();
const VKPDFResourceRecordKind *VKPDFExtGStateRecordKind();
const VKPDFResourceRecordKind *VKPDFShadingRecordKind();
const VKPDFResourceRecordKind *VKPDFPatternRecordKind();
// The kind of a category (kVKPDFResourceFont ...); null for others.
const VKPDFResourceRecordKind *VKPDFResourceKindOf(int32_t category);

// Loads every category of the resources (and the resources of each loaded
// record); nothing for null.
void VKPDFLoadResources(VKPDFContext *context, VKPDFResources *resources);
// Loads the entries of one category map that are not cached yet. This one
// loader serves every category; what differs between the categories (record,
// start state, reader, finishing) comes from the category's record kind.
void VKPDFLoadResourceMap(VKPDFContext *context, VKPDFResourceMap *map, int32_t category);
// The loader of each category, in the order VKPDFLoadResources runs them.
inline void VKPDFLoadFonts(VKPDFContext *context, VKPDFResourceMap *map) {
  VKPDFLoadResourceMap(context, map, kVKPDFResourceFont);
}
inline void VKPDFLoadColorSpaces(VKPDFContext *context, VKPDFResourceMap *map) {
  VKPDFLoadResourceMap(context, map, kVKPDFResourceColorSpace);
}
inline void VKPDFLoadXObjects(VKPDFContext *context, VKPDFResourceMap *map) {
  VKPDFLoadResourceMap(context, map, kVKPDFResourceXObject);
}
inline void VKPDFLoadProperties(VKPDFContext *context, VKPDFResourceMap *map) {
  VKPDFLoadResourceMap(context, map, kVKPDFResourceProperties);
}
inline void VKPDFLoadExtGStates(VKPDFContext *context, VKPDFResourceMap *map) {
  VKPDFLoadResourceMap(context, map, kVKPDFResourceExtGState);
}
inline void VKPDFLoadShadings(VKPDFContext *context, VKPDFResourceMap *map) {
  VKPDFLoadResourceMap(context, map, kVKPDFResourceShading);
}
inline void VKPDFLoadPatterns(VKPDFContext *context, VKPDFResourceMap *map) {
  VKPDFLoadResourceMap(context, map, kVKPDFResourcePattern);
}
// The reduced loading of the glyph pre-pass: fonts and XObjects only. In
// the range's pass nothing else runs between the pages' maps, so once a font
// map's finishing step has run, a later page's font map whose entries were
// all cached (and whose revisits did nothing) skips that step: it would run
// on the same fonts again.
// With skipIdleFinish a font map whose entries changed nothing skips its
// finishing step; true when the font map's finishing step ran.
bool VKPDFLoadFontsAndXObjects(VKPDFContext *context, VKPDFResources *resources,
                               bool skipIdleFinish = false);
void VKPDFLoadRangeFontsAndXObjects(VKPDFContext *context);

// The records of a category's cache in storage order.
int64_t VKPDFCachedResourceCount(VKPDFContext *context, int32_t category);
void *VKPDFCachedResourceAt(VKPDFContext *context, int32_t category, int64_t index);
// The cached record of an object number, or null.
void *VKPDFCachedResource(VKPDFContext *context, int32_t category, int32_t objectNumber);
// One lookup serves the seven categories (font, colour space, XObject,
// graphics state, properties, shading, pattern): it takes the category
// where a lookup per category would differ only in it.
// Looks the name (UTF-8, without "/") up in the category map of each
// resource record of the stack (a VKData of VKPDFResources *), innermost
// first; the cached record of the first holder whose object for the name is
// cached, or null.
void *VKPDFFindResource(VKPDFContext *context, VKData *resourceStack, int32_t category,
                        const char *name);
// The same, copying the record into destination (recordSize bytes of the
// category's kind); null (destination unchanged) when not found.
void *VKPDFCopyResource(VKPDFContext *context, VKData *resourceStack, int32_t category,
                        const char *name, void *destination);
// The lookup of each category, copying the record into destination.
inline void *VKPDFFindColorSpaceResource(VKPDFContext *context, VKData *resourceStack,
                                         const char *name, void *destination) {
  return VKPDFCopyResource(context, resourceStack, kVKPDFResourceColorSpace, name, destination);
}
inline void *VKPDFFindXObjectResource(VKPDFContext *context, VKData *resourceStack,
                                      const char *name, void *destination) {
  return VKPDFCopyResource(context, resourceStack, kVKPDFResourceXObject, name, destination);
}
inline void *VKPDFFindExtGStateResource(VKPDFContext *context, VKData *resourceStack,
                                        const char *name, void *destination) {
  return VKPDFCopyResource(context, resourceStack, kVKPDFResourceExtGState, name, destination);
}
inline void *VKPDFFindPatternResource(VKPDFContext *context, VKData *resourceStack,
                                      const char *name, void *destination) {
  return VKPDFCopyResource(context, resourceStack, kVKPDFResourcePattern, name, destination);
}
inline void *VKPDFFindPropertiesResource(VKPDFContext *context, VKData *resourceStack,
                                         const char *name, void *destination) {
  return VKPDFCopyResource(context, resourceStack, kVKPDFResourceProperties, name, destination);
}
inline void *VKPDFFindShadingResource(VKPDFContext *context, VKData *resourceStack,
                                      const char *name, void *destination) {
  return VKPDFCopyResource(context, resourceStack, kVKPDFResourceShading, name, destination);
}
// The same in one resource record (a form's own resources).
void *VKPDFFindResourceIn(VKPDFContext *context, VKPDFResources *resources, int32_t category,
                          const char *name);
// Releases every cached record and the caches.
void VKPDFReleaseResourceCaches(VKPDFContext *context);
// Releases the cached records of one category and its cache (a later read
// loads what it names again); nothing for an unknown category.
void VKPDFReleaseResourceCache(VKPDFContext *context, int32_t category);

// After a page is read: releases the cached image XObjects that only the
// resources of pages name and that no later page names, so a long
// document does not keep every page's images to its end. Forms, and
// images that a form, pattern, font or annotation names, stay cached. A
// released image named again is read again into the same record.
void VKPDFReleaseImagesAfterPage(VKPDFContext *context, int32_t pageNumber);

// Resource-stack helpers: push a content holder's resources (borrowed);
// false when the stack cannot grow.
bool VKPDFPushResources(VKData **stack, VKPDFResources *resources);
void VKPDFPopResources(VKData *stack);
