/*
 * Reads an OPI dictionary into the record inside an XObject, and the file it names into the
 * XObject's linked file. The dictionary walk hands over one key at a time, and a chain of
 * comparisons picks the reader for its value. All readers share the context's current token and
 * work by moving it on, so each one has to use up its value, wanted or not, or the walk would take
 * the remains for keys. Version dictionaries given by reference come back through the same entry
 * point and fill the same record, which is not reset in between.
 */
#include "engine/pdf/content/objects/VKPDFOPI.h"

#include "engine/pdf/content/colour/VKPDFColorList.h"
#include "engine/pdf/content/objects/VKPDFFileSpecification.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFDictionaryWalk.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFTextString.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

constexpr double kFullComponent = 65535;
constexpr uint32_t kTwoBits = 3;

// Written as a negated comparison so that NaN gives 0 along with negative values. The upper clamp
// keeps the cast in range; between the limits the fraction is cut off, so 0.5 gives 32767.
uint16_t component(double value) {
  if (!(value > 0)) return 0;
  if (value >= 1) return static_cast<uint16_t>(kFullComponent);
  return static_cast<uint16_t>(value * kFullComponent);
}

void setField(uint32_t *flags, int32_t shift, uint32_t value) {
  *flags = (*flags & ~(kTwoBits << shift)) | ((value & kTwoBits) << shift);
}

// "[" a b "]" into two values; anything else leaves them.
template <typename Read, typename Value>
void readPair(VKPDFContext *context, Read read, Value *values) {
  VKPDFNextToken(context);
  if (!VKPDFTokenIs(context, "[")) return;
  values[0] = read(context);
  values[1] = read(context);
  // Uses up the closing bracket, so that the walk goes on with the next key.
  VKPDFNextToken(context);
}

// The text of a string value at the current token: literal, hex or name.
void readStringToken(VKPDFContext *context) {
  if (VKPDFTokenIs(context, "(")) {
    VKPDFReadTextString(context, 1, 0);
  } else if (VKPDFTokenIs(context, "<")) {
    VKPDFReadHexString(context);
  } else if (context->token.count > 0 && context->token.units[0] == u'/') {
    VKPDFStripNameSlash(&context->token);
  } else {
    // Any other token counts as an empty string, so that a caller copying the token does not pick
    // up stray syntax.
    VKUniStrClear(&context->token);
  }
}

// The file the file specification names (VKPDFReadFileSpec)
// becomes the XObject's linked file. The specification's own reference is
// not kept: the record's reference is the XObject's, which the image
// reading needs.
void readFileSpec(VKPDFContext *context, VKPDFXObject *xobject) {
  const VKPDFFileSpecification specification = VKPDFReadFileSpec(context);
  // Without a name, a path set earlier stays.
  if (specification.name.empty()) return;
  VKUniStrSetChars(&xobject->linkedFile.path, specification.name.data(),
                   static_cast<int64_t>(specification.name.size()));
}

// /Color [c m y k (name)] or [r g b] (taken as their complements).
void readColor(VKPDFContext *context, VKPDFOPIInfo *opi) {
  VKPDFNextToken(context);
  if (!VKPDFTokenIs(context, "[")) return;
  opi->flags |= kVKPDFOPIKnownColor;
  // A colour without a tint counts as full strength; a nonzero /Tint read before it is kept.
  if (opi->tint == 0) opi->tint = 1;
  for (int32_t index = 0; index < 3; ++index) opi->color[index] = component(VKPDFReadReal(context));
  // The fourth token tells the forms apart: a closing bracket or a string means three RGB values,
  // anything else is taken as the black component.
  VKPDFNextToken(context);
  const bool closed = VKPDFTokenIs(context, "]");
  if (closed || VKPDFTokenIs(context, "(")) {
    opi->color[3] = 0;
    // RGB [1 0 0] was stored as 65535, 0, 0 and becomes 0, 65535, 65535 with black 0.
    for (int32_t index = 0; index < 3; ++index)
      opi->color[index] = static_cast<uint16_t>(kFullComponent - opi->color[index]);
    opi->colorName = {};
    if (closed) return;
    VKPDFReadTextString(context, 1, 0);
  } else {
    // The number is already the current token, so it is converted in place; VKPDFReadReal would
    // read on to the next one.
    opi->color[3] = component(VKUniStrToDouble(&context->token));
    VKPDFNextToken(context);
    readStringToken(context);
  }
  // Copied before moving on, because the next token overwrites the buffer the name is in.
  VKUniStr64Copy(&opi->colorName, &context->token);
  VKPDFNextToken(context);
}

void readPosition(VKPDFContext *context, VKPDFOPIInfo *opi) {
  VKPDFNextToken(context);
  if (!VKPDFTokenIs(context, "[")) return;
  // The file lists the corners from the lower left by way of the top to the lower right, while the
  // array starts at the upper left, so the pairs go to indices 2, 0, 1 and 3.
  for (int32_t corner :
       {kVKPDFOPILowerLeft, kVKPDFOPIUpperLeft, kVKPDFOPIUpperRight, kVKPDFOPILowerRight}) {
    opi->position[corner].x = VKPDFReadReal(context);
    opi->position[corner].y = VKPDFReadReal(context);
  }
  VKPDFNextToken(context);
}

void readImageType(VKPDFContext *context, VKPDFOPIInfo *opi) {
  // Starts from the present values, so that a value that is not an array leaves them unchanged.
  int32_t values[2] = {opi->samplesPerPixel, opi->bitsPerSample};
  readPair(context, VKPDFReadInteger, values);
  opi->samplesPerPixel = values[0];
  opi->bitsPerSample = values[1];
  // A model set earlier is kept. Otherwise [1 1] gives 1, [1 8] gives 2, [3 8] gives 3 and [4 8]
  // gives 4.
  if (opi->colorModel != 0) return;
  if (opi->samplesPerPixel == 1) {
    opi->colorModel = opi->bitsPerSample == 1 ? 1 : 2;
  } else {
    opi->colorModel = opi->samplesPerPixel == 3 ? 3 : 4;
  }
}

// Steps of a grey map that are not all equal mark it uneven.
void readGrayMap(VKPDFContext *context, VKPDFOPIInfo *opi) {
  // Set before the value is looked at, so the key alone marks the map as present.
  setField(&opi->flags, kVKPDFOPIGrayMapShift, 1);
  VKPDFNextToken(context);
  if (!VKPDFTokenIs(context, "[")) return;
  int32_t count = 0;
  int32_t previous = 0;
  int32_t step = 0;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (!VKPDFTokenIsNumber(context)) break;
    int32_t value = 0;
    VKUniStrToInt(&context->token, &value);
    const int32_t difference = value - previous;
    // The first difference is taken against the initial 0 and is no real step, so comparing starts
    // with the third number. For [0 2 5] the steps are 2 and 3, which marks the map uneven; [0 2 4
    // 6] keeps 1.
    if (count >= 2 && difference != step) setField(&opi->flags, kVKPDFOPIGrayMapShift, 2);
    step = difference;
    previous = value;
    ++count;
  }
}

// The ink list is passed over, nested arrays and all.
void skipInks(VKPDFContext *context) {
  VKPDFNextToken(context);
  if (!VKPDFTokenIs(context, "[")) return;
  int32_t depth = 1;
  while (depth > 0 && VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "[")) {
      ++depth;
    } else if (VKPDFTokenIs(context, "]")) {
      --depth;
    } else if (VKPDFTokenIs(context, "(")) {
      VKPDFReadLiteralString(context);
      VKPDFNextToken(context);
      // The token fetched after the string may be the bracket that closes the array; the next turn
      // reads past it, so it has to be counted here.
      if (VKPDFTokenIs(context, "]")) --depth;
    } else if (VKPDFTokenIsEmpty(context)) {
      // An empty token means nothing more can be read, which ends an unclosed list.
      break;
    }
  }
}

// One key of the dictionary; false never (the walk ends at its ">>").
void readKey(VKPDFContext *context, VKPDFXObject *xobject) {
  VKPDFOPIInfo *opi = &xobject->opi;
  if (VKPDFTokenIs(context, "/Type") || VKPDFTokenIs(context, "/Subtype")) {
    VKPDFNextToken(context);
  } else if (VKPDFTokenIs(context, "/Version")) {
    opi->version = VKPDFReadReal(context);
  } else if (VKPDFTokenIs(context, "/1.3")) {
    // Only the version is noted; the dictionary behind the key is left to the walk, and one given
    // by reference arrives as a number below.
    opi->version = 1.3;
  } else if (VKPDFTokenIs(context, "/2.0")) {
    opi->version = 2.0;
  } else if (VKPDFTokenIs(context, "/F")) {
    readFileSpec(context, xobject);
  } else if (VKPDFTokenIs(context, "/Size")) {
    readPair(context, VKPDFReadReal, opi->size);
  } else if (VKPDFTokenIs(context, "/CropRect")) {
    VKPDFReadRectangle(context, &opi->cropRect);
  } else if (VKPDFTokenIs(context, "/CropFixed")) {
    VKPDFReadRectangle(context, &opi->cropFixed);
    // Tells a rectangle that was given from the all-zero default.
    opi->flags |= kVKPDFOPICropFixed;
  } else if (VKPDFTokenIs(context, "/Position")) {
    readPosition(context, opi);
  } else if (VKPDFTokenIs(context, "/Tags")) {
    VKPDFSkipValue(context);
  } else if (VKPDFTokenIs(context, "/Color")) {
    readColor(context, opi);
  } else if (VKPDFTokenIs(context, "/ColorType")) {
    VKPDFNextToken(context);
    // A name other than these three leaves the field as it was.
    if (VKPDFTokenIs(context, "/Spot")) setField(&opi->flags, kVKPDFOPIColorTypeShift, 1);
    if (VKPDFTokenIs(context, "/Process")) setField(&opi->flags, kVKPDFOPIColorTypeShift, 2);
    if (VKPDFTokenIs(context, "/Tint")) setField(&opi->flags, kVKPDFOPIColorTypeShift, 3);
  } else if (VKPDFTokenIs(context, "/Tint")) {
    opi->tint = VKNormalizeTint(VKPDFReadReal(context));
  } else if (VKPDFTokenIs(context, "/Resolution")) {
    readPair(context, VKPDFReadReal, opi->resolution);
  } else if (VKPDFTokenIs(context, "/ImageType")) {
    readImageType(context, opi);
  } else if (VKPDFTokenIs(context, "/GrayMap")) {
    readGrayMap(context, opi);
  } else if (VKPDFTokenIs(context, "/Overprint")) {
    if (VKPDFReadBoolean(context) != 0) {
      opi->flags |= kVKPDFOPIOverprint;
    } else {
      opi->flags &= ~kVKPDFOPIOverprint;
    }
  } else if (VKPDFTokenIs(context, "/Transparency")) {
    if (VKPDFReadBoolean(context) == 0) {
      // The flag holds the opposite of the key: /Transparency false sets it, true clears it.
      opi->flags |= kVKPDFOPIOpaque;
    } else {
      opi->flags &= ~kVKPDFOPIOpaque;
    }
  } else if (VKPDFTokenIs(context, "/Comments") || VKPDFTokenIs(context, "/ID") ||
             VKPDFTokenIs(context, "/MainImage")) {
    // Read only to get past the value; the text is not stored.
    VKPDFReadTextString(context, 0, 0);
  } else if (VKPDFTokenIs(context, "/IncludedImageDimensions")) {
    // Read into a local that is dropped, just to move past the array.
    double dimensions[2] = {};
    readPair(context, VKPDFReadReal, dimensions);
  } else if (VKPDFTokenIs(context, "/IncludedImageQuality")) {
    setField(&opi->flags, kVKPDFOPIQualityShift, static_cast<uint32_t>(VKPDFReadInteger(context)));
  } else if (VKPDFTokenIs(context, "/Inks")) {
    skipInks(context);
  } else if (VKPDFTokenIsNumber(context)) {
    // A number in place of a key starts a reference such as "11 0 R". Passing the same XObject on
    // lets its values land in this record.
    VKPDFForEachReference(context, VKPDFReadOPI, xobject, 0);
  } else {
    // Skips the value of an unknown key, so that names inside it are not taken for keys of this
    // dictionary.
    VKPDFSkipValue(context);
  }
}

}  // namespace

void VKPDFReadOPI(VKPDFContext *context, VKPDFObjectRef *ref, void *data) {
  if (context == nullptr || data == nullptr) return;
  // The data pointer has to be the whole XObject, not just its OPI record, since /F writes to the
  // linked file. kVKPDFOPIHasOPI is not set here.
  auto *xobject = static_cast<VKPDFXObject *>(data);
  VKPDFWalkDictionary(context, ref, [xobject](VKPDFContext *walking) {
    readKey(walking, xobject);
    return true;
  });
}
