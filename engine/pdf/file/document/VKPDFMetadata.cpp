#include "engine/pdf/file/document/VKPDFMetadata.h"

#include <cstring>
#include <string>

#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFPrivateData.h"
#include "engine/pdf/file/syntax/VKPDFDictionaryWalk.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"
#include "engine/pdf/file/syntax/VKPDFStreamDictionary.h"
#include "engine/pdf/file/syntax/VKPDFStreamStack.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

constexpr char kFormatElement[] = "dc:format";
constexpr char kPDFFormat[] = "application/pdf";
constexpr size_t kMaximumFormatValue = 1024;
// Decoded metadata bytes read for the check; the rest of a larger stream is
// not looked at, so that a stream that inflates without end cannot take all
// memory (real packets hold dc:format within their first kilobytes).
constexpr int64_t kMaximumMetadataLength = int64_t{1} << 24;
constexpr size_t kInitialCapacity = 65536;

uint8_t asciiLower(uint8_t byte) { return byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte; }

// The bytes at text begin with the element name, ASCII letters without case.
bool startsWithElement(const uint8_t *text, int64_t available) {
  const size_t length = strlen(kFormatElement);
  if (available < static_cast<int64_t>(length)) return false;
  for (size_t index = 0; index < length; ++index) {
    if (asciiLower(text[index]) != static_cast<uint8_t>(kFormatElement[index])) return false;
  }
  return true;
}

bool isXMPSpace(uint8_t byte) {
  return byte == ' ' || byte == '\r' || byte == '\n' || byte == '\t';
}

// The decoded bytes of the stream whose "stream" keyword was just read.
std::string readStreamData(VKPDFContext *context, VKPDFStream *stream, int64_t length) {
  std::string data;
  if (VKPDFOpenStream(context, stream, length, VKPDFTell(context), 1) != 0) return data;
  data.reserve(kInitialCapacity);
  while (!VKPDFInputExhausted(context) && VKPDFReadStopped(context) == 0 &&
         static_cast<int64_t>(data.size()) < kMaximumMetadataLength) {
    data.push_back(static_cast<char>(VKPDFNextChar(context)));
  }
  VKPDFCloseStream(context, stream);
  return data;
}

}  // namespace

void VKPDFSkipXMPSpace(const uint8_t **position, int64_t *remaining) {
  while (*remaining > 0 && isXMPSpace(**position)) {
    ++*position;
    --*remaining;
  }
}

void VKPDFCheckXMPFormat(VKPDFContext *context, const uint8_t *data, int64_t length) {
  const int64_t elementLength = static_cast<int64_t>(strlen(kFormatElement));
  const uint8_t *position = data;
  int64_t remaining = length;
  while (remaining > 0) {
    const uint8_t *at = position;
    int64_t left = remaining;
    VKPDFSkipXMPSpace(&at, &left);
    if (left > elementLength && startsWithElement(at, left)) {
      // The element name and the ">" that closes its tag.
      at += elementLength + 1;
      left -= elementLength + 1;
      std::string value;
      while (left > 0 && *at != '"' && *at != '<') {
        if (!isXMPSpace(*at) && value.size() < kMaximumFormatValue)
          value.push_back(static_cast<char>(*at));
        ++at;
        --left;
      }
      if (value == kPDFFormat) {
        context->documentFlags |= kVKPDFDocumentFormatIsPDF;
        // A file that says it is a PDF keeps its page content as the
        // document also when it carries Illustrator data.
        context->readingOptions |= kVKPDFReadingPDFCompatible;
        return;
      }
    }
    ++position;
    --remaining;
  }
}

void VKPDFReadMetadata(VKPDFContext *context, VKPDFObjectRef *ref) {
  if (ref == nullptr) return;
  const VKPDFObjectRef object = *ref;
  std::string data;
  if (VKPDFPushReference(context, ref) != 0) {
    VKPDFStream stream;
    VKPDFStreamInit(&stream);
    int64_t length = 0;
    VKPDFWalkTokens(context, VKPDFWalkShape{}, VKPDFLeaveBelowStart,
                    [&](VKPDFContext *, int32_t *) {
                      if (VKPDFTokenIs(context, "endstream")) return false;
                      if (VKPDFTokenIs(context, "/Type") || VKPDFTokenIs(context, "/Subtype")) {
                        VKPDFReadValueToken(context);
                      } else if (VKPDFTokenIs(context, "/Length")) {
                        length = VKPDFReadIntegerValue(context);
                      } else if (VKPDFTokenIs(context, "/Filter")) {
                        VKPDFReadFilterNames(context, &stream);
                      } else if (VKPDFTokenIs(context, "/DecodeParms")) {
                        VKPDFReadDecodeParms(context, &stream);
                      } else if (VKPDFTokenIs(context, "stream")) {
                        // Metadata left in clear by /EncryptMetadata false is not decrypted.
                        if (context->encryption.encryptMetadata != 0) {
                          stream.decryptionNumber = object.number;
                          stream.decryptionGeneration = object.generation;
                        }
                        data = readStreamData(context, &stream, length > 0 ? length : 0);
                        return false;
                      } else if (VKPDFReadDecodeParm(context, &stream) == 0) {
                        VKPDFSkipValue(context);
                      }
                      return true;
                    });
  }
  VKPDFPopReference(context, ref);
  VKPDFCheckXMPFormat(context, reinterpret_cast<const uint8_t *>(data.data()),
                      static_cast<int64_t>(data.size()));
}
