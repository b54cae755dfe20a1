#pragma once

// Recognition of source documents and the engine readers made for them.
//
// recognizeDoc runs one signature probe per format on the file, in a fixed
// order, and lists every match; whoever consumes the list takes the first
// candidate it accepts. createReader makes the reader of a document type;
// the types whose readers this build lacks have none.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bridge/facade/DSDocumentTypeVersion.h"
#include "engine/pdf/file/security/VKPDFEncryption.h"

class VKAppPreferences;
class VKFilePath;
class VKInputStream;

namespace vkReader {
class VKDocument;
}

// The settings domain and library name every reader and writer is given.
inline constexpr const char *kDSPreferencesDomain = "PRODUCT_BUNDLE_IDENTIFIER";
inline constexpr const char *kDSPreferencesLibraryName = "DEZuvadudeDar";

namespace DSDocumentHelper {

// The candidates in probe order; absent when the file cannot be opened.
std::optional<std::vector<DSDocumentTypeVersion>> recognizeDoc(const std::string &path);

// The FileVersion a probe's code stands for in a document type.
FileVersion fileVersionForCode(uint32_t documentType, int32_t code);

// The unread reader of documentType over path (count 1, the caller's), or
// null when this build has no reader for the type. The PDF reader reads from
// stream, which must outlive it, and asks passwordProvider when the file is
// encrypted; other readers open their file in openFile.
vkReader::VKDocument *createReader(uint32_t documentType, VKFilePath *path, VKInputStream *stream,
                                   VKAppPreferences *settings,
                                   VKPDFPasswordProvider passwordProvider = nullptr);

// Whether a document type needs the loaded input stream at creation.
bool readerTakesStream(uint32_t documentType);

// The finishing step after a read: 0, or the status of the type's build.
int64_t postProcessDocument(uint32_t documentType, vkReader::VKDocument *document);

// The layout names of a multi-layout project; absent for every other type.
std::optional<std::vector<std::string>> layoutNames(uint32_t documentType,
                                                    vkReader::VKDocument *document);

// The layout a multi-layout project shows when opened, and the choice of the
// layout to build.
int64_t currentLayout(uint32_t documentType, vkReader::VKDocument *document);
void selectLayout(uint32_t documentType, vkReader::VKDocument *document, int64_t index);

}  // namespace DSDocumentHelper
