#pragma once

// Page-piece dictionaries (/PieceInfo of the catalog, the page-tree root,
// pages and forms), in which Illustrator and Photoshop keep their private
// data and identifiers.

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"

struct VKPDFContext;
struct VKPDFObjectRef;

// What the piece dictionaries read last say.
struct VKPDFPieceInformation {
  VKRef<VKString> applicationName;  // the key without its slash
  VKRef<VKBinaryDict> privateData;  // filled by the private-data reader
  VKRef<VKString> documentID;
  VKRef<VKString> originalDocumentID;
  VKRef<VKString> lastModified;
};

// With the reader just after the "<<" of a direct /PieceInfo dictionary:
// reads it up to its ">>". "Illustrator" and "AdobePhotoshop" entries set
// the application code when it is unknown.
void VKPDFReadPieceInfo(VKPDFContext *context);
// Reads an application's data dictionary that ref names.
void VKPDFReadPieceData(VKPDFContext *context, VKPDFObjectRef *ref);
