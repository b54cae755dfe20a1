// The preview of a vector picture: its op records drawn into a one-page PDF
// that is made in memory (no file is written, so previews of several
// documents can be made at once). The display list's coordinates have y
// upwards with the page box's origin at (left, top); the page flips them
// onto the canvas. Colours of CMYK, Lab and separation spaces are turned into
// RGB by the engine's colour conversions, since the canvas is RGB.

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/fonts_colours/colours/VKColorConversions.h"
#include "engine/fonts_colours/fonts/VKFontStyleNames.h"
#include "engine/readers/quark/vector/VKQuarkMatrixParts.h"
#include "engine/readers/quark/vector/VKQuarkVectorPicture.h"
#include "platform/canvas/PDFCanvas.h"
#include "platform/imageio/ImageDecoder.h"
#include "platform/text/Font.h"
#include "platform/text/GlyphRunDrawing.h"

namespace vkReader {
namespace {

using ardix::platform::Canvas;
using ardix::platform::CanvasColor;
using ardix::platform::CanvasGradient;
using ardix::platform::CanvasMatrix;
using ardix::platform::CanvasPath;
using ardix::platform::CanvasPoint;
using ardix::platform::CanvasRect;

constexpr double kTextTolerance = 0.0000625;

enum class DeviceSpace { gray, rgb, cmyk, lab };

// The drawing state of one save level (VKQuarkPictDrawState); a stack of
// them is kept while drawing.
struct DrawState {
  int32_t fillSpace = 0;
  double fillAlpha = 1;
  int32_t strokeSpace = 0;
  double strokeAlpha = 1;
  DeviceSpace fillDevice = DeviceSpace::gray;
  DeviceSpace strokeDevice = DeviceSpace::gray;
  int32_t fontIndex = -1;
  double textScaleX = 12;
  double textUnitX = 12;
  double textScaleY = 12;
  double textUnitY = 12;
  double fontSize = 1;
  double textX = 0, textY = 0;
  double lineX = 0, lineY = 0;
  double leading = 0;
  double characterSpacing = 0;
  CanvasMatrix textMatrix;
  CanvasColor fill{0, 0, 0, 1};  // mirrors the canvas's fill colour, for text
};

double unit(double value) { return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0; }

// Lab of the D50 white point (the pictures' Lab space) as Lab of the D65
// white that the engine's conversion to sRGB takes: through XYZ with the
// Bradford adaptation.
void labD50ToD65(double lab[3]) {
  auto inverse = [](double t) {
    return t * t * t > 216.0 / 24389.0 ? t * t * t : (116 * t - 16) * 27.0 / 24389.0;
  };
  auto forward = [](double t) {
    return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16) / 116;
  };
  const double fy = (lab[0] + 16) / 116;
  const double x = 0.9642 * inverse(fy + lab[1] / 500);
  const double y = inverse(fy);
  const double z = 0.8249 * inverse(fy - lab[2] / 200);
  const double x65 = 0.9555766 * x - 0.0230393 * y + 0.0631636 * z;
  const double y65 = -0.0282895 * x + 1.0099416 * y + 0.0210077 * z;
  const double z65 = 0.0122982 * x - 0.0204830 * y + 1.3299098 * z;
  const double fx65 = forward(x65 / 0.95047);
  const double fy65 = forward(y65);
  const double fz65 = forward(z65 / 1.08883);
  lab[0] = 116 * fy65 - 16;
  lab[1] = 500 * (fx65 - fy65);
  lab[2] = 200 * (fy65 - fz65);
}

CanvasColor toCanvasColor(DeviceSpace space, const double c[4], double alpha) {
  CanvasColor colour;
  colour.alpha = unit(alpha);
  switch (space) {
    case DeviceSpace::gray:
      colour.red = colour.green = colour.blue = unit(c[0]);
      break;
    case DeviceSpace::rgb:
      colour.red = unit(c[0]);
      colour.green = unit(c[1]);
      colour.blue = unit(c[2]);
      break;
    case DeviceSpace::cmyk: {
      uint8_t rgb[3] = {};
      VKCMYKToRGB8(unit(c[0]), unit(c[1]), unit(c[2]), unit(c[3]), &rgb[0], &rgb[1], &rgb[2]);
      colour.red = rgb[0] / 255.0;
      colour.green = rgb[1] / 255.0;
      colour.blue = rgb[2] / 255.0;
      break;
    }
    case DeviceSpace::lab: {
      double lab[3] = {std::isfinite(c[0]) ? std::clamp(c[0], 0.0, 100.0) : 0,
                       std::isfinite(c[1]) ? std::clamp(c[1], -128.0, 128.0) : 0,
                       std::isfinite(c[2]) ? std::clamp(c[2], -128.0, 128.0) : 0};
      labD50ToD65(lab);
      uint16_t rgb[3] = {};
      VKLabToRGB16(lab, nullptr, rgb);
      colour.red = rgb[0] / 65535.0;
      colour.green = rgb[1] / 65535.0;
      colour.blue = rgb[2] / 65535.0;
      break;
    }
  }
  return colour;
}

DeviceSpace spaceOfCode(int32_t code) {
  if (code == VKQuarkPictCode("ccs1") || code == VKQuarkPictCode("lab ")) return DeviceSpace::lab;
  if (code == VKQuarkPictCode("gray")) return DeviceSpace::gray;
  if (code == VKQuarkPictCode("rgb ")) return DeviceSpace::rgb;
  return DeviceSpace::cmyk;
}

DeviceSpace spaceOfOp(const VKQuarkPictOp &op) {
  if (!op.colourSpace) return spaceOfCode(op.intValue());
  switch (op.colourSpace->componentCount) {
    case 1:
      return DeviceSpace::gray;
    case 0:
    case 3:
      return op.colourSpace->isLab != 0 ? DeviceSpace::lab : DeviceSpace::rgb;
    default:
      return DeviceSpace::cmyk;
  }
}

ardix::platform::CanvasBlendMode blendModeOf(int32_t letters) {
  using Mode = ardix::platform::CanvasBlendMode;
  static const struct {
    char letters[3];
    Mode mode;
  } kModes[] = {{"NM", Mode::normal},     {"ML", Mode::multiply},   {"SC", Mode::screen},
                {"OL", Mode::overlay},    {"DK", Mode::darken},     {"LT", Mode::lighten},
                {"DG", Mode::colorDodge}, {"CB", Mode::colorBurn},  {"SL", Mode::softLight},
                {"HL", Mode::hardLight},  {"DF", Mode::difference}, {"EX", Mode::exclusion},
                {"HU", Mode::hue},        {"SA", Mode::saturation}, {"CL", Mode::color},
                {"LU", Mode::luminosity}};
  for (const auto &entry : kModes)
    if (VKQuarkOpcode(entry.letters) == letters) return entry.mode;
  return Mode::normal;
}

class OpPainter {
 public:
  OpPainter(Canvas &canvas, const VKQuarkVectorPicture &picture)
      : canvas_(canvas), picture_(picture) {}

  // The fill colour in force when drawing starts is the caller's.
  void run(const CanvasColor &fill) {
    state().fill = fill;
    for (const VKQuarkPictOp &op : picture_.ops) draw(op);
    while (saves_ > 0) {
      canvas_.restoreState();
      --saves_;
    }
  }

 private:
  DrawState &state() { return states_.back(); }

  void draw(const VKQuarkPictOp &op) {
    const int32_t code = op.opcode;
    auto is = [code](const char(&letters)[3]) { return code == VKQuarkOpcode(letters); };
    const double *v = op.values;
    if (is("NP")) {
      path_ = CanvasPath();
    } else if (is("MT")) {
      path_.moveTo(v[0], v[1]);
    } else if (is("LT")) {
      path_.lineTo(v[0], v[1]);
    } else if (is("L2")) {
      const bool inData = op.kind == kVKQuarkOpData;
      const double *points = inData ? op.numbers.data() : v;
      const size_t available = inData ? op.numbers.size() / 2 : 4;
      const size_t count = std::min<size_t>(static_cast<size_t>(std::max(op.count, 0)), available);
      for (size_t i = 0; i < count; ++i) path_.lineTo(points[2 * i], points[2 * i + 1]);
    } else if (is("CT")) {
      path_.curveTo(v[0], v[1], v[2], v[3], v[4], v[5]);
    } else if (is("CP")) {
      path_.close();
    } else if (is("CL") || is("EC")) {
      // An empty path clips nothing away, for the even-odd rule too: a clip
      // to it would hide everything drawn after it.
      if (!path_.isEmpty())
        canvas_.clipToPath(path_, is("CL") ? ardix::platform::CanvasFillRule::nonZero
                                           : ardix::platform::CanvasFillRule::evenOdd);
      path_ = CanvasPath();
    } else if (is("FL") || is("EO")) {
      canvas_.fillPath(path_, is("FL") ? ardix::platform::CanvasFillRule::nonZero
                                       : ardix::platform::CanvasFillRule::evenOdd);
      path_ = CanvasPath();
    } else if (is("SK")) {
      const VKQuarkPictColorSpace *space =
          VKQuarkFindPictColorSpace(&picture_, state().strokeSpace);
      if (space != nullptr && !space->stops.empty())
        gradient(*space, true);
      else
        canvas_.strokePath(path_);
      path_ = CanvasPath();
    } else if (is("FC")) {
      const VKQuarkPictColorSpace *space = VKQuarkFindPictColorSpace(&picture_, op.intValue());
      if (space != nullptr && !space->stops.empty()) gradient(*space, false);
    } else if (is("CM")) {
      const CanvasMatrix m{v[0], v[1], v[2], v[3], v[4], v[5]};
      if (!(m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.tx == 0 && m.ty == 0))
        canvas_.concat(m);
    } else if (is("TL")) {
      canvas_.translate(v[0], v[1]);
    } else if (is("GS")) {
      // Saves nest at most kMaxSaveDepth deep; deeper ones and their
      // restores are only counted, so a hostile picture cannot grow the
      // state stack without end.
      if (saves_ >= kMaxSaveDepth) {
        ++unsavedDepth_;
        return;
      }
      canvas_.saveState();
      ++saves_;
      states_.push_back(state());
    } else if (is("GR")) {
      if (unsavedDepth_ > 0) {
        --unsavedDepth_;
        return;
      }
      if (saves_ > 0) {
        canvas_.restoreState();
        --saves_;
      }
      if (states_.size() > 1) states_.pop_back();
    } else if (is("LW")) {
      canvas_.setLineWidth(v[0]);
    } else if (is("LC")) {
      // Caps and joins are 0 .. 2 (butt, round, square; miter, round,
      // bevel); a value outside that is taken as the nearest one.
      canvas_.setLineCap(
          static_cast<ardix::platform::CanvasLineCap>(std::clamp(op.intValue(), 0, 2)));
    } else if (is("LJ")) {
      canvas_.setLineJoin(
          static_cast<ardix::platform::CanvasLineJoin>(std::clamp(op.intValue(), 0, 2)));
    } else if (is("ML")) {
      canvas_.setMiterLimit(std::trunc(v[0] + 0.5));
    } else if (is("DP")) {
      if (op.numbers.size() > 2)
        canvas_.setLineDash(std::vector<double>(op.numbers.begin() + 2, op.numbers.end()),
                            op.numbers[1]);
    } else if (is("FT")) {
      canvas_.setFlatness(v[0]);
    } else if (is("RI")) {
      // The rendering intent is not passed on: every colour is turned into
      // RGB here (above) before it reaches the canvas, which draws in RGB
      // only, so there is no later colour conversion for an intent to steer.
    } else if (is("BM")) {
      canvas_.setBlendMode(blendModeOf(op.intValue()));
    } else if (is("CA")) {
      state().strokeAlpha = v[0];
    } else if (is("ca")) {
      state().fillAlpha = v[0];
    } else if (is("CS")) {
      state().strokeSpace = op.intValue();
      state().strokeDevice = spaceOfOp(op);
    } else if (is("Cs")) {
      state().fillSpace = op.intValue();
      state().fillDevice = spaceOfOp(op);
    } else if (is("SS")) {
      canvas_.setStrokeColor(
          colour(op, state().strokeSpace, state().strokeDevice, state().strokeAlpha));
    } else if (is("Sc")) {
      state().fill = colour(op, state().fillSpace, state().fillDevice, state().fillAlpha);
      canvas_.setFillColor(state().fill);
    } else if (is("FN")) {
      // The canvas takes a font with each glyph run: the font (embedded, or
      // the Arial fallback) is picked by this index when text is shown.
      state().fontIndex = op.count;
    } else if (is("TS")) {
      state().fontSize = v[0];
      state().textUnitX = state().textScaleX * v[0];
      state().textUnitY = state().textScaleY * v[0];
    } else if (is("TM")) {
      DrawState &s = state();
      s.textMatrix = CanvasMatrix{v[0], v[1], v[2], v[3], v[4], v[5]};
      VKQuarkMatrixParts parts;
      const VKRect unitRect{0, 0, 1, 1};
      const VKMatrix matrix{v[0], v[1], v[2], v[3], v[4], v[5]};
      VKQuarkTransformRect(unitRect, matrix, &parts, kTextTolerance);
      s.textScaleX = parts.scaleX;
      s.textScaleY = parts.scaleY;
      s.textUnitX = s.textScaleX * s.fontSize;
      s.textUnitY = s.textScaleY * s.fontSize;
      s.textX = s.lineX = v[4];
      s.textY = s.lineY = v[5];
    } else if (is("TN")) {
      DrawState &s = state();
      s.lineX = s.textX + v[0] * s.textUnitX;
      s.lineY = s.textY + v[1] * s.textUnitY;
      setTextPosition(s.lineX, s.lineY);
      s.textX = s.lineX;
      s.textY = s.lineY;
    } else if (is("TB")) {
      DrawState &s = state();
      setTextPosition(s.textMatrix.tx + v[0] * s.textUnitX, s.textMatrix.ty + v[1]);
    } else if (is("TG")) {
      DrawState &s = state();
      s.textY -= s.leading * s.textUnitY;
      setTextPosition(s.textX, s.textY);
    } else if (is("LD")) {
      state().leading = v[0];
    } else if (is("WS") || is("XS")) {
      state().characterSpacing = state().textUnitX != 0 ? v[0] / state().textUnitX : 0;
    } else if (is("TX")) {
      text(op);
    } else if (is("IM")) {
      image(op);
    }
  }

  void setTextPosition(double x, double y) {
    state().textMatrix.tx = x;
    state().textMatrix.ty = y;
  }

  CanvasColor colour(const VKQuarkPictOp &op, int32_t spaceCode, DeviceSpace device, double alpha) {
    double c[4] = {};
    const VKQuarkPictColorSpace *space = VKQuarkFindPictColorSpace(&picture_, spaceCode);
    const double *s = op.values;
    if (space == nullptr) {
      const bool direct =
          spaceCode == VKQuarkPictCode("ccs1") || spaceCode == VKQuarkPictCode("gray") ||
          spaceCode == VKQuarkPictCode("lab ") || spaceCode == VKQuarkPictCode("rgb ");
      const int32_t n = std::clamp(op.count, 0, 4);
      for (int32_t i = 0; i < n; ++i) c[i] = direct ? s[i] : 1 - s[i];
    } else if (space->componentCount != 0) {
      switch (space->color.model) {
        case 0:
          c[0] = s[0];
          break;
        case 1:
        case 3:
          std::copy(s, s + 3, c);
          break;
        case 2:
          for (int i = 0; i < 4; ++i) c[i] = space->kind == 'A' ? 1 - s[i] : s[i];
          break;
        default:
          break;
      }
    }
    return toCanvasColor(device, c, alpha);
  }

  void gradient(const VKQuarkPictColorSpace &space, bool stroke) {
    CanvasGradient gradient;
    for (const VKQuarkPictGradientStop &stop : space.stops) {
      const DeviceSpace device = stop.color.model == 0 ? DeviceSpace::gray
                                 : stop.color.model == 1 || stop.color.model == 3
                                     ? DeviceSpace::rgb
                                     : DeviceSpace::cmyk;
      gradient.stops.push_back(
          {unit(stop.position), toCanvasColor(device, stop.color.components, 1)});
    }
    CanvasRect box = canvas_.clipBounds();
    if (!stroke && space.box[2] > 0 && space.box[3] > 0)
      box = CanvasRect{space.box[0], space.box[1], space.box[2], space.box[3]};
    const CanvasPoint middle{box.x + box.width / 2, box.y + box.height / 2};
    const bool radial = space.family == VKQuarkPictCode("RADL");
    gradient.extend = radial;
    if (radial) {
      const double radius = std::max(box.width / 2, box.height / 2);
      if (stroke)
        canvas_.strokePathWithRadialGradient(path_, gradient, middle, 0, middle, radius);
      else
        canvas_.drawRadialGradient(gradient, middle, 0, middle, radius);
    } else {
      const CanvasPoint start{box.x, middle.y};
      const CanvasPoint end{box.x + box.width, middle.y};
      if (stroke)
        canvas_.strokePathWithLinearGradient(path_, gradient, start, end);
      else
        canvas_.drawLinearGradient(gradient, start, end);
    }
  }

  std::shared_ptr<ardix::platform::Font> fallbackFont(const std::string &name) {
    auto found = fallbackFonts_.find(name);
    if (found != fallbackFonts_.end()) return found->second;
    std::shared_ptr<ardix::platform::Font> font = VKQuarkFindSystemFont(name);
    if (!font) font = ardix::platform::Font::FallbackFont(1);
    fallbackFonts_[name] = font;
    return font;
  }

  void text(const VKQuarkPictOp &op) {
    if (op.codes.empty()) return;
    DrawState &s = state();
    const VKQuarkPictFont *font = VKQuarkFindPictFont(&picture_, s.fontIndex);
    const CanvasColor fill = s.fill;
    std::vector<uint32_t> glyphs;
    std::shared_ptr<ardix::platform::Font> drawing;
    if (op.kind == kVKQuarkOpGlyphIds && font != nullptr && font->embeddedFont &&
        font->hasEmbeddedGlyphs) {
      drawing = font->embeddedFont;
      glyphs.assign(op.codes.begin(), op.codes.end());
    } else {
      if (font != nullptr && !font->systemName.empty() && font->systemFont) {
        drawing = font->systemFont;
      } else {
        std::string name = "Arial";
        if (font != nullptr) {
          switch (VKFontStyleClassFromFontName(font->name.c_str(), 0)) {
            case kVKStyleClassBold:
              name = "Arial Bold";
              break;
            case kVKStyleClassItalic:
              name = "Arial Italic";
              break;
            case kVKStyleClassBoldItalic:
              name = "Arial Bold Italic";
              break;
            default:
              break;
          }
        }
        drawing = fallbackFont(name);
      }
      if (!drawing) return;
      // The run's codes are shown as the UTF-16 text they spell, in the
      // font's Unicode map (not as bytes of a Mac OS Roman font).
      for (uint16_t code : op.codes) glyphs.push_back(drawing->glyphForCharacter(code).value_or(0));
    }
    const double advance = ardix::platform::DrawGlyphRun(
        canvas_, *drawing, glyphs, fill, s.textMatrix, s.fontSize, s.characterSpacing);
    s.textMatrix.tx += s.textMatrix.a * advance;
    s.textMatrix.ty += s.textMatrix.b * advance;
  }

  void image(const VKQuarkPictOp &op) {
    CanvasRect rect{op.values[0], op.values[1], op.values[2], op.values[3]};
    if (!(rect.width > 0) || !(rect.height > 0)) rect = canvas_.clipBounds();
    const VKData *data = VKQuarkPictImageAt(&picture_, op.count);
    if (data == nullptr || !rect.isFinite()) return;
    std::optional<ardix::platform::BitmapImage> decoded;
    if (data->bytes() != nullptr && data->length() > 0)
      decoded = ardix::platform::DecodeImage(data->bytes(), static_cast<size_t>(data->length()));
    canvas_.saveState();
    if (decoded) {
      // The image's top edge lies at the rectangle's larger y.
      canvas_.translate(rect.x, rect.y + rect.height);
      canvas_.scale(1, -1);
      canvas_.drawImage(*decoded, CanvasRect{0, 0, rect.width, rect.height});
    } else {
      canvas_.setFillColor(CanvasColor{0.6, 0.6, 0.6, 1});
      canvas_.fillRect(rect);
    }
    canvas_.restoreState();
  }

  Canvas &canvas_;
  const VKQuarkVectorPicture &picture_;
  static constexpr int32_t kMaxSaveDepth = 64;
  std::vector<DrawState> states_{DrawState{}};
  int32_t saves_ = 0;
  int64_t unsavedDepth_ = 0;  // saves past kMaxSaveDepth not made
  CanvasPath path_;
  std::map<std::string, std::shared_ptr<ardix::platform::Font>> fallbackFonts_;
};

}  // namespace

void VKQuarkDrawPictOps(Canvas &canvas, const VKQuarkVectorPicture &picture,
                        const CanvasColor &fill) {
  OpPainter painter(canvas, picture);
  painter.run(fill);
}

int32_t VKQuarkWritePreviewFile(VKQuarkVectorPicture *picture, int32_t form) {
  if (picture == nullptr || picture->request == nullptr || form != 1) return -3;
  VKQuarkPreviewRequest *request = picture->request;
  const double top = request->bounds[0];
  const double left = request->bounds[1];
  const double bottom = request->bounds[2];
  const double right = request->bounds[3];
  // The page is the picture's bounds, right - left by bottom - top, so that
  // bounds with a non-zero top or left do not widen the page past the
  // picture.
  const double width = right - left;
  const double height = bottom - top;
  std::unique_ptr<ardix::platform::PDFCanvas> canvas =
      ardix::platform::PDFCanvas::CreateInMemory({"QUARK_PDFIMAGE", "Norvane"});
  // A canvas that cannot be made (or a page of no size) answers -3 rather
  // than a marked request without data: the caller then falls back as it
  // does without a preview.
  if (!canvas || !canvas->beginPage(width, height)) return -3;
  canvas->setFillColor(CanvasColor{1, 1, 1, 0});
  canvas->fillRect(CanvasRect{0, 0, width, height});
  canvas->setFillColor(CanvasColor{1, 1, 1, 1});
  // y upwards from the page box's origin (left, top).
  canvas->concat(CanvasMatrix{1, 0, 0, -1, -left, height + top});
  VKQuarkDrawPictOps(*canvas, *picture, CanvasColor{1, 1, 1, 1});
  if (!canvas->finish()) return -3;
  const std::vector<uint8_t> &bytes = canvas->data();
  request->result =
      VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
  request->flags |= kQuarkPreviewFileWritten;
  return 0;
}

}  // namespace vkReader
