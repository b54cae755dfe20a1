#include "engine/pdf/content/objects/VKPDFXObjectCodecs.h"

#include <algorithm>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/file/codecs/VKPDFJBIG2Image.h"
#include "engine/pdf/file/codecs/VKPDFJPXImage.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFLimits.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFWalkStreamObject.h"

namespace {

constexpr int64_t kReadGrowStep = 65536;

// Appends the bytes of the current stream to data up to its end.
bool appendStreamBytes(VKPDFContext *context, VKData *data) {
  while (!VKPDFInputExhausted(context) && VKPDFReadStopped(context) == 0) {
    auto *byte = static_cast<uint8_t *>(data->appendElements(1, false));
    if (byte == nullptr) return false;
    *byte = VKPDFNextChar(context);
  }
  return true;
}

// The stream's data up to its end. The /Length of the record only says
// whether there is data: the filters before the JPX or JBIG2 step can make
// the data longer or shorter than the raw stream.
VKRef<VKData> readStreamData(VKPDFContext *context, const VKPDFXObject *xobject) {
  if (xobject->streamLength <= 0) return VKRef<VKData>();
  auto data = VKRef<VKData>::adopt(new VKData(
      1, 0, std::min<int64_t>(xobject->streamLength, kReadGrowStep), kReadGrowStep, false));
  if (!appendStreamBytes(context, data.get()) || data->count() == 0) return VKRef<VKData>();
  return data;
}

// The decoded data of the image's /JBIG2Globals stream; null without one or
// when it holds nothing. The global segments are decoded before the page's
// own: a symbol region that draws global symbols would otherwise come out
// without them.
VKRef<VKData> readJBIG2Globals(VKPDFContext *context, const VKPDFXObject *xobject) {
  VKPDFObjectRef ref;
  ref.number = xobject->streamParameters.jbig2GlobalsNumber;
  ref.generation = xobject->streamParameters.jbig2GlobalsGeneration;
  if (ref.number <= 0) return VKRef<VKData>();
  auto data = VKRef<VKData>::adopt(new VKData(1, 0, 0, kReadGrowStep, false));
  bool complete = false;
  VKPDFWalkStreamObject(
      context, &ref, [](VKPDFContext *) { return false; },
      [&](VKPDFContext *reading) { complete = appendStreamBytes(reading, data.get()); });
  if (!complete || data->count() == 0) return VKRef<VKData>();
  return data;
}

// The decoded samples are 8 bits each. An image without a colour space of
// its own takes the data's components; extra components of the data (an
// alpha channel) are dropped so that the pixels hold what the record says.
void fitJPXComponents(VKPDFXObject *xobject, VKPDFJPXImage *image) {
  xobject->bitsPerComponent = 8;
  if (xobject->colorSpace.family == 0) {
    xobject->components = image->components;
    xobject->imageKind = image->components == 1   ? kVKPDFImageGray
                         : image->components == 4 ? kVKPDFImageCMYK
                                                  : kVKPDFImageRGB;
    return;
  }
  const int64_t kept = xobject->components;
  const int64_t given = image->components;
  if (kept < 1 || given <= kept) return;
  uint8_t *bytes = image->samples->bytes();
  const int64_t pixels = image->samples->length() / given;
  for (int64_t pixel = 0; pixel < pixels; ++pixel) {
    for (int64_t component = 0; component < kept; ++component) {
      bytes[pixel * kept + component] = bytes[pixel * given + component];
    }
  }
  image->samples->setCount(pixels * kept);
}

}  // namespace

int32_t VKPDFDecodeJPXImage(VKPDFContext *context, VKPDFXObject *xobject) {
  const VKRef<VKData> data = readStreamData(context, xobject);
  if (!data) return 0;
  VKPDFJPXImage image;
  if (!VKPDFDecodeJPXData(data->bytes(), data->length(), context->limits.imageSamples, &image) ||
      !image.samples) {
    if (image.overSampleLimit) VKPDFReportLimitReached(context, "samples per image");
    return 0;
  }
  fitJPXComponents(xobject, &image);
  VKReleaseAndNull(&xobject->jpxSamples);
  xobject->decodedLength =
      static_cast<int32_t>(std::min<int64_t>(image.samples->length(), INT32_MAX));
  xobject->jpxSamples = image.samples.detach();
  return 1;
}

bool VKPDFDecodeJBIG2Image(VKPDFContext *context, VKPDFXObject *xobject) {
  const VKRef<VKData> data = readStreamData(context, xobject);
  if (!data) return false;
  const VKRef<VKData> globals = readJBIG2Globals(context, xobject);
  VKPDFJBIG2Image image;
  if (!VKPDFDecodeJBIG2Data(data->bytes(), data->length(), globals ? globals->bytes() : nullptr,
                            globals ? globals->length() : 0, context->limits.imageSamples,
                            &image) ||
      !image.pages) {
    if (image.overSampleLimit) VKPDFReportLimitReached(context, "samples per image");
    return false;
  }
  VKReleaseAndNull(&xobject->jbig2Samples);
  xobject->bitsPerComponent = 1;
  xobject->components = 1;
  xobject->decodedLength =
      static_cast<int32_t>(std::min<int64_t>(image.pages->length(), INT32_MAX));
  xobject->jbig2Samples = image.pages.detach();
  return true;
}
