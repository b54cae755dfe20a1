#include "engine/export/VKExtractDocumentImages.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "engine/export/VKImageFileSession.h"
#include "engine/export/VKImageFileWriters.h"
#include "engine/export/VKImageHeaderInfo.h"
#include "engine/export/VKWriteImageAsEPS.h"
#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/images/VKImageHeader.h"
#include "engine/foundation/images/VKMetafileHeader.h"
#include "engine/foundation/images/VKPlaceholderImage.h"
#include "engine/foundation/images/VKTIFFWriter.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/foundation/strings/VKMultilingualTable.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKImageInfo.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "platform/FileSystem.h"
#include "platform/imageio/ImageDecoder.h"

namespace {

constexpr int32_t kStatusNoInput = -1;
constexpr int32_t kStatusNoFolder = -3;
constexpr int32_t kStatusNotWritten = -7;
// How far a name's extension dot may stand from its end.
constexpr size_t kExtensionReach = 9;
constexpr int kMaxNameAttempts = 10000;
constexpr const char *kCloudAssetPrefix = "cclibraries:cloud-asset:";

// The running number of unnamed images (VKExtractedImageCounter), one count
// for each thread: a conversion names its images on its own thread, and
// conversions running side by side each count their own from 1, as they
// would one at a time.
thread_local int32_t extractedImageCounter = 0;

bool hasPrefixIgnoringCase(const std::string &text, const char *prefix) {
  return VKHasPrefix(text.c_str(), prefix, true);
}

bool hasSuffixIgnoringCase(const std::string &text, const char *suffix) {
  const size_t length = std::char_traits<char>::length(suffix);
  return text.size() >= length && VKStrEqual(text.c_str() + text.size() - length, suffix, true);
}

// Position of the extension's dot: the last "." within the name's last
// characters; npos when there is none.
size_t extensionDot(const std::string &name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || name.size() - dot > kExtensionReach) {
    return std::string::npos;
  }
  return dot;
}

// The last component of a path in any of the usual separator conventions,
// with control characters made "_". Empty for a name that would not stay
// inside its folder ("", ".", "..").
std::string sanitisedLastComponent(const std::string &path) {
  const size_t separator = path.find_last_of("/\\:");
  std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
  for (char &byte : name) {
    const auto unit = static_cast<unsigned char>(byte);
    if (unit < 0x20 || unit == 0x7F) byte = '_';
  }
  if (name == "." || name == "..") name.clear();
  return name;
}

std::string generatedName() {
  char word[kVKCStringBufferSize];
  VKLocalizedCString(&kVKLocalizedImage, word);
  if (extractedImageCounter < INT32_MAX) ++extractedImageCounter;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d", extractedImageCounter);
  return std::string(word) + digits;
}

// The third ";"-separated field of a cloud-library import stamp, cut at its
// last "." after the first character.
std::string cloudAssetName(const VKLinkFileInfo *link) {
  if (link == nullptr || !link->record.LinkImportStamp) return {};
  const std::string stamp = link->record.LinkImportStamp->cString();
  const size_t first = stamp.find(';');
  if (first == std::string::npos) return {};
  const size_t second = stamp.find(';', first + 1);
  if (second == std::string::npos) return {};
  const size_t third = stamp.find(';', second + 1);
  std::string field =
      stamp.substr(second + 1, third == std::string::npos ? std::string::npos : third - second - 1);
  const size_t dot = field.rfind('.');
  if (dot != std::string::npos && dot > 0) field.resize(dot);
  return field;
}

std::string plannedFileName(const VKString *name, const VKLinkFileInfo *link,
                            const VKRecognizedImageFormat &format, uint32_t target) {
  std::string text = name != nullptr && name->length() > 0 ? name->cString() : std::string();
  if (hasPrefixIgnoringCase(text, "file:")) text.erase(0, 5);
  if (hasPrefixIgnoringCase(text, kCloudAssetPrefix)) {
    const std::string asset = cloudAssetName(link);
    if (!asset.empty()) text = asset;
  }
  // The last component is taken first, so a dot in a folder name never
  // counts as the file's extension.
  text = sanitisedLastComponent(text);
  if (text.empty()) text = generatedName();

  const size_t dot = extensionDot(text);
  if (target != 0) {
    if (dot != std::string::npos) text.resize(dot);
    return text + VKExtensionForImageType(target);
  }
  if (hasSuffixIgnoringCase(text, ".pct")) return text.substr(0, text.size() - 4) + ".tif";
  if (dot != std::string::npos) return text;
  const bool keepsOwnExtension = format.extension != nullptr && format.type != kVKImageTypePICT;
  return text + (keepsOwnExtension ? format.extension : ".tif");
}

// The name of the placeholder written for a file that failed: the
// extension's dot made "_" and ".tif" appended (photo.jpg: photo_jpg.tif).
std::string placeholderFileName(std::string name) {
  const size_t length = name.size();
  if (length > 8) {
    const char eighthFromEnd = name[length - 8];
    if (eighthFromEnd == '.' || eighthFromEnd == '_') {
      name[length - 8] = '_';
      name.resize(length - 4);
    } else if (name[length - 4] == '.') {
      name[length - 4] = '_';
    }
  }
  return name + ".tif";
}

VKRef<VKFilePath> childPath(const VKFilePath *folder, const std::string &component, bool isFolder) {
  return VKRef<VKFilePath>::adopt(folder->pathByAppendingComponent(component.c_str(), isFolder));
}

// The folder, made with its parents when missing; a session notes what it
// found and is not asked again.
bool ensureFolder(const VKFilePath *folder, VKImageFileSession *session) {
  if (folder == nullptr || folder->UTF8String() == nullptr) return false;
  if (session != nullptr && session->knowsFolder(folder->UTF8String())) return true;
  bool made = false;
  if (!folder->isDirectory()) {
    if (folder->createDirectory() != 0 || !folder->isDirectory()) return false;
    made = true;
  }
  if (session != nullptr) session->noteFolder(folder->UTF8String(), made);
  return true;
}

VKRef<VKFilePath> chooseFolder(VKFilePath *destination, bool namedFolderMode, bool extractedFlag) {
  if (namedFolderMode) {
    return childPath(destination,
                     extractedFlag ? kVKExtractedImagesFolder : kVKLowResPreviewsFolder, true);
  }
  VKRef<VKFilePath> parent = VKRef<VKFilePath>::adopt(destination->parentPath(true));
  if (!extractedFlag || !parent) return parent;
  return childPath(parent.get(), kVKExtractedImagesFolder, true);
}

// The first path in the folder that names nothing yet: the name itself, then
// the name with "-2", "-3", ... before its extension, from *attempt on
// (the number of the name chosen is left there). An existing file is
// never overwritten: two pictures of one document often share a name
// ("Image.tif" placed from two folders), and the second would otherwise
// replace the file the first one was just relinked to. Where the session
// knows whether a name is taken (ensureFolder noted the folder), the file
// system is not asked; the file is then created exclusively, so a name
// another program took meanwhile is found taken there.
VKRef<VKFilePath> freeFilePath(const VKFilePath *folder, const std::string &name,
                               VKImageFileSession *session, std::string *chosen, int *attempt) {
  const size_t dot = extensionDot(name);
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  const char *folderName = folder->UTF8String();
  for (; *attempt <= kMaxNameAttempts; ++*attempt) {
    const std::string candidate =
        *attempt == 1 ? name : stem + "-" + std::to_string(*attempt) + extension;
    const std::optional<bool> known = session != nullptr && folderName != nullptr
                                          ? session->knownTaken(folderName, candidate)
                                          : std::nullopt;
    if (known == true) continue;
    VKRef<VKFilePath> path = childPath(folder, candidate, false);
    if (!path || path->UTF8String() == nullptr) return {};
    if (known == false || !path->exists()) {
      *chosen = candidate;
      return path;
    }
    // The session lists a folder it did not make once a name there is
    // found taken, rather than the file system being asked name by name.
    if (session != nullptr && folderName != nullptr) session->noteNameFound(folderName, candidate);
  }
  return {};
}

// The data's bytes as they are, in a new file.
int32_t writeBytesUnchanged(VKFilePath *path, const VKData *data) {
  const char *name = path->UTF8String();
  if (name == nullptr || data->bytes() == nullptr || data->length() < 0) return kStatusNotWritten;
  return VKCreateImageFile(name, data->bytes(), static_cast<size_t>(data->length()));
}

int32_t statusOf(int32_t writerResult) { return writerResult == 0 ? 0 : kStatusNotWritten; }

// The data decoded into an RGB TIFF; null when it does not decode.
VKRef<VKData> decodedBitmap(VKData *data) {
  VKTIFFWriterState state;
  if (VKDecodeImageToBitmap(data, &state) != 1 || !state.output || state.output->length() == 0) {
    return {};
  }
  return state.output;
}

// The makers of a file's bytes below give 0 with them in *bytes, or
// kStatusNotWritten.

int32_t copiedBytes(const VKData *data, std::vector<uint8_t> *bytes) {
  if (data->length() <= 0) {
    bytes->clear();
    return 0;
  }
  if (data->bytes() == nullptr) return kStatusNotWritten;
  bytes->assign(data->bytes(), data->bytes() + data->length());
  return 0;
}

int32_t encodedBytes(VKData *data, uint32_t target, const VKImageResolution *resolution,
                     std::vector<uint8_t> *bytes) {
  return statusOf(VKEncodeDecodedImageData(data, target, resolution, bytes));
}

int32_t photoshopBytes(VKData *data, const VKImageResolution *resolution,
                       std::vector<uint8_t> *bytes) {
  if (VKRef<VKData> bitmap = decodedBitmap(data)) {
    if (VKEncodeDecodedImageData(bitmap.get(), kVKImageTypePhotoshop, resolution, bytes) == 0) {
      return 0;
    }
  }
  return encodedBytes(data, kVKImageTypePhotoshop, resolution, bytes);
}

int32_t tiffBytes(VKData *data, bool headerRead, int32_t colorMode,
                  const VKImageResolution *resolution, std::vector<uint8_t> *bytes) {
  if (!headerRead || colorMode != kVKTIFFModeLab) {
    if (VKEncodeDecodedImageData(data, kVKImageTypeTIFF, resolution, bytes) == 0) return 0;
  }
  if (VKRef<VKData> bitmap = decodedBitmap(data)) return copiedBytes(bitmap.get(), bytes);
  return encodedBytes(data, kVKImageTypeTIFF, resolution, bytes);
}

// The name a PDF's title takes: the file's own name.
std::string fileNameOf(const VKFilePath *path) {
  return std::filesystem::path(path->UTF8String()).filename().string();
}

// EPS output when the EPS writer cannot make it: the data in its own format.
int32_t ownFormatBytes(const VKFilePath *path, VKData *data, uint32_t format,
                       const VKImageResolution *resolution, std::vector<uint8_t> *bytes) {
  switch (format) {
    case kVKImageTypeTIFF:
    case kVKImageTypeJPEG:
    case kVKImageTypePNG:
    case kVKImageTypeBMP:
      return encodedBytes(data, format, resolution, bytes);
    case kVKImageTypeGIF:
      return encodedBytes(data, format, nullptr, bytes);
    case kVKImageTypePDF:
      return statusOf(VKEncodeImageAsPDF(data, fileNameOf(path), bytes));
    case kVKImageTypePhotoshop:
      return photoshopBytes(data, resolution, bytes);
    default:
      return kStatusNotWritten;
  }
}

// Data already in the target format is written as it is; other data is
// converted by the image file writers.
int32_t convertedBytes(VKData *data, uint32_t format, uint32_t target,
                       const VKImageResolution *resolution, std::vector<uint8_t> *bytes) {
  if (format == target) return copiedBytes(data, bytes);
  return encodedBytes(data, target, resolution, bytes);
}

// True when VKWriteImageFileAs writes the data's own bytes for the target.
bool writtenAsItIs(uint32_t format, uint32_t targetFormat) {
  switch (targetFormat) {
    case kVKImageTypePhotoshop:
    case kVKImageTypeTIFF:
      return false;
    case kVKImageTypeBMP:
    case kVKImageTypeJPEG:
    case kVKImageTypePNG:
    case kVKImageTypeGIF:
    case kVKImageTypePDF:
    case kVKImageTypeEPS:
      return format == targetFormat;
    default:
      return true;
  }
}

// The header facts VKWriteImageFileAs reads before it writes.
struct HeaderFacts {
  bool read = false;
  int32_t colorMode = 0;
  VKImageResolution resolution;
  const VKImageResolution *known() const { return read ? &resolution : nullptr; }
};

HeaderFacts headerFacts(const VKData *data) {
  HeaderFacts facts;
  VKImageInfo header;
  facts.read = VKReadTIFFHeaderInfo(data, &header) == 0;
  facts.colorMode = header.colorMode;
  facts.resolution.horizontal = header.horizontalResolution;
  facts.resolution.vertical = header.verticalResolution;
  return facts;
}

bool encodeInto(VKPreparedImageFile *prepared, VKData *data, uint32_t format,
                const VKImageResolution *resolution) {
  if (VKEncodeImageData(data, format, resolution, &prepared->bytes) != 0) return false;
  prepared->status = 0;
  return true;
}

// tiffBytes's steps, with the plain TIFF's own route: a step that failed there
// fails here the same way.
VKPreparedImageFile prepareTIFF(VKData *data, const HeaderFacts &facts) {
  VKPreparedImageFile prepared;
  const bool encodesFirst = !facts.read || facts.colorMode != kVKTIFFModeLab;
  if (encodesFirst && encodeInto(&prepared, data, kVKImageTypeTIFF, facts.known())) {
    return prepared;
  }
  if (VKRef<VKData> bitmap = decodedBitmap(data)) {
    prepared.bytes.assign(bitmap->bytes(), bitmap->bytes() + bitmap->length());
    prepared.status = 0;
    return prepared;
  }
  if (!encodesFirst) encodeInto(&prepared, data, kVKImageTypeTIFF, facts.known());
  if (prepared.status != 0) prepared.bytes.clear();
  return prepared;
}

}  // namespace

VKRecognizedImageFormat VKRecognizeImageData(const VKData *data) {
  if (data == nullptr || data->bytes() == nullptr || data->length() < 4) return {};
  switch (VKImageSignatureOf(data->bytes(), data->length())) {
    case VKImageSignature::tiff:
      return {kVKImageTypeTIFF, ".tif"};
    case VKImageSignature::jpeg:
      return {kVKImageTypeJPEG, ".jpg"};
    case VKImageSignature::png:
      return {kVKImageTypePNG, ".png"};
    case VKImageSignature::gif:
      return {kVKImageTypeGIF, ".gif"};
    case VKImageSignature::bmp:
      return {kVKImageTypeBMP, ".bmp"};
    case VKImageSignature::pdf:
      return {kVKImageTypePDF, ".pdf"};
    case VKImageSignature::eps:
      return {kVKImageTypeEPS, ".eps"};
    case VKImageSignature::photoshop:
      return {kVKImageTypePhotoshop, ".psd"};
    case VKImageSignature::none:
      break;
  }
  // The formats only the extraction tells apart: Windows metafiles, PICT
  // (a zero word where a file's 512-byte header starts) and PC Paintbrush.
  switch (VKMetafileKindOf(data->bytes(), data->length())) {
    case VKMetafileKind::wmf:
      return {kVKImageTypeWMF, ".wmf"};
    case VKMetafileKind::emf:
      return {kVKImageTypeEMF, ".emf"};
    case VKMetafileKind::none:
      break;
  }
  const uint32_t word = VKLoadBE32(data->bytes());
  if (word == 0) return {kVKImageTypePICT, ".pct"};
  if (word == 0x0A050108) return {kVKImageTypePCX, ".pcx"};
  return {};
}

const char *VKExtensionForImageType(uint32_t type) {
  switch (type) {
    case kVKImageTypePhotoshop:
      return ".psd";
    case kVKImageTypeEPS:
      return ".eps";
    case kVKImageTypeGIF:
      return ".gif";
    case kVKImageTypeJPEG:
      return ".jpg";
    case kVKImageTypePDF:
      return ".pdf";
    case kVKImageTypePNG:
      return ".png";
    case kVKImageTypeBMP:
      return ".bmp";
    case kVKImageTypeWMF:
      return ".wmf";
    case kVKImageTypeEMF:
      return ".emf";
    default:
      return ".tif";
  }
}

void VKResetExtractedImageCounter() { extractedImageCounter = 0; }

int32_t VKCreateImageFile(const char *path, const uint8_t *bytes, size_t size) {
  if (path == nullptr || (bytes == nullptr && size > 0)) return kStatusNotWritten;
  const int error = ardix::platform::WriteNewFile(path, bytes, size);
  if (error == 0) return 0;
  return error == EEXIST ? kVKImageFileNameTaken : kStatusNotWritten;
}

int32_t VKWriteImageFileAs(VKFilePath *path, VKData *data, uint32_t targetFormat, int32_t) {
  if (path == nullptr || data == nullptr || data->length() <= 0) return kStatusNotWritten;
  const uint32_t format = VKRecognizeImageData(data).type;
  if (writtenAsItIs(format, targetFormat)) return writeBytesUnchanged(path, data);
  if (path->UTF8String() == nullptr) return kStatusNotWritten;
  // The name is taken first, so that nothing is made for a name found
  // taken; the bytes are then made in memory and written through the
  // descriptor of that creation, never by opening the name again (which
  // would follow whatever was put under it meanwhile).
  ardix::platform::NewFile file;
  if (const int created = ardix::platform::CreateNewFile(path->UTF8String(), &file); created != 0) {
    return created == EEXIST ? kVKImageFileNameTaken : kStatusNotWritten;
  }
  const HeaderFacts facts = headerFacts(data);
  const VKImageResolution *knownResolution = facts.known();

  std::vector<uint8_t> bytes;
  const int32_t status = [&]() -> int32_t {
    switch (targetFormat) {
      case kVKImageTypePhotoshop:
        return photoshopBytes(data, knownResolution, &bytes);
      case kVKImageTypeBMP:
      case kVKImageTypeJPEG:
      case kVKImageTypePNG:
        return convertedBytes(data, format, targetFormat, knownResolution, &bytes);
      case kVKImageTypeGIF:
        return convertedBytes(data, format, targetFormat, nullptr, &bytes);
      case kVKImageTypePDF:
        return statusOf(VKEncodeImageAsPDF(data, fileNameOf(path), &bytes));
      case kVKImageTypeEPS:
        if (VKEncodeImageAsEPS(path, data, &bytes) == 0) return 0;
        return ownFormatBytes(path, data, format, knownResolution, &bytes);
      case kVKImageTypeTIFF:
        return tiffBytes(data, facts.read, facts.colorMode, knownResolution, &bytes);
      default:
        return copiedBytes(data, &bytes);
    }
  }();
  // A file that could not be made or written in full leaves nothing under
  // the name it took.
  if (status != 0) return status;
  file.write(bytes.data(), bytes.size());
  return file.finish() == 0 ? 0 : kStatusNotWritten;
}

bool VKImageFileIsEncoded(const VKData *data, uint32_t targetFormat) {
  if (data == nullptr || data->bytes() == nullptr || data->length() <= 0) return false;
  switch (targetFormat) {
    case kVKImageTypeTIFF:
      return true;
    case kVKImageTypeBMP:
    case kVKImageTypeJPEG:
    case kVKImageTypePNG:
    case kVKImageTypeGIF:
      return VKRecognizeImageData(data).type != targetFormat;
    default:
      return false;
  }
}

VKPreparedImageFile VKPrepareImageFileAs(VKData *data, uint32_t targetFormat) {
  if (!VKImageFileIsEncoded(data, targetFormat)) return {};
  const HeaderFacts facts = headerFacts(data);
  if (targetFormat == kVKImageTypeTIFF) return prepareTIFF(data, facts);
  VKPreparedImageFile prepared;
  encodeInto(&prepared, data, targetFormat,
             targetFormat == kVKImageTypeGIF ? nullptr : facts.known());
  return prepared;
}

VKPreparedImageFile VKPrepareOwnedImageFileAs(VKRef<VKData> data, uint32_t targetFormat) {
  if (!VKImageFileIsEncoded(data.get(), targetFormat)) return {};
  const HeaderFacts facts = headerFacts(data.get());
  if (targetFormat == kVKImageTypeTIFF && facts.read && facts.colorMode == kVKTIFFModeLab) {
    return VKPrepareImageFileAs(data.get(), targetFormat);
  }
  VKPreparedImageFile prepared;
  // A plain TIFF is encoded from its own rows: the input stays until the
  // file is made, in place of a decoded image larger than it.
  if (targetFormat == kVKImageTypeTIFF) {
    if (std::optional<int32_t> status =
            VKEncodePlainTIFFAsTIFF(data.get(), facts.known(), &prepared.bytes)) {
      prepared.status = *status == 0 ? 0 : kVKImageFileNeedsData;
      if (prepared.status != 0) prepared.bytes.clear();
      return prepared;
    }
  }
  std::optional<ardix::platform::BitmapImage> image =
      ardix::platform::DecodeImage(data->bytes(), static_cast<size_t>(data->length()));
  data = VKRef<VKData>();
  prepared.status = kVKImageFileNeedsData;
  if (image && VKEncodeBitmapImage(*image, targetFormat,
                                   targetFormat == kVKImageTypeGIF ? nullptr : facts.known(),
                                   &prepared.bytes) == 0) {
    prepared.status = 0;
  } else {
    prepared.bytes.clear();
  }
  return prepared;
}

uint32_t VKExtractionTarget(const VKData *data, uint32_t targetFormat) {
  if (targetFormat != 0 && VKRecognizeImageData(data).type == kVKImageTypePDF) {
    targetFormat = kVKImageTypePDF;
  }
  return targetFormat == kVKImageTypeSVG ? 0 : targetFormat;
}

namespace {

// Writes a file under the first free name in the folder (from name) with
// write, which creates it exclusively: a name another program took after it
// was found free is passed by for the next one. The status of the write;
// *path stays null when no name is left.
template <typename Write>
int32_t writeAtFreeName(const VKFilePath *folder, const std::string &name,
                        VKImageFileSession *session, std::string *chosen, VKRef<VKFilePath> *path,
                        Write write) {
  for (int attempt = 1;; ++attempt) {
    *path = freeFilePath(folder, name, session, chosen, &attempt);
    if (!*path) return kStatusNoInput;
    const int32_t status = write(path->get());
    if (status != kVKImageFileNameTaken) return status;
    if (session != nullptr && folder->UTF8String() != nullptr)
      session->noteNameTaken(folder->UTF8String(), *chosen);
  }
}

// Extraction of input; its bytes are read whole only where the file needs
// them.
int32_t extractImage(VKString *name, VKLinkFileInfo *link, VKImageInput *input,
                     VKFilePath *destination, VKUniStr1024 *reportedPath, uint32_t targetFormat,
                     int32_t reserved, bool namedFolderMode, bool extractedFlag, bool formatKept,
                     bool placeholderOnFailure, VKImageFileSession *session) {
  if (destination == nullptr || destination->UTF8String() == nullptr) {
    return kStatusNoInput;
  }
  const VKData *head = input->head();
  const VKRecognizedImageFormat format = VKRecognizeImageData(head);
  if (formatKept || (link != nullptr && link->record.StoredState == kVKStoredStateEmbedded)) {
    targetFormat = 0;
  }
  if (link != nullptr) link->record.StoredState = kVKStoredStateNormal;
  targetFormat = VKExtractionTarget(head, targetFormat);

  const std::string fileName = plannedFileName(name, link, format, targetFormat);
  VKRef<VKFilePath> folder = chooseFolder(destination, namedFolderMode, extractedFlag);
  if (!ensureFolder(folder.get(), session)) return kStatusNoFolder;
  std::string chosenName;
  VKRef<VKFilePath> path;
  int32_t status =
      writeAtFreeName(folder.get(), fileName, session, &chosenName, &path, [&](VKFilePath *at) {
        return session != nullptr ? session->writeImageFile(at, input, targetFormat)
                                  : VKWriteImageFileAs(at, input->whole(), targetFormat, reserved);
      });
  if (!path) return kStatusNoInput;
  if (status != 0) {
    // The path named nothing before this write: what it left is removed.
    path->removeFile();
    // Whatever made the write fail may have changed the folder too: the
    // session looks at it again from here on.
    if (session != nullptr) session->forgetFolder(folder->UTF8String());
    VKImageInfo header;
    VKData *data = placeholderOnFailure ? input->whole() : nullptr;
    if (data == nullptr || !VKReadRasterHeaderInfo(data, &header, format.type)) return status;
    VKUniStr1024 label;
    VKUTF8ToUniStr(fileName.c_str(), &label);
    VKRef<VKData> placeholder =
        VKRef<VKData>::adopt(VKMakePlaceholderImage(header.pixelWidth, header.pixelHeight, &label));
    if (!placeholder) return status;
    VKRef<VKFilePath> placeholderPath;
    const int32_t placed = writeAtFreeName(
        folder.get(), placeholderFileName(fileName), session, &chosenName, &placeholderPath,
        [&](VKFilePath *at) { return writeBytesUnchanged(at, placeholder.get()); });
    if (!placeholderPath) return status;
    path = placeholderPath;
    status = placed;
    if (status != 0) {
      path->removeFile();
      return status;
    }
  }
  if (session != nullptr) session->noteFileMade(folder->UTF8String(), chosenName);
  if (reportedPath != nullptr) VKUTF8ToUniStr(path->UTF8String(), reportedPath);
  return 0;
}

}  // namespace

int32_t VKExtractDocumentImages(VKString *name, VKLinkFileInfo *link, VKData *data,
                                VKFilePath *destination, VKUniStr1024 *reportedPath,
                                uint32_t targetFormat, int32_t reserved, bool namedFolderMode,
                                bool extractedFlag, bool formatKept, bool placeholderOnFailure) {
  if (data == nullptr) return kStatusNoInput;
  VKImageInput input(data, nullptr);
  return extractImage(name, link, &input, destination, reportedPath, targetFormat, reserved,
                      namedFolderMode, extractedFlag, formatKept, placeholderOnFailure, nullptr);
}

int32_t VKExtractDocumentImages(VKString *name, VKLinkFileInfo *link, VKImageInput *input,
                                VKFilePath *destination, VKUniStr1024 *reportedPath,
                                uint32_t targetFormat, bool namedFolderMode, bool extractedFlag,
                                bool formatKept, bool placeholderOnFailure,
                                VKImageFileSession *session) {
  if (input == nullptr || input->empty()) return kStatusNoInput;
  return extractImage(name, link, input, destination, reportedPath, targetFormat, 0,
                      namedFolderMode, extractedFlag, formatKept, placeholderOnFailure, session);
}
