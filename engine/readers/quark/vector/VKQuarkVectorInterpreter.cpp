// The vector picture interpreter: reads the resource section, turns the
// opcode stream into op records and hands them to the preview writer.
// Operands are read through a view that ends with the opcode stream, so an
// op cut short by the stream's end reads zeros and the list stays bounded by
// the stream's bytes.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "engine/foundation/numbers/VKNarrow.h"
#include "engine/readers/quark/vector/VKQuarkVectorPicture.h"

namespace vkReader {
namespace {

constexpr int32_t kFontsMarker = 0x434C5246;  // the bytes "FRLC"
// Longer font names are cut to this many bytes, while the position still moves on by the full
// stored length.
constexpr int32_t kMaxFontNameBytes = 1024;
// Dash lengths are read while the stream holds them; the stored count is
// only kept.
constexpr int32_t kMaxDashCount = 1 << 20;
constexpr int32_t kMaxBackdropComponents = 64;

// False for a NaN as well, since both comparisons fail, so callers fall back to their default for
// it.
bool within(double value, double low, double high) { return value >= low && value <= high; }

// Walks the opcode stream once, in order. The nesting depth, the current font and the current
// colour space carry over from op to op, because text and colour ops depend on what an earlier op
// selected.
class OpReader {
 public:
  // The end is cut to the bytes that exist, both for the view and for the loop. Without a request
  // the version is 0, which selects the layout without stored lengths.
  OpReader(VKQuarkVectorPicture *picture, int64_t end)
      : picture_(picture),
        stream_(picture->bytes.data(), std::min(end, picture->bytes.size())),
        end_(std::min(end, picture->bytes.size())),
        version_(picture->request != nullptr ? picture->request->formatVersion : 0) {}

  // A picture keeps at most this many drawing operations: each takes far
  // more memory than its bytes in the file.
  static constexpr size_t kMaxOps = 1000 * 1000;

  // Reads one op per turn: a two-byte opcode, from version 3072 on a four-byte length, then the
  // operands. It ends when no whole opcode is left or the list is full.
  void run(int64_t position) {
    while (position + 2 <= end_ && picture_->ops.size() < kMaxOps) {
      const int64_t opStart = position;
      VKQuarkPictOp op;
      // Read with the high byte first, so the number matches the two letters in the order they
      // stand in the stream.
      op.opcode = stream_.i16BigEndian(position);
      position += 2;
      int64_t next = -1;
      if (version_ >= 3072) {
        const int32_t length = stream_.i32(position);
        position += 4;
        // A negative length moves to the end and so finishes the stream. A length that runs too
        // far is cut to the end.
        next = length < 0 ? end_ : std::min<int64_t>(position + length, end_);
      }
      bool appendsItself = false;
      // The operand reader reports where it stopped. Before version 3072 that is the sole way to
      // find the next op, so each branch must return the exact size of its operands.
      const int64_t after = operands(&op, position, &appendsItself);
      if (!appendsItself) VKQuarkAppendPictOp(&picture_->ops, std::move(op));
      // A stored length wins over the bytes actually consumed, so unknown trailing operands are
      // skipped. An op that adds its own records goes on from where its reading stopped instead.
      position = next >= 0 && !appendsItself ? next : after;
      // Guarantees progress: whatever the operands say, the next turn starts at least one opcode
      // further on.
      if (position <= opStart) position = opStart + 2;
    }
  }

 private:
  double f(int64_t p) const { return stream_.f32(p); }
  // A whole element of size bytes still fits before the stream's end.
  bool fits(int64_t p, int64_t size) const { return p + size <= end_; }

  // Fills in op from the operands at p and returns the position after them. Setting appendsItself
  // tells the caller that the records are already in the list and op itself must be dropped.
  int64_t operands(VKQuarkPictOp *op, int64_t p, bool *appendsItself) {
    const int32_t code = op->opcode;
    // The array of three characters, two letters and the terminator, makes a name of another
    // length fail to compile.
    auto is = [code](const char(&letters)[3]) { return code == VKQuarkOpcode(letters); };
    if (is("CM") || is("TM")) {
      op->kind = kVKQuarkOpMatrix;
      for (int i = 0; i < 6; ++i) op->values[i] = f(p + 4 * i);
      return p + 24;
    }
    if (is("GS")) {
      op->kind = kVKQuarkOpInt;
      // The depth is recorded before it grows, and GR below lowers it before recording, so a
      // matching pair carries the same number: the first GS stores 1 and its GR stores 1 again.
      op->values[0] = depth_;
      ++depth_;
      return p;
    }
    if (is("GR")) {
      op->kind = kVKQuarkOpInt;
      // The depth never falls below 1, so surplus GR ops are recorded with 1.
      if (depth_ > 1) --depth_;
      op->values[0] = depth_;
      return p;
    }
    if (is("LW") || is("ML") || is("FT") || is("CA") || is("ca") || is("TS") || is("TR") ||
        is("HS") || is("VS") || is("LD") || is("XS") || is("WS")) {
      op->kind = kVKQuarkOpDouble;
      double v = f(p);
      // The limits differ in kind. LW and ML are clamped, so a width of 900 becomes 800, and NaN
      // is tested first because clamp would pass it through. FT, CA and ca take a default when out
      // of range, so a flatness of 150 becomes 0.2 and not 100.
      if (is("LW"))
        v = std::isnan(v) ? 0 : std::clamp(v, 0.0, 800.0);
      else if (is("ML"))
        v = std::isnan(v) ? 1 : std::clamp(v, 1.0, 500.0);
      else if (is("FT"))
        v = within(v, 0, 100) ? v : 0.2;
      else if (is("CA") || is("ca"))
        v = within(v, 0, 1) ? v : 1;
      op->values[0] = v;
      return p + 4;
    }
    if (is("LC") || is("LJ")) {
      op->kind = kVKQuarkOpInt;
      const int32_t v = stream_.i32(p);
      // Values outside 0 to 2 become 0.
      op->values[0] = v < 0 || v > 2 ? 0 : v;
      return p + 4;
    }
    if (is("RI")) {
      op->kind = kVKQuarkOpInt;
      // The low four bits are used, raised by one: 0 to 3 give 1 to 4, and 4 to 15 give 0.
      const int32_t v = (stream_.i16(p) & 15) + 1;
      op->values[0] = v > 4 ? 0 : v;
      return p + 2;
    }
    if (is("BM")) {
      op->kind = kVKQuarkOpInt;
      // Without the unsigned cast a first byte of 0x80 or more would give a negative value.
      op->values[0] = static_cast<uint16_t>(stream_.i16BigEndian(p));
      return p + 2;
    }
    if (is("AT") || is("AI")) {
      op->kind = kVKQuarkOpInt;
      op->values[0] = stream_.i32(p);
      return p + 4;
    }
    if (is("OP") || is("op") || is("OM")) {
      op->kind = kVKQuarkOpInt;
      // The first byte alone decides, but 14 bytes are consumed in each case.
      op->values[0] = stream_.u8(p) == 'T' ? 1 : 0;
      return p + 14;
    }
    if (is("MT") || is("LT") || is("TL") || is("TB") || is("TN") || is("SC")) {
      op->kind = kVKQuarkOpPoint;
      op->values[0] = f(p);
      op->values[1] = f(p + 4);
      return p + 8;
    }
    if (is("TG")) {
      op->kind = kVKQuarkOpPoint;
      return p;
    }
    if (is("L2")) {
      const int32_t n = stream_.i32(p);
      p += 4;
      std::vector<double> points;
      // Stops at the announced count or at the last whole point in the stream, so a huge count
      // cannot grow the list beyond the data. A negative count reads none.
      for (int32_t i = 0; i < n && fits(p, 8); ++i) {
        points.push_back(f(p));
        points.push_back(f(p + 4));
        p += 8;
      }
      // Counts the points really read, which can be fewer than n.
      op->count = static_cast<int32_t>(points.size() / 2);
      // The announced count picks the form, not the number read: with n = 6 and three points left
      // in the stream, the op still uses the numbers list, with a count of 3.
      if (n <= 4) {
        op->kind = kVKQuarkOpPoints;
        std::copy(points.begin(), points.end(), op->values);
      } else {
        op->kind = kVKQuarkOpData;
        op->numbers = std::move(points);
      }
      return p;
    }
    if (is("CT")) {
      *appendsItself = true;
      // One CT holds a run of curves and is split into one record per curve, six floats each. With
      // a count of 0 no record is added.
      const int32_t n = stream_.i32(p);
      p += 4;
      for (int32_t i = 0; i < n && fits(p, 24); ++i) {
        VKQuarkPictOp curve;
        curve.opcode = code;
        curve.kind = kVKQuarkOpCurve;
        for (int k = 0; k < 6; ++k) curve.values[k] = f(p + 4 * k);
        VKQuarkAppendPictOp(&picture_->ops, std::move(curve));
        p += 24;
      }
      return p;
    }
    if (is("DP")) {
      op->kind = kVKQuarkOpData;
      const double stored = f(p);
      // The count is stored as a float. One that does not convert to an integer becomes 0, and the
      // rest is limited to the range from 0 to the cap.
      const int32_t n = std::clamp(VKNarrow<int32_t>(stored).value_or(0), 0, kMaxDashCount);
      op->count = n;
      const double phase = f(p + 4);
      p += 8;
      if (n != 0) {
        // The list begins with the count and the phase, followed by the lengths: two dashes 3 and
        // 5 with phase 0 give 2, 0, 3, 5. With a count of 0 the list stays empty and the phase is
        // dropped.
        op->numbers = {static_cast<double>(n), phase};
        for (int32_t i = 0; i < n && fits(p, 4); ++i, p += 4) op->numbers.push_back(f(p));
      }
      return p;
    }
    if (is("CS") || is("Cs")) {
      op->kind = kVKQuarkOpInt;
      const int32_t colourCode = stream_.i32BigEndian(p);
      op->values[0] = colourCode;
      // The device families and unknown codes find no record. The op then keeps the raw code.
      if (const VKQuarkPictColorSpace *space = VKQuarkFindPictColorSpace(picture_, colourCode)) {
        op->values[0] = space->id;
        // Every op naming a space shares one copy of it, however many there are.
        std::shared_ptr<VKQuarkPictColorSpace> &copy = spaceCopies_[space];
        if (!copy) copy = std::make_shared<VKQuarkPictColorSpace>(*space);
        current_ = copy;
        op->colourSpace = current_;
      } else {
        // Clearing the selection matters: later SS and Sc ops would otherwise be computed with the
        // previous space.
        current_.reset();
      }
      return p + 4;
    }
    if (is("SS") || is("Sc")) return colour(op, p);
    if (is("FC")) {
      op->kind = kVKQuarkOpInt;
      op->count = static_cast<uint16_t>(stream_.i16(p));
      const int32_t colourCode = stream_.i32(p + 2);
      const VKQuarkPictColorSpace *space = VKQuarkFindPictColorSpace(picture_, colourCode);
      // FC resolves its own code and leaves the space selected by CS untouched.
      op->values[0] = space != nullptr ? space->id : colourCode;
      return p + 22;
    }
    if (is("FN") || is("TF")) {
      // TF is a font selection with a size added, so it is recorded as an FN followed by a TS.
      op->opcode = VKQuarkOpcode("FN");
      op->kind = kVKQuarkOpText;
      // Remembered for the TX ops that follow, which carry no font of their own.
      fontIndex_ = stream_.i32(p);
      fontSize_ = stream_.i32(p + 4);
      op->count = fontIndex_;
      op->values[0] = fontSize_;
      if (is("FN")) return p + 8;
      // The FN is appended here as a copy, then op is replaced by the TS, which the caller appends
      // after it. That keeps the two in order.
      VKQuarkAppendPictOp(&picture_->ops, *op);
      VKQuarkPictOp size;
      size.opcode = VKQuarkOpcode("TS");
      size.kind = kVKQuarkOpDouble;
      size.runIndex = runCounter_++;
      size.values[0] = f(p + 8);
      *op = std::move(size);
      return p + 12;
    }
    if (is("TX")) return text(op, p);
    if (is("IM")) {
      op->kind = kVKQuarkOpImage;
      op->count = stream_.i32(p);
      for (int i = 0; i < 4; ++i) op->values[i] = f(p + 4 + 4 * i);
      return p + 20;
    }
    if (is("BG")) {
      auto group = std::make_shared<VKQuarkPictGroup>();
      for (int i = 0; i < 4; ++i) group->box[i] = f(p + 4 * i);
      for (int i = 0; i < 6; ++i) group->matrix[i] = f(p + 16 + 4 * i);
      const double type = f(p + 40);
      const int32_t t = VKNarrow<int32_t>(type).value_or(-1);
      // Types 0, 2, 3 and 4 give model 1 without reading a value. The others, including a type
      // that does not convert and becomes -1, give model 0 with one value limited to 0 to 1.
      if (t == 0 || (t >= 2 && t <= 4)) {
        group->colourModel = 1;
      } else {
        group->colourModel = 0;
        group->values[0] = std::clamp<double>(f(p + 44), 0, 1);
      }
      op->kind = kVKQuarkOpData;
      op->group = std::move(group);
      return p + 64;
    }
    if (is("SM")) {
      auto group = std::make_shared<VKQuarkPictGroup>();
      op->count = stream_.i32(p + 4);
      p += 8;
      for (int i = 0; i < 4; ++i) group->box[i] = f(p + 4 * i);
      for (int i = 0; i < 6; ++i) group->matrix[i] = f(p + 16 + 4 * i);
      p += 40;
      group->colourModel = 1;
      // Older pictures end after the box and matrix; reading this part there would swallow the
      // next op.
      if (version_ >= 2592) {
        const double type = f(p);
        // The count is capped: a damaged value would move the position
        // backwards or far past the stream before version 3072's lengths.
        const int32_t t =
            std::clamp(VKNarrow<int32_t>(type).value_or(0), 0, kMaxBackdropComponents);
        // Values are kept for one, three or four components only, but the position moves past as
        // many as are announced. A count of 2 keeps none and still advances 24 bytes, while 3
        // keeps three and advances 28.
        const int32_t kept = t == 1 ? 1 : t == 3 ? 3 : t == 4 ? 4 : 0;
        group->colourModel = t == 1 ? 0 : t == 4 ? 2 : 1;
        for (int32_t i = 0; i < kept; ++i) group->values[i] = f(p + 16 + 4 * i);
        p += 16 + 4 * int64_t{t};
      }
      op->kind = kVKQuarkOpData;
      op->group = std::move(group);
      return p;
    }
    if (is("BC") || is("MB")) {
      // From version 3072 on the stored length skips the operands. Earlier streams give no size,
      // so their end is searched for in at most 1024 bytes, and the search limit is returned if
      // nothing matches.
      if (version_ >= 3072) return p;
      const int64_t limit = std::min(p + 1024, end_);
      for (int64_t at = p; at + 2 < limit; ++at) {
        const uint8_t c = stream_.u8(at + 2);
        if (stream_.u8(at) == ' ' && (stream_.u8(at + 1) == 'T' || stream_.u8(at + 1) == 'F') &&
            c >= 'A' && c <= 'Z')
          return at + 2;
      }
      return limit;
    }
    if (is("FM")) return p + 16;
    if (is("QB") || is("KO")) return p + 4;
    // Ops with nothing to read. Leaving one out would make the fallback below skip four bytes,
    // which shifts all later ops before version 3072.
    static const char *const kNoOperands[] = {"NP", "CP", "CL", "EC", "FL", "EO", "SK", "BT",
                                              "ET", "Bp", "Ep", "EP", "EQ", "EG", "EM", "KN",
                                              "XB", "QA", "QC", "QD", "QH", "DD", "sm"};
    for (const char *letters : kNoOperands)
      if (code == (static_cast<uint8_t>(letters[0]) << 8 | static_cast<uint8_t>(letters[1])))
        return p;
    // An unknown op is taken to have four bytes of operands. It still gets a record with its
    // opcode.
    return p + 4;
  }

  // Reads the components of SS and Sc and, where the current space allows it, turns them into that
  // space's colour at once.
  int64_t colour(VKQuarkPictOp *op, int64_t p) {
    op->kind = kVKQuarkOpColour;
    const int32_t n = stream_.i16(p);
    p += 2;
    double kept[5] = {};
    int32_t read = 0;
    // Five values at most are kept, but all of them are consumed so that the position stays right.
    for (int32_t i = 0; i < n && fits(p, 4); ++i, p += 4) {
      if (read < 5) kept[read] = f(p);
      ++read;
    }
    op->count = read;
    const VKQuarkPictColorSpace *space = current_.get();
    const bool lab = space != nullptr && space->isLab != 0;
    // Lab values go beyond 0 to 1 and are kept as read; clamping would destroy them.
    for (int i = 0; i < 5; ++i) op->values[i] = lab ? kept[i] : std::clamp(kept[i], 0.0, 1.0);
    if (space == nullptr) return p;
    if (!lab && !space->program.empty()) {
      VKQuarkPictColor result;
      // The result goes into a separate colour because the op's values are still the program's
      // input. No more inputs are passed than the five kept.
      VKQuarkEvalPSFunction(space->program, std::min(read, 5), op->values, &result);
      for (int i = 0; i < 4; ++i) op->values[i] = result.components[i];
    } else if (space->family == VKQuarkPictCode("CSPC")) {
      double tints[4];
      // The tints are copied before the values are overwritten. A single tint applies to all four
      // components: 0.5 on 0, 1, 0.5, 0 gives 0, 0.5, 0.25, 0.
      for (int i = 0; i < 4; ++i) tints[i] = read == 1 ? op->values[0] : op->values[i];
      for (int i = 0; i < 4; ++i) op->values[i] = space->color.components[i] * tints[i];
      op->count = space->componentCount;
    }
    return p;
  }

  // Reads one run of text, decides whether its codes take one or two bytes, and has them mapped
  // through the font selected last.
  int64_t text(VKQuarkPictOp *op, int64_t p) {
    const int32_t a = stream_.i32(p);
    const uint8_t twoByteFlag = stream_.u8(p + 8);
    p += 9;
    // A first field other than 0 means that four more bytes stand before the length.
    if (a != 0) p += 4;
    const int32_t length = std::max<int32_t>(stream_.i16(p), 0);
    p += 2;
    const int64_t textEnd = std::min<int64_t>(p + length, end_);
    // The stored length may run past the stream; only the bytes that are present are turned into
    // codes.
    const int64_t available = std::max<int64_t>(textEnd - p, 0);
    const VKQuarkPictFont *font = VKQuarkFindPictFont(picture_, fontIndex_);
    bool twoByte = twoByteFlag != 0;
    if (!twoByte && length > 1) {
      if (font != nullptr && font->codeWidth == 2) twoByte = true;
      // A zero byte does not occur in ordinary one-byte text, so it marks the run as two-byte even
      // when neither the flag nor the font says so.
      for (int64_t i = 0; i < available && !twoByte; ++i)
        if (stream_.u8(p + i) == 0) twoByte = true;
    }
    if (twoByte) {
      // An odd last byte has no partner and is left out.
      for (int64_t i = 0; i + 2 <= available; i += 2)
        op->codes.push_back(static_cast<uint16_t>(stream_.i16BigEndian(p + i)));
    } else {
      for (int64_t i = 0; i < available; ++i) op->codes.push_back(stream_.u8(p + i));
    }
    op->count = static_cast<int32_t>(op->codes.size());
    const int32_t byteOrder = picture_->request != nullptr ? picture_->request->byteOrder : 0;
    // The codes are changed in place, and the kind returned says how they are to be read. The font
    // may be null here.
    op->kind = VKQuarkMapPictText(font, &op->codes, byteOrder);
    // Uses the stored length rather than the available bytes. A result beyond the end simply
    // finishes the loop in run.
    return p + length;
  }

  VKQuarkVectorPicture *picture_;
  VKQuarkPictBytes stream_;
  int64_t end_;
  int32_t version_;
  int32_t depth_ = 1;
  // -1 stands for no font selected yet, which the font lookup answers with null.
  int32_t fontIndex_ = -1;
  int32_t fontSize_ = -1;
  int32_t runCounter_ = 0;
  // Null while no space of the picture's table is selected; colours then stay as read, apart from
  // clamping.
  std::shared_ptr<VKQuarkPictColorSpace> current_;
  // The copies handed to ops, by the picture's space (its table does not
  // change while the ops are read).
  std::unordered_map<const VKQuarkPictColorSpace *, std::shared_ptr<VKQuarkPictColorSpace>>
      spaceCopies_;
};

}  // namespace

// A record with opcode 0 is dropped, so zero bytes in the stream leave no ops behind.
void VKQuarkAppendPictOp(std::vector<VKQuarkPictOp> *ops, VKQuarkPictOp record) {
  if (ops == nullptr || record.opcode == 0) return;
  ops->push_back(std::move(record));
}

// Returns the first record with this id, or null for 0, the device families and unknown ids. The
// pointer leads into the picture's table and is invalid once that table changes.
const VKQuarkPictColorSpace *VKQuarkFindPictColorSpace(const VKQuarkVectorPicture *picture,
                                                       int32_t code) {
  if (code == 0 || code == VKQuarkPictCode("cmyk") || code == VKQuarkPictCode("gray") ||
      code == VKQuarkPictCode("rgb "))
    return nullptr;
  for (const VKQuarkPictColorSpace &space : picture->colourSpaces)
    if (space.id == code) return &space;
  return nullptr;
}

// Goes from index to name and from name to font record, since the ops number the names and not the
// records. With duplicate names the first record is used.
const VKQuarkPictFont *VKQuarkFindPictFont(const VKQuarkVectorPicture *picture, int32_t fontIndex) {
  if (fontIndex < 0 || picture->fontNames.empty() || picture->fonts.empty() ||
      fontIndex >= picture->fontNameCount ||
      static_cast<size_t>(fontIndex) >= picture->fontNames.size())
    return nullptr;
  const std::string &name = picture->fontNames[static_cast<size_t>(fontIndex)];
  for (const VKQuarkPictFont &font : picture->fonts)
    if (font.name == name) return &font;
  return nullptr;
}

// The picture keeps ownership of the image, so the pointer is good only while the picture holds
// it.
const VKData *VKQuarkPictImageAt(const VKQuarkVectorPicture *picture, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= picture->images.size()) return nullptr;
  return picture->images[static_cast<size_t>(index)].get();
}

void VKQuarkFreePictOps(std::vector<VKQuarkPictOp> *ops) {
  if (ops == nullptr) return;
  ops->clear();
  // Clearing alone would keep the vector's memory reserved, and the list can be very large.
  ops->shrink_to_fit();
}

void VKQuarkFreeVectorPicture(VKQuarkVectorPicture *picture) {
  if (picture == nullptr) return;
  VKQuarkFreePictOps(&picture->ops);
  picture->fontNames.clear();
  picture->fontNamesUnicode.clear();
  for (VKQuarkPictFont &font : picture->fonts) {
    // The references are released while the font record is still whole, before its tables and the
    // record itself go.
    VKQuarkReleasePictFontRefs(&font);
    font.program.clear();
    font.differences.clear();
    font.singleCodes.clear();
    font.codeRanges.clear();
  }
  picture->fonts.clear();
  picture->images.clear();
  picture->colourSpaces.clear();
}

// Reads font names, images, colour spaces and fonts in this order. No section has a stored offset:
// each starts where the one before it ended, so none can be left out or moved.
void VKQuarkReadPictureResources(VKQuarkVectorPicture *picture, int64_t resourceStart,
                                 int64_t dataEnd) {
  const VKQuarkPictBytes &bytes = picture->bytes;
  dataEnd = std::min(dataEnd, bytes.size());
  picture->resources = resourceStart;
  int64_t p = resourceStart;
  picture->fontNameCount = std::max(bytes.i32(p), 0);
  p += 4;
  for (int32_t i = 0; i < picture->fontNameCount; ++i) {
    const int32_t length = bytes.i32(p);
    // The sum is made in 64 bits so that a huge length cannot wrap around and pass the check. On a
    // bad entry the count is reduced to the names already read, which keeps count and list in
    // step.
    if (length < 0 || p + 8 + int64_t{length} > dataEnd) {
      picture->fontNameCount = static_cast<int32_t>(picture->fontNames.size());
      break;
    }
    const char *name = reinterpret_cast<const char *>(bytes.data() + p + 8);
    // The name ends at its first zero byte, at the stored length or at the cap, whichever comes
    // first.
    const size_t kept =
        std::min<size_t>(strnlen(name, static_cast<size_t>(length)), kMaxFontNameBytes);
    picture->fontNames.emplace_back(name, kept);
    p += 8 + int64_t{length};
  }

  picture->imageSection = p;
  picture->imageCount = std::max(bytes.i32(p), 0);
  p += 4;
  for (int32_t i = 0; i < picture->imageCount; ++i) {
    const int32_t size = bytes.i32(p + 16);
    // A bad size ends the image section here, since the start of the next entry can no longer be
    // found.
    if (size < 0 || p + 24 + int64_t{size} > dataEnd) break;
    // The entry is a bitmap picture whose header holds the size at 16, as
    // the bitmap converter reads it; the converter stays within the entry.
    // Its data end is the entry's end, 24 + size bytes on: an end at start
    // + size would cut the last bytes of the image's data off.
    VKQuarkPictureConverter converter;
    converter.request = picture->request;
    converter.dataStart = bytes.data() + p;
    converter.dataLength = 24 + int64_t{size};
    converter.dataEnd = converter.dataStart + converter.dataLength;
    // An entry that is empty or fails to convert adds no image, but the position still moves past
    // it.
    if (size > 0 && VKQuarkBitmapToTIFF(&converter, converter.dataStart) == 0 &&
        converter.tiff.output)
      picture->images.push_back(converter.tiff.output);
    p += 24 + int64_t{size};
  }

  picture->colourSpaceSection = p;
  picture->colourSpaceCount = bytes.i32(p);
  // The position is still at the count, because the reader takes the count itself, and it comes
  // back moved past the table.
  VKQuarkReadPictColorSpaces(picture, &p, dataEnd);

  // Fonts are looked up through the name list, so without names no record could be reached.
  if (picture->fontNameCount == 0) return;
  int64_t marker = -1;
  if (bytes.i32(p) == kFontsMarker) {
    marker = p;
  } else {
    // The marker is not necessarily where the table ended, so the rest of the data is searched
    // byte by byte. If it is not found, the picture has no font records.
    for (int64_t at = p + 5; at + 4 <= dataEnd; ++at) {
      if (bytes.i32(at) == kFontsMarker) {
        marker = at;
        break;
      }
    }
  }
  if (marker >= 0) VKQuarkReadPictFonts(picture, marker + 4, dataEnd);
}

void VKQuarkReadPictOps(VKQuarkVectorPicture *picture, int64_t start, int64_t end) {
  if (start < 0 || end <= start) return;
  OpReader reader(picture, end);
  reader.run(start);
}

// Builds the picture, writes the preview file and frees the picture again. Returns 1 on success,
// and 0 if the pointers do not fit together or the writing fails.
int32_t VKQuarkInterpretVectorPicture(VKQuarkPictureConverter *converter, const uint8_t *opcodes) {
  if (converter == nullptr || converter->dataStart == nullptr || opcodes == nullptr ||
      converter->dataEnd < converter->dataStart || opcodes < converter->dataStart ||
      opcodes > converter->dataEnd)
    return 0;
  VKQuarkVectorPicture picture;
  picture.request = converter->request;
  picture.bytes = VKQuarkPictBytes(converter->dataStart, converter->dataEnd - converter->dataStart);
  const int64_t start = opcodes - converter->dataStart;
  // The caller leaves the opcode stream's length in imageDataSize.
  const int64_t end = std::clamp<int64_t>(start + std::max(converter->imageDataSize, 0), start,
                                          picture.bytes.size());
  // The resources begin where the opcodes end, yet they must be read first: colour and text ops
  // look up spaces and fonts while they are read, and hold on to pointers into the finished table.
  VKQuarkReadPictureResources(&picture, end, picture.bytes.size());
  VKQuarkReadPictOps(&picture, start, end);
  // The writer reports success as 0, which is turned into this function's 1.
  const int32_t result = VKQuarkWritePreviewFile(&picture, 1) == 0 ? 1 : 0;
  VKQuarkFreeVectorPicture(&picture);
  return result;
}

}  // namespace vkReader
