#include "engine/pdf/content/objects/VKPDFImageRows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/file/codecs/VKPDFImageLimits.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"

namespace {

// PNG filter types of a predictor row.
constexpr int32_t kFilterNone = 0;
constexpr int32_t kFilterSub = 1;
constexpr int32_t kFilterUp = 2;
constexpr int32_t kFilterAverage = 3;
constexpr int32_t kFilterPaeth = 4;
constexpr uint16_t kFieldMask4 = 0x0F;

constexpr int32_t kTIFFPredictor = 2;
constexpr int32_t kFirstPNGPredictor = 10;

// The first sample buffer the record holds, or null when the samples come
// from the open stream.
const VKData *sampleBuffer(const VKPDFXObject *xobject) {
  for (const VKData *buffer : {xobject->inlineSamples, xobject->decodedSamples, xobject->jpxSamples,
                               xobject->jbig2Samples}) {
    if (buffer != nullptr) return buffer;
  }
  return nullptr;
}

int32_t predictorOf(const VKPDFXObject *xobject) {
  return (xobject->output.flags >> kVKPDFImageOutputPredictorShift) & kFieldMask4;
}

bool validBits(int32_t bits) {
  return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
}

// Bytes of a row of width pixels of components samples of bits each;
// -1 when that is not a sane size.
int64_t rowBytesFor(int64_t width, int64_t components, int64_t bits) {
  if (width < 1 || components < 1 || components > kVKPDFMaxImageSamples) return -1;
  if (width * components > kVKPDFMaxImageSamples) return -1;
  return (width * components * bits + 7) / 8;
}

// Reads count source bytes into destination.
void readBytes(VKPDFContext *context, VKPDFXObject *xobject, uint8_t *destination, int64_t count) {
  const VKData *buffer = sampleBuffer(xobject);
  VKPDFImageOutput &output = xobject->output;
  if (buffer != nullptr && context->cancelFlag == 0 && context->errorCode == 0) {
    const int64_t length = std::min<int64_t>(buffer->length(), xobject->decodedLength);
    const int64_t available = std::clamp<int64_t>(length - output.sampleIndex, 0, count);
    if (available > 0) memcpy(destination, buffer->bytes() + output.sampleIndex, available);
    memset(destination + available, 0, static_cast<size_t>(count - available));
    output.sampleIndex += count;
    return;
  }
  // As VKPDFNextImageByte byte by byte, with the window's bytes copied in
  // runs.
  int64_t index = 0;
  while (index < count) {
    if (context->cancelFlag != 0 || context->errorCode != 0) {
      memset(destination + index, 0, static_cast<size_t>(count - index));
      return;
    }
    // A byte past the end of the data reads 0.
    int64_t taken = VKPDFReadWindowBytes(context, destination + index, count - index);
    if (taken == 0) {
      destination[index] = 0;
      taken = 1;
    }
    index += taken;
    output.sampleIndex += taken;
  }
}

int32_t paeth(int32_t left, int32_t above, int32_t upperLeft) {
  const int32_t estimate = left + above - upperLeft;
  const int32_t toLeft = std::abs(estimate - left);
  const int32_t toAbove = std::abs(estimate - above);
  const int32_t toUpperLeft = std::abs(estimate - upperLeft);
  if (toLeft <= toAbove && toLeft <= toUpperLeft) return left;
  return toAbove <= toUpperLeft ? above : upperLeft;
}

// Undoes the PNG filter type of the row just read, against the row above.
void undoPNGFilter(uint8_t *row, const uint8_t *above, int32_t distance, int32_t count,
                   int32_t type) {
  for (int32_t index = 0; index < count; ++index) {
    const int32_t left = index >= distance ? row[index - distance] : 0;
    const int32_t upperLeft = index >= distance ? above[index - distance] : 0;
    int32_t prediction = 0;
    switch (type) {
      case kFilterSub:
        prediction = left;
        break;
      case kFilterUp:
        prediction = above[index];
        break;
      case kFilterAverage:
        prediction = (left + above[index]) / 2;
        break;
      case kFilterPaeth:
        prediction = paeth(left, above[index], upperLeft);
        break;
      default:
        break;
    }
    row[index] = static_cast<uint8_t>(row[index] + prediction);
  }
}

void setSampleAt(uint8_t *row, int64_t index, int32_t bits, uint32_t value) {
  if (bits == 8) {
    row[index] = static_cast<uint8_t>(value);
  } else if (bits == 16) {
    row[2 * index] = static_cast<uint8_t>(value >> 8);
    row[2 * index + 1] = static_cast<uint8_t>(value);
  } else {
    const int64_t bit = index * bits;
    const int32_t shift = 8 - bits - static_cast<int32_t>(bit % 8);
    const uint32_t mask = ((1u << bits) - 1) << shift;
    row[bit / 8] = static_cast<uint8_t>((row[bit / 8] & ~mask) | ((value << shift) & mask));
  }
}

// Undoes TIFF predictor 2: each sample is the difference to the sample of
// the same component one pixel to the left.
void undoTIFFPredictor(const VKPDFImageRowLayout &layout, uint8_t *row) {
  const int32_t bits = layout.predictorBits;
  if (!validBits(bits)) return;
  const int64_t colors = layout.predictorColors;
  const int64_t samples = int64_t{layout.width} * colors;
  const uint32_t modulus = bits == 16 ? 0xFFFF : (1u << bits) - 1;
  for (int64_t index = colors; index < samples; ++index) {
    const uint32_t value =
        VKPDFImageSampleAt(row, index, bits) + VKPDFImageSampleAt(row, index - colors, bits);
    setSampleAt(row, index, bits, value & modulus);
  }
}

// The image's own samples, read through the context.
struct ContextRowSource {
  VKPDFContext *context;
  VKPDFXObject *xobject;
};

void readFromContext(void *source, uint8_t *destination, int64_t count) {
  auto *rows = static_cast<ContextRowSource *>(source);
  readBytes(rows->context, rows->xobject, destination, count);
}

}  // namespace

bool VKPDFImageHasSampleBuffer(const VKPDFXObject *xobject) {
  return sampleBuffer(xobject) != nullptr;
}

void VKPDFResetImageWindow(VKPDFContext *, VKPDFXObject *xobject) {
  VKPDFImageOutput &output = xobject->output;
  output.width = xobject->width;
  output.height = xobject->height;
  output.windowTop = 0;
  output.windowLeft = 0;
  output.windowBottom = xobject->height;
  output.windowRight = xobject->width;
}

uint32_t VKPDFImageSampleAt(const uint8_t *row, int64_t index, int32_t bits) {
  if (bits == 8) return row[index];
  if (bits == 16) return (uint32_t{row[2 * index]} << 8) | row[2 * index + 1];
  const int64_t bit = index * bits;
  const int32_t shift = 8 - bits - static_cast<int32_t>(bit % 8);
  return (row[bit / 8] >> shift) & ((1u << bits) - 1);
}

int32_t VKPDFImageSourceComponents(const VKPDFXObject *xobject) {
  if ((xobject->flags & kVKPDFXObjectTintTransformed) != 0) {
    return xobject->colorSpace.colorantCount;
  }
  return xobject->components;
}

uint8_t VKPDFNextImageByte(VKPDFContext *context, VKPDFXObject *xobject) {
  // Only a cancel or an error stops the reading: the stream's end shows in
  // the exhausted input below.
  if (context->cancelFlag != 0 || context->errorCode != 0) return 0;
  VKPDFImageOutput &output = xobject->output;
  if (const VKData *buffer = sampleBuffer(xobject)) {
    const int64_t length = std::min<int64_t>(buffer->length(), xobject->decodedLength);
    const uint8_t byte = output.sampleIndex < length ? buffer->bytes()[output.sampleIndex] : 0;
    ++output.sampleIndex;
    return byte;
  }
  ++output.sampleIndex;
  return VKPDFInputExhausted(context) ? 0 : VKPDFNextChar(context);
}

int32_t VKPDFStartImageRows(VKPDFContext *context, VKPDFXObject *xobject) {
  VKPDFEndImageRows(xobject);
  VKPDFImageOutput &output = xobject->output;
  const int32_t bits = xobject->bitsPerComponent;
  const int32_t components = VKPDFImageSourceComponents(xobject);
  const int64_t rowBytes = rowBytesFor(output.width, components, bits);
  if (!validBits(bits) || rowBytes < 0 || output.height < 1) return kVKStatusMemoryFull;
  // rowBytesFor bounds width x components, so the product fits in 64 bits.
  if (int64_t{output.width} * components * output.height > context->limits.imageSamples) {
    VKPDFReportLimitReached(context, "samples per image");
    return kVKStatusMemoryFull;
  }
  output.rowBytes = static_cast<int32_t>(rowBytes);
  output.sampleIndex = 0;
  const VKPDFDecodeParameters &parameters = xobject->streamParameters;
  int32_t predictor = parameters.predictor;
  // Values between the TIFF and the PNG predictors name none.
  if (predictor != kTIFFPredictor && predictor < kFirstPNGPredictor) predictor = 0;
  output.flags =
      static_cast<uint16_t>((output.flags & ~(kFieldMask4 << kVKPDFImageOutputPredictorShift)) |
                            (predictor << kVKPDFImageOutputPredictorShift));
  int64_t bufferBytes = rowBytes;
  if (predictor != 0) {
    const int32_t predictorBits =
        parameters.bitsPerComponent > 0 ? parameters.bitsPerComponent : bits;
    output.predictorColors = parameters.colors > 0 ? parameters.colors : components;
    const int64_t predictorRowBytes =
        validBits(predictorBits) ? rowBytesFor(output.width, output.predictorColors, predictorBits)
                                 : -1;
    if (predictorRowBytes < 0) return kVKStatusMemoryFull;
    output.predictorRowBytes = static_cast<int32_t>(predictorRowBytes);
    output.bytesPerPixel = std::max(1, (predictorBits * output.predictorColors + 7) / 8);
    bufferBytes = std::max(rowBytes, predictorRowBytes);
  }
  output.row = new VKData(1, bufferBytes, 0, 0, true);
  if (predictor != 0) output.previousRow = new VKData(1, bufferBytes, 0, 0, true);
  if (output.row->bytes() == nullptr ||
      (output.previousRow != nullptr && output.previousRow->bytes() == nullptr)) {
    VKPDFEndImageRows(xobject);
    return kVKStatusMemoryFull;
  }
  return 0;
}

VKPDFImageRowLayout VKPDFImageRowLayoutOf(const VKPDFXObject *xobject) {
  const VKPDFImageOutput &output = xobject->output;
  VKPDFImageRowLayout layout;
  layout.width = output.width;
  layout.rowBytes = output.rowBytes;
  layout.predictor = predictorOf(xobject);
  layout.predictorBits = xobject->streamParameters.bitsPerComponent > 0
                             ? xobject->streamParameters.bitsPerComponent
                             : xobject->bitsPerComponent;
  layout.predictorColors = output.predictorColors;
  layout.predictorRowBytes = output.predictorRowBytes;
  layout.bytesPerPixel = output.bytesPerPixel;
  return layout;
}

int64_t VKPDFImageRowBufferBytes(const VKPDFImageRowLayout &layout) {
  return layout.predictor != 0 ? std::max(layout.rowBytes, layout.predictorRowBytes)
                               : layout.rowBytes;
}

int64_t VKPDFImageRowsSourceBytes(const VKPDFImageRowLayout &layout, int64_t rows) {
  // As VKPDFReadLaidOutRow reads: a PNG row's filter-type byte and its
  // predicted bytes, a TIFF-predicted row, or a plain row.
  int64_t perRow = layout.rowBytes;
  if (layout.predictor >= kFirstPNGPredictor) {
    perRow = int64_t{layout.predictorRowBytes} + 1;
  } else if (layout.predictor == kTIFFPredictor) {
    perRow = layout.predictorRowBytes;
  }
  return perRow * rows;
}

namespace {

// Starts a PNG predictor row: its filter-type byte, an unknown type counting
// as none (the row is left as read).
int32_t VKPDFStartPredictorRow(VKPDFImageByteReader read, void *source) {
  uint8_t type = 0;
  read(source, &type, 1);
  return type > kFilterPaeth ? kFilterNone : type;
}

}  // namespace

// Every PNG predictor value (10 to 15) reads its rows as PDF writers make
// them: each row begins with its own filter-type byte and is unfiltered by
// it, the value only naming the filter the writer preferred. Reading 11 to
// 14 without that byte, or 10 without unfiltering, would shift or garble
// every row of such an image. Values 3 to 9 name no predictor, so their rows
// are read as they stand rather than left unread.
void VKPDFReadLaidOutRow(const VKPDFImageRowLayout &layout, uint8_t *row, uint8_t *previous,
                         VKPDFImageByteReader read, void *source) {
  if (row == nullptr) return;
  if (previous != nullptr) {
    memcpy(previous, row, static_cast<size_t>(VKPDFImageRowBufferBytes(layout)));
  }
  if (layout.predictor >= kFirstPNGPredictor) {
    const int32_t filterType = VKPDFStartPredictorRow(read, source);
    read(source, row, layout.predictorRowBytes);
    if (filterType != kFilterNone && previous != nullptr) {
      undoPNGFilter(row, previous, layout.bytesPerPixel, layout.predictorRowBytes, filterType);
    }
    return;
  }
  if (layout.predictor == kTIFFPredictor) {
    read(source, row, layout.predictorRowBytes);
    undoTIFFPredictor(layout, row);
    return;
  }
  read(source, row, layout.rowBytes);
}

void VKPDFReadImageRow(VKPDFContext *context, VKPDFXObject *xobject) {
  VKPDFImageOutput &output = xobject->output;
  if (output.row == nullptr) return;
  const VKPDFImageRowLayout layout = VKPDFImageRowLayoutOf(xobject);
  ContextRowSource source{context, xobject};
  VKPDFReadLaidOutRow(layout, output.row->bytes(),
                      output.previousRow != nullptr ? output.previousRow->bytes() : nullptr,
                      readFromContext, &source);
}

void VKPDFEndImageRows(VKPDFXObject *xobject) {
  VKReleaseAndNull(&xobject->output.row);
  VKReleaseAndNull(&xobject->output.previousRow);
}
