/*
 * Reads /Private dictionaries into the context's piece information and, as a separate step, the
 * streams that their blocks name. VKPDFReadPrivateDataDictionary records blocks only as references
 * under their numbers, then updates the reading options and, for Photoshop, runs the installed
 * reader. VKPDFReadPrivateBlock decodes one of these streams and appends it to the header text or
 * the payload, which VKPDFCreatePrivateDataBuffers must have made before, since bytes without a
 * buffer are dropped. The caller keeps the compression kind from block to block, so the order of
 * the calls decides where the bytes go.
 */
#include "engine/pdf/file/document/VKPDFPrivateData.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/pdf/file/document/VKPDFApplicationCodes.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFPhotoshopPieceHook.h"
#include "engine/pdf/file/syntax/VKPDFDictionaryWalk.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"
#include "engine/pdf/file/syntax/VKPDFStreamDictionary.h"
#include "engine/pdf/file/syntax/VKPDFStreamStack.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

constexpr int64_t kBlockTableCapacity = 256;
constexpr int64_t kBlockTableGrowStep = 64;
constexpr int64_t kHeaderTextCapacity = 64 * 1024;
constexpr int64_t kPayloadCapacity = 768 * 1024;
constexpr int64_t kGrowStep = 64 * 1024;
constexpr char kZlibMarker[] = "%AI12_CompressedData";
constexpr char kZstdMarker[] = "%AI24_ZStandard_Data";
// Both markers have 20 characters without the terminating zero, so one length serves the
// comparisons and the erasing. A marker of another length would need its own.
constexpr size_t kMarkerLength = 20;

bool applicationIs(const VKPDFContext *context, int32_t code, const char *name) {
  const VKString *application = context->pieceInformation.applicationName.get();
  return context->producerCode == code && application != nullptr &&
         application->isEqualToCString(name);
}

bool isIllustrator(const VKPDFContext *context) {
  return applicationIs(context, kVKPDFApplicationIllustrator, "Illustrator");
}

bool isPhotoshop(const VKPDFContext *context) {
  return applicationIs(context, kVKPDFApplicationPhotoshop, "AdobePhotoshop");
}

// The token as UTF-8 text (tokens are short ASCII names).
std::string tokenText(const VKPDFContext *context) {
  std::string text;
  // Only the low byte of each unit is kept, which is enough for comparing with the ASCII keys
  // below.
  for (uint32_t index = 0; index < context->token.count; ++index)
    text.push_back(static_cast<char>(context->token.units[index] & 0xFF));
  return text;
}

// The block number a block key names, or -1 for another key: 0 for
// /AIMetaData, else the decimal number after the prefix (0 without digits).
int32_t blockNumberOfKey(const std::string &key) {
  if (key == "/AIMetaData") return 0;
  for (const char *prefix : {"/AIPDFPrivateData", "/AIPrivateData"}) {
    const size_t length = std::strlen(prefix);
    // A key shorter than the prefix simply compares unequal. "/AIPrivateData12" fails the first
    // prefix, matches the second and gives 12; "/AIPDFPrivateData3" gives 3.
    if (key.compare(0, length, prefix) == 0) {
      return static_cast<int32_t>(std::strtol(key.c_str() + length, nullptr, 10));
    }
  }
  return -1;
}

void storeBlock(VKPDFContext *context, int32_t number) {
  VKPDFPrivateBlockRef block;
  block.blockNumber = number;
  // Makes the object number the current token, from which VKPDFReadObjectRef reads the reference.
  VKPDFNextToken(context);
  VKPDFReadObjectRef(context, &block.ref);
  VKPDFPieceInformation &piece = context->pieceInformation;
  // The table is made with the first block, so a null table means that no block was found; the
  // Illustrator bit of the reading options relies on this.
  if (!piece.privateData) {
    piece.privateData =
        VKRef<VKBinaryDict>::adopt(new VKBinaryDict(kBlockTableCapacity, kBlockTableGrowStep));
  }
  auto value = VKRef<VKData>::adopt(new VKData(&block, sizeof block));
  piece.privateData->setObjectForKey(value.get(), number, 0, 0);
}

void readReference(VKPDFContext *context, VKPDFObjectRef *slot) {
  VKPDFNextToken(context);
  VKPDFReadObjectRef(context, slot);
}

// A piece of the block's bytes for the header text or the payload.
void appendTo(VKData *target, const std::string &bytes) {
  // Without a target the bytes are dropped, so the buffers have to exist before the first block is
  // read.
  if (target == nullptr || bytes.empty()) return;
  void *space = target->appendElements(static_cast<int64_t>(bytes.size()), false);
  if (space != nullptr) std::memcpy(space, bytes.data(), bytes.size());
}

// Every byte the open stream still delivers.
std::string readOpenStream(VKPDFContext *context) {
  std::string bytes;
  // Ends at the end of the input or when reading is stopped, whichever comes first, and gives what
  // was read until then.
  while (!VKPDFInputExhausted(context) && VKPDFReadStopped(context) == 0)
    bytes.push_back(static_cast<char>(VKPDFNextChar(context)));
  return bytes;
}

}  // namespace

void VKPDFReadPrivateDataDictionary(VKPDFContext *context, VKPDFObjectRef *ref, void *) {
  VKPDFPieceInformation &piece = context->pieceInformation;
  VKPDFWalkDictionary(context, ref, [&piece](VKPDFContext *reading) {
    const std::string key = tokenText(reading);
    const int32_t block = blockNumberOfKey(key);
    if (block >= 0) {
      // The walk stands at the key with its value ahead, so a block that is not kept must still
      // have its value skipped.
      if (isIllustrator(reading) || isPhotoshop(reading)) {
        storeBlock(reading, block);
      } else {
        VKPDFSkipObjectRefList(reading);
      }
    } else if (key == "/NumBlock") {
      piece.blockCount = VKPDFReadInteger(reading);
    } else if (key == "/ContainerVersion" || key == "/CreatorVersion" ||
               key == "/RoundtripStreamType" || key == "/RoundtripVersion") {
      VKPDFReadInteger(reading);
    } else if (key == "/CompositeImage") {
      readReference(reading, &piece.compositeImage);
    } else if (key == "/SpotChannels") {
      readReference(reading, &piece.spotChannels);
    } else if (key == "/ImageResources") {
      readReference(reading, &piece.imageResources);
    } else if (key == "/StandardImageFileData") {
      readReference(reading, &piece.standardImageFileData);
    } else if (key == "/StandardImageFileLength") {
      piece.standardImageFileLength = VKPDFReadInteger(reading);
    } else if (key == "/EmbedFonts") {
      piece.embedFonts = VKPDFReadBoolean(reading);
    } else if (key == "/ExportCrispy") {
      piece.exportCrispy = VKPDFReadBoolean(reading);
    } else if (key == "/RoundTrip") {
      piece.roundTrip = VKPDFReadBoolean(reading);
    } else if (key == "/SaveTransparency") {
      piece.saveTransparency = VKPDFReadBoolean(reading);
    } else if (key == "/UseTextOutlines") {
      piece.useTextOutlines = VKPDFReadBoolean(reading);
    } else {
      VKPDFSkipValue(reading);
    }
    return true;
  });
  // The bits are set or cleared on every call, so the /Private dictionary read last decides them.
  // Illustrator's bit also needs a block table, while Photoshop's needs only the matching name and
  // producer code.
  if (isIllustrator(context) && piece.privateData) {
    context->readingOptions |= kVKPDFReadingIllustratorData;
  } else {
    context->readingOptions &= ~kVKPDFReadingIllustratorData;
  }
  if (isPhotoshop(context)) {
    context->readingOptions |= kVKPDFReadingPhotoshopData;
    // Runs after the walk, when the entries of the dictionary have been recorded, whatever their
    // order in the file.
    VKPDFRunPhotoshopPieceReader(context);
  } else {
    context->readingOptions &= ~kVKPDFReadingPhotoshopData;
  }
}

void VKPDFReadPrivateBlock(VKPDFContext *context, const VKPDFPrivateBlockRef *block,
                           int32_t *compressionKind) {
  // compressionKind is both input and output: it brings the kind that earlier blocks have set and
  // takes the kind that this one finds.
  if (block == nullptr || compressionKind == nullptr) return;
  VKPDFPieceInformation &piece = context->pieceInformation;
  VKPDFObjectRef ref = block->ref;
  // Keeps the object's own number and generation for decryption, apart from the copy that is
  // handed to VKPDFPushReference as writable.
  const VKPDFObjectRef object = ref;
  if (VKPDFPushReference(context, &ref) != 0) {
    VKPDFStream stream;
    VKPDFStreamInit(&stream);
    // Stays 0 when the dictionary gives no /Length, and a negative length is also passed on as 0.
    int64_t length = 0;
    VKPDFWalkTokens(
        context, VKPDFWalkShape{}, VKPDFLeaveBelowStart, [&](VKPDFContext *reading, int32_t *) {
          if (VKPDFTokenIs(reading, "endstream")) return false;
          if (VKPDFTokenIs(reading, "/Length")) {
            length = VKPDFReadIntegerValue(reading);
          } else if (VKPDFTokenIs(reading, "/Filter")) {
            VKPDFReadFilterNames(reading, &stream);
          } else if (VKPDFTokenIs(reading, "/DecodeParms")) {
            VKPDFReadDecodeParms(reading, &stream);
          } else if (VKPDFTokenIs(reading, "stream")) {
            // The object's number and generation must be in the stream before it is opened, since
            // the opened stream already delivers the bytes.
            stream.decryptionNumber = object.number;
            stream.decryptionGeneration = object.generation;
            // The first filter kind tells whether there is any filter. It can be tested here
            // because the dictionary comes before "stream".
            const bool filtered = stream.parameters.filterKinds[0] != kVKPDFFilterNone;
            std::string bytes;
            // When the stream does not open, bytes stays empty and nothing is appended.
            if (VKPDFOpenStream(reading, &stream, length > 0 ? length : 0, VKPDFTell(reading), 1) ==
                0) {
              bytes = readOpenStream(reading);
              VKPDFCloseStream(reading, &stream);
            }
            // The marker is tested on the stream's first bytes, whatever the
            // window held before them.
            if (!filtered && bytes.size() >= kMarkerLength) {
              // A block of 120 bytes that begins with this marker sets the kind to 1 and leaves
              // 100 bytes for the payload.
              if (bytes.compare(0, kMarkerLength, kZlibMarker) == 0) {
                *compressionKind = kVKPDFPrivateDataZlib;
                bytes.erase(0, kMarkerLength);
              } else if (bytes.compare(0, kMarkerLength, kZstdMarker) == 0) {
                *compressionKind = kVKPDFPrivateDataZstd;
                bytes.erase(0, kMarkerLength);
              }
            }
            // The kind is looked at after the marker test, so the rest of a marked block already
            // goes to the payload. Later blocks follow it there without a marker of their own,
            // because the kind is not set back to plain here.
            appendTo(*compressionKind != kVKPDFPrivateDataPlain ? piece.payload.get()
                                                                : piece.headerText.get(),
                     bytes);
            return false;
          } else if (VKPDFReadDecodeParm(reading, &stream) == 0) {
            VKPDFSkipValue(reading);
          }
          return true;
        });
  }
  VKPDFPopReference(context, &ref);
}

void VKPDFCreatePrivateDataBuffers(VKPDFContext *context) {
  VKPDFPieceInformation &piece = context->pieceInformation;
  // appendTo passes byte counts as element counts, so the elements of both buffers must stay one
  // byte wide. Calling this again replaces both buffers with empty ones.
  piece.headerText = VKRef<VKData>::adopt(new VKData(1, 0, kHeaderTextCapacity, kGrowStep, false));
  piece.payload = VKRef<VKData>::adopt(new VKData(1, 0, kPayloadCapacity, kGrowStep, false));
}
