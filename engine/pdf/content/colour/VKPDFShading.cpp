/*
 * Reads shading and pattern dictionaries into their records. Both readers push the object's
 * reference, walk the dictionary through one shared token walk that hands keys to a
 * reader-specific handler, note where stream data begins, and pop the reference. The pattern
 * reader calls the shading reader for a nested shading. A shading's geometry and function values
 * are stored in the function of its colour space, and its gradient is built from there once the
 * walk is over. Records are meant to be reset before reading, since an absent key leaves its field
 * alone.
 */
#include "engine/pdf/content/colour/VKPDFShading.h"

#include <cstring>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/colour/VKPDFColorSpaceReaders.h"
#include "engine/pdf/content/colour/VKPDFFunctionReaders.h"
#include "engine/pdf/content/colour/VKPDFShadingGradient.h"
#include "engine/pdf/content/interpreter/VKPDFGradient.h"
#include "engine/pdf/content/objects/VKPDFResources.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFDictionaryWalk.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/file/syntax/VKPDFStreamDictionary.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

// The mask is given unshifted and also trims the value, so an oversized number cannot spill into
// neighbouring fields: with shift 9 and mask 1 only bit 9 (0x200) can change.
void setBits(uint16_t *flags, int32_t shift, uint16_t mask, int32_t value) {
  *flags = static_cast<uint16_t>((*flags & ~(mask << shift)) | ((value & mask) << shift));
}

// The colour flag bits that carry a type.
void setColorTypeBits(VKPDFColorEntry *color, int32_t shift, uint16_t mask, int32_t value) {
  setBits(&color->flags, shift, mask, value);
}

// The stream keys both readers share; true when the token was one.
bool readStreamKey(VKPDFContext *context, VKPDFStream *stream, int32_t *length) {
  if (VKPDFTokenIs(context, "/Length")) {
    *length = VKPDFReadIntegerValue(context);
  } else if (VKPDFTokenIs(context, "/Filter")) {
    VKPDFReadFilterNames(context, stream);
  } else if (VKPDFTokenIs(context, "/DecodeParms")) {
    VKPDFReadDecodeParms(context, stream);
  } else if (VKPDFReadDecodeParm(context, stream) == 0) {
    // The last reader tries the token as a single decode parameter. Its 0 means the key is
    // unknown, and the false passed up makes the walk skip the value.
    return false;
  }
  return true;
}

// The walk both readers make: the dictionary's keys go to onKey (which
// answers false for a key it does not know, whose value is then skipped);
// at "stream" onStream runs and the walk ends. An object read from the file
// without cross-reference streams ends at "endobj" or "stream" only; an
// inline dictionary ends at its closing ">>" unless "stream" follows.
template <typename OnKey, typename OnStream>
void walkDictionary(VKPDFContext *context, VKPDFObjectRef *ref, int32_t depth, OnKey &&onKey,
                    OnStream &&onStream) {
  // The object may have a "stream" keyword after its closing brackets, so the walk goes on past
  // them in this case.
  const bool fromFile = ref != nullptr && ref->number >= 0 && context->xrefStreams.empty();
  bool streamFound = false;
  VKPDFWalkShape shape;
  shape.depth = depth;
  VKPDFWalkTokens(
      context, shape,
      [&](int32_t *level) {
        // In this handler for closing brackets true ends the walk; in the token handler below it
        // is false that ends it. A level under 0 means a bracket closed that this walk did not
        // open.
        --*level;
        if (*level < 0) return true;
        if (fromFile || *level > 0) return false;
        VKPDFSkipWhiteSpace(context, 1);
        // One character is enough to tell a following "stream" from the next key of an enclosing
        // dictionary, which begins with a slash and must not be consumed here.
        if (VKPDFPeekChar(context) != 's') return true;
        VKPDFNextToken(context);
        streamFound = VKPDFTokenIs(context, "stream");
        return true;
      },
      [&](VKPDFContext *, int32_t *) {
        if (VKPDFTokenIs(context, "stream")) {
          streamFound = true;
          return false;
        }
        if (VKPDFTokenIs(context, "endstream")) return true;
        if (!onKey()) VKPDFSkipValue(context);
        return true;
      });
  // Runs after the walk, so the handler sees the keys already collected and a read position just
  // past the "stream" keyword.
  if (streamFound) onStream();
}

// The number of the object a reader visits: 0 for an inline dictionary.
int32_t visitedNumber(const VKPDFObjectRef *ref) {
  // Zero and negative numbers count as inline too. Callers then pass a null reference on, so the
  // reference may be dereferenced only when this is above 0.
  return ref != nullptr && ref->number > 0 ? ref->number : 0;
}

}  // namespace

void VKPDFShadingReset(VKPDFShading *shading) {
  // Just the type bits are cleared; the anti-alias and pattern bits survive, as do the box, the
  // bit sizes and the gradient list.
  shading->shadingFlags = static_cast<uint8_t>(shading->shadingFlags & ~kVKPDFShadingTypeMask);
  shading->gradientKind = 0;
  shading->gradientClass = 0;
  // The colour space's header is saved around the reset, which would otherwise take the record's
  // identity with it.
  const VKPDFResourceRecordHeader header = shading->colorSpace.header;
  VKPDFColorSpaceReset(&shading->colorSpace);
  shading->colorSpace.header = header;
}

void VKPDFPatternReset(VKPDFPattern *pattern) {
  uint16_t flags = pattern->patternFlags;
  setBits(&flags, 0, kVKPDFPatternTypeMask, 0);
  const VKPDFResourceRecordHeader header = pattern->colorSpace.header;
  VKPDFColorSpaceReset(&pattern->colorSpace);
  pattern->colorSpace.header = header;
  // Paint type and tiling type start at 1 and the shading type at 0, the values a pattern keeps
  // when its dictionary lacks those keys. The flags are changed in a local copy and written back
  // once.
  setBits(&flags, kVKPDFPatternPaintTypeShift, 3, 1);
  setBits(&flags, kVKPDFPatternShadingTypeShift, 7, 0);
  setBits(&flags, kVKPDFPatternTilingTypeShift, 3, 1);
  pattern->patternFlags = flags;
  VKMatrixSetIdentity(&pattern->matrix);
  VKPDFShadingReset(&pattern->shading);
}

void VKPDFShadingFree(VKPDFShading *shading) {
  VKPDFColorSpaceFree(&shading->colorSpace);
  VKPDFReleaseGradientList(&shading->gradient);
}

void VKPDFPatternFree(VKPDFPattern *pattern) {
  // The pattern has a colour space of its own besides the one inside its shading, so both must be
  // freed.
  VKPDFColorSpaceFree(&pattern->colorSpace);
  VKPDFShadingFree(&pattern->shading);
}

int32_t VKPDFShadingType(const VKPDFShading *shading) {
  return shading->shadingFlags & kVKPDFShadingTypeMask;
}
int32_t VKPDFPatternType(const VKPDFPattern *pattern) {
  return pattern->patternFlags & kVKPDFPatternTypeMask;
}
int32_t VKPDFPatternPaintType(const VKPDFPattern *pattern) {
  return (pattern->patternFlags >> kVKPDFPatternPaintTypeShift) & 3;
}
int32_t VKPDFPatternTilingType(const VKPDFPattern *pattern) {
  return (pattern->patternFlags >> kVKPDFPatternTilingTypeShift) & 3;
}
int32_t VKPDFPatternShadingType(const VKPDFPattern *pattern) {
  return (pattern->patternFlags >> kVKPDFPatternShadingTypeShift) & 7;
}

void VKPDFReadShading(VKPDFContext *context, VKPDFObjectRef *ref, VKPDFShading *shading) {
  const int32_t number = visitedNumber(ref);
  VKPDFObjectRef *visit = number > 0 ? ref : nullptr;
  if (!VKPDFPushReference(context, visit)) {
    // A refused push still gets its pop, and the shading is left as it was.
    VKPDFPopReference(context, visit);
    return;
  }
  VKPDFFunctionReadingScope functions;
  VKPDFStream stream;
  VKPDFStreamInit(&stream);
  // The shading's /Coords, /Decode, /Bounds and similar keys land in the function inside this
  // colour space, where they sit beside what /Function gives.
  VKPDFColorSpace &space = shading->colorSpace;
  VKPDFFunction &function = space.function;
  auto onKey = [&]() {
    if (VKPDFTokenIs(context, "/ShadingType")) {
      const int32_t type = VKPDFReadInteger(context) & kVKPDFShadingTypeMask;
      shading->shadingFlags =
          static_cast<uint8_t>((shading->shadingFlags & ~kVKPDFShadingTypeMask) | type);
      // The type is kept twice, in the shading's flags and in the colour's flag bits; a change to
      // one must be made to the other.
      setColorTypeBits(&space.color, kVKPDFColorShadingTypeShift, 7, type);
    } else if (VKPDFTokenIs(context, "/Type")) {
      VKPDFReadValueToken(context);
      if (VKPDFTokenIs(context, "/Pattern")) shading->shadingFlags |= kVKPDFShadingIsPattern;
    } else if (VKPDFTokenIs(context, "/Subtype")) {
      VKPDFReadValueToken(context);
    } else if (VKPDFTokenIs(context, "/PatternType")) {
      // The presence of this key marks the record as a pattern, even without a /Type saying so.
      const int32_t type = VKPDFReadInteger(context) & 3;
      shading->shadingFlags =
          static_cast<uint8_t>((shading->shadingFlags & ~kVKPDFShadingPatternTypeMask) |
                               (type << kVKPDFShadingPatternTypeShift) | kVKPDFShadingIsPattern);
    } else if (VKPDFTokenIs(context, "/BBox")) {
      VKPDFReadRectangle(context, &shading->bbox);
    } else if (VKPDFTokenIs(context, "/AntiAlias")) {
      if (VKPDFReadBoolean(context) != 0) {
        shading->shadingFlags |= kVKPDFShadingAntiAlias;
      } else {
        // Cleared explicitly, because the reset leaves this bit alone and an earlier true could
        // otherwise remain.
        shading->shadingFlags =
            static_cast<uint8_t>(shading->shadingFlags & ~kVKPDFShadingAntiAlias);
      }
    } else if (VKPDFTokenIs(context, "/ColorSpace")) {
      VKPDFReadColorSpace(context, &space);
    } else if (VKPDFTokenIs(context, "/Function")) {
      // The callback runs for the references found under the key and gets the colour space, so
      // that function data is stored with the space.
      VKPDFForEachReference(context, VKPDFReadShadingFunctionCallback, &space, 1);
    } else if (VKPDFTokenIs(context, "/Matrix")) {
      VKPDFReadMatrix(context, &function.matrix);
    } else if (VKPDFTokenIs(context, "/Domain") || VKPDFTokenIs(context, "/Extend") ||
               VKPDFTokenIs(context, "/Background") || VKPDFTokenIs(context, "/FHGradStruct")) {
      // These values are passed over and not stored, so nothing from them reaches the gradient by
      // way of this reader.
      VKPDFSkipArray(context, 1);
    } else if (VKPDFTokenIs(context, "/Range")) {
      // At most four pairs are taken, and their count becomes the function's output count.
      VKPDFReadNumberPairs(context, &function.range[0][0], &function.outputCount, 4);
    } else if (VKPDFTokenIs(context, "/Coords")) {
      VKPDFReadNumberPairs(context, &function.coords[0][0], &function.coordsCount,
                           kVKPDFMaxShadingCoordPairs);
    } else if (VKPDFTokenIs(context, "/Decode")) {
      VKPDFReadNumberPairs(context, &function.decode[0][0], &function.decodeCount,
                           kVKPDFMaxShadingDecodePairs);
    } else if (VKPDFTokenIs(context, "/Encode")) {
      VKPDFReadNumberPairs(context, &function.encode[0][0], &function.encodeCount,
                           kVKPDFMaxShadingDecodePairs);
    } else if (VKPDFTokenIs(context, "/Bounds")) {
      VKPDFReadNumberArray(context, function.bounds, &function.boundsCount, kVKPDFMaxShadingBounds);
    } else if (VKPDFTokenIs(context, "/ExtGState")) {
      VKPDFSkipObjectRefList(context);
    } else if (VKPDFTokenIs(context, "/BitsPerCoordinate")) {
      shading->bitsPerCoordinate = VKPDFReadIntegerValue(context);
    } else if (VKPDFTokenIs(context, "/BitsPerComponent")) {
      shading->bitsPerComponent = VKPDFReadIntegerValue(context);
    } else if (VKPDFTokenIs(context, "/BitsPerFlag")) {
      shading->bitsPerFlag = VKPDFReadIntegerValue(context);
    } else if (VKPDFTokenIs(context, "/VerticesPerRow")) {
      shading->verticesPerRow = VKPDFReadIntegerValue(context);
    } else if (VKPDFTokenIs(context, "/FHGradSize")) {
      // Consumes the key's single value token and drops it.
      VKPDFNextToken(context);
    } else {
      return readStreamKey(context, &stream, &shading->streamLength);
    }
    return true;
  };
  auto onStream = [&]() {
    shading->streamParameters = stream.parameters;
    shading->decryptionNumber = number;
    // An inline shading has no object number, and its reference may be null, hence the test before
    // the generation is read.
    shading->decryptionGeneration = number > 0 ? ref->generation : 0;
    shading->streamOffset = VKPDFTell(context);
    // The data of mesh and function-based shadings is not decoded: they
    // become gradients from white to full ink.
    const int32_t type = VKPDFShadingType(shading);
    // A type still at 0 also comes here. As this runs after the walk, the two end colours replace
    // whatever was in c0 and c1 before.
    if (type == 1 || (type != 2 && type != 3)) {
      VKPDFColorEntry &c0 = function.c0;
      VKPDFColorEntry &c1 = function.c1;
      for (uint16_t &value : c0.rgb) value = 65535;
      for (uint16_t &value : c0.cmyk) value = 0;
      for (uint16_t &value : c1.rgb) value = 0;
      for (uint16_t &value : c1.cmyk) value = 65535;
    }
  };
  // A numbered object is walked from before its opening brackets, so it starts at depth 0; for an
  // inline dictionary the caller has already consumed them, so it starts at 1.
  walkDictionary(context, visit, number > 0 ? 0 : 1, onKey, onStream);
  // Must follow the walk, since keys may come in any order and the gradient needs the type,
  // coordinates and colours together.
  VKPDFBuildShadingGradient(context, shading);
  VKPDFPopReference(context, visit);
}

void VKPDFReadPattern(VKPDFContext *context, VKPDFObjectRef *ref, VKPDFPattern *pattern) {
  const int32_t number = visitedNumber(ref);
  VKPDFObjectRef *visit = number > 0 ? ref : nullptr;
  if (!VKPDFPushReference(context, visit)) {
    VKPDFPopReference(context, visit);
    return;
  }
  VKPDFStream stream;
  VKPDFStreamInit(&stream);
  VKPDFShading &shading = pattern->shading;
  // Reads the key's integer and stores it in one field of the pattern's flags; the mask keeps the
  // low bits, so a value of 5 in a two-bit field becomes 1.
  auto flagsField = [&](int32_t shift, uint16_t mask) {
    setBits(&pattern->patternFlags, shift, mask, VKPDFReadInteger(context));
  };
  auto onKey = [&]() {
    if (VKPDFTokenIs(context, "/Type") || VKPDFTokenIs(context, "/Subtype")) {
      VKPDFReadValueToken(context);
    } else if (VKPDFTokenIs(context, "/PatternType")) {
      flagsField(0, 3);
    } else if (VKPDFTokenIs(context, "/PaintType")) {
      flagsField(kVKPDFPatternPaintTypeShift, 3);
    } else if (VKPDFTokenIs(context, "/TilingType")) {
      flagsField(kVKPDFPatternTilingTypeShift, 3);
    } else if (VKPDFTokenIs(context, "/ShadingType")) {
      flagsField(kVKPDFPatternShadingTypeShift, 7);
    } else if (VKPDFTokenIs(context, "/BBox")) {
      VKPDFReadRectangle(context, &pattern->bbox);
    } else if (VKPDFTokenIs(context, "/XStep")) {
      pattern->xStep = VKPDFReadReal(context);
    } else if (VKPDFTokenIs(context, "/YStep")) {
      pattern->yStep = VKPDFReadReal(context);
    } else if (VKPDFTokenIs(context, "/AntiAlias")) {
      // Bit 9 holds the anti-alias setting, and unlike the type fields it is not touched by the
      // pattern reset.
      setBits(&pattern->patternFlags, 9, 1, VKPDFReadBoolean(context) != 0 ? 1 : 0);
    } else if (VKPDFTokenIs(context, "/ColorSpace")) {
      VKPDFReadColorSpace(context, &pattern->colorSpace);
      setColorTypeBits(&pattern->colorSpace.color, kVKPDFColorPatternTypeShift, 3,
                       VKPDFPatternType(pattern));
    } else if (VKPDFTokenIs(context, "/Shading")) {
      shading.header.objectRef = VKPDFObjectRef();
      // The number -1 stands for no object until a reference is read; an inline shading keeps it.
      shading.header.objectRef.number = -1;
      VKPDFShadingReset(&shading);
      // The shading reset leaves the pattern-type bits, so they are cleared separately here.
      shading.shadingFlags =
          static_cast<uint8_t>(shading.shadingFlags & ~kVKPDFShadingPatternTypeMask);
      VKPDFNextToken(context);
      if (VKPDFTokenIsNumber(context)) {
        VKPDFObjectRef shadingRef;
        VKPDFReadObjectRef(context, &shadingRef);
        shading.header.objectRef = shadingRef;
        // The record keeps the reference without its stream pointer, while the local copy passed
        // to the reader is unchanged.
        shading.header.objectRef.stream = nullptr;
        // Reading the referenced shading moves the read position to another object. Without the
        // seek back, the walk would carry on there and lose the rest of the pattern's keys.
        const int64_t position = VKPDFTell(context);
        VKPDFReadShading(context, &shadingRef, &shading);
        VKPDFSeek(context, position);
      } else if (VKPDFTokenIs(context, "<<")) {
        // No seek is needed: the shading sits inside this dictionary, and its walk stops after its
        // own closing brackets, where the pattern's next key follows.
        VKPDFReadShading(context, nullptr, &shading);
      }
    } else if (VKPDFTokenIs(context, "/Function")) {
      VKPDFFunctionReadingScope functions;
      // The function goes to the nested shading's colour space, not to the pattern's own.
      VKPDFForEachReference(context, VKPDFReadShadingFunctionCallback, &shading.colorSpace, 1);
    } else if (VKPDFTokenIs(context, "/Matrix")) {
      VKPDFReadMatrix(context, &pattern->matrix);
    } else if (VKPDFTokenIs(context, "/Coords") || VKPDFTokenIs(context, "/Decode") ||
               VKPDFTokenIs(context, "/Domain") || VKPDFTokenIs(context, "/Encode") ||
               VKPDFTokenIs(context, "/Bounds") || VKPDFTokenIs(context, "/Range") ||
               VKPDFTokenIs(context, "/Extend") || VKPDFTokenIs(context, "/Background")) {
      // In a pattern dictionary these arrays are skipped, whereas the shading reader stores some
      // of the same keys.
      VKPDFSkipArray(context, 1);
    } else if (VKPDFTokenIs(context, "/BitsPerCoordinate")) {
      // The mesh sizes found at pattern level are written into the nested shading, which has the
      // matching fields.
      shading.bitsPerCoordinate = VKPDFReadIntegerValue(context);
    } else if (VKPDFTokenIs(context, "/BitsPerComponent")) {
      shading.bitsPerComponent = VKPDFReadIntegerValue(context);
    } else if (VKPDFTokenIs(context, "/BitsPerFlag")) {
      shading.bitsPerFlag = VKPDFReadIntegerValue(context);
    } else if (VKPDFTokenIs(context, "/VerticesPerRow")) {
      shading.verticesPerRow = VKPDFReadIntegerValue(context);
    } else if (VKPDFTokenIs(context, "/ExtGState")) {
      VKPDFSkipObjectRefList(context);
    } else if (VKPDFTokenIs(context, "/Resources")) {
      VKPDFReadPageObjectDictionary(context, &pattern->header.resources);
    } else {
      return readStreamKey(context, &stream, &pattern->streamLength);
    }
    return true;
  };
  auto onStream = [&]() {
    // Only the place and the decoding details of the pattern's content are noted; the content
    // itself is not read here. The object number and generation are stored for its decryption,
    // both 0 when the pattern is inline.
    pattern->streamParameters = stream.parameters;
    pattern->decryptionNumber = number;
    pattern->decryptionGeneration = number > 0 ? ref->generation : 0;
    pattern->streamOffset = VKPDFTell(context);
  };
  // No gradient is built afterwards: a nested shading has had its own built by the shading reader.
  walkDictionary(context, visit, number > 0 ? 0 : 1, onKey, onStream);
  VKPDFPopReference(context, visit);
}
