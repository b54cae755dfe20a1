#include "engine/pdf/content/objects/VKPDFXObjectCodecs.h"

#include <algorithm>

#include "engine/foundation/VKData.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFJBIG2Image.h"
#include "engine/pdf/file/syntax/VKPDFJPXImage.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"

namespace {

constexpr int64_t kReadGrowStep = 65536;

// The stream's data up to its end. The /Length of the record only says
// whether there is data: the filters before the JPX or JBIG2 step can make
// the data longer or shorter than the raw stream.
VKRef<VKData> readStreamData(VKPDFContext *context, const VKPDFXObject *xobject) {
  if (xobject->streamLength <= 0) return VKRef<VKData>();
  auto data = VKRef<VKData>::adopt(new VKData(
      1, 0, std::min<int64_t>(xobject->streamLength, kReadGrowStep), kReadGrowStep, false));
  while (!VKPDFInputExhausted(context) && VKPDFReadStopped(context) == 0) {
    auto *byte = static_cast<uint8_t *>(data->appendElements(1, false));
    if (byte == nullptr) return VKRef<VKData>();
    *byte = VKPDFNextChar(context);
  }
  if (data->count() == 0) return VKRef<VKData>();
  return data;
}

}  // namespace

int32_t VKPDFDecodeJPXImage(VKPDFContext *context, VKPDFXObject *xobject) {
  const VKRef<VKData> data = readStreamData(context, xobject);
  if (!data) return 0;
  VKPDFJPXImage image;
  if (!VKPDFDecodeJPXData(data->bytes(), data->length(), &image) || !image.samples) return 0;
  VKReleaseAndNull(&xobject->jpxSamples);
  xobject->decodedLength =
      static_cast<int32_t>(std::min<int64_t>(image.samples->length(), INT32_MAX));
  xobject->jpxSamples = image.samples.detach();
  return 1;
}

bool VKPDFDecodeJBIG2Image(VKPDFContext *context, VKPDFXObject *xobject) {
  const VKRef<VKData> data = readStreamData(context, xobject);
  if (!data) return false;
  VKPDFJBIG2Image image;
  if (!VKPDFDecodeJBIG2Data(data->bytes(), data->length(), nullptr, 0, &image) || !image.pages) {
    return false;
  }
  VKReleaseAndNull(&xobject->jbig2Samples);
  xobject->decodedLength =
      static_cast<int32_t>(std::min<int64_t>(image.pages->length(), INT32_MAX));
  xobject->jbig2Samples = image.pages.detach();
  return true;
}
