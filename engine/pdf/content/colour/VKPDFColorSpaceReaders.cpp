#include "engine/pdf/content/colour/VKPDFColorSpaceReaders.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/colour/VKPDFCalculatorFunction.h"
#include "engine/pdf/content/colour/VKPDFColorList.h"
#include "engine/pdf/content/colour/VKPDFColorNames.h"
#include "engine/pdf/content/colour/VKPDFColorReadingDepth.h"
#include "engine/pdf/content/colour/VKPDFColorSpace.h"
#include "engine/pdf/content/colour/VKPDFFunctionReaders.h"
#include "engine/pdf/content/colour/VKPDFICCProfileTags.h"
#include "engine/pdf/content/colour/VKPDFKnownICCProfiles.h"
#include "engine/pdf/content/colour/VKPDFKnownIndexedLookups.h"
#include "engine/pdf/content/colour/VKPDFMultiInkColor.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/security/VKPDFStringDecryption.h"
#include "engine/pdf/file/syntax/VKPDFDictionaryWalk.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"
#include "engine/pdf/file/syntax/VKPDFWalkStreamObject.h"

namespace {

// DeviceN spaces with more colourants than this keep the first ones.
constexpr int64_t kMaxColorants = 256;
constexpr int64_t kColorantCapacity = 4;
constexpr int64_t kColorantGrowStep = 64;

// Copies a UTF-8 name into a resource-name field, cut between characters.
void copyResourceName(char *field, const char *text) {
  size_t length = strlen(text);
  if (length >= static_cast<size_t>(kVKPDFColorSpaceNameSize)) {
    length = kVKPDFColorSpaceNameSize - 1;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  }
  memcpy(field, text, length);
  field[length] = 0;
}

// A family code goes into family while that is unset, else into innerFamily.
void classify(VKPDFColorSpace *space, int32_t code) {
  if (space->family == 0) {
    space->family = code;
  } else {
    space->innerFamily = code;
  }
}

void setWhiteRGB(VKPDFColorEntry *color) {
  color->rgb[0] = color->rgb[1] = color->rgb[2] = 65535;
  memset(color->cmyk, 0, sizeof color->cmyk);
}

void setFullCMYK(VKPDFColorEntry *color) {
  memset(color->rgb, 0, sizeof color->rgb);
  for (uint16_t &ink : color->cmyk) ink = 65535;
}

// The space given by the current token: a reference, an array or a name.
void readSpaceAt(VKPDFContext *context, VKPDFColorSpace *space) {
  if (VKPDFTokenIsNumber(context)) {
    VKPDFForEachReference(context, VKPDFReadColorSpaceObjectCallback, space, 0);
  } else if (VKPDFTokenIs(context, "[")) {
    VKPDFReadColorSpaceObject(context, nullptr, space);
  } else {
    VKPDFReadColorSpaceFamily(context, space);
  }
}

// The alternate space of a Separation or DeviceN space at the current token.
// A referenced alternate is read into a scratch record, of which the space
// keeps the model, the family and the CIE parameters.
void readAlternate(VKPDFContext *context, VKPDFColorSpace *space) {
  if (!VKPDFTokenIsNumber(context)) {
    readSpaceAt(context, space);
    return;
  }
  VKPDFColorSpace scratch;
  VKPDFColorSpaceReset(&scratch);
  VKPDFForEachReference(context, VKPDFReadColorSpaceObjectCallback, &scratch, 0);
  space->color.model = scratch.color.model;
  space->innerFamily = scratch.family;
  if (scratch.innerFamily == kVKPDFFamilyCalGray || scratch.innerFamily == kVKPDFFamilyCalRGB ||
      scratch.innerFamily == kVKPDFFamilyLab) {
    memcpy(space->whitePoint, scratch.whitePoint, sizeof space->whitePoint);
    memcpy(space->blackPoint, scratch.blackPoint, sizeof space->blackPoint);
    memcpy(space->gamma, scratch.gamma, sizeof space->gamma);
    memcpy(space->matrix, scratch.matrix, sizeof space->matrix);
    space->rangeCount = scratch.rangeCount;
    memcpy(space->range, scratch.range, sizeof space->range);
  }
  VKPDFColorSpaceFree(&scratch);
}

void readTintTransformAfter(VKPDFContext *context, VKPDFColorSpace *space) {
  VKPDFForEachReference(context, VKPDFReadTintTransformCallback, space, 1);
}

void readSeparation(VKPDFContext *context, VKPDFColorSpace *space) {
  classify(space, kVKPDFFamilySeparation);
  space->color.flags |= kVKPDFColorSpotColorant;
  VKPDFNextToken(context);
  VKPDFTokenName(context, &space->color.name);
  VKPDFNextToken(context);
  readAlternate(context, space);
  readTintTransformAfter(context, space);
  if (space->family == kVKPDFFamilyICCBased) {
    if (space->iccComponents == 1) {
      space->color.model = kVKPDFModelGray;
      space->color.libraryCode = kVKPDFLibraryProcessCMYK;
    } else if (space->iccComponents == 4) {
      space->color.model = kVKPDFModelCMYK;
      space->color.libraryCode = kVKPDFLibraryProcessCMYK;
    } else if (space->color.model == kVKPDFModelLab) {
      space->color.libraryCode = kVKPDFLibraryProcessLab;
    } else {
      space->color.model = kVKPDFModelRGB;
      space->color.libraryCode = kVKPDFLibraryProcessRGB;
    }
  }
}

// The components a lookup entry is made of.
int32_t lookupComponents(const VKPDFColorSpace *space) {
  if (VKPDFColorSpaceIsMultiInk(space))
    return static_cast<int32_t>(VKPDFColorSpaceColorantRecords(space));
  const bool tinted =
      space->family == kVKPDFFamilyIndexed || space->family == kVKPDFFamilySeparation ||
      space->innerFamily == kVKPDFFamilyIndexed || space->innerFamily == kVKPDFFamilySeparation;
  if (space->function.program != nullptr && tinted) return 1;
  const int32_t model = space->color.model;
  if (model == kVKPDFModelRGB || model == kVKPDFModelLab) return 3;
  return model == kVKPDFModelCMYK ? 4 : 1;
}

VKPDFSample *newLookupTable(VKPDFColorSpace *space) {
  VKReleaseAndNull(&space->function.samples);
  const int64_t entries = static_cast<int64_t>(space->function.size) + 1;
  space->function.samples = new VKData(sizeof(VKPDFSample), 0, entries, 0, true);
  void *storage = space->function.samples->appendElements(entries, true);
  if (storage == nullptr) VKReleaseAndNull(&space->function.samples);
  return static_cast<VKPDFSample *>(storage);
}

// The lookup table of a string (in the token buffer): one byte per entry for
// a grey base (stored as black ink), four for CMYK, three otherwise. Entries
// the string does not cover stay zero.
void buildLookupFromString(VKPDFContext *context, VKPDFColorSpace *space) {
  VKPDFSample *table = newLookupTable(space);
  if (table == nullptr) return;
  const int32_t model = space->color.model;
  const uint32_t components = model == kVKPDFModelGray ? 1 : model == kVKPDFModelCMYK ? 4 : 3;
  const VKUniStr1024 &bytes = context->token;
  for (int64_t entry = 0; entry <= space->function.size; ++entry) {
    const uint64_t start = static_cast<uint64_t>(entry) * components;
    if (start + components > bytes.count) break;
    uint16_t values[4] = {};
    for (uint32_t index = 0; index < components; ++index) {
      values[index] = static_cast<uint16_t>(257 * (bytes.units[start + index] & 0xFF));
    }
    VKPDFSample &sample = table[entry];
    if (components == 1) {
      sample = {{0, 0, 0, static_cast<uint16_t>(65535 - values[0])}};
    } else {
      sample = {{values[0], values[1], values[2], values[3]}};
    }
  }
}

void readIndexed(VKPDFContext *context, VKPDFColorSpace *space) {
  classify(space, kVKPDFFamilyIndexed);
  VKPDFNextToken(context);
  readSpaceAt(context, space);
  space->function.size = std::clamp(VKPDFReadInteger(context), 0, kVKPDFMaxIndexedHighValue);
  VKPDFNextToken(context);
  if (VKPDFTokenIsNumber(context)) {
    VKPDFForEachReference(
        context,
        [](VKPDFContext *visiting, VKPDFObjectRef *ref, void *data) {
          VKPDFReadIndexedLookup(visiting, ref, static_cast<VKPDFColorSpace *>(data));
        },
        space, 0);
  } else if (VKPDFTokenIs(context, "(")) {
    VKPDFReadLiteralString(context);
    buildLookupFromString(context, space);
  } else if (VKPDFTokenIs(context, "<")) {
    VKPDFScanHexString(context);
    VKPDFDecryptTokenString(context);
    buildLookupFromString(context, space);
  }
}

// The colourant names of a DeviceN space, "[" being the current token.
void readColorantNames(VKPDFContext *context, VKPDFColorSpace *space) {
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "]") || VKPDFTokenIs(context, "endobj")) break;
    if (VKPDFTokenIs(context, "[") || VKPDFTokenIsEmpty(context)) continue;
    if (VKPDFColorSpaceColorantRecords(space) >= kMaxColorants) continue;
    if (space->colorants == nullptr) {
      space->colorants =
          new VKData(sizeof(VKPDFColorSpace), 0, kColorantCapacity, kColorantGrowStep, true);
    }
    auto *colorant = static_cast<VKPDFColorSpace *>(space->colorants->appendElements(1, true));
    if (colorant == nullptr) break;
    VKPDFColorSpaceReset(colorant);
    VKPDFTokenName(context, &colorant->color.name);
  }
  space->colorantCount = static_cast<int32_t>(VKPDFColorSpaceColorantRecords(space));
}

// Answers true when the token after the space is to be looked at again.
bool readDeviceN(VKPDFContext *context, VKPDFColorSpace *space) {
  classify(space, kVKPDFFamilyDeviceN);
  VKPDFNextToken(context);
  if (VKPDFTokenIs(context, "[")) readColorantNames(context, space);
  VKPDFNextToken(context);
  readAlternate(context, space);
  readTintTransformAfter(context, space);
  VKPDFNextToken(context);
  if (VKPDFTokenIsNumber(context)) {
    VKPDFForEachReference(context, VKPDFReadColorantsCallback, space, 0);
  } else if (VKPDFTokenIs(context, "<<")) {
    VKPDFReadColorants(context, nullptr, space);
  } else {
    return true;
  }
  return false;
}

// A CalRGB, CalCMYK, CalGray or Lab keyword; answers true when the token
// after it is to be looked at again (no dictionary followed).
bool readCalibrated(VKPDFContext *context, VKPDFColorSpace *space, int32_t inner, int32_t model) {
  VKPDFColorEntry &color = space->color;
  if (space->family != 0) {
    space->innerFamily = inner;
    if (color.model == 0) color.model = model;
  } else {
    space->family = model;
    color.model = model;
    if (model == kVKPDFModelRGB) {
      setWhiteRGB(&color);
      space->innerFamily = kVKPDFFamilyCalRGB;
    } else if (model == kVKPDFModelGray) {
      space->innerFamily = kVKPDFFamilyCalGray;
    } else if (model == kVKPDFModelLab) {
      color.lab[0] = 100;
      color.lab[1] = color.lab[2] = 0;
      setWhiteRGB(&color);
      space->innerFamily = kVKPDFFamilyLab;
    }
  }
  VKPDFNextToken(context);
  if (!VKPDFTokenIsNumber(context) && !VKPDFTokenIs(context, "<<")) return true;
  VKPDFReadCIEParameters(context, nullptr, space);
  return false;
}

bool readPatternBase(VKPDFContext *context, VKPDFColorSpace *space) {
  classify(space, kVKPDFFamilyPattern);
  space->color.flags |= kVKPDFColorPattern;
  VKPDFNextToken(context);
  if (VKPDFTokenIs(context, "]")) return true;
  readSpaceAt(context, space);
  return false;
}

// The array walk, the "[" just read.
void readArray(VKPDFContext *context, VKPDFColorSpace *space) {
  int32_t depth = 1;
  bool again = false;
  while (again || VKPDFAtEnd(context) == 0) {
    if (!again) VKPDFNextToken(context);
    again = false;
    if (VKPDFTokenIs(context, "[")) {
      ++depth;
    } else if (VKPDFTokenIs(context, "]")) {
      if (--depth <= 0) return;
    } else if (VKPDFTokenIs(context, "endobj")) {
      return;
    } else if (VKPDFTokenIs(context, "/Separation")) {
      readSeparation(context, space);
    } else if (VKPDFTokenIsAnyOf(context, {"/Indexed", "/I"})) {
      // /I: the short name inline images use.
      readIndexed(context, space);
    } else if (VKPDFTokenIs(context, "/DeviceN")) {
      again = readDeviceN(context, space);
    } else if (VKPDFTokenIs(context, "/ICCBased")) {
      classify(space, kVKPDFFamilyICCBased);
      space->iccBased = 1;
      space->color.flags |= kVKPDFColorFromICC;
      VKPDFForEachReference(
          context,
          [](VKPDFContext *visiting, VKPDFObjectRef *ref, void *data) {
            VKPDFReadICCProfile(visiting, ref, static_cast<VKPDFColorSpace *>(data));
          },
          space, 1);
    } else if (VKPDFTokenIs(context, "/CalRGB")) {
      again = readCalibrated(context, space, kVKPDFFamilyCalRGB, kVKPDFModelRGB);
    } else if (VKPDFTokenIs(context, "/CalCMYK")) {
      again = readCalibrated(context, space, kVKPDFModelCMYK, kVKPDFModelCMYK);
    } else if (VKPDFTokenIs(context, "/CalGray")) {
      again = readCalibrated(context, space, kVKPDFFamilyCalGray, kVKPDFModelGray);
    } else if (VKPDFTokenIs(context, "/Lab")) {
      again = readCalibrated(context, space, kVKPDFFamilyLab, kVKPDFModelLab);
    } else if (VKPDFTokenIs(context, "/Pattern")) {
      again = readPatternBase(context, space);
    }
  }
}

// One key of a colour-space attribute dictionary; an inline /Process
// dictionary is walked at this level.
void readAttribute(VKPDFContext *context, VKPDFColorSpace *space, int32_t *depth) {
  VKPDFFunction &function = space->function;
  if (VKPDFTokenIs(context, "/Subtype")) {
    VKPDFReadValueToken(context);
  } else if (VKPDFTokenIs(context, "/Process")) {
    classify(space, kVKPDFFamilyProcess);
    VKPDFNextToken(context);
    if (VKPDFTokenIsNumber(context)) {
      VKPDFForEachReference(context, VKPDFReadColorSpaceObjectCallback, space, 0);
    } else if (VKPDFTokenIs(context, "/Components")) {
      VKPDFSkipValue(context);
    } else if (VKPDFTokenIs(context, "<<")) {
      ++*depth;
    }
  } else if (VKPDFTokenIs(context, "/Components")) {
    VKPDFSkipValue(context);
  } else if (VKPDFTokenIs(context, "/ColorSpace")) {
    VKPDFReadColorSpace(context, space);
  } else if (VKPDFTokenIs(context, "/Colorants")) {
    VKPDFForEachReference(context, VKPDFReadColorantsCallback, space, 1);
  } else if (VKPDFTokenIs(context, "/MixingHints")) {
    VKPDFSkipDictionary(context, 1);
  } else if (VKPDFTokenIs(context, "/C0") || VKPDFTokenIs(context, "/C1")) {
    VKPDFReadEndpointColor(context, space);
  } else if (VKPDFTokenIs(context, "/Decode") || VKPDFTokenIs(context, "/Encode") ||
             VKPDFTokenIs(context, "/Domain")) {
    VKPDFSkipArray(context, 1);
  } else if (VKPDFTokenIs(context, "/FunctionType")) {
    function.functionType = VKPDFReadInteger(context);
  } else if (VKPDFTokenIs(context, "/N")) {
    function.exponent = VKPDFReadReal(context);
  } else if (VKPDFTokenIs(context, "/Order")) {
    function.order = VKPDFReadInteger(context);
  } else if (VKPDFTokenIs(context, "/Pattern")) {
    space->color.flags |= kVKPDFColorPattern;
  } else {
    VKPDFSkipValue(context);
  }
}

// Up to count numbers of an array (further numbers up to "]" dropped).
void readNumbers(VKPDFContext *context, double *values, int32_t count) {
  VKPDFNextToken(context);
  if (VKPDFTokenIsNumber(context) && values != nullptr) {
    values[0] = VKUniStrToDouble(&context->token);
    return;
  }
  if (!VKPDFTokenIs(context, "[")) return;
  int32_t read = 0;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "]")) return;
    if (VKPDFTokenIsNumber(context) && read < count)
      values[read++] = VKUniStrToDouble(&context->token);
  }
}

// The colour space of the colourant record from the value after its key.
void readColorantSpace(VKPDFContext *context, VKPDFColorSpace *colorant) {
  colorant->color.flags |= kVKPDFColorSpotColorant;
  VKPDFColorSpace copy = *colorant;
  VKPDFNextToken(context);
  readSpaceAt(context, &copy);
  *colorant = copy;
}

// A colourant key: its record, or null.
VKPDFColorSpace *colorantNamed(VKPDFContext *context, VKPDFColorSpace *space) {
  VKUniStr64 key;
  VKPDFTokenName(context, &key);
  for (int64_t index = 0; index < VKPDFColorSpaceColorantRecords(space); ++index) {
    VKPDFColorSpace *colorant = VKPDFColorSpaceColorant(space, index);
    if (colorant->color.name.count == key.count &&
        memcmp(colorant->color.name.units, key.units, key.count * sizeof(char16_t)) == 0) {
      return colorant;
    }
  }
  return nullptr;
}

void readColorantKey(VKPDFContext *context, VKPDFColorSpace *space) {
  VKPDFColorSpace *colorant = colorantNamed(context, space);
  if (colorant == nullptr) {
    VKPDFSkipObjectValue(context);
  } else {
    readColorantSpace(context, colorant);
  }
}

// The /Colorants dictionary, its "<<" the current token.
void readColorantsDictionary(VKPDFContext *context, VKPDFColorSpace *space) {
  int32_t depth = 1;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIsEmpty(context)) continue;
    if (VKPDFTokenIs(context, "endobj")) return;
    if (VKPDFTokenIs(context, ">>")) {
      if (--depth <= 0) return;
    } else if (VKPDFTokenIs(context, "<<")) {
      VKPDFReadColorants(context, nullptr, space);
    } else if (VKPDFTokenIsNumber(context)) {
      VKPDFForEachReference(context, VKPDFReadColorantsCallback, space, 0);
    } else if (VKPDFTokenIs(context, "/Subtype")) {
      VKPDFReadValueToken(context);
    } else if (context->token.units[0] == '/') {
      readColorantKey(context, space);
    }
  }
}

// The colour model a device or CIE family name (without its slash) stands
// for; 0 for any other name.
int32_t modelNamed(const char *name) {
  struct FamilyName {
    const char *name;
    int32_t model;
  };
  static constexpr FamilyName kNames[] = {
      {"DeviceCMYK", kVKPDFModelCMYK}, {"CMYK", kVKPDFModelCMYK},
      {"CalCMYK", kVKPDFModelCMYK},    {"DeviceRGB", kVKPDFModelRGB},
      {"RGB", kVKPDFModelRGB},         {"CalRGB", kVKPDFModelRGB},
      {"DeviceRGBK", kVKPDFModelRGB},  {"DeviceN", kVKPDFModelDeviceN},
      {"DeviceGray", kVKPDFModelGray}, {"CalGray", kVKPDFModelGray},
      {"G", kVKPDFModelGray},          {"DeviceLAB", kVKPDFModelLab},
      {"Lab", kVKPDFModelLab},         {"LAB", kVKPDFModelLab}};
  for (const FamilyName &entry : kNames) {
    if (strcmp(name, entry.name) == 0) return entry.model;
  }
  return 0;
}

// Sets the model of a family name (an unknown name keeps the model) and the
// defaults of the model. A Separation or DeviceN space keeps its family, so
// that its tint transform keeps its inputs; the device's family is then the
// inner one.
void applyFamily(VKPDFColorSpace *space, const char *name) {
  VKPDFColorEntry &color = space->color;
  const int32_t named = modelNamed(name);
  if (named != 0) color.model = named;
  const bool keepsFamily =
      space->family == kVKPDFFamilySeparation || space->family == kVKPDFFamilyDeviceN;
  int32_t family = 0;
  int32_t inner = 0;
  const int32_t model = color.model;
  if (model == kVKPDFModelLab) {
    color.lab[0] = 100;
    color.lab[1] = color.lab[2] = 0;
    setWhiteRGB(&color);
    family = kVKPDFModelLab;
    inner = kVKPDFFamilyLab;
  } else if (model == kVKPDFModelRGB || model == kVKPDFModelHSB) {
    setWhiteRGB(&color);
    family = model;
    inner = kVKPDFFamilyCalRGB;
  } else if (model == kVKPDFModelCMYK || model == kVKPDFModelDeviceN) {
    setFullCMYK(&color);
    family = model;
  } else if (model == kVKPDFModelGray) {
    setWhiteRGB(&color);
    family = kVKPDFModelGray;
    inner = kVKPDFFamilyCalGray;
  }
  if (family == 0) return;
  if (keepsFamily) {
    space->innerFamily = family;
  } else {
    space->family = family;
    if (inner != 0) space->innerFamily = inner;
  }
}

}  // namespace

void VKPDFReadColorSpaceObjectCallback(VKPDFContext *context, VKPDFObjectRef *ref, void *space) {
  VKPDFReadColorSpaceObject(context, ref, static_cast<VKPDFColorSpace *>(space));
}

void VKPDFReadColorantsCallback(VKPDFContext *context, VKPDFObjectRef *ref, void *space) {
  VKPDFReadColorants(context, ref, static_cast<VKPDFColorSpace *>(space));
}

void VKPDFReadColorSpace(VKPDFContext *context, VKPDFColorSpace *space) {
  VKPDFColorReadingDepth level;
  VKPDFNextToken(context);
  if (level.tooDeep()) return;
  if (VKPDFTokenIsNumber(context)) {
    VKPDFForEachReference(context, VKPDFReadColorSpaceObjectCallback, space, 0);
    VKPDFResolveColorants(context, space);
  } else if (VKPDFTokenIs(context, "[")) {
    VKPDFReadColorSpaceObject(context, nullptr, space);
  } else if (VKPDFTokenIs(context, "<<")) {
    // A dictionary of named colour spaces: each /CS... entry is read into
    // space, the last one read wins.
    VKPDFWalkShape shape;
    shape.depth = 1;
    VKPDFWalkTokens(context, shape, VKPDFLeaveFirstLevel,
                    [space](VKPDFContext *reading, int32_t *) {
                      if (VKUniStrHasPrefix(&reading->token, "/CS", false) ||
                          VKUniStrHasPrefix(&reading->token, "/Cs", false)) {
                        VKUniStr64 key;
                        VKPDFTokenName(reading, &key);
                        VKPDFReadColorSpace(reading, space);
                        char text[kVKCStringBufferSize];
                        VKUniStrToUTF8Chars(key.units, key.count, text);
                        copyResourceName(space->header.name, text);
                        VKPDFApplySpotLibrary(reading, &space->color);
                      }
                      return true;
                    });
  } else {
    VKPDFReadColorSpaceFamily(context, space);
  }
}

void VKPDFReadColorSpaceObject(VKPDFContext *context, VKPDFObjectRef *ref, VKPDFColorSpace *space) {
  VKPDFColorReadingDepth level;
  if (level.tooDeep() || !VKPDFPushReference(context, ref)) {
    VKPDFPopReference(context, ref);
    return;
  }
  if (ref == nullptr || ref->number < 0) {
    readArray(context, space);
    VKPDFPopReference(context, ref);
    return;
  }
  // A family name or array ends the walk; an attribute dictionary (inside
  // "<<") is read key by key.
  auto leave = [context, ref](int32_t *depth) { return VKPDFLeaveLevel(context, depth, ref); };
  VKPDFWalkTokens(context, VKPDFWalkShape{}, leave, [space](VKPDFContext *reading, int32_t *depth) {
    if (*depth > 0) {
      readAttribute(reading, space, depth);
    } else if (VKPDFTokenIs(reading, "[")) {
      readArray(reading, space);
      return false;
    } else if (VKPDFTokenIs(reading, "/Pattern")) {
      classify(space, kVKPDFFamilyPattern);
      space->color.flags |= kVKPDFColorPattern;
    } else {
      VKPDFReadColorSpaceFamily(reading, space);
      return false;
    }
    return true;
  });
  VKPDFPopReference(context, ref);
}

void VKPDFReadColorSpaceFamily(VKPDFContext *context, VKPDFColorSpace *space) {
  const bool bracketed = VKPDFTokenIs(context, "[");
  if (bracketed) VKPDFNextToken(context);
  char name[kVKCStringBufferSize];
  VKUniStrToUTF8(&context->token, name);
  applyFamily(space, name[0] == '/' ? name + 1 : name);
  if (bracketed) VKPDFNextToken(context);
}

bool VKPDFColorSpaceFromName(const char *name, VKPDFColorSpace *space) {
  const int32_t model = modelNamed(name);
  if (model == 0) return false;
  applyFamily(space, name);
  return true;
}

void VKPDFReadCIEParameters(VKPDFContext *context, VKPDFObjectRef *ref, VKPDFColorSpace *space) {
  VKPDFColorReadingDepth level;
  if (level.tooDeep()) return;
  if (ref == nullptr && VKPDFTokenIsNumber(context)) {
    VKPDFForEachReference(
        context,
        [](VKPDFContext *visiting, VKPDFObjectRef *found, void *data) {
          VKPDFReadCIEParameters(visiting, found, static_cast<VKPDFColorSpace *>(data));
        },
        space, 0);
    return;
  }
  VKPDFWalkDictionary(context, ref, [&](VKPDFContext *reading) {
    if (VKPDFTokenIs(reading, "/WhitePoint")) {
      readNumbers(reading, space->whitePoint, 3);
    } else if (VKPDFTokenIs(reading, "/BlackPoint")) {
      readNumbers(reading, space->blackPoint, 3);
    } else if (VKPDFTokenIs(reading, "/Gamma")) {
      readNumbers(reading, space->gamma, 3);
    } else if (VKPDFTokenIs(reading, "/Matrix")) {
      readNumbers(reading, space->matrix, 9);
    } else if (VKPDFTokenIs(reading, "/Range")) {
      VKPDFReadNumberPairs(reading, &space->range[0][0], &space->rangeCount, 4);
    } else {
      VKPDFSkipValue(reading);
    }
    return true;
  });
}

void VKPDFReadColorants(VKPDFContext *context, VKPDFObjectRef *ref, VKPDFColorSpace *space) {
  VKPDFColorReadingDepth level;
  if (level.tooDeep()) return;
  VKPDFWalkDictionary(context, ref, [&](VKPDFContext *reading) {
    if (VKPDFTokenIs(reading, "/Subtype")) {
      VKPDFReadValueToken(reading);
    } else if (VKPDFTokenIs(reading, "/Process")) {
      VKPDFNextToken(reading);
      if (VKPDFTokenIs(reading, "<<")) {
        VKPDFSkipDictionary(reading, 0);
      } else if (VKPDFTokenIsNumber(reading)) {
        VKPDFForEachReference(reading, VKPDFReadColorSpaceObjectCallback, space, 0);
      } else if (VKPDFTokenIs(reading, "/Components")) {
        VKPDFSkipValue(reading);
      }
    } else if (VKPDFTokenIs(reading, "/Colorants")) {
      VKPDFNextToken(reading);
      if (VKPDFTokenIs(reading, "<<")) {
        readColorantsDictionary(reading, space);
      } else if (VKPDFTokenIsNumber(reading)) {
        VKPDFForEachReference(reading, VKPDFReadColorantsCallback, space, 0);
      }
    } else if (reading->token.units[0] == '/') {
      readColorantKey(reading, space);
    } else {
      VKPDFSkipValue(reading);
    }
    return true;
  });
}

namespace {

void applyComponentCount(VKPDFColorSpace *space, int32_t count) {
  space->iccComponents = count;
  if (count == 1) {
    space->color.model = kVKPDFModelGray;
  } else if (count == 3) {
    if (space->color.model != kVKPDFModelLab) space->color.model = kVKPDFModelRGB;
  } else {
    space->color.model = kVKPDFModelCMYK;
  }
}

// The space keeps its profile when it is signed, embedded profiles are
// wanted and its tags describe it (the ICC tag reader,
// VKPDFReadICCProfileInfo).
void acceptProfile(VKPDFContext *context, VKPDFColorSpace *space) {
  const VKData *profile = space->iccProfile;
  const auto *bytes = static_cast<const uint8_t *>(profile->bytes());
  const bool signed_ = profile->length() >= 40 && memcmp(bytes + 36, "acsp", 4) == 0;
  if (!signed_ || context->content->importSettings.embeddedProfiles == 0 ||
      VKPDFReadICCProfileInfo(context, profile, space) == 0) {
    VKReleaseAndNull(&space->iccProfile);
  }
}

void giveKnownProfile(VKPDFContext *context, const VKPDFKnownICCProfile &known,
                      VKPDFColorSpace *space) {
  for (int32_t count : known.componentCounts) applyComponentCount(space, count);
  if (known.data == VKPDFKnownICCProfile::Data::kNone) return;
  VKReleaseAndNull(&space->iccProfile);
  if (known.data == VKPDFKnownICCProfile::Data::kRejected) return;
  known.profile->retain();
  space->iccProfile = known.profile.get();
  acceptProfile(context, space);
}

// Ends a reference watch on every way out of a reading, an exception
// included: the context must not keep a pointer to the reading's record.
struct WatchEnd {
  VKPDFContext *context;
  VKPDFReferenceWatch *watch;
  ~WatchEnd() {
    if (watch != nullptr) VKPDFEndReferenceWatch(context, watch);
  }
};

// What a read that meets damage or a stop leaves behind; equal marks around
// a read show that it met neither.
struct ReadMarks {
  int32_t errorCode = 0;
  int32_t secondaryErrorCode = 0;
  int32_t damagedFileMark = 0;
  int32_t missingObjectReported = 0;
  int32_t xrefRecoveryFlag = 0;
  int32_t objectLimitReported = 0;
  int32_t cancelFlag = 0;
  int64_t documentErrors = 0;

  bool operator==(const ReadMarks &) const = default;
};

// The marks the context itself holds; the document's errors are left out.
ReadMarks contextMarks(const VKPDFContext *context) {
  ReadMarks marks;
  marks.errorCode = context->errorCode;
  marks.secondaryErrorCode = context->secondaryErrorCode;
  marks.damagedFileMark = context->damagedFileMark;
  marks.missingObjectReported = context->missingObjectReported;
  marks.xrefRecoveryFlag = context->xrefRecoveryFlag;
  marks.objectLimitReported = context->objectLimitReported;
  marks.cancelFlag = context->cancelFlag;
  return marks;
}

ReadMarks readMarks(const VKPDFContext *context) {
  ReadMarks marks = contextMarks(context);
  VKPDFAwaitModel(context);
  const VKDocumentDataRec *rec = context->owner != nullptr ? context->owner->dataRec : nullptr;
  marks.documentErrors = rec != nullptr && rec->errors != nullptr ? rec->errors->count() : 0;
  return marks;
}

}  // namespace

void VKPDFReadICCProfile(VKPDFContext *context, VKPDFObjectRef *ref, VKPDFColorSpace *space) {
  VKPDFColorReadingDepth level;
  if (level.tooDeep()) return;
  // A profile stream read before is given again when this reading would
  // follow the same references; a reading that stops, meets damage or
  // reads an /Alternate space is not kept. Inside a watched reading (a
  // profile's alternate space) every profile is read.
  VKPDFKnownICCProfiles *known = ref != nullptr && ref->number > 0 && context->content != nullptr &&
                                         context->referenceWatch == nullptr &&
                                         VKPDFReadStopped(context) == 0
                                     ? &context->content->iccProfiles
                                     : nullptr;
  const uint64_t key =
      ref != nullptr ? VKPDFKnownICCProfiles::key(ref->number, ref->generation) : 0;
  if (known != nullptr) {
    const auto found = known->byObject.find(key);
    if (found != known->byObject.end() &&
        VKPDFReferencesFollowAgain(context, found->second.references)) {
      // As a fresh read leaves it: the profile's object is the current one
      // (strings read next are decrypted with its key).
      context->currentObject = *ref;
      giveKnownProfile(context, found->second, space);
      return;
    }
  }
  VKPDFKnownICCProfile record;
  bool repeatable = known != nullptr;
  const ReadMarks before = repeatable ? readMarks(context) : ReadMarks();
  const bool watching = repeatable && VKPDFStartReferenceWatch(context, &record.references);
  // The watch ends on every way out, an exception included.
  WatchEnd watchEnd{context, watching ? &record.references : nullptr};
  auto onKey = [&](VKPDFContext *reading) {
    if (VKPDFTokenIs(reading, "/N")) {
      const int32_t count = VKPDFReadIntegerValue(reading);
      applyComponentCount(space, count);
      record.componentCounts.push_back(count);
    } else if (VKPDFTokenIs(reading, "/Alternate")) {
      repeatable = false;
      VKPDFNextToken(reading);
      readSpaceAt(reading, space);
      space->iccAlternateModel = space->color.model;
    } else if (VKPDFTokenIs(reading, "/Range")) {
      VKPDFSkipArray(reading, 1);
    } else if (VKPDFTokenIs(reading, "/Metadata") || VKPDFTokenIs(reading, "/MetaData")) {
      VKPDFSkipObjectRefList(reading);
    } else {
      return false;
    }
    return true;
  };
  auto onData = [&](VKPDFContext *reading) {
    uint32_t size = 0;
    for (int index = 0; index < 4; ++index) {
      if (VKPDFInputExhausted(reading)) return;
      size = size << 8 | VKPDFNextChar(reading);
    }
    VKReleaseAndNull(&space->iccProfile);
    // A size below 4 is refused as well: the profile's first 4 bytes are
    // its own size, written back into the buffer, which could not hold them
    // (no profile is that short).
    if (size < 4 || size > kVKPDFMaxICCProfileSize) {
      record.data = VKPDFKnownICCProfile::Data::kRejected;
      return;
    }
    VKData *profile = new VKData(1, 0, size, 0, true);
    uint8_t *bytes = static_cast<uint8_t *>(profile->appendElements(size, true));
    if (bytes == nullptr) {
      profile->release();
      repeatable = false;
      return;
    }
    for (int index = 0; index < 4; ++index)
      bytes[index] = static_cast<uint8_t>(size >> (24 - 8 * index));
    uint32_t index = 4;
    while (index < size) {
      const int64_t taken = VKPDFReadWindowBytes(reading, bytes + index, size - index);
      if (taken == 0) break;
      index += static_cast<uint32_t>(taken);
    }
    space->iccProfile = profile;
    record.data = VKPDFKnownICCProfile::Data::kRead;
    record.profile = VKRef<VKData>::retain(profile);
    acceptProfile(reading, space);
  };
  VKPDFWalkStreamObject(context, ref, onKey, onData);
  if (!watching) return;
  VKPDFEndReferenceWatch(context, &record.references);
  watchEnd.watch = nullptr;
  if (!repeatable || !(readMarks(context) == before)) return;
  // A record replaced (its references did not follow again) gives back its
  // bytes.
  known->keep(key, std::move(record));
}

namespace {

// The bytes a lookup table of the space reads: one entry of its components
// for each index up to the highest.
uint64_t lookupBytesWanted(const VKPDFColorSpace *space) {
  return (static_cast<uint64_t>(space->function.size) + 1) *
         static_cast<uint64_t>(std::max(lookupComponents(space), 0));
}

// Fills the space's lookup table from the bytes nextByte gives one at a
// time (false when there are no more): a table cut short keeps the entries
// read whole.
template <typename NextByte>
void buildLookupTable(VKPDFContext *context, VKPDFColorSpace *space, NextByte &&nextByte) {
  const bool multiInk = VKPDFColorSpaceIsMultiInk(space);
  const int32_t components = lookupComponents(space);
  if (multiInk) space->colorantCount = components;
  const bool computed = multiInk || space->function.program != nullptr;
  const int32_t highest = space->function.size;
  VKPDFSample *table = newLookupTable(space);
  if (table == nullptr) return;
  std::vector<double> operands(static_cast<size_t>(components));
  std::vector<uint16_t> bytes(static_cast<size_t>(components));
  for (int32_t entry = 0; entry <= highest; ++entry) {
    int32_t read = 0;
    for (uint8_t byte = 0; read < components && nextByte(&byte); ++read) bytes[read] = byte;
    if (read < components) {
      if (entry > 0) space->function.size = entry - 1;
      break;
    }
    VKPDFSample &sample = table[entry];
    if (computed) {
      for (int32_t index = 0; index < components; ++index) operands[index] = bytes[index] / 255.0;
      const int32_t model = space->color.model;
      const bool rgbModel = model == kVKPDFModelRGB || model == kVKPDFModelLab;
      if (multiInk) {
        VKPDFColorEntry color = space->color;
        VKPDFComputeMultiInkColor(context, space, &color, operands.data(), components, 0);
        if (rgbModel) {
          for (int index = 0; index < 3; ++index)
            sample.slots[index] = static_cast<uint16_t>(color.rgb[index] * color.tint);
          sample.slots[3] = 0;
        } else {
          for (int index = 0; index < 4; ++index)
            sample.slots[index] = static_cast<uint16_t>(color.cmyk[index] * color.tint);
        }
      } else {
        VKPDFEvaluateCalculatorFunction(space, operands.data(), components, sample.slots);
      }
      if (entry == 0) {
        VKPDFColorEntry &color = space->color;
        if (rgbModel) {
          memcpy(color.rgb, sample.slots, sizeof color.rgb);
          VKPDFColorEntryCMYKFromRGB(&color);
        } else {
          memcpy(color.cmyk, sample.slots, sizeof color.cmyk);
          VKPDFColorEntryRGBFromCMYK(&color);
        }
        color.tint = 1;
      }
    } else if (components == 1) {
      sample = {{0, 0, 0, static_cast<uint16_t>(257 * bytes[0])}};
    } else {
      for (int32_t index = 0; index < components && index < 4; ++index) {
        sample.slots[index] = static_cast<uint16_t>(257 * bytes[index]);
      }
    }
  }
}

// What a read that meets damage or a stop leaves behind, read without
// waiting for the model: the errors a read adds while a spread is written
// beside it wait among the changes owed.
struct QuietMarks {
  ReadMarks context;
  bool modelInUse = false;
  int64_t changes = 0;

  bool operator==(const QuietMarks &) const = default;
};

QuietMarks quietMarks(const VKPDFContext *context) {
  QuietMarks marks;
  marks.context = contextMarks(context);
  marks.modelInUse = context->modelInUse;
  if (context->modelInUse) {
    marks.changes = static_cast<int64_t>(context->modelChangesOwed.size());
  } else {
    const VKDocumentDataRec *rec = context->owner != nullptr ? context->owner->dataRec : nullptr;
    marks.changes = rec != nullptr && rec->errors != nullptr ? rec->errors->count() : 0;
  }
  return marks;
}

}  // namespace

void VKPDFReadIndexedLookup(VKPDFContext *context, VKPDFObjectRef *ref, VKPDFColorSpace *space) {
  VKPDFColorReadingDepth level;
  if (level.tooDeep()) return;
  // A lookup stream read before gives its bytes again when this reading
  // would follow the same references and take no more bytes than it took
  // (or the stream had no more); a reading that stops or meets damage is not
  // kept. Inside a watched reading every lookup is read.
  VKPDFKnownIndexedLookups *known =
      ref != nullptr && ref->number > 0 && context->content != nullptr &&
              context->referenceWatch == nullptr && VKPDFReadStopped(context) == 0
          ? &context->content->indexedLookups
          : nullptr;
  const uint64_t key =
      ref != nullptr ? VKPDFKnownIndexedLookups::key(ref->number, ref->generation) : 0;
  if (known != nullptr) {
    const auto found = known->byObject.find(key);
    if (found != known->byObject.end() && found->second.covers(lookupBytesWanted(space)) &&
        VKPDFReferencesFollowAgain(context, found->second.references)) {
      // As a fresh read leaves it: the lookup's object is the current one.
      context->currentObject = *ref;
      const std::vector<uint8_t> &bytes = found->second.bytes;
      size_t next = 0;
      buildLookupTable(context, space, [&](uint8_t *byte) {
        if (next >= bytes.size()) return false;
        *byte = bytes[next++];
        return true;
      });
      return;
    }
  }
  VKPDFKnownIndexedLookup record;
  const QuietMarks before = known != nullptr ? quietMarks(context) : QuietMarks();
  const bool watching = known != nullptr && VKPDFStartReferenceWatch(context, &record.references);
  // The watch ends on every way out, an exception included.
  WatchEnd watchEnd{context, watching ? &record.references : nullptr};
  bool dataRead = false;
  auto onData = [&](VKPDFContext *reading) {
    dataRead = true;
    buildLookupTable(reading, space, [&](uint8_t *byte) {
      if (!VKPDFTakeDataByte(reading, byte)) {
        record.ended = true;
        return false;
      }
      if (watching) record.bytes.push_back(*byte);
      return true;
    });
  };
  VKPDFWalkStreamObject(
      context, ref, [](VKPDFContext *) { return false; }, onData);
  if (!watching) return;
  VKPDFEndReferenceWatch(context, &record.references);
  watchEnd.watch = nullptr;
  // A read that reached no data leaves the space without a table: nothing
  // to give again.
  if (!dataRead || !(quietMarks(context) == before)) return;
  known->keep(key, std::move(record));
}
