#pragma once

// Reading an image's samples row by row: from the first sample buffer the
// record holds (inline samples, samples decoded in advance, JPX or JBIG2
// output) or else from the open image stream, with the PNG or TIFF
// predictor of its decode parameters undone.

#include <cstdint>

struct VKPDFContext;
struct VKPDFXObject;

// True when the record holds its samples in a buffer (inline samples,
// samples decoded in advance, JPX or JBIG2 output) instead of reading them
// from the open stream.
bool VKPDFImageHasSampleBuffer(const VKPDFXObject *xobject);

// The output takes the image's size; the window becomes the whole image.
void VKPDFResetImageWindow(VKPDFContext *context, VKPDFXObject *xobject);

// Components per pixel in the source rows: the colourants of a DeviceN
// image converted through its tint transform, else the image's.
int32_t VKPDFImageSourceComponents(const VKPDFXObject *xobject);

// The sample at index (counted in samples from the row's start) of a row
// of samples of bits each (1, 2, 4, 8, or 16 stored big-endian).
uint32_t VKPDFImageSampleAt(const uint8_t *row, int64_t index, int32_t bits);

// The next source byte; 0 once the source has ended or reading stopped.
uint8_t VKPDFNextImageByte(VKPDFContext *context, VKPDFXObject *xobject);
// Sets up the row buffers and the predictor state for the output width.
// 0, or kVKStatusMemoryFull when the sizes are invalid or too large or the
// buffers cannot be made (nothing is then held).
int32_t VKPDFStartImageRows(VKPDFContext *context, VKPDFXObject *xobject);
// Reads the next row into the output's row buffer, predictors undone;
// missing bytes read as 0.
void VKPDFReadImageRow(VKPDFContext *context, VKPDFXObject *xobject);
// Releases the row buffers.
void VKPDFEndImageRows(VKPDFXObject *xobject);

// What reading rows needs of an image once VKPDFStartImageRows has set
// them up, copied so that rows can be read away from the image's record.
struct VKPDFImageRowLayout {
  int32_t width = 0;
  int32_t rowBytes = 0;
  // 0, 2 (TIFF) or a PNG predictor (10 and up).
  int32_t predictor = 0;
  int32_t predictorBits = 8;
  int32_t predictorColors = 1;
  int32_t predictorRowBytes = 0;
  int32_t bytesPerPixel = 1;
};
// The layout VKPDFStartImageRows set up for the image.
VKPDFImageRowLayout VKPDFImageRowLayoutOf(const VKPDFXObject *xobject);
// Bytes of each of the two row buffers a layout reads into.
int64_t VKPDFImageRowBufferBytes(const VKPDFImageRowLayout &layout);
// Where a row's bytes come from: fills count bytes, 0 past the data's end.
using VKPDFImageByteReader = void (*)(void *source, uint8_t *destination, int64_t count);
// Reads the next row of the layout into row (previous takes the row before
// it, for the predictors) and undoes its predictor.
void VKPDFReadLaidOutRow(const VKPDFImageRowLayout &layout, uint8_t *row, uint8_t *previous,
                         VKPDFImageByteReader read, void *source);
// Bytes reading the first rows rows of a layout takes from its source.
int64_t VKPDFImageRowsSourceBytes(const VKPDFImageRowLayout &layout, int64_t rows);
