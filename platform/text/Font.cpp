#include "platform/text/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_CID_H
#include FT_SFNT_NAMES_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_FONT_FORMATS_H
#include <cairo-ft.h>
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/text/FontNameTable.h"
#include "platform/text/InstalledFonts.h"

namespace ardix::platform {

namespace {

// One FreeType library serves every font of the process: making one, with
// all its modules, for each font cost as much as opening the face. FreeType
// allows a library to be shared between threads when its faces are made and
// done under one lock; each face is still used by one thread at a time.
struct SharedLibrary {
  std::mutex mutex;
  FT_Library library = nullptr;
};

// The library, made on first use and kept for the life of the process
// (fonts held by cairo's caches may outlive any owner that could end it).
SharedLibrary &sharedLibrary() {
  static SharedLibrary *const shared = [] {
    auto *made = new SharedLibrary;
    if (FT_Init_FreeType(&made->library) != 0) made->library = nullptr;
    return made;
  }();
  return *shared;
}

// Opens face faceIndex of the program in memory (when bytes is given) or of
// the file at path, under the library's lock; null when it cannot be opened.
FT_Face openFace(const std::shared_ptr<const std::vector<uint8_t>> &bytes, const std::string &path,
                 int64_t faceIndex) {
  SharedLibrary &shared = sharedLibrary();
  if (shared.library == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(shared.mutex);
  FT_Face face = nullptr;
  FT_Error error = 0;
  if (bytes) {
    error = FT_New_Memory_Face(shared.library, bytes->data(), static_cast<FT_Long>(bytes->size()),
                               static_cast<FT_Long>(faceIndex), &face);
  } else {
    error = FT_New_Face(shared.library, path.c_str(), static_cast<FT_Long>(faceIndex), &face);
  }
  return error == 0 ? face : nullptr;
}

constexpr FT_UShort kPlatformUnicode = 0;
constexpr FT_UShort kPlatformWindows = 3;
// Past this many faces kept, those no font holds any more are let go.
constexpr size_t kMostKeptFaces = 256;

// True for an sfnt program without a Unicode or Windows character map of its
// own (the subsets Quartz and others embed carry only a Macintosh map) for
// which FreeType made a Unicode map from the glyph names: that map is no
// TrueType map and has no format.
bool hasGlyphNameMapOnly(FT_Face face) {
  if (!FT_IS_SFNT(face)) return false;
  bool madeFromNames = false;
  for (FT_Int index = 0; index < face->num_charmaps; ++index) {
    FT_CharMap map = face->charmaps[index];
    if (map->platform_id != kPlatformUnicode && map->platform_id != kPlatformWindows) continue;
    if (FT_Get_CMap_Format(map) >= 0) return false;
    if (map->encoding == FT_ENCODING_UNICODE) madeFromNames = true;
  }
  return madeFromNames;
}

// Whether an sfnt program holds a full Unicode map (Windows, encoding 10)
// beside a symbol map: HarfBuzz shapes by the symbol map when there is one,
// while the Unicode map is the one the program's text is drawn by (the
// engine adds it to embedded programs whose own map tells no characters).
bool hasUnicodeBesideSymbol(FT_Face face) {
  if (!FT_IS_SFNT(face)) return false;
  bool symbol = false;
  bool unicode = false;
  for (FT_Int index = 0; index < face->num_charmaps; ++index) {
    FT_CharMap map = face->charmaps[index];
    if (map->platform_id != kPlatformWindows) continue;
    symbol = symbol || map->encoding_id == 0;
    unicode = unicode || map->encoding_id == 10;
  }
  return symbol && unicode;
}

// The glyph of a Unicode character through the face's Unicode map; 0 for
// none.
uint32_t glyphOfCharacter(FT_Face face, uint32_t character) {
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) return 0;
  return FT_Get_Char_Index(face, character);
}

// One face of a font program, opened once and shared by the fonts of
// every size made from it: opening a face maps the file again, reads a
// collection's header again and loads the face's tables, which cost more
// than the few glyphs a size often draws. A FreeType face is used by one
// thread at a time, so every use of this one is made under its lock (see
// FaceUse). cairo draws from a face of its own, whose size it sets as it
// draws under its own lock, and glyphs drawn at a pixel size come from a
// third, so that the shared face keeps its unscaled state.
struct SharedFace {
  std::recursive_mutex lock;
  FT_Face face = nullptr;
  // The character map FreeType chose as it opened the face.
  FT_CharMap openingCharmap = nullptr;
  // The program of a face made from memory.
  std::shared_ptr<const std::vector<uint8_t>> bytes;
  std::string path;
  int64_t faceIndex = 0;
  // An sfnt program whose only Unicode map FreeType made from its glyph
  // names, or whose Unicode map HarfBuzz would pass over for its symbol
  // map: shaped through FreeType's Unicode map.
  bool glyphNameMapOnly = false;
  // HarfBuzz's face reads the tables from the program's bytes, never
  // through the FreeType face, which shaping on another thread would use
  // outside the face's lock.
  hb_face_t *harfBuzzFace = nullptr;
  // The program read for HarfBuzz when FreeType reads the file through a
  // stream of its own rather than from a mapping.
  std::vector<uint8_t> tableProgram;
  FT_Face drawingFace = nullptr;
  FT_Face rasterFace = nullptr;
  // Glyph names to glyphs, made once a face has been asked for several
  // names: FreeType finds a name by comparing it with every glyph's in turn,
  // which text with many named codes pays for each of them. Each name keeps
  // the first glyph that bears it, as FreeType's search gives.
  // Looked up by the name as it stands, without making a string per call.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
  };
  using GlyphNames = std::unordered_map<std::string, uint32_t, NameHash, std::equal_to<>>;
  int32_t nameLookups = 0;
  bool glyphNamesIndexed = false;
  GlyphNames glyphNames;
  ~SharedFace() {
    // HarfBuzz's face holds a reference to the FreeType face and lets it go
    // as it is destroyed: under the lock as well.
    std::lock_guard<std::mutex> guard(sharedLibrary().mutex);
    if (rasterFace != nullptr) FT_Done_Face(rasterFace);
    if (drawingFace != nullptr) FT_Done_Face(drawingFace);
    if (harfBuzzFace != nullptr) hb_face_destroy(harfBuzzFace);
    if (face != nullptr) FT_Done_Face(face);
  }
};

// A font's hold on its shared face, with the character map the font last
// selected: the face keeps one selected map, and some answers read through
// it, so each font keeps its own as if it had the face to itself.
struct FaceHold {
  std::shared_ptr<SharedFace> shared;
  FT_CharMap charmap = nullptr;
};

// One use of a shared face by a font: under the face's lock (taken again by
// a use inside a use), with the font's character map selected.
class FaceUse {
 public:
  explicit FaceUse(FaceHold &hold) : hold_(hold), guard_(hold.shared->lock) {
    FT_Face face = hold.shared->face;
    if (face->charmap == hold.charmap) return;
    if (hold.charmap != nullptr)
      FT_Set_Charmap(face, hold.charmap);
    else
      face->charmap = nullptr;
  }
  ~FaceUse() { hold_.charmap = hold_.shared->face->charmap; }
  FaceUse(const FaceUse &) = delete;
  FaceUse &operator=(const FaceUse &) = delete;

 private:
  FaceHold &hold_;
  std::lock_guard<std::recursive_mutex> guard_;
};

// Another FreeType face of the shared face's program: from its bytes, or
// from the file's mapping FreeType made as it opened the shared face (which
// outlives every face made from it), so that the file is read once; from
// the file again when FreeType read it without a mapping, or found the
// face elsewhere than in the file's own bytes.
FT_Face openAnotherFace(const SharedFace &shared) {
  const FT_Stream stream = shared.face->stream;
  if (!shared.bytes && stream != nullptr && stream->read == nullptr && stream->base != nullptr) {
    SharedLibrary &library = sharedLibrary();
    if (library.library == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(library.mutex);
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library.library, stream->base, static_cast<FT_Long>(stream->size),
                           static_cast<FT_Long>(shared.faceIndex), &face) == 0) {
      if (face->num_glyphs == shared.face->num_glyphs) return face;
      FT_Done_Face(face);
    }
  }
  return openFace(shared.bytes, shared.path, shared.faceIndex);
}

// The shared face's glyph-name index (see SharedFace), under the face's
// lock; null while too few names were asked for to pay for it, and for
// programs whose names FreeType does not search as their glyphs' own (a
// Type 42 program's names lead to the glyphs its CharStrings give) or that
// hold a name too long to read whole.
const SharedFace::GlyphNames *glyphNameIndex(SharedFace &shared) {
  constexpr int32_t kLookupsBeforeIndex = 8;
  if (shared.glyphNamesIndexed) return &shared.glyphNames;
  if (shared.nameLookups < 0 || ++shared.nameLookups < kLookupsBeforeIndex) return nullptr;
  shared.nameLookups = -1;
  FT_Face face = shared.face;
  const char *format = FT_Get_Font_Format(face);
  const std::string_view kind = format != nullptr ? format : "";
  if (kind != "Type 1" && kind != "CFF" && kind != "TrueType") return nullptr;
  SharedFace::GlyphNames names;
  names.reserve(static_cast<size_t>(std::max<FT_Long>(face->num_glyphs, 0)));
  char name[256];
  for (FT_Long glyph = 0; glyph < face->num_glyphs; ++glyph) {
    name[0] = '\0';
    if (FT_Get_Glyph_Name(face, static_cast<FT_UInt>(glyph), name, sizeof name) != 0) continue;
    const size_t length = std::strlen(name);
    if (length + 1 >= sizeof name) return nullptr;
    if (length > 0) names.emplace(std::string(name, length), static_cast<uint32_t>(glyph));
  }
  shared.glyphNames = std::move(names);
  shared.glyphNamesIndexed = true;
  return &shared.glyphNames;
}

}  // namespace

struct Font::Handles {
  FaceHold hold;
  FT_Face face = nullptr;  // the shared face's
  // Programs without OpenType tables shape on a face of their own, sized
  // to the font.
  FT_Face shapingFace = nullptr;
  // Characters added to the program's Unicode map (withAddedCharacters),
  // shared by the font's resized copies; null for none.
  std::shared_ptr<const std::map<uint32_t, uint32_t>> addedCharacters;
  // Vertical metrics given in place of the program's (withVerticalMetrics),
  // in font units; unset for the program's own.
  struct VerticalMetrics {
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t lineGap = 0;
  };
  std::optional<VerticalMetrics> verticalMetrics;
  explicit Handles(std::shared_ptr<SharedFace> shared) {
    face = shared->face;
    hold.charmap = shared->openingCharmap;
    hold.shared = std::move(shared);
  }
  int32_t ascent() const { return verticalMetrics ? verticalMetrics->ascent : face->ascender; }
  int32_t descent() const { return verticalMetrics ? verticalMetrics->descent : face->descender; }
  int32_t lineGap() const {
    return verticalMetrics ? verticalMetrics->lineGap
                           : std::max(0, face->height - (face->ascender - face->descender));
  }
  ~Handles() {
    if (shapingFace == nullptr) return;
    std::lock_guard<std::mutex> lock(sharedLibrary().mutex);
    FT_Done_Face(shapingFace);
  }
};

namespace {

// Opens face faceIndex of the program in memory (when bytes is given) or of
// the file at path as a face to share; null when it cannot be opened, or
// is of no use for drawing: a program without glyphs, or a scalable one
// without units per em (which would divide by zero in the metrics).
std::shared_ptr<SharedFace> openSharedFace(std::shared_ptr<const std::vector<uint8_t>> bytes,
                                           const std::string &path, int64_t faceIndex) {
  FT_Face face = openFace(bytes, path, faceIndex);
  if (face == nullptr) return nullptr;
  auto shared = std::make_shared<SharedFace>();
  shared->face = face;
  if (face->num_glyphs <= 0 || (FT_IS_SCALABLE(face) && face->units_per_EM == 0)) return nullptr;
  shared->openingCharmap = face->charmap;
  shared->bytes = std::move(bytes);
  shared->path = path;
  shared->faceIndex = faceIndex;
  shared->glyphNameMapOnly = hasGlyphNameMapOnly(face) || hasUnicodeBesideSymbol(face);
  return shared;
}

// The shared face of a face of the file, opened once while some font holds
// it; null when it cannot be opened.
std::shared_ptr<SharedFace> sharedFaceOfFile(const std::string &path, int64_t faceIndex) {
  static std::mutex lock;
  // Keyed by the file's size and modification time as well, so that a file
  // replaced or rewritten since gets a face of its own instead of the old
  // one (whose mapping may no longer match the file).
  using Key = std::tuple<std::string, int64_t, int64_t, int64_t>;
  static std::map<Key, std::weak_ptr<SharedFace>> faces;
  struct stat status {};
  const bool known = ::stat(path.c_str(), &status) == 0;
  const Key key{
      path, faceIndex, known ? static_cast<int64_t>(status.st_size) : -1,
      known ? static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec
            : -1};
  std::lock_guard<std::mutex> guard(lock);
  if (auto found = faces.find(key); found != faces.end()) {
    if (std::shared_ptr<SharedFace> shared = found->second.lock()) return shared;
    faces.erase(found);
  }
  std::shared_ptr<SharedFace> shared = openSharedFace(nullptr, path, faceIndex);
  if (!shared) return nullptr;
  if (faces.size() >= kMostKeptFaces)
    std::erase_if(faces, [](const auto &entry) { return entry.second.expired(); });
  faces.emplace(key, shared);
  return shared;
}

}  // namespace

Font::Font(FontDescriptor descriptor, double pointSize, std::shared_ptr<Handles> handles)
    : descriptor_(std::move(descriptor)), pointSize_(pointSize), handles_(std::move(handles)) {}

Font::~Font() {
  if (harfBuzzFont_ != nullptr) hb_font_destroy(harfBuzzFont_);
  if (cairoFace_ != nullptr) cairo_font_face_destroy(cairoFace_);
}

std::unique_ptr<Font> Font::Open(const FontDescriptor &descriptor,
                                 std::shared_ptr<const std::vector<uint8_t>> bytes,
                                 double pointSize) {
  if (!std::isfinite(pointSize) || pointSize < 0) pointSize = 0;
  if (bytes && bytes->empty()) return nullptr;
  std::shared_ptr<SharedFace> shared =
      bytes ? openSharedFace(std::move(bytes), descriptor.path, descriptor.faceIndex)
            : sharedFaceOfFile(descriptor.path, descriptor.faceIndex);
  if (!shared) return nullptr;
  return std::unique_ptr<Font>(
      new Font(descriptor, pointSize, std::make_shared<Handles>(std::move(shared))));
}

std::unique_ptr<Font> Font::FromDescriptor(const FontDescriptor &descriptor, double pointSize) {
  return Open(descriptor, nullptr, pointSize);
}

std::unique_ptr<Font> Font::FromData(std::vector<uint8_t> bytes, double pointSize) {
  if (bytes.empty()) return nullptr;
  std::unique_ptr<Font> font = Open(
      FontDescriptor{}, std::make_shared<const std::vector<uint8_t>>(std::move(bytes)), pointSize);
  if (!font) return nullptr;
  const FaceUse use(font->handles_->hold);
  FT_Face face = font->handles_->face;
  FontDescriptor &descriptor = font->descriptor_;
  if (const char *postScriptName = FT_Get_Postscript_Name(face)) {
    descriptor.postScriptName = postScriptName;
  }
  if (face->family_name != nullptr) descriptor.familyName = face->family_name;
  if (face->style_name != nullptr) descriptor.styleName = face->style_name;
  descriptor.displayName = font->name(FontNameID::fullName).value_or(descriptor.familyName);
  descriptor.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  descriptor.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  return font;
}

std::unique_ptr<Font> Font::FromDataOrFallback(std::vector<uint8_t> bytes, double pointSize) {
  std::unique_ptr<Font> font = FromData(std::move(bytes), pointSize);
  return font ? std::move(font) : FallbackFont(pointSize);
}

std::unique_ptr<Font> Font::WithPostScriptName(const std::string &postScriptName,
                                               double pointSize) {
  std::optional<FontDescriptor> descriptor = InstalledFontWithPostScriptName(postScriptName);
  return descriptor ? FromDescriptor(*descriptor, pointSize) : nullptr;
}

std::unique_ptr<Font> Font::WithFamily(const std::string &familyName, bool bold, bool italic,
                                       double pointSize) {
  std::optional<FontDescriptor> descriptor = InstalledFontWithFamily(familyName, bold, italic);
  if (!descriptor && (bold || italic)) {
    descriptor = InstalledFontWithFamily(familyName, false, false);
  }
  if (!descriptor) {
    std::vector<FontDescriptor> members = InstalledFontFamilyMembers(familyName);
    if (!members.empty()) descriptor = members.front();
  }
  return descriptor ? FromDescriptor(*descriptor, pointSize) : nullptr;
}

std::unique_ptr<Font> Font::FallbackFont(double pointSize, bool bold, bool italic) {
  std::optional<FontDescriptor> descriptor = DefaultSansFont(bold, italic);
  return descriptor ? FromDescriptor(*descriptor, pointSize) : nullptr;
}

std::unique_ptr<Font> Font::withSize(double pointSize) const {
  if (!std::isfinite(pointSize) || pointSize < 0) pointSize = 0;
  // The same face: a font of its own answers as one freshly opened would.
  auto handles = std::make_shared<Handles>(handles_->hold.shared);
  handles->addedCharacters = handles_->addedCharacters;
  handles->verticalMetrics = handles_->verticalMetrics;
  return std::unique_ptr<Font>(new Font(descriptor_, pointSize, std::move(handles)));
}

std::unique_ptr<Font> Font::withVerticalMetrics(int32_t ascent, int32_t descent,
                                                int32_t lineGap) const {
  std::unique_ptr<Font> font = withSize(pointSize_);
  if (font) font->handles_->verticalMetrics = Handles::VerticalMetrics{ascent, descent, lineGap};
  return font;
}

std::unique_ptr<Font> Font::withAddedCharacters(
    const std::vector<std::pair<uint32_t, uint32_t>> &characterGlyphs) const {
  std::unique_ptr<Font> font = withSize(pointSize_);
  if (!font || characterGlyphs.empty()) return font;
  auto added = handles_->addedCharacters
                   ? std::make_shared<std::map<uint32_t, uint32_t>>(*handles_->addedCharacters)
                   : std::make_shared<std::map<uint32_t, uint32_t>>();
  const auto glyphs = static_cast<uint64_t>(handles_->face->num_glyphs);
  for (const auto &[character, glyph] : characterGlyphs) {
    if (glyph != 0 && glyph < glyphs) added->emplace(character, glyph);
  }
  if (!added->empty()) font->handles_->addedCharacters = std::move(added);
  return font;
}

bool Font::isSameFace(const Font &other) const {
  if (handles_->hold.shared == other.handles_->hold.shared) return true;
  if (handles_->hold.shared->bytes || other.handles_->hold.shared->bytes) {
    return handles_->hold.shared->bytes == other.handles_->hold.shared->bytes &&
           descriptor_.faceIndex == other.descriptor_.faceIndex;
  }
  return descriptor_.path == other.descriptor_.path &&
         descriptor_.faceIndex == other.descriptor_.faceIndex;
}

double Font::toPoints(double units) const {
  const int32_t perEm = unitsPerEm();
  return perEm > 0 ? units * pointSize_ / perEm : 0;
}

double Font::descender() const { return toPoints(handles_->descent()); }

double Font::leading() const { return toPoints(handles_->lineGap()); }

double Font::capHeight() const {
  const FaceUse use(handles_->hold);
  auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(handles_->face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->version >= 2 && os2->sCapHeight > 0) return toPoints(os2->sCapHeight);
  if (std::optional<uint32_t> glyph = glyphForCharacter('H')) {
    if (FT_Load_Glyph(handles_->face, *glyph, FT_LOAD_NO_SCALE) == 0) {
      return toPoints(static_cast<double>(handles_->face->glyph->metrics.horiBearingY));
    }
  }
  return ascender() * 0.7;
}

double Font::xHeight() const {
  const FaceUse use(handles_->hold);
  auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(handles_->face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->version >= 2 && os2->sxHeight > 0) return toPoints(os2->sxHeight);
  if (std::optional<uint32_t> glyph = glyphForCharacter('x')) {
    if (FT_Load_Glyph(handles_->face, *glyph, FT_LOAD_NO_SCALE) == 0) {
      return toPoints(static_cast<double>(handles_->face->glyph->metrics.horiBearingY));
    }
  }
  return ascender() * 0.5;
}

CanvasRect Font::boundingBox() const {
  const FT_BBox &box = handles_->face->bbox;
  return {toPoints(box.xMin), toPoints(box.yMin), toPoints(box.xMax - box.xMin),
          toPoints(box.yMax - box.yMin)};
}

double Font::underlineThickness() const {
  const double thickness = toPoints(handles_->face->underline_thickness);
  return thickness > 0 ? thickness : pointSize_ / 14;
}

double Font::underlinePosition() const {
  // The table gives the line's top edge in PostScript fonts and its centre
  // in TrueType ones; FreeType reports the centre for both.
  const double position = toPoints(handles_->face->underline_position);
  return position != 0 ? position : -pointSize_ / 10;
}

double Font::strikethroughThickness() const {
  const FaceUse use(handles_->hold);
  auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(handles_->face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->yStrikeoutSize > 0) return toPoints(os2->yStrikeoutSize);
  return underlineThickness();
}

double Font::strikethroughPosition() const {
  const FaceUse use(handles_->hold);
  // The table gives the line's top edge; the centre lies half a line lower.
  auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(handles_->face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->yStrikeoutSize > 0 && os2->yStrikeoutPosition > 0) {
    return toPoints(os2->yStrikeoutPosition - os2->yStrikeoutSize / 2.0);
  }
  return xHeight() / 2;
}

double Font::advanceOfGlyph(uint32_t glyph) const {
  std::optional<int32_t> advance = glyphAdvance(glyph);
  return advance ? toPoints(*advance) : 0;
}

namespace {

struct OutlineWalk {
  CanvasPath *path;
  double scale;
};

CanvasPoint outlinePoint(const FT_Vector *vector, const OutlineWalk *walk) {
  return {vector->x * walk->scale, -vector->y * walk->scale};
}

}  // namespace

CanvasPath Font::glyphPath(uint32_t glyph) const {
  const FaceUse use(handles_->hold);
  CanvasPath path;
  const int32_t perEm = unitsPerEm();
  if (perEm <= 0 || glyph >= static_cast<uint64_t>(handles_->face->num_glyphs)) return path;
  if (FT_Load_Glyph(handles_->face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0 ||
      handles_->face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
    return path;
  }
  OutlineWalk walk{&path, pointSize_ / perEm};
  FT_Outline_Funcs funcs{};
  funcs.move_to = [](const FT_Vector *to, void *user) {
    auto *walk = static_cast<OutlineWalk *>(user);
    walk->path->close();
    CanvasPoint point = outlinePoint(to, walk);
    walk->path->moveTo(point.x, point.y);
    return 0;
  };
  funcs.line_to = [](const FT_Vector *to, void *user) {
    auto *walk = static_cast<OutlineWalk *>(user);
    CanvasPoint point = outlinePoint(to, walk);
    walk->path->lineTo(point.x, point.y);
    return 0;
  };
  funcs.conic_to = [](const FT_Vector *control, const FT_Vector *to, void *user) {
    auto *walk = static_cast<OutlineWalk *>(user);
    CanvasPoint c = outlinePoint(control, walk);
    CanvasPoint point = outlinePoint(to, walk);
    walk->path->quadTo(c.x, c.y, point.x, point.y);
    return 0;
  };
  funcs.cubic_to = [](const FT_Vector *c1, const FT_Vector *c2, const FT_Vector *to, void *user) {
    auto *walk = static_cast<OutlineWalk *>(user);
    CanvasPoint a = outlinePoint(c1, walk);
    CanvasPoint b = outlinePoint(c2, walk);
    CanvasPoint point = outlinePoint(to, walk);
    walk->path->curveTo(a.x, a.y, b.x, b.y, point.x, point.y);
    return 0;
  };
  FT_Outline_Decompose(&handles_->face->glyph->outline, &funcs, &walk);
  if (!path.isEmpty()) path.close();
  return path;
}

namespace {

hb_bool_t nominalGlyph(hb_font_t *, void *data, hb_codepoint_t character, hb_codepoint_t *glyph,
                       void *) {
  FaceHold &hold = *static_cast<FaceHold *>(data);
  const FaceUse use(hold);
  *glyph = glyphOfCharacter(hold.shared->face, character);
  return *glyph != 0;
}

// Font functions that map characters as glyphForCharacter does, through
// FreeType's Unicode map, and take everything else from the parent font.
hb_font_funcs_t *characterMapFuncs() {
  static hb_font_funcs_t *funcs = [] {
    hb_font_funcs_t *made = hb_font_funcs_create();
    hb_font_funcs_set_nominal_glyph_func(made, nominalGlyph, nullptr, nullptr);
    hb_font_funcs_make_immutable(made);
    return made;
  }();
  return funcs;
}

hb_bool_t addedNominalGlyph(hb_font_t *font, void *data, hb_codepoint_t character,
                            hb_codepoint_t *glyph, void *) {
  if (hb_font_get_nominal_glyph(hb_font_get_parent(font), character, glyph)) return true;
  const auto *added = static_cast<const std::map<uint32_t, uint32_t> *>(data);
  const auto found = added->find(character);
  if (found == added->end()) return false;
  *glyph = found->second;
  return true;
}

// Font functions that map the characters added to a font after those of its
// parent, and take everything else from the parent.
hb_font_funcs_t *addedCharacterFuncs() {
  static hb_font_funcs_t *funcs = [] {
    hb_font_funcs_t *made = hb_font_funcs_create();
    hb_font_funcs_set_nominal_glyph_func(made, addedNominalGlyph, nullptr, nullptr);
    hb_font_funcs_make_immutable(made);
    return made;
  }();
  return funcs;
}

}  // namespace

namespace {

// HarfBuzz's face of the shared face's program, from the bytes FreeType
// reads (a mapping of the file or the program in memory), else from the
// file read once for it; the empty face when the file cannot be read.
hb_face_t *harfBuzzFaceOf(SharedFace &shared) {
  const FT_Stream stream = shared.face->stream;
  const uint8_t *data = nullptr;
  size_t size = 0;
  if (stream != nullptr && stream->read == nullptr && stream->base != nullptr) {
    data = stream->base;
    size = stream->size;
  } else if (shared.bytes) {
    data = shared.bytes->data();
    size = shared.bytes->size();
  } else {
    std::ifstream file(shared.path, std::ios::binary);
    shared.tableProgram.assign(std::istreambuf_iterator<char>(file),
                               std::istreambuf_iterator<char>());
    data = shared.tableProgram.data();
    size = shared.tableProgram.size();
  }
  if (data == nullptr || size == 0 || size > UINT_MAX) return hb_face_get_empty();
  hb_blob_t *blob =
      hb_blob_create(reinterpret_cast<const char *>(data), static_cast<unsigned int>(size),
                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t *made = hb_face_create(blob, static_cast<unsigned int>(shared.faceIndex & 0xFFFF));
  hb_blob_destroy(blob);
  return made;
}

}  // namespace

hb_font_t *Font::harfBuzzFont() const {
  if (harfBuzzFont_ != nullptr) return harfBuzzFont_;
  const FaceUse use(handles_->hold);
  FT_Face face = handles_->face;
  const int scale = static_cast<int>(std::lround(std::min(pointSize_, 1.0e5) * 1024));
  if (FT_IS_SFNT(face)) {
    // The OpenType tables through FreeType, read with HarfBuzz's own
    // functions: unhinted design-unit metrics scaled to the size.
    SharedFace &shared = *handles_->hold.shared;
    if (shared.harfBuzzFace == nullptr) shared.harfBuzzFace = harfBuzzFaceOf(shared);
    harfBuzzFont_ = hb_font_create(shared.harfBuzzFace);
    hb_ot_font_set_funcs(harfBuzzFont_);
    hb_font_set_scale(harfBuzzFont_, scale, scale);
    hb_font_set_ptem(harfBuzzFont_, static_cast<float>(pointSize_));
    if (shared.glyphNameMapOnly) {
      // HarfBuzz reads the program's own maps and prefers a symbol map: it
      // would shape every character as the missing glyph.
      hb_font_t *parent = harfBuzzFont_;
      harfBuzzFont_ = hb_font_create_sub_font(parent);
      hb_font_destroy(parent);
      hb_font_set_funcs(harfBuzzFont_, characterMapFuncs(), &handles_->hold, nullptr);
    }
  } else {
    // Type 1 and other programs without tables: metrics from FreeType, on a
    // face of the font's own (HarfBuzz reads it at its size as it shapes),
    // sized so that HarfBuzz's scale is 1024 units per point.
    FT_Face &shapingFace = handles_->shapingFace;
    if (shapingFace == nullptr) {
      const SharedFace &shared = *handles_->hold.shared;
      shapingFace = openAnotherFace(shared);
    }
    if (shapingFace != nullptr) {
      FT_Set_Char_Size(shapingFace, 0, static_cast<FT_F26Dot6>(scale), 72, 72);
      harfBuzzFont_ = hb_ft_font_create_referenced(shapingFace);
      hb_ft_font_set_load_flags(harfBuzzFont_, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
    } else {
      // Without a face of its own (the file went away), sizing the shared
      // face would change it under every other font of the program, and
      // HarfBuzz would read it outside its lock: the text shapes as
      // missing glyphs instead.
      harfBuzzFont_ = hb_font_get_empty();
    }
  }
  if (handles_->addedCharacters) {
    // The map lives in the handles, which the font keeps past its shaping
    // font.
    hb_font_t *parent = harfBuzzFont_;
    harfBuzzFont_ = hb_font_create_sub_font(parent);
    hb_font_destroy(parent);
    hb_font_set_funcs(harfBuzzFont_, addedCharacterFuncs(),
                      const_cast<std::map<uint32_t, uint32_t> *>(handles_->addedCharacters.get()),
                      nullptr);
  }
  return harfBuzzFont_;
}

namespace {

const cairo_user_data_key_t kSharedFaceKey{};

}  // namespace

cairo_font_face_t *Font::cairoFontFace() const {
  if (cairoFace_ != nullptr) return cairoFace_;
  SharedFace &shared = *handles_->hold.shared;
  const std::lock_guard<std::recursive_mutex> guard(shared.lock);
  if (shared.drawingFace == nullptr) {
    shared.drawingFace = openAnotherFace(shared);
    if (shared.drawingFace == nullptr) return nullptr;
  }
  // Every font of the face gets the same cairo face (cairo keeps one for a
  // FreeType face and its load flags).
  cairo_font_face_t *face = cairo_ft_font_face_create_for_ft_face(
      shared.drawingFace, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    return nullptr;
  }
  // cairo may keep the face in its caches after the fonts are gone: the
  // FreeType faces live as long as the cairo face.
  if (cairo_font_face_get_user_data(face, &kSharedFaceKey) == nullptr) {
    auto *keep = new std::shared_ptr<SharedFace>(handles_->hold.shared);
    if (cairo_font_face_set_user_data(face, &kSharedFaceKey, keep, [](void *data) {
          delete static_cast<std::shared_ptr<SharedFace> *>(data);
        }) != CAIRO_STATUS_SUCCESS) {
      delete keep;
      cairo_font_face_destroy(face);
      return nullptr;
    }
  }
  cairoFace_ = face;
  return cairoFace_;
}

int64_t Font::glyphCount() const { return handles_->face->num_glyphs; }

bool Font::isCIDKeyed() const {
  const FaceUse use(handles_->hold);
  FT_Bool keyed = 0;
  return FT_Get_CID_Is_Internally_CID_Keyed(handles_->face, &keyed) == 0 && keyed != 0;
}

std::optional<int32_t> Font::glyphAdvance(uint32_t glyph) const {
  const FaceUse use(handles_->hold);
  if (glyph >= static_cast<uint64_t>(handles_->face->num_glyphs)) return std::nullopt;
  FT_Fixed advance = 0;
  if (FT_Get_Advance(handles_->face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) {
    return std::nullopt;
  }
  return static_cast<int32_t>(advance);
}

std::optional<int32_t> Font::glyphBoundsWidth(uint32_t glyph) const {
  const FaceUse use(handles_->hold);
  if (glyph >= static_cast<uint64_t>(handles_->face->num_glyphs)) return std::nullopt;
  if (FT_Load_Glyph(handles_->face, glyph, FT_LOAD_NO_SCALE) != 0) return std::nullopt;
  return static_cast<int32_t>(handles_->face->glyph->metrics.width);
}

std::optional<std::pair<int32_t, int32_t>> Font::glyphBoundsSize(uint32_t glyph) const {
  const FaceUse use(handles_->hold);
  if (glyph >= static_cast<uint64_t>(handles_->face->num_glyphs)) return std::nullopt;
  if (FT_Load_Glyph(handles_->face, glyph, FT_LOAD_NO_SCALE) != 0) return std::nullopt;
  const FT_Glyph_Metrics &metrics = handles_->face->glyph->metrics;
  return std::make_pair(static_cast<int32_t>(metrics.width), static_cast<int32_t>(metrics.height));
}

std::optional<uint32_t> Font::glyphForName(const char *glyphName) const {
  const FaceUse use(handles_->hold);
  if (glyphName == nullptr || glyphName[0] == '\0' || !FT_HAS_GLYPH_NAMES(handles_->face)) {
    return std::nullopt;
  }
  FT_UInt glyph = 0;
  if (const SharedFace::GlyphNames *names = glyphNameIndex(*handles_->hold.shared)) {
    const auto found = names->find(std::string_view(glyphName));
    glyph = found != names->end() ? found->second : 0;
  } else {
    glyph = FT_Get_Name_Index(handles_->face, glyphName);
  }
  if (glyph == 0 && std::string_view(glyphName) != ".notdef") return std::nullopt;
  return glyph;
}

std::optional<uint32_t> Font::glyphForCode(uint32_t code) const {
  const FaceUse use(handles_->hold);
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
  const FaceUse use(handles_->hold);
  const uint32_t glyph = glyphOfCharacter(handles_->face, character);
  if (glyph != 0) return glyph;
  if (const auto &added = handles_->addedCharacters) {
    if (const auto found = added->find(character); found != added->end()) return found->second;
  }
  return std::nullopt;
}

std::optional<std::string> Font::name(FontNameID id) const {
  const FaceUse use(handles_->hold);
  FT_UInt count = FT_Get_Sfnt_Name_Count(handles_->face);
  std::optional<std::string> best;
  int bestRank = -1;
  for (FT_UInt index = 0; index < count; ++index) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(handles_->face, index, &name) != 0) continue;
    if (name.name_id != static_cast<FT_UShort>(id)) continue;
    int rank = FontNameRank(name.platform_id, name.language_id);
    if (rank < 0 || (bestRank >= 0 && rank >= bestRank)) continue;
    std::optional<std::string> text = DecodeFontName(
        name.platform_id, name.encoding_id, std::span<const uint8_t>(name.string, name.string_len));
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
  return units > 0 ? handles_->ascent() * pointSize_ / units : 0;
}

double Font::advanceOfCharacter(char32_t character) const {
  const FaceUse use(handles_->hold);
  const int32_t units = unitsPerEm();
  if (units <= 0) return 0;
  FT_UInt glyph = FT_Get_Char_Index(handles_->face, character);
  if (glyph == 0) glyph = glyphForCharacter(character).value_or(0);
  FT_Fixed advance = 0;
  if (glyph == 0 || FT_Get_Advance(handles_->face, glyph, FT_LOAD_NO_SCALE, &advance) != 0)
    return 0;
  return static_cast<double>(advance) * pointSize_ / units;
}

FontUnitMetrics Font::unitMetrics() const {
  const FaceUse use(handles_->hold);
  FT_Face face = handles_->face;
  FontUnitMetrics metrics;
  metrics.unitsPerEm = unitsPerEm();
  metrics.xMin = static_cast<int32_t>(face->bbox.xMin);
  metrics.yMin = static_cast<int32_t>(face->bbox.yMin);
  metrics.xMax = static_cast<int32_t>(face->bbox.xMax);
  metrics.yMax = static_cast<int32_t>(face->bbox.yMax);
  metrics.ascent = handles_->ascent();
  metrics.descent = handles_->descent();
  metrics.leading = handles_->lineGap();
  auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->version != 0xFFFF && os2->version >= 2) {
    metrics.capHeight = os2->sCapHeight;
    metrics.xHeight = os2->sxHeight;
  }
  auto *post = static_cast<TT_Postscript *>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  if (post != nullptr) metrics.italicAngle = post->italicAngle / 65536.0;
  return metrics;
}

std::string Font::glyphName(uint32_t glyph) const {
  const FaceUse use(handles_->hold);
  FT_Face face = handles_->face;
  if (!FT_HAS_GLYPH_NAMES(face) || glyph >= static_cast<uint64_t>(face->num_glyphs)) return {};
  char buffer[256] = {};
  if (FT_Get_Glyph_Name(face, glyph, buffer, sizeof buffer) != 0) return {};
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}

std::vector<uint16_t> Font::lowestCharacterPerGlyph() const {
  const FaceUse use(handles_->hold);
  FT_Face face = handles_->face;
  std::vector<uint16_t> lowest(static_cast<size_t>(std::max<FT_Long>(face->num_glyphs, 0)), 0);
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) return lowest;
  FT_UInt glyph = 0;
  // The map is walked in ascending character order, so the first character
  // seen for a glyph is its lowest.
  for (FT_ULong character = FT_Get_First_Char(face, &glyph); glyph != 0 && character <= 0xFFFF;
       character = FT_Get_Next_Char(face, character, &glyph)) {
    if (character == 0 || (character >= 0xD800 && character <= 0xDFFF)) continue;
    if (glyph < lowest.size() && lowest[glyph] == 0)
      lowest[glyph] = static_cast<uint16_t>(character);
  }
  return lowest;
}

std::vector<std::pair<uint32_t, uint32_t>> Font::characterGlyphs() const {
  const FaceUse use(handles_->hold);
  FT_Face face = handles_->face;
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) return pairs;
  FT_UInt glyph = 0;
  for (FT_ULong character = FT_Get_First_Char(face, &glyph); glyph != 0;
       character = FT_Get_Next_Char(face, character, &glyph)) {
    if (character > 0x10FFFF) break;
    pairs.emplace_back(static_cast<uint32_t>(character), glyph);
  }
  return pairs;
}

bool Font::drawGlyph(uint32_t glyph, double pixelsPerEm, double penX, double penY, bool antialias,
                     bool slant, GreyPixels &target) const {
  if (target.pixels == nullptr || !(pixelsPerEm > 0) || !std::isfinite(penX) ||
      !std::isfinite(penY)) {
    return false;
  }
  SharedFace &shared = *handles_->hold.shared;
  const std::lock_guard<std::recursive_mutex> guard(shared.lock);
  if (shared.rasterFace == nullptr) {
    shared.rasterFace = openAnotherFace(shared);
    if (shared.rasterFace == nullptr) return false;
  }
  FT_Face face = shared.rasterFace;
  if (glyph >= static_cast<uint64_t>(face->num_glyphs)) return false;
  if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(pixelsPerEm * 64)), 72, 72) !=
      0) {
    return false;
  }
  // The fractional part of the pen goes into the transformation; the whole
  // pixels place the bitmap.
  const double wholeX = std::floor(penX);
  const double wholeY = std::floor(penY);
  FT_Vector delta = {static_cast<FT_Pos>(std::lround((penX - wholeX) * 64)),
                     static_cast<FT_Pos>(std::lround((penY - wholeY) * 64))};
  FT_Matrix matrix = {0x10000, 0, 0, 0x10000};
  if (slant) matrix.xy = static_cast<FT_Fixed>(std::lround(std::tan(0.12217304763960307) * 65536));
  FT_Set_Transform(face, &matrix, &delta);
  const FT_Int32 flags = FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING |
                         (antialias ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
  FT_Error error = FT_Load_Glyph(face, glyph, flags);
  if (error == 0 && face->glyph->format != FT_GLYPH_FORMAT_BITMAP) {
    error = FT_Render_Glyph(face->glyph, antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO);
  }
  FT_Set_Transform(face, nullptr, nullptr);
  if (error != 0) return false;
  const FT_Bitmap &bitmap = face->glyph->bitmap;
  if (bitmap.buffer == nullptr || bitmap.rows == 0 || bitmap.width == 0) return true;
  const int64_t originX = static_cast<int64_t>(wholeX) + face->glyph->bitmap_left;
  // Row 0 is the top of the buffer; the pen's y counts from its bottom.
  const int64_t originY = target.height - static_cast<int64_t>(wholeY) - face->glyph->bitmap_top;
  const int64_t left = std::max<int64_t>({0, target.clipLeft});
  const int64_t right = std::min<int64_t>(target.width, target.clipRight);
  const int64_t top = std::max<int64_t>({0, target.clipTop});
  const int64_t bottom = std::min<int64_t>(target.height, target.clipBottom);
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const int64_t y = originY + row;
    if (y < top || y >= bottom) continue;
    const uint8_t *source = bitmap.buffer + static_cast<int64_t>(row) * bitmap.pitch;
    if (bitmap.pitch < 0)
      source = bitmap.buffer + (static_cast<int64_t>(bitmap.rows) - 1 - row) * -bitmap.pitch;
    uint8_t *line = target.pixels + y * target.bytesPerRow;
    for (unsigned column = 0; column < bitmap.width; ++column) {
      const int64_t x = originX + column;
      if (x < left || x >= right) continue;
      uint8_t coverage = 0;
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        coverage = (source[column >> 3] & (0x80 >> (column & 7))) != 0 ? 255 : 0;
      } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        coverage = source[column];
      } else {
        continue;
      }
      const uint8_t value = static_cast<uint8_t>(255 - coverage);
      if (value < line[x]) line[x] = value;
    }
  }
  return true;
}

}  // namespace ardix::platform
