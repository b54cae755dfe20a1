#include "engine/foundation/images/VKPlaceholderImage.h"

#include <vector>

#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/io/VKPathNames.h"
#include "platform/imageio/BitmapContext.h"
#include "platform/imageio/ImageDestination.h"

namespace {

constexpr char kLabelFontFamily[] = "LucidaGrande";
constexpr double kLabelFontSize = 12;
constexpr ardix::platform::RGBColor kBackgroundColor{0.6, 0.6, 0.6};
constexpr ardix::platform::RGBColor kLabelColor{0.8, 0, 0};
constexpr ardix::platform::RGBColor kBoxFillColor{1, 1, 1};
constexpr ardix::platform::RGBColor kBoxStrokeColor{0, 0, 0};
// The box reaches this far left of and below the text origin, and is this
// tall.
constexpr double kBoxMargin = 6;
constexpr double kBoxHeight = 22;
constexpr double kBoxLineWidth = 2;
// The baseline sits this far below the centre.
constexpr double kBaselineDrop = 3;

void DrawLabel(ardix::platform::BitmapContext *context, int32_t width, int32_t height,
               const VKUniStr1024 &label) {
  VKUniStr1024 name;
  VKUniStrCopy(&name, &label);
  VKUniStrFileName(&name, false);
  char text[kVKCStringBufferSize];
  VKUniStrToUTF8(&name, text);
  ardix::platform::TextAdvance advance =
      context->measureText(text, kLabelFontFamily, kLabelFontSize);
  double x = width / 2 - advance.width / 2;
  double y = height / 2 - advance.height / 2 - kBaselineDrop;
  double boxX = x - kBoxMargin;
  double boxY = y - kBoxMargin;
  double boxWidth = advance.width + 2 * kBoxMargin;
  context->strokeRect(boxX, boxY, boxWidth, kBoxHeight, kBoxLineWidth, kBoxStrokeColor);
  context->fillRect(boxX, boxY, boxWidth, kBoxHeight, kBoxFillColor);
  context->drawText(text, kLabelFontFamily, kLabelFontSize, x, y, kLabelColor);
}

}  // namespace

VKData *VKMakePlaceholderImage(int32_t width, int32_t height, const VKUniStr1024 *label) {
  if (width < 1 || height < 1) return nullptr;
  auto context = ardix::platform::BitmapContext::Create(width, height);
  if (!context) return nullptr;
  context->fillRect(0, 0, width, height, kBackgroundColor);
  if (label != nullptr && VKUniStrLength(label) > 0)
    DrawLabel(context.get(), width, height, *label);

  ardix::platform::ImageEncodeOptions options;
  options.format = ardix::platform::ImageFileFormat::TIFF;
  options.lzwCompression = true;
  std::vector<uint8_t> encoded;
  if (!ardix::platform::EncodeImage(context->image(), options, &encoded)) return nullptr;
  auto *result = new VKData(encoded.data(), static_cast<int64_t>(encoded.size()));
  if (result->bytes() == nullptr) {
    result->release();
    return nullptr;
  }
  return result;
}
