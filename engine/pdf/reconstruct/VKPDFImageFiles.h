#pragma once

// The image file of one image object: a placeholder, a file made before for
// the same image, or a fresh extraction; and the search for a linked image
// file that moved with its document.

#include <cstdint>
#include <memory>
#include <vector>

class VKImageBytesFill;
struct VKFileRef;
struct VKPDFContext;
struct VKPDFImageOutput;
struct VKPDFPageObject;

// Gives the image object its image file in extraction, its XObject's output
// record: a placeholder when the image stands for an external file, the
// file made before for the same image at the same resolution, or a fresh
// extraction (a placeholder when that fails other than by cancelling).
// With deferredRows, a fresh extraction may leave its rows to a job given
// there (VKPDFExtractImage); with jpegBytes, a fresh extraction gives
// there the JPEG stream its file's pixels decode from (empty otherwise).
void VKPDFExtractObjectImage(VKPDFContext *context, VKPDFPageObject *object,
                             VKPDFImageOutput *extraction,
                             std::unique_ptr<VKImageBytesFill> *deferredRows = nullptr,
                             std::vector<uint8_t> *jpegBytes = nullptr);
// The image file test (VKPDFImageFileAvailable): 1 when the file exists; a
// missing file found beside the document (or in the folder above it or a
// folder within it) rewrites the path and gives 1; else 0. Only absolute
// paths are looked for where they point.
int32_t VKPDFLocateImageFile(VKPDFContext *context, VKFileRef *file);

// The import settings that decide what becomes of an image's extracted file
// once its picture is linked; a PDF import works with the defaults.
struct VKPDFExtractedFileSettings {
  bool extractLinkedImages = false;
  bool keepExtractedCopies = true;
  bool keepExtractedImages = true;
};

// What becomes of the extracted file: deleted at once, or entered in the
// extracted-image cache with its delete-later flag.
struct VKPDFExtractedFileFate {
  bool deleteNow = false;
  bool remember = false;
  int32_t deleteLater = 0;
};

// The fate of an image's extracted file. linkedToOwnFile: the picture is
// linked to the file the PDF names; hasImageFilePath: the PDF names one;
// samePath: the extracted file is that file; temporary: the reading made
// the extracted file and may remove it. A file the reading did not make is
// never deleted, at once or later.
VKPDFExtractedFileFate VKPDFExtractedFileFateFor(const VKPDFExtractedFileSettings &settings,
                                                 bool linkedToOwnFile, bool hasImageFilePath,
                                                 bool samePath, bool temporary, bool hasFrame);
