#include "engine/pdf/content/objects/VKPDFImageExtraction.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/foundation/images/VKImageFileAhead.h"
#include "engine/foundation/images/VKPlaceholderImage.h"
#include "engine/foundation/images/VKTIFFWriter.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentError.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/colour/VKPDFColorEntry.h"
#include "engine/pdf/content/colour/VKPDFMultiInkColor.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/objects/VKPDFClippingPathResource.h"
#include "engine/pdf/content/objects/VKPDFImageInversion.h"
#include "engine/pdf/content/objects/VKPDFImageLookup.h"
#include "engine/pdf/content/objects/VKPDFImageRows.h"
#include "engine/pdf/content/objects/VKPDFImageSamples.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/content/objects/VKPDFXObjectCodecs.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFPrivateData.h"
#include "engine/pdf/file/syntax/VKPDFFilterChain.h"
#include "engine/pdf/file/syntax/VKPDFKeptStreams.h"
#include "engine/pdf/file/syntax/VKPDFStreamSource.h"
#include "engine/pdf/file/syntax/VKPDFStreamStack.h"
#include "platform/UTF8.h"

namespace {

constexpr int32_t kOutputTypeTIFF = static_cast<int32_t>(0x54494646);  // 'TIFF'
constexpr const char *kTIFFExtension = ".tif";
// The page's single full-page scan in a document that may hold only scans.
constexpr uint32_t kObjectFlagOCRImage = 1u << 23;
// Document error of a soft mask that cannot be used.
constexpr int32_t kErrorInvalidImageMask = 19;
// Bytes kept of a name taken from the document, short of file-system limits.
constexpr size_t kMaxNameStemBytes = 200;

constexpr int32_t kFamilyCMYK = static_cast<int32_t>(VKFourCharCode("CMYK"));

// Appends text while the buffer keeps its terminator.
void appendText(char *buffer, const char *text) {
  size_t length = strnlen(buffer, kVKPDFImageFileNameBytes);
  size_t room = static_cast<size_t>(kVKPDFImageFileNameBytes) - 1 - length;
  size_t count = strnlen(text, room);
  memcpy(buffer + length, text, count);
  buffer[length + count] = 0;
}

// A number in decimal, with a "0" before a single digit.
void appendTwoDigitNumber(char *buffer, int32_t number) {
  char digits[16];
  snprintf(digits, sizeof digits, "%02d", number);
  appendText(buffer, digits);
}

std::string utf8Of(const VKUniStr1024 &text) {
  char buffer[kVKCStringBufferSize * 4];
  VKUniStrToUTF8(&text, buffer);
  return buffer;
}

std::string utf8Of(std::u16string_view text) {
  VKUniStr1024 record;
  VKUniStrSetChars(&record, text.data(), static_cast<int64_t>(text.size()));
  return utf8Of(record);
}

// The last component of a path the document names, reduced to characters
// that are safe in a file name, without its extension; empty when nothing
// usable is left.
std::string sanitisedStem(const std::string &path) {
  const size_t slash = path.find_last_of("/\\:");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  std::string stem;
  for (unsigned char character : name) {
    const bool unsafe = character < 0x20 || character == 0x7F || strchr("*?\"<>|%#", character);
    stem.push_back(unsafe ? '_' : static_cast<char>(character));
  }
  const size_t first = stem.find_first_not_of(". ");
  if (first == std::string::npos) return std::string();
  stem.erase(0, first);
  while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.pop_back();
  if (stem.size() > kMaxNameStemBytes) {
    size_t cut = kMaxNameStemBytes;
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    stem.erase(cut);
  }
  return stem;
}

// Gives stem + extension, or stem-2, stem-3 ... when an image of the
// document already has that name, and records the name given.
std::string uniqueImageName(VKPDFContext *context, const std::string &stem,
                            const std::string &extension) {
  std::unordered_set<std::string> &used = context->content->imageFileNames;
  std::string name = stem + extension;
  const std::string folded = ardix::platform::ASCIILowerCase(name);
  if (used.insert(folded).second) return name;
  // Only the name given last is ever given back (an image that could not be
  // decoded), and its number with it, so the numbers up to the one this stem
  // (in any case, as names are compared) was last given are still taken: the
  // search goes on from there.
  int32_t &last = context->content->imageNameNumbers[folded];
  for (int32_t number = std::max(last + 1, 2);; ++number) {
    name = stem + "-" + std::to_string(number) + extension;
    if (used.insert(ardix::platform::ASCIILowerCase(name)).second) {
      last = number;
      return name;
    }
  }
}

// Gives back a name uniqueImageName gave, so that it may be given again:
// when stem-N.tif was the last number of its stem, the stem's numbering
// takes N again.
void releaseImageName(VKPDFContext *context, const std::string &name) {
  const std::string folded = ardix::platform::ASCIILowerCase(name);
  if (context->content->imageFileNames.erase(folded) == 0) return;
  const std::string extension = kTIFFExtension;
  if (folded.size() <= extension.size() ||
      folded.compare(folded.size() - extension.size(), extension.size(), extension) != 0) {
    return;
  }
  const std::string base = folded.substr(0, folded.size() - extension.size());
  const size_t dash = base.find_last_of('-');
  if (dash == std::string::npos || base.size() - dash - 1 < 1 || base.size() - dash - 1 > 9 ||
      base.find_first_not_of("0123456789", dash + 1) != std::string::npos) {
    return;
  }
  auto &numbers = context->content->imageNameNumbers;
  const auto found = numbers.find(base.substr(0, dash) + extension);
  if (found != numbers.end() && found->second == std::stoi(base.substr(dash + 1))) {
    --found->second;
  }
}

std::string generatedImageName(VKPDFContext *context, bool jbig2, bool ocr) {
  char buffer[kVKPDFImageFileNameBytes];
  VKPDFMakeImageFileName(context, buffer, nullptr, jbig2, ocr);
  return uniqueImageName(context, buffer, kTIFFExtension);
}

// A ".tif" name from a name the document gives, or a generated one when
// nothing usable is left of it. The file always holds TIFF data, so a given
// name such as Photo.jpg or pic.eps takes ".tif": programs that go by the
// extension would misread TIFF bytes under a JPEG or EPS name. Names are
// made unique because every image of a document goes into one folder, where
// a second Photo would replace the first.
std::string nameFromDocument(VKPDFContext *context, const std::string &given, bool jbig2,
                             bool ocr) {
  const std::string stem = sanitisedStem(given);
  if (stem.empty()) return generatedImageName(context, jbig2, ocr);
  return uniqueImageName(context, stem, kTIFFExtension);
}

void setOutputName(VKPDFImageOutput *output, const std::string &name) {
  VKFileRefClear(&output->file);
  VKUniStrSetCString(&output->file.path, name.c_str());
}

bool isOCRImage(const VKPDFPageObject *object) {
  return (object->objectFlags & kObjectFlagOCRImage) != 0;
}

// The image codec of the stream's filters, JPX or JBIG2, or none. Filters
// such as ASCIIHex or LZW may come before it; the filter chain undoes them
// and leaves the codec's data whole for the image decoder.
uint8_t imageCodec(const VKPDFXObject *xobject) {
  for (uint8_t kind : xobject->streamParameters.filterKinds) {
    if (kind == kVKPDFFilterNone) break;
    if (kind == kVKPDFFilterJPX || kind == kVKPDFFilterJBIG2) return kind;
  }
  return kVKPDFFilterNone;
}

// The samples of an image ready to be read: its stream opened (unless it
// holds its samples in memory) and JPX or JBIG2 data decoded whole.
class ImageSource {
 public:
  ImageSource(VKPDFContext *context, VKPDFXObject *xobject) : context_(context) {
    if (VKPDFImageHasSampleBuffer(xobject)) {
      ready_ = true;
      return;
    }
    if (xobject->streamOffset <= 0 || xobject->streamLength <= 0) return;
    VKPDFXObjectPrepareStream(xobject, &stream_);
    preparedParameters_ = stream_.parameters;
    const uint8_t filter = imageCodec(xobject);
    // Samples that a job may read from the raw bytes are decoded only when
    // read here: the first read fills the window as the open would.
    const int32_t opened =
        filter == kVKPDFFilterNone
            ? VKPDFOpenStreamUnfilled(context, &stream_, xobject->streamLength,
                                      xobject->streamOffset)
            : VKPDFOpenStream(context, &stream_, xobject->streamLength, xobject->streamOffset, 1);
    if (opened != 0) return;
    open_ = true;
    xobject->streamParameters.adobeTransform = stream_.parameters.adobeTransform;
    if (filter == kVKPDFFilterJPX || filter == kVKPDFFilterJBIG2) {
      const bool decoded = filter == kVKPDFFilterJPX ? VKPDFDecodeJPXImage(context, xobject) != 0
                                                     : VKPDFDecodeJBIG2Image(context, xobject);
      close();
      ready_ = decoded && VKPDFImageHasSampleBuffer(xobject);
      wholeImageDecoded_ = true;
      return;
    }
    ready_ = true;
  }
  ~ImageSource() { close(); }

  bool ready() const { return ready_; }
  bool wholeImageDecoded() const { return wholeImageDecoded_; }
  // The open stream the samples are read from, null when they are in
  // memory; and its parameters as they were before it was opened.
  const VKPDFStream *openStream() const { return open_ ? &stream_ : nullptr; }
  const VKPDFDecodeParameters &preparedParameters() const { return preparedParameters_; }
  void close() {
    if (!open_) return;
    VKPDFCloseStream(context_, &stream_);
    open_ = false;
  }

 private:
  VKPDFContext *context_;
  VKPDFStream stream_;
  VKPDFDecodeParameters preparedParameters_;
  bool open_ = false;
  bool ready_ = false;
  bool wholeImageDecoded_ = false;
};

void releaseDecodedSamples(VKPDFXObject *xobject) {
  VKReleaseAndNull(&xobject->jpxSamples);
  VKReleaseAndNull(&xobject->jbig2Samples);
}

struct OutputFormat {
  int32_t mode = 0;
  int32_t bits = 8;
  bool alpha = false;
};

bool isCMYKSpace(const VKPDFColorSpace &space) {
  return space.family == kFamilyCMYK || space.innerFamily == kFamilyCMYK;
}

bool isSpotSpace(const VKPDFColorSpace &space) { return (space.color.flags & 1) != 0; }

bool hasTintTransform(const VKPDFColorSpace &space) {
  return space.colorantCount > 0 || space.function.program != nullptr;
}

// The colour a stencil mask paints: the page object's fill colour at its
// tint, as 8-bit RGB; black without a colour.
void setStencilColor(VKPDFContext *context, const VKPDFPageObject *object,
                     VKPDFImageOutput *output) {
  uint16_t rgb[3] = {0, 0, 0};
  const int32_t id = object->paint.fillColorId;
  VKData *list = context->content->colorList;
  if (list != nullptr && id >= 0 && id < list->count()) {
    const auto *entries = reinterpret_cast<const VKPDFColorEntry *>(list->bytes());
    std::copy(entries[id].rgb, entries[id].rgb + 3, rgb);
    VKTintRGB16(rgb, object->paint.fillTint);
  }
  for (int32_t index = 0; index < 3; ++index) output->stencilColor[index] = rgb[index] / 257;
}

// The file's colour mode, bits per sample and alpha for the image's kind,
// colour space and masks.
OutputFormat chooseOutputFormat(VKPDFContext *context, VKPDFPageObject *object) {
  VKPDFXObject *xobject = object->image;
  const VKPDFColorSpace &space = xobject->colorSpace;
  const VKPDFXObject *mask = VKPDFXObjectSoftMask(xobject);
  const int32_t kind = xobject->imageKind;
  const bool imageMask = (xobject->flags & kVKPDFXObjectImageMask) != 0;
  OutputFormat format;
  format.mode = kind == kVKPDFImageLab ? kVKTIFFModeRGB : kind;
  if (space.family == kVKPDFFamilyIndexed && space.innerFamily == kFamilyCMYK) {
    format.mode = kVKTIFFModeCMYK;
  }
  switch (format.mode) {
    case kVKTIFFModeBitmap:
      if (imageMask && mask == nullptr && xobject->output.stencilShade.set) {
        // Painted with a shading: its colours, where the mask paints.
        format.mode = kVKTIFFModeRGB;
        format.alpha = true;
      } else if (imageMask && mask == nullptr) {
        // A stencil stays bilevel: black where it paints, white (which the
        // page draws through) elsewhere.
        format.bits = 1;
      } else {
        format.bits = 1;
      }
      break;
    case kVKTIFFModeGray:
      format.alpha = (xobject->flags & kVKPDFXObjectPaletteMask) != 0;
      break;
    case kVKTIFFModeIndexed:
      if (isCMYKSpace(space)) format.mode = kVKTIFFModeCMYK;
      break;
    default:
      break;
  }
  if (space.family == kVKPDFFamilyDeviceN && hasTintTransform(space) && kind != kVKPDFImageGray) {
    VKPDFXObjectSetFlag(xobject, kVKPDFXObjectTintTransformed, true);
    format.mode = kVKTIFFModeCMYK;
  }
  if (imageMask && (kind == kVKPDFImageIndexed || (kind == kVKPDFImageBitmap && mask != nullptr))) {
    if (isSpotSpace(space)) {
      format.mode = kVKTIFFModeCMYK;
    } else {
      format.mode = kind == kVKPDFImageBitmap ? kVKTIFFModeGray : kVKTIFFModeRGB;
      setStencilColor(context, object, &xobject->output);
    }
    format.bits = kind == kVKPDFImageBitmap ? 1 : 8;
    format.alpha = kind != kVKPDFImageBitmap;
  } else if (kind == kVKPDFImageBitmap && space.family == kVKPDFFamilyIndexed) {
    format.mode = kVKTIFFModeIndexed;
    format.bits = 8;
  }
  if (mask != nullptr) {
    const bool grayMask =
        mask->imageKind == kVKPDFImageBitmap || mask->imageKind == kVKPDFImageGray;
    if (kind == kVKPDFImageGray) format.alpha = true;
    if (kind == kVKPDFImageIndexed) format.mode = kVKTIFFModeRGB;
    if ((kind == kVKPDFImageRGB || kind == kVKPDFImageCMYK || kind == kVKPDFImageLab ||
         kind == kVKPDFImageIndexed) &&
        grayMask) {
      format.alpha = true;
    }
    // A one-bit image keeps its mask as gray with alpha rather than
    // losing it.
    if (kind == kVKPDFImageBitmap) {
      format.mode = kVKTIFFModeGray;
      format.bits = 8;
      format.alpha = true;
    }
  }
  if (kind == kVKPDFImageIndexed || format.alpha) {
    if (isSpotSpace(space)) {
      format.mode = kVKTIFFModeCMYK;
    } else if (kind != kVKPDFImageBitmap) {
      const bool cmyk = (kind == kVKPDFImageIndexed && isCMYKSpace(space)) ||
                        (space.family == kVKPDFFamilyIndexed && space.innerFamily == kFamilyCMYK);
      format.mode = cmyk ? kVKTIFFModeCMYK : kVKTIFFModeRGB;
    } else if (mask != nullptr) {
      format.mode = kVKTIFFModeGray;
    }
    if (kind != kVKPDFImageBitmap) format.bits = 8;
  }
  // A one-bit gray image is as bilevel as a stencil: one bit a pixel.
  if (format.mode == kVKTIFFModeGray && !format.alpha && VKPDFIsBilevelGrayImage(xobject)) {
    format.mode = kVKTIFFModeBitmap;
    format.bits = 1;
  }
  return format;
}

// The colour space's ICC profile when it fits the file's colour mode.
bool profileFits(const VKPDFColorSpace &space, int32_t mode) {
  if (space.iccBased == 0 || space.iccProfile == nullptr || space.iccProfile->length() <= 0) {
    return false;
  }
  switch (space.iccComponents) {
    case 1:
      return mode == kVKTIFFModeGray;
    case 3:
      return mode == kVKTIFFModeRGB || mode == kVKTIFFModeIndexed;
    case 4:
      return mode == kVKTIFFModeCMYK;
    default:
      return false;
  }
}

void putIntoTIFF(void *target, const uint8_t *bytes, int64_t count) {
  VKTIFFPutBytes(static_cast<VKTIFFWriterState *>(target), bytes, count);
}

uint8_t *takeTIFFArea(void *target, int64_t count) {
  return VKTIFFTakeImageArea(static_cast<VKTIFFWriterState *>(target), count);
}

void appendToRows(void *target, const uint8_t *bytes, int64_t count) {
  static_cast<std::vector<uint8_t> *>(target)->insert(
      static_cast<std::vector<uint8_t> *>(target)->end(), bytes, bytes + count);
}

// Room of a known size that rows are converted into, in order.
struct RowArea {
  uint8_t *bytes;
  int64_t size;
  int64_t used = 0;
};

uint8_t *takeFromArea(void *target, int64_t count) {
  auto *area = static_cast<RowArea *>(target);
  if (count < 0 || count > area->size - area->used) return nullptr;
  uint8_t *taken = area->bytes + area->used;
  area->used += count;
  return taken;
}

void putIntoArea(void *target, const uint8_t *bytes, int64_t count) {
  auto *area = static_cast<RowArea *>(target);
  uint8_t *room = takeFromArea(target, count);
  // Rows past the room make the samples the wrong size, as they would be.
  if (room == nullptr) {
    area->used = area->size + 1;
    return;
  }
  memcpy(room, bytes, static_cast<size_t>(count));
}

// A stencil mask converts to gray 0 where it lets the image show.
bool invertsMaskSamples(const VKPDFXObject *mask, int32_t mode) {
  return (mask->flags & kVKPDFXObjectImageMask) != 0 && mode == kVKTIFFModeGray;
}

void invertSamples(std::vector<uint8_t> *samples) {
  for (uint8_t &value : *samples) value = static_cast<uint8_t>(255 - value);
}

// The soft mask's samples converted into a colour mode (gray, RGB or CMYK),
// one byte per component; for gray its opacity (255 opaque). Empty when the
// mask cannot be read. With deferredRows, the rows of a mask whose stream
// can be decoded away from the context may be left to a job given there:
// the samples then hold them (stencil samples not yet inverted) only once
// that job has run.
std::vector<uint8_t> readMaskSamples(VKPDFContext *context, VKPDFXObject *mask,
                                     const VKPDFImageOutput &imageOutput, int32_t mode,
                                     std::unique_ptr<VKImageBytesFill> *deferredRows = nullptr) {
  std::vector<uint8_t> samples;
  const int64_t components = mode == kVKTIFFModeCMYK ? 4 : (mode == kVKTIFFModeRGB ? 3 : 1);
  if (int64_t{mask->width} * mask->height > context->limits.imageSamples) return samples;
  VKPDFImageOutput &output = mask->output;
  VKPDFResetImageWindow(context, mask);
  output.flags = kVKPDFImageOutputSoftMask;
  output.xResolution = imageOutput.xResolution;
  output.yResolution = imageOutput.yResolution;
  output.colorMode = mode;
  output.bitsPerSample = 8;
  VKPDFResolveImageInversion(mask);
  VKPDFBuildImageLookup(mask);
  const auto size = static_cast<size_t>(int64_t{mask->width} * mask->height * components);
  std::unique_ptr<VKImageBytesFill> job;
  ImageSource source(context, mask);
  if (source.ready() && deferredRows != nullptr && source.openStream() != nullptr) {
    // The rows go into the samples' own room, where a job may put them.
    samples.resize(size);
    RowArea area{samples.data(), static_cast<int64_t>(size)};
    const VKPDFImageSink sink = {&area, putIntoArea, takeFromArea};
    VKPDFImageRowsDeferral deferral;
    deferral.stream = source.openStream();
    deferral.parameters = source.preparedParameters();
    const int32_t status = VKPDFWriteImageSamples(context, mask, &sink, &deferral);
    job = std::move(deferral.job);
    if (status != 0 || area.used != area.size) {
      // Nothing reads rows left to the job now.
      if (job) job->discard();
      job.reset();
      samples.clear();
    }
  } else if (source.ready()) {
    samples.reserve(size);
    const VKPDFImageSink sink = {&samples, appendToRows};
    if (VKPDFWriteImageSamples(context, mask, &sink) != 0) samples.clear();
  }
  source.close();
  releaseDecodedSamples(mask);
  VKReleaseAndNull(&output.lookup);
  if (job) {
    *deferredRows = std::move(job);
    return samples;
  }
  if (invertsMaskSamples(mask, mode)) invertSamples(&samples);
  if (samples.size() != size) samples.clear();
  return samples;
}

// A soft mask's samples ready to be merged into the image's pixels, read
// through the context; the merge itself needs nothing but the pixels, so
// it may run once rows still to be decoded into them are there. Pixels
// null: nothing to merge.
struct MaskMerge {
  std::vector<uint8_t> samples;
  // Rows of the mask still to be decoded into the samples (declared after
  // them, so that they go first), and whether they are then inverted.
  std::unique_ptr<VKImageBytesFill> maskRows;
  bool invertMask = false;
  // The mask column under the centre of each image column, and the row
  // scale: the mask scaled to the image in both directions.
  std::vector<int64_t> columns;
  double yScale = 0;
  int64_t maskWidth = 0;
  int64_t maskHeight = 0;
  uint8_t *pixels = nullptr;
  int64_t width = 0;
  int64_t height = 0;
  int64_t pixelBytes = 0;
  int64_t colours = 0;
  // A colour mask ANDs its components into the colours; an opacity mask
  // multiplies the alpha and premultiplies the colours (unless indexed).
  bool intoColours = false;
  bool rgb = false;
  bool indexed = false;

  int64_t maskRow(int64_t imageRow) const {
    return std::min<int64_t>(static_cast<int64_t>((imageRow + 0.5) * yScale), maskHeight - 1);
  }
};

// Fills in the mask's sampling for the output's size and the pixels the
// merge writes.
void setMergeTarget(MaskMerge *merge, const VKPDFXObject *mask, const VKPDFImageOutput &output) {
  const double xScale = static_cast<double>(mask->width) / static_cast<double>(output.width);
  merge->yScale = static_cast<double>(mask->height) / static_cast<double>(output.height);
  merge->maskWidth = mask->width;
  merge->maskHeight = mask->height;
  merge->width = output.width;
  merge->height = output.height;
  merge->columns.resize(static_cast<size_t>(output.width));
  for (int64_t column = 0; column < output.width; ++column) {
    merge->columns[static_cast<size_t>(column)] =
        std::min<int64_t>(static_cast<int64_t>((column + 0.5) * xScale), merge->maskWidth - 1);
  }
  merge->pixels = output.data->bytes() + output.dataOffset;
}

// Lets go of the mask's samples, and of rows still to be decoded into them.
void dropMaskSamples(MaskMerge *merge) {
  if (merge->maskRows) merge->maskRows->discard();
  merge->maskRows.reset();
  merge->samples.clear();
}

// Completes the mask's samples: rows left to a job decoded into them, and
// a stencil's inverted.
void completeMaskSamples(MaskMerge *merge) {
  if (!merge->maskRows) return;
  merge->maskRows->run();
  merge->maskRows.reset();
  if (merge->invertMask) invertSamples(&merge->samples);
}

void applyMaskMerge(MaskMerge &merge) {
  completeMaskSamples(&merge);
  if (merge.pixels == nullptr) return;
  uint8_t *pixel = merge.pixels;
  const int64_t *columns = merge.columns.data();
  for (int64_t row = 0; row < merge.height; ++row) {
    if (merge.intoColours) {
      const uint8_t *maskRow =
          merge.samples.data() + merge.maskRow(row) * merge.maskWidth * merge.colours;
      for (int64_t column = 0; column < merge.width; ++column, pixel += merge.pixelBytes) {
        const uint8_t *maskPixel = maskRow + columns[column] * merge.colours;
        for (int64_t index = 0; index < merge.colours; ++index) {
          const uint8_t value =
              merge.rgb ? static_cast<uint8_t>(255 - maskPixel[index]) : maskPixel[index];
          pixel[index] = static_cast<uint8_t>(pixel[index] & value);
        }
      }
      continue;
    }
    const uint8_t *maskBytes = merge.samples.data() + merge.maskRow(row) * merge.maskWidth;
    for (int64_t column = 0; column < merge.width; ++column, pixel += merge.pixelBytes) {
      const uint32_t alpha = maskBytes[columns[column]];
      if (!merge.indexed) {
        for (int64_t index = 0; index < merge.colours; ++index) {
          pixel[index] = static_cast<uint8_t>(pixel[index] * alpha / 255);
        }
      }
      uint8_t &imageAlpha = pixel[merge.pixelBytes - 1];
      imageAlpha = static_cast<uint8_t>(imageAlpha * alpha / 255);
    }
  }
}

// A colour mask over an image of its own colour mode (an RGB or Lab mask
// over RGB pixels, a CMYK mask over CMYK pixels) is merged into the colours,
// not the alpha: each RGB component becomes c AND (255 - the mask's
// component), each ink c AND the mask's ink. The mask's samples are read as
// an image of that mode is (Lab converted to RGB, 16-bit samples rounded to
// 8 bits), and an alpha sample the pixels carry stays as it is. False when
// the mask is not such a mask.
bool planColourMask(VKPDFContext *context, VKPDFXObject *xobject, VKPDFXObject *mask,
                    bool deferMask, MaskMerge *merge) {
  VKPDFImageOutput &output = xobject->output;
  const bool rgb = output.colorMode == kVKTIFFModeRGB &&
                   (mask->imageKind == kVKPDFImageRGB || mask->imageKind == kVKPDFImageLab);
  const bool cmyk = output.colorMode == kVKTIFFModeCMYK && mask->imageKind == kVKPDFImageCMYK;
  if (!rgb && !cmyk) return false;
  if (output.bitsPerSample != 8) return true;
  const int64_t colours = rgb ? 3 : 4;
  const int64_t pixelBytes = colours + ((output.flags & kVKPDFImageOutputAlpha) != 0 ? 1 : 0);
  const int64_t width = output.width;
  const int64_t height = output.height;
  if (width <= 0 || height <= 0 || output.dataOffset < 0 ||
      output.dataOffset + width * height * pixelBytes > output.data->length()) {
    return true;
  }
  merge->samples = readMaskSamples(context, mask, output, output.colorMode,
                                   deferMask ? &merge->maskRows : nullptr);
  if (merge->samples.empty()) return true;
  merge->intoColours = true;
  merge->rgb = rgb;
  merge->colours = colours;
  merge->pixelBytes = pixelBytes;
  setMergeTarget(merge, mask, output);
  return true;
}

// Reads the soft mask for merging into the alpha samples of the image's
// pixels: each pixel takes the mask pixel under its centre, the mask
// scaled to the image in both directions (rows by the vertical factor, so
// that a mask whose proportions differ from the image's still covers all
// of it and no row is read past its end); the mask's opacity multiplies the
// alpha and premultiplies the colour (the file's alpha is associated),
// which is how the page composites the mask whatever its colour space. A
// colour mask over an image of its colour mode goes into the colours
// instead. With deferMask the mask's own rows may be left to a job that
// the merge runs first.
MaskMerge planSoftMask(VKPDFContext *context, VKPDFXObject *xobject, bool deferMask) {
  MaskMerge merge;
  VKPDFXObject *mask = VKPDFXObjectSoftMask(xobject);
  VKPDFImageOutput &output = xobject->output;
  if (mask == nullptr || output.data == nullptr) return merge;
  // An empty mask leaves the image as it is; one of a negative size is
  // reported, unless native content stands in for the page's.
  if (mask->width == 0 || mask->height == 0) return merge;
  if (mask->width < 0 || mask->height < 0) {
    if (context->owner != nullptr && (context->readingOptions & kVKPDFReadingNativePages) == 0) {
      VKPDFAwaitModel(context);
      VKAddDocumentError(context->owner, vkReader::kVKDocumentErrorPreview,
                         vkReader::kVKDocumentErrorWarn, kErrorInvalidImageMask, nullptr);
    }
    return merge;
  }
  if (planColourMask(context, xobject, mask, deferMask, &merge)) return merge;
  if ((output.flags & kVKPDFImageOutputAlpha) == 0 || output.bitsPerSample != 8) return merge;
  merge.samples = readMaskSamples(context, mask, output, kVKTIFFModeGray,
                                  deferMask ? &merge.maskRows : nullptr);
  merge.invertMask = invertsMaskSamples(mask, kVKTIFFModeGray);
  if (merge.samples.empty()) return merge;
  int32_t colours = 0;
  switch (output.colorMode) {
    case kVKTIFFModeGray:
      colours = 1;
      break;
    case kVKTIFFModeRGB:
      colours = 3;
      break;
    case kVKTIFFModeCMYK:
      colours = 4;
      break;
    case kVKTIFFModeIndexed:
      colours = 0;
      break;
    default:
      dropMaskSamples(&merge);
      return merge;
  }
  const int64_t pixelBytes = colours == 0 ? 2 : colours + 1;
  const int64_t width = output.width;
  const int64_t height = output.height;
  if (width <= 0 || height <= 0 || output.dataOffset < 0 ||
      output.dataOffset + width * height * pixelBytes > output.data->length()) {
    dropMaskSamples(&merge);
    return merge;
  }
  merge.colours = colours;
  merge.pixelBytes = pixelBytes;
  merge.indexed = output.colorMode == kVKTIFFModeIndexed;
  setMergeTarget(&merge, mask, output);
  return merge;
}

// Rows still to be decoded into an image's pixels, and then its soft mask
// merged into them: the merge waits for the rows.
class MaskedRows final : public VKImageBytesFill {
 public:
  MaskedRows(std::unique_ptr<VKImageBytesFill> rows, MaskMerge merge)
      : rows_(std::move(rows)), merge_(std::move(merge)) {}
  ~MaskedRows() override { run(); }

  void run() noexcept override {
    if (ran_) return;
    ran_ = true;
    rows_->run();
    applyMaskMerge(merge_);
    merge_ = MaskMerge();
  }
  void discard() noexcept override {
    if (ran_) return;
    ran_ = true;
    rows_->discard();
    dropMaskSamples(&merge_);
    merge_ = MaskMerge();
  }
  int64_t heldBytes() const override {
    return rows_->heldBytes() + (merge_.maskRows ? merge_.maskRows->heldBytes() : 0) +
           static_cast<int64_t>(merge_.samples.size()) +
           static_cast<int64_t>(merge_.columns.size() * sizeof(int64_t));
  }
  int64_t pendingBytes() const override { return ran_ ? 0 : rows_->pendingBytes(); }

 private:
  std::unique_ptr<VKImageBytesFill> rows_;
  MaskMerge merge_;
  bool ran_ = false;
};

// Merges the image's soft mask into its pixels; where its rows are left to
// a job, that job merges it once they are decoded, the mask's own rows
// (which may be left to it too) decoded first.
void mergeSoftMask(VKPDFContext *context, VKPDFXObject *xobject, VKPDFImageRowsDeferral *deferral) {
  MaskMerge merge = planSoftMask(context, xobject, deferral != nullptr && deferral->job);
  if (merge.pixels == nullptr) return;
  if (deferral != nullptr && deferral->job) {
    try {
      deferral->job = std::make_unique<MaskedRows>(std::move(deferral->job), std::move(merge));
      return;
    } catch (const std::bad_alloc &) {
      // The rows are decoded here, and the mask merged at once.
      if (deferral->job) deferral->job->run();
      deferral->job.reset();
    }
  }
  applyMaskMerge(merge);
}

// Replaces the file data by a placeholder picture of the image's size in
// points, labelled with the label without its extension (kept for an image
// with an OPI dictionary).
void replaceWithPlaceholder(VKPDFXObject *xobject, std::string label) {
  VKPDFImageOutput &output = xobject->output;
  if ((xobject->opi.flags & 1u) == 0) {
    const size_t dot = label.find_last_of('.');
    if (dot != std::string::npos && dot > 0) label.erase(dot);
  }
  const double xResolution = output.xResolution > 0 ? output.xResolution : 72.0;
  const double yResolution = output.yResolution > 0 ? output.yResolution : 72.0;
  const double width = std::clamp(xobject->width * 72.0 / xResolution + 0.5, 1.0, 1e6);
  const double height = std::clamp(xobject->height * 72.0 / yResolution + 0.5, 1.0, 1e6);
  VKUniStr1024 labelText;
  VKUniStrSetCString(&labelText, label.c_str());
  VKReleaseAndNull(&output.data);
  output.dataOffset = 0;
  output.data =
      VKMakePlaceholderImage(static_cast<int32_t>(width), static_cast<int32_t>(height), &labelText);
}

// Where the DCT filter stands in the image's filters when it is the last
// one and only byte filters (which leave a JPEG file as it was encoded)
// come before it; -1 otherwise.
int32_t jpegFilterIndex(const VKPDFDecodeParameters &parameters) {
  int32_t count = 0;
  while (count < kVKPDFMaxFilterKinds && parameters.filterKinds[count] != kVKPDFFilterNone) ++count;
  if (count == 0 || parameters.filterKinds[count - 1] != kVKPDFFilterDCT ||
      parameters.predictor != 0)
    return -1;
  for (int32_t index = 0; index + 1 < count; ++index) {
    if (!VKPDFFilterUndoesByteEncoding(parameters.filterKinds[index])) return -1;
  }
  return count - 1;
}

// The bytes the DCT filter of the open image stream reads: its raw bytes,
// decoded through the byte filters before it. Empty when they cannot be
// read, or run past limit bytes.
std::vector<uint8_t> readJPEGBytes(VKPDFContext *context, const VKPDFStream *open,
                                   VKPDFDecodeParameters parameters, int64_t limit) {
  const int32_t dct = jpegFilterIndex(parameters);
  if (dct < 0) return {};
  std::vector<uint8_t> raw = VKPDFReadRawStreamBytes(context, open);
  if (dct == 0) {
    if (static_cast<int64_t>(raw.size()) > limit) return {};
    return raw;
  }
  const auto rawLength = static_cast<int64_t>(raw.size());
  std::fill(parameters.filterKinds + dct, parameters.filterKinds + kVKPDFMaxFilterKinds,
            kVKPDFFilterNone);
  VKPDFStream stream;
  stream.parameters = parameters;
  stream.decodedLimit = limit + 1;
  uint8_t window[kVKPDFBlockSize + 2];
  int64_t position = kVKPDFBlockSize;
  // Each read capped at a block, as the stream's own source reads.
  VKPDFOpenFilterChain(
      &stream,
      std::make_unique<VKPDFKeptBytesSource>(
          std::make_shared<const std::vector<uint8_t>>(std::move(raw)), kVKPDFBlockSize),
      window, kVKPDFBlockSize, &position, rawLength);
  std::vector<uint8_t> bytes;
  while (VKPDFReadFilteredBlock(&stream) == 0) {
    if (position < 0 || position > kVKPDFBlockSize) break;
    bytes.insert(bytes.end(), window + position, window + kVKPDFBlockSize);
    if (static_cast<int64_t>(bytes.size()) > limit) break;
  }
  VKPDFFreeFilterChain(&stream);
  if (static_cast<int64_t>(bytes.size()) > limit || (stream.flags & kVKPDFStreamLimitReached) != 0)
    return {};
  return bytes;
}

// True when the image's file holds exactly the pixels a JPEG decoder gives
// for its stream's bytes: one DCT filter over 8-bit DeviceGray or DeviceRGB
// samples (or ICC-based ones of one or three components), read whole from
// the stream as stored (no /Decode array, no inversion, mask, tint, spot or
// lookup), written as 8-bit grey or RGB without alpha. The conversion then
// did nothing to the decoded samples but lay them out.
bool samplesAreTheJPEG(const VKPDFXObject &xobject, const VKPDFStream *stream) {
  if (stream == nullptr || (stream->flags & kVKPDFStreamInlineImage) != 0 ||
      !VKPDFImageMayBePlainJPEG(&xobject))
    return false;
  const bool gray = xobject.imageKind == kVKPDFImageGray;
  const VKPDFImageOutput &output = xobject.output;
  return output.colorMode == (gray ? kVKTIFFModeGray : kVKTIFFModeRGB) &&
         output.bitsPerSample == 8 &&
         (output.flags & (kVKPDFImageOutputAlpha | kVKPDFImageOutputSeparation |
                          kVKPDFImageOutputJoinedStrips)) == 0 &&
         output.lookup == nullptr && output.width == xobject.width &&
         output.height == xobject.height && output.windowLeft == 0 && output.windowTop == 0 &&
         output.windowRight == xobject.width && output.windowBottom == xobject.height;
}

}  // namespace

bool VKPDFIsBilevelGrayImage(const VKPDFXObject *xobject) {
  const VKPDFColorSpace &space = xobject->colorSpace;
  return xobject->imageKind == kVKPDFImageGray && xobject->bitsPerComponent == 1 &&
         (xobject->flags & (kVKPDFXObjectImageMask | kVKPDFXObjectPaletteMask)) == 0 &&
         VKPDFXObjectSoftMask(xobject) == nullptr && space.color.model == kVKPDFModelGray &&
         !isSpotSpace(space) && !hasTintTransform(space);
}

void VKPDFMakeImageFileName(VKPDFContext *context, char *buffer, const char *extension, bool jbig2,
                            bool ocr) {
  char word[kVKCStringBufferSize];
  if (jbig2) {
    snprintf(word, sizeof word, "JBIG");
  } else {
    VKLocalizedCString(&kVKLocalizedImage, word);
  }
  buffer[0] = 0;
  if (ocr) appendText(buffer, "_OCR");
  appendText(buffer, word);
  if (context->content->imageNameCounter < INT32_MAX) ++context->content->imageNameCounter;
  appendTwoDigitNumber(buffer, context->content->imageNameCounter);
  appendText(buffer, "-p");
  appendTwoDigitNumber(buffer, context->currentPageNumber);
  if (extension != nullptr) appendText(buffer, extension);
}

bool VKPDFImageMayBePlainJPEG(const VKPDFXObject *xobject) {
  if (xobject == nullptr || jpegFilterIndex(xobject->streamParameters) < 0) return false;
  const VKPDFColorSpace &space = xobject->colorSpace;
  // An ICC-based space of one or three components lays its samples out as
  // DeviceGray or DeviceRGB does: the profile goes beside them in the file.
  const bool icc = space.family == kVKPDFFamilyICCBased;
  const bool gray = xobject->imageKind == kVKPDFImageGray &&
                    (space.family == kVKPDFModelGray || (icc && space.iccComponents == 1));
  const bool rgb = xobject->imageKind == kVKPDFImageRGB &&
                   (space.family == kVKPDFModelRGB || (icc && space.iccComponents == 3));
  constexpr uint32_t kChangedSamples = kVKPDFXObjectImageMask | kVKPDFXObjectInverted |
                                       kVKPDFXObjectPaletteMask | kVKPDFXObjectTintTransformed |
                                       kVKPDFXObjectSpotPainted | kVKPDFXObjectIsMask |
                                       kVKPDFXObjectImageStrip;
  return (gray || rgb) && xobject->bitsPerComponent == 8 && xobject->decodeCount == 0 &&
         (xobject->flags & kChangedSamples) == 0 && VKPDFXObjectSoftMask(xobject) == nullptr &&
         !VKPDFImageHasSampleBuffer(xobject) && space.colorantCount == 0;
}

int32_t VKPDFMakeImagePlaceholder(VKPDFContext *context, VKPDFPageObject *object) {
  VKPDFXObject *xobject = object->image;
  if (xobject == nullptr) return 1;
  const VKPDFImportSettings &settings = context->content->importSettings;
  const bool linked = VKUniStrLength(&xobject->linkedFile.path) > 0 &&
                      ((xobject->flags & kVKPDFXObjectExternalFile) != 0 ||
                       (settings.useOriginalImageNames != 0 && settings.generateImageNames == 0));
  std::string name;
  std::string label;
  if (linked) {
    const std::string path = utf8Of(xobject->linkedFile.path);
    name = nameFromDocument(context, path, false, isOCRImage(object));
    const size_t slash = path.find_last_of("/\\:");
    label = slash == std::string::npos ? path : path.substr(slash + 1);
  } else {
    name =
        generatedImageName(context, imageCodec(xobject) == kVKPDFFilterJBIG2, isOCRImage(object));
    label = name;
  }
  setOutputName(&xobject->output, name);
  replaceWithPlaceholder(xobject, label);
  return 1;
}

int32_t VKPDFConvertImageToTIFF(VKPDFContext *context, VKPDFPageObject *object,
                                VKPDFImageRowsDeferral *deferral) {
  VKPDFXObject *xobject = object->image;
  VKPDFImageOutput &output = xobject->output;
  VKPDFResetImageWindow(context, xobject);
  const OutputFormat format = chooseOutputFormat(context, object);
  output.colorMode = format.mode;
  output.bitsPerSample = format.bits;
  output.flags = static_cast<uint16_t>(format.alpha ? output.flags | kVKPDFImageOutputAlpha
                                                    : output.flags & ~kVKPDFImageOutputAlpha);
  if (format.alpha) {
    object->objectFlags |= kVKPDFObjectFlagImageAlpha;
  } else {
    object->objectFlags &= ~kVKPDFObjectFlagImageAlpha;
  }

  const VKPDFImportSettings &settings = context->content->importSettings;
  VKReleaseAndNull(&output.clipResource);
  output.clipResourceLength = 0;
  if (settings.embeddedProfiles != 0 && settings.applyImageClipPaths != 0 &&
      object->paths != nullptr && xobject->inlineSamples == nullptr) {
    output.bounds = object->bounds;
    output.flatness = xobject->flatness;
    output.clipResource = VKPDFMakeClippingPathResource(object);
    if (output.clipResource != nullptr) {
      output.clipResourceLength = static_cast<int32_t>(output.clipResource->length());
    }
  }
  VKPDFResolveImageInversion(xobject);
  VKPDFBuildImageLookup(xobject);

  VKTIFFWriterState state;
  state.width = output.width;
  state.height = output.height;
  state.xResolution = output.xResolution;
  state.yResolution = output.yResolution;
  state.colorMode = output.colorMode;
  state.bitsPerSample = output.bitsPerSample;
  state.extraSamples = format.alpha ? 1 : 0;
  state.imageResources = output.clipResource;
  state.imageResourcesLength = output.clipResourceLength;
  if (profileFits(xobject->colorSpace, output.colorMode)) {
    state.iccProfile = xobject->colorSpace.iccProfile;
    state.iccProfileLength =
        static_cast<int32_t>(std::min<int64_t>(state.iccProfile->length(), INT32_MAX));
  }
  if (output.colorMode == kVKTIFFModeIndexed || xobject->imageKind == kVKPDFImageIndexed) {
    VKPDFBuildTIFFColorMap(state.palette, xobject);
  }
  VKTIFFSetUpDirectory(&state, 0);
  int32_t result = kVKStatusMemoryFull;
  if (state.output) {
    VKTIFFWriteHeader(&state);
    VKTIFFReserveImageData(&state);
    output.dataOffset = state.imageOffset;
    const VKPDFImageSink sink = {&state, putIntoTIFF, takeTIFFArea};
    // The soft mask is merged below, by the rows' job where there is one.
    if (deferral != nullptr) deferral->softMaskMergedAfter = true;
    result = VKPDFWriteImageSamples(context, xobject, &sink, deferral);
  }
  VKReleaseAndNull(&output.data);
  if (result == 0 || result == kVKPDFStatusCancelled) output.data = state.output.detach();
  VKReleaseAndNull(&output.clipResource);
  output.clipResourceLength = 0;
  if (result == 0) mergeSoftMask(context, xobject, deferral);
  return result;
}

int32_t VKPDFExtractImage(VKPDFContext *context, VKPDFPageObject *object,
                          std::unique_ptr<VKImageBytesFill> *deferredRows,
                          std::vector<uint8_t> *jpegBytes) {
  if (jpegBytes != nullptr) jpegBytes->clear();
  VKPDFXObject *xobject = object->image;
  if (xobject == nullptr) return 0;
  VKPDFImageOutput &output = xobject->output;
  for (int32_t index = 0; index < kVKPDFMaxFilterKinds; ++index) {
    const uint8_t filter = xobject->streamParameters.filterKinds[index];
    if (filter == kVKPDFFilterNone) break;
    if (filter == kVKPDFFilterDCT) VKPDFXObjectSetFlag(xobject, kVKPDFXObjectDCT, true);
  }
  xobject->outputType = kOutputTypeTIFF;

  const VKPDFImportSettings &settings = context->content->importSettings;
  if (VKUniStrLength(&xobject->linkedFile.path) > 0 && settings.useOriginalImageNames != 0 &&
      settings.generateImageNames == 0) {
    setOutputName(&output, nameFromDocument(context, utf8Of(xobject->linkedFile.path), false,
                                            isOCRImage(object)));
  } else if (const std::u16string_view imageName = VKPDFXObjectImageName(xobject);
             !imageName.empty()) {
    setOutputName(&output, nameFromDocument(context, utf8Of(imageName), false, isOCRImage(object)));
  } else {
    setOutputName(&output, generatedImageName(context, false, isOCRImage(object)));
  }
  VKReleaseAndNull(&output.data);
  output.dataOffset = 0;

  int32_t result = 0;
  bool undecodable = false;
  {
    ImageSource source(context, xobject);
    // A JPEG 2000 or JBIG2 image that cannot be decoded is renamed as a
    // placeholder (a JBIG2 one under a JBIG name) below.
    undecodable = !source.ready() && imageCodec(xobject) != kVKPDFFilterNone;
    if (source.ready()) {
      VKPDFImageRowsDeferral deferral;
      deferral.stream = source.openStream();
      deferral.parameters = source.preparedParameters();
      const bool defer = deferredRows != nullptr && deferral.stream != nullptr;
      result = VKPDFConvertImageToTIFF(context, object, defer ? &deferral : nullptr);
      // Rows are left to a job only when the file is kept (0 or a cancel).
      assert(!deferral.job || output.data != nullptr);
      if (deferral.job) *deferredRows = std::move(deferral.job);
      if (jpegBytes != nullptr && result == 0 && output.data != nullptr &&
          samplesAreTheJPEG(*xobject, deferral.stream)) {
        try {
          // A JPEG file larger than the samples it decodes to is not one
          // worth drawing from.
          const int64_t samples = int64_t{xobject->width} * xobject->height *
                                  (xobject->imageKind == kVKPDFImageRGB ? 3 : 1);
          *jpegBytes = readJPEGBytes(context, deferral.stream, deferral.parameters, samples);
        } catch (const std::bad_alloc &) {
          jpegBytes->clear();
        }
        // Only data that starts as a JPEG file does is one.
        if (jpegBytes->size() < 3 || (*jpegBytes)[0] != 0xFF || (*jpegBytes)[1] != 0xD8 ||
            (*jpegBytes)[2] != 0xFF)
          jpegBytes->clear();
      }
    }
    source.close();
    if (source.wholeImageDecoded()) releaseDecodedSamples(xobject);
  }
  if (undecodable) {
    // The placeholder names the image itself; the name given above is
    // given back so that a linked file's name is not taken twice.
    releaseImageName(context, utf8Of(output.file.path));
    VKReleaseAndNull(&output.data);
    VKPDFMakeImagePlaceholder(context, object);
    result = 0;
  } else if (result != kVKPDFStatusCancelled && (result != 0 || output.data == nullptr)) {
    // An image that could not be read or written gets a placeholder under
    // the name already given.
    replaceWithPlaceholder(xobject, utf8Of(output.file.path));
    result = 0;
  }
  VKReleaseAndNull(&output.clipResource);
  VKReleaseAndNull(&output.lookup);
  return result;
}
