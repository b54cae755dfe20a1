#include "platform/text/FontFallback.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <optional>
#include <tuple>

#include "platform/text/FontconfigPattern.h"

namespace ardix::platform {

namespace {

std::optional<FontDescriptor> chooseFace(const Font &font, char32_t character) {
  FcPattern *pattern = FcPatternCreate();
  if (pattern == nullptr) return std::nullopt;
  const std::string family = font.familyName().empty() ? "sans-serif" : font.familyName();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, font.isBold() ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, font.isItalic() ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcCharSet *wanted = FcCharSetCreate();
  FcCharSetAddChar(wanted, character);
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  FcCharSetDestroy(wanted);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet *sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  std::optional<FontDescriptor> chosen;
  if (sorted != nullptr) {
    for (int index = 0; index < sorted->nfont && !chosen; ++index) {
      FcCharSet *charset = nullptr;
      if (FcPatternGetCharSet(sorted->fonts[index], FC_CHARSET, 0, &charset) != FcResultMatch ||
          !FcCharSetHasChar(charset, character)) {
        continue;
      }
      FcPattern *rendered = FcFontRenderPrepare(nullptr, pattern, sorted->fonts[index]);
      FontDescriptor descriptor;
      if (rendered != nullptr && DescriptorFromPattern(rendered, &descriptor)) {
        chosen = std::move(descriptor);
      }
      if (rendered != nullptr) FcPatternDestroy(rendered);
    }
    FcFontSetDestroy(sorted);
  }
  FcPatternDestroy(pattern);
  return chosen;
}

struct Cache {
  std::mutex lock;
  // Family, bold, italic and character → the chosen face (empty: none).
  // Both are searched with keys that refer to the strings rather than copy
  // them.
  std::map<std::tuple<std::string, bool, bool, char32_t>, std::optional<FontDescriptor>,
           std::less<>>
      faces;
  // File, face index and size → the opened font.
  std::map<std::tuple<std::string, int64_t, double>, std::shared_ptr<const Font>, std::less<>>
      fonts;
};

Cache &cache() {
  static Cache *shared = new Cache;
  return *shared;
}

constexpr size_t kMaxCachedFonts = 256;

}  // namespace

std::shared_ptr<const Font> FontForCharacter(const std::shared_ptr<const Font> &font,
                                             char32_t character) {
  if (!font) return nullptr;
  if (font->glyphForCharacter(character)) return font;
  Cache &shared = cache();
  std::lock_guard<std::mutex> guard(shared.lock);
  const std::tuple<const std::string &, bool, bool, char32_t> key{
      font->descriptor().familyName, font->isBold(), font->isItalic(), character};
  auto found = shared.faces.find(key);
  if (found == shared.faces.end()) {
    found = shared.faces.emplace(key, chooseFace(*font, character)).first;
  }
  if (!found->second) return nullptr;
  const FontDescriptor &descriptor = *found->second;
  const std::tuple<const std::string &, int64_t, double> fontKey{
      descriptor.path, descriptor.faceIndex, font->pointSize()};
  auto opened = shared.fonts.find(fontKey);
  if (opened != shared.fonts.end()) return opened->second;
  std::shared_ptr<const Font> made = Font::FromDescriptor(descriptor, font->pointSize());
  if (!made || !made->glyphForCharacter(character)) return nullptr;
  if (shared.fonts.size() >= kMaxCachedFonts) shared.fonts.clear();
  shared.fonts.emplace(fontKey, made);
  return made;
}

}  // namespace ardix::platform
