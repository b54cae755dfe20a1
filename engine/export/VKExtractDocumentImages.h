#pragma once

// Writes the data of one placed image to a file of its own: the images the
// IDML writer saves beside a package for relinking, the low-resolution
// previews of the document readers and the image-box extract command. The
// file's name comes from the image's name (its last path component only) or
// from a running number, its format from the data's first bytes or from a
// requested type. A file that exists already is never replaced: the new
// file takes the next free name "name-2.ext", "name-3.ext", ...

#include <cstdint>
#include <vector>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKUniStr.h"

class VKData;
class VKFilePath;
class VKImageFileSession;
class VKImageInput;
class VKLinkFileInfo;
class VKString;

// Image type codes beside those of the image file writers.
constexpr uint32_t kVKImageTypePDF = 0x50444620;     // 'PDF '
constexpr uint32_t kVKImageTypeEPS = 0x45505346;     // 'EPSF'
constexpr uint32_t kVKImageTypePICT = 0x50494354;    // 'PICT'
constexpr uint32_t kVKImageTypePCX = 0x50435800;     // "PCX" and a zero byte
constexpr uint32_t kVKImageTypeDotsCT = 0x2E2E4354;  // two dots and "CT"
constexpr uint32_t kVKImageTypeWMF = 0x574D4600;     // "WMF" and a zero byte
constexpr uint32_t kVKImageTypeEMF = 0x454D4600;     // "EMF" and a zero byte

// The folders the images go to.
constexpr const char *kVKExtractedImagesFolder = "Extracted Images";
constexpr const char *kVKLowResPreviewsFolder = "Lo-Res Previews";

// The link state values the extraction reads and sets.
constexpr int32_t kVKStoredStateEmbedded = 3;
constexpr int32_t kVKStoredStateNormal = 4;

// The format of image data by its first four bytes, with the extension of
// that format (".tif", ".jpg", ...); Windows metafiles by their header
// (".wmf", and ".emf" when the first 44 bytes are there). Type 0 and a null
// extension when the bytes are none of the known signatures or fewer than
// four.
struct VKRecognizedImageFormat {
  uint32_t type = 0;
  const char *extension = nullptr;
};
VKRecognizedImageFormat VKRecognizeImageData(const VKData *data);

// The extension of a requested format: ".psd", ".eps", ".gif", ".jpg",
// ".pdf", ".png", ".bmp", ".wmf" and ".emf" for the metafiles (written as
// they are), and ".tif" for every other code.
const char *VKExtensionForImageType(uint32_t type);

// Starts the running number of unnamed images again at 0 ("Image01" next).
// Each thread keeps its own number: a conversion names its images on the
// thread it runs on.
void VKResetExtractedImageCounter();

// Writes data into a file named after name (a path, a "file:" URL or a
// cloud-library asset URL; null or empty for a generated name) in the
// folder chosen by destination and the two folder flags: with
// namedFolderMode the folder "Extracted Images" (extractedFlag) or
// "Lo-Res Previews" inside destination, else destination's parent folder or
// its "Extracted Images". A non-zero targetFormat converts the data unless
// formatKept is set or the link is embedded; the link's stored state becomes
// Normal. The written file's path goes into reportedPath when given. With
// placeholderOnFailure a failed write is replaced by a grey TIFF of the
// image's size. 0 written; -1 without data or destination or when no free
// name is found; -3 when a folder cannot be made; -7 when the data cannot be
// written (a partly written file is removed).
int32_t VKExtractDocumentImages(VKString *name, VKLinkFileInfo *link, VKData *data,
                                VKFilePath *destination, VKUniStr1024 *reportedPath,
                                uint32_t targetFormat, int32_t reserved, bool namedFolderMode,
                                bool extractedFlag, bool formatKept, bool placeholderOnFailure);

// The same for a picture whose bytes input reads where they are needed,
// through the package writer's session: the file's bytes come from the
// session's work (the same bytes, made once for equal input), and with a
// file made ahead only the input's first few bytes are read.
int32_t VKExtractDocumentImages(VKString *name, VKLinkFileInfo *link, VKImageInput *input,
                                VKFilePath *destination, VKUniStr1024 *reportedPath,
                                uint32_t targetFormat, bool namedFolderMode, bool extractedFlag,
                                bool formatKept, bool placeholderOnFailure,
                                VKImageFileSession *session);

// The format extraction writes data in when targetFormat is asked for (after
// a kept format or an embedded link made it 0): PDF data stays PDF, SVG is
// written as it is.
uint32_t VKExtractionTarget(const VKData *data, uint32_t targetFormat);

// Writes data to path in the target format (0 keeps the data's own bytes).
// 0 written; -7 for empty data or when the file cannot be written. The file
// is only ever created, never replacing what has the name (a file another
// program put there after the name was chosen, a symbolic link): then
// nothing is written and kVKImageFileNameTaken comes back.
int32_t VKWriteImageFileAs(VKFilePath *path, VKData *data, uint32_t targetFormat, int32_t reserved);
constexpr int32_t kVKImageFileNameTaken = 2;

// Creates the file at path exclusively with the bytes, in one unbuffered
// write: 0, kVKImageFileNameTaken when an item has the name, -7 when it
// cannot be written (nothing is left then).
int32_t VKCreateImageFile(const char *path, const uint8_t *bytes, size_t size);

// True when VKWriteImageFileAs decodes and encodes data for the target (TIFF
// always; JPEG, PNG, BMP and GIF from another format) and the file's bytes
// do not depend on its name: the work worth doing once per distinct input.
bool VKImageFileIsEncoded(const VKData *data, uint32_t targetFormat);

// The file VKWriteImageFileAs would write for such a target, made in memory:
// status 0 with the file's bytes, or its status (-7) when it would write
// nothing. Safe on several threads at once for different data.
struct VKPreparedImageFile {
  int32_t status = -7;
  std::vector<uint8_t> bytes;
};
VKPreparedImageFile VKPrepareImageFileAs(VKData *data, uint32_t targetFormat);
// The same for data the caller holds the only reference to: it is let go
// as soon as it is decoded, so that only the image and its file are held
// while encoding. Status kVKImageFileNeedsData where the file needs the
// data again (a failed decoder or encoder, a Lab TIFF): the caller then
// prepares it from a copy of its own.
constexpr int32_t kVKImageFileNeedsData = 1;
VKPreparedImageFile VKPrepareOwnedImageFileAs(VKRef<VKData> data, uint32_t targetFormat);
