#pragma once

// Test fixture of the glyph data: a PDF drawn through cairo's PDF surface
// with DejaVu Sans and DejaVu Serif (TrueType subsets) and a URW OpenType
// face (a CFF subset), in Latin text with accents and digits, from which the
// /ToUnicode entries are removed (qpdf --qdf, edit, fix-qdf). Header-only,
// for the tests of this folder and the benchmark.

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKUniData.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/text/VKStory.h"
#include "platform/text/Font.h"

namespace ardix::testing::glyphs {

// The lines of the fixture's text.
inline const std::vector<std::string> &fixtureLines() {
  static const std::vector<std::string> lines = {
      "Café crème, bête à côté: Noël.",           "Ôtez ó ò ô õ ö, ñandú, façade, Ångström.",
      "Zürich 1234567890 année été élève.",       "The quick brown fox jumps over the lazy dog.",
      "PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS.", "é è ê ë ó ò ô õ ö ñ ç å 0123456789",
  };
  return lines;
}

// The faces of the fixture by PostScript name, with the file each is drawn
// from (the installed file of that name for DejaVu; the OpenType URW file,
// whose program cairo embeds as a CFF subset).
struct FixtureFace {
  std::string postScriptName;
  std::string path;
};

inline std::vector<FixtureFace> fixtureFaces() {
  return {{"DejaVuSans", ""},
          {"DejaVuSerif", ""},
          {"NimbusSans-Regular", "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"}};
}

inline std::string fileText(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A folder removed with what it holds when the object ends.
struct ScratchFolder {
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ardix-glyphs-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~ScratchFolder() {
    std::error_code error;
    if (!path.empty()) std::filesystem::remove_all(path, error);
  }
  std::string file(const std::string &name) const { return path + "/" + name; }
  std::string path;
};

// Writes the fixture (with its /ToUnicode maps) to path; false when a face
// is missing or cairo fails. The faces are kept alive by fonts.
inline bool writeFixturePDF(const std::string &path,
                            const std::vector<std::string> &lines = fixtureLines(),
                            size_t faceCount = 3) {
  std::vector<std::unique_ptr<ardix::platform::Font>> fonts;
  std::vector<FixtureFace> faces = fixtureFaces();
  faces.resize(std::min(faces.size(), faceCount));
  for (const FixtureFace &face : faces) {
    std::unique_ptr<ardix::platform::Font> font;
    if (face.path.empty()) {
      font = ardix::platform::Font::WithPostScriptName(face.postScriptName, 12);
    } else if (std::filesystem::exists(face.path)) {
      ardix::platform::FontDescriptor descriptor;
      descriptor.path = face.path;
      font = ardix::platform::Font::FromDescriptor(descriptor, 12);
    }
    if (!font || font->cairoFontFace() == nullptr) return false;
    fonts.push_back(std::move(font));
  }
  cairo_surface_t *surface = cairo_pdf_surface_create(path.c_str(), 595, 842);
  cairo_t *cr = cairo_create(surface);
  double y = 60;
  for (const auto &font : fonts) {
    cairo_set_font_face(cr, font->cairoFontFace());
    cairo_set_font_size(cr, 14);
    for (const std::string &line : lines) {
      cairo_move_to(cr, 40, y);
      cairo_show_text(cr, line.c_str());
      y += 22;
    }
    y += 20;
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

// Rewrites a PDF through qpdf's QDF form with the edit applied to its
// text, then fix-qdf; false when a tool fails.
inline bool editPDF(const std::string &source, const std::string &target,
                    const std::function<std::string(const std::string &)> &edit) {
  const std::string qdf = target + ".qdf";
  const std::string edited = target + ".edited";
  if (std::system(("qpdf --qdf --object-streams=disable '" + source + "' '" + qdf + "'").c_str()) !=
      0) {
    return false;
  }
  {
    std::ofstream out(edited, std::ios::binary);
    out << edit(fileText(qdf));
  }
  const bool ok = std::system(("fix-qdf '" + edited + "' > '" + target + "'").c_str()) == 0;
  std::remove(qdf.c_str());
  std::remove(edited.c_str());
  return ok;
}

// Removes every "/ToUnicode N 0 R" entry.
inline std::string withoutToUnicode(std::string text) {
  const std::string key = "/ToUnicode ";
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
    const size_t end = text.find(" R", at);
    if (end == std::string::npos) break;
    text.erase(at, end + 2 - at);
  }
  return text;
}

// Renames every embedded face's /BaseFont and /FontName to a name no
// installed font has ("ABCDEF+DejaVuSans" becomes "ABCDEF+ZqDejaVuSans").
inline std::string withUnknownFontNames(std::string text) {
  for (const std::string key : {"/BaseFont /", "/FontName /"}) {
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
      const size_t plus = at + key.size() + 6;
      if (plus < text.size() && text[plus] == '+') text.insert(plus + 1, "Zq");
    }
  }
  return text;
}

// Replaces each simple font's named encoding by differences whose glyph
// names nobody knows ("/u0020x" ...), so that no table maps a code: only
// the glyphs' pictures tell what they show.
inline std::string withUnknownGlyphNames(std::string text) {
  std::string differences = "/Encoding << /Differences [32";
  for (int code = 32; code < 256; ++code) {
    char name[16];
    std::snprintf(name, sizeof name, " /q%02Xz", code);
    differences += name;
  }
  differences += "] >>";
  const std::string key = "/Encoding /WinAnsiEncoding";
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    text.replace(at, key.size(), differences);
  }
  return text;
}

// Turns the Unicode character map (3, 1) of every embedded TrueType
// program into a symbol map (3, 0) with the same codes: the program still
// draws each code's glyph, but its map no longer tells the characters.
// Works on QDF output, whose streams are not compressed.
inline std::string withSymbolCharacterMaps(std::string text) {
  const auto be16 = [&text](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(text[at]) << 8 |
                                 static_cast<uint8_t>(text[at + 1]));
  };
  const auto be32 = [&](size_t at) { return be16(at) << 16 | be16(at + 2); };
  for (size_t at = text.find("stream\n"); at != std::string::npos;
       at = text.find("stream\n", at + 1)) {
    const size_t start = at + 7;
    if (start + 12 > text.size() || text.compare(start, 4, std::string("\0\1\0\0", 4)) != 0)
      continue;
    const uint32_t tables = be16(start + 4);
    for (uint32_t table = 0; table < tables; ++table) {
      const size_t entry = start + 12 + 16 * table;
      if (entry + 16 > text.size() || text.compare(entry, 4, "cmap") != 0) continue;
      const size_t cmap = start + be32(entry + 8);
      if (cmap + 4 > text.size()) break;
      const uint32_t subtables = be16(cmap + 2);
      for (uint32_t index = 0; index < subtables; ++index) {
        const size_t record = cmap + 4 + 8 * index;
        if (record + 4 <= text.size() && be16(record) == 3 && be16(record + 2) == 1)
          text[record + 3] = 0;
      }
    }
  }
  return text;
}

inline bool toolsPresent() {
  return std::system("qpdf --version >/dev/null 2>&1") == 0 &&
         std::system("fix-qdf --version >/dev/null 2>&1") == 0 &&
         std::system("pdftotext -v >/dev/null 2>&1") == 0;
}

inline std::string utf8OfUnits(const char16_t *units, int64_t count) {
  if (count <= 0) return {};
  VKData *bytes = VKUniToUTF8Data(units, count);
  if (bytes == nullptr) return {};
  std::string text(reinterpret_cast<const char *>(bytes->bytes()));
  bytes->release();
  return text;
}

// The text of every story of the document, one after the other.
inline std::string storiesText(const VKDocumentDataRec *document) {
  std::string text;
  const VKBinaryDict *stories = document->stories;
  for (int64_t index = 0; stories != nullptr && index < stories->count(); ++index) {
    const auto *story = dynamic_cast<const VKStory *>(stories->objectAtIndex(index));
    if (story == nullptr || !story->record.text) continue;
    const VKData *units = story->record.text.get();
    std::u16string value(reinterpret_cast<const char16_t *>(units->bytes()),
                         static_cast<size_t>(units->count()));
    for (char16_t &unit : value) {
      if (unit == 13) unit = u'\n';
    }
    while (!value.empty() && value.back() == 0) value.pop_back();
    text += utf8OfUnits(value.data(), static_cast<int64_t>(value.size()));
    text += '\n';
  }
  return text;
}

}  // namespace ardix::testing::glyphs
