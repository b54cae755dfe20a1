#pragma once

// QuarkXPress vector pictures: the display list that the producing
// application stored for a placed PDF or EPS graphic (an opcode stream and a
// resource section of fonts, images and colour spaces), the op records it is
// interpreted into, and the state of one interpretation. The preview writer
// draws the records into a one-page PDF held in memory.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/numbers/VKNarrow.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/readers/quark/VKQuarkPicture.h"
#include "engine/readers/quark/vector/VKQuarkPSCalculator.h"

#include "platform/canvas/Canvas.h"

namespace ardix::platform {
class Font;
}  // namespace ardix::platform

namespace vkReader {

// Four-character codes as the picture data holds them: 32-bit little-endian
// values whose letters read from the high byte down.
constexpr int32_t VKQuarkPictCode(const char (&code)[5]) {
  return static_cast<int32_t>(VKFileTypeCode(code));
}

// Bounded little-endian reads over the picture data. Positions are offsets
// from the data's start; a read that does not fit answers 0.
class VKQuarkPictBytes {
 public:
  VKQuarkPictBytes() = default;
  VKQuarkPictBytes(const uint8_t *data, int64_t size) : data_(data), size_(size > 0 ? size : 0) {}
  const uint8_t *data() const { return data_; }
  int64_t size() const { return size_; }
  bool has(int64_t position, int64_t count) const {
    return position >= 0 && count >= 0 && position <= size_ && count <= size_ - position;
  }
  uint8_t u8(int64_t position) const { return cursor(VKByteOrder::littleEndian).byteAt(position); }
  int16_t i16(int64_t position) const {
    return static_cast<int16_t>(cursor(VKByteOrder::littleEndian).value16At(position));
  }
  // A big-endian 16-bit value (opcodes and two-letter operands).
  int16_t i16BigEndian(int64_t position) const {
    return static_cast<int16_t>(cursor(VKByteOrder::bigEndian).value16At(position));
  }
  int32_t i32(int64_t position) const {
    return static_cast<int32_t>(cursor(VKByteOrder::littleEndian).value32At(position));
  }
  int32_t i32BigEndian(int64_t position) const {
    return static_cast<int32_t>(cursor(VKByteOrder::bigEndian).value32At(position));
  }
  float f32(int64_t position) const;

 private:
  VKByteCursor cursor(VKByteOrder order) const { return VKByteCursor(data_, size_, order); }

  const uint8_t *data_ = nullptr;
  int64_t size_ = 0;
};

struct VKQuarkPictGradientStop {
  VKQuarkPictColor color;
  double position = 0;
};

struct VKQuarkPictColorSpace {
  int32_t id = 0;
  int32_t kind = 0;  // the entry's kind letter
  int32_t headerValue = 0;
  int32_t radialValue = 0;
  int32_t family = 0;
  std::vector<std::u16string> colourantNames;
  int32_t componentCount = -1;
  int32_t negatedCount = 0;
  VKQuarkPictColor color{-1, {}};
  int32_t isLab = 0;
  VKQuarkPSProgram program;
  std::vector<VKQuarkPictGradientStop> stops;
  std::vector<double> bounds;
  double coordinates[6] = {};
  double box[4] = {};  // x, y, width, height
  double matrix[6] = {};
};

struct VKQuarkPictGlyph {
  std::string name;  // at most 63 characters
  int32_t glyphId = 0;
  int32_t code = -1;
  int32_t blank = 0;
  uint16_t unicode[4] = {};
  uint16_t macRoman = 0;
};

struct VKQuarkPictCodeRange {
  int32_t low = 0;
  int32_t high = 0;
  bool isArray = false;
  uint16_t start = 0;
  std::vector<std::array<uint16_t, 4>> destinations;
};

struct VKQuarkPictFont {
  int32_t code = 0;
  std::string name;        // at most 63 characters
  std::string systemName;  // the cleaned name a system font was found under
  int32_t tag = 0;
  int32_t namesToUnicode = 0;
  std::vector<uint8_t> program;
  std::shared_ptr<ardix::platform::Font> embeddedFont;
  std::vector<VKQuarkPictGlyph> embeddedGlyphs;
  bool hasEmbeddedGlyphs = false;
  std::shared_ptr<ardix::platform::Font> systemFont;
  std::vector<VKQuarkPictGlyph> systemGlyphs;
  std::vector<VKQuarkPictGlyph> differences;
  int32_t hasToUnicode = 0;
  std::string ordering;
  struct SingleCode {
    uint16_t code = 0;
    uint16_t destination[4] = {};
  };
  std::vector<SingleCode> singleCodes;
  std::vector<VKQuarkPictCodeRange> codeRanges;
  int32_t codeWidth = 0;
  int32_t textKind = 0;
  int32_t descendantValue = 0;
};

// Kinds of op records: which fields carry the op's values.
enum : int32_t {
  kVKQuarkOpInt = 1,
  kVKQuarkOpDouble = 2,
  kVKQuarkOpPoint = 4,
  kVKQuarkOpPoints = 8,
  kVKQuarkOpCurve = 0x20,
  kVKQuarkOpMatrix = 0x40,
  kVKQuarkOpColour = 0x80,
  kVKQuarkOpImage = 0x100,
  kVKQuarkOpText = 0x200,
  kVKQuarkOpGlyphIds = 0x1000,
  kVKQuarkOpMacRoman = 0x2000,
  kVKQuarkOpData = 0x8000,
};

// The data of "BG" and "SM".
struct VKQuarkPictGroup {
  double box[4] = {};
  double matrix[6] = {};
  int32_t colourModel = 0;  // 0 grey, 1 RGB or none, 2 CMYK
  double values[4] = {};
};

struct VKQuarkPictOp {
  int32_t opcode = 0;
  int32_t kind = 0;
  int32_t count = 0;
  // Op data: points or dash values ("L2", "DP"), codes ("TX").
  std::vector<double> numbers;
  std::vector<uint16_t> codes;
  std::shared_ptr<VKQuarkPictColorSpace> colourSpace;  // "CS", "Cs"
  std::shared_ptr<VKQuarkPictGroup> group;             // "BG", "SM"
  int32_t runIndex = 0;
  double values[8] = {};
  int32_t intValue() const { return VKNarrow<int32_t>(values[0]).value_or(0); }
};

// The two letters of an opcode as a value ("CM" is 0x434D).
constexpr int32_t VKQuarkOpcode(const char (&letters)[3]) {
  return static_cast<int32_t>(static_cast<uint8_t>(letters[0])) << 8 |
         static_cast<uint8_t>(letters[1]);
}

struct VKQuarkVectorPicture {
  VKQuarkPreviewRequest *request = nullptr;
  VKQuarkPictBytes bytes;  // the whole picture data
  std::vector<VKQuarkPictOp> ops;
  int64_t resources = 0;
  int32_t fontNameCount = 0;
  std::vector<std::string> fontNames;
  std::vector<std::u16string> fontNamesUnicode;
  std::vector<VKQuarkPictFont> fonts;
  int64_t imageSection = 0;
  int32_t imageCount = 0;
  std::vector<VKRef<VKData>> images;  // TIFF data of the embedded images that converted
  int64_t colourSpaceSection = 0;
  int32_t colourSpaceCount = 0;
  std::vector<VKQuarkPictColorSpace> colourSpaces;
};

// Colour spaces and shading functions.
void VKQuarkReadPictColorSpaces(VKQuarkVectorPicture *picture, int64_t *position, int64_t dataEnd);
void VKQuarkReadColorFunctionPair(const VKQuarkPictBytes &bytes, int64_t *position, int64_t end,
                                  VKQuarkPictColorSpace *record, VKQuarkPictColor *first,
                                  VKQuarkPictColor *second);
void VKQuarkReadTintFunctionPair(const VKQuarkPictBytes &bytes, int64_t *position, int64_t end,
                                 VKQuarkPictColorSpace *record, VKQuarkPictColor *first,
                                 VKQuarkPictColor *second);
int VKQuarkReadStitchingFunction(const VKQuarkPictBytes &bytes, int64_t *position,
                                 VKQuarkPictColorSpace *record, int64_t end);
int VKQuarkPictColorsEqual(const VKQuarkPictColor &a, const VKQuarkPictColor &b);

// Fonts.
void VKQuarkReadPictFonts(VKQuarkVectorPicture *picture, int64_t position, int64_t dataEnd);
int VKQuarkMakePictFontGlyphs(VKQuarkPictFont *font, int bySystemName);
void VKQuarkReadFontDifferences(const uint8_t *text, int64_t length, VKQuarkPictFont *font);
void VKQuarkParseToUnicodeCMap(const uint8_t *text, const uint8_t *end, VKQuarkPictFont *font);
void VKQuarkCMapNextToken(const uint8_t **position, const uint8_t *end, std::string *token,
                          bool digitsOnly);
void VKQuarkHexToUInt16(const std::string &text, uint16_t *value);
void VKQuarkHexToUnicodeUnits(const std::string &text, uint16_t units[4]);
std::string VKQuarkCleanFontName(const std::string &name, char extraChar);
int VKQuarkPictFontMapCode(const VKQuarkPictFont *font, uint16_t code, uint16_t units[4]);
int32_t VKQuarkMapPictText(const VKQuarkPictFont *font, std::vector<uint16_t> *codes,
                           int32_t byteOrder);
void VKQuarkReleasePictFontRefs(VKQuarkPictFont *font);
// The installed font for a cleaned name: the name itself as a PostScript,
// full or family name, or a metric-compatible alias the font services
// declare for it; null when none.
std::shared_ptr<ardix::platform::Font> VKQuarkFindSystemFont(const std::string &name);

// The interpreter and its look-ups.
int32_t VKQuarkInterpretVectorPicture(VKQuarkPictureConverter *converter, const uint8_t *opcodes);
void VKQuarkReadPictureResources(VKQuarkVectorPicture *picture, int64_t resourceStart,
                                 int64_t dataEnd);
// Interprets the opcode stream [start, end) of the picture's bytes into op
// records, the resources being read already.
void VKQuarkReadPictOps(VKQuarkVectorPicture *picture, int64_t start, int64_t end);
void VKQuarkAppendPictOp(std::vector<VKQuarkPictOp> *ops, VKQuarkPictOp record);
const VKQuarkPictColorSpace *VKQuarkFindPictColorSpace(const VKQuarkVectorPicture *picture,
                                                       int32_t code);
const VKQuarkPictFont *VKQuarkFindPictFont(const VKQuarkVectorPicture *picture, int32_t fontIndex);
const VKData *VKQuarkPictImageAt(const VKQuarkVectorPicture *picture, int32_t index);
// Release the op records with their data, and everything the picture holds:
// font names, fonts with their platform fonts and tables, images and colour
// spaces. Containers own their elements, so releasing is emptying them.
void VKQuarkFreePictOps(std::vector<VKQuarkPictOp> *ops);
void VKQuarkFreeVectorPicture(VKQuarkVectorPicture *picture);

// The preview writer: draws the op records into a one-page PDF in memory
// and leaves its bytes in the request's result. 0 when written, -3 when no
// PDF could be made.
int32_t VKQuarkWritePreviewFile(VKQuarkVectorPicture *picture, int32_t form);
// Draws the op records in order onto the canvas, whose current coordinates
// have y upwards; fill is the fill colour the canvas holds.
void VKQuarkDrawPictOps(ardix::platform::Canvas &canvas, const VKQuarkVectorPicture &picture,
                        const ardix::platform::CanvasColor &fill);

}  // namespace vkReader
