#pragma once

// Turning an image XObject into an image file: every image is decoded and
// written as an uncompressed TIFF (soft mask as alpha, ICC profile and
// clipping path embedded when wanted), named after the image or with a
// generated name, or replaced by a placeholder picture of the same size.

#include <cstdint>
#include <memory>
#include <vector>

class VKImageBytesFill;
struct VKPDFContext;
struct VKPDFImageRowsDeferral;
struct VKPDFPageObject;
struct VKPDFXObject;

// True for a one-bit DeviceGray image without mask, spot colour or tint
// transform: its file is bilevel, as a stencil's is.
bool VKPDFIsBilevelGrayImage(const VKPDFXObject *xobject);

// True when the image may be one whose file holds just the pixels its
// stream decodes to as a JPEG file (VKPDFExtractImage's jpegBytes), as far
// as its record tells before extraction.
bool VKPDFImageMayBePlainJPEG(const VKPDFXObject *xobject);

// Page-object flag of an image whose file has an alpha sample.
constexpr uint32_t kVKPDFObjectFlagImageAlpha = 1u << 18;

// Bytes of the buffer VKPDFMakeImageFileName writes into.
constexpr int32_t kVKPDFImageFileNameBytes = 1024;

// Fills the output record of the page object's XObject copy: the TIFF file's
// bytes, its name, pixel size and resolution. 0; -2 when reading was
// cancelled. With deferredRows, the rows of an image whose stream can be
// decoded away from the context are left to a job given there: the file's
// image area holds them only once that job has run, which must happen
// before anything reads the file's bytes. This is the image-file
// extraction step of the converters (VKPDFExtractImageFile). With
// jpegBytes, an image whose file holds just the pixels its stream decodes
// to as a JPEG file (one DCT filter, 8-bit grey or RGB samples kept as they
// are) gives that stream's bytes there, so that it can be drawn from them
// at a smaller size; it is left empty for any other image.
int32_t VKPDFExtractImage(VKPDFContext *context, VKPDFPageObject *object,
                          std::unique_ptr<VKImageBytesFill> *deferredRows = nullptr,
                          std::vector<uint8_t> *jpegBytes = nullptr);
// The decoding and TIFF assembly step of VKPDFExtractImage; the image's
// stream must be open unless it has samples in memory. 0 or -2. With a
// deferral, the rows may be left to its job (VKPDFWriteImageSamples), which
// then also merges the image's soft mask into them.
int32_t VKPDFConvertImageToTIFF(VKPDFContext *context, VKPDFPageObject *object,
                                VKPDFImageRowsDeferral *deferral = nullptr);
// Names the image and replaces its file data by a placeholder picture of its
// size in points. Always 1. The placeholder picture step
// (VKPDFImagePlaceholder).
int32_t VKPDFMakeImagePlaceholder(VKPDFContext *context, VKPDFPageObject *object);
// Writes a generated image name ("Image03-p02.tif") into buffer
// (kVKPDFImageFileNameBytes bytes); counts the context's image names.
void VKPDFMakeImageFileName(VKPDFContext *context, char *buffer, const char *extension, bool jbig2,
                            bool ocr);
