#include "views/display/VKDisplayFonts.h"

#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/fonts_colours/fonts/VKFallbackDisplayFont.h"
#include "engine/fonts_colours/fonts/VKFontFile.h"
#include "engine/fonts_colours/fonts/VKFontFolder.h"
#include "engine/fonts_colours/fonts/VKFontLocations.h"
#include "engine/fonts_colours/fonts/VKFontStyleNames.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKFontFamily.h"
#include "platform/text/InstalledFonts.h"

using ardix::platform::Font;
using ardix::platform::FontDescriptor;

namespace {

constexpr size_t kNameLimit = 1024;

std::string cut(std::string text) {
  if (text.size() > kNameLimit - 1) text.resize(kNameLimit - 1);
  return text;
}

std::string textOf(const VKString *string) {
  return string != nullptr ? string->cString() : std::string();
}

// Opened fonts by descriptor file, face and size, shared across the process.
std::shared_ptr<const Font> cachedFont(const FontDescriptor &descriptor, double size) {
  static std::mutex lock;
  static std::map<std::tuple<std::string, int64_t, std::string, double>,
                  std::shared_ptr<const Font>>
      fonts;
  std::lock_guard guard(lock);
  auto key = std::make_tuple(descriptor.path, static_cast<int64_t>(descriptor.faceIndex),
                             descriptor.postScriptName, size);
  if (auto found = fonts.find(key); found != fonts.end()) return found->second;
  std::shared_ptr<const Font> font(Font::FromDescriptor(descriptor, size).release());
  if (font && fonts.size() < 4096) fonts.emplace(key, font);
  return font;
}

// Opened fonts of embedded programs by the program's font and size, held
// only while some text uses them, so that the programs of closed documents
// are not kept. A key whose font was freed and whose address came back for
// another program is told apart by the program bytes the fonts hold.
std::mutex embeddedLock;
// While holds > 0 the fonts made are kept here too.
int embeddedHolds = 0;
std::vector<std::shared_ptr<const Font>> heldEmbeddedFonts;

std::shared_ptr<const Font> cachedEmbeddedFont(const Font &program, double size) {
  static std::map<std::pair<const Font *, double>, std::weak_ptr<const Font>> fonts;
  std::lock_guard guard(embeddedLock);
  const auto key = std::make_pair(&program, size);
  if (auto found = fonts.find(key); found != fonts.end()) {
    if (std::shared_ptr<const Font> font = found->second.lock(); font && font->isSameFace(program))
      return font;
    fonts.erase(found);
  }
  std::shared_ptr<const Font> font(program.withSize(size).release());
  if (!font) return nullptr;
  if (fonts.size() >= 4096)
    std::erase_if(fonts, [](const auto &entry) { return entry.second.expired(); });
  if (fonts.size() < 4096) fonts.emplace(key, font);
  if (embeddedHolds > 0) heldEmbeddedFonts.push_back(font);
  return font;
}

// Whether the descriptor is the face of the names: its PostScript name, or
// its family and style.
bool isFaceOf(const FontDescriptor &descriptor, const VKDisplayFontNameSet &names) {
  return (!descriptor.postScriptName.empty() && descriptor.postScriptName == names.name) ||
         (!descriptor.familyName.empty() && descriptor.familyName == names.family &&
          descriptor.styleName == names.style);
}

// The faces of the files in the document's other font folders (the folders
// the user located when relinking, the application folders), in search-list
// order: a file bound to a font id only for that id (its first face), any
// other by name. Copied under the lock that guards the folders' lists, which
// readings on other threads fill.
std::vector<FontDescriptor> listedFaces(VKDocumentDataRec *data, int32_t fontID,
                                        const VKDisplayFontNameSet &names) {
  std::vector<FontDescriptor> faces;
  std::lock_guard<std::recursive_mutex> guard(VKFontLocationsLock());
  const VKArray *folders = data->fontLocations;
  for (int64_t index = 0; folders != nullptr && index < folders->count(); ++index) {
    const auto *folder = dynamic_cast<const VKFontFolder *>(folders->objectAtIndex(index));
    // The document's own files were searched first.
    if (folder == nullptr || folder->files == nullptr || folder->files == data->documentFontFiles)
      continue;
    for (int64_t at = 0; at < folder->files->count(); ++at) {
      const auto *file = dynamic_cast<const VKFontFile *>(folder->files->objectAtIndex(at));
      if (file == nullptr || file->descriptors.empty()) continue;
      if (file->embeddedFontID != 0) {
        if (static_cast<int32_t>(file->embeddedFontID) == fontID)
          faces.push_back(file->descriptors.front());
        continue;
      }
      for (const FontDescriptor &descriptor : file->descriptors) {
        if (isFaceOf(descriptor, names)) faces.push_back(descriptor);
      }
    }
  }
  return faces;
}

// Whether the names ask for a face of the font id's family other than the
// one the file's program was embedded as: the family has a style of the
// asked PostScript name and the program another name. An installed family
// gives all its styles one font id, and each style a PDF embeds binds its
// own program to that id.
bool asksAnotherFace(VKDocumentDataRec *data, int32_t fontID, const VKFontFile &file,
                     const VKDisplayFontNameSet &names) {
  if (file.embeddedFontName.empty() || names.name.empty() || file.embeddedFontName == names.name ||
      data->fontFamilies == nullptr)
    return false;
  const auto *family = dynamic_cast<VKFontFamily *>(data->fontFamilies->objectForKey(fontID));
  const VKArray *styles = family != nullptr ? family->record.fonts.get() : nullptr;
  for (int64_t index = 0; styles != nullptr && index < styles->count(); ++index) {
    const auto *style = dynamic_cast<const VKFontStyle *>(styles->objectAtIndex(index));
    if (style != nullptr && textOf(style->record.PostScriptName.get()) == names.name) return true;
  }
  return false;
}

// The font of a document font file bound to the font id, opened at the size.
std::shared_ptr<const Font> boundFont(const VKFontFile &file, double size) {
  // A program embedded in the document lives in memory only: it opens
  // from the face's font, which holds the bytes, not from a path.
  const VKFontFace *face = file.faceAt(0);
  if (face != nullptr && face->font != nullptr) return cachedEmbeddedFont(*face->font, size);
  if (!file.descriptors.empty()) return cachedFont(file.descriptors.front(), size);
  return nullptr;
}

// The document's font of the id and names: a file bound to the id (the one
// of the asked face where several faces share the id), else a file of the
// names. With otherFaces, the first file bound to the id whatever face it
// was embedded as.
std::shared_ptr<const Font> documentFont(VKDocumentDataRec *data, int32_t fontID,
                                         const VKDisplayFontNameSet &names, double size,
                                         bool otherFaces = false) {
  for (int64_t index = 0;
       data->documentFontFiles != nullptr && index < data->documentFontFiles->count(); ++index) {
    auto *file = dynamic_cast<VKFontFile *>(data->documentFontFiles->objectAtIndex(index));
    if (file == nullptr) continue;
    if (file->embeddedFontID != 0) {
      if (static_cast<int32_t>(file->embeddedFontID) != fontID) continue;
      if (!otherFaces && asksAnotherFace(data, fontID, *file, names)) continue;
      if (auto font = boundFont(*file, size)) return font;
      continue;
    }
    if (otherFaces) continue;
    for (const FontDescriptor &descriptor : file->descriptors) {
      if (!isFaceOf(descriptor, names)) continue;
      if (auto font = cachedFont(descriptor, size)) return font;
    }
  }
  if (otherFaces) return nullptr;
  for (const FontDescriptor &descriptor : listedFaces(data, fontID, names)) {
    if (auto font = cachedFont(descriptor, size)) return font;
  }
  return nullptr;
}

// The fonts VKDisplayFontForID found while a VKDisplayFontScope lives.
using ScopeKey = std::tuple<vkReader::VKDocument *, int32_t, std::string, double>;
struct ScopeFonts {
  int depth = 0;
  std::map<ScopeKey, std::shared_ptr<const Font>> fonts;
};
thread_local ScopeFonts scopeFonts;

// Words that begin the words of sans-serif family names ("Sans" anywhere:
// "OpenSans").
constexpr const char *kSansSerifWords[] = {
    "grotesk",    "grotesque", "gothic",   "helvetica", "arial",      "myriad",   "frutiger",
    "univers",    "futura",    "avenir",   "gill sans", "verdana",    "tahoma",   "segoe",
    "calibri",    "raleway",   "roboto",   "lato",      "montserrat", "franklin", "trebuchet",
    "interstate", "polaris",   "akzidenz", "officina",  "corbel",     "candara",  "din "};

bool soundsSansSerif(const std::string &family) {
  std::string lower;
  for (char c : family)
    lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (lower.find("sans") != std::string::npos) return true;
  lower += ' ';
  for (const char *word : kSansSerifWords) {
    for (size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1)) {
      if (at == 0 || !std::isalpha(static_cast<unsigned char>(lower[at - 1]))) return true;
    }
  }
  return false;
}

// Whether the names say the face is a condensed (narrow, compressed) one:
// "Polaris Condensed", style "Bold Cond", PostScript name "MinionPro-BoldCn"
// or "KeplerStd-BlackScnIt".
bool soundsCondensed(const VKDisplayFontNameSet &names) {
  std::string lower;
  for (char c : names.family + " " + names.style)
    lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  for (const char *word : {"cond", "narrow", "compress"}) {
    for (size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1)) {
      if (at == 0 || !std::isalpha(static_cast<unsigned char>(lower[at - 1])) ||
          lower.compare(at > 4 ? at - 4 : 0, 4, "semi") == 0)
        return true;
    }
  }
  // The PostScript name's style part, in words that begin with a capital.
  const size_t dash = names.name.rfind('-');
  if (dash == std::string::npos) return false;
  const std::string part = names.name.substr(dash + 1);
  for (size_t start = 0; start < part.size();) {
    size_t end = start + 1;
    while (end < part.size() && !std::isupper(static_cast<unsigned char>(part[end]))) ++end;
    const std::string word = part.substr(start, end - start);
    if (word == "Cn" || word == "Cond" || word == "Scn" || word == "Narrow" || word == "Comp" ||
        word == "Condensed" || word == "Compressed" || word == "Semicondensed")
      return true;
    start = end;
  }
  return false;
}

// fontconfig answers every family, one it knows nothing of with its default
// face (a wide sans serif), which sets the text of a missing serif or
// condensed family far wider than the document was made with. Such a family
// gets the face that stands in for Times (a serif of Times's widths) or,
// when its name says it is a sans serif, for Helvetica; a condensed face
// the one that stands in for Helvetica Narrow, a narrow face of the width
// such faces are drawn to.
std::optional<ardix::platform::FontDescriptor> substituteFamily(const VKDisplayFontNameSet &names,
                                                                bool bold, bool italic) {
  std::optional<ardix::platform::FontDescriptor> found =
      ardix::platform::SubstituteFontForFamily(names.family, bold, italic);
  if (!found) return found;
  const std::optional<ardix::platform::FontDescriptor> fallback =
      ardix::platform::SubstituteFontForFamily("sans-serif", bold, italic);
  if (!fallback || fallback->familyName != found->familyName) return found;
  if (soundsCondensed(names)) {
    std::optional<ardix::platform::FontDescriptor> narrow =
        ardix::platform::SubstituteFontForFamily("Helvetica Narrow", bold, italic);
    if (narrow && narrow->familyName != fallback->familyName) return narrow;
  }
  std::optional<ardix::platform::FontDescriptor> standIn = ardix::platform::SubstituteFontForFamily(
      soundsSansSerif(names.family) ? "Helvetica" : "Times", bold, italic);
  return standIn ? standIn : found;
}

std::shared_ptr<const Font> lookUpDisplayFont(vkReader::VKDocument *document, int32_t fontID,
                                              const char *style, double size, bool *shared);

}  // namespace

VKEmbeddedFontHold::VKEmbeddedFontHold() {
  std::lock_guard guard(embeddedLock);
  ++embeddedHolds;
}

VKEmbeddedFontHold::~VKEmbeddedFontHold() {
  std::vector<std::shared_ptr<const Font>> released;
  std::lock_guard guard(embeddedLock);
  if (--embeddedHolds == 0) released.swap(heldEmbeddedFonts);
}

VKDisplayFontScope::VKDisplayFontScope() { ++scopeFonts.depth; }

VKDisplayFontScope::~VKDisplayFontScope() {
  if (--scopeFonts.depth == 0) scopeFonts.fonts.clear();
}

VKDisplayFontNameSet VKDisplayFontNames(vkReader::VKDocument *document, int32_t fontID,
                                        const char *style, const char *fallbackName) {
  VKDisplayFontNameSet names;
  if (document == nullptr || document->dataRec == nullptr ||
      document->dataRec->fontFamilies == nullptr)
    return names;
  names.style = cut(style != nullptr ? style : "");
  VKBinaryDict *families = document->dataRec->fontFamilies;
  if (fontID != -1) {
    auto *family = dynamic_cast<VKFontFamily *>(families->objectForKey(fontID));
    if (family != nullptr) {
      names.family = cut(textOf(family->record.Name.get()));
      const VKArray *fonts = family->record.fonts.get();
      for (int64_t index = 0; fonts != nullptr && index < fonts->count(); ++index) {
        auto *font = dynamic_cast<VKFontStyle *>(fonts->objectAtIndex(index));
        if (font == nullptr || textOf(font->record.FontStyleName.get()) != names.style) continue;
        names.style = cut(textOf(font->record.FontStyleName.get()));
        if (font->record.PostScriptName)
          names.name = cut(textOf(font->record.PostScriptName.get()));
        break;
      }
    }
  }
  if (fallbackName == nullptr) return names;
  if (names.family.empty()) names.family = cut(fallbackName);
  std::string suffix;
  // Only a fallback name is given a style: a name found in the family is
  // already that of the face with the style, and "-" + style after it would
  // name a face no font has ("Arial-BoldMT-Bold").
  if (names.name.empty()) {
    names.name = cut(fallbackName);
    if (size_t dash = names.name.find('-'); dash != std::string::npos) {
      suffix = names.name.substr(dash + 1);
      names.name.resize(dash);
    }
    switch (VKFontStyleClassFromCompactName(names.style.c_str(), kVKStyleClassRegular) & 0xF) {
      case kVKStyleClassBold:
        names.style = "Bold";
        break;
      case kVKStyleClassItalic:
        names.style = "Italic";
        break;
      case kVKStyleClassBoldItalic:
        names.style = "BoldItalic";
        break;
      default:
        names.style = suffix.empty() ? "Regular" : suffix;
        break;
    }
    if (!names.style.empty()) names.name = cut(names.name + "-" + names.style);
  }
  return names;
}

void VKRefineDisplayFontName(vkReader::VKDocument *document, VKDisplayFontNameSet &names) {
  if (document == nullptr || document->dataRec == nullptr ||
      document->dataRec->fontFamilies == nullptr)
    return;
  VKBinaryDict *families = document->dataRec->fontFamilies;
  for (int64_t index = 0; index < families->count(); ++index) {
    auto *family = dynamic_cast<VKFontFamily *>(families->objectAtIndex(index));
    if (family == nullptr || textOf(family->record.Name.get()) != names.family) continue;
    const VKArray *fonts = family->record.fonts.get();
    for (int64_t position = 0; fonts != nullptr && position < fonts->count(); ++position) {
      auto *font = dynamic_cast<VKFontStyle *>(fonts->objectAtIndex(position));
      if (font == nullptr) continue;
      const std::string name = textOf(font->record.PostScriptName.get());
      if (name.empty() || textOf(font->record.FontStyleName.get()) != names.style) continue;
      if (name == names.name) break;
      names.name = name;
      return;
    }
  }
  for (int64_t index = 0; index < families->count(); ++index) {
    auto *family = dynamic_cast<VKFontFamily *>(families->objectAtIndex(index));
    const VKArray *fonts = family != nullptr ? family->record.fonts.get() : nullptr;
    if (fonts == nullptr) continue;
    bool holds = false;
    for (int64_t position = 0; position < fonts->count() && !holds; ++position) {
      auto *font = dynamic_cast<VKFontStyle *>(fonts->objectAtIndex(position));
      holds = font != nullptr && textOf(font->record.PostScriptName.get()) == names.name;
    }
    if (!holds) continue;
    for (int64_t position = 0; position < fonts->count(); ++position) {
      auto *font = dynamic_cast<VKFontStyle *>(fonts->objectAtIndex(position));
      if (font == nullptr || textOf(font->record.FontStyleName.get()) != names.style) continue;
      const std::string name = textOf(font->record.PostScriptName.get());
      if (!name.empty()) names.name = name;
      return;
    }
  }
}

std::shared_ptr<const Font> VKDisplayFontForID(vkReader::VKDocument *document, int32_t fontID,
                                               const char *style, double size) {
  if (document == nullptr || document->dataRec == nullptr) return nullptr;
  if (scopeFonts.depth == 0) {
    bool shared = false;
    return lookUpDisplayFont(document, fontID, style, size, &shared);
  }
  ScopeKey key{document, fontID, style != nullptr ? style : "", size};
  if (auto found = scopeFonts.fonts.find(key); found != scopeFonts.fonts.end())
    return found->second;
  bool shared = false;
  std::shared_ptr<const Font> font = lookUpDisplayFont(document, fontID, style, size, &shared);
  // A fallback font is made anew for each call; only fonts the caches
  // above share (the same object on every call) are kept.
  if (shared) scopeFonts.fonts.emplace(std::move(key), font);
  return font;
}

namespace {

std::shared_ptr<const Font> lookUpDisplayFont(vkReader::VKDocument *document, int32_t fontID,
                                              const char *style, double size, bool *shared) {
  *shared = true;
  const VKDisplayFontNameSet asGiven =
      VKDisplayFontNames(document, fontID, style, kVKDefaultDisplayFontName);
  VKDisplayFontNameSet names = asGiven;
  VKRefineDisplayFontName(document, names);
  const int styleClass =
      VKFontStyleClassFromCompactName(names.style.c_str(), kVKStyleClassRegular) & 0xF;
  if (size == 0 || !std::isfinite(size)) size = 12;
  if (size < 0) size = 12;

  if (!names.name.empty()) {
    if (auto font = documentFont(document->dataRec, fontID, asGiven, size)) return font;
    if (auto descriptor = ardix::platform::InstalledFontWithPostScriptName(names.name))
      if (auto font = cachedFont(*descriptor, size)) return font;
    // A face of the family that neither the document embeds nor the system
    // has: the program of another of its faces draws it.
    if (auto font = documentFont(document->dataRec, fontID, asGiven, size, true)) return font;
  }
  const bool bold = styleClass == kVKStyleClassBold || styleClass == kVKStyleClassBoldItalic;
  const bool italic = styleClass == kVKStyleClassItalic || styleClass == kVKStyleClassBoldItalic;
  if (!names.family.empty()) {
    if (auto descriptor = ardix::platform::InstalledFontWithFamily(names.family, bold, italic)) {
      std::shared_ptr<const Font> font = cachedFont(*descriptor, size);
      if (font && (font->isBold() != bold || font->isItalic() != italic)) {
        if (auto plain = ardix::platform::InstalledFontWithFamily(names.family, false, false))
          if (auto second = cachedFont(*plain, size)) font = second;
      }
      if (font) return font;
    }
    // A family that is not installed: the face fontconfig puts in its place,
    // or a stand-in of its kind where that is only fontconfig's default face.
    if (auto descriptor = substituteFamily(names, bold, italic))
      if (auto font = cachedFont(*descriptor, size)) return font;
  }
  *shared = false;
  std::unique_ptr<Font> fallback = VKFallbackDisplayFont(document->dataRec, styleClass, size);
  return std::shared_ptr<const Font>(fallback.release());
}

}  // namespace

std::shared_ptr<const Font> VKDisplayFontWithSize(const std::shared_ptr<const Font> &font,
                                                  double size) {
  if (!font) return nullptr;
  if (font->pointSize() == size) return font;
  if (font->descriptor().path.empty()) return cachedEmbeddedFont(*font, size);
  if (auto sized = cachedFont(font->descriptor(), size)) return sized;
  return std::shared_ptr<const Font>(font->withSize(size).release());
}
