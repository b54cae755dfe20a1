#include "engine/foundation/images/VKPlaceholderImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/foundation/io/VKPathNames.h"
#include "engine/foundation/strings/VKCString.h"
#include "platform/imageio/BitmapContext.h"
#include "platform/imageio/ImageCodecs.h"

namespace {

using ardix::platform::BitmapContext;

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
// Rows of plain background kept above and below the box in the band the
// label is drawn in: far more than a 12-point line reaches beyond it.
constexpr int32_t kBandMargin = 48;

struct Label {
  std::string text;
  double x = 0;
  double y = 0;
  double width = 0;
};

// Where the label's line goes in an image of width x height: its origin
// (from the bottom left) and advance.
Label PlaceLabel(BitmapContext *context, int32_t width, int32_t height, const VKUniStr1024 &path) {
  VKUniStr1024 name;
  VKUniStrCopy(&name, &path);
  VKUniStrFileName(&name, false);
  char text[kVKCStringBufferSize];
  VKUniStrToUTF8(&name, text);
  Label label;
  label.text = text;
  const ardix::platform::TextAdvance advance =
      context->measureText(label.text, kLabelFontFamily, kLabelFontSize);
  label.x = width / 2 - advance.width / 2;
  label.y = height / 2 - advance.height / 2 - kBaselineDrop;
  label.width = advance.width;
  return label;
}

// The background, then the label's box and line with the image's origin
// lowered by bottom rows (the context holds the image's rows from bottom
// up).
void DrawPlaceholder(BitmapContext *context, int32_t width, int32_t rows, const Label *label,
                     int32_t bottom) {
  context->fillRect(0, 0, width, rows, kBackgroundColor);
  if (label == nullptr) return;
  const double y = label->y - bottom;
  const double boxX = label->x - kBoxMargin;
  const double boxY = y - kBoxMargin;
  const double boxWidth = label->width + 2 * kBoxMargin;
  context->strokeRect(boxX, boxY, boxWidth, kBoxHeight, kBoxLineWidth, kBoxStrokeColor);
  context->fillRect(boxX, boxY, boxWidth, kBoxHeight, kBoxFillColor);
  context->drawText(label->text, kLabelFontFamily, kLabelFontSize, label->x, y, kLabelColor);
}

VKData *NewData(const std::vector<uint8_t> &bytes) {
  auto *result = new VKData(bytes.data(), static_cast<int64_t>(bytes.size()));
  if (result->bytes() == nullptr) {
    result->release();
    return nullptr;
  }
  return result;
}

}  // namespace

// All but the rows around the label are plain background: only a band of
// rows around it is drawn, and the encoder takes the others from one row of
// background, so a placeholder of a large picture never holds its pixels
// whole. The file has the same bytes as one drawn whole.
namespace {

VKData *makePlaceholder(int32_t width, int32_t height, const VKUniStr1024 *label,
                        const std::optional<ardix::platform::ImageResolution> &resolution) {
  if (width < 1 || height < 1 || !ardix::platform::ImageSizeFits(width, height, 4)) return nullptr;
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  auto background = BitmapContext::Create(width, 1);
  if (!background) return nullptr;
  DrawPlaceholder(background.get(), width, 1, nullptr, 0);
  std::vector<uint8_t> plainRow(rowBytes);
  background->copyImageRows(plainRow.data());

  const bool labelled = label != nullptr && VKUniStrLength(label) > 0;
  Label placed;
  if (labelled) placed = PlaceLabel(background.get(), width, height, *label);
  // The band's rows, counted from the bottom: the box with margins, within
  // the image.
  int32_t bandBottom = 0;
  int32_t bandTop = 0;
  if (labelled && std::isfinite(placed.y)) {
    const double low = std::floor(placed.y - kBoxMargin - kBoxLineWidth) - kBandMargin;
    const double high = std::ceil(placed.y - kBoxMargin + kBoxHeight + kBoxLineWidth) + kBandMargin;
    bandBottom = static_cast<int32_t>(std::clamp<double>(low, 0, height));
    bandTop = static_cast<int32_t>(std::clamp<double>(high, 0, height));
  } else if (labelled) {
    bandTop = height;
  }
  const int32_t bandRows = bandTop - bandBottom;
  std::vector<uint8_t> band(rowBytes * static_cast<size_t>(bandRows));
  if (bandRows > 0) {
    auto context = BitmapContext::CreateIn(width, bandRows, band.data());
    if (!context) context = BitmapContext::Create(width, bandRows);
    if (!context) return nullptr;
    DrawPlaceholder(context.get(), width, bandRows, &placed, bandBottom);
    context->copyImageRows(band.data());
    // A label that reaches a band edge inside the image (a script far taller
    // than the line) is drawn with the whole image instead.
    const bool topClear =
        bandTop == height || std::memcmp(band.data(), plainRow.data(), rowBytes) == 0;
    const bool bottomClear = bandBottom == 0 || std::memcmp(band.data() + rowBytes * (bandRows - 1),
                                                            plainRow.data(), rowBytes) == 0;
    if (!topClear || !bottomClear) {
      auto whole = BitmapContext::Create(width, height);
      if (!whole) return nullptr;
      DrawPlaceholder(whole.get(), width, height, &placed, 0);
      std::vector<uint8_t> encoded;
      if (!ardix::platform::EncodeTIFF(whole->image(), true, resolution, &encoded)) return nullptr;
      return NewData(encoded);
    }
  }
  // Rows from the top: the band covers height - bandTop up to height - bandBottom.
  const int32_t firstBandRow = height - bandTop;
  const ardix::platform::RGBARows rows{
      width, height, [&](int32_t y, uint8_t *destination) {
        const int32_t inBand = y - firstBandRow;
        const uint8_t *source = inBand >= 0 && inBand < bandRows
                                    ? band.data() + rowBytes * static_cast<size_t>(inBand)
                                    : plainRow.data();
        std::memcpy(destination, source, rowBytes);
      }};
  std::vector<uint8_t> encoded;
  if (!ardix::platform::EncodeTIFFRows(rows, true, resolution, &encoded)) return nullptr;
  return NewData(encoded);
}

}  // namespace

VKData *VKMakePlaceholderImage(int32_t width, int32_t height, const VKUniStr1024 *label) {
  return makePlaceholder(width, height, label, std::nullopt);
}

VKData *VKMakeLinkPlaceholderImage(int32_t width, int32_t height, const VKUniStr1024 *label) {
  const int32_t longest = std::max(width, height);
  if (width < 1 || height < 1 || longest <= kVKPlaceholderPreviewSide)
    return makePlaceholder(width, height, label, std::nullopt);
  const double scale = static_cast<double>(kVKPlaceholderPreviewSide) / longest;
  const auto side = [scale](int32_t points) {
    return std::max<int32_t>(1, static_cast<int32_t>(std::lround(points * scale)));
  };
  const int32_t pixelWidth = side(width);
  const int32_t pixelHeight = side(height);
  const ardix::platform::ImageResolution resolution{72.0 * pixelWidth / width,
                                                    72.0 * pixelHeight / height};
  return makePlaceholder(pixelWidth, pixelHeight, label, resolution);
}
