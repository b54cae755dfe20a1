/*
 * Fills a VKPDFProperties record from a property dictionary, such as that of an optional content
 * group. VKPDFReadProperties walks the dictionary and hands each key to readKey, which stores the
 * value, passes it to another reader or steps over it. A /Style value gets a walk of its own in
 * readStyle. All of them share the context's single current token, which each read replaces, so a
 * key must be tested and a value copied before reading on. VKPDFPropertiesRelease frees what the
 * record owns.
 */
#include "engine/pdf/content/objects/VKPDFPropertyList.h"

#include <cmath>

#include "engine/pdf/content/colour/VKPDFColorSpaceReaders.h"
#include "engine/pdf/content/objects/VKPDFOptionalContent.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"
#include "engine/pdf/file/syntax/VKPDFStreamDictionary.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

// An infinite value or NaN becomes 0, so the callers can scale and convert the result without
// checking again.
double tokenValue(const VKPDFContext *context) {
  const double value = VKUniStrToDouble(&context->token);
  return std::isfinite(value) ? value : 0;
}

// Compares the current token, so the value of /Type must have been read already. An unlisted type
// gives 0.
int32_t kindOfType(const VKPDFContext *context) {
  if (VKPDFTokenIsAnyOf(context, {"/Metadata", "/MetaData"})) return kVKPDFPropertiesMetadata;
  if (VKPDFTokenIs(context, "/PropertyList")) return kVKPDFPropertiesPropertyList;
  if (VKPDFTokenIs(context, "/OCG")) return kVKPDFPropertiesOCG;
  if (VKPDFTokenIs(context, "/OCMD")) return kVKPDFPropertiesOCMD;
  return 0;
}

// /Color [c0 c1 ...] of a style: every number counts, the first four are
// kept as 16-bit values.
void readStyleColor(VKPDFContext *context, VKPDFProperties *properties) {
  // Cleared first, so a second /Color starts afresh and a value that is not an array leaves no
  // colour.
  properties->styleColorCount = 0;
  VKPDFNextToken(context);
  if (!VKPDFTokenIs(context, "[")) return;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "]")) return;
    // Anything that is not a number is passed over without ending the array.
    if (!VKPDFTokenIsNumber(context)) continue;
    if (properties->styleColorCount < 4) {
      // Maps 0..1 to 0..65535, dropping the fraction: 0.5 gives 32767. Negative values become 0
      // and values above 1 become 65535.
      const double scaled = tokenValue(context) * 65535;
      properties->styleColor[properties->styleColorCount] =
          scaled > 0 ? static_cast<uint16_t>(scaled < 65535 ? scaled : 65535) : 0;
    }
    // Goes on past four, so the count can exceed the values kept; code that uses it as an index
    // must stop at four.
    if (properties->styleColorCount < INT32_MAX) ++properties->styleColorCount;
  }
}

// Takes the first two numbers as X and Y and reads the rest up to the bracket: [3 -2 7] gives 3
// and -2. Without an array the offsets keep their old values.
void readStyleOffset(VKPDFContext *context, VKPDFProperties *properties) {
  VKPDFNextToken(context);
  if (!VKPDFTokenIs(context, "[")) return;
  int32_t count = 0;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "]")) return;
    if (!VKPDFTokenIsNumber(context)) continue;
    if (count == 0) properties->styleOffsetX = tokenValue(context);
    if (count == 1) properties->styleOffsetY = tokenValue(context);
    ++count;
  }
}

// The style dictionary after "/Style" "<<".
void readStyle(VKPDFContext *context, VKPDFProperties *properties) {
  // Comments and "endobj" match no key here.
  VKPDFWalkShape shape;
  // The opening "<<" was already consumed by readKey, so the walk starts one level deep.
  shape.depth = 1;
  shape.skipsComments = false;
  shape.endsAtEndobj = false;
  VKPDFWalkTokens(context, shape, VKPDFLeaveFirstLevel,
                  [properties](VKPDFContext *reading, int32_t *) {
                    if (VKPDFTokenIs(reading, "/Type")) {
                      VKPDFReadValueToken(reading);
                    } else if (VKPDFTokenIs(reading, "/Subtype")) {
                      VKPDFReadValueToken(reading);
                      properties->shadow = VKPDFTokenIs(reading, "/Shadow") ? 1 : 0;
                    } else if (VKPDFTokenIs(reading, "/Color")) {
                      readStyleColor(reading, properties);
                    } else if (VKPDFTokenIs(reading, "/ColorSpace")) {
                      VKPDFReadColorSpace(reading, &properties->styleColorSpace);
                    } else if (VKPDFTokenIs(reading, "/Offset")) {
                      readStyleOffset(reading, properties);
                    } else if (VKPDFTokenIs(reading, "/Radius")) {
                      properties->styleRadius = VKPDFReadReal(reading);
                    }
                    // The walk goes on after every key, also one that matched nothing.
                    return true;
                  });
}

void readConfigurations(VKPDFContext *context) {
  // Raised just for this call, because /D runs the same VKPDFReadOCConfig with the flag down. It
  // has to be lowered again, or a later /D would be read as one of /Configs.
  context->readingConfigurations = 1;
  VKPDFForEachReference(context, VKPDFReadOCConfig, nullptr, 1);
  context->readingConfigurations = 0;
}

// Handles one key; false at "stream", which ends the walk.
bool readKey(VKPDFContext *context, VKPDFProperties *properties, VKPDFStream *stream) {
  if (VKPDFTokenIs(context, "/Type")) {
    VKPDFReadValueToken(context);
    properties->propertiesKind = kindOfType(context);
  } else if (VKPDFTokenIs(context, "/Subtype")) {
    VKPDFReadValueToken(context);
    if (VKPDFTokenIs(context, "/XML")) properties->xmlSubtype = 1;
  } else if (VKPDFTokenIs(context, "/MCID")) {
    // The fraction is dropped before the range check: 3.9 gives 3. A value that does not fit
    // int32_t gives 0, since converting it would be undefined.
    const double value = std::trunc(VKPDFReadReal(context));
    properties->mcid = value >= INT32_MIN && value <= INT32_MAX ? static_cast<int32_t>(value) : 0;
  } else if (VKPDFTokenIsAnyOf(context, {"/Title", "/Creator", "/Author"})) {
    // The target is chosen while the token still holds the key; VKPDFReadTextString then replaces
    // the token with the text.
    VKUniStr1024 *text = VKPDFTokenIs(context, "/Title")     ? &properties->title
                         : VKPDFTokenIs(context, "/Creator") ? &properties->creator
                                                             : &properties->author;
    VKPDFReadTextString(context, 0, 0);
    *text = context->token;
  } else if (VKPDFTokenIs(context, "/Intent")) {
    VKPDFReadOCIntent(context);
  } else if (VKPDFTokenIsAnyOf(context,
                               {"/Usage", "/Metadata", "/MetaData", "/Contents", "/CS", "/S"})) {
    VKPDFSkipObjectRefList(context);
  } else if (VKPDFTokenIs(context, "/Name")) {
    VKPDFReadTextString(context, 0, 0);
    properties->groupName = context->token;
  } else if (VKPDFTokenIs(context, "/OCGs")) {
    VKPDFForEachReference(context, VKPDFReadOCG, properties, 1);
  } else if (VKPDFTokenIs(context, "/D")) {
    VKPDFForEachReference(context, VKPDFReadOCConfig, nullptr, 1);
  } else if (VKPDFTokenIs(context, "/Configs")) {
    readConfigurations(context);
  } else if (VKPDFTokenIsAnyOf(context, {"/VE", "/Color", "/Bounds", "/Domain", "/Encode",
                                         "/Extend", "/Background", "/Functions"})) {
    // This /Color lies outside a /Style and is stepped over; the one inside a style is handled by
    // readStyleColor.
    VKPDFSkipArray(context, 1);
  } else if (VKPDFTokenIsAnyOf(context, {"/P", "/CM target profile"})) {
    VKPDFReadTextString(context, 0, 0);
  } else if (VKPDFTokenIs(context, "/Style")) {
    VKPDFNextToken(context);
    // A value that does not open a dictionary is dropped after this one token.
    if (VKPDFTokenIs(context, "<<")) readStyle(context, properties);
  } else if (VKPDFTokenIs(context, "/Resources")) {
    VKPDFReadPageObjectDictionary(context, &properties->header.resources);
  } else if (VKPDFTokenIsAnyOf(
                 context, {"/Visible", "/Editable", "/Dimmed", "/Preview", "/Printed", "/Version",
                           "/Layer", "/AIType", "/Private", "/TagName", "/GroupID"})) {
    VKPDFNextToken(context);
  } else if (VKPDFTokenIs(context, "/Length")) {
    properties->streamLength = VKPDFReadIntegerValue(context);
  } else if (VKPDFTokenIs(context, "/Filter")) {
    VKPDFReadFilterNames(context, stream);
  } else if (VKPDFTokenIs(context, "/DecodeParms")) {
    VKPDFReadDecodeParms(context, stream);
  } else if (VKPDFTokenIs(context, "stream")) {
    return false;
  } else if (VKPDFTokenIs(context, "endstream")) {
  } else if (VKPDFTokenIsAnyOf(context, {"/IsFilled", "/IsStroked", "/EskoPNLck", "/I"})) {
    VKPDFReadBoolean(context);
  } else if (VKPDFTokenIsAnyOf(context, {"/FunctionType", "/PageNo"})) {
    VKPDFReadInteger(context);
  } else if (VKPDFTokenIs(context, "/StringHex")) {
    VKPDFSkipObjectValue(context);
  } else if (VKPDFReadDecodeParm(context, stream) == 0) {
    // Reached when no branch knew the key and VKPDFReadDecodeParm returned 0. The value must still
    // be consumed, or its tokens would be taken for keys.
    VKPDFSkipValue(context);
  }
  return true;
}

}  // namespace

void VKPDFReadProperties(VKPDFContext *context, VKPDFObjectRef *ref, VKPDFProperties *properties) {
  // Gathers the filters and decode parameters during the walk and is dropped on return; the record
  // itself keeps just the stream length.
  VKPDFStream stream;
  VKPDFStreamInit(&stream);
  VKPDFWalkDictionary(context, ref,
                      [&](VKPDFContext *walking) { return readKey(walking, properties, &stream); });
}

void VKPDFPropertiesRelease(VKPDFProperties *properties) {
  // Both owned members must be freed before the assignment below, which overwrites their pointers
  // and would leak them.
  VKReleaseAndNull(&properties->header.resources);
  VKPDFColorSpaceFree(&properties->styleColorSpace);
  *properties = VKPDFProperties();
}
