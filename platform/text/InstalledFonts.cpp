#include "platform/text/InstalledFonts.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "platform/text/FontNameTable.h"
#include "platform/text/FontconfigPattern.h"
#include "platform/text/StoredFontAnswers.h"

namespace ardix::platform {
namespace {

// The properties a listing gives for each face: those of a descriptor.
FcObjectSet *descriptorObjects() {
  return FcObjectSetBuild(FC_FILE, FC_INDEX, FC_POSTSCRIPT_NAME, FC_FAMILY, FC_FAMILYLANG,
                          FC_FULLNAME, FC_FULLNAMELANG, FC_STYLE, FC_STYLELANG, FC_FONTFORMAT,
                          FC_OUTLINE, FC_WEIGHT, FC_SLANT, static_cast<char *>(nullptr));
}

// The installed faces that match the pattern's properties, as descriptors.
std::vector<FontDescriptor> listFonts(FcPattern *pattern) {
  FcObjectSet *objects = descriptorObjects();
  if (objects == nullptr) return {};
  FcFontSet *fonts = FcFontList(nullptr, pattern, objects);
  FcObjectSetDestroy(objects);
  return TakeDescriptorsFromFontSet(fonts);
}

// The installed faces that match the pattern's properties among the
// candidates, as descriptors.
std::vector<FontDescriptor> listFontsAmong(FcFontSet *candidates, FcPattern *pattern) {
  FcObjectSet *objects = descriptorObjects();
  if (objects == nullptr) return {};
  FcFontSet *fonts = FcFontSetList(nullptr, &candidates, 1, pattern, objects);
  FcObjectSetDestroy(objects);
  return TakeDescriptorsFromFontSet(fonts);
}

// A listing compares string properties without ASCII case and spaces, and
// folds the case of other characters too. The key of a value that is all
// ASCII: a hash of its letters in lower case, without spaces; values that
// list as the same have the same key (values with the same key may still
// differ). Nothing for other values.
std::optional<uint64_t> listingKey(const char *value) {
  uint64_t key = 0xcbf29ce484222325u;  // FNV-1a
  for (const char *c = value; *c != '\0'; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    if (byte >= 0x80) return std::nullopt;
    if (byte == ' ') continue;
    key = (key ^ (byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte)) * 0x100000001b3u;
  }
  return key;
}

// The installed faces of the current font configuration indexed by the keys
// of their PostScript names, files and families, so that a listing by one
// of them compares the few faces that can match instead of all installed
// ones: a document asks for each of its fonts and each member of their
// families. fontconfig still decides which candidates match and lists
// them as it lists all faces: ordered by a hash of each face's listed
// properties and, within one hash, as it was given them (dropping repeats).
// The candidates keep the order of the configuration's font sets and hold
// every face that can match, so the listing is the one over all faces.
class FontListIndex {
 public:
  // The faces whose property matches the value as a listing compares them
  // (see listFontsWith); nothing when the index cannot tell (a value that is
  // not all ASCII, another property, no configuration).
  std::optional<std::vector<FontDescriptor>> list(const char *object, const std::string &value) {
    const int slot = slotOf(object);
    const std::optional<uint64_t> key = listingKey(value.c_str());
    if (slot < 0 || !key) return std::nullopt;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!bringUpToDate()) return std::nullopt;
    const Slot &index = slots_[slot];
    static const std::vector<uint32_t> kNone;
    const auto found = index.byKey.find(*key);
    const std::vector<uint32_t> &keyed = found != index.byKey.end() ? found->second : kNone;
    FcFontSet *candidates = FcFontSetCreate();
    if (candidates == nullptr) return std::nullopt;
    // Both position lists ascend: merged, the candidates keep the faces'
    // order.
    size_t a = 0;
    size_t b = 0;
    while (a < keyed.size() || b < index.unkeyed.size()) {
      uint32_t position = 0;
      if (b == index.unkeyed.size() || (a < keyed.size() && keyed[a] < index.unkeyed[b])) {
        position = keyed[a++];
      } else {
        position = index.unkeyed[b++];
      }
      FcPattern *face = faces_[position];
      FcPatternReference(face);
      if (!FcFontSetAdd(candidates, face)) {
        FcPatternDestroy(face);
        FcFontSetDestroy(candidates);
        return std::nullopt;
      }
    }
    // No candidate: nothing matches, and a listing would still walk its
    // whole table of results.
    if (candidates->nfont == 0) {
      FcFontSetDestroy(candidates);
      return std::vector<FontDescriptor>();
    }
    FcPattern *pattern = FcPatternCreate();
    if (pattern == nullptr) {
      FcFontSetDestroy(candidates);
      return std::nullopt;
    }
    FcPatternAddString(pattern, object, reinterpret_cast<const FcChar8 *>(value.c_str()));
    std::vector<FontDescriptor> fonts = listFontsAmong(candidates, pattern);
    FcPatternDestroy(pattern);
    FcFontSetDestroy(candidates);
    return fonts;
  }

 private:
  static constexpr const char *kObjects[] = {FC_POSTSCRIPT_NAME, FC_FILE, FC_FAMILY};
  static constexpr int kSlotCount = 3;

  struct Slot {
    // Positions in faces_, ascending, of the faces with a value of the key.
    std::unordered_map<uint64_t, std::vector<uint32_t>> byKey;
    // Positions of the faces with a value that has no key: candidates for
    // every value.
    std::vector<uint32_t> unkeyed;
  };

  static int slotOf(const char *object) {
    for (int slot = 0; slot < kSlotCount; ++slot) {
      if (std::strcmp(object, kObjects[slot]) == 0) return slot;
    }
    return -1;
  }

  // Indexes the current configuration's faces when it is not the one
  // indexed; false when there is none.
  bool bringUpToDate() {
    // A listing notices fonts installed or removed since the last one (at
    // fontconfig's rescan interval) and makes a new configuration.
    FcInitBringUptoDate();
    FcConfig *current = FcConfigReference(nullptr);
    if (current == nullptr) return false;
    if (current == indexed_) {
      FcConfigDestroy(current);
      return true;
    }
    // The indexed configuration stays referenced while its faces are
    // indexed, so that they stay valid and another configuration made later
    // at its address is not taken for it.
    if (indexed_ != nullptr) FcConfigDestroy(indexed_);
    indexed_ = current;
    faces_.clear();
    for (Slot &slot : slots_) slot = Slot{};
    for (FcSetName set : {FcSetSystem, FcSetApplication}) {
      FcFontSet *fonts = FcConfigGetFonts(current, set);
      for (int index = 0; fonts != nullptr && index < fonts->nfont; ++index) {
        addFace(fonts->fonts[index]);
      }
    }
    return true;
  }

  void addFace(FcPattern *face) {
    const auto position = static_cast<uint32_t>(faces_.size());
    faces_.push_back(face);
    for (int slot = 0; slot < kSlotCount; ++slot) {
      Slot &index = slots_[slot];
      FcValue value;
      for (int number = 0; FcPatternGet(face, kObjects[slot], number, &value) == FcResultMatch;
           ++number) {
        std::optional<uint64_t> key;
        if (value.type == FcTypeString) key = listingKey(reinterpret_cast<const char *>(value.u.s));
        std::vector<uint32_t> &positions = key ? index.byKey[*key] : index.unkeyed;
        if (positions.empty() || positions.back() != position) positions.push_back(position);
      }
    }
  }

  std::mutex mutex_;
  // Referenced; kept for the life of the process, as fontconfig keeps its
  // own.
  FcConfig *indexed_ = nullptr;
  // The faces of the configuration's system set, then of its application
  // set.
  std::vector<FcPattern *> faces_;
  Slot slots_[kSlotCount];
};

// The installed faces whose string property (family, PostScript name, file)
// matches the value as fontconfig lists it (loosely: without case).
std::vector<FontDescriptor> listFontsWith(const char *object, const std::string &value) {
  static FontListIndex index;
  if (std::optional<std::vector<FontDescriptor>> listed = index.list(object, value)) {
    return std::move(*listed);
  }
  FcPattern *pattern = FcPatternCreate();
  if (pattern == nullptr) return {};
  FcPatternAddString(pattern, object, reinterpret_cast<const FcChar8 *>(value.c_str()));
  std::vector<FontDescriptor> fonts = listFonts(pattern);
  FcPatternDestroy(pattern);
  return fonts;
}

// True when the path lies inside the folder (a whole-component prefix).
bool isInside(const std::string &path, const std::string &folder) {
  if (folder.empty() || path.size() <= folder.size()) return false;
  return path.compare(0, folder.size(), folder) == 0 &&
         (folder.back() == '/' || path[folder.size()] == '/');
}

std::vector<std::string> userFolders() {
  std::vector<std::string> folders;
  for (const char *variable : {"XDG_DATA_HOME", "HOME"}) {
    const char *value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') folders.emplace_back(value);
  }
  return folders;
}

// Answers in the form the stored answers keep them: a count of
// descriptors, then each descriptor's fields.
void appendText(std::string *bytes, const std::string &text) {
  const auto size = static_cast<uint32_t>(text.size());
  bytes->append(reinterpret_cast<const char *>(&size), sizeof size);
  bytes->append(text);
}

template <typename Number>
void appendNumber(std::string *bytes, Number value) {
  bytes->append(reinterpret_cast<const char *>(&value), sizeof value);
}

std::string encodeDescriptors(const std::vector<FontDescriptor> &fonts) {
  std::string bytes;
  appendNumber(&bytes, static_cast<uint32_t>(fonts.size()));
  for (const FontDescriptor &font : fonts) {
    appendText(&bytes, font.path);
    appendNumber(&bytes, font.faceIndex);
    appendText(&bytes, font.postScriptName);
    appendText(&bytes, font.familyName);
    appendText(&bytes, font.displayName);
    appendText(&bytes, font.styleName);
    appendNumber(&bytes, static_cast<int32_t>(font.format));
    appendNumber(&bytes, font.weight);
    appendNumber(&bytes, static_cast<uint8_t>((font.bold ? 1 : 0) | (font.italic ? 2 : 0)));
  }
  return bytes;
}

std::string encodeDescriptors(const std::optional<FontDescriptor> &font) {
  return encodeDescriptors(font ? std::vector<FontDescriptor>{*font}
                                : std::vector<FontDescriptor>());
}

// Reads what encodeDescriptors wrote; false for anything else.
class AnswerReader {
 public:
  explicit AnswerReader(const std::string &bytes) : bytes_(bytes) {}
  template <typename Number>
  bool number(Number *value) {
    if (sizeof *value > bytes_.size() - at_) return false;
    std::memcpy(value, bytes_.data() + at_, sizeof *value);
    at_ += sizeof *value;
    return true;
  }
  bool text(std::string *value) {
    uint32_t size = 0;
    if (!number(&size) || size > bytes_.size() - at_) return false;
    value->assign(bytes_.data() + at_, size);
    at_ += size;
    return true;
  }
  bool atEnd() const { return at_ == bytes_.size(); }

 private:
  const std::string &bytes_;
  size_t at_ = 0;
};

bool decodeDescriptors(const std::string &bytes, std::vector<FontDescriptor> *fonts) {
  AnswerReader reader(bytes);
  uint32_t count = 0;
  if (!reader.number(&count) || count > bytes.size()) return false;
  fonts->clear();
  for (uint32_t index = 0; index < count; ++index) {
    FontDescriptor font;
    int32_t format = 0;
    uint8_t traits = 0;
    if (!reader.text(&font.path) || !reader.number(&font.faceIndex) ||
        !reader.text(&font.postScriptName) || !reader.text(&font.familyName) ||
        !reader.text(&font.displayName) || !reader.text(&font.styleName) ||
        !reader.number(&format) || !reader.number(&font.weight) || !reader.number(&traits) ||
        format < 0 || format > static_cast<int32_t>(FontFormat::bitmap))
      return false;
    font.format = static_cast<FontFormat>(format);
    font.bold = (traits & 1) != 0;
    font.italic = (traits & 2) != 0;
    fonts->push_back(std::move(font));
  }
  return reader.atEnd();
}

bool decodeDescriptors(const std::string &bytes, std::optional<FontDescriptor> *font) {
  std::vector<FontDescriptor> fonts;
  if (!decodeDescriptors(bytes, &fonts) || fonts.size() > 1) return false;
  *font = fonts.empty() ? std::nullopt : std::optional<FontDescriptor>(std::move(fonts.front()));
  return true;
}

// The answer stored by an earlier run when there is one; otherwise the one
// lookUp makes, which is stored for later runs. The kind letter keeps the
// questions of different lookups apart.
template <typename Answer, typename LookUp>
Answer storedAnswer(char kind, const std::string &question, LookUp lookUp) {
  StoredFontAnswers &store = StoredFontAnswers::shared();
  if (!store.enabled()) return lookUp();
  std::string key;
  key.reserve(question.size() + 1);
  key += kind;
  key += question;
  if (std::optional<std::string> stored = store.find(key)) {
    Answer answer;
    if (decodeDescriptors(*stored, &answer)) return answer;
  }
  Answer answer = lookUp();
  store.record(key, encodeDescriptors(answer));
  return answer;
}

// Answers of the font services by question, kept for as long as the font
// configuration they came from is the current one: the installed fonts do
// not change under a running conversion, and documents ask the same
// questions about each of their fonts many times. Questions come from
// documents, so the answers kept stay few.
template <typename Answer>
class KeptAnswers {
 public:
  template <typename LookUp>
  Answer answer(const std::string &question, LookUp lookUp) {
    // A listing notices fonts installed or removed since the last one (at
    // fontconfig's rescan interval) and makes a new configuration; a kept
    // answer must notice them as well.
    FcInitBringUptoDate();
    // The configuration answered for is referenced while it is kept, so
    // that another one made later at its address is not taken for it.
    FcConfig *current = FcConfigReference(nullptr);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (current != answeredBy_) {
        answers_.clear();
        if (answeredBy_ != nullptr) FcConfigDestroy(answeredBy_);
        answeredBy_ = current;
      } else if (current != nullptr) {
        FcConfigDestroy(current);
      }
      const auto known = answers_.find(question);
      if (known != answers_.end()) return known->second;
    }
    Answer answer = lookUp();
    std::lock_guard<std::mutex> lock(mutex_);
    if (current == answeredBy_) {
      if (answers_.size() >= kMostKeptAnswers) answers_.clear();
      answers_.emplace(question, answer);
    }
    return answer;
  }

 private:
  static constexpr size_t kMostKeptAnswers = 4096;
  std::mutex mutex_;
  // Referenced; kept for the life of the process, as fontconfig keeps its
  // own.
  FcConfig *answeredBy_ = nullptr;
  std::unordered_map<std::string, Answer> answers_;
};

std::optional<FontDescriptor> lookUpPostScriptName(const std::string &postScriptName);
std::vector<FontDescriptor> lookUpFamilyMembers(const std::string &familyName);
std::optional<FontDescriptor> lookUpSubstitute(const std::string &familyName, bool bold,
                                               bool italic);
std::optional<FontDescriptor> lookUpFaceForCharacter(const std::string &familyName, bool bold,
                                                     bool italic, char32_t character);

}  // namespace

std::optional<FontDescriptor> InstalledFontWithPostScriptName(const std::string &postScriptName) {
  if (postScriptName.empty()) return std::nullopt;
  return storedAnswer<std::optional<FontDescriptor>>('P', postScriptName, [&] {
    static KeptAnswers<std::optional<FontDescriptor>> kept;
    return kept.answer(postScriptName, [&] { return lookUpPostScriptName(postScriptName); });
  });
}

std::vector<FontDescriptor> InstalledFontFamilyMembers(const std::string &familyName) {
  if (familyName.empty()) return {};
  return storedAnswer<std::vector<FontDescriptor>>('F', familyName, [&] {
    static KeptAnswers<std::vector<FontDescriptor>> kept;
    return kept.answer(familyName, [&] { return lookUpFamilyMembers(familyName); });
  });
}

std::optional<FontDescriptor> InstalledFontForCharacter(const std::string &familyName, bool bold,
                                                        bool italic, char32_t character) {
  // As for a substitute, with the character's number after the traits.
  std::string question = familyName;
  question += '\0';
  question += bold ? 'b' : '-';
  question += italic ? 'i' : '-';
  question += std::to_string(static_cast<uint32_t>(character));
  return storedAnswer<std::optional<FontDescriptor>>(
      'C', question, [&] { return lookUpFaceForCharacter(familyName, bold, italic, character); });
}

std::optional<FontDescriptor> SubstituteFontForFamily(const std::string &familyName, bool bold,
                                                      bool italic) {
  // The traits ride on the question after a byte no family name holds.
  std::string question = familyName;
  question += '\0';
  question += bold ? 'b' : '-';
  question += italic ? 'i' : '-';
  return storedAnswer<std::optional<FontDescriptor>>('S', question, [&] {
    static KeptAnswers<std::optional<FontDescriptor>> kept;
    return kept.answer(question, [&] { return lookUpSubstitute(familyName, bold, italic); });
  });
}

namespace {

std::optional<FontDescriptor> lookUpPostScriptName(const std::string &postScriptName) {
  std::vector<FontDescriptor> fonts = listFontsWith(FC_POSTSCRIPT_NAME, postScriptName);
  // The listing compares names loosely; only the exact name counts.
  for (FontDescriptor &font : fonts) {
    if (font.postScriptName == postScriptName) return std::move(font);
  }
  return std::nullopt;
}

std::vector<FontDescriptor> lookUpFamilyMembers(const std::string &familyName) {
  std::vector<FontDescriptor> members = listFontsWith(FC_FAMILY, familyName);
  // Lighter faces first, upright before italic; then by style name so the
  // order does not depend on the cache.
  std::sort(members.begin(), members.end(), [](const FontDescriptor &a, const FontDescriptor &b) {
    return std::tie(a.weight, a.italic, a.styleName, a.postScriptName) <
           std::tie(b.weight, b.italic, b.styleName, b.postScriptName);
  });
  return members;
}

std::optional<FontDescriptor> lookUpFaceForCharacter(const std::string &familyName, bool bold,
                                                     bool italic, char32_t character) {
  FcPattern *pattern = FcPatternCreate();
  if (pattern == nullptr) return std::nullopt;
  const std::string family = familyName.empty() ? "sans-serif" : familyName;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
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

std::optional<FontDescriptor> lookUpSubstitute(const std::string &familyName, bool bold,
                                               bool italic) {
  FcPattern *pattern = FcPatternCreate();
  if (pattern == nullptr) return std::nullopt;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(familyName.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern *match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return std::nullopt;
  FontDescriptor descriptor;
  bool found = DescriptorFromPattern(match, &descriptor);
  FcPatternDestroy(match);
  if (!found) return std::nullopt;
  return descriptor;
}

}  // namespace

std::vector<FontDescriptor> InstalledFacesOfFile(const std::string &path) {
  if (path.empty()) return {};
  return storedAnswer<std::vector<FontDescriptor>>('I', path, [&] {
    static KeptAnswers<std::vector<FontDescriptor>> kept;
    return kept.answer(path, [&] {
      std::vector<FontDescriptor> faces = listFontsWith(FC_FILE, path);
      // The listing compares file names without case; only this file counts.
      std::erase_if(faces, [&](const FontDescriptor &face) { return face.path != path; });
      // Face number in the low 16 bits, named instance above: a scan lists
      // each face with its instances before the next face.
      std::sort(faces.begin(), faces.end(), [](const FontDescriptor &a, const FontDescriptor &b) {
        return std::make_pair(a.faceIndex & 0xFFFF, a.faceIndex >> 16) <
               std::make_pair(b.faceIndex & 0xFFFF, b.faceIndex >> 16);
      });
      return faces;
    });
  });
}

std::optional<FontDescriptor> InstalledFontWithFamily(const std::string &familyName, bool bold,
                                                      bool italic) {
  std::optional<FontDescriptor> best;
  int32_t wantedWeight = bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
  for (FontDescriptor &member : InstalledFontFamilyMembers(familyName)) {
    if (member.bold != bold || member.italic != italic) continue;
    if (!best || std::abs(member.weight - wantedWeight) < std::abs(best->weight - wantedWeight)) {
      best = std::move(member);
    }
  }
  return best;
}

std::optional<FontDescriptor> DefaultSansFont(bool bold, bool italic) {
  return SubstituteFontForFamily("sans-serif", bold, italic);
}

namespace {

bool equalIgnoringCase(const std::string &a, const std::string &b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool isGenericFamily(const std::string &family) {
  for (const char *generic :
       {"sans-serif", "serif", "monospace", "cursive", "fantasy", "system-ui", "emoji", "math"}) {
    if (equalIgnoringCase(family, generic)) return true;
  }
  return false;
}

// Splits trailing style words off a name: "Helvetica BoldOblique" is the
// family "Helvetica", bold and italic.
std::string familyAndStyle(const std::string &name, bool *bold, bool *italic) {
  *bold = false;
  *italic = false;
  std::string family = name;
  while (true) {
    const size_t space = family.rfind(' ');
    if (space == std::string::npos || space == 0) break;
    std::string word = family.substr(space + 1);
    for (char &c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool known = true;
    if (word == "bold" || word == "black" || word == "heavy" || word == "semibold" ||
        word == "demi") {
      *bold = true;
    } else if (word == "italic" || word == "oblique" || word == "it") {
      *italic = true;
    } else if (word == "bolditalic" || word == "boldoblique" || word == "boldit") {
      *bold = true;
      *italic = true;
    } else if (word != "regular" && word != "roman" && word != "book" && word != "normal" &&
               word != "medium" && word != "plain") {
      known = false;
    }
    if (!known) break;
    family.erase(space);
  }
  return family;
}

}  // namespace

namespace {

std::optional<FontDescriptor> lookUpFontForName(const std::string &name);

}  // namespace

std::optional<FontDescriptor> InstalledFontForName(const std::string &name) {
  if (name.empty()) return std::nullopt;
  // A name costs up to four font lists.
  return storedAnswer<std::optional<FontDescriptor>>('N', name, [&] {
    static KeptAnswers<std::optional<FontDescriptor>> kept;
    return kept.answer(name, [&] { return lookUpFontForName(name); });
  });
}

namespace {

std::optional<FontDescriptor> lookUpFontForName(const std::string &name) {
  if (auto exact = InstalledFontWithPostScriptName(name)) return exact;
  bool bold = false;
  bool italic = false;
  const std::string family = familyAndStyle(name, &bold, &italic);
  FcPattern *pattern = FcPatternCreate();
  if (pattern == nullptr) return std::nullopt;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  // The configuration puts the family's metric-compatible aliases right
  // behind it, bound as strongly as the family itself; preferred fonts and
  // generic families follow with weak bindings and do not count.
  std::vector<std::string> accepted;
  FcValue value;
  FcValueBinding binding = FcValueBindingWeak;
  for (int i = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch;
       ++i) {
    if (value.type != FcTypeString || binding == FcValueBindingWeak) break;
    std::string candidate = reinterpret_cast<const char *>(value.u.s);
    if (i > 0 && isGenericFamily(candidate)) break;
    accepted.push_back(std::move(candidate));
  }
  FcPatternDestroy(pattern);
  for (const std::string &candidate : accepted) {
    std::vector<FontDescriptor> members = InstalledFontFamilyMembers(candidate);
    if (members.empty()) continue;
    if (auto face = InstalledFontWithFamily(candidate, bold, italic)) return face;
    if (auto face = InstalledFontWithFamily(candidate, bold, false)) return face;
    if (auto face = InstalledFontWithFamily(candidate, false, false)) return face;
    return members.front();
  }
  return std::nullopt;
}

}  // namespace

namespace {

FontFolderPaths configuredFontFolders() {
  FontFolderPaths folders;
  FcStrList *list = FcConfigGetFontDirs(nullptr);
  if (list == nullptr) return folders;
  std::vector<std::string> homes = userFolders();
  std::vector<std::string> seen;
  while (FcChar8 *entry = FcStrListNext(list)) {
    std::string folder = reinterpret_cast<const char *>(entry);
    // The configured folders come first; the folders found inside them
    // while scanning follow and are not locations of their own.
    bool below = std::any_of(seen.begin(), seen.end(),
                             [&](const std::string &top) { return isInside(folder, top); });
    seen.push_back(folder);
    if (below) continue;
    bool inHome = std::any_of(homes.begin(), homes.end(),
                              [&](const std::string &home) { return isInside(folder, home); });
    if (inHome) {
      if (!folders.user) folders.user = folder;
    } else if (isInside(folder, "/usr/local")) {
      if (!folders.local) folders.local = folder;
    } else if (!folders.system) {
      folders.system = folder;
    }
  }
  FcStrListDone(list);
  return folders;
}

}  // namespace

FontFolderPaths ConfiguredFontFolders() {
  // Stored as three descriptors whose paths are the folders, empty for a
  // folder the configuration does not name.
  auto asDescriptors = [](const FontFolderPaths &folders) {
    std::vector<FontDescriptor> descriptors(3);
    descriptors[0].path = folders.user.value_or("");
    descriptors[1].path = folders.local.value_or("");
    descriptors[2].path = folders.system.value_or("");
    return descriptors;
  };
  const std::vector<FontDescriptor> stored = storedAnswer<std::vector<FontDescriptor>>(
      'D', "", [&] { return asDescriptors(configuredFontFolders()); });
  FontFolderPaths folders;
  if (stored.size() != 3) return configuredFontFolders();
  auto folderOf = [](const FontDescriptor &descriptor) {
    return descriptor.path.empty() ? std::nullopt : std::optional<std::string>(descriptor.path);
  };
  folders.user = folderOf(stored[0]);
  folders.local = folderOf(stored[1]);
  folders.system = folderOf(stored[2]);
  return folders;
}

namespace {

using TableNames = std::vector<std::optional<std::string>>;

std::optional<TableNames> readTableNames(const std::string &path, int64_t faceIndex,
                                         std::span<const FontNameID> ids) {
  std::optional<FontNameTable> table = FontNameTable::Read(path, faceIndex);
  if (!table) return std::nullopt;
  TableNames names;
  names.reserve(ids.size());
  for (FontNameID id : ids) names.push_back(table->name(id));
  return names;
}

// Each name as a byte (1 when there is one) and, when there is, its text.
std::string encodeTableNames(const TableNames &names) {
  std::string bytes;
  for (const std::optional<std::string> &name : names) {
    appendNumber(&bytes, static_cast<uint8_t>(name ? 1 : 0));
    if (name) appendText(&bytes, *name);
  }
  return bytes;
}

bool decodeTableNames(const std::string &bytes, size_t count, TableNames *names) {
  AnswerReader reader(bytes);
  names->assign(count, std::nullopt);
  for (std::optional<std::string> &name : *names) {
    uint8_t present = 0;
    if (!reader.number(&present) || present > 1) return false;
    if (present == 0) continue;
    name.emplace();
    if (!reader.text(&*name)) return false;
  }
  return reader.atEnd();
}

}  // namespace

std::optional<std::vector<std::optional<std::string>>> FontTableNames(
    const std::string &path, int64_t faceIndex, std::span<const FontNameID> ids) {
  if (!StoredFontAnswers::shared().enabled() || path.empty()) {
    return readTableNames(path, faceIndex, ids);
  }
  return FontTableNames(path, faceIndex, ids, LookAtItem(path));
}

std::optional<std::vector<std::optional<std::string>>> FontTableNames(
    const std::string &path, int64_t faceIndex, std::span<const FontNameID> ids,
    const ItemLook &look) {
  StoredFontAnswers &store = StoredFontAnswers::shared();
  if (!store.enabled() || path.empty() || !look.regularFileIdentity) {
    return readTableNames(path, faceIndex, ids);
  }
  const ItemLook::Identity &identity = *look.regularFileIdentity;
  // The question names the file as it is now, so that an answer about the
  // file before a change is never taken for one about it after.
  std::string key(1, 'T');
  appendText(&key, path);
  appendNumber(&key, faceIndex);
  appendNumber(&key, identity.device);
  appendNumber(&key, identity.fileNumber);
  appendNumber(&key, identity.size);
  appendNumber(&key, identity.modificationSeconds);
  appendNumber(&key, identity.modificationNanoseconds);
  for (FontNameID id : ids) appendNumber(&key, static_cast<int32_t>(id));
  if (std::optional<std::string> stored = store.find(key)) {
    TableNames names;
    if (decodeTableNames(*stored, ids.size(), &names)) return names;
  }
  std::optional<TableNames> names = readTableNames(path, faceIndex, ids);
  // A table that cannot be read so sends the caller to the font itself,
  // which costs more than this read: nothing is kept for it.
  if (names) store.record(key, encodeTableNames(*names));
  return names;
}

void KeepInstalledFontAnswersIn(const std::string &file) {
  StoredFontAnswers::shared().useFile(file);
}

std::optional<std::string> DefaultInstalledFontAnswersFile() {
  std::string root;
  if (const char *cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/') {
    root = cache;
  } else if (const char *home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    root = std::string(home) + "/.cache";
  } else {
    return std::nullopt;
  }
  return root + "/ardix/installed-fonts";
}

}  // namespace ardix::platform
