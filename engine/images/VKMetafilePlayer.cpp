/*
 * Plays Windows metafiles (WMF and EMF) onto a canvas by walking their records in file order.
 * VKDrawMetafile makes one Player for each drawing; its playWMF or playEMF checks the header, sets
 * up the coordinates and hands the records one by one to wmfRecord or emfRecord. A record either
 * changes the player's state (selected objects, colours, mapping, position) or describes a shape
 * in logical units, which is turned into canvas units and then painted or, while an EMF path is
 * open, collected. The player's saved states and the canvas's own are pushed and popped in step,
 * so code that touches one stack must touch the other. VKMetafileSize reads only a size in points
 * and draws nothing.
 */
#include "engine/images/VKMetafilePlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/images/VKMetafileHeader.h"
#include "engine/images/VKImageSettings.h"
#include "platform/imageio/ImageDecoder.h"
#include "platform/text/Font.h"
#include "platform/text/InstalledFonts.h"

using ardix::platform::BitmapImage;
using ardix::platform::Canvas;
using ardix::platform::CanvasColor;
using ardix::platform::CanvasFillRule;
using ardix::platform::CanvasLineCap;
using ardix::platform::CanvasLineJoin;
using ardix::platform::CanvasMatrix;
using ardix::platform::CanvasPath;
using ardix::platform::CanvasPoint;
using ardix::platform::CanvasRect;
using ardix::platform::Font;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Units per inch of a WMF without a placeable header.
constexpr double kUnplacedUnitsPerInch = 1440;
// Records played at most, and saved states kept at most: a hostile file
// cannot keep the player busy or its stacks growing for long.
constexpr int64_t kMostRecords = 2000000;
// Counts the records' own saves; playWMF and playEMF hold one more canvas state beneath them.
constexpr size_t kMostSavedStates = 256;
// As many objects as a 16-bit WMF index can name, 0 to 65535.
constexpr size_t kMostObjects = 65536;
// Thinnest line drawn for a pen of width 0 (one device pixel), in canvas
// units.
constexpr double kHairline = 0.5;
// Largest text drawn, in canvas units.
constexpr double kLargestTextSize = 4096;

// ----- Drawing objects

struct Pen {
  uint32_t style = 0;  // PS_ values: bits 0-3 the dash, 8-11 the cap, 12-15 the join
  double width = 0;    // logical units; 0 is one device pixel
  CanvasColor color{0, 0, 0, 1};
};
// Compared with the low four bits of Pen::style only, so a pen with cap or join bits set is still
// recognised as the null pen.
constexpr uint32_t kPenNull = 5;

// Only the null and the hatched style are told apart when filling; a brush of another style paints
// its plain colour. That is why pattern brushes are stored with style 0 and one representative
// colour.
struct Brush {
  uint32_t style = 0;  // BS_ values: 0 solid, 1 null, 2 hatched, 3, 5, 6 patterns
  CanvasColor color{1, 1, 1, 1};
  uint32_t hatch = 0;
};
constexpr uint32_t kBrushNull = 1;
constexpr uint32_t kBrushHatched = 2;

// The font as the metafile asks for it. No platform font is opened until text is drawn, because
// the size on the canvas depends on the mapping in force at that moment.
struct LogFont {
  double height = 0;      // logical units; negative: the em, positive: the cell
  double escapement = 0;  // tenths of degrees, anticlockwise
  int32_t weight = 400;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  uint8_t charset = 0;
  std::string face;
};
constexpr uint8_t kSymbolCharset = 2;

// One slot of an object table. Only the member that matches the kind has a meaning, and the kind
// none marks a WMF slot as free for addWMFObject.
struct Object {
  enum class Kind { none, pen, brush, font, other } kind = Kind::none;
  Pen pen;
  Brush brush;
  LogFont font;
};

// Takes a colour stored as 0x00BBGGRR, red in the lowest byte: 0x000000FF gives {1, 0, 0, 1}. The
// top byte is ignored and the result is opaque.
CanvasColor colorOf(uint32_t colorRef) {
  return {(colorRef & 0xFF) / 255.0, ((colorRef >> 8) & 0xFF) / 255.0,
          ((colorRef >> 16) & 0xFF) / 255.0, 1};
}

// ----- Device-independent bitmaps

// The bitmap of a DIB (info header, colour table and bits), through the
// BMP decoder behind a file header made for it.
std::optional<BitmapImage> decodeDIB(const uint8_t *info, int64_t infoLength, const uint8_t *bits,
                                     int64_t bitsLength) {
  // Twelve bytes is the shortest info header there is, and both size fields of that form lie
  // inside it.
  if (info == nullptr || infoLength < 12 || bits == nullptr || bitsLength <= 0) return {};
  const VKByteCursor header(info, infoLength, VKByteOrder::littleEndian);
  const uint32_t headerSize = header.value32At(0);
  int64_t width = 0, height = 0;
  if (headerSize == 12) {
    // The 12-byte header stores width and height as unsigned 16-bit numbers, while the longer
    // headers below use signed 32-bit ones.
    width = header.value16At(4);
    height = header.value16At(6);
  } else if (headerSize >= 40) {
    width = static_cast<int32_t>(header.value32At(4));
    // A negative height is legal and marks a bitmap whose rows run from the top down, so the sign
    // is dropped only for the size check. The header itself is copied unchanged for the decoder to
    // interpret.
    height = static_cast<int32_t>(header.value32At(8));
  } else {
    return {};
  }
  // Checked on the header alone, before memory for the file copy is taken and before the decoder
  // sees the data.
  if (!VKImagePixelsFit(std::llabs(width), std::llabs(height))) return {};
  const int64_t fileLength = 14 + infoLength + bitsLength;
  // The file header holds its length and bits offset in 32-bit fields, so a longer file could not
  // be described. The sum above is formed in 64 bits and cannot wrap before this test.
  if (fileLength > UINT32_MAX) return {};
  std::vector<uint8_t> file(static_cast<size_t>(fileLength));
  // Writes the value lowest byte first, as BMP files store it, whatever the byte order of the
  // machine.
  const auto put32 = [&file](size_t at, uint32_t value) {
    for (int shift = 0; shift < 4; ++shift)
      file[at + shift] = static_cast<uint8_t>(value >> (8 * shift));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<uint32_t>(fileLength));
  // Where the bits start, counted from the file's beginning. With a 40-byte header and 256 colours
  // of 4 bytes the info part is 1064 bytes, so the bits start at 14 + 1064 = 1078. The four
  // reserved bytes before this field stay zero from the vector's construction.
  put32(10, static_cast<uint32_t>(14 + infoLength));
  std::copy(info, info + infoLength, file.begin() + 14);
  std::copy(bits, bits + bitsLength, file.begin() + 14 + infoLength);
  return ardix::platform::DecodeImage(file.data(), file.size());
}

// The length of a DIB's info header with its colour table (or masks).
int64_t dibInfoLength(const VKByteCursor &dib) {
  // Needed where a record stores header and bits in one run without saying where the bits begin.
  // The result is computed from header fields alone and may exceed the data, so callers compare it
  // with the length they have; -1 stands for a header size that is not accepted.
  const uint32_t headerSize = dib.value32At(0);
  if (headerSize == 12) {
    const uint16_t bitCount = dib.value16At(10);
    // The short header is followed by 3-byte colours, and by none above 8 bits per pixel: 4 bits
    // give 12 + 16 * 3 = 60 bytes, 24 bits give 12.
    return 12 + (bitCount <= 8 ? (int64_t{1} << bitCount) * 3 : 0);
  }
  if (headerSize < 40 || headerSize > 1024) return -1;
  const uint16_t bitCount = dib.value16At(14);
  const uint32_t compression = dib.value32At(16);
  uint32_t colours = dib.value32At(32);
  // A count of 0 stands for the full table of the bit depth: 8 bits give 256 colours and a length
  // of 40 + 1024 = 1064.
  if (colours == 0 && bitCount <= 8) colours = 1u << bitCount;
  if (colours > 256 && bitCount <= 8) colours = 256;
  // Computed in 64 bits, since the colour count of a deep bitmap comes straight from the file and
  // four times it may not fit in 32.
  int64_t length = headerSize + int64_t{colours} * 4;
  // BI_BITFIELDS with the masks after a plain info header.
  if (compression == 3 && headerSize == 40) length += 12;
  return length;
}

// ----- The player

class Player {
 public:
  // Keeps a reference to the canvas, which must outlive the player. A player is good for one file:
  // the object tables, the state and emf_ are not reset between plays.
  Player(Canvas &canvas, const CanvasRect &target) : canvas_(canvas), target_(target) {}

  bool playWMF(const uint8_t *bytes, int64_t length);
  bool playEMF(const uint8_t *bytes, int64_t length);

 private:
  // What SaveDC and RestoreDC records carry over: selections, colours, mapping and current
  // position. The object tables and the path under construction are outside it, so a restore
  // brings back neither a deleted object nor an earlier path.
  struct State {
    uint32_t pen = 0;  // object indexes; stock objects are kept apart
    // The stock objects are held by value. They also take over the values of a selected object
    // when it is deleted, and they are what pen(), brush() and font() fall back on when an index
    // leads nowhere.
    Pen stockPen;
    Brush stockBrush;
    LogFont stockFont;
    bool penIsStock = true, brushIsStock = true, fontIsStock = true;
    uint32_t brush = 0, font = 0;
    CanvasColor textColor{0, 0, 0, 1};
    CanvasColor backgroundColor{1, 1, 1, 1};
    bool opaqueBackground = false;
    CanvasFillRule fillRule = CanvasFillRule::evenOdd;
    uint32_t textAlign = 0;
    // Of the raster operations only R2_NOP is acted on, which suppresses fills and strokes; the
    // others paint as if they were a plain copy.
    uint32_t rop2 = 13;  // R2_COPYPEN
    uint32_t mapMode = 1;
    CanvasPoint windowOrigin{0, 0}, windowExtent{1, 1};
    CanvasPoint viewportOrigin{0, 0}, viewportExtent{1, 1};
    // World transform, read and set for EMF only; it starts out as the default matrix.
    CanvasMatrix world;
    // The current point in logical units. It is mapped when it is used, so a change of mapping
    // after a move shifts where the next line starts.
    CanvasPoint position{0, 0};
    bool clockwise = false;
    double miterLimit = 10;
  };

  // Coordinates.
  CanvasMatrix logicalToTarget() const;
  // Builds the whole matrix anew at each call, so it reflects the mapping records played so far.
  CanvasPoint map(double x, double y) const;
  double lineScale() const;
  CanvasPath toTarget(const CanvasPath &path) const;

  // State.
  const Pen &pen() const;
  const Brush &brush() const;
  const LogFont &font() const;
  void selectObject(uint32_t index);
  void selectStock(uint32_t stock);
  void deleteObject(uint32_t index);
  uint32_t addWMFObject(const Object &object);
  void saveDC();
  void restoreDC(int32_t which);

  // Drawing.
  void fillAndStroke(const CanvasPath &logical, bool fill, bool stroke);
  void fillWithBrush(const CanvasPath &target, CanvasFillRule rule);
  void strokeWithPen(const CanvasPath &target);
  void drawPolygon(const std::vector<CanvasPoint> &points, bool close);
  void drawPolyPolygon(const std::vector<std::vector<CanvasPoint>> &polygons);
  void addToOpenPath(const CanvasPath &logical);
  void drawRectangle(double left, double top, double right, double bottom);
  void drawRoundRect(double left, double top, double right, double bottom, double w, double h);
  void drawEllipse(double left, double top, double right, double bottom);
  void drawArc(int kind, double left, double top, double right, double bottom, double xs, double ys,
               double xe, double ye);
  void lineTo(double x, double y);
  void drawText(const std::u16string &text, double x, double y, const std::vector<double> &dx,
                uint32_t options, const CanvasRect *clip);
  void drawBitmap(const BitmapImage &image, double x, double y, double w, double h, double sx,
                  double sy, double sw, double sh);
  void clipToLogicalRect(double left, double top, double right, double bottom, bool exclude);
  void fillLogicalRect(double left, double top, double right, double bottom,
                       const CanvasColor &color);
  const Font *fontFor(const LogFont &logical, double size);

  // Record walks.
  bool wmfRecord(uint16_t function, const VKByteCursor &record);
  bool emfRecord(uint32_t type, const VKByteCursor &record);
  std::vector<CanvasPoint> emfPoints(const VKByteCursor &record, int64_t at, uint32_t count,
                                     bool shortPoints) const;
  void emfPolyDraw(uint32_t type, const VKByteCursor &record);
  void emfPolyPoly(uint32_t type, const VKByteCursor &record);
  void emfText(const VKByteCursor &record, bool wide);
  void emfBitmap(uint32_t type, const VKByteCursor &record);
  void emfClipRegion(const VKByteCursor &record);

  Canvas &canvas_;
  CanvasRect target_;
  // Chooses the object table and the coordinate rules. It is set by playEMF before the first
  // record and never changes during the walk.
  bool emf_ = false;
  // The EMF's reference frame in device pixels, and device pixels per
  // millimetre.
  CanvasRect deviceFrame_{0, 0, 1, 1};
  // Measured along the device's width and used for both directions; playEMF computes it before
  // deviceFrame_, which is expressed in these pixels.
  double pixelsPerMillimetre_ = 1;
  State state_;
  // Has one entry for each canvas state pushed by saveDC. emfClipRegion relies on this: when it is
  // empty, the topmost canvas state is the one playEMF saved.
  std::vector<State> saved_;
  // Indexed by creation order with freed slots reused, because WMF records that create objects do
  // not say which index they get. EMF records do name it, hence the map below.
  std::vector<Object> wmfObjects_;
  std::map<uint32_t, Object> emfObjects_;
  // The path being built between BeginPath and EndPath, in canvas units.
  bool pathOpen_ = false;
  // Its points are already mapped, so mapping records between BeginPath and FillPath do not move
  // what was collected earlier. It survives EndPath until a record paints it, clips with it or
  // drops it.
  CanvasPath path_;
  // Opened fonts by family, bold, italic and size in 64ths of a canvas unit. The map owns them, so
  // pointers from fontFor stay valid as long as the player.
  std::map<std::tuple<std::string, bool, bool, int64_t>, std::unique_ptr<Font>> fonts_;
};

// ----- Coordinates

CanvasMatrix multiply(const CanvasMatrix &first, const CanvasMatrix &then) {
  // Gives the matrix that applies first and then the other. Scaling by 2 and then moving by 10
  // takes x = 3 to 16; with the arguments swapped it would be 26.
  return {first.a * then.a + first.b * then.c,
          first.a * then.b + first.b * then.d,
          first.c * then.a + first.d * then.c,
          first.c * then.b + first.d * then.d,
          first.tx * then.a + first.ty * then.c + then.tx,
          first.tx * then.b + first.ty * then.d + then.ty};
}

CanvasPoint apply(const CanvasMatrix &m, double x, double y) {
  return {m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty};
}

// Guards divisors read from the file: 0, infinity and NaN become 1, so an extent that was never
// set properly gives an odd scale but not an infinite coordinate.
double nonZero(double value) { return value != 0 && std::isfinite(value) ? value : 1; }

CanvasMatrix Player::logicalToTarget() const {
  const State &s = state_;
  // Page space to device space by the mapping mode.
  CanvasMatrix page;
  if (!emf_) {
    // A WMF's window fills the target.
    page = {target_.width / nonZero(s.windowExtent.x),  0, 0,
            target_.height / nonZero(s.windowExtent.y), 0, 0};
    // Chosen so that the window's origin lands exactly on the target's corner. The mapping mode,
    // the viewport and the world transform play no part for a WMF.
    page.tx = target_.x - s.windowOrigin.x * page.a;
    page.ty = target_.y - s.windowOrigin.y * page.d;
    return page;
  }
  // The default for MM_TEXT and for unknown modes: one logical unit is one device pixel, y
  // downwards.
  double sx = 1, sy = 1;
  const double mm = pixelsPerMillimetre_;
  switch (s.mapMode) {
    case 2:  // MM_LOMETRIC, 0.1 mm, y up
      sx = 0.1 * mm, sy = -0.1 * mm;
      break;
    case 3:  // MM_HIMETRIC
      sx = 0.01 * mm, sy = -0.01 * mm;
      break;
    case 4:  // MM_LOENGLISH
      sx = 0.254 * mm, sy = -0.254 * mm;
      break;
    case 5:  // MM_HIENGLISH
      sx = 0.0254 * mm, sy = -0.0254 * mm;
      break;
    case 6:  // MM_TWIPS
      sx = 25.4 / 1440 * mm, sy = -25.4 / 1440 * mm;
      break;
    case 7:    // MM_ISOTROPIC
    case 8: {  // MM_ANISOTROPIC
      // Only these two modes use the extents; in the fixed modes above the file's extents are
      // ignored, though both origins still apply below.
      sx = s.viewportExtent.x / nonZero(s.windowExtent.x);
      sy = s.viewportExtent.y / nonZero(s.windowExtent.y);
      if (s.mapMode == 7) {
        // The smaller scale serves both axes and each keeps its own direction: sx = 2 and sy = -3
        // become 2 and -2, so shapes keep their proportions and stay within the viewport.
        const double scale = std::min(std::fabs(sx), std::fabs(sy));
        sx = std::copysign(scale, sx);
        sy = std::copysign(scale, sy);
      }
      break;
    }
    default:  // MM_TEXT
      break;
  }
  // Puts the window origin on the viewport origin: x = windowOrigin.x yields viewportOrigin.x.
  page = {sx,
          0,
          0,
          sy,
          s.viewportOrigin.x - s.windowOrigin.x * sx,
          s.viewportOrigin.y - s.windowOrigin.y * sy};
  // Device pixels of the reference frame to the target.
  const double fx = target_.width / nonZero(deviceFrame_.width);
  const double fy = target_.height / nonZero(deviceFrame_.height);
  const CanvasMatrix device{
      fx, 0, 0, fy, target_.x - deviceFrame_.x * fx, target_.y - deviceFrame_.y * fy};
  // The order matters: world units to page units, then to device pixels, then to the canvas.
  return multiply(multiply(s.world, page), device);
}

CanvasPoint Player::map(double x, double y) const { return apply(logicalToTarget(), x, y); }

double Player::lineScale() const {
  const CanvasMatrix m = logicalToTarget();
  // The mean length of the two mapped unit axes, a single factor for pen widths under uneven
  // scaling. Scales of 0.5 and 1.5 give 1; rotation does not change it, as lengths and not matrix
  // entries are averaged.
  return (std::hypot(m.a, m.b) + std::hypot(m.c, m.d)) / 2;
}

CanvasPath Player::toTarget(const CanvasPath &path) const {
  return path.transformed(logicalToTarget());
}

// ----- State

const Pen &Player::pen() const {
  // Looks the pen up by index at each use, so a record that creates a new pen under a selected
  // index changes what is drawn from then on. A missing index or an object of another kind falls
  // through to the stock pen. The reference points into the table or the state and must not be
  // held across a change of either.
  if (!state_.penIsStock) {
    if (emf_) {
      auto found = emfObjects_.find(state_.pen);
      if (found != emfObjects_.end() && found->second.kind == Object::Kind::pen)
        return found->second.pen;
    } else if (state_.pen < wmfObjects_.size() &&
               wmfObjects_[state_.pen].kind == Object::Kind::pen) {
      return wmfObjects_[state_.pen].pen;
    }
  }
  return state_.stockPen;
}

const Brush &Player::brush() const {
  // Works like pen(): the current object at the index, or the stock brush when it is gone or of
  // another kind.
  if (!state_.brushIsStock) {
    if (emf_) {
      auto found = emfObjects_.find(state_.brush);
      if (found != emfObjects_.end() && found->second.kind == Object::Kind::brush)
        return found->second.brush;
    } else if (state_.brush < wmfObjects_.size() &&
               wmfObjects_[state_.brush].kind == Object::Kind::brush) {
      return wmfObjects_[state_.brush].brush;
    }
  }
  return state_.stockBrush;
}

const LogFont &Player::font() const {
  if (!state_.fontIsStock) {
    if (emf_) {
      auto found = emfObjects_.find(state_.font);
      if (found != emfObjects_.end() && found->second.kind == Object::Kind::font)
        return found->second.font;
    } else if (state_.font < wmfObjects_.size() &&
               wmfObjects_[state_.font].kind == Object::Kind::font) {
      return wmfObjects_[state_.font].font;
    }
  }
  return state_.stockFont;
}

void Player::selectStock(uint32_t stock) {
  switch (stock) {
    case 0:    // WHITE_BRUSH
    case 1:    // LTGRAY_BRUSH
    case 2:    // GRAY_BRUSH
    case 3:    // DKGRAY_BRUSH
    case 4: {  // BLACK_BRUSH
      // Indexed by the stock number itself, so the case labels above must stay 0 to 4 in this
      // order.
      static constexpr double kGreys[] = {1, 0.75, 0.5, 0.25, 0};
      state_.stockBrush = Brush{0, {kGreys[stock], kGreys[stock], kGreys[stock], 1}, 0};
      state_.brushIsStock = true;
      break;
    }
    case 5:  // NULL_BRUSH
      state_.stockBrush = Brush{kBrushNull, {1, 1, 1, 1}, 0};
      state_.brushIsStock = true;
      break;
    case 6:  // WHITE_PEN
    case 7:  // BLACK_PEN
      state_.stockPen = Pen{0, 0, stock == 6 ? CanvasColor{1, 1, 1, 1} : CanvasColor{0, 0, 0, 1}};
      state_.penIsStock = true;
      break;
    case 8:  // NULL_PEN
      state_.stockPen = Pen{kPenNull, 0, {0, 0, 0, 1}};
      state_.penIsStock = true;
      break;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 16:
    case 17:  // the stock fonts
      // The stock fonts are not told apart. A default LogFont has height 0 and no family, which
      // drawText turns into 12 logical units and fontFor into the fallback font.
      state_.stockFont = LogFont{};
      state_.fontIsStock = true;
      break;
    default:
      break;
  }
}

void Player::selectObject(uint32_t index) {
  // The top bit marks a stock object, with its number in the rest: 0x80000005 selects the null
  // brush. WMF indexes are 16 bits wide and never get here.
  if ((index & 0x80000000u) != 0) {
    selectStock(index & 0x7FFFFFFFu);
    return;
  }
  const Object *object = nullptr;
  if (emf_) {
    auto found = emfObjects_.find(index);
    if (found != emfObjects_.end()) object = &found->second;
  } else if (index < wmfObjects_.size()) {
    object = &wmfObjects_[index];
  }
  // An unknown index leaves the former selection in force.
  if (object == nullptr) return;
  // The object's kind decides which selection it replaces. Regions and palettes (other) and freed
  // slots (none) change nothing.
  switch (object->kind) {
    case Object::Kind::pen:
      state_.pen = index;
      state_.penIsStock = false;
      break;
    case Object::Kind::brush:
      state_.brush = index;
      state_.brushIsStock = false;
      break;
    case Object::Kind::font:
      state_.font = index;
      state_.fontIsStock = false;
      break;
    default:
      break;
  }
}

void Player::deleteObject(uint32_t index) {
  // A deleted object that stays selected keeps drawing as it was: its
  // values are copied into the state first.
  auto keep = [this, index](State &state) {
    if (!state.penIsStock && state.pen == index) {
      // Taken as a copy while penIsStock is still false, since pen() follows that flag. The steps
      // cannot be reordered: after the flag is set, pen() would return the old stock pen.
      const Pen kept = pen();
      state.stockPen = kept, state.penIsStock = true;
    }
    if (!state.brushIsStock && state.brush == index) {
      const Brush kept = brush();
      state.stockBrush = kept, state.brushIsStock = true;
    }
    if (!state.fontIsStock && state.font == index) {
      const LogFont kept = font();
      state.stockFont = kept, state.fontIsStock = true;
    }
  };
  // Must come before the object is erased below, because the values are read from the table.
  keep(state_);
  if (emf_) {
    emfObjects_.erase(index);
  } else if (index < wmfObjects_.size()) {
    // The slot is emptied and not removed, since removing it would renumber the objects behind it.
    // addWMFObject fills it again.
    wmfObjects_[index] = Object{};
  }
}

uint32_t Player::addWMFObject(const Object &object) {
  // Takes the lowest free slot, the numbering that the file's select and delete records count on.
  // With a pen in 0, a brush in 1 and a font in 2, deleting 1 means that the next object created
  // becomes 1 and not 3.
  for (size_t index = 0; index < wmfObjects_.size(); ++index) {
    if (wmfObjects_[index].kind == Object::Kind::none) {
      wmfObjects_[index] = object;
      return static_cast<uint32_t>(index);
    }
  }
  // At the limit the object is not stored. The index returned then is that of the last slot, so it
  // does not prove that the object went in; the record handlers do not use it.
  if (wmfObjects_.size() < kMostObjects) wmfObjects_.push_back(object);
  return static_cast<uint32_t>(wmfObjects_.size() - 1);
}

void Player::saveDC() {
  // At the limit neither stack grows, which keeps the two at the same depth.
  if (saved_.size() >= kMostSavedStates) return;
  saved_.push_back(state_);
  canvas_.saveState();
}

void Player::restoreDC(int32_t which) {
  // Negative: that many states back; positive: the state saved as that one.
  size_t keep = saved_.size();
  if (which < 0) {
    // Widened before the sign is changed, because the most negative 32-bit number has no positive
    // counterpart.
    const size_t back = static_cast<size_t>(-static_cast<int64_t>(which));
    // With three states saved, -1 leaves two and -5 leaves none: going back too far stops at the
    // first state.
    keep = back > saved_.size() ? saved_.size() : saved_.size() - back;
  } else if (which > 0 && static_cast<size_t>(which) <= saved_.size()) {
    // With three states saved, 2 leaves one and ends with the state that the second save stored. A
    // value of 0 or beyond the number saved leaves everything as it is.
    keep = static_cast<size_t>(which) - 1;
  }
  // Pops one by one so that the canvas drops the same number of states. The state that counts is
  // the one popped last.
  while (saved_.size() > keep) {
    state_ = saved_.back();
    saved_.pop_back();
    canvas_.restoreState();
  }
}

// ----- Drawing

bool drawsNothing(uint32_t rop2) { return rop2 == 11; }  // R2_NOP

// Expects a path in canvas units, so callers map it first; the path collected between BeginPath
// and EndPath is mapped already.
void Player::fillWithBrush(const CanvasPath &target, CanvasFillRule rule) {
  const Brush &b = brush();
  if (b.style == kBrushNull || target.isEmpty() || drawsNothing(state_.rop2)) return;
  if (b.style != kBrushHatched) {
    canvas_.setFillColor(b.color);
    canvas_.fillPath(target, rule);
    return;
  }
  // A hatch: the background (in opaque mode), then lines 8 device pixels
  // apart across the path's box, clipped to the path.
  canvas_.saveState();
  canvas_.clipToPath(target, rule);
  // Taken after clipping, so the box covers the visible part of the path and no hatch lines are
  // made for parts outside the clip.
  const CanvasRect box = canvas_.clipBounds();
  if (state_.opaqueBackground) {
    canvas_.setFillColor(state_.backgroundColor);
    canvas_.fillRect(box);
  }
  // In canvas units: the hatch keeps its spacing however the picture is scaled.
  constexpr double step = 6;
  CanvasPath lines;
  const double x0 = box.x, y0 = box.y, x1 = box.x + box.width, y1 = box.y + box.height;
  const bool horizontal = b.hatch == 0 || b.hatch == 4;
  const bool vertical = b.hatch == 1 || b.hatch == 4;
  const bool forward = b.hatch == 2 || b.hatch == 5;
  const bool backward = b.hatch == 3 || b.hatch == 5;
  if (horizontal)
    for (double y = y0; y <= y1; y += step) lines.moveTo(x0, y), lines.lineTo(x1, y);
  if (vertical)
    for (double x = x0; x <= x1; x += step) lines.moveTo(x, y0), lines.lineTo(x, y1);
  // The diagonals run across the box's full height, so their starting points must begin left of
  // it. In a box 100 wide and 50 high, the line that starts 50 to the left ends exactly at the
  // lower left corner. Shifts of the full span in both directions cover this, and the clip removes
  // the rest.
  const double span = box.width + box.height;
  if (forward)
    for (double d = -span; d <= span; d += step)
      lines.moveTo(x0 + d, y0), lines.lineTo(x0 + d + box.height, y1);
  if (backward)
    for (double d = -span; d <= span; d += step)
      lines.moveTo(x0 + d, y1), lines.lineTo(x0 + d + box.height, y0);
  canvas_.setStrokeColor(b.color);
  canvas_.setLineWidth(kHairline * 2);
  // The canvas keeps the dash of the last pen, which would otherwise break up the hatch lines.
  canvas_.setLineDash({}, 0);
  canvas_.strokePath(lines);
  canvas_.restoreState();
}

void Player::strokeWithPen(const CanvasPath &target) {
  const Pen &p = pen();
  if ((p.style & 0x0F) == kPenNull || target.isEmpty() || drawsNothing(state_.rop2)) return;
  // A width of 4 logical units at a line scale of 0.25 is drawn 1 wide. Width 0 and anything
  // thinner than a hairline get the hairline width.
  const double width = std::max(p.width * lineScale(), kHairline);
  canvas_.setStrokeColor(p.color);
  canvas_.setLineWidth(width);
  const uint32_t cap = p.style & 0x0F00, join = p.style & 0xF000;
  // Cap 0 and join 0 mean round in a pen style, so round is the remaining case in both choices.
  canvas_.setLineCap(cap == 0x0100   ? CanvasLineCap::square
                     : cap == 0x0200 ? CanvasLineCap::butt
                                     : CanvasLineCap::round);
  canvas_.setLineJoin(join == 0x1000   ? CanvasLineJoin::bevel
                      : join == 0x2000 ? CanvasLineJoin::miter
                                       : CanvasLineJoin::round);
  canvas_.setMiterLimit(state_.miterLimit);
  // Dashes grow with the pen: at width 3 a dashed pen gives strokes of 18 with gaps of 6. The
  // floor of 1 keeps the pattern of a hairline from shrinking with it.
  const double unit = std::max(width, 1.0);
  switch (p.style & 0x0F) {
    case 1:  // PS_DASH
      canvas_.setLineDash({6 * unit, 2 * unit}, 0);
      break;
    case 2:  // PS_DOT
      canvas_.setLineDash({unit, unit}, 0);
      break;
    case 3:  // PS_DASHDOT
      canvas_.setLineDash({6 * unit, 2 * unit, unit, 2 * unit}, 0);
      break;
    case 4:  // PS_DASHDOTDOT
      canvas_.setLineDash({6 * unit, 2 * unit, unit, 2 * unit, unit, 2 * unit}, 0);
      break;
    default:
      // Solid and the remaining styles draw an unbroken line. The dash is cleared explicitly
      // because the canvas still holds the previous pen's pattern.
      canvas_.setLineDash({}, 0);
      break;
  }
  canvas_.strokePath(target);
}

void Player::fillAndStroke(const CanvasPath &logical, bool fill, bool stroke) {
  // Between BeginPath and EndPath shapes are only collected. Neither flag matters then: the record
  // that later uses the path decides on filling and stroking.
  if (pathOpen_) {
    addToOpenPath(logical);
    return;
  }
  const CanvasPath target = toTarget(logical);
  // The fill goes first so that the outline lies on top of it and keeps its full width.
  if (fill) fillWithBrush(target, state_.fillRule);
  if (stroke) strokeWithPen(target);
}

void Player::addToOpenPath(const CanvasPath &logical) {
  // Maps with the transform in force now, so one path can hold shapes drawn under different
  // mappings.
  const CanvasPath target = toTarget(logical);
  for (const CanvasPath::Element &element : target.elements()) {
    switch (element.kind) {
      case CanvasPath::Kind::moveTo:
        path_.moveTo(element.points[0].x, element.points[0].y);
        break;
      case CanvasPath::Kind::lineTo:
        path_.lineTo(element.points[0].x, element.points[0].y);
        break;
      case CanvasPath::Kind::curveTo:
        path_.curveTo(element.points[0].x, element.points[0].y, element.points[1].x,
                      element.points[1].y, element.points[2].x, element.points[2].y);
        break;
      case CanvasPath::Kind::close:
        path_.close();
        break;
    }
  }
}

void Player::drawPolygon(const std::vector<CanvasPoint> &points, bool close) {
  if (points.empty()) return;
  CanvasPath path;
  path.moveTo(points[0].x, points[0].y);
  for (size_t index = 1; index < points.size(); ++index)
    path.lineTo(points[index].x, points[index].y);
  // Closing and filling go together: a polygon gets both, a polyline only its stroke.
  if (close) path.close();
  fillAndStroke(path, close, true);
}

void Player::drawPolyPolygon(const std::vector<std::vector<CanvasPoint>> &polygons) {
  // All polygons share one path, so the fill rule works across them. Under the even-odd rule a
  // small polygon inside a large one becomes a hole, which separate fills would paint over.
  CanvasPath path;
  for (const std::vector<CanvasPoint> &points : polygons) {
    if (points.empty()) continue;
    path.moveTo(points[0].x, points[0].y);
    for (size_t index = 1; index < points.size(); ++index)
      path.lineTo(points[index].x, points[index].y);
    path.close();
  }
  fillAndStroke(path, true, true);
}

void Player::drawRectangle(double left, double top, double right, double bottom) {
  CanvasPath path;
  path.moveTo(left, top);
  path.lineTo(right, top);
  path.lineTo(right, bottom);
  path.lineTo(left, bottom);
  path.close();
  fillAndStroke(path, true, true);
}

void Player::drawRoundRect(double left, double top, double right, double bottom, double w,
                           double h) {
  // Corners may come in any order, and the radii below are subtracted from them, so they are
  // sorted first.
  const double x0 = std::min(left, right), x1 = std::max(left, right);
  const double y0 = std::min(top, bottom), y1 = std::max(top, bottom);
  // The record gives the full width of the corner ellipse, hence the half. The radius is held to
  // half the side: corners 80 wide on a box 100 wide get a radius of 40, corners 300 wide a radius
  // of 50, which leaves no straight part.
  const double rx = std::min(std::fabs(w) / 2, (x1 - x0) / 2);
  const double ry = std::min(std::fabs(h) / 2, (y1 - y0) / 2);
  // The usual control point distance, as a share of the radius, for drawing a quarter circle with
  // one cubic curve.
  constexpr double k = 0.5522847498;
  CanvasPath path;
  path.moveTo(x0 + rx, y0);
  path.lineTo(x1 - rx, y0);
  path.curveTo(x1 - rx + k * rx, y0, x1, y0 + ry - k * ry, x1, y0 + ry);
  path.lineTo(x1, y1 - ry);
  path.curveTo(x1, y1 - ry + k * ry, x1 - rx + k * rx, y1, x1 - rx, y1);
  path.lineTo(x0 + rx, y1);
  path.curveTo(x0 + rx - k * rx, y1, x0, y1 - ry + k * ry, x0, y1 - ry);
  path.lineTo(x0, y0 + ry);
  path.curveTo(x0, y0 + ry - k * ry, x0 + rx - k * rx, y0, x0 + rx, y0);
  path.close();
  fillAndStroke(path, true, true);
}

void Player::drawEllipse(double left, double top, double right, double bottom) {
  CanvasPath path;
  path.addEllipse({std::min(left, right), std::min(top, bottom), std::fabs(right - left),
                   std::fabs(bottom - top)});
  fillAndStroke(path, true, true);
}

// kind 0 arc, 1 chord, 2 pie, 3 arc continuing the current point (ArcTo).
void Player::drawArc(int kind, double left, double top, double right, double bottom, double xs,
                     double ys, double xe, double ye) {
  const double cx = (left + right) / 2, cy = (top + bottom) / 2;
  const double rx = std::fabs(right - left) / 2, ry = std::fabs(bottom - top) / 2;
  // A box without width or height has no ellipse, and the radii are divisors below.
  if (rx <= 0 || ry <= 0) return;
  // Angles as seen on the page (y downwards), anticlockwise unless the
  // arc direction is clockwise.
  const double start = std::atan2(-(ys - cy) / ry, (xs - cx) / rx);
  double end = std::atan2(-(ye - cy) / ry, (xe - cx) / rx);
  double sweep = end - start;
  if (state_.clockwise) {
    // Brings the sweep to the side of the arc direction. In a box from 0 to 100, a start at (100,
    // 50) and an end at (50, 0) give angles 0 and a quarter turn: anticlockwise the sweep is a
    // quarter, clockwise minus three quarters. Equal start and end points give a full ellipse in
    // either direction.
    if (sweep >= 0) sweep -= 2 * kPi;
  } else if (sweep <= 0) {
    sweep += 2 * kPi;
  }
  // 96 segments for a full turn and 24 for a quarter, but at least 4 so that short arcs still
  // bend.
  const int steps = std::max(4, static_cast<int>(std::ceil(std::fabs(sweep) / (2 * kPi) * 96)));
  CanvasPath path;
  const CanvasPoint first{cx + rx * std::cos(start), cy - ry * std::sin(start)};
  if (kind == 2) {
    // A pie starts at the centre, and closing the path later draws the second radius back to it.
    path.moveTo(cx, cy);
    path.lineTo(first.x, first.y);
  } else if (kind == 3) {
    // ArcTo joins the current point to the start of the arc by a straight line.
    path.moveTo(state_.position.x, state_.position.y);
    path.lineTo(first.x, first.y);
  } else {
    path.moveTo(first.x, first.y);
  }
  for (int step = 1; step <= steps; ++step) {
    const double angle = start + sweep * step / steps;
    path.lineTo(cx + rx * std::cos(angle), cy - ry * std::sin(angle));
  }
  if (kind == 1 || kind == 2) path.close();
  if (kind == 3) {
    const double angle = start + sweep;
    // Only ArcTo moves the current point, to the computed end on the ellipse and not to the point
    // given in the record. The path above has already used the old position.
    state_.position = {cx + rx * std::cos(angle), cy - ry * std::sin(angle)};
  }
  fillAndStroke(path, kind == 1 || kind == 2, true);
}

void Player::lineTo(double x, double y) {
  CanvasPath path;
  path.moveTo(state_.position.x, state_.position.y);
  path.lineTo(x, y);
  // The new position is in logical units, and the path holds its own copy of the old one.
  state_.position = {x, y};
  fillAndStroke(path, false, true);
}

void Player::fillLogicalRect(double left, double top, double right, double bottom,
                             const CanvasColor &color) {
  // Paints in the given colour whatever brush, pen and raster operation are selected. The corners
  // may come in any order, so negative widths and heights are allowed.
  CanvasPath path;
  path.addRect({std::min(left, right), std::min(top, bottom), std::fabs(right - left),
                std::fabs(bottom - top)});
  canvas_.setFillColor(color);
  canvas_.fillPath(toTarget(path));
}

void Player::clipToLogicalRect(double left, double top, double right, double bottom, bool exclude) {
  CanvasPath rect;
  rect.addRect({std::min(left, right), std::min(top, bottom), std::fabs(right - left),
                std::fabs(bottom - top)});
  CanvasPath clip = toTarget(rect);
  if (!exclude) {
    canvas_.clipToPath(clip);
    return;
  }
  // Everything but the rectangle: the clip's box with the rectangle cut out.
  const CanvasRect box = canvas_.clipBounds();
  CanvasPath outside;
  // The clip's box grown by 1 on each side, so the outer edge lies beyond everything visible.
  outside.addRect({box.x - 1, box.y - 1, box.width + 2, box.height + 2});
  // A mapped rectangle still has straight sides, so there are no curves to copy.
  for (const CanvasPath::Element &element : clip.elements()) {
    if (element.kind == CanvasPath::Kind::moveTo)
      outside.moveTo(element.points[0].x, element.points[0].y);
    if (element.kind == CanvasPath::Kind::lineTo)
      outside.lineTo(element.points[0].x, element.points[0].y);
    if (element.kind == CanvasPath::Kind::close) outside.close();
  }
  // With the even-odd rule a point inside both outlines counts twice and falls out, while one only
  // in the box stays. Narrowing the old clip with this shape therefore removes just the rectangle.
  canvas_.clipToPath(outside, CanvasFillRule::evenOdd);
}

const Font *Player::fontFor(const LogFont &logical, double size) {
  // Written as a negation so that NaN is refused as well. Callers must expect null.
  if (!(size > 0) || !std::isfinite(size)) return nullptr;
  const bool bold = logical.weight >= 600;
  // Rounding lets sizes that differ by less than about a 64th share a font: 12 and 12.005 both
  // give 768. The font keeps the exact size of the first request.
  const auto key = std::make_tuple(logical.face, bold, logical.italic,
                                   static_cast<int64_t>(std::llround(size * 64)));
  auto found = fonts_.find(key);
  if (found != fonts_.end()) return found->second.get();
  std::unique_ptr<Font> opened;
  // Tried in order: the named family, a substitute for that name, then the general fallback. A
  // font without a name goes straight to the fallback.
  if (!logical.face.empty()) opened = Font::WithFamily(logical.face, bold, logical.italic, size);
  if (!opened && !logical.face.empty()) {
    if (auto substitute =
            ardix::platform::SubstituteFontForFamily(logical.face, bold, logical.italic))
      opened = Font::FromDescriptor(*substitute, size);
  }
  if (!opened) opened = Font::FallbackFont(size, bold, logical.italic);
  const Font *result = opened.get();
  // Stored under the name asked for and not the one found, so a missing family is searched only
  // once for each style and size.
  fonts_.emplace(key, std::move(opened));
  return result;
}

void Player::drawText(const std::u16string &text, double x, double y, const std::vector<double> &dx,
                      uint32_t options, const CanvasRect *clip) {
  // Text adds nothing to an open path and is not painted while one is being built.
  if (pathOpen_) return;
  const LogFont &logical = font();
  const CanvasMatrix m = logicalToTarget();
  // The font's size on the canvas: the em of a negative height, about
  // nine tenths of a positive (cell) height, 12 logical units for 0.
  const double logicalHeight = logical.height == 0 ? 12 : logical.height;
  // A height of -12 means an em of 12 logical units, a height of 10 an em of 8.8.
  const double em = logicalHeight < 0 ? -logicalHeight : logicalHeight * 0.88;
  const double verticalScale = std::hypot(m.c, m.d), horizontalScale = std::hypot(m.a, m.b);
  // The glyphs are made at their final size on the canvas, so the font's own measures below are
  // canvas units and need no further scaling.
  const double size = em * verticalScale;
  // Text larger than any picture is no text a metafile shows.
  const Font *face = size <= kLargestTextSize ? fontFor(logical, size) : nullptr;
  const bool updatesPosition = (state_.textAlign & 1) != 0;
  // With this alignment bit the coordinates in the record are ignored and the text starts at the
  // current position.
  if (updatesPosition) {
    x = state_.position.x;
    y = state_.position.y;
  }
  // ETO_OPAQUE fills the rectangle with the background colour.
  if (clip != nullptr && (options & 2) != 0) {
    fillLogicalRect(clip->x, clip->y, clip->x + clip->width, clip->y + clip->height,
                    state_.backgroundColor);
  }
  // Comes after the opaque rectangle on purpose: a record with an empty string is a common way to
  // fill a rectangle.
  if (face == nullptr || text.empty()) return;
  std::vector<uint32_t> glyphs;
  std::vector<double> advances;
  double total = 0;
  for (size_t index = 0; index < text.size(); ++index) {
    const char16_t unit = text[index];
    std::optional<uint32_t> glyph;
    // Symbol fonts are asked by character code first, then by character, and last in the private
    // range where many of them keep their glyphs: 0x41 is looked up as 0xF041.
    if (logical.charset == kSymbolCharset) glyph = face->glyphForCode(unit & 0xFF);
    if (!glyph) glyph = face->glyphForCharacter(unit);
    if (!glyph && logical.charset == kSymbolCharset)
      glyph = face->glyphForCharacter(0xF000 + (unit & 0xFF));
    glyphs.push_back(glyph.value_or(0));
    // Spacing from the record is in logical units and gets scaled; without it the font's own
    // advance is used. The record's spacing also applies to a character that has no glyph.
    const double advance = index < dx.size() ? dx[index] * horizontalScale
                                             : (glyph ? face->advanceOfGlyph(*glyph) : 0);
    advances.push_back(advance);
    total += advance;
  }
  const double ascent = face->ascender(), descent = -face->descender();
  // The alignment: horizontally left, right (2) or centre (6); vertically
  // top (0), bottom (8) or baseline (24).
  const uint32_t horizontal = state_.textAlign & 6, vertical = state_.textAlign & 24;
  // Offsets from the anchor along the text's own direction: text 80 wide starts at 0, at -80 when
  // right aligned and at -40 when centred.
  double startX = horizontal == 6 ? -total / 2 : horizontal == 2 ? -total : 0;
  // The distance from the anchor down to the baseline. Top alignment puts it one ascent below the
  // anchor, bottom alignment one descent above.
  double baseline = vertical == 24 ? 0 : vertical == 8 ? -descent : ascent;
  const CanvasPoint anchor = apply(m, x, y);
  // Tenths of degrees to radians. The canvas has y downwards, so the sign is turned to make the
  // text rise anticlockwise: 900 gives minus a quarter turn.
  const double angle = -logical.escapement / 10 * kPi / 180;
  // The clip rectangle is set before the canvas is moved and turned, because toTarget gives
  // coordinates of the unmoved canvas. Everything after the move is measured from the anchor.
  canvas_.saveState();
  if (clip != nullptr && (options & 4) != 0) {  // ETO_CLIPPED
    CanvasPath rect;
    rect.addRect(*clip);
    canvas_.clipToPath(toTarget(rect));
  }
  canvas_.translate(anchor.x, anchor.y);
  if (angle != 0) canvas_.rotate(angle);
  if (state_.opaqueBackground) {
    canvas_.setFillColor(state_.backgroundColor);
    canvas_.fillRect({startX, baseline - ascent, total, ascent + descent});
  }
  canvas_.setFillColor(state_.textColor);
  double pen = startX;
  for (size_t index = 0; index < glyphs.size(); ++index) {
    // Glyph 0 stands for a character the font lacks. Nothing is drawn for it, but its advance
    // still counts, so the characters after it keep their places.
    if (glyphs[index] != 0) {
      const CanvasPath outline =
          face->glyphPath(glyphs[index]).transformed({1, 0, 0, 1, pen, baseline});
      canvas_.fillPath(outline);
    }
    pen += advances[index];
  }
  const auto line = [&](double position, double thickness) {
    canvas_.fillRect({startX, baseline - position - thickness / 2, total, thickness});
  };
  if (logical.underline) line(face->underlinePosition(), std::max(face->underlineThickness(), 0.5));
  if (logical.strikeOut)
    line(face->strikethroughPosition(), std::max(face->strikethroughThickness(), 0.5));
  canvas_.restoreState();
  if (updatesPosition) {
    // The width drawn is turned back into logical units: 50 canvas units at a scale of 0.5 move
    // the position by 100. Right-aligned text moves it to the left and centred text leaves it
    // where it was. Only x changes.
    const double dxLogical = total / nonZero(horizontalScale);
    state_.position.x += horizontal == 2 ? -dxLogical : horizontal == 6 ? 0 : dxLogical;
  }
}

void Player::drawBitmap(const BitmapImage &image, double x, double y, double w, double h, double sx,
                        double sy, double sw, double sh) {
  if (image.width <= 0 || image.height <= 0 || pathOpen_) return;
  // A source size with a zero in it stands for the whole image.
  if (sw == 0 || sh == 0) sw = image.width, sh = image.height;
  const CanvasPoint p0 = map(x, y), p1 = map(x + w, y + h);
  const CanvasRect box{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x),
                       std::fabs(p1.y - p0.y)};
  if (box.width <= 0 || box.height <= 0) return;
  // The image is mirrored when exactly one of the two is reversed, the mapped destination or the
  // source extent. Two reversals cancel out.
  const bool flipX = (p1.x < p0.x) != (sw < 0), flipY = (p1.y < p0.y) != (sh < 0);
  sw = std::fabs(sw), sh = std::fabs(sh);
  canvas_.saveState();
  canvas_.clipToRect(box);
  // For a mirrored axis the origin goes to the far edge of the box, and the scale of -1 then draws
  // back across it.
  canvas_.translate(box.x + (flipX ? box.width : 0), box.y + (flipY ? box.height : 0));
  canvas_.scale(flipX ? -1 : 1, flipY ? -1 : 1);
  // The source rectangle fills the box; the whole image is drawn around it.
  const double kx = box.width / sw, ky = box.height / sh;
  canvas_.drawImage(image, {-sx * kx, -sy * ky, image.width * kx, image.height * ky});
  canvas_.restoreState();
}

// ----- WMF

std::u16string ansiText(const uint8_t *bytes, int64_t length) {
  // Windows-1252 where it differs from Latin-1.
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  std::u16string text;
  for (int64_t index = 0; index < length; ++index) {
    const uint8_t byte = bytes[index];
    // A zero byte ends the text early, so the result can be shorter than the length given.
    if (byte == 0) break;
    // Only 0x80 to 0x9F differ: 0x80 becomes the euro sign, while 0xE9 keeps its value as U+00E9.
    text.push_back(byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : char16_t{byte});
  }
  return text;
}

int16_t s16(const VKByteCursor &record, int64_t at) {
  return static_cast<int16_t>(record.value16At(at));
}
int32_t s32(const VKByteCursor &record, int64_t at) {
  return static_cast<int32_t>(record.value32At(at));
}

bool Player::playWMF(const uint8_t *bytes, int64_t length) {
  VKMetafileFrame frame;
  if (!VKReadMetafileFrame(bytes, length, &frame) || frame.kind != VKMetafileKind::wmf)
    return false;
  const VKByteCursor whole(bytes, length, VKByteOrder::littleEndian);
  // A placeable header takes 22 bytes and the standard WMF header follows it; the offsets below
  // count from there.
  const int64_t start = frame.hasFrame ? 22 : 0;
  const uint16_t headerWords = whole.value16At(start + 2);
  const uint16_t objects = whole.value16At(start + 10);
  // The count from the header is only a hint for the reservation and is capped, so a false number
  // costs little.
  wmfObjects_.reserve(std::min<size_t>(objects, 1024));
  // The window before any record sets it: the placeable box, else the
  // target's own size.
  if (frame.hasFrame) {
    // The corners may be reversed; the negative extent that results mirrors the axis in
    // logicalToTarget.
    state_.windowOrigin = {frame.left, frame.top};
    state_.windowExtent = {frame.right - frame.left, frame.bottom - frame.top};
  } else {
    state_.windowOrigin = {0, 0};
    // 1440 units per inch against 72 points: a target 100 wide gets a window 2000 units wide until
    // a record sets another.
    state_.windowExtent = {target_.width * kUnplacedUnitsPerInch / 72,
                           target_.height * kUnplacedUnitsPerInch / 72};
  }
  state_.stockPen = Pen{};
  state_.stockBrush = Brush{};
  // Saved beneath the records' own states, so the caller's canvas gets its clip back at the end.
  canvas_.saveState();
  canvas_.clipToRect(target_);
  int64_t offset = start + int64_t{headerWords} * 2;
  for (int64_t count = 0; count < kMostRecords; ++count) {
    const uint32_t words = whole.value32At(offset);
    const uint16_t function = whole.value16At(offset + 4);
    // Sizes count 16-bit words and include the three words of size and function. Anything smaller
    // is no record and could keep the walk on the spot; function 0 is the end mark.
    if (words < 3 || !whole.has(offset + int64_t{words} * 2) || function == 0) break;
    const VKByteCursor record(bytes + offset, int64_t{words} * 2, VKByteOrder::littleEndian);
    // A record that fails ends the walk, but what was drawn before it stays and the result is
    // still true.
    if (!wmfRecord(function, record)) break;
    offset += int64_t{words} * 2;
  }
  while (!saved_.empty()) restoreDC(-1);
  canvas_.restoreState();
  // True means that the header was accepted and the records were walked, not that all of them
  // could be drawn.
  return true;
}

bool Player::wmfRecord(uint16_t function, const VKByteCursor &record) {
  // Parameters start after the size and the function; WMF lists
  // coordinates y before x and rectangles bottom, right, top, left.
  constexpr int64_t p = 6;
  // Parameter number index as a signed 16-bit number. A 32-bit value such as a colour takes two
  // places, so the numbers after it shift by two.
  const auto arg = [&record](int index) { return static_cast<double>(s16(record, p + 2 * index)); };
  const int64_t size = record.length();
  switch (function) {
    case 0x0103:  // SETMAPMODE
      state_.mapMode = record.value16At(p);
      break;
    case 0x0102:  // SETBKMODE
      // 2 is the opaque mode, in which text and hatches get the background colour behind them.
      state_.opaqueBackground = record.value16At(p) == 2;
      break;
    case 0x0104:  // SETROP2
      state_.rop2 = record.value16At(p);
      break;
    case 0x0106:  // SETPOLYFILLMODE
      state_.fillRule =
          record.value16At(p) == 2 ? CanvasFillRule::nonZero : CanvasFillRule::evenOdd;
      break;
    case 0x012E:  // SETTEXTALIGN
      state_.textAlign = record.value16At(p);
      break;
    case 0x0201:  // SETBKCOLOR
      state_.backgroundColor = colorOf(record.value32At(p));
      break;
    case 0x0209:  // SETTEXTCOLOR
      state_.textColor = colorOf(record.value32At(p));
      break;
    case 0x020B:  // SETWINDOWORG
      state_.windowOrigin = {arg(1), arg(0)};
      break;
    case 0x020C:  // SETWINDOWEXT
      state_.windowExtent = {arg(1), arg(0)};
      break;
    case 0x020F:  // OFFSETWINDOWORG
      state_.windowOrigin.x += arg(1);
      state_.windowOrigin.y += arg(0);
      break;
    case 0x0410:  // SCALEWINDOWEXT: y denominator, y numerator, x denominator, x numerator
      // An extent of 1000 with numerator 3 and denominator 2 becomes 1500. A denominator of 0
      // counts as 1.
      state_.windowExtent.x = state_.windowExtent.x * arg(3) / nonZero(arg(2));
      state_.windowExtent.y = state_.windowExtent.y * arg(1) / nonZero(arg(0));
      break;
    case 0x001E:  // SAVEDC
      saveDC();
      break;
    case 0x0127:  // RESTOREDC
      restoreDC(s16(record, p));
      break;
    case 0x0416:  // INTERSECTCLIPRECT
      clipToLogicalRect(arg(3), arg(2), arg(1), arg(0), false);
      break;
    case 0x0415:  // EXCLUDECLIPRECT
      clipToLogicalRect(arg(3), arg(2), arg(1), arg(0), true);
      break;
    case 0x0214:  // MOVETO
      state_.position = {arg(1), arg(0)};
      break;
    case 0x0213:  // LINETO
      lineTo(arg(1), arg(0));
      break;
    case 0x041B:  // RECTANGLE
      drawRectangle(arg(3), arg(2), arg(1), arg(0));
      break;
    case 0x061C:  // ROUNDRECT: height, width, bottom, right, top, left
      drawRoundRect(arg(5), arg(4), arg(3), arg(2), arg(1), arg(0));
      break;
    case 0x0418:  // ELLIPSE
      drawEllipse(arg(3), arg(2), arg(1), arg(0));
      break;
    case 0x0817:  // ARC: yEnd, xEnd, yStart, xStart, bottom, right, top, left
    case 0x0830:  // CHORD
    case 0x081A:  // PIE
      drawArc(function == 0x0817   ? 0
              : function == 0x0830 ? 1
                                   : 2,
              arg(7), arg(6), arg(5), arg(4), arg(3), arg(2), arg(1), arg(0));
      break;
    case 0x041F: {  // SETPIXEL: colour, y, x
      const CanvasColor color = colorOf(record.value32At(p));
      const double x = arg(3), y = arg(2);
      // The pixel is drawn as a square of one logical unit, so it scales with the picture.
      fillLogicalRect(x, y, x + 1, y + 1, color);
      break;
    }
    case 0x0324:    // POLYGON
    case 0x0325: {  // POLYLINE
      const uint16_t count = record.value16At(p);
      // Tested before the points are allocated and read. Here and in the text records a count that
      // does not fit returns false and ends the walk; unusable bitmaps are only skipped.
      if (!record.has(p + 2 + int64_t{count} * 4)) return false;
      std::vector<CanvasPoint> points(count);
      for (uint16_t index = 0; index < count; ++index)
        points[index] = {static_cast<double>(s16(record, p + 2 + index * 4)),
                         static_cast<double>(s16(record, p + 4 + index * 4))};
      drawPolygon(points, function == 0x0324);
      break;
    }
    case 0x0538: {  // POLYPOLYGON
      const uint16_t polygons = record.value16At(p);
      // The points of all polygons follow the table of counts in one run, and at moves on through
      // them from polygon to polygon.
      int64_t at = p + 2 + int64_t{polygons} * 2;
      if (!record.has(at)) return false;
      std::vector<std::vector<CanvasPoint>> shapes(polygons);
      for (uint16_t polygon = 0; polygon < polygons; ++polygon) {
        const uint16_t count = record.value16At(p + 2 + polygon * 2);
        if (!record.has(at + int64_t{count} * 4)) return false;
        for (uint16_t index = 0; index < count; ++index, at += 4)
          shapes[polygon].push_back(
              {static_cast<double>(s16(record, at)), static_cast<double>(s16(record, at + 2))});
      }
      drawPolyPolygon(shapes);
      break;
    }
    case 0x02FA: {  // CREATEPENINDIRECT: style, width (x, y), colour
      Object object;
      object.kind = Object::Kind::pen;
      // The width is stored as a point; its y, at p + 4, is not used.
      object.pen = Pen{record.value16At(p), static_cast<double>(s16(record, p + 2)),
                       colorOf(record.value32At(p + 6))};
      addWMFObject(object);
      break;
    }
    case 0x02FC: {  // CREATEBRUSHINDIRECT: style, colour, hatch
      Object object;
      object.kind = Object::Kind::brush;
      object.brush =
          Brush{record.value16At(p), colorOf(record.value32At(p + 2)), record.value16At(p + 6)};
      // Styles beyond hatched are patterns whose bitmap is not in this record, so they paint their
      // plain colour.
      if (object.brush.style > kBrushHatched) object.brush.style = 0;
      addWMFObject(object);
      break;
    }
    case 0x0142:    // DIBCREATEPATTERNBRUSH
    case 0x01F9: {  // CREATEPATTERNBRUSH
      // A pattern fills with its mean colour.
      Object object;
      object.kind = Object::Kind::brush;
      // The middle grey is used whenever no bitmap can be decoded, and for the older record, whose
      // bitmap is not read.
      object.brush.color = {0.5, 0.5, 0.5, 1};
      if (function == 0x0142 && size > p + 4) {
        const VKByteCursor dib(record.current() + p + 4, size - p - 4, VKByteOrder::littleEndian);
        const int64_t infoLength = dibInfoLength(dib);
        // The header must leave at least one byte for the bits; this also turns away the -1 of
        // dibInfoLength.
        if (infoLength > 0 && infoLength < dib.length()) {
          if (auto image = decodeDIB(dib.current(), infoLength, dib.current() + infoLength,
                                     dib.length() - infoLength)) {
            // Averages each channel over all pixels: a pattern that is half black and half white
            // comes to 127.5 of 255, a colour of 0.5.
            double sums[3] = {0, 0, 0};
            const int64_t pixels = int64_t{image->width} * image->height;
            for (int32_t row = 0; row < image->height; ++row)
              for (int32_t column = 0; column < image->width; ++column)
                for (int c = 0; c < 3; ++c) sums[c] += image->row(row)[column * 4 + c];
            if (pixels > 0)
              object.brush.color = {sums[0] / pixels / 255, sums[1] / pixels / 255,
                                    sums[2] / pixels / 255, 1};
          }
        }
      }
      addWMFObject(object);
      break;
    }
    case 0x02FB: {  // CREATEFONTINDIRECT
      Object object;
      object.kind = Object::Kind::font;
      LogFont &f = object.font;
      f.height = s16(record, p);
      f.escapement = s16(record, p + 4);
      f.weight = s16(record, p + 8);
      f.italic = record.byteAt(p + 10) != 0;
      f.underline = record.byteAt(p + 11) != 0;
      f.strikeOut = record.byteAt(p + 12) != 0;
      f.charset = record.byteAt(p + 13);
      // The name fills at most 32 bytes and ends at a zero byte; a record cut short ends it as
      // well.
      for (int64_t at = p + 18; at < std::min<int64_t>(size, p + 18 + 32); ++at) {
        const uint8_t byte = record.byteAt(at);
        if (byte == 0) break;
        f.face.push_back(static_cast<char>(byte));
      }
      addWMFObject(object);
      break;
    }
    case 0x00F7:    // CREATEPALETTE
    case 0x06FF: {  // CREATEREGION
      Object object;
      // Palettes and regions are never drawn with, but they must take a slot. Without it the
      // objects created after them would get lower numbers than the file expects.
      object.kind = Object::Kind::other;
      addWMFObject(object);
      break;
    }
    case 0x012D:  // SELECTOBJECT
      selectObject(record.value16At(p));
      break;
    case 0x01F0:  // DELETEOBJECT
      deleteObject(record.value16At(p));
      break;
    case 0x0521: {  // TEXTOUT: length, string (even length), y, x
      const uint16_t count = record.value16At(p);
      // Strings are filled up to an even length: 5 characters take 6 bytes, and y and x come after
      // those.
      const int64_t padded = (int64_t{count} + 1) & ~int64_t{1};
      if (!record.has(p + 2 + padded + 4)) return false;
      const std::u16string text = ansiText(record.current() + p + 2, count);
      drawText(text, s16(record, p + 4 + padded), s16(record, p + 2 + padded), {}, 0, nullptr);
      break;
    }
    case 0x0A32: {  // EXTTEXTOUT: y, x, length, options, [rectangle], string, [dx]
      const double y = arg(0), x = arg(1);
      const uint16_t count = record.value16At(p + 4);
      const uint16_t options = record.value16At(p + 6);
      int64_t at = p + 8;
      CanvasRect rect;
      // Either bit, opaque (2) or clipped (4), means that the rectangle is present. Without them
      // the string starts right here, so a wrong guess would shift everything behind.
      const bool hasRect = (options & 6) != 0;
      if (hasRect) {
        const double left = s16(record, at), top = s16(record, at + 2);
        const double right = s16(record, at + 4), bottom = s16(record, at + 6);
        rect = {std::min(left, right), std::min(top, bottom), std::fabs(right - left),
                std::fabs(bottom - top)};
        at += 8;
      }
      if (!record.has(at + count)) return false;
      const std::u16string text = ansiText(record.current() + at, count);
      at += (int64_t{count} + 1) & ~int64_t{1};
      std::vector<double> dx;
      // Spacing is optional and recognised by the room left in the record. Without it drawText
      // uses the advances of the font.
      if (record.has(at + int64_t{count} * 2))
        for (uint16_t index = 0; index < count; ++index) dx.push_back(s16(record, at + index * 2));
      drawText(text, x, y, dx, options, hasRect ? &rect : nullptr);
      break;
    }
    case 0x061D: {  // PATBLT: operation, height, width, y, x
      const uint32_t operation = record.value32At(p);
      const double h = arg(2), w = arg(3), y = arg(4), x = arg(5);
      // Three operations are handled: all black, all white and a copy of the brush. Others draw
      // nothing.
      if (operation == 0x00000042) {
        fillLogicalRect(x, y, x + w, y + h, {0, 0, 0, 1});
      } else if (operation == 0x00FF0062) {
        fillLogicalRect(x, y, x + w, y + h, {1, 1, 1, 1});
      } else if (operation == 0x00F00021) {
        CanvasPath rect;
        // Negative sizes run to the left or upwards from the starting point, so the corner is the
        // smaller of the two ends.
        rect.addRect({std::min(x, x + w), std::min(y, y + h), std::fabs(w), std::fabs(h)});
        fillWithBrush(toTarget(rect), CanvasFillRule::nonZero);
      }
      break;
    }
    case 0x0F43: {  // STRETCHDIB: operation, usage, source h, w, y, x, destination h, w, y, x, DIB
      const double sh = arg(3), sw = arg(4), sy = arg(5), sx = arg(6);
      const double dh = arg(7), dw = arg(8), dy = arg(9), dx = arg(10);
      // Eleven words of parameters come before the bitmap.
      const int64_t at = p + 22;
      if (size <= at) break;
      const VKByteCursor dib(record.current() + at, size - at, VKByteOrder::littleEndian);
      const int64_t infoLength = dibInfoLength(dib);
      if (infoLength <= 0 || infoLength >= dib.length()) break;
      if (auto image = decodeDIB(dib.current(), infoLength, dib.current() + infoLength,
                                 dib.length() - infoLength))
        drawBitmap(*image, dx, dy, dw, dh, sx, sy, sw, sh);
      break;
    }
    case 0x0B41:    // DIBSTRETCHBLT: operation, source h, w, y, x, destination h, w, y, x, DIB
    case 0x0940: {  // DIBBITBLT: operation, source y, x, h, w, destination y, x, DIB
      const bool stretch = function == 0x0B41;
      // With the two bytes added below, the bitmap starts 20 bytes after p for the stretching form
      // and 16 for the plain one.
      const int64_t fixed = stretch ? 18 : 14;
      // Without a bitmap the record is a pattern fill with a reserved word.
      if (size <= p + fixed + 2 + 40) break;
      double sh, sw, sy, sx, dh, dw, dy, dx;
      if (stretch) {
        sh = arg(2), sw = arg(3), sy = arg(4), sx = arg(5), dh = arg(6), dw = arg(7), dy = arg(8),
        dx = arg(9);
      } else {
        sy = arg(2), sx = arg(3), dh = arg(4), dw = arg(5), dy = arg(6), dx = arg(7);
        // The plain form has no source size of its own: the same number of units is copied.
        sh = dh, sw = dw;
      }
      const int64_t at = p + fixed + 2;
      const VKByteCursor dib(record.current() + at, size - at, VKByteOrder::littleEndian);
      const int64_t infoLength = dibInfoLength(dib);
      if (infoLength <= 0 || infoLength >= dib.length()) break;
      if (auto image = decodeDIB(dib.current(), infoLength, dib.current() + infoLength,
                                 dib.length() - infoLength))
        drawBitmap(*image, dx, dy, dw, dh, sx, sy, sw, sh);
      break;
    }
    default:
      break;
  }
  return true;
}

// ----- EMF

bool Player::playEMF(const uint8_t *bytes, int64_t length) {
  VKMetafileFrame frame;
  if (!VKReadMetafileFrame(bytes, length, &frame) || frame.kind != VKMetafileKind::emf)
    return false;
  emf_ = true;
  const VKByteCursor whole(bytes, length, VKByteOrder::littleEndian);
  const double devicePixels = static_cast<int32_t>(whole.value32At(72));
  const double millimetres = static_cast<int32_t>(whole.value32At(80));
  // A device 1920 pixels and 508 mm wide gives about 3.78. Without usable numbers 96 pixels per
  // inch are assumed, which comes to the same figure.
  pixelsPerMillimetre_ =
      devicePixels > 0 && millimetres > 0 ? devicePixels / millimetres : 96 / 25.4;
  // The frame is in hundredths of a millimetre: 10000 units are 100 mm, about 378 pixels at the
  // figure above.
  deviceFrame_ = {frame.left / 100 * pixelsPerMillimetre_, frame.top / 100 * pixelsPerMillimetre_,
                  (frame.right - frame.left) / 100 * pixelsPerMillimetre_,
                  (frame.bottom - frame.top) / 100 * pixelsPerMillimetre_};
  state_.stockPen = Pen{};
  state_.stockBrush = Brush{};
  state_.fillRule = CanvasFillRule::evenOdd;
  canvas_.saveState();
  canvas_.clipToRect(target_);
  int64_t offset = 0;
  for (int64_t count = 0; count < kMostRecords; ++count) {
    const uint32_t type = whole.value32At(offset);
    const uint32_t size = whole.value32At(offset + 4);
    // Sizes count bytes here and include the type and the size itself, so 8 is the least; a
    // smaller one could keep the walk on the spot. The header is walked as the first record and
    // has no effect in emfRecord.
    if (size < 8 || !whole.has(offset + size)) break;
    const VKByteCursor record(bytes + offset, size, VKByteOrder::littleEndian);
    if (type == 14 || !emfRecord(type, record)) break;  // EMR_EOF
    offset += size;
  }
  while (!saved_.empty()) restoreDC(-1);
  canvas_.restoreState();
  return true;
}

std::vector<CanvasPoint> Player::emfPoints(const VKByteCursor &record, int64_t at, uint32_t count,
                                           bool shortPoints) const {
  const int64_t step = shortPoints ? 4 : 8;
  // Tested before the allocation, since the count comes from the file. An empty result means no
  // points or too short a record, and callers draw nothing in either case.
  if (!record.has(at + int64_t{count} * step)) return {};
  std::vector<CanvasPoint> points(count);
  for (uint32_t index = 0; index < count; ++index) {
    const int64_t place = at + index * step;
    points[index] = shortPoints ? CanvasPoint{static_cast<double>(s16(record, place)),
                                              static_cast<double>(s16(record, place + 2))}
                                : CanvasPoint{static_cast<double>(s32(record, place)),
                                              static_cast<double>(s32(record, place + 4))};
  }
  return points;
}

// POLYBEZIER(TO), POLYGON, POLYLINE(TO) and their 16-bit forms: bounds,
// count, points.
void Player::emfPolyDraw(uint32_t type, const VKByteCursor &record) {
  const bool shortPoints = type >= 85;
  // Moves the 16-bit types 85 to 89 onto 2 to 6: 2 and 5 are curves, 3 a polygon, 4 and 6 lines.
  const uint32_t kind = shortPoints ? type - 83 : type;  // 2 ... 6
  const uint32_t count = record.value32At(24);
  const std::vector<CanvasPoint> points = emfPoints(record, 28, count, shortPoints);
  if (points.empty()) return;
  CanvasPath path;
  size_t first = 0;
  const bool continues = kind == 5 || kind == 6;  // ...TO from the current point
  if (continues) {
    path.moveTo(state_.position.x, state_.position.y);
  } else {
    path.moveTo(points[0].x, points[0].y);
    first = 1;
  }
  if (kind == 2 || kind == 5) {
    // Each curve takes three points, two controls and an end: 7 points of a POLYBEZIER are a start
    // and two curves. One or two points left over at the end are not drawn.
    for (size_t index = first; index + 2 < points.size(); index += 3)
      path.curveTo(points[index].x, points[index].y, points[index + 1].x, points[index + 1].y,
                   points[index + 2].x, points[index + 2].y);
  } else {
    for (size_t index = first; index < points.size(); ++index)
      path.lineTo(points[index].x, points[index].y);
  }
  if (kind == 3) path.close();
  // The ...TO forms leave the current point at their last point, so that a following record
  // continues there.
  if (continues) state_.position = points.back();
  fillAndStroke(path, kind == 3, true);
}

// POLYPOLYLINE and POLYPOLYGON (7, 8) and their 16-bit forms (90, 91):
// bounds, polygon count, point count, the counts, the points.
void Player::emfPolyPoly(uint32_t type, const VKByteCursor &record) {
  const bool shortPoints = type >= 90;
  const bool polygon = type == 8 || type == 91;
  const uint32_t polygons = record.value32At(24);
  const uint32_t total = record.value32At(28);
  if (!record.has(32 + int64_t{polygons} * 4)) return;
  const std::vector<CanvasPoint> points =
      emfPoints(record, 32 + int64_t{polygons} * 4, total, shortPoints);
  // The points must be there in full, as the shapes are cut out of them by the counts.
  if (points.size() != total) return;
  CanvasPath path;
  size_t at = 0;
  for (uint32_t shape = 0; shape < polygons; ++shape) {
    const uint32_t count = record.value32At(32 + shape * 4);
    // Compared with what is left and not added to at, so a huge count cannot wrap. The shapes
    // before it are still drawn.
    if (count > points.size() - at) break;
    for (uint32_t index = 0; index < count; ++index, ++at) {
      if (index == 0)
        path.moveTo(points[at].x, points[at].y);
      else
        path.lineTo(points[at].x, points[at].y);
    }
    if (polygon && count > 0) path.close();
  }
  fillAndStroke(path, polygon, true);
}

// EXTTEXTOUTA and EXTTEXTOUTW: bounds, graphics mode, scales, then the text
// record: reference point, count, string offset, options, rectangle, dx
// offset (offsets from the record's start).
void Player::emfText(const VKByteCursor &record, bool wide) {
  const double x = s32(record, 36), y = s32(record, 40);
  const uint32_t count = record.value32At(44);
  const uint32_t stringOffset = record.value32At(48);
  const uint32_t options = record.value32At(52);
  const CanvasRect rect{static_cast<double>(s32(record, 56)), static_cast<double>(s32(record, 60)),
                        static_cast<double>(s32(record, 64)) - s32(record, 56),
                        static_cast<double>(s32(record, 68)) - s32(record, 60)};
  const uint32_t dxOffset = record.value32At(72);
  const int64_t unit = wide ? 2 : 1;
  // Offset and length are added in 64 bits, so two large numbers from the file cannot wrap round
  // to a small sum.
  if (!record.has(int64_t{stringOffset} + int64_t{count} * unit)) return;
  std::u16string text;
  if (wide) {
    for (uint32_t index = 0; index < count; ++index)
      text.push_back(static_cast<char16_t>(record.value16At(stringOffset + index * 2)));
  } else {
    text = ansiText(record.current() + stringOffset, count);
  }
  std::vector<double> dx;
  if (dxOffset != 0 && record.has(int64_t{dxOffset} + int64_t{count} * 4))
    for (uint32_t index = 0; index < count; ++index)
      dx.push_back(s32(record, dxOffset + index * 4));
  // A rectangle without area counts as absent, whatever the options say.
  const bool hasRect = rect.width != 0 && rect.height != 0;
  drawText(text, x, y, dx, options, hasRect ? &rect : nullptr);
}

// BITBLT (76), STRETCHBLT (77) and STRETCHDIBITS (81).
void Player::emfBitmap(uint32_t type, const VKByteCursor &record) {
  double dx, dy, dw, dh, sx, sy, sw = 0, sh = 0;
  uint32_t infoOffset, infoLength, bitsOffset, bitsLength, operation;
  if (type == 81) {
    dx = s32(record, 24), dy = s32(record, 28), sx = s32(record, 32), sy = s32(record, 36);
    // The source size sits in the middle of this record and the destination size at its end,
    // unlike in the other two.
    sw = s32(record, 40), sh = s32(record, 44);
    infoOffset = record.value32At(48), infoLength = record.value32At(52);
    bitsOffset = record.value32At(56), bitsLength = record.value32At(60);
    operation = record.value32At(68);
    dw = s32(record, 72), dh = s32(record, 76);
  } else {
    dx = s32(record, 24), dy = s32(record, 28), dw = s32(record, 32), dh = s32(record, 36);
    operation = record.value32At(40);
    sx = s32(record, 44), sy = s32(record, 48);
    infoOffset = record.value32At(84), infoLength = record.value32At(88);
    bitsOffset = record.value32At(92), bitsLength = record.value32At(96);
    // A BITBLT record has no such fields; its source size is set from the destination further
    // down.
    if (type == 77) sw = s32(record, 100), sh = s32(record, 104);
  }
  if (infoLength == 0) {
    // No source: a fill with the brush, black or white.
    if (operation == 0x00000042) {
      fillLogicalRect(dx, dy, dx + dw, dy + dh, {0, 0, 0, 1});
    } else if (operation == 0x00FF0062) {
      fillLogicalRect(dx, dy, dx + dw, dy + dh, {1, 1, 1, 1});
    } else if (operation == 0x00F00021) {
      CanvasPath rect;
      rect.addRect({std::min(dx, dx + dw), std::min(dy, dy + dh), std::fabs(dw), std::fabs(dh)});
      fillWithBrush(toTarget(rect), CanvasFillRule::nonZero);
    }
    return;
  }
  // Header and bits lie apart in the record and each part is checked on its own.
  if (!record.has(int64_t{infoOffset} + infoLength) ||
      !record.has(int64_t{bitsOffset} + bitsLength))
    return;
  auto image = decodeDIB(record.current() + infoOffset, infoLength, record.current() + bitsOffset,
                         bitsLength);
  if (!image) return;
  if (type == 76) sw = dw, sh = dh;
  drawBitmap(*image, dx, dy, dw, dh, sx, sy, sw, sh);
}

// EXTSELECTCLIPRGN: region size, mode, region data (rectangles in device
// pixels). An empty region with RGN_COPY clears the clip at the top level.
void Player::emfClipRegion(const VKByteCursor &record) {
  const uint32_t dataSize = record.value32At(8);
  const uint32_t mode = record.value32At(12);
  // Too short for the 32-byte header of a region, so there are no rectangles to read.
  if (dataSize < 32) {
    if (mode == 5 && saved_.empty()) {
      // A clip can only be narrowed, so widening it means going back to the canvas state saved by
      // playEMF and saving it anew. That state is on top only while saved_ is empty; otherwise
      // this would pop a state belonging to a SaveDC record and break the pairing.
      canvas_.restoreState();
      canvas_.saveState();
      canvas_.clipToRect(target_);
    }
    return;
  }
  const uint32_t count = record.value32At(16 + 8);
  // RGN_AND and RGN_COPY narrow the clip; the other modes would widen it.
  if ((mode != 1 && mode != 5) || !record.has(16 + 32 + int64_t{count} * 16)) return;
  // Region rectangles are in device pixels already, so only the last step of logicalToTarget
  // applies, without world and page transform.
  const double fx = target_.width / nonZero(deviceFrame_.width);
  const double fy = target_.height / nonZero(deviceFrame_.height);
  CanvasPath region;
  for (uint32_t index = 0; index < count; ++index) {
    const int64_t at = 48 + index * 16;
    const double left = s32(record, at), top = s32(record, at + 4);
    const double right = s32(record, at + 8), bottom = s32(record, at + 12);
    region.addRect({target_.x + (left - deviceFrame_.x) * fx,
                    target_.y + (top - deviceFrame_.y) * fy, (right - left) * fx,
                    (bottom - top) * fy});
  }
  // A copy replaces the clip, so the old one is dropped first where that is possible. Inside a
  // saved state it narrows the current clip instead.
  if (mode == 5 && saved_.empty()) {
    canvas_.restoreState();
    canvas_.saveState();
    canvas_.clipToRect(target_);
  }
  canvas_.clipToPath(region);
}

bool Player::emfRecord(uint32_t type, const VKByteCursor &record) {
  // Parameters start at byte 8, after type and size, and offsets count from the record's start.
  const auto point = [&record](int64_t at) {
    return CanvasPoint{static_cast<double>(s32(record, at)),
                       static_cast<double>(s32(record, at + 4))};
  };
  const auto rectAt = [&record](int64_t at, double *l, double *t, double *r, double *b) {
    *l = s32(record, at), *t = s32(record, at + 4), *r = s32(record, at + 8),
    *b = s32(record, at + 12);
  };
  double l, t, r, b;
  switch (type) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 85:
    case 86:
    case 87:
    case 88:
    case 89:
      emfPolyDraw(type, record);
      break;
    case 7:
    case 8:
    case 90:
    case 91:
      emfPolyPoly(type, record);
      break;
    case 9:  // SETWINDOWEXTEX
      state_.windowExtent = point(8);
      break;
    case 10:  // SETWINDOWORGEX
      state_.windowOrigin = point(8);
      break;
    case 11:  // SETVIEWPORTEXTEX
      state_.viewportExtent = point(8);
      break;
    case 12:  // SETVIEWPORTORGEX
      state_.viewportOrigin = point(8);
      break;
    case 17:  // SETMAPMODE
      state_.mapMode = record.value32At(8);
      break;
    case 18:  // SETBKMODE
      state_.opaqueBackground = record.value32At(8) == 2;
      break;
    case 19:  // SETPOLYFILLMODE
      state_.fillRule =
          record.value32At(8) == 2 ? CanvasFillRule::nonZero : CanvasFillRule::evenOdd;
      break;
    case 20:  // SETROP2
      state_.rop2 = record.value32At(8);
      break;
    case 22:  // SETTEXTALIGN
      state_.textAlign = record.value32At(8);
      break;
    case 24:  // SETTEXTCOLOR
      state_.textColor = colorOf(record.value32At(8));
      break;
    case 25:  // SETBKCOLOR
      state_.backgroundColor = colorOf(record.value32At(8));
      break;
    case 27:  // MOVETOEX
      state_.position = point(8);
      break;
    case 29:  // EXCLUDECLIPRECT
    case 30:  // INTERSECTCLIPRECT
      rectAt(8, &l, &t, &r, &b);
      clipToLogicalRect(l, t, r, b, type == 29);
      break;
    case 33:  // SAVEDC
      saveDC();
      break;
    case 34:  // RESTOREDC
      restoreDC(s32(record, 8));
      break;
    case 35:    // SETWORLDTRANSFORM
    case 36: {  // MODIFYWORLDTRANSFORM
      const auto f = [&record](int64_t at) {
        const uint32_t bits = record.value32At(at);
        float value;
        std::memcpy(&value, &bits, 4);
        // A value that is not finite would spread through every later coordinate, so it becomes 0.
        return std::isfinite(value) ? static_cast<double>(value) : 0.0;
      };
      const CanvasMatrix given{f(8), f(12), f(16), f(20), f(24), f(28)};
      // SETWORLDTRANSFORM has no mode field and acts like the mode that replaces the matrix.
      const uint32_t mode = type == 35 ? 4 : record.value32At(32);
      if (mode == 1)
        state_.world = CanvasMatrix{};  // MWT_IDENTITY
      else if (mode == 2)
        state_.world = multiply(given, state_.world);  // MWT_LEFTMULTIPLY
      else if (mode == 3)
        state_.world = multiply(state_.world, given);  // MWT_RIGHTMULTIPLY
      else if (mode == 4)
        state_.world = given;  // MWT_SET
      break;
    }
    case 37:  // SELECTOBJECT
      selectObject(record.value32At(8));
      break;
    case 38: {  // CREATEPEN: index, style, width (x, y), colour
      const uint32_t index = record.value32At(8);
      // At the limit an index in use can still be redefined, since that does not make the table
      // grow.
      if (emfObjects_.size() >= kMostObjects && !emfObjects_.count(index)) break;
      Object &object = emfObjects_[index];
      // Clears what an earlier object under this index left behind. A selection of the index stays
      // and sees the new object.
      object = Object{};
      object.kind = Object::Kind::pen;
      object.pen = Pen{record.value32At(12), static_cast<double>(s32(record, 16)),
                       colorOf(record.value32At(24))};
      break;
    }
    case 95: {  // EXTCREATEPEN: index, offsets and sizes of a bitmap, then style, width, brush
                // style, colour
      const uint32_t index = record.value32At(8);
      if (emfObjects_.size() >= kMostObjects && !emfObjects_.count(index)) break;
      Object &object = emfObjects_[index];
      object = Object{};
      object.kind = Object::Kind::pen;
      const uint32_t style = record.value32At(28);
      object.pen =
          Pen{style, static_cast<double>(record.value32At(32)), colorOf(record.value32At(40))};
      // A cosmetic pen is one pixel wide whatever its width says.
      if ((style & 0x000F0000) == 0) object.pen.width = 0;
      // A pen with a null brush draws nothing, so its dash bits are replaced: style 0x00010200
      // becomes 0x00010205, which strokeWithPen skips.
      if (record.value32At(36) == kBrushNull) object.pen.style = (style & ~0x0Fu) | kPenNull;
      break;
    }
    case 39: {  // CREATEBRUSHINDIRECT: index, style, colour, hatch
      const uint32_t index = record.value32At(8);
      if (emfObjects_.size() >= kMostObjects && !emfObjects_.count(index)) break;
      Object &object = emfObjects_[index];
      object = Object{};
      object.kind = Object::Kind::brush;
      object.brush =
          Brush{record.value32At(12), colorOf(record.value32At(16)), record.value32At(20)};
      if (object.brush.style > kBrushHatched) object.brush.style = 0;
      break;
    }
    case 93:    // CREATEMONOBRUSH
    case 94: {  // CREATEDIBPATTERNBRUSHPT
      const uint32_t index = record.value32At(8);
      if (emfObjects_.size() >= kMostObjects && !emfObjects_.count(index)) break;
      Object &object = emfObjects_[index];
      object = Object{};
      object.kind = Object::Kind::brush;
      // The pattern's bitmap is not read here; middle grey stands in for it.
      object.brush.color = {0.5, 0.5, 0.5, 1};
      break;
    }
    case 82: {  // EXTCREATEFONTINDIRECTW: index, LOGFONTW
      const uint32_t index = record.value32At(8);
      if (emfObjects_.size() >= kMostObjects && !emfObjects_.count(index)) break;
      Object &object = emfObjects_[index];
      object = Object{};
      object.kind = Object::Kind::font;
      LogFont &f = object.font;
      f.height = s32(record, 12);
      f.escapement = s32(record, 20);
      f.weight = s32(record, 28);
      f.italic = record.byteAt(32) != 0;
      f.underline = record.byteAt(33) != 0;
      f.strikeOut = record.byteAt(34) != 0;
      f.charset = record.byteAt(35);
      std::u16string face;
      // At most 32 units of 16 bits, ended by a zero unit or by the end of the record.
      for (int64_t at = 40; at < 40 + 64 && record.has(at + 2); at += 2) {
        const char16_t unit = record.value16At(at);
        if (unit == 0) break;
        face.push_back(unit);
      }
      for (char16_t unit : face) {
        // The family name as UTF-8.
        if (unit < 0x80) {
          f.face.push_back(static_cast<char>(unit));
        } else if (unit < 0x800) {
          // Two bytes for this range: U+00E9 becomes C3 A9.
          f.face.push_back(static_cast<char>(0xC0 | (unit >> 6)));
          f.face.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        } else {
          f.face.push_back(static_cast<char>(0xE0 | (unit >> 12)));
          f.face.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
          f.face.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        }
      }
      break;
    }
    case 40:  // DELETEOBJECT
      deleteObject(record.value32At(8));
      break;
    case 42:  // ELLIPSE
      rectAt(8, &l, &t, &r, &b);
      drawEllipse(l, t, r, b);
      break;
    case 43:  // RECTANGLE
      rectAt(8, &l, &t, &r, &b);
      drawRectangle(l, t, r, b);
      break;
    case 44: {  // ROUNDRECT: box, corner size
      rectAt(8, &l, &t, &r, &b);
      const CanvasPoint corner = point(24);
      drawRoundRect(l, t, r, b, corner.x, corner.y);
      break;
    }
    case 45:
    case 46:
    case 47:
    case 55: {  // ARC, CHORD, PIE, ARCTO: box, start, end
      rectAt(8, &l, &t, &r, &b);
      const CanvasPoint s = point(24), e = point(32);
      // Turns the record type into drawArc's kind; type 55 continues from the current point.
      drawArc(type == 45 ? 0 : type == 46 ? 1 : type == 47 ? 2 : 3, l, t, r, b, s.x, s.y, e.x, e.y);
      break;
    }
    case 54: {  // LINETO
      const CanvasPoint to = point(8);
      lineTo(to.x, to.y);
      break;
    }
    case 57:  // SETARCDIRECTION
      state_.clockwise = record.value32At(8) == 2;
      break;
    case 58: {  // SETMITERLIMIT
      const uint32_t limit = record.value32At(8);
      // Limits outside 1 to 100 fall back to 10, the value a fresh state has.
      state_.miterLimit = limit >= 1 && limit <= 100 ? limit : 10;
      break;
    }
    case 59:  // BEGINPATH
      pathOpen_ = true;
      // Starting a path drops one that was left unfinished or unused.
      path_ = CanvasPath();
      break;
    case 60:  // ENDPATH
      // Shapes are painted directly again, but the collected path stays for the fill, stroke or
      // clip record that follows.
      pathOpen_ = false;
      break;
    case 61:  // CLOSEFIGURE
      if (pathOpen_) path_.close();
      break;
    case 62:  // FILLPATH
    case 63:  // STROKEANDFILLPATH
    case 64:  // STROKEPATH
      // The path is already in canvas units, so it goes to the brush and the pen directly and not
      // through fillAndStroke, which would map it a second time.
      pathOpen_ = false;
      if (type != 64) fillWithBrush(path_, state_.fillRule);
      if (type != 62) strokeWithPen(path_);
      path_ = CanvasPath();
      break;
    case 67:  // SELECTCLIPPATH
      // An empty path leaves the clip unchanged, where clipping to it would hide all later
      // drawing.
      if (!path_.isEmpty()) canvas_.clipToPath(path_, state_.fillRule);
      path_ = CanvasPath();
      pathOpen_ = false;
      break;
    case 68:  // ABORTPATH
      pathOpen_ = false;
      path_ = CanvasPath();
      break;
    case 75:  // EXTSELECTCLIPRGN
      emfClipRegion(record);
      break;
    case 76:
    case 77:
    case 81:
      emfBitmap(type, record);
      break;
    case 83:  // EXTTEXTOUTA
    case 84:  // EXTTEXTOUTW
      emfText(record, type == 84);
      break;
    default:
      // Records of other types are passed over, so a file that uses them still draws the rest.
      break;
  }
  return true;
}

}  // namespace

bool VKMetafileSize(const uint8_t *bytes, int64_t length, double *width, double *height) {
  VKMetafileFrame frame;
  if (!VKReadMetafileFrame(bytes, length, &frame)) return false;
  double w = frame.widthPoints, h = frame.heightPoints;
  if (!frame.hasFrame) {
    // The first window extent of the records.
    const VKByteCursor whole(bytes, length, VKByteOrder::littleEndian);
    // The walk starts after the standard header, whose length in words is at byte 2; a file that
    // reaches this point has no placeable header in front.
    int64_t offset = int64_t{whole.value16At(2)} * 2;
    for (int64_t count = 0; count < kMostRecords; ++count) {
      const uint32_t words = whole.value32At(offset);
      const uint16_t function = whole.value16At(offset + 4);
      if (words < 3 || !whole.has(offset + int64_t{words} * 2) || function == 0) break;
      if (function == 0x020C) {
        // The record holds y before x. An extent of 2880 gives 144 points, and the sign, which
        // only tells the direction of the axis, is dropped.
        w = std::fabs(static_cast<int16_t>(whole.value16At(offset + 8))) * 72 /
            kUnplacedUnitsPerInch;
        h = std::fabs(static_cast<int16_t>(whole.value16At(offset + 6))) * 72 /
            kUnplacedUnitsPerInch;
        break;
      }
      offset += int64_t{words} * 2;
    }
  }
  // Fails when neither the header nor a record gave a usable size; the outputs are then untouched.
  // Either output pointer may be null.
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return false;
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  return true;
}

bool VKDrawMetafile(Canvas &canvas, const uint8_t *bytes, int64_t length,
                    const CanvasRect &target) {
  // The scales are the target's size over the window or the frame, so a target without area cannot
  // show anything.
  if (!target.isFinite() || target.width <= 0 || target.height <= 0) return false;
  Player player(canvas, target);
  switch (VKMetafileKindOf(bytes, length)) {
    case VKMetafileKind::wmf:
      return player.playWMF(bytes, length);
    case VKMetafileKind::emf:
      return player.playEMF(bytes, length);
    case VKMetafileKind::none:
      break;
  }
  return false;
}
