#pragma once

// Illustrator and Photoshop private data of a PDF: the /Private dictionary
// of a piece dictionary, read into the context's piece information while
// the catalog and the page tree are read, and the private-data streams it
// names, which the Illustrator reader joins later.

#include <cstdint>

#include "engine/pdf/file/syntax/VKPDFObjectRef.h"

struct VKPDFContext;

// Bits of the context's reading options that the private data set and the
// page driver reads.
constexpr uint32_t kVKPDFReadingIllustratorData = 1u << 2;  // Illustrator private data were found
constexpr uint32_t kVKPDFReadingPDFCompatible = 1u << 3;    // the page content stays the document
constexpr uint32_t kVKPDFReadingNativeContent = 1u << 4;    // the native content was read
constexpr uint32_t kVKPDFReadingPhotoshopData = 1u << 5;    // Photoshop private data were found
// The native content built the pages: the page loop converts no page.
constexpr uint32_t kVKPDFReadingNativePages = 1u << 0;
// Bit of the context flags: the reader reads the native content whatever
// the PDF-compatibility bit says.
constexpr uint32_t kVKPDFContextNativeReader = 1u << 2;

// Compression kinds of a private-data payload (the stream filter kinds).
constexpr int32_t kVKPDFPrivateDataPlain = 0;
constexpr int32_t kVKPDFPrivateDataZlib = 1;
constexpr int32_t kVKPDFPrivateDataZstd = 14;

// One entry of the block table.
struct VKPDFPrivateBlockRef {
  int32_t blockNumber = 0;
  VKPDFObjectRef ref;
};

// The private-data reader of Illustrator and Photoshop files
// (VKPDFReadAIPrivateData).
// Reads the /Private dictionary that ref names into the piece information:
// the block table (/AIMetaData, /AIPrivateDataN, /AIPDFPrivateDataN, kept
// only under the Illustrator or Photoshop piece entry), /NumBlock and
// Photoshop's entries; then sets the Illustrator- and Photoshop-data bits
// of the reading options. caller is not used.
void VKPDFReadPrivateDataDictionary(VKPDFContext *context, VKPDFObjectRef *ref, void *caller);

// Appends the bytes of the private-data stream that block names to the
// piece information's header text (while *compressionKind is 0) or payload.
// An unfiltered block that begins with "%AI12_CompressedData" or
// "%AI24_ZStandard_Data" sets *compressionKind and loses the marker;
// filtered blocks are decoded and appended without that test.
void VKPDFReadPrivateBlock(VKPDFContext *context, const VKPDFPrivateBlockRef *block,
                           int32_t *compressionKind);

// Makes the piece information's empty header text and payload, the two
// targets of VKPDFReadPrivateBlock.
void VKPDFCreatePrivateDataBuffers(VKPDFContext *context);
