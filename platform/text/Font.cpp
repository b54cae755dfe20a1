#include "platform/text/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_SFNT_NAMES_H
#include FT_ADVANCES_H

#include <unicode/unistr.h>

#include <span>
#include <string_view>

#include "platform/TextEncodings.h"

namespace ardix::platform {

struct Font::Handles {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::vector<uint8_t> bytes;  // the program of a font made from memory
  ~Handles() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

namespace {

constexpr FT_UShort kPlatformUnicode = 0;
constexpr FT_UShort kPlatformMacintosh = 1;
constexpr FT_UShort kPlatformWindows = 3;
constexpr FT_UShort kWindowsEnglish = 0x409;

std::optional<std::string> decodeName(const FT_SfntName &name) {
  std::span<const uint8_t> bytes(name.string, name.string_len);
  std::u16string units;
  if (name.platform_id == kPlatformMacintosh) {
    if (name.encoding_id != 0) return std::nullopt;
    std::optional<std::u16string> decoded = DecodeString(bytes, kStringEncodingMacRoman);
    if (!decoded) return std::nullopt;
    units = std::move(*decoded);
  } else {
    for (size_t index = 0; index + 1 < bytes.size(); index += 2) {
      units.push_back(static_cast<char16_t>(bytes[index] << 8 | bytes[index + 1]));
    }
  }
  std::string text;
  icu::UnicodeString(units.data(), static_cast<int32_t>(units.size())).toUTF8String(text);
  return text;
}

// Preference of a name record: Windows English, Macintosh English, Unicode,
// any other Windows language; lower is better, -1 never.
int rankOfName(const FT_SfntName &name) {
  if (name.platform_id == kPlatformWindows) return name.language_id == kWindowsEnglish ? 0 : 3;
  if (name.platform_id == kPlatformMacintosh) return name.language_id == 0 ? 1 : -1;
  if (name.platform_id == kPlatformUnicode) return 2;
  return -1;
}

}  // namespace

Font::Font(FontDescriptor descriptor, double pointSize, std::unique_ptr<Handles> handles)
    : descriptor_(std::move(descriptor)), pointSize_(pointSize), handles_(std::move(handles)) {}

Font::~Font() = default;

std::unique_ptr<Font> Font::FromDescriptor(const FontDescriptor &descriptor, double pointSize) {
  auto handles = std::make_unique<Handles>();
  if (FT_Init_FreeType(&handles->library) != 0) return nullptr;
  if (FT_New_Face(handles->library, descriptor.path.c_str(),
                  static_cast<FT_Long>(descriptor.faceIndex), &handles->face) != 0) {
    return nullptr;
  }
  return std::unique_ptr<Font>(new Font(descriptor, pointSize, std::move(handles)));
}

std::unique_ptr<Font> Font::FromData(std::vector<uint8_t> bytes) {
  if (bytes.empty()) return nullptr;
  auto handles = std::make_unique<Handles>();
  handles->bytes = std::move(bytes);
  if (FT_Init_FreeType(&handles->library) != 0) return nullptr;
  if (FT_New_Memory_Face(handles->library, handles->bytes.data(),
                         static_cast<FT_Long>(handles->bytes.size()), 0, &handles->face) != 0) {
    return nullptr;
  }
  FontDescriptor descriptor;
  if (const char *postScriptName = FT_Get_Postscript_Name(handles->face)) {
    descriptor.postScriptName = postScriptName;
  }
  if (handles->face->family_name != nullptr) descriptor.familyName = handles->face->family_name;
  if (handles->face->style_name != nullptr) descriptor.styleName = handles->face->style_name;
  return std::unique_ptr<Font>(new Font(std::move(descriptor), 0, std::move(handles)));
}

int64_t Font::glyphCount() const { return handles_->face->num_glyphs; }

std::optional<int32_t> Font::glyphAdvance(uint32_t glyph) const {
  if (glyph >= static_cast<uint64_t>(handles_->face->num_glyphs)) return std::nullopt;
  FT_Fixed advance = 0;
  if (FT_Get_Advance(handles_->face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) {
    return std::nullopt;
  }
  return static_cast<int32_t>(advance);
}

std::optional<int32_t> Font::glyphBoundsWidth(uint32_t glyph) const {
  if (glyph >= static_cast<uint64_t>(handles_->face->num_glyphs)) return std::nullopt;
  if (FT_Load_Glyph(handles_->face, glyph, FT_LOAD_NO_SCALE) != 0) return std::nullopt;
  return static_cast<int32_t>(handles_->face->glyph->metrics.width);
}

std::optional<uint32_t> Font::glyphForName(const char *glyphName) const {
  if (glyphName == nullptr || glyphName[0] == '\0' || !FT_HAS_GLYPH_NAMES(handles_->face)) {
    return std::nullopt;
  }
  const FT_UInt glyph = FT_Get_Name_Index(handles_->face, glyphName);
  if (glyph == 0 && std::string_view(glyphName) != ".notdef") return std::nullopt;
  return glyph;
}

std::optional<uint32_t> Font::glyphForCode(uint32_t code) const {
  FT_Face face = handles_->face;
  for (FT_Encoding encoding :
       {FT_ENCODING_ADOBE_CUSTOM, FT_ENCODING_ADOBE_STANDARD, FT_ENCODING_ADOBE_EXPERT,
        FT_ENCODING_MS_SYMBOL, FT_ENCODING_APPLE_ROMAN}) {
    if (FT_Select_Charmap(face, encoding) != 0) continue;
    FT_UInt glyph = FT_Get_Char_Index(face, code);
    if (glyph == 0 && encoding == FT_ENCODING_MS_SYMBOL)
      glyph = FT_Get_Char_Index(face, 0xF000 + code);
    if (glyph != 0) return glyph;
  }
  return std::nullopt;
}

std::optional<uint32_t> Font::glyphForCharacter(uint32_t character) const {
  if (FT_Select_Charmap(handles_->face, FT_ENCODING_UNICODE) != 0) return std::nullopt;
  const FT_UInt glyph = FT_Get_Char_Index(handles_->face, character);
  if (glyph == 0) return std::nullopt;
  return glyph;
}

std::optional<std::string> Font::name(FontNameID id) const {
  FT_UInt count = FT_Get_Sfnt_Name_Count(handles_->face);
  std::optional<std::string> best;
  int bestRank = -1;
  for (FT_UInt index = 0; index < count; ++index) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(handles_->face, index, &name) != 0) continue;
    if (name.name_id != static_cast<FT_UShort>(id)) continue;
    int rank = rankOfName(name);
    if (rank < 0 || (bestRank >= 0 && rank >= bestRank)) continue;
    std::optional<std::string> text = decodeName(name);
    if (!text || text->empty()) continue;
    best = std::move(text);
    bestRank = rank;
  }
  return best;
}

int32_t Font::unitsPerEm() const {
  return FT_IS_SCALABLE(handles_->face) ? handles_->face->units_per_EM : 0;
}

double Font::ascender() const {
  const int32_t units = unitsPerEm();
  return units > 0 ? handles_->face->ascender * pointSize_ / units : 0;
}

double Font::advanceOfCharacter(char32_t character) const {
  const int32_t units = unitsPerEm();
  if (units <= 0) return 0;
  const FT_UInt glyph = FT_Get_Char_Index(handles_->face, character);
  FT_Fixed advance = 0;
  if (glyph == 0 || FT_Get_Advance(handles_->face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
  return static_cast<double>(advance) * pointSize_ / units;
}

}  // namespace ardix::platform
