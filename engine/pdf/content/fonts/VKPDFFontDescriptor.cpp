/*
 * Turns a font descriptor and the streams it leads to into fields of one VKPDFFont. A dictionary
 * walk hands its keys to readDescriptorKey, which stores metrics, names and flags but only notes
 * the reference of an embedded font file. Once the walk is over, that stream's dictionary is read,
 * its place in the input is recorded in the font, a program reader chosen by programKind runs, and
 * the decoded bytes are loaded into memory. CID-to-glyph maps take a similar path but keep just
 * their decoded bytes. The lexer position and the context's error code are shared state, so the
 * program path saves and restores them.
 */
#include "engine/pdf/content/fonts/VKPDFFontDescriptor.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/fonts_colours/fonts/VKFontKind.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/fonts/VKPDFFontNames.h"
#include "engine/pdf/content/fonts/VKPDFFontProgram.h"
#include "engine/pdf/content/fonts/VKPDFFontStreamDictionary.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFLimits.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/file/syntax/VKPDFStreamStack.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

constexpr double kThousandths = 1000.0;
// Longest stretch, slash included, taken as one name. A longer one ends the scan, because the byte
// after the cut is not a slash.
constexpr size_t kMaximumCharSetNameLength = 1024;
constexpr int32_t kPanoseLength = 12;

// Splits the /CharSet string at its slashes. singleGlyphName ends up filled only when the string
// holds exactly one name: "/bullet" is kept with its slash, while "/bullet/yen" leaves the field
// empty and sets both the bullet and the yen bit. A string that does not start with a slash yields
// no names.
void readCharSet(VKPDFContext *context, VKPDFFont *font) {
  font->programFlags |= kVKPDFProgramDataPresent;
  font->singleGlyphName[0] = '\0';
  VKPDFReadStringData(context, &font->charSetData);
  if (font->charSetData == nullptr) return;
  const auto *bytes = reinterpret_cast<const char *>(font->charSetData->bytes());
  const size_t length = static_cast<size_t>(font->charSetData->length());
  size_t position = 0;
  bool first = true;
  while (position < length && bytes[position] == '/') {
    size_t end = position + 1;
    while (end < length && bytes[end] != '/' && end - position < kMaximumCharSetNameLength) ++end;
    const std::string name(bytes + position, end - position);
    if (first) {
      VKPDFSetFontText(font->singleGlyphName, sizeof font->singleGlyphName, name.c_str());
      first = false;
    } else {
      // A second name proves that the set is not a single glyph, so the name stored by the first
      // pass is dropped again.
      font->singleGlyphName[0] = '\0';
    }
    if (name == "/bullet") font->descriptorBits |= kVKPDFDescriptorBullet;
    if (name == "/yen") font->descriptorBits |= kVKPDFDescriptorYen;
    position = end;
  }
}

// Only notes where the program is, since reading it here would move the lexer away in the middle
// of the descriptor walk. The data-present flag is set even when the value turns out not to be a
// reference.
void readFontFileRef(VKPDFContext *context, VKPDFFont *font, VKPDFObjectRef *fileRef) {
  font->programFlags |= kVKPDFProgramDataPresent;
  VKPDFNextToken(context);
  if (!VKPDFTokenIsNumber(context)) return;
  VKPDFReadObjectRef(context, fileRef);
}

// Stores a metric given in thousandths in text-space units, in the descriptor's own field and in
// the one the text side uses: 750 becomes 0.75 in both.
void setDescriptorMetric(double value, double *descriptorField, double *copy) {
  *descriptorField = value / kThousandths;
  *copy = *descriptorField;
}

bool readDescriptorKey(VKPDFContext *context, VKPDFFont *font, VKPDFObjectRef *fileRef) {
  if (VKPDFTokenIs(context, "/Type") || VKPDFTokenIs(context, "/Subtype")) {
    VKPDFReadValueToken(context);
  } else if (VKPDFTokenIs(context, "/FontName")) {
    VKPDFReadBaseFontName(context, font);
  } else if (VKPDFTokenIs(context, "/FontFamily")) {
    VKPDFReadTextString(context, 0, 0);
    font->family.count = 0;
    VKUniStr64Copy(&font->family, &context->token);
  } else if (VKPDFTokenIs(context, "/FontStretch")) {
    VKPDFNextToken(context);
  } else if (VKPDFTokenIs(context, "/FontWeight")) {
    font->fontWeight = VKPDFReadInteger(context);
  } else if (VKPDFTokenIs(context, "/CharSet")) {
    readCharSet(context, font);
  } else if (VKPDFTokenIs(context, "/MissingWidth")) {
    font->missingWidth = VKPDFReadReal(context);
  } else if (VKPDFTokenIs(context, "/Ascent")) {
    setDescriptorMetric(VKPDFReadReal(context), &font->descriptorAscent, &font->ascent);
  } else if (VKPDFTokenIs(context, "/Descent")) {
    setDescriptorMetric(VKPDFReadReal(context), &font->descriptorDescent, &font->descent);
  } else if (VKPDFTokenIs(context, "/CapHeight")) {
    setDescriptorMetric(VKPDFReadReal(context), &font->descriptorCapHeight, &font->capHeight);
  } else if (VKPDFTokenIs(context, "/XHeight")) {
    setDescriptorMetric(VKPDFReadReal(context), &font->descriptorXHeight, &font->xHeight);
  } else if (VKPDFTokenIs(context, "/Leading")) {
    font->leading = VKPDFReadReal(context);
  } else if (VKPDFTokenIs(context, "/Flags")) {
    font->fontFlags = static_cast<uint32_t>(VKPDFReadInteger(context));
    font->flagsCopy = font->fontFlags;
  } else if (VKPDFTokenIs(context, "/ItalicAngle")) {
    font->italicAngle = VKPDFReadReal(context);
    const auto angle = static_cast<int32_t>(font->italicAngle);
    if ((angle & 1) != 0) font->descriptorBits |= kVKPDFDescriptorItalicLowBit;
  } else if (VKPDFTokenIs(context, "/AvgWidth")) {
    font->avgWidth = VKPDFReadIntegerValue(context);
  } else if (VKPDFTokenIs(context, "/StemV") || VKPDFTokenIs(context, "/StemH") ||
             VKPDFTokenIs(context, "/MaxWidth") || VKPDFTokenIs(context, "/YHeight") ||
             VKPDFTokenIs(context, "/Length") || VKPDFTokenIs(context, "/Length1") ||
             VKPDFTokenIs(context, "/Length2") || VKPDFTokenIs(context, "/Length3")) {
    VKPDFReadIntegerValue(context);
  } else if (VKPDFTokenIs(context, "/FontBBox")) {
    VKPDFReadFontBBox(context, font);
  } else if (VKPDFTokenIs(context, "/FontFile") || VKPDFTokenIs(context, "/FontFile2") ||
             VKPDFTokenIs(context, "/FontFile3")) {
    readFontFileRef(context, font, fileRef);
  } else if (VKPDFTokenIs(context, "/Style")) {
    VKPDFReadPanoseStyle(context, font);
  } else if (VKPDFTokenIs(context, "/Lang")) {
    VKPDFReadTextString(context, 0, 0);
    VKPDFTokenNameText(context, font->language, sizeof font->language);
  } else if (VKPDFTokenIs(context, "/FD")) {
    // The contents of /FD and /CIDSet are passed over; what stays is the mark that CID data was
    // there.
    font->descriptorBits |= kVKPDFDescriptorCIDData;
    font->programFlags |= kVKPDFProgramDataPresent;
    VKPDFSkipDictionary(context, 1);
  } else if (VKPDFTokenIs(context, "/CIDSet")) {
    font->descriptorBits |= kVKPDFDescriptorCIDData;
    font->programFlags |= kVKPDFProgramDataPresent;
    VKPDFSkipObjectRefList(context);
  } else if (VKPDFTokenIs(context, "/ICUID")) {
    VKPDFSkipString(context);
  } else {
    // The value of an unknown key has to be consumed as well, or the walk would take its first
    // token for the next key.
    VKPDFSkipValue(context);
  }
  return true;
}

// A stream record that can be opened with the filters of the template.
void prepareStream(VKPDFStream *stream, const VKPDFStream &source) {
  // Starts from a fresh record and takes over just what decoding needs: the filter parameters and
  // the object number and generation used for decryption. Nothing of the source's reading state
  // comes along.
  VKPDFStreamInit(stream);
  stream->parameters = source.parameters;
  stream->decryptionNumber = source.decryptionNumber;
  stream->decryptionGeneration = source.decryptionGeneration;
}

// Reads the open stream's bytes into bytes, at most limit of them; false when
// the data holds more.
bool readStreamBytes(VKPDFContext *context, std::vector<uint8_t> *bytes, int64_t limit) {
  constexpr int64_t kChunk = 4096;
  uint8_t chunk[kChunk];
  while (!VKPDFInputExhausted(context)) {
    const auto size = static_cast<int64_t>(bytes->size());
    if (size >= limit) return false;
    // The request never goes past the limit: with a limit of 10000 the requests are at most 4096,
    // 4096 and 1808 bytes, and input still left after that makes the next pass return false.
    const int64_t taken = VKPDFReadWindowBytes(context, chunk, std::min(limit - size, kChunk));
    // A read that yields nothing counts as the end of the data. Without this break, input that
    // stalls before it is exhausted would loop forever.
    if (taken == 0) break;
    bytes->insert(bytes->end(), chunk, chunk + taken);
  }
  return true;
}

}  // namespace

// Serves both the descriptor's /FontBBox and the one in the font dictionary, so whichever is read
// later stands. The order stored is left, top, right, bottom, and a coordinate of 1000 becomes
// 1.0.
void VKPDFReadFontBBox(VKPDFContext *context, VKPDFFont *font) {
  VKRect box;
  VKPDFReadRectangle(context, &box);
  const double values[4] = {box.left, box.top, box.right, box.bottom};
  for (int32_t index = 0; index < 4; ++index) {
    font->fontBBox[index] = values[index] / kThousandths;
    font->bbox[index] = font->fontBBox[index];
  }
}

void VKPDFReadPanoseStyle(VKPDFContext *context, VKPDFFont *font) {
  VKPDFNextToken(context);
  if (!VKPDFTokenIs(context, "<<")) return;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, ">>")) return;
    if (!VKPDFTokenIs(context, "/Panose")) continue;
    VKPDFSkipWhiteSpace(context, 1);
    const int32_t next = VKPDFPeekChar(context);
    // A value that is not a string is left unread, and the loop goes on looking through the
    // following tokens for ">>" or another /Panose.
    if (next != '<' && next != '(') continue;
    // The opening delimiter is consumed here, so the string readers start on the first character
    // of the contents.
    VKPDFNextChar(context);
    if (next == '<') {
      VKPDFScanHexString(context);
    } else {
      VKPDFReadLiteralString(context);
    }
    // A string shorter than twelve bytes sets just the leading panose bytes and leaves the others
    // as they were; anything past twelve is ignored.
    const uint32_t count =
        context->token.count < kPanoseLength ? context->token.count : kPanoseLength;
    for (uint32_t index = 0; index < count; ++index) {
      font->panose[index] = static_cast<uint8_t>(context->token.units[index] & 0xFF);
    }
  }
}

void VKPDFReadFontDescriptor(VKPDFContext *context, VKPDFObjectRef *ref, void *data) {
  auto *font = static_cast<VKPDFFont *>(data);
  VKPDFObjectRef fileRef;
  VKPDFWalkDictionary(context, ref, [&](VKPDFContext *reading) {
    return readDescriptorKey(reading, font, &fileRef);
  });
  // The number stays 0 when no font file reference was read; object 0 is never a usable object in
  // a PDF.
  if (fileRef.number == 0) return;
  const int64_t position = VKPDFTell(context);
  VKPDFReadFontFile(context, &fileRef, font);
  // Reading the program moves the lexer to another object. The caller goes on from the end of the
  // descriptor, so the position must be put back.
  if (VKPDFTell(context) != position) VKPDFSeek(context, position);
}

void VKPDFReadFontFile(VKPDFContext *context, VKPDFObjectRef *ref, VKPDFFont *font) {
  // The push and the pop frame the whole visit, and the pop is made on the refused path too. A new
  // early return has to keep this pairing.
  if (!VKPDFPushReference(context, ref)) {
    VKPDFPopReference(context, ref);
    return;
  }
  VKPDFStream stream;
  VKPDFStreamInit(&stream);
  int64_t length = 0;
  const bool atData =
      VKPDFWalkToStreamData(context, ref, &stream, &length, [font](VKPDFContext *reading) {
        if (VKPDFTokenIs(reading, "/Type")) {
          VKPDFReadValueToken(reading);
        } else if (VKPDFTokenIs(reading, "/Subtype")) {
          VKPDFReadValueToken(reading);
          // This kind selects the program reader further down. A stream without /Subtype leaves
          // programKind as it was before.
          font->programKind = VKPDFFontKindFromName(reading);
        } else if (VKPDFTokenIs(reading, "/Metadata") || VKPDFTokenIs(reading, "/MetaData")) {
          VKPDFSkipObjectRefList(reading);
        } else {
          // Returning false reports the key as not handled here, which leaves it to the stream
          // walk.
          return false;
        }
        return true;
      });
  // This bounds the stored length, before any filter has run; the decoded size is bounded
  // separately when the bytes are loaded.
  if (atData && length > 0 && length <= kVKPDFMaxFontProgramLength) {
    stream.decryptionNumber = ref->number;
    stream.decryptionGeneration = ref->generation;
    // The record is created once and reused if a font file is read again for the same font;
    // prepareStream resets it each time.
    if (font->programStream == nullptr) font->programStream = new VKPDFStream();
    prepareStream(font->programStream, stream);
    font->programLength = static_cast<uint32_t>(length);
    // The walk ends at the stream's data, so the current position is where later loads have to
    // start.
    font->programOffset = VKPDFTell(context);
    // A damaged program must not fail the reading of the document, so errors raised by the program
    // readers are dropped by restoring this value.
    const int32_t savedError = context->errorCode;
    const int32_t kind = font->programKind;
    if (kind == kVKFontKindType1 || kind == kVKFontKindTrueType || kind == kVKFontKindOpenTypeTT ||
        kind == kVKFontKindLWFN) {
      VKPDFParseFontProgram(context, font);
    } else {
      VKPDFParseCFFFontProgram(context, font);
    }
    context->errorCode = savedError;
    // Loads the bytes here unless the program is already marked as handled. A failed load sets the
    // mark itself, so it is set in either case.
    if ((font->programFlags & kVKPDFProgramHandled) == 0 &&
        VKPDFLoadFontProgramData(context, font) == 1) {
      font->programFlags |= kVKPDFProgramHandled;
    }
  }
  VKPDFPopReference(context, ref);
}

int32_t VKPDFLoadFontProgramData(VKPDFContext *context, VKPDFFont *font) {
  if (font->programData != nullptr) return 1;
  if (font->programStream == nullptr) return 0;
  const int32_t savedError = context->errorCode;
  VKPDFStream stream;
  // Opens a local copy, so the record kept in the font stays a plain description that can be
  // opened again.
  prepareStream(&stream, *font->programStream);
  std::vector<uint8_t> bytes;
  bool complete = false;
  if (VKPDFOpenStream(context, &stream, font->programLength, font->programOffset, 1) == 0) {
    // The limit applies again to the decoded bytes, since a short compressed stream can expand far
    // beyond its stored length.
    complete = readStreamBytes(context, &bytes, kVKPDFMaxFontProgramLength);
    VKPDFCloseStream(context, &stream);
  }
  context->errorCode = savedError;
  if (!complete || bytes.empty()) {
    // Tried once: an unreadable or oversized program counts as none.
    font->programFlags |= kVKPDFProgramHandled;
    return 0;
  }
  font->programData = new VKData(bytes.data(), static_cast<int64_t>(bytes.size()));
  // programSize counts decoded bytes, whereas programLength is the length of the stream as stored
  // in the file.
  font->programSize = static_cast<uint32_t>(bytes.size());
  return 1;
}

void VKPDFReadCIDToGIDMap(VKPDFContext *context, VKPDFObjectRef *ref, void *data) {
  auto *font = static_cast<VKPDFFont *>(data);
  if (!VKPDFPushReference(context, ref)) {
    VKPDFPopReference(context, ref);
    return;
  }
  VKPDFStream stream;
  VKPDFStreamInit(&stream);
  int64_t length = 0;
  if (VKPDFWalkToStreamData(context, ref, &stream, &length, [](VKPDFContext *) { return false; }) &&
      length >= 0) {
    if (ref != nullptr) {
      stream.decryptionNumber = ref->number;
      stream.decryptionGeneration = ref->generation;
    }
    if (VKPDFOpenStream(context, &stream, length, VKPDFTell(context), 1) == 0) {
      std::vector<uint8_t> bytes;
      // The result is not tested: a map that runs past the limit is kept with the bytes read so
      // far.
      readStreamBytes(context, &bytes, kVKPDFMaxFontProgramLength);
      VKPDFCloseStream(context, &stream);
      // The old map is released only after the new stream has opened, so a failed open keeps it.
      // An empty stream leaves the font without a map.
      VKReleaseAndNull(&font->cidToGidMap);
      if (!bytes.empty())
        font->cidToGidMap = new VKData(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
  }
  VKPDFPopReference(context, ref);
}
