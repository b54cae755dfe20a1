#pragma once

// One export-and-open run of a document window: which document is exported,
// into which format and where, whether a user or the on-open automation
// started it, and what happens after the conversion (reveal, open in another
// application, remove the low-resolution previews, close the document).
//
// A plain value: copies are independent, the worker and the progress sheet
// it refers to are shared.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/open_in/VersionEnum.h"
#include "app/values/DefaultsKey.h"
#include "bridge/conversion/DSConversionOptions.h"
#include "bridge/conversion/outputs/ConversionType.h"

class OpenInWorker;
class ProgressViewController;

struct ExportAndOpenStruct {
  ExportAndOpenStruct(std::string progressId, std::string fileUrl, uint32_t documentType,
                      VersionEnum documentVersion)
      : progressId(std::move(progressId)),
        fileUrl(std::move(fileUrl)),
        documentType(documentType),
        documentVersion(documentVersion) {}

  std::string progressId;       // the key of the run's progress sheet
  std::string fileUrl;          // the source document's path
  uint32_t documentType;        // the source's DocumentType
  VersionEnum documentVersion;  // the source's version in its type's enumeration
  // None: nothing is converted, the post-export actions open the source.
  std::optional<ConversionType> conversionType;
  // True: the destination is the output file itself; false: a folder made
  // for the output.
  bool suppressSubfolder = false;
  std::optional<std::string> exportUrl;  // replaced by what the conversion reports
  bool userInteractive = true;           // false for the on-open automation
  bool suppressDialogs = false;
  std::optional<OpenInSelection> openInSelection;
  std::optional<std::string> openInAppURL;  // an application chosen by path
  std::shared_ptr<OpenInWorker> openInWorker;
  bool showInFinder = false;
  bool closeDocument = false;
  bool deleteLoResFolder = false;
  // Set when the post-export actions begin; the sheet's button then only
  // closes the sheet.
  bool hasOpened = false;
  std::shared_ptr<ProgressViewController> progressVC;
  std::optional<DSConversionOptions> conversionOptions;
};

// Why no record can be made for a document.
struct ExportError : std::runtime_error {
  enum class Kind { unknownDocumentVersion, unknownDocumentType };
  ExportError(Kind kind, uint32_t documentType)
      : std::runtime_error(kind == Kind::unknownDocumentType ? "unknownDocumentType"
                                                             : "unknownDocumentVersion"),
        kind(kind),
        documentType(documentType) {}
  Kind kind;
  uint32_t documentType;  // the type whose version has no case
};

// The record of a document of the type and version: the version picks its
// case by the version rounded down, else by its exact value (Affinity
// Publisher 1.7 to 1.10 have cases only there). Throws ExportError for a
// type that cannot be exported (IDML, SVG, metafiles, unknown types) or a
// version without a case.
ExportAndOpenStruct makeExportRecord(const std::string &progressId, const std::string &fileUrl,
                                     uint32_t documentType, double version);
