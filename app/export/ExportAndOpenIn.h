#pragma once

// Sending a window's document to another application by exporting it
// first: the output type the application's version opens and where the
// export goes.

#include <optional>
#include <string>

#include "app/open_in/VersionEnum.h"
#include "bridge/conversion/outputs/ConversionType.h"

namespace ExportAndOpenIn {

// The given type; else the first output, in menu order, that the version
// opens as an export; else IDML.
ConversionType outputType(const std::optional<ConversionType> &given,
                          const std::optional<VersionEnum> &version);

// The display name without an extension of up to four characters
// ("Brochure.indd" gives "Brochure", "report.final" stays whole).
std::string baseName(const std::string &displayName);

struct Destination {
  std::string folder;     // the folder to make (before it is made unique)
  std::string exportUrl;  // what the record exports to, inside or equal to it
};

// The destination of type `type` for a document named `displayName`: beside
// the source file for a PDF source (`sourceDirectory`), else inside
// `applicationFolder`; the folder is "Base_ext", the file inside it
// "Base.ext" (a PDF is the folder itself: its pages are written there).
std::optional<Destination> destination(const std::string &displayName, bool sourceIsPDF,
                                       const std::string &sourceDirectory,
                                       const std::string &applicationFolder, ConversionType type);
// The same once the folder was made under a free name.
Destination madeDestination(const std::string &madeFolder, const std::string &displayName,
                            ConversionType type);

}  // namespace ExportAndOpenIn
