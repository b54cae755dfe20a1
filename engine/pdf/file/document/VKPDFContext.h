#pragma once

// The reading state of one PDF document. Every function of the PDF layer
// takes it as its first argument; there is no object tree: readers pull
// tokens through the context's lexer and keep what they need here.
//
// A context belongs to the one thread that reads its document.

#include <cstdint>
#include <cstdio>

#include "engine/foundation/VKData.h"
#include "engine/foundation/VKUniStr.h"
#include "engine/pdf/file/document/VKPDFCrossReference.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"

namespace vkReader {
class VKPDFDocument;
}
struct VKPDFStream;

// Bytes of the lexer window that carry data; two spare bytes follow.
constexpr int64_t kVKPDFWindowSize = 4096;

// Status codes of the PDF layer.
constexpr int32_t kVKPDFStatusFailed = -1;
constexpr int32_t kVKPDFStatusCancelled = -2;
constexpr int32_t kVKPDFStatusDamaged = -3;
constexpr int32_t kVKPDFStatusDecoderError = -5;
constexpr int32_t kVKPDFStatusEndOfInput = -39;
constexpr int32_t kVKPDFStatusShortMemoryRead = 217;

// The document error id of damaged structure ("Corrupt Data").
constexpr int32_t kVKPDFErrorCorruptData = 17;

// Document information that opening fills.
struct VKPDFDocumentInfo {
  double version = 0;  // from the header
  char versionText[16] = {};
  // The first object when it is a linearization dictionary.
  double linearized = 0;
  int32_t lengthMatches = 0;  // 1 when /L equals the file length
  int32_t firstPageObject = 0;
  int32_t endOfFirstPage = 0;
  int32_t pageCount = 0;
  int32_t mainXRefOffset = 0;
  int32_t firstPageNumber = 0;
  int32_t hintOffsets[2][2] = {};
};

// Bytes of a remembered password field.
constexpr int32_t kVKPDFPasswordSize = 1026;

// The parts of the encryption record that opening fills.
struct VKPDFSecurity {
  VKData *encryptRefs = nullptr;  // /Encrypt references
  uint8_t fileIDs[2][1026] = {};  // the first two strings of /ID
  int32_t fileIDLengths[2] = {};
  int32_t dictionaryRead = 0;  // the encryption dictionary has been read
  char passwords[2][kVKPDFPasswordSize] = {};
};

// Bits of the document flag word.
constexpr uint32_t kVKPDFDocumentEncrypted = 1u << 0;
constexpr uint32_t kVKPDFDocumentUnlocked = 1u << 11;

struct VKPDFContext {
  vkReader::VKPDFDocument *owner = nullptr;  // borrowed
  VKUniStr1024 filePathText = {};  // the file's path

  // Input source: a file, or bytes in memory (memoryBytes not null).
  FILE *file = nullptr;  // borrowed
  int64_t fileLength = 0;
  const uint8_t *memoryBytes = nullptr;  // borrowed
  // Where the next raw read of the input starts.
  int64_t inputPosition = 0;

  // Lexer window: bytes window[windowPosition ... windowCount - 1] are
  // still to be read. Two spare bytes keep a look-ahead inside the array.
  uint8_t window[kVKPDFWindowSize + 2] = {};
  int64_t windowPosition = 0;
  int64_t windowCount = 0;

  // File status.
  int64_t headerOffset = 0;  // position of "%PDF"
  int32_t errorCode = 0;     // sticky: while set, every reader stops
  int32_t damagedFileMark = 0;
  int32_t secondaryErrorCode = 0;
  int32_t missingObjectReported = 0;
  int32_t suppressMissingObjectReport = 0;
  int32_t xrefRecoveryFlag = 0;
  // Object lookups in progress (an object stream found through another).
  int64_t lookupDepth = 0;

  // Cross-reference data.
  std::vector<VKPDFXRefSection> xrefSections;
  std::vector<VKPDFXRefStreamSection> xrefStreams;
  int32_t currentRevision = 0;  // of the section being read
  VKPDFScannedObjects scannedObjects;

  VKPDFDocumentInfo info;
  uint32_t documentFlags = 0;

  // Reading mode and progress.
  uint32_t readingMode = 0;
  int32_t cancelFlag = 0;
  int32_t progressCountdown = 0;
  int32_t progressReload = 1024;

  // Pages and page reconstruction.
  int32_t pageCount = 0;
  uint32_t runMatchFlags = 0;  // text-run comparison flags, bits 0 ... 22
  double reconstructionValue = 0;

  // Stacks and document references.
  VKPDFStream *currentStream = nullptr;
  VKData *streamStack = nullptr;
  VKData *referenceStack = nullptr;
  VKData *catalogRefs = nullptr;
  VKData *infoRefs = nullptr;
  // Object streams and /Extends.
  int32_t extendsSeen = 0;
  int32_t followExtends = 0;

  VKPDFObjectRef currentObject;
  VKUniStr1024 token = {};
  bool tokenEndedLine = false;  // the last token ended at a line end

  VKPDFSecurity security;
};

// Sets up a context over a file (borrowed, positioned anywhere) or over
// bytes in memory (borrowed; file then null).
void VKPDFContextInit(VKPDFContext *context, FILE *file, const uint8_t *bytes, int64_t length);
// Releases every table of the context and leaves its pointers null.
void VKPDFContextRelease(VKPDFContext *context);

// Adds a read error to the owning document's error list (nothing without an
// owner).
void VKPDFAddReadError(VKPDFContext *context, int32_t level, int32_t errorID);
