#include "engine/pdf/content/objects/VKPDFXObject.h"

#include <cmath>
#include <new>
#include <type_traits>

#include "engine/pdf/content/colour/VKPDFColorSpaceReaders.h"
#include "engine/pdf/file/syntax/VKPDFDictionaryWalk.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/content/objects/VKPDFTransparencyGroup.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFStreamDictionary.h"
#include "engine/pdf/file/syntax/VKPDFTextString.h"

// Records are copied byte for byte into caches and page objects.
static_assert(std::is_trivially_copyable_v<VKPDFXObject>);

namespace {

constexpr uint32_t kFieldMask = 7;
constexpr uint32_t kSoftMaskInDataMask = 3u << 3;

void setField(VKPDFXObject *xobject, int32_t shift, uint32_t value) {
  xobject->flags = (xobject->flags & ~(kFieldMask << shift)) | ((value & kFieldMask) << shift);
}

int32_t componentsOfKind(int32_t kind) {
  switch (kind) {
    case kVKPDFImageBitmap:
    case kVKPDFImageGray:
    case kVKPDFImageIndexed:
      return 1;
    case kVKPDFImageRGB:
    case kVKPDFImageLab:
      return 3;
    default:
      return 4;
  }
}

// A name or string value without its slash, in the token buffer.
void readNameOrString(VKPDFContext *context) {
  VKPDFSkipWhiteSpace(context, 1);
  const int32_t next = VKPDFPeekChar(context);
  if (next == '(' || next == '<') {
    VKPDFReadTextString(context, 0, 0);
  } else {
    VKPDFNextToken(context);
    VKPDFStripNameSlash(&context->token);
  }
}

// /SMask, or /Mask with a stream: the mask stream's dictionary is read into
// a record of its own (a second mask replaces the first).
void readMask(VKPDFContext *context, VKPDFXObject *xobject) {
  VKPDFNextToken(context);
  if (!VKPDFTokenIsNumber(context)) return;
  auto *holder = new VKData(sizeof(VKPDFXObject), 1, 0, 0, true);
  if (holder->bytes() == nullptr) {
    holder->release();
    return;
  }
  if (xobject->softMask != nullptr) {
    VKPDFXObjectRelease(VKPDFXObjectSoftMask(xobject));
    VKReleaseAndNull(&xobject->softMask);
  }
  xobject->softMask = holder;
  auto *mask = new (holder->bytes()) VKPDFXObject();
  mask->flags = kVKPDFXObjectIsMask;
  mask->bitsPerComponent = 1;
  mask->components = 1;
  mask->imageKind = kVKPDFImageBitmap;
  VKPDFReadObjectRef(context, &mask->header.objectRef);
  const int64_t position = VKPDFTell(context);
  VKPDFObjectRef ref = mask->header.objectRef;
  VKPDFReadXObject(context, &ref, mask);
  VKPDFSeek(context, position);
}

// After "%BeginPhotoshop:": its lines of hex data up to "%EndPhotoshop" or
// the first line that is not a comment.
void skipPhotoshopData(VKPDFContext *context) {
  VKPDFSkipComment(context);
  while (VKPDFAtEnd(context) == 0) {
    VKPDFSkipWhiteSpace(context, 1);
    if (VKPDFPeekChar(context) != '%') return;
    VKPDFNextToken(context);
    const bool last = VKUniStrHasPrefix(&context->token, "%EndPhotoshop", false);
    VKPDFSkipComment(context);
    if (last) return;
  }
}

struct Reading {
  VKPDFXObject *xobject;
  VKPDFStream *stream;
  // Set by a key whose look-ahead token is the next key: the walk handles
  // that token without reading a new one.
  bool tokenPending;
};

// "/FormType" after a /Form value or key: form type 1, its value dropped.
// Any other token is left for the walk.
void readFormTypeAfterForm(VKPDFContext *context, Reading *reading, bool setsType) {
  VKPDFNextToken(context);
  if (!VKPDFTokenIs(context, "/FormType")) {
    reading->tokenPending = true;
    return;
  }
  if (setsType) setField(reading->xobject, kVKPDFXObjectTypeShift, kVKPDFXObjectTypeForm);
  setField(reading->xobject, kVKPDFXObjectFormTypeShift, kVKPDFXObjectFormTypeForm);
  VKPDFNextToken(context);
}

// Handles one key; false when reading ends.
bool readKey(VKPDFContext *context, Reading *reading) {
  VKPDFXObject *xobject = reading->xobject;
  if (VKPDFTokenIs(context, "/Type")) {
    VKPDFReadValueToken(context);
    if (VKPDFTokenIs(context, "/XObject")) {
      setField(xobject, kVKPDFXObjectTypeShift, kVKPDFXObjectTypeXObject);
    } else if (VKPDFTokenIs(context, "/Form")) {
      readFormTypeAfterForm(context, reading, true);
    }
  } else if (VKPDFTokenIs(context, "/Subtype")) {
    VKPDFReadValueToken(context);
    if (VKPDFTokenIs(context, "/Image")) {
      setField(xobject, kVKPDFXObjectSubtypeShift, kVKPDFXObjectSubtypeImage);
    } else if (VKPDFTokenIs(context, "/Form")) {
      setField(xobject, kVKPDFXObjectSubtypeShift, kVKPDFXObjectSubtypeForm);
    } else if (VKPDFTokenIs(context, "/PS")) {
      setField(xobject, kVKPDFXObjectSubtypeShift, kVKPDFXObjectSubtypePS);
    }
  } else if (VKPDFTokenIs(context, "/Form")) {
    readFormTypeAfterForm(context, reading, false);
  } else if (VKPDFTokenIs(context, "/FormType")) {
    setField(xobject, kVKPDFXObjectFormTypeShift, kVKPDFXObjectFormTypeForm);
    VKPDFNextToken(context);
  } else if (VKPDFTokenIs(context, "/XUID")) {
    VKPDFSkipObjectValue(context);
  } else if (VKPDFTokenIs(context, "/Image")) {
    setField(xobject, kVKPDFXObjectFormTypeShift, kVKPDFXObjectFormTypeImage);
  } else if (VKPDFTokenIs(context, "/Name")) {
    readNameOrString(context);
    if (xobject->header.name[0] == 0 && !VKPDFTokenIs(context, "X")) {
      VKPDFTokenToResourceName(context, xobject->header.name);
    }
  } else if (VKPDFTokenIs(context, "/ImageName")) {
    readNameOrString(context);
    xobject->imageName = context->token;
    VKPDFDecodeFileName(&xobject->imageName);
  } else if (VKPDFTokenIs(context, "/Resources")) {
    VKPDFReadPageObjectDictionary(context, &xobject->header.resources);
  } else if (VKPDFTokenIs(context, "/Width")) {
    xobject->width = VKPDFReadIntegerValue(context);
  } else if (VKPDFTokenIs(context, "/Height")) {
    xobject->height = VKPDFReadIntegerValue(context);
  } else if (VKPDFTokenIs(context, "/BitsPerComponent")) {
    xobject->bitsPerComponent = VKPDFReadInteger(context);
    if (xobject->bitsPerComponent == 1) {
      if (xobject->components == 0) xobject->components = 1;
      if (xobject->imageKind == 0) xobject->imageKind = kVKPDFImageBitmap;
    }
  } else if (VKPDFTokenIs(context, "/ColorSpace")) {
    VKPDFReadColorSpace(context, &xobject->colorSpace);
    VKPDFClassifyImageColorSpace(xobject);
  } else if (VKPDFTokenIs(context, "/ImageMask")) {
    VKPDFXObjectSetFlag(xobject, kVKPDFXObjectImageMask, VKPDFReadBoolean(context) != 0);
    if ((xobject->flags & kVKPDFXObjectImageMask) != 0 && xobject->bitsPerComponent == 1) {
      xobject->imageKind = kVKPDFImageBitmap;
    }
  } else if (VKPDFTokenIs(context, "/SMask")) {
    readMask(context, xobject);
  } else if (VKPDFTokenIs(context, "/Mask")) {
    VKPDFSkipWhiteSpace(context, 1);
    const int32_t next = VKPDFPeekChar(context);
    if (next >= '0' && next <= '9') {
      readMask(context, xobject);
    } else if (next == '[') {
      VKPDFSkipArray(context, 1);
    }
  } else if (VKPDFTokenIs(context, "/SMaskInData")) {
    const double value = VKPDFReadReal(context);
    const int64_t inData = value > -8 && value < 8 ? static_cast<int64_t>(value + 1) & 3 : 0;
    xobject->groupFlags =
        static_cast<uint8_t>((xobject->groupFlags & ~kSoftMaskInDataMask) | (inData << 3));
  } else if (VKPDFTokenIsAnyOf(context, {"/CA", "/ca", "/PZ", "/HRes", "/VRes"})) {
    VKPDFReadReal(context);
  } else if (VKPDFTokenIs(context, "/Interpolate")) {
    VKPDFXObjectSetFlag(xobject, kVKPDFXObjectInterpolate, VKPDFReadBoolean(context) != 0);
  } else if (VKPDFTokenIs(context, "/Intent")) {
    xobject->renderingIntent = VKPDFReadRenderingIntent(context, 1);
  } else if (VKPDFTokenIsAnyOf(context, {"/ID", "/LastModified", "/PTEX.FileName", "/ICUID"})) {
    VKPDFReadTextString(context, 0, 0);
  } else if (VKPDFTokenIs(context, "/DefaultForPrinting")) {
    VKPDFReadBoolean(context);
  } else if (VKPDFTokenIs(context, "/BBox")) {
    VKPDFReadRectangle(context, &xobject->bbox);
  } else if (VKPDFTokenIs(context, "/Matrix")) {
    xobject->flags |= kVKPDFXObjectHasMatrix;
    VKPDFReadMatrix(context, &xobject->matrix);
  } else if (VKPDFTokenIs(context, "/Decode")) {
    VKPDFReadXObjectDecode(context, xobject);
  } else if (VKPDFTokenIs(context, "/Length")) {
    xobject->streamLength = VKPDFReadIntegerValue(context);
  } else if (VKPDFTokenIs(context, "/Filter")) {
    VKPDFReadFilterNames(context, reading->stream);
  } else if (VKPDFTokenIs(context, "/DecodeParms")) {
    VKPDFReadDecodeParms(context, reading->stream);
  } else if (VKPDFTokenIs(context, "endstream")) {
  } else if (VKPDFTokenIs(context, "/OPI")) {
    xobject->opi.flags |= kVKPDFOPIHasOPI;
    VKPDFForEachReference(context, VKPDFReadOPI, xobject, 1);
  } else if (VKPDFTokenIsAnyOf(context, {"/StructParent", "/StructParents"})) {
    VKPDFReadInteger(context);
  } else if (VKPDFTokenIsAnyOf(context, {"/Metadata", "/MetaData"})) {
    VKPDFNextToken(context);
    if (VKPDFTokenIsNumber(context)) {
      VKPDFReadObjectRef(context, &xobject->metadataRef);
    } else if (VKPDFTokenIs(context, "<<")) {
      VKPDFSkipDictionary(context, 0);
    }
  } else if (VKPDFTokenIs(context, "/Group")) {
    xobject->flags |= kVKPDFXObjectGroup;
    VKPDFForEachReference(context, VKPDFReadTransparencyGroup, xobject, 1);
  } else if (VKPDFTokenIs(context, "/Off")) {
    VKPDFNextToken(context);
    if (VKPDFTokenIsNumber(context)) {
      VKPDFObjectRef off;
      VKPDFReadObjectRef(context, &off);
      xobject->linkedObjectNumber = off.number;
    }
  } else if (VKPDFReadDecodeParm(context, reading->stream) == 0) {
    // Everything else, the keys dropped with their values among it
    // (/PieceInfo, /OC, /PTEX.InfoDict, /Alternates, /Matte ...).
    VKPDFSkipValue(context);
  }
  return true;
}

void applyDefaults(VKPDFXObject *xobject) {
  if (xobject->components == 0) xobject->components = 1;
  if (xobject->bitsPerComponent == 0) {
    xobject->bitsPerComponent = 1;
    xobject->components = 1;
    xobject->imageKind = kVKPDFImageBitmap;
  }
  if (xobject->imageKind == 0) {
    xobject->imageKind = kVKPDFImageBitmap;
    xobject->components = 1;
  }
}

}  // namespace

void VKPDFClassifyImageColorSpace(VKPDFXObject *xobject) {
  VKPDFColorSpace *space = &xobject->colorSpace;
  if (space->family == 0) {
    space->family = space->color.model;
  } else if (space->innerFamily == 0) {
    space->innerFamily = space->color.model;
  }
  int32_t kind = kVKPDFImageRGB;
  const int32_t model = space->color.model;
  if (space->function.samples != nullptr) {
    kind = kVKPDFImageIndexed;
  } else if (space->family == kVKPDFFamilyICCBased) {
    kind = space->iccComponents == 1   ? kVKPDFImageGray
           : space->iccComponents == 4 ? kVKPDFImageCMYK
                                       : kVKPDFImageRGB;
  } else if (model == kVKPDFModelLab) {
    kind = kVKPDFImageLab;
  } else if (model == kVKPDFModelCMYK) {
    kind = VKPDFColorSpaceIsMultiInk(space) && space->colorantCount == 1 ? kVKPDFImageGray
                                                                         : kVKPDFImageCMYK;
  } else if (model == kVKPDFModelGray) {
    kind = kVKPDFImageGray;
  }
  xobject->imageKind = kind;
  xobject->components = componentsOfKind(kind);
}

void VKPDFReadXObjectDecode(VKPDFContext *context, VKPDFXObject *xobject) {
  double values[kVKPDFMaxDecodeValues] = {};
  int32_t count = 0;
  VKPDFReadNumberArray(context, values, &count, kVKPDFMaxDecodeValues);
  xobject->decodeCount = count;
  for (int32_t index = 0; index < count; ++index) {
    const double value = std::trunc(values[index]);
    xobject->decode[index] =
        value >= INT32_MIN && value <= INT32_MAX ? static_cast<int32_t>(value) : 0;
  }
}

void VKPDFXObjectSetFlag(VKPDFXObject *xobject, uint32_t flag, bool on) {
  xobject->flags = on ? xobject->flags | flag : xobject->flags & ~flag;
}

uint32_t VKPDFXObjectType(const VKPDFXObject *xobject) {
  return (xobject->flags >> kVKPDFXObjectTypeShift) & kFieldMask;
}

uint32_t VKPDFXObjectSubtype(const VKPDFXObject *xobject) {
  return (xobject->flags >> kVKPDFXObjectSubtypeShift) & kFieldMask;
}

uint32_t VKPDFXObjectFormType(const VKPDFXObject *xobject) {
  return (xobject->flags >> kVKPDFXObjectFormTypeShift) & kFieldMask;
}

uint32_t VKPDFXObjectSoftMaskInData(const VKPDFXObject *xobject) {
  return (xobject->groupFlags & kSoftMaskInDataMask) >> 3;
}

VKPDFXObject *VKPDFXObjectSoftMask(const VKPDFXObject *xobject) {
  if (xobject->softMask == nullptr) return nullptr;
  return reinterpret_cast<VKPDFXObject *>(xobject->softMask->bytes());
}

void VKPDFReadXObject(VKPDFContext *context, VKPDFObjectRef *ref, VKPDFXObject *xobject) {
  const int32_t number = ref != nullptr ? ref->number : 0;
  const int32_t generation = ref != nullptr ? ref->generation : 0;
  if (!VKPDFPushReference(context, ref)) {
    applyDefaults(xobject);
    VKPDFPopReference(context, ref);
    return;
  }
  VKPDFColorSpaceReset(&xobject->colorSpace);
  VKPDFStream stream;
  VKPDFStreamInit(&stream);
  Reading reading{xobject, &stream, false};
  // Where no "endobj" is sure to follow, the dictionary's closing ">>" ends
  // the reading unless "stream" comes next.
  const bool endsAtDictionary = ref == nullptr || number < 0 || !context->xrefStreams.empty();
  bool streamFound = false;
  int32_t depth = 0;
  while (VKPDFAtEnd(context) == 0) {
    if (reading.tokenPending) {
      reading.tokenPending = false;
    } else {
      VKPDFNextToken(context);
    }
    if (VKPDFTokenIsEmpty(context)) continue;
    if (VKPDFTokenIsComment(context)) {
      if (VKUniStrHasPrefix(&context->token, "%BeginPhotoshop:", false)) {
        skipPhotoshopData(context);
      } else {
        VKPDFSkipComment(context);
      }
      continue;
    }
    if (VKPDFTokenIs(context, "endobj")) break;
    if (VKPDFTokenIs(context, "<<")) {
      ++depth;
      continue;
    }
    if (VKPDFTokenIs(context, ">>")) {
      --depth;
      if (depth < 0 || (depth == 0 && endsAtDictionary)) {
        VKPDFSkipWhiteSpace(context, 1);
        if (depth < 0 && VKPDFPeekChar(context) != 's') continue;
        VKPDFNextToken(context);
        streamFound = VKPDFTokenIs(context, "stream");
        break;
      }
      continue;
    }
    if (VKPDFTokenIs(context, "stream")) {
      streamFound = true;
      break;
    }
    readKey(context, &reading);
  }
  if (streamFound) {
    xobject->streamOffset = VKPDFTell(context);
    xobject->decryptionNumber = number;
    xobject->decryptionGeneration = generation;
  }
  xobject->streamParameters = stream.parameters;
  applyDefaults(xobject);
  VKPDFPopReference(context, ref);
}

void VKPDFXObjectRelease(VKPDFXObject *xobject) {
  if (VKPDFXObject *mask = VKPDFXObjectSoftMask(xobject)) VKPDFXObjectRelease(mask);
  VKReleaseAndNull(&xobject->softMask);
  VKReleaseAndNull(&xobject->header.resources);
  VKReleaseAndNull(&xobject->inlineSamples);
  VKReleaseAndNull(&xobject->decodedSamples);
  VKReleaseAndNull(&xobject->jpxSamples);
  VKReleaseAndNull(&xobject->jbig2Samples);
  VKPDFImageOutputRelease(&xobject->output);
  VKPDFColorSpaceFree(&xobject->colorSpace);
  *xobject = VKPDFXObject();
}

void VKPDFXObjectPrepareStream(const VKPDFXObject *xobject, VKPDFStream *stream) {
  VKPDFStreamInit(stream);
  stream->parameters = xobject->streamParameters;
  stream->decryptionNumber = xobject->decryptionNumber;
  stream->decryptionGeneration = xobject->decryptionGeneration;
}
