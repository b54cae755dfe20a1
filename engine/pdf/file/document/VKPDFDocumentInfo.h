#pragma once

// The document information record: the PDF reader's summary of a document,
// filled by opening (version, linearization), the Info dictionary, the
// catalog's mark information and output intents, and the viewer
// preferences. Texts keep the first value read, except the two dates, where
// the last value wins.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"

// Output intent kinds (/S).
constexpr int32_t kVKPDFOutputIntentPDFA1 = 1;  // /GTS_PDFA1
constexpr int32_t kVKPDFOutputIntentPDFX = 2;   // /GTS_PDFX

// Bits of the document flag word set by the document-level readers.
constexpr uint32_t kVKPDFDocumentFormatIsPDF = 1u << 3;  // XMP dc:format application/pdf
constexpr uint32_t kVKPDFDocumentTrapped = 1u << 8;
constexpr uint32_t kVKPDFDocumentDisplayDocTitle = 1u << 14;
// The text comes from scanning or recognition.
constexpr uint32_t kVKPDFDocumentScanned = 1u << 15;

struct VKPDFDocumentInfo {
  double version = 0;  // from the header
  char versionText[16] = {};

  VKRef<VKString> creationDateText;
  uint64_t creationDate = 0;  // 100-ns ticks since 1601
  VKRef<VKString> modificationDateText;
  uint64_t modificationDate = 0;

  VKRef<VKString> title;
  VKRef<VKString> subject;
  VKRef<VKString> author;
  VKRef<VKString> copyright;
  VKRef<VKString> keywords;
  VKRef<VKString> creator;    // /Creator or /SavedBy
  double creatorVersion = 0;  // the number after the creator's name
  VKRef<VKString> producer;
  VKRef<VKString> company;
  VKRef<VKString> comments;

  // The first object when it is a linearization dictionary.
  double linearized = 0;
  int32_t lengthMatches = 0;  // 1 when /L equals the file length
  int32_t firstPageObject = 0;
  int32_t endOfFirstPage = 0;
  int32_t pageCount = 0;
  int32_t mainXRefOffset = 0;
  int32_t firstPageNumber = 0;
  int32_t hintOffsets[2][2] = {};

  // Mark information.
  int32_t marked = 0;
  int32_t userProperties = 0;
  int32_t suspects = 0;

  VKRef<VKString> pdfxVersion;      // /GTS_PDFXVersion
  VKRef<VKString> pdfxConformance;  // /GTS_PDFXConformance

  // Output intent; with several, the last one read wins each member.
  VKRef<VKString> outputIntentInfo;
  VKRef<VKString> outputCondition;
  VKRef<VKString> outputConditionIdentifier;
  VKRef<VKString> registryName;
  int32_t outputIntentKind = 0;
  VKPDFObjectRef destinationOutputProfile;
};
