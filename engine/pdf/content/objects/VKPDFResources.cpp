/*
 * Parses the resources of a content holder from PDF syntax into a VKPDFResources record.
 * VKPDFReadPageObjectDictionary finds the dictionary, following references, and walks its keys;
 * category keys lead through VKPDFReadResourceEntry to VKPDFReadResourceMap, which registers names
 * with their objects. The readers share the context's current token and read position, so a reader
 * must use up the value of its key, or the walk takes what is left for keys. Inline values have no
 * object number; they get a synthetic one and go to the loader while the reader still stands at
 * them.
 */
#include "engine/pdf/content/objects/VKPDFResources.h"

#include <cstring>

#include "engine/foundation/strings/VKUniStr.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFPieceInfo.h"
#include "engine/pdf/file/syntax/VKPDFDictionaryWalk.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

constexpr int64_t kMapCapacity = 32;
constexpr int64_t kMapGrowStep = 32;

// The order has to follow the category enum, since a key's index plus one is its category: /Font
// at index 0 gives 1, /Pattern at index 6 gives 7.
constexpr const char *kCategoryKeys[kVKPDFResourceCategoryCount] = {
    "/Font", "/ColorSpace", "/XObject", "/ExtGState", "/Properties", "/Shading", "/Pattern"};

void releaseMap(VKPDFResourceMap *map) {
  VKReleaseAndNull(&map->byName);
  VKReleaseAndNull(&map->byNumber);
}

bool isDefaultColorSpaceKey(const VKPDFContext *context) {
  return VKPDFTokenIs(context, "/DefaultGray") || VKPDFTokenIs(context, "/DefaultRGB") ||
         VKPDFTokenIs(context, "/DefaultCMYK") || VKPDFTokenIs(context, "/DefaultLAB");
}

// Enters one resource in both maps. The reference comes by value, so the number given to an inline
// resource stays unknown to the caller, which relies on that to tell inline from referenced. The
// name buffer must have the full 66 bytes, as they are copied whole.
void registerEntry(VKPDFContext *context, VKPDFResourceMap *map, const char *name,
                   VKPDFObjectRef ref) {
  // The counter runs downwards: if it stands at -1, this entry gets -1 and the next inline one -2.
  // Both entries made below must carry the same number, so it is drawn once, before the loop.
  if (ref.number == 0) ref.number = context->syntheticObjectNumber--;
  // Maps are made with their first entry; a category without entries keeps null pointers, which
  // VKPDFResourceNamed checks for.
  if (map->byName == nullptr) map->byName = new VKDictionary(kMapCapacity, false, true);
  if (map->byNumber == nullptr) map->byNumber = new VKBinaryDict(kMapCapacity, kMapGrowStep);
  for (int32_t copy = 0; copy < 2; ++copy) {
    auto *entry = new VKPDFResourceEntry();
    memcpy(entry->name, name, kVKPDFResourceNameSize);
    entry->objectRef = ref;
    entry->objectRef.stream = nullptr;
    if (copy == 0) {
      map->byName->setObjectForKey(entry, name, 0, ref.number);
    } else {
      map->byNumber->setObjectForKey(entry, ref.number, 0, 0);
    }
    entry->release();
  }
}

// Passes over an inline value that is still the current token.
void skipInlineValue(VKPDFContext *context) {
  if (VKPDFTokenIs(context, "<<")) {
    VKPDFSkipDictionary(context, 0);
  } else if (VKPDFTokenIs(context, "[")) {
    VKPDFSkipArray(context, 0);
  }
}

// A resource name and its value; the value's first token is read here.
void readNamedResource(VKPDFContext *context, VKPDFResourceMap *map, int32_t category) {
  if (isDefaultColorSpaceKey(context)) {
    // A default colour space is never a named resource. A value given by
    // reference is read too, so that its numbers are not taken for a map
    // held in another object.
    VKPDFNextToken(context);
    if (VKPDFTokenIsNumber(context)) {
      VKPDFObjectRef unused;
      VKPDFReadObjectRef(context, &unused);
    }
    skipInlineValue(context);
    return;
  }
  char name[kVKPDFResourceNameSize];
  VKPDFTokenToResourceName(context, name);
  if (name[0] == 0) {
    VKPDFNextToken(context);
    return;
  }
  VKPDFNextToken(context);
  VKPDFObjectRef ref;
  bool keep = true;
  const bool inlineValue = VKPDFTokenIs(context, "<<") || VKPDFTokenIs(context, "[");
  if (VKPDFTokenIsNumber(context)) {
    VKPDFReadObjectRef(context, &ref);
  } else if (!inlineValue) {
    // A direct name, as in /CS0 /DeviceRGB, is no object to cache, so the entry is dropped once
    // its value has been read.
    keep = false;
  }
  // A "<" right after the value's first token drops the entry, unless that
  // token opened an inline object: a "<" there is the object's own (a hex
  // string or a nested dictionary written without a space).
  if (VKPDFPeekChar(context) == '<' && !inlineValue) keep = false;
  if (!keep) return;
  registerEntry(context, map, name, ref);
  // For 10 0 R the work ends here with the entry made. An inline value still has number 0 in this
  // copy and must be loaded now, while the reader stands at it.
  if (ref.number >= 1) return;
  VKPDFLoadResourceMap(context, map, category);
  skipInlineValue(context);
}

void readMapReference(VKPDFContext *context, VKPDFResourceMap *map, int32_t category) {
  VKPDFObjectRef ref;
  VKPDFReadObjectRef(context, &ref);
  VKPDFVisitReference(context, &ref, [map, category](VKPDFContext *visiting) {
    VKPDFReadResourceMap(visiting, map, category);
  });
}

// Starts at depth 1 because the opening bracket has been read; nested arrays are counted so that
// their closing brackets do not end the reading early. Bits are added, not replaced: [/PDF /Text
// /ImageC] gives 1 + 2 + 8 = 11. Other names are ignored.
void readProcSetArray(VKPDFContext *context, uint8_t *flags) {
  int32_t depth = 1;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "[")) {
      ++depth;
    } else if (VKPDFTokenIs(context, "]")) {
      if (--depth <= 0) return;
    } else if (VKPDFTokenIs(context, "/PDF")) {
      *flags |= kVKPDFProcSetPDF;
    } else if (VKPDFTokenIs(context, "/Text")) {
      *flags |= kVKPDFProcSetText;
    } else if (VKPDFTokenIs(context, "/ImageB")) {
      *flags |= kVKPDFProcSetImageB;
    } else if (VKPDFTokenIs(context, "/ImageC")) {
      *flags |= kVKPDFProcSetImageC;
    } else if (VKPDFTokenIs(context, "/ImageI")) {
      *flags |= kVKPDFProcSetImageI;
    }
  }
}

// Callback for a /ProcSet held in another object. It looks for the first array and stops at
// endobj, which keeps it from reading into the object that follows.
void VKPDFReadProcSetObject(VKPDFContext *context, VKPDFObjectRef *ref, void *data) {
  auto *flags = static_cast<uint8_t *>(data);
  VKPDFVisitReference(context, ref, [flags](VKPDFContext *visiting) {
    while (VKPDFAtEnd(visiting) == 0) {
      VKPDFNextToken(visiting);
      if (VKPDFTokenIs(visiting, "endobj")) return;
      if (VKPDFTokenIs(visiting, "[")) {
        readProcSetArray(visiting, flags);
        return;
      }
    }
  });
}

// Handles one key and uses up its value. The answer is true in every case, so the walk ends by the
// closing of the dictionary and not by a key.
bool readBodyKey(VKPDFContext *context, VKPDFResources *resources) {
  if (VKPDFTokenIs(context, "[")) {
    VKPDFSkipArray(context, 0);
  } else if (VKPDFTokenIs(context, "/Type") || VKPDFTokenIs(context, "/Subtype")) {
    VKPDFReadValueToken(context);
  } else if (VKPDFTokenIs(context, "/Contents")) {
    VKPDFReadObjectRefList(context, &resources->contents, 0);
  } else if (VKPDFTokenIs(context, "/Annots") || VKPDFTokenIs(context, "/Thumb") ||
             VKPDFTokenIs(context, "/Encoding")) {
    VKPDFSkipObjectRefList(context);
  } else if (VKPDFTokenIs(context, "/ProcSet") || VKPDFTokenIs(context, "/ProcSets")) {
    VKPDFReadProcSet(context, &resources->procSets);
  } else if (VKPDFTokenIs(context, "/LastModified")) {
    VKPDFReadTextString(context, 0, 0);
  } else if (VKPDFTokenIs(context, "/PieceInfo")) {
    // Some producers keep their private data here instead of in the page.
    VKPDFReadPieceInfoValue(context);
  } else if (VKPDFTokenIs(context, "/Para")) {
    VKPDFSkipDictionary(context, 1);
  } else if (context->token.count >= 3 && context->token.units[0] == '/' &&
             context->token.units[1] == 'E' && context->token.units[2] >= '0' &&
             context->token.units[2] <= '9') {
    // Matches keys such as /E0 or /E12. /ExtGState has an x where the digit is tested and goes on
    // to the category branch.
    VKPDFSkipDictionary(context, 1);
  } else if (VKPDFTokenIs(context, "/TLPageId")) {
    VKPDFSkipString(context);
  } else if (VKPDFResourceCategoryForToken(context) != 0) {
    VKPDFResources *slot = resources;
    VKPDFReadResourceEntry(context, &slot);
  } else {
    VKPDFSkipValue(context);
  }
  return true;
}

// The page object's keys from the current token on, one level inside its
// dictionary.
void readDictionaryBody(VKPDFContext *context, VKPDFResources *resources) {
  VKPDFWalkShape shape;
  shape.readFirst = false;
  shape.depth = 1;
  shape.readsBeforeEndTest = true;
  VKPDFWalkTokens(
      context, shape, VKPDFLeaveFirstLevel,
      [resources](VKPDFContext *reading, int32_t *) { return readBodyKey(reading, resources); });
}

}  // namespace

VKPDFResources::~VKPDFResources() {
  VKReleaseAndNull(&contents);
  for (VKPDFResourceMap &resourceMap : maps) releaseMap(&resourceMap);
}

int32_t VKPDFResourceCategoryForToken(const VKPDFContext *context) {
  for (int32_t index = 0; index < kVKPDFResourceCategoryCount; ++index) {
    if (VKPDFTokenIs(context, kCategoryKeys[index])) return index + 1;
  }
  return 0;
}

void VKPDFReadPageObjectDictionary(VKPDFContext *context, VKPDFResources **slot) {
  if (*slot == nullptr) *slot = new VKPDFResources();
  VKPDFNextToken(context);
  if (VKPDFTokenIsNumber(context)) {
    VKPDFObjectRef ref;
    VKPDFReadObjectRef(context, &ref);
    VKPDFVisitReference(context, &ref, [slot](VKPDFContext *visiting) {
      VKPDFReadPageObjectDictionary(visiting, slot);
    });
    return;
  }
  if (VKPDFTokenIs(context, "<<")) {
    // Steps onto the first key, where a dictionary without its opening token already stands, so
    // both cases go on alike.
    VKPDFNextToken(context);
    readDictionaryBody(context, *slot);
    return;
  }
  readDictionaryBody(context, *slot);
}

int32_t VKPDFReadResourceEntry(VKPDFContext *context, VKPDFResources **slot) {
  const int32_t category = VKPDFResourceCategoryForToken(context);
  const bool contents = VKPDFTokenIs(context, "/Contents");
  // Tested before the record is made, so an unrelated token leaves an empty slot empty.
  if (category == 0 && !contents) return 0;
  if (*slot == nullptr) *slot = new VKPDFResources();
  if (contents) {
    VKPDFReadObjectRefList(context, &(*slot)->contents, 0);
  } else {
    VKPDFReadResourceMap(context, (*slot)->map(category), category);
  }
  return 1;
}

void VKPDFReadResourceMap(VKPDFContext *context, VKPDFResourceMap *map, int32_t category) {
  // Each entry read at the first level ends the walk once that level closed.
  VKPDFWalkTokens(context, VKPDFWalkShape{}, VKPDFLeaveFirstLevel,
                  [&](VKPDFContext *, int32_t *depth) {
                    if (VKPDFTokenIs(context, "null")) return true;
                    if (context->token.count > 0 && context->token.units[0] == '/') {
                      readNamedResource(context, map, category);
                    } else if (VKPDFTokenIsNumber(context)) {
                      readMapReference(context, map, category);
                    } else {
                      return true;
                    }
                    // At depth 0 this ends the walk: for /Font 12 0 R the value is complete after
                    // the reference, and reading on would swallow the holder's next key. Inside <<
                    // /F1 5 0 R /F2 6 0 R >> the depth is 1 and the walk continues.
                    return *depth >= 1;
                  });
}

void VKPDFReadProcSet(VKPDFContext *context, uint8_t *flags) {
  VKPDFNextToken(context);
  if (VKPDFTokenIsNumber(context)) {
    VKPDFForEachReference(context, VKPDFReadProcSetObject, flags, 0);
  } else if (VKPDFTokenIs(context, "[")) {
    readProcSetArray(context, flags);
  }
}

VKPDFResourceEntry *VKPDFResourceNamed(VKPDFResourceMap *map, const char *name) {
  if (map->byName == nullptr) return nullptr;
  return static_cast<VKPDFResourceEntry *>(map->byName->objectForKey(name));
}

void VKPDFTokenToResourceName(const VKPDFContext *context, char *name) {
  VKUniStr1024 text = context->token;
  VKPDFStripNameSlash(&text);
  char buffer[4 * 1024 + 1];
  VKCStringFromUniStr(buffer, &text);
  size_t length = strlen(buffer);
  // A 70-byte name is cut to 65. If a two-byte character fills bytes 64 and 65, byte 65 is a
  // continuation byte, so the loop steps back to 64 and the character is left out whole. An uncut
  // name has its 0 at this place and the loop stops at once.
  if (length >= static_cast<size_t>(kVKPDFResourceNameSize)) length = kVKPDFResourceNameSize - 1;
  // Never cut a UTF-8 sequence in its middle.
  while (length > 0 && (static_cast<uint8_t>(buffer[length]) & 0xC0) == 0x80) --length;
  memcpy(name, buffer, length);
  name[length] = 0;
}
