// Sending the window's document to another application through an export:
// the record, the output type, the destination folder, then the common
// start of exports that carry their destination.

#include "app/export/ExportAndOpenIn.h"

#include <filesystem>

#include "app/document/Document.h"
#include "app/document/DocumentViewController.h"
#include "app/export/ExportSheet.h"
#include "app/open_in/OpenInWorker.h"
#include "app/shell/Alerts.h"
#include "app/shell/URLSchemeExport.h"
#include "app/shell/URLUtilities.h"
#include "app/values/AppIdentity.h"
#include "app/values/ConversionTypeNames.h"
#include "app/values/DefaultsKey.h"
#include "app/values/UserDefaults.h"
#include "bridge/conversion/outputs/DSWriterDescriptor.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kPDFDocumentType = 7;

}  // namespace

namespace ExportAndOpenIn {

ConversionType outputType(const std::optional<ConversionType> &given,
                          const std::optional<VersionEnum> &version) {
  if (given) return *given;
  if (version) {
    for (ConversionType type : ConversionTypeNames::allCases) {
      if (version->canOpenExport(static_cast<int32_t>(type))) return type;
    }
  }
  return ConversionTypeIDML;
}

std::string baseName(const std::string &displayName) {
  const size_t dot = displayName.rfind('.');
  if (dot == std::string::npos || displayName.size() - dot > 5) return displayName;
  return displayName.substr(0, dot);
}

Destination madeDestination(const std::string &madeFolder, const std::string &displayName,
                            ConversionType type) {
  Destination made{madeFolder, madeFolder};
  const DSWriterDescriptor *writer = DSWriterFor(type);
  if (type != ConversionTypePDF && writer != nullptr)
    made.exportUrl = (fs::path(madeFolder) / writer->fileName(baseName(displayName))).string();
  return made;
}

std::optional<Destination> destination(const std::string &displayName, bool sourceIsPDF,
                                       const std::string &sourceDirectory,
                                       const std::string &applicationFolder, ConversionType type) {
  const std::optional<std::string> folderName = DSWriterFolderName(type, baseName(displayName));
  if (!folderName || displayName.empty()) return std::nullopt;
  const fs::path parent = sourceIsPDF ? fs::path(sourceDirectory) : fs::path(applicationFolder);
  return madeDestination((parent / *folderName).string(), displayName, type);
}

}  // namespace ExportAndOpenIn

void DocumentViewController::exportAndOpenInWorker(std::shared_ptr<OpenInWorker> worker,
                                                   std::optional<ConversionType> type) {
  auto owner = document();
  if (!owner || !worker) return;
  const std::string displayName = owner->displayName();
  if (displayName.empty()) return;
  const std::string key = worker->targetKey();
  std::optional<ExportAndOpenStruct> record = makeExportAndOpenStruct("open" + key);
  if (!record) return;
  record->openInWorker = worker;
  record->userInteractive = true;
  record->deleteLoResFolder = true;

  const ConversionType chosen = ExportAndOpenIn::outputType(type, worker->version);
  record->conversionType = chosen;

  UserDefaults &defaults = UserDefaults::standard();
  const OpenInSelection selection =
      openInSelectionFromRawValue(defaults.stringForKey("openIn_" + key).value_or(""))
          .value_or(OpenInSelection::systemDefault);
  record->openInSelection = selection;
  if (selection == OpenInSelection::specificInstall) {
    record->openInAppURL =
        expandedApplicationPath(defaults.stringForKey("openInLocation_" + key).value_or(""));
    record->openInWorker.reset();
  }
  record->suppressDialogs = defaults.boolForKey("suppressDialogs_" + key);

  const bool sourceIsPDF = getDocumentType() == kPDFDocumentType;
  std::string applicationFolder;
  if (!sourceIsPDF) {
    // The per-user export folder, one folder per target application.
    const std::optional<std::string> exports = URLSchemeExport::privateCacheFolder("exports");
    applicationFolder = (fs::path(exports.value_or(fs::temp_directory_path().string())) /
                         AppIdentity::productName())
                            .string();
  }
  const std::optional<ExportAndOpenIn::Destination> planned = ExportAndOpenIn::destination(
      displayName, sourceIsPDF, fs::path(owner->path()).parent_path().string(), applicationFolder,
      chosen);
  std::error_code error;
  if (planned && !applicationFolder.empty()) fs::create_directories(applicationFolder, error);
  const std::optional<std::string> made =
      planned ? createUniqueFolder(planned->folder) : std::nullopt;
  if (!made) {
    showAlert(ui::AlertStyle::warning, "Error Exporting",
              "An error occurred while attempting to Create the Export folder: " +
                  (planned ? uniqueFilePath(planned->folder) : displayName),
              window() ? std::optional<ui::WindowId>(window()->id()) : std::nullopt);
    return;
  }
  record->exportUrl = ExportAndOpenIn::madeDestination(*made, displayName, chosen).exportUrl;
  startExport(std::move(*record));
}
