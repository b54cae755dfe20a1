#pragma once

// Recognition of source documents and the engine readers made for them,
// both read from the reader table (bridge/facade/VKReaderTable.h), the only
// place that knows which document types this build reads.
//
// recognizeDoc runs the descriptors' signature probes on the file, in the
// table's order, and lists every match; whoever consumes the list takes the
// first candidate it accepts. createReader makes the reader of a document
// type; the types whose readers this build lacks have none.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge/facade/DSDocumentTypeVersion.h"
#include "engine/model/VKReaderDescriptor.h"
#include "engine/pdf/file/security/VKPDFEncryption.h"
#include "engine/readers/publisher/PublisherReaderDescriptor.h"

class VKAppPreferences;
class VKFilePath;
class VKInputStream;

namespace vkReader {
class VKDocument;
}

// The settings domain (the edition's application id) and library name every
// reader and writer is given.
std::string DSPreferencesDomain();
inline constexpr const char *kDSPreferencesLibraryName = "DEZuvadudeDar";
// Why a Publisher file from before Publisher 2002 does not open.
inline constexpr const char *kDSOlderPublisherText = kVKOlderPublisherText;

namespace DSDocumentHelper {

// The candidates in probe order; absent when the file cannot be opened.
std::optional<std::vector<DSDocumentTypeVersion>> recognizeDoc(const std::string &path);

// The FileVersion a probe's code stands for in a document type.
FileVersion fileVersionForCode(uint32_t documentType, int32_t code);

// What a reader is made from: the source's path, its loaded input stream,
// the settings, the document type and, for PDF files, who is asked for a
// password.
using DSReaderArguments = VKReaderArguments;

// The places that make readers, each serving its own set of types; the
// conversion is served by every row.
enum class DSReaderColumn { preview, documentController, createVkDocument, conversion };

// The reader table's row that reads a document type and makes its readers;
// null when no row reads the type or the one that does makes no reader.
const VKReaderDescriptor *readerDescriptor(uint32_t documentType);
// Whether a place makes readers of the row's types.
bool serves(const VKReaderDescriptor &descriptor, DSReaderColumn column);

// The reader a place makes for a type: null when the type has no row, the
// row does not serve that place, or the row needs a stream and none is
// given.
vkReader::VKDocument *createReaderFor(DSReaderColumn column, const DSReaderArguments &arguments);

// Keeps the loaded stream a reader borrows alive as long as the document
// (in its record's attached object); false when that place is taken.
bool keepSourceWithDocument(vkReader::VKDocument *document, VKInputStream *stream);

// A new unread reader of the first candidate recognition finds for the file
// (count 1, the caller's), asking nobody; PDF and Illustrator readers get
// the file loaded into memory. Null for an unrecognised or unopenable file
// and for types without a reader here.
vkReader::VKDocument *createVkDocument(const std::string &path);

// The unread reader of documentType over path (count 1, the caller's), or
// null when this build has no reader for the type. The PDF reader reads from
// stream, which must outlive it, and asks passwordProvider when the file is
// encrypted; other readers open their file in openFile.
vkReader::VKDocument *createReader(uint32_t documentType, VKFilePath *path, VKInputStream *stream,
                                   VKAppPreferences *settings,
                                   VKPDFPasswordProvider passwordProvider = nullptr);

// Whether a document type's reader takes the loaded input stream at
// creation instead of opening it in openFile.
bool readerTakesStream(uint32_t documentType);

// Words a user can act on when a reader's openFile failed for a reason the
// reader knows (a Publisher file from before Publisher 2002); none when it
// only failed.
std::optional<std::string> openFailureText(const vkReader::VKDocument *reader);

// The status of a read that failed (-22).
inline constexpr int64_t kDSReadFailed = -22;

// The type's steps after a good read: 0, kVKStatusCancelled, or -22 when a
// step that makes the document's content failed.
int64_t afterRead(uint32_t documentType, vkReader::VKDocument *document,
                  const VKAfterReadContext &context);

// The finishing step after a read: 0, or the status of the type's build;
// -8 for a type no row of the reader table reads.
int64_t postProcessDocument(uint32_t documentType, vkReader::VKDocument *document);

// The layout names of a multi-layout project; absent for every other type.
std::optional<std::vector<std::string>> layoutNames(uint32_t documentType,
                                                    vkReader::VKDocument *document);

// The layout a multi-layout project shows when opened, and the choice of the
// layout to build.
int64_t currentLayout(uint32_t documentType, vkReader::VKDocument *document);
void selectLayout(uint32_t documentType, vkReader::VKDocument *document, int64_t index);

}  // namespace DSDocumentHelper
