#include "engine/pdf/content/objects/VKPDFInlineImage.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/colour/VKPDFColorSpaceReaders.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"
#include "engine/pdf/content/objects/VKPDFResources.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/file/codecs/VKPDFImageLimits.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFPage.h"
#include "engine/pdf/file/syntax/VKPDFFilterChain.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"
#include "engine/pdf/file/syntax/VKPDFStreamDictionary.h"
#include "engine/pdf/file/syntax/VKPDFStreamSource.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

// Room reserved at first for the data; more is added as it arrives, so a
// small image that claims a huge size costs no more than its bytes.
constexpr int64_t kInitialDataRoom = int64_t{1} << 16;
constexpr int32_t kFirstPNGPredictor = 10;

bool isWhiteSpace(int32_t byte) {
  return byte == ' ' || byte == '\n' || byte == '\r' || byte == '\t' || byte == '\f' || byte == 0;
}

bool isDelimiter(int32_t byte) {
  return byte == '(' || byte == ')' || byte == '<' || byte == '>' || byte == '[' || byte == ']' ||
         byte == '{' || byte == '}' || byte == '/' || byte == '%';
}

// What may follow the I of an "EI" that ends data: white space, a delimiter
// or the end of the content (-1).
bool endsOperator(int32_t byte) { return byte < 0 || isWhiteSpace(byte) || isDelimiter(byte); }

bool stopped(VKPDFContext *context) {
  return context->errorCode != 0 || context->cancelFlag != 0 || VKPDFInputExhausted(context);
}

bool validBits(int32_t bits) {
  return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
}

// Filters whose data is decoded inline; an image with any other filter has
// no samples. ASCII85 and LZW are among them: older writers encode inline
// images that way (ASCII85 over LZW was the 7-bit form of PostScript-era
// output), and skipping them would drop such images from the page.
bool decodedInline(uint8_t kind) {
  switch (kind) {
    case kVKPDFFilterFlate:
    case kVKPDFFilterASCII85:
    case kVKPDFFilterASCIIHex:
    case kVKPDFFilterLZW:
    case kVKPDFFilterRunLength:
    case kVKPDFFilterDCT:
    case kVKPDFFilterCCITTFax:
      return true;
    default:
      return false;
  }
}

bool allFiltersDecodedInline(const VKPDFDecodeParameters &parameters) {
  for (uint8_t kind : parameters.filterKinds) {
    if (kind == kVKPDFFilterNone) return true;
    if (!decodedInline(kind)) return false;
  }
  return true;
}

// The dictionary's state besides the record.
struct InlineDictionary {
  VKPDFStream stream;
  bool ownsColorSpace = false;
};

// /CS: a device name (short or long), an array ([/I /RGB 1 <...>]) or the
// name of a /ColorSpace resource, which is then copied from the cache.
void readColorSpace(VKPDFContext *context, VKPDFPage *page, VKPDFXObject *xobject,
                    InlineDictionary *dictionary) {
  VKPDFColorSpace &space = xobject->colorSpace;
  if (dictionary->ownsColorSpace) VKPDFColorSpaceFree(&space);
  VKPDFColorSpaceReset(&space);
  VKPDFReadColorSpace(context, &space);
  dictionary->ownsColorSpace = true;
  if (space.family != 0 || space.color.model != 0 || context->token.count < 2 ||
      context->token.units[0] != u'/')
    return;
  char name[kVKPDFResourceNameSize];
  VKPDFTokenToResourceName(context, name);
  VKPDFColorSpaceFree(&space);
  VKPDFColorSpaceReset(&space);
  dictionary->ownsColorSpace = false;
  VKPDFFindColorSpaceResource(context, page->reading->resourceStack, name, &space);
}

// /TR and /TR2: a name (/Identity or /Default), or an array of functions.
void readTransfer(VKPDFContext *context, VKPDFExtGState *state, bool second) {
  state->transfer = 1;
  VKPDFNextToken(context);
  if (VKPDFTokenIs(context, "[")) {
    VKPDFSkipArray(context, 0);
  } else if (!second && VKPDFTokenIs(context, "/Identity")) {
    state->transferIdentity = 1;
  } else if (second && VKPDFTokenIs(context, "/Default")) {
    state->transferDefault = 1;
  }
}

// /EmbeddedDocument names a /Properties resource, followed by its BDC.
void readEmbeddedDocument(VKPDFContext *context, VKPDFPage *page) {
  VKPDFNextToken(context);
  char name[kVKPDFResourceNameSize];
  VKPDFTokenToResourceName(context, name);
  if (name[0] != 0) {
    VKPDFFindPropertiesResource(context, page->reading->resourceStack, name,
                                &page->reading->graphicsState.properties);
  }
  VKPDFNextToken(context);
}

// Handles one key of the image dictionary; false for ID (the data follows).
// Any other token is passed over. A number among the keys (the value of a
// key not known here) is not pushed as an operand: the interpreter clears
// the operands once BI has run, so it could reach no operator anyway.
bool readKey(VKPDFContext *context, VKPDFPage *page, InlineDictionary *dictionary) {
  VKPDFXObject *xobject = &page->reading->currentObject.xobject;
  VKPDFExtGState &state = page->reading->graphicsState.parameters;
  if (VKPDFTokenIsAnyOf(context, {"/W", "/Width"})) {
    xobject->width = VKPDFReadIntegerValue(context);
  } else if (VKPDFTokenIsAnyOf(context, {"/H", "/Height"})) {
    xobject->height = VKPDFReadIntegerValue(context);
  } else if (VKPDFTokenIsAnyOf(context, {"/BPC", "/BitsPerComponent"})) {
    xobject->bitsPerComponent = VKPDFReadInteger(context);
  } else if (VKPDFTokenIsAnyOf(context, {"/D", "/Decode"})) {
    VKPDFReadXObjectDecode(context, xobject);
  } else if (VKPDFTokenIsAnyOf(context, {"/CS", "/ColorSpace"})) {
    readColorSpace(context, page, xobject, dictionary);
  } else if (VKPDFTokenIs(context, "/Intent")) {
    xobject->renderingIntent = VKPDFReadRenderingIntent(context, 1);
  } else if (VKPDFTokenIsAnyOf(context, {"/I", "/Interpolate"})) {
    VKPDFXObjectSetFlag(xobject, kVKPDFXObjectInterpolate, VKPDFReadBoolean(context) != 0);
  } else if (VKPDFTokenIsAnyOf(context, {"/IM", "/ImageMask"})) {
    VKPDFXObjectSetFlag(xobject, kVKPDFXObjectImageMask, VKPDFReadBoolean(context) != 0);
  } else if (VKPDFTokenIs(context, "/Clip")) {
    VKPDFXObjectSetFlag(xobject, kVKPDFXObjectClip, true);
  } else if (VKPDFTokenIs(context, "/AIS")) {
    state.alphaIsShape = VKPDFReadBoolean(context);
  } else if (VKPDFTokenIs(context, "/TK")) {
    state.textKnockout = VKPDFReadBoolean(context);
  } else if (VKPDFTokenIsAnyOf(context, {"/TR", "/TransferFunction"})) {
    readTransfer(context, &state, false);
  } else if (VKPDFTokenIs(context, "/TR2")) {
    readTransfer(context, &state, true);
  } else if (VKPDFTokenIsAnyOf(context, {"/HT", "/HT2", "/HTP"})) {
    VKPDFSkipObjectValue(context);
  } else if (VKPDFTokenIs(context, "/EmbeddedDocument")) {
    readEmbeddedDocument(context, page);
  } else if (VKPDFTokenIsAnyOf(context, {"/DP", "/DecodeParms"})) {
    VKPDFReadDecodeParms(context, &dictionary->stream);
  } else if (VKPDFTokenIsAnyOf(context, {"/F", "/Filter"})) {
    VKPDFReadFilterNames(context, &dictionary->stream);
  } else if (VKPDFTokenIs(context, "ID")) {
    return false;
  }
  return true;
}

// The kind and components of the samples: an image mask is one bit deep;
// with a colour space they follow it as for an image XObject; without one
// the /Decode pairs count the components. A one-component image of a gray
// space is of the gray kind (a bitmap at one bit), as an image XObject of
// that space is: the sample conversion and the inversion rule then treat
// inline images and XObjects alike, where a kind of its own for inline gray
// images would give them other levels than the same image drawn with Do.
void classifySamples(VKPDFXObject *xobject) {
  if (xobject->decodeCount < 2) {
    if (xobject->decode[0] == 0 && xobject->decode[1] == 0) xobject->decode[1] = 1;
    xobject->decodeCount = 2;
  }
  if ((xobject->flags & kVKPDFXObjectImageMask) != 0) {
    if (xobject->bitsPerComponent == 0) xobject->bitsPerComponent = 1;
    xobject->imageKind = kVKPDFImageBitmap;
    xobject->components = 1;
    return;
  }
  const VKPDFColorSpace &space = xobject->colorSpace;
  if (space.family != 0 || space.color.model != 0) {
    VKPDFClassifyImageColorSpace(xobject);
  } else {
    const int32_t pairs = xobject->decodeCount / 2;
    xobject->components = pairs == 3 || pairs == 4 ? pairs : 1;
    xobject->imageKind = pairs == 3   ? kVKPDFImageRGB
                         : pairs == 4 ? kVKPDFImageCMYK
                                      : kVKPDFImageGray;
  }
  if (xobject->bitsPerComponent == 0 && xobject->components == 1) xobject->bitsPerComponent = 1;
  if (xobject->imageKind == kVKPDFImageGray && xobject->bitsPerComponent == 1) {
    xobject->imageKind = kVKPDFImageBitmap;
  }
}

// True when the data of remaining more bytes, counted from the lexer's next
// byte, is followed by "EI", or when the window does not reach that far.
bool declaredEndMayFollow(const VKPDFContext *context, int64_t remaining) {
  const uint8_t *bytes = context->window + context->windowPosition;
  const int64_t available = context->windowCount - context->windowPosition;
  int64_t index = remaining;
  while (index < available && isWhiteSpace(bytes[index])) ++index;
  if (index + 2 >= available) return true;
  return bytes[index] == 'E' && bytes[index + 1] == 'I' && endsOperator(bytes[index + 2]);
}

// Unfiltered data, read by its computed length. An "EI" followed by white
// space inside the data ends it early when the lexer window shows that no
// "EI" follows where the data should end (the data is shorter than its
// size); the E stays stored. True when the data ended at such an EI.
bool readUnfiltered(VKPDFContext *context, int64_t expected, std::vector<uint8_t> *data) {
  while (static_cast<int64_t>(data->size()) < expected && !stopped(context)) {
    const uint8_t byte = VKPDFNextChar(context);
    if (byte == 'I' && !data->empty() && data->back() == 'E') {
      const int32_t next = VKPDFPeekChar(context);
      const int64_t remaining = expected - static_cast<int64_t>(data->size()) - 1;
      if ((next == ' ' || next == '\n' || next == '\r') &&
          !declaredEndMayFollow(context, remaining)) {
        return true;
      }
    }
    data->push_back(byte);
  }
  return false;
}

// Data decoded through the chain of the dictionary's filters over the
// content up to "EI" (or a JPEG's end marker); decoding stops after the
// expected bytes. True when the raw data ended at EI.
bool readFiltered(VKPDFContext *context, VKPDFStream *stream, int64_t expected,
                  std::vector<uint8_t> *data) {
  stream->context = context;
  stream->decodedLimit = std::min(expected, context->limits.decodedStreamBytes);
  uint8_t window[kVKPDFBlockSize + 2];
  int64_t windowPosition = kVKPDFBlockSize;
  VKPDFOpenFilterChain(stream, std::make_unique<VKPDFInlineImageSource>(context, stream), window,
                       kVKPDFBlockSize, &windowPosition, expected);
  while (static_cast<int64_t>(data->size()) < expected && context->errorCode == 0 &&
         context->cancelFlag == 0 && VKPDFReadFilteredBlock(stream) == 0) {
    const int64_t count =
        std::min(kVKPDFBlockSize - windowPosition, expected - static_cast<int64_t>(data->size()));
    data->insert(data->end(), window + windowPosition, window + windowPosition + count);
  }
  VKPDFFreeFilterChain(stream);
  return (stream->flags & kVKPDFStreamEISeen) != 0;
}

// Takes the "EI" that ends the image: the I of an EI whose E closed the
// data, else the first EI after white space (or at once) that ends there.
// The bytes are scanned rather than read as tokens: data left over (a
// longer block than its size, or data of an unread filter) is binary and
// may hold any token, so stopping at a token "Q" or "I" in it would go on
// reading the rest of the image as content.
void skipToEndMarker(VKPDFContext *context, bool afterE) {
  if (afterE && VKPDFPeekChar(context) == 'I') {
    VKPDFNextChar(context);
    if (endsOperator(VKPDFPeekChar(context))) return;
  }
  int32_t previous = ' ';
  while (!stopped(context)) {
    const int32_t byte = VKPDFNextChar(context);
    if (byte == 'E' && isWhiteSpace(previous) && VKPDFPeekChar(context) == 'I') {
      VKPDFNextChar(context);
      if (endsOperator(VKPDFPeekChar(context))) return;
      previous = 'I';
      continue;
    }
    previous = byte;
  }
}

}  // namespace

void VKPDFSkipInlineImage(VKPDFContext *context) {
  // The dictionary is tokens up to ID; the data after it is scanned as bytes
  // up to its EI, as the reading does.
  while (!stopped(context)) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "ID")) {
      skipToEndMarker(context, false);
      return;
    }
    if (VKPDFTokenIsAnyOf(context, {"EI", "Q"})) return;
  }
}

namespace {

// The data after ID into the record's inline samples.
void readImageData(VKPDFContext *context, VKPDFXObject *xobject, InlineDictionary *dictionary) {
  const VKPDFDecodeParameters &parameters = dictionary->stream.parameters;
  const bool filtered = parameters.filterKinds[0] != kVKPDFFilterNone;
  int64_t expected = VKPDFInlineImageDataLength(context, xobject);
  // Rows under a PNG predictor begin with their filter-type byte.
  if (filtered && expected > 0 && parameters.predictor >= kFirstPNGPredictor)
    expected += xobject->height;
  if (expected < 0 && xobject->width > 0 && xobject->height > 0 &&
      validBits(xobject->bitsPerComponent)) {
    VKPDFReportLimitReached(context, "samples per image");
  }
  if (expected <= 0 || (filtered && !allFiltersDecodedInline(parameters))) {
    skipToEndMarker(context, false);
    return;
  }
  std::vector<uint8_t> data;
  data.reserve(static_cast<size_t>(std::min(expected, kInitialDataRoom)));
  bool endSeen = false;
  if (filtered) {
    if (parameters.filterKinds[0] == kVKPDFFilterDCT) {
      VKPDFXObjectSetFlag(xobject, kVKPDFXObjectDCT, true);
    }
    endSeen = readFiltered(context, &dictionary->stream, expected, &data);
    xobject->streamParameters = dictionary->stream.parameters;
  } else {
    endSeen = readUnfiltered(context, expected, &data);
  }
  if (!endSeen) skipToEndMarker(context, !filtered && !data.empty() && data.back() == 'E');
  if (data.empty()) return;
  auto *samples = new VKData(data.data(), static_cast<int64_t>(data.size()));
  if (samples->bytes() == nullptr) {
    samples->release();
    return;
  }
  xobject->inlineSamples = samples;
  xobject->decodedLength = static_cast<int32_t>(data.size());
}

}  // namespace

int64_t VKPDFInlineImageDataLength(VKPDFContext *context, const VKPDFXObject *xobject) {
  const int64_t width = xobject->width;
  const int64_t height = xobject->height;
  const int64_t components = xobject->components;
  const int32_t bits = xobject->bitsPerComponent;
  if (width < 1 || height < 1 || components < 1 || components > 4 || !validBits(bits)) return -1;
  const int64_t samplesPerRow = width * components;
  if (samplesPerRow > kVKPDFMaxImageSamples ||
      samplesPerRow * height > context->limits.imageSamples)
    return -1;
  const int64_t length = (samplesPerRow * bits + 7) / 8 * height;
  return length <= INT32_MAX ? length : -1;
}

void VKPDFReadInlineImage(VKPDFContext *context, VKPDFPage *page) {
  VKPDFXObject *xobject = &page->reading->currentObject.xobject;
  VKPDFXObjectClear(xobject);
  VKPDFColorSpaceReset(&xobject->colorSpace);
  InlineDictionary dictionary;
  VKPDFStreamInit(&dictionary.stream);
  bool data = false;
  // "endobj" is no keyword inside a content stream: it goes to the keys.
  VKPDFWalkShape shape;
  shape.endsAtEndobj = false;
  VKPDFWalkTokens(context, shape, VKPDFLeaveBelowStart, [&](VKPDFContext *, int32_t *) {
    if (VKPDFTokenIsAnyOf(context, {"endstream", "EI"})) return false;
    data = !readKey(context, page, &dictionary);
    return !data;
  });
  xobject->streamParameters = dictionary.stream.parameters;
  if (dictionary.ownsColorSpace) VKPDFXObjectSetFlag(xobject, kVKPDFXObjectOwnsColorSpace, true);
  if (!data) return;
  classifySamples(xobject);
  readImageData(context, xobject, &dictionary);
}
