#pragma once

// Page-piece dictionaries (/PieceInfo of the catalog, the page-tree root,
// pages and forms), in which Illustrator and Photoshop keep their private
// data and identifiers.

#include <cstdint>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"

struct VKPDFContext;

// What the piece dictionaries read last say, and the Illustrator or
// Photoshop private data their /Private dictionaries name (the private-data
// record). Released at the end of the document's read.
struct VKPDFPieceInformation {
  VKRef<VKString> applicationName;  // the key without its slash
  // The private-data blocks by block number (0 is /AIMetaData); each value
  // a VKData holding one VKPDFPrivateBlockRef.
  VKRef<VKBinaryDict> privateData;
  VKRef<VKString> documentID;
  VKRef<VKString> originalDocumentID;
  VKRef<VKString> lastModified;

  int32_t blockCount = 0;  // /NumBlock, recorded only
  int32_t vectorArtEnabled = 0;
  // The private-data bytes before a compression marker, and those after it.
  VKRef<VKData> headerText;
  VKRef<VKData> payload;
  VKRef<VKData> thumbnailBitmap;  // the Illustrator thumbnail as a BMP file image
  VKRef<VKString> creatorText;    // "%%Creator:"
  VKRef<VKData> placedList;

  // Photoshop's entries: the flattened image (an image XObject), the image
  // resources and, in /StandardImageFileData, the layer data (both streams
  // of Photoshop data, numbers little-endian).
  VKPDFObjectRef compositeImage;
  VKPDFObjectRef spotChannels;
  VKPDFObjectRef imageResources;
  int32_t embedFonts = 0;
  int32_t exportCrispy = 0;
  int32_t roundTrip = 0;
  int32_t saveTransparency = 0;
  int32_t useTextOutlines = 0;
  VKPDFObjectRef standardImageFileData;
  int32_t standardImageFileLength = 0;
  // The decoded image resources and layer data while the Photoshop reader
  // reads them.
  VKRef<VKData> imageResourcesData;
  VKRef<VKData> layerData;
};

// With the reader just after the "<<" of a direct /PieceInfo dictionary:
// reads it up to its ">>". "Illustrator" and "AdobePhotoshop" entries set
// the application code when it is unknown.
void VKPDFReadPieceInfo(VKPDFContext *context);
// With the reader just after a /PieceInfo key: a direct dictionary is read
// as VKPDFReadPieceInfo reads it, any other value (a reference) skipped.
void VKPDFReadPieceInfoValue(VKPDFContext *context);
// Reads an application's data dictionary that ref names.
void VKPDFReadPieceData(VKPDFContext *context, VKPDFObjectRef *ref);
