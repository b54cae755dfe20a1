#include "platform/text/FontFallback.h"

#include <map>
#include <mutex>
#include <optional>
#include <tuple>

#include "platform/text/InstalledFonts.h"

namespace ardix::platform {

namespace {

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
    // From the answers earlier runs stored when this one was asked before:
    // fontconfig's configuration is then not loaded for it.
    found = shared.faces
                .emplace(key, InstalledFontForCharacter(font->familyName(), font->isBold(),
                                                        font->isItalic(), character))
                .first;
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
