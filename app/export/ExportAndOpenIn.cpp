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

namespace ExportAndOpenIn {

ConversionType outputType(const std::optional<ConversionType> &given,
                          const std::optional<VersionEnum> &version) {
  if (given) return *given;
  if (version) {
    // Several types may suit the version; the order of allCases decides between them.
    for (ConversionType type : ConversionTypeNames::allCases) {
      if (version->canOpenExport(static_cast<int32_t>(type))) return type;
    }
  }
  // Reached without a version and also with one that opens none of the listed exports, so the
  // caller gets a type in every case.
  return ConversionTypeIDML;
}

std::string baseName(const std::string &displayName) {
  // The dot counts in the length: "a.tiff" has 5 characters from the dot on and becomes "a", while
  // "a.final" has 6 and stays whole.
  const size_t dot = displayName.rfind('.');
  if (dot == std::string::npos || displayName.size() - dot > 5) return displayName;
  return displayName.substr(0, dot);
}

Destination madeDestination(const std::string &madeFolder, const std::string &displayName,
                            ConversionType type) {
  // Both paths start as the folder. That is already the answer for a PDF and for a type without a
  // writer descriptor; otherwise the file name is appended below.
  Destination made{madeFolder, madeFolder};
  const DSWriterDescriptor *writer = DSWriterFor(type);
  if (type != ConversionTypePDF && writer != nullptr)
    made.exportUrl = (fs::path(madeFolder) / writer->fileName(baseName(displayName))).string();
  return made;
}

std::optional<Destination> destination(const std::string &displayName, bool sourceIsPDF,
                                       const std::string &sourceDirectory,
                                       const std::string &applicationFolder, ConversionType type) {
  // The extension is stripped first, so "Brochure.indd" gives "Brochure_idml" as IDML.
  const std::optional<std::string> folderName = DSWriterFolderName(type, baseName(displayName));
  if (!folderName || displayName.empty()) return std::nullopt;
  // Nothing is created on disk here. If the folder ends up under another name, madeDestination
  // must run again with that name, or exportUrl would still point into the planned folder.
  const fs::path parent = sourceIsPDF ? fs::path(sourceDirectory) : fs::path(applicationFolder);
  return madeDestination((parent / *folderName).string(), displayName, type);
}

}  // namespace ExportAndOpenIn
