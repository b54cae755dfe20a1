/*
 * Reads XObject dictionaries, images and forms alike, into VKPDFXObject records and manages what
 * those records own. VKPDFReadXObject walks the dictionary and readKey hands the keys to handlers
 * from a table; the handlers share a Reading, which joins the record, the filter data being
 * collected and a flag for a token read ahead. Keys may come in any order, so applyDefaults
 * settles the image fields after the walk. VKPDFXObjectPrepareStream later turns the stored
 * parameters back into a stream, and VKPDFXObjectRelease frees what a record owns.
 */
#include "engine/pdf/content/objects/VKPDFXObject.h"

#include <cmath>
#include <memory>
#include <new>
#include <type_traits>

#include "engine/pdf/content/colour/VKPDFColorSpaceReaders.h"
#include "engine/pdf/content/objects/VKPDFTransparencyGroup.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFDictionaryWalk.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/file/syntax/VKPDFStreamDictionary.h"
#include "engine/pdf/file/syntax/VKPDFTextString.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

// Records are copied byte for byte into caches and page objects.
static_assert(std::is_trivially_copyable_v<VKPDFXObject>);

namespace {

constexpr uint32_t kFieldMask = 7;
constexpr uint32_t kSoftMaskInDataMask = 3u << 3;

// Clears the three-bit field, then writes the new value, so a later key replaces an earlier one
// instead of mixing bits with it. At shift 3, value 2 clears 56 and sets 16. Masking the value
// keeps one above 7 out of the neighbouring fields.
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
  // A value that is not a reference, such as /None, leaves a mask already held in place.
  if (!VKPDFTokenIsNumber(context)) return;
  // The mask record lives in the bytes of a VKData of one element, and the parent keeps that
  // holder. Placement new below sets the record up there; it is trivially copyable, so no
  // destructor needs to run when the holder goes.
  auto *holder = new VKData(sizeof(VKPDFXObject), 1, 0, 0, true);
  if (holder->bytes() == nullptr) {
    holder->release();
    return;
  }
  if (xobject->softMask != nullptr) {
    // What the old mask owns must go first, since its record lies in the holder released next.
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
  // Reading the mask moves to another object. The position just after the reference is kept and
  // restored, or the parent's walk would go on inside the mask.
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
    // Decided before the rest of the line is skipped, so the end line itself is passed over too.
    const bool last = VKUniStrHasPrefix(&context->token, "%EndPhotoshop", false);
    VKPDFSkipComment(context);
    if (last) return;
  }
}

// What the key handlers share while one dictionary is read; it owns neither the record nor the
// stream.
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
  // With /Type /Form /FormType 1 the type and form type are set and the 1 is read away. With /Type
  // /Form /BBox the token /BBox stays pending and the type field is left alone.
  VKPDFNextToken(context);
  if (!VKPDFTokenIs(context, "/FormType")) {
    reading->tokenPending = true;
    return;
  }
  if (setsType) setField(reading->xobject, kVKPDFXObjectTypeShift, kVKPDFXObjectTypeForm);
  setField(reading->xobject, kVKPDFXObjectFormTypeShift, kVKPDFXObjectFormTypeForm);
  VKPDFNextToken(context);
}

// One handler per dictionary key, the key the current token.
void readType(VKPDFContext *context, Reading *reading) {
  VKPDFReadValueToken(context);
  if (VKPDFTokenIs(context, "/XObject")) {
    setField(reading->xobject, kVKPDFXObjectTypeShift, kVKPDFXObjectTypeXObject);
  } else if (VKPDFTokenIs(context, "/Form")) {
    readFormTypeAfterForm(context, reading, true);
  }
}

void readSubtype(VKPDFContext *context, Reading *reading) {
  VKPDFReadValueToken(context);
  if (VKPDFTokenIs(context, "/Image")) {
    setField(reading->xobject, kVKPDFXObjectSubtypeShift, kVKPDFXObjectSubtypeImage);
  } else if (VKPDFTokenIs(context, "/Form")) {
    setField(reading->xobject, kVKPDFXObjectSubtypeShift, kVKPDFXObjectSubtypeForm);
  } else if (VKPDFTokenIs(context, "/PS")) {
    setField(reading->xobject, kVKPDFXObjectSubtypeShift, kVKPDFXObjectSubtypePS);
  }
}

void readFormKey(VKPDFContext *context, Reading *reading) {
  readFormTypeAfterForm(context, reading, false);
}

void readFormType(VKPDFContext *context, Reading *reading) {
  setField(reading->xobject, kVKPDFXObjectFormTypeShift, kVKPDFXObjectFormTypeForm);
  VKPDFNextToken(context);
}

void skipObjectValue(VKPDFContext *context, Reading *) { VKPDFSkipObjectValue(context); }

void readImageKey(VKPDFContext *, Reading *reading) {
  setField(reading->xobject, kVKPDFXObjectFormTypeShift, kVKPDFXObjectFormTypeImage);
}

void readName(VKPDFContext *context, Reading *reading) {
  VKPDFXObject *xobject = reading->xobject;
  readNameOrString(context);
  // The first name found stays, so a name put in the record before reading is not replaced. The
  // name X is ignored.
  if (xobject->header.name[0] == 0 && !VKPDFTokenIs(context, "X")) {
    VKPDFTokenToResourceName(context, xobject->header.name);
  }
}

void readImageName(VKPDFContext *context, Reading *reading) {
  readNameOrString(context);
  VKUniStr1024 name = context->token;
  VKPDFDecodeFileName(&name);
  VKPDFXObjectSetImageName(context, reading->xobject, &name);
}

void readResources(VKPDFContext *context, Reading *reading) {
  VKPDFReadPageObjectDictionary(context, &reading->xobject->header.resources);
}

void readWidth(VKPDFContext *context, Reading *reading) {
  reading->xobject->width = VKPDFReadIntegerValue(context);
}

void readHeight(VKPDFContext *context, Reading *reading) {
  reading->xobject->height = VKPDFReadIntegerValue(context);
}

void readBitsPerComponent(VKPDFContext *context, Reading *reading) {
  VKPDFXObject *xobject = reading->xobject;
  xobject->bitsPerComponent = VKPDFReadInteger(context);
  if (xobject->bitsPerComponent == 1) {
    // One bit decides components and kind where nothing has set them yet. A /ColorSpace before
    // this key keeps its result, and one after it overwrites these values.
    if (xobject->components == 0) xobject->components = 1;
    if (xobject->imageKind == 0) xobject->imageKind = kVKPDFImageBitmap;
  }
}

void readColorSpace(VKPDFContext *context, Reading *reading) {
  VKPDFReadColorSpace(context, &reading->xobject->colorSpace);
  VKPDFClassifyImageColorSpace(reading->xobject);
}

void readImageMask(VKPDFContext *context, Reading *reading) {
  VKPDFXObject *xobject = reading->xobject;
  VKPDFXObjectSetFlag(xobject, kVKPDFXObjectImageMask, VKPDFReadBoolean(context) != 0);
  // Takes effect when /BitsPerComponent 1 came first. In the other order readBitsPerComponent
  // chooses the bitmap kind, provided no colour space has set another.
  if ((xobject->flags & kVKPDFXObjectImageMask) != 0 && xobject->bitsPerComponent == 1) {
    xobject->imageKind = kVKPDFImageBitmap;
  }
}

void readSoftMask(VKPDFContext *context, Reading *reading) { readMask(context, reading->xobject); }

// /Mask: a stream is read like /SMask, a colour-key array passed over.
void readMaskKey(VKPDFContext *context, Reading *reading) {
  VKPDFSkipWhiteSpace(context, 1);
  const int32_t next = VKPDFPeekChar(context);
  if (next >= '0' && next <= '9') {
    readMask(context, reading->xobject);
  } else if (next == '[') {
    VKPDFSkipArray(context, 1);
  }
}

void readSoftMaskInData(VKPDFContext *context, Reading *reading) {
  const double value = VKPDFReadReal(context);
  // Stores the value plus one, which tells an explicit 0 from an empty field: /SMaskInData 1
  // becomes 2, is written as 16 and read back as 2 by VKPDFXObjectSoftMaskInData. A value of 3
  // becomes 4 and wraps to 0. The range test comes before the conversion because converting a
  // double too large for the integer type is undefined.
  const int64_t inData = value > -8 && value < 8 ? static_cast<int64_t>(value + 1) & 3 : 0;
  reading->xobject->groupFlags =
      static_cast<uint8_t>((reading->xobject->groupFlags & ~kSoftMaskInDataMask) | (inData << 3));
}

void skipReal(VKPDFContext *context, Reading *) { VKPDFReadReal(context); }

void readInterpolate(VKPDFContext *context, Reading *reading) {
  VKPDFXObjectSetFlag(reading->xobject, kVKPDFXObjectInterpolate, VKPDFReadBoolean(context) != 0);
}

void readIntent(VKPDFContext *context, Reading *reading) {
  reading->xobject->renderingIntent = VKPDFReadRenderingIntent(context, 1);
}

void skipTextString(VKPDFContext *context, Reading *) { VKPDFReadTextString(context, 0, 0); }

void skipBoolean(VKPDFContext *context, Reading *) { VKPDFReadBoolean(context); }

void readBBox(VKPDFContext *context, Reading *reading) {
  VKPDFReadRectangle(context, &reading->xobject->bbox);
}

void readMatrix(VKPDFContext *context, Reading *reading) {
  reading->xobject->flags |= kVKPDFXObjectHasMatrix;
  VKPDFReadMatrix(context, &reading->xobject->matrix);
}

void readDecode(VKPDFContext *context, Reading *reading) {
  VKPDFReadXObjectDecode(context, reading->xobject);
}

void readLength(VKPDFContext *context, Reading *reading) {
  reading->xobject->streamLength = VKPDFReadIntegerValue(context);
}

void readFilter(VKPDFContext *context, Reading *reading) {
  VKPDFReadFilterNames(context, reading->stream);
}

void readDecodeParms(VKPDFContext *context, Reading *reading) {
  VKPDFReadDecodeParms(context, reading->stream);
}

// The endstream keyword has no value; skipping one would swallow the token after it.
void passOver(VKPDFContext *, Reading *) {}

void readOPIKey(VKPDFContext *context, Reading *reading) {
  reading->xobject->opi.flags |= kVKPDFOPIHasOPI;
  VKPDFForEachReference(context, VKPDFReadOPI, reading->xobject, 1);
}

void skipInteger(VKPDFContext *context, Reading *) { VKPDFReadInteger(context); }

// An XObject's metadata and piece data describe the graphic placed as that
// XObject (a placed PDF or Illustrator file), not the document: its
// dc:format must not decide whether the document is a PDF, nor its piece
// data name the document's application or give it that file's private
// data. The metadata's reference is kept; /PieceInfo is passed over.
void readMetadata(VKPDFContext *context, Reading *reading) {
  VKPDFNextToken(context);
  if (VKPDFTokenIsNumber(context)) {
    VKPDFReadObjectRef(context, &reading->xobject->metadataRef);
  } else if (VKPDFTokenIs(context, "<<")) {
    VKPDFSkipDictionary(context, 0);
  }
}

void readGroup(VKPDFContext *context, Reading *reading) {
  // The key alone marks the form as a group, whatever /S in the dictionary says.
  reading->xobject->flags |= kVKPDFXObjectGroup;
  VKPDFForEachReference(context, VKPDFReadTransparencyGroup, reading->xobject, 1);
}

void readOff(VKPDFContext *context, Reading *reading) {
  VKPDFNextToken(context);
  if (VKPDFTokenIsNumber(context)) {
    VKPDFObjectRef off;
    VKPDFReadObjectRef(context, &off);
    reading->xobject->linkedObjectNumber = off.number;
  }
}

// A handler starts with its key as the current token and must leave the walk in front of the next
// key, or set tokenPending if it has read that key already.
constexpr VKPDFKeyHandler<Reading> kKeyHandlers[] = {
    {"/Type", readType},
    {"/Subtype", readSubtype},
    {"/Form", readFormKey},
    {"/FormType", readFormType},
    {"/XUID", skipObjectValue},
    {"/Image", readImageKey},
    {"/Name", readName},
    {"/ImageName", readImageName},
    {"/Resources", readResources},
    {"/Width", readWidth},
    {"/Height", readHeight},
    {"/BitsPerComponent", readBitsPerComponent},
    {"/ColorSpace", readColorSpace},
    {"/ImageMask", readImageMask},
    {"/SMask", readSoftMask},
    {"/Mask", readMaskKey},
    {"/SMaskInData", readSoftMaskInData},
    {"/CA", skipReal},
    {"/ca", skipReal},
    {"/PZ", skipReal},
    {"/HRes", skipReal},
    {"/VRes", skipReal},
    {"/Interpolate", readInterpolate},
    {"/Intent", readIntent},
    {"/ID", skipTextString},
    {"/LastModified", skipTextString},
    {"/PTEX.FileName", skipTextString},
    {"/ICUID", skipTextString},
    {"/DefaultForPrinting", skipBoolean},
    {"/BBox", readBBox},
    {"/Matrix", readMatrix},
    {"/Decode", readDecode},
    {"/Length", readLength},
    {"/Filter", readFilter},
    {"/DecodeParms", readDecodeParms},
    {"endstream", passOver},
    {"/OPI", readOPIKey},
    {"/StructParent", skipInteger},
    {"/StructParents", skipInteger},
    {"/Metadata", readMetadata},
    {"/MetaData", readMetadata},
    {"/Group", readGroup},
    {"/Off", readOff},
};

// Handles one key. Everything else, the keys dropped with their values
// among it (/PieceInfo, /OC, /PTEX.InfoDict, /Alternates, /Matte ...), is
// passed over unless it is a decode parameter. A form's /PieceInfo is not
// handed to the document's piece reader: it is the private data of the file
// the form was placed from, and read as the document's own it would replace
// the document's application name and piece data (a placed Illustrator
// drawing would make the whole document read as an Illustrator file).
void readKey(VKPDFContext *context, Reading *reading) {
  if (VKPDFReadTableKey(kKeyHandlers, context, reading)) return;
  if (VKPDFReadDecodeParm(context, reading->stream) == 0) VKPDFSkipValue(context);
}

// Afterwards components, bits and kind are set, also for a record that could not be read. A
// missing /BitsPerComponent wins over the colour space: an image with /DeviceRGB but no bit depth
// ends as a one-bit bitmap of one component.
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
  // Tested before the model, which could otherwise choose RGB or CMYK and so three or four
  // components, where an indexed image has one index per pixel.
  if (space->function.samples != nullptr) {
    kind = kVKPDFImageIndexed;
  } else if (space->family == kVKPDFFamilyICCBased) {
    kind = space->iccComponents == 1   ? kVKPDFImageGray
           : space->iccComponents == 4 ? kVKPDFImageCMYK
                                       : kVKPDFImageRGB;
  } else if (model == kVKPDFModelLab) {
    kind = kVKPDFImageLab;
  } else if (model == kVKPDFModelCMYK) {
    // A space of one ink has one sample per pixel, so it counts as gray with one component
    // although its model is CMYK.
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
    // Decode values are kept as whole numbers: 0.5 becomes 0, 255 stays. The range test comes
    // before the cast, and what fails it, such as 1e12 or a NaN, becomes 0.
    const double value = std::trunc(values[index]);
    xobject->decode[index] =
        value >= INT32_MIN && value <= INT32_MAX ? static_cast<int32_t>(value) : 0;
  }
}

// The record holds a plain pointer to a string owned by the context's heldNames. That keeps
// records copyable byte for byte, and copies share the name, but the pointer must not be used once
// the context has let go of its names.
void VKPDFXObjectSetImageName(VKPDFContext *context, VKPDFXObject *xobject,
                              const VKUniStr1024 *name) {
  const uint32_t count = name->count < kVKUniStrMaxLength ? name->count : kVKUniStrMaxLength;
  if (count == 0) {
    xobject->imageName = nullptr;
    return;
  }
  // A record read again, or copied and named again, mostly names what the
  // last held name says.
  std::vector<std::unique_ptr<const std::u16string>> &held = context->heldNames;
  const std::u16string_view text(name->units, count);
  if (!held.empty() && *held.back() == text) {
    xobject->imageName = held.back().get();
    return;
  }
  // The vector may move its pointers as it grows, but the strings stay where they are, so the
  // names in earlier records remain valid.
  held.push_back(std::make_unique<const std::u16string>(text));
  xobject->imageName = held.back().get();
}

std::u16string_view VKPDFXObjectImageName(const VKPDFXObject *xobject) {
  return xobject->imageName != nullptr ? std::u16string_view(*xobject->imageName)
                                       : std::u16string_view();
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

// For /SMaskInData 0, 1 and 2 this gives 1, 2 and 3.
uint32_t VKPDFXObjectSoftMaskInData(const VKPDFXObject *xobject) {
  return (xobject->groupFlags & kSoftMaskInDataMask) >> 3;
}

VKPDFXObject *VKPDFXObjectSoftMask(const VKPDFXObject *xobject) {
  if (xobject->softMask == nullptr) return nullptr;
  return reinterpret_cast<VKPDFXObject *>(xobject->softMask->bytes());
}

void VKPDFXObjectColorReset(VKPDFXObject *xobject) {
  VKPDFColorSpaceReset(&xobject->colorSpace);
  xobject->paletteGrays[0] = 0;
  xobject->paletteGrays[1] = 0;
}

// Reads one XObject dictionary; a null ref means an inline one at the current position. The
// numbers are copied first, as they are needed after the walk. On both paths the defaults are
// applied and the reference is popped, so the caller gets a record with its image fields set even
// when the reference could not be entered.
void VKPDFReadXObject(VKPDFContext *context, VKPDFObjectRef *ref, VKPDFXObject *xobject) {
  const int32_t number = ref != nullptr ? ref->number : 0;
  const int32_t generation = ref != nullptr ? ref->generation : 0;
  if (!VKPDFPushReference(context, ref)) {
    applyDefaults(xobject);
    VKPDFPopReference(context, ref);
    return;
  }
  VKPDFXObjectColorReset(xobject);
  VKPDFStream stream;
  VKPDFStreamInit(&stream);
  Reading reading{xobject, &stream, false};
  // Where no "endobj" is sure to follow, the dictionary's closing ">>" ends
  // the reading unless "stream" comes next.
  const bool endsAtDictionary = ref == nullptr || number < 0 || !context->xrefStreams.empty();
  bool streamFound = false;
  // Handles a closing >>; true ends the walk. A nested close goes on. The outermost one goes on
  // too where endobj will follow; otherwise the next token is read to see whether it is stream. A
  // surplus >> ends the walk if the next character is an s, the possible start of that keyword.
  auto leave = [&](int32_t *depth) {
    --*depth;
    if (*depth > 0 || (*depth == 0 && !endsAtDictionary)) return false;
    VKPDFSkipWhiteSpace(context, 1);
    if (*depth < 0 && VKPDFPeekChar(context) != 's') return false;
    VKPDFNextToken(context);
    streamFound = VKPDFTokenIs(context, "stream");
    return true;
  };
  // Photoshop's hex comments are passed over as a block, so comments come
  // to the keys.
  VKPDFWalkShape shape;
  shape.skipsComments = false;
  shape.keepsToken = &reading.tokenPending;
  VKPDFWalkTokens(context, shape, leave, [&](VKPDFContext *, int32_t *) {
    if (VKPDFTokenIsComment(context)) {
      if (VKUniStrHasPrefix(&context->token, "%BeginPhotoshop:", false)) {
        skipPhotoshopData(context);
      } else {
        VKPDFSkipComment(context);
      }
      return true;
    }
    if (VKPDFTokenIs(context, "stream")) {
      streamFound = true;
      return false;
    }
    readKey(context, &reading);
    return true;
  });
  if (streamFound) {
    // This is the position right after the keyword. The object and generation numbers are kept
    // because the stream's decryption key can depend on them; with a null ref both are 0.
    xobject->streamOffset = VKPDFTell(context);
    xobject->decryptionNumber = number;
    xobject->decryptionGeneration = generation;
  }
  // The local stream ends with this call, so the filters and parameters gathered by the handlers
  // are copied to the record.
  xobject->streamParameters = stream.parameters;
  applyDefaults(xobject);
  VKPDFPopReference(context, ref);
}

// Frees what the record owns, the mask first and recursively, and clears the record last, when its
// pointers are no longer needed. The image name is not released, as the context holds it.
// Byte-for-byte copies share these pointers, so release just the record that owns them.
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
  VKPDFXObjectClear(xobject);
}

// Rebuilds the stream set-up from the record. The position of the data is not part of it; that
// stays in streamOffset for the caller to use.
void VKPDFXObjectPrepareStream(const VKPDFXObject *xobject, VKPDFStream *stream) {
  VKPDFStreamInit(stream);
  stream->parameters = xobject->streamParameters;
  stream->decryptionNumber = xobject->decryptionNumber;
  stream->decryptionGeneration = xobject->decryptionGeneration;
}
