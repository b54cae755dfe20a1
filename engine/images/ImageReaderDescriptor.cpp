/*
 * Recognizes image files by their first bytes and describes to the engine how to read them. A
 * probe answers for one signature; where several document types share it, a second function picks
 * the type from the path's ending. The descriptor's make function creates an ImageDocReader for
 * that type, and afterRead builds the page once the source is loaded.
 */
#include "engine/images/ImageReaderDescriptor.h"

#include <string>

#include "engine/images/ImageDocReader.h"
#include "engine/images/VKSingleImageDocument.h"
#include "engine/model/VKDocument.h"

namespace {

// The builder of a TIFF file's Photoshop layers, given with the descriptor:
// the Photoshop reader stands above the image services.
VKTIFFLayerReader gTIFFLayers = nullptr;

// Zero means a match, so a probe's result must not be tested as a boolean.
int32_t answer(bool matches) { return matches ? 0 : -1; }

bool endsWith(const std::string &text, const char *suffix) {
  const std::string tail(suffix);
  // The length test has to come first: for a text shorter than the suffix the subtraction would
  // wrap round and compare would throw.
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// JPEG data: the name tells the JPEG variants apart.
uint32_t jpegTypeForName(const std::string &lowerPath) {
  // The endings are compared with their case, so the path must already be in lower case. Any other
  // ending, or none, leaves plain JPEG.
  if (endsWith(lowerPath, ".jp2")) return kVKDocumentTypeJPEG2000;
  if (endsWith(lowerPath, ".jpf")) return kVKDocumentTypeJPEG2000Codestream;
  if (endsWith(lowerPath, ".jps")) return kVKDocumentTypeStereoscopicJPEG;
  if (endsWith(lowerPath, ".mpo")) return kVKDocumentTypeMultiPictureJPEG;
  return kVKDocumentTypeJPEG;
}

// JPEG 2000 data: the name tells a JPX file (".jpf") from the others.
uint32_t jpeg2000TypeForName(const std::string &lowerPath) {
  return endsWith(lowerPath, ".jpf") ? kVKDocumentTypeJPEG2000Codestream : kVKDocumentTypeJPEG2000;
}

}  // namespace

int32_t VKRecognizeTIFF(VKInputStream *stream, int32_t) {
  // The same number follows the byte order mark in both forms, stored in the order that the mark
  // announces.
  static const uint8_t kIntel[] = {0x49, 0x49, 0x2A, 0x00};
  static const uint8_t kMotorola[] = {0x4D, 0x4D, 0x00, 0x2A};
  return answer(VKStreamStartsWith(stream, kIntel, 4) || VKStreamStartsWith(stream, kMotorola, 4));
}

int32_t VKRecognizePNG(VKInputStream *stream, int32_t) {
  // Only the first four of the eight bytes in a PNG signature are compared.
  static const uint8_t kSignature[] = {0x89, 0x50, 0x4E, 0x47};
  return answer(VKStreamStartsWith(stream, kSignature, 4));
}

int32_t VKRecognizeJPEG(VKInputStream *stream, int32_t) {
  static const uint8_t kSignature[] = {0xFF, 0xD8};
  return answer(VKStreamStartsWith(stream, kSignature, 2));
}

int32_t VKRecognizeJPEG2000(VKInputStream *stream, int32_t) {
  static const uint8_t kSignatureBox[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20};
  static const uint8_t kCodestream[] = {0xFF, 0x4F, 0xFF, 0x51};
  return answer(VKStreamStartsWith(stream, kSignatureBox, 8) ||
                VKStreamStartsWith(stream, kCodestream, 4));
}

int32_t VKRecognizeGIF(VKInputStream *stream, int32_t) {
  // Stopping before the version digits accepts both GIF87a and GIF89a.
  return answer(VKStreamStartsWith(stream, "GIF", 3));
}

int32_t VKRecognizeBMP(VKInputStream *stream, int32_t) {
  return answer(VKStreamStartsWith(stream, "BM", 2));
}

const VKReaderDescriptor &VKImageReaderDescriptor(VKTIFFLayerReader tiffLayers) {
  // Set on every call, while the static descriptor below is built only on the first. afterRead
  // looks the variable up when it runs, so the latest builder given is the one used.
  gTIFFLayers = tiffLayers;
  static const VKReaderDescriptor descriptor{
      .name = "images",
      .documentTypes = {kVKDocumentTypeTIFF, kVKDocumentTypeJPEG, kVKDocumentTypeJPEG2000,
                        kVKDocumentTypeJPEG2000Codestream, kVKDocumentTypeStereoscopicJPEG,
                        kVKDocumentTypeMultiPictureJPEG, kVKDocumentTypePNG, kVKDocumentTypeGIF,
                        kVKDocumentTypeBMP},
      .probes = {{kVKDocumentTypeTIFF, &VKRecognizeTIFF},
                 {kVKDocumentTypeJPEG, &VKRecognizeJPEG, &jpegTypeForName},
                 {kVKDocumentTypeJPEG2000, &VKRecognizeJPEG2000, &jpeg2000TypeForName},
                 {kVKDocumentTypePNG, &VKRecognizePNG},
                 {kVKDocumentTypeGIF, &VKRecognizeGIF},
                 {kVKDocumentTypeBMP, &VKRecognizeBMP}},
      .make = [](const VKReaderArguments &arguments) -> vkReader::VKDocument * {
        return vkReader::ImageDocReader::create(arguments.path, arguments.settings,
                                                arguments.documentType);
      },
      // The page showing the image is built from the loaded source.
      .afterRead = [](vkReader::VKDocument *document, const VKAfterReadContext &context)
          -> int64_t { return VKReadSingleImageDocument(document, context.stream, gTIFFLayers); },
  };
  return descriptor;
}
