// The font list and font-name table of a project, and the model's font
// families made from them.

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/fonts_colours/fonts/VKFontStyleNames.h"
#include "engine/fonts_colours/fonts/VKStyleFonts.h"
#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/attributes/VKCharAttribs.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkFontReader.h"
#include "engine/readers/quark/QuarkPassRules.h"
#include "engine/readers/quark/QuarkRecordCursor.h"
#include "engine/readers/quark/QuarkStyleRecords.h"
#include "engine/readers/quark/VKQuarkRecordLayout.h"
#include "engine/readers/quark/VKQuarkText.h"

namespace vkReader {

namespace {

// The longest font name the lists hold.
constexpr int64_t kMaxFontNameLength = 64;

// A missing string and one of length 0 count alike, so callers need no null check of their own.
bool isEmpty(const VKString *text) { return text == nullptr || text->length() == 0; }

bool hasExtensionPrefix(const VKString *text) {
  if (text == nullptr) return false;
  return VKHasPrefix(text->cString(), "AXt", true) || VKHasPrefix(text->cString(), "KXt", true);
}

// "Unknown" in the interface language, then "_1", "_2" ... from the second.
VKRef<VKString> unknownName(int32_t *counter) {
  char word[kVKCStringBufferSize];
  VKLocalizedCString(&kVKLocalizedUnknown, word);
  std::string name = word;
  if (*counter > 0) name += "_" + std::to_string(*counter);
  // The counter moves on every call: the first font without a name becomes plain "Unknown", the
  // second "Unknown_1".
  ++*counter;
  return VKRef<VKString>::adopt(new VKString(name.c_str()));
}

// Zero bytes count as ASCII, so an empty name takes the as-stored path and stays empty until a
// placeholder replaces it.
bool isAscii(const uint8_t *bytes, int64_t count) {
  for (int64_t index = 0; index < count; ++index) {
    if (bytes[index] >= 0x80) return false;
  }
  return true;
}

// The document's families by name, the first of each name: a damaged font
// list may name thousands of fonts, each looked up once.
std::unordered_map<std::string, VKFontFamily *> familiesByName(VKBinaryDict *families) {
  // The map borrows its pointers; the dictionary stays the owner. `emplace` leaves an existing key
  // alone, which is what makes the first family of a name win.
  std::unordered_map<std::string, VKFontFamily *> byName;
  for (int64_t index = 0; index < families->count(); ++index) {
    auto *family = static_cast<VKFontFamily *>(families->objectAtIndex(index));
    if (family != nullptr && family->record.Name)
      byName.emplace(family->record.Name.get()->cString(), family);
  }
  return byName;
}

// Compares PostScript names exactly. A family without a font array simply has no styles.
bool familyHasStyle(VKFontFamily *family, const VKString *postScriptName) {
  VKArray *fonts = family->record.fonts.get();
  for (int64_t index = 0; fonts != nullptr && index < fonts->count(); ++index) {
    auto *style = static_cast<VKFontStyle *>(fonts->objectAtIndex(index));
    if (style->record.PostScriptName &&
        style->record.PostScriptName.get()->isEqualToString(postScriptName)) {
      return true;
    }
  }
  return false;
}

// The family part of a font name: as the font services split it, without
// the "MT" that Monotype PostScript names carry after the family ("ArialMT"
// is of the family "Arial", as the style words "BoldMT" and "ItalicMT" are
// plain bold and italic).
std::string familyOfFontName(const VKString *fontName) {
  VKFontNameParts parts;
  VKSplitFontName(fontName, nullptr, &parts);
  std::string family = parts.familyPart;
  // Requiring more than three characters keeps a name that is nothing but " MT" from becoming
  // empty. "Arial MT" becomes "Arial".
  if (family.size() > 3 && family.compare(family.size() - 3, 3, " MT") == 0)
    family.resize(family.size() - 3);
  return family;
}

VKRef<VKString> text(const std::string &value) {
  return VKRef<VKString>::adopt(new VKString(value.c_str()));
}

}  // namespace

// Reads one data record from the manager's current position, so the caller must have started the
// chain. The record is a 16-bit count followed by entries of id, display name and font name, whose
// layout depends on the format version. An entry that is cut short ends the loop, and the fonts
// before it are kept.
void QuarkFontReader::readFontList() {
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  VKData *raw = nullptr;
  manager->readDataRecord(&raw);
  // Taking ownership at once releases the record on every early return below.
  auto record = VKRef<VKData>::adopt(raw);
  if (!record || record.get()->length() == 0) return;
  QuarkRecordCursor cursor(record.get()->bytes(), record.get()->length(),
                           static_cast<uint16_t>(manager->byteOrder));
  uint16_t countWord = 0;
  if (!cursor.read16(&countWord)) return;
  // The count is signed: 0xFFFF is -1, which gives an empty list instead of 65535 attempts.
  const int32_t count = static_cast<int16_t>(countWord);
  fontList_ = VKRef<VKBinaryDict>::adopt(new VKBinaryDict(count > 0 ? count : 0, 64));

  const int32_t version = manager->formatVersion;
  const bool little = manager->byteOrder == kVKQuarkLittleEndian;
  const uint32_t scriptEncoding = static_cast<uint32_t>(manager->defaultScriptCode);
  // Display names and font names are numbered separately. If the first font lacks only its display
  // name and the second lacks both, the second is shown as "Unknown_1" but has the font name
  // "Unknown".
  int32_t unknownFirst = 0;
  int32_t unknownSecond = 0;
  // Names from 1024 on are taken as stored when they are ASCII; other bytes
  // are decoded as the document's text, since taken as they stand they
  // would be read as UTF-8, which they are not. Older names are text of the
  // document's Mac script.
  auto nameFromBytes = [&](const uint8_t *bytes, int64_t n) {
    if (version >= 1024 && isAscii(bytes, n)) {
      return VKRef<VKString>::adopt(new VKString(reinterpret_cast<const char *>(bytes), n));
    }
    return VKRef<VKString>::adopt(VKQuarkTextToString(context_.fileManager(), &context_.document,
                                                      bytes, n,
                                                      version >= 1024 ? 0 : scriptEncoding));
  };

  for (int32_t entry = 0; entry < count; ++entry) {
    uint16_t id = 0;
    if (!cursor.read16(&id)) break;
    auto font = VKRef<VKQuarkFontData>::adopt(new VKQuarkFontData());
    // An id of 0 cannot identify a font, so such an entry gets a fresh object id, which also
    // becomes its key in the list.
    int32_t fontId = id != 0 ? id : VKNextObjectID(context_.model());
    // Both ids start out equal. buildFontFamilies later replaces familyId with the id of the
    // model's family, while fileFontId keeps the number that text records refer to.
    font.get()->familyId = font.get()->fileFontId = fontId;

    if (version >= 2048) {
      uint8_t script = 0;
      uint32_t length = 0;
      if (!cursor.skip(8) || !cursor.read8(&script) || !cursor.skip(1) || !cursor.read32(&length))
        break;
      // The limit is tested before anything is allocated, so a damaged length such as 0xFFFFFFFF
      // ends the list instead of asking for gigabytes. At most 64 units, or 128 bytes, are copied.
      if (length > kMaxFontNameLength) break;
      const int64_t units = static_cast<int64_t>(length);
      if (!cursor.has(units * 2)) break;
      // The units are copied out before their byte order is changed. That leaves the record as
      // stored, and the copy works at any alignment.
      std::vector<uint16_t> stored(static_cast<size_t>(units));
      std::memcpy(stored.data(), cursor.current(), stored.size() * 2);
      VKSwap16Array(stored.data(), static_cast<int32_t>(units), little ? 0 : 1);
      const std::u16string name(stored.begin(), stored.end());
      cursor.skip(units * 2);
      font.get()->scriptCode = script;
      font.get()->displayName = VKRef<VKString>::adopt(new VKString(name.data(), units));
    } else {
      // Versions 1024 to 2047 store a script byte and one more byte before the names. Older
      // entries have neither, so their script code keeps its initial value.
      if (version >= 1024) {
        uint8_t script = 0;
        if (!cursor.read8(&script) || !cursor.skip(1)) break;
        font.get()->scriptCode = script;
      }
      const uint8_t *bytes = nullptr;
      int64_t n = 0;
      if (!cursor.readNameField(&bytes, &n) || (!little && n > kMaxFontNameLength)) break;
      font.get()->displayName = nameFromBytes(bytes, n);
    }
    const uint8_t *bytes = nullptr;
    int64_t n = 0;
    if (!cursor.readNameField(&bytes, &n) || (!little && n > kMaxFontNameLength)) break;
    font.get()->fontName = nameFromBytes(bytes, n);

    // These are ids from the font list, taken before any family exists. storeCharacterFont puts
    // them in place of font numbers 20 and 21, and mapFontIndex then leads on to the family.
    if (font.get()->fontName.get()->isEqualToCString("Helvetica")) {
      helveticaFontId_ = font.get()->familyId;
    } else if (font.get()->fontName.get()->isEqualToCString("Times")) {
      timesFontId_ = font.get()->familyId;
    }
    if (isEmpty(font.get()->displayName.get()))
      font.get()->displayName = unknownName(&unknownFirst);
    if (isEmpty(font.get()->fontName.get())) font.get()->fontName = unknownName(&unknownSecond);
    // One font with such a prefix in either name is enough to set the flag for the whole document.
    if (hasExtensionPrefix(font.get()->fontName.get()) ||
        hasExtensionPrefix(font.get()->displayName.get())) {
      manager->documentSettings.readerFlags |= kQuarkExtensionFontNames;
    }
    // The key is the id as it is now. It stays the same when familyId is changed later, so lookups
    // by file id keep working.
    fontList_.get()->setObjectForKey(font.get(), font.get()->familyId, 0, 0);
  }
}

// Adds the names of the bold, italic and bold italic fonts to fonts already listed, so
// readFontList must have run. Entries for ids that are not in the list are read past and dropped.
void QuarkFontReader::readFontNameTable() {
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  VKData *raw = nullptr;
  manager->readDataRecord(&raw);
  auto record = VKRef<VKData>::adopt(raw);
  // The entries begin after 12 leading bytes, so a record of 12 bytes or fewer has none.
  if (!record || record.get()->length() <= 12) return;
  QuarkRecordCursor cursor(record.get()->bytes(), record.get()->length(),
                           static_cast<uint16_t>(manager->byteOrder));
  cursor.skip(12);
  while (cursor.remaining() > 0) {
    VKQuarkFontData::NameTable entry;
    uint16_t id = 0;
    uint32_t number = 0;
    // The fixed part is 14 bytes: id 2, number 4, skipped 4 and kept 4. Three name fields of
    // varying length follow, so one unreadable field makes the start of the next entry unknown.
    if (!cursor.read16(&id) || !cursor.read32(&number) || !cursor.skip(4) || !cursor.has(4)) break;
    std::memcpy(entry.bytes, cursor.current(), 4);
    cursor.skip(4);
    entry.fileFontId = id;
    entry.fontNumber = static_cast<int32_t>(number);
    // The order of this array is the order of the names in the record.
    VKRef<VKString> *names[3] = {&entry.boldName, &entry.italicName, &entry.boldItalicName};
    bool complete = true;
    for (VKRef<VKString> *name : names) {
      const uint8_t *bytes = nullptr;
      int64_t n = 0;
      if (!cursor.readNameField(&bytes, &n)) {
        complete = false;
        break;
      }
      // An empty name leaves the reference null, and the later steps read null as "the font has no
      // such style".
      if (n > 0)
        *name = VKRef<VKString>::adopt(new VKString(reinterpret_cast<const char *>(bytes), n));
    }
    // The entry is attached only once all three names have been read, so a cut-off entry never
    // leaves a font with half a table.
    if (!complete) break;
    auto *font =
        fontList_ ? static_cast<VKQuarkFontData *>(fontList_.get()->objectForKey(id)) : nullptr;
    entry.scriptCode = font != nullptr ? font->scriptCode : manager->defaultScriptCode;
    if (font != nullptr) font->nameTable = entry;
  }
}

// Turns the font list into model families and points each listed font at its family. It has to run
// after both read methods and before character fonts are mapped; until then mapFontIndex still
// returns file ids. Fonts whose names share a family part end up in one family.
void QuarkFontReader::buildFontFamilies() {
  // Created before the check for a font list, so the model has a dictionary even when the project
  // listed no fonts.
  if (context_.model()->fontFamilies == nullptr)
    context_.model()->fontFamilies = new VKBinaryDict(64, 64);
  if (!fontList_) return;
  VKBinaryDict *families = context_.model()->fontFamilies;
  std::unordered_map<std::string, VKFontFamily *> byName = familiesByName(families);
  for (int64_t index = 0; index < fontList_.get()->count(); ++index) {
    auto *font = static_cast<VKQuarkFontData *>(fontList_.get()->objectAtIndex(index));
    if (font == nullptr || isEmpty(font->fontName.get())) continue;
    const std::string familyName = familyOfFontName(font->fontName.get());
    // This is a reference to the map's own slot, null for a new name. Assigning a created family
    // below also registers it for the fonts that follow.
    VKFontFamily *&family = byName[familyName];
    if (family == nullptr) {
      auto created = VKRef<VKFontFamily>::adopt(new VKFontFamily());
      family = created.get();
      // The new id is also the key in the dictionary. Text stores it as its applied font, and
      // resolveFontStyle finds the family by it.
      family->record.Self = family->record.secondID = VKNextObjectID(context_.model());
      family->record.writingScript = font->scriptCode;
      family->record.Name = text(familyName);
      family->record.strings[0] = text(familyName);
      // `created` gives up its reference at the end of this block; from then on the dictionary
      // keeps the family alive while the raw pointer is still in use.
      families->setObjectForKey(family, family->record.Self, 0, 0);
    }
    font->familyId = family->record.Self;

    const VKQuarkFontData::NameTable &names = font->nameTable;
    struct Candidate {
      VKString *name;
      int styleClass;
    } candidates[4] = {
        {font->fontName.get(), 0}, {names.boldName.get(), 1}, {names.italicName.get(), 2}, {}};
    if (names.boldItalicName) {
      candidates[3] = {names.boldItalicName.get(), 3};
    } else if (names.italicName) {
      candidates[3] = {names.italicName.get(), 2};
    } else {
      candidates[3] = {names.boldName.get(), 3};
    }
    for (const Candidate &candidate : candidates) {
      // A PostScript name is added to a family once, with the class of the first candidate that
      // carried it. This covers names repeated between list entries as well as within one.
      if (candidate.name == nullptr || familyHasStyle(family, candidate.name)) continue;
      VKFontNameParts styleParts;
      VKSplitFontName(candidate.name, family->record.Name.get(), &styleParts);
      // A bare "MT" is part of the plain font's name and not a style, so it counts as no style at
      // all.
      if (styleParts.stylePart == "MT") styleParts.stylePart.clear();
      // The style is appended only when there is one: "Arial" with the style "Bold" gives "Arial
      // Bold", and without a style the full name is just "Arial".
      std::string fullName = familyName;
      if (!styleParts.stylePart.empty()) fullName += " " + styleParts.stylePart;
      auto style = VKRef<VKFontStyle>::adopt(new VKFontStyle());
      VKFontStyleRec &rec = style.get()->record;
      rec.PostScriptName = VKRef<VKString>::adopt(new VKString(candidate.name));
      rec.FontFamily = text(familyName);
      rec.Name = text(fullName);
      rec.FullName = text(fullName);
      rec.FullNameNative = text(fullName);
      rec.FontStyleName = text(styleParts.stylePart);
      rec.FontStyleNameNative = text(styleParts.stylePart);
      // The class alone: the model's families keep no style-flag word of
      // their own to add to it.
      rec.flags = static_cast<uint32_t>(candidate.styleClass);
      VKFontFamilyAddFont(family, style.get());
    }
  }
  // Runs once, after the last family is complete, because it works on the whole model.
  VKResolveStyleFonts(context_.model());
}

// Records the font of a run of text in two forms: the file's id in the extras and the model's
// family id in the attributes. Both pointers must be valid.
void QuarkFontReader::storeCharacterFont(int32_t font, uint16_t typeStyle,
                                         VKCharAttribs *attributes,
                                         QuarkCharacterExtras *extras) const {
  // The replacement happens only if the list named the font. With Times listed under id 5, font 20
  // becomes 5 and is then mapped like any other listed font.
  if (font == 20 && timesFontId_ != 0) font = timesFontId_;
  if (font == 21 && helveticaFontId_ != 0) font = helveticaFontId_;
  // The file id is kept because resolveFontStyle compares it with fileFontId; the mapped family id
  // would not match there.
  extras->quarkFontIndex = font;
  attributes->appliedFont = mapFontIndex(font);
  extras->typeStyle = typeStyle;
}

// An id that is not in the list comes back unchanged, and so does every id when no list was read.
// A listed font gives its familyId, which is the model's id once buildFontFamilies has run.
int32_t QuarkFontReader::mapFontIndex(int32_t fileFontId) const {
  if (!fontList_) return fileFontId;
  auto *font = static_cast<VKQuarkFontData *>(fontList_.get()->objectForKey(fileFontId));
  return font != nullptr && font->fileFontId == fileFontId ? font->familyId : fileFontId;
}

int32_t QuarkFontReader::fontScriptCode(int32_t fileFontId) const {
  if (!fontList_) return fileFontId;
  auto *font = static_cast<VKQuarkFontData *>(fontList_.get()->objectForKey(fileFontId));
  if (font != nullptr && font->fileFontId == fileFontId) return font->scriptCode;
  // A font that is not in the list is taken to use the document's default script, or 0 when there
  // is no file manager.
  return context_.fileManager() != nullptr ? context_.fileManager()->defaultScriptCode : 0;
}

// Chooses the style name for text whose font storeCharacterFont has set. The applied font leads to
// the family, the file's font id to the list entry, the entry and class to a PostScript name, and
// that name to the family's style. When a step finds nothing, a name is chosen by class instead.
// The families must have been built before.
void QuarkFontReader::resolveFontStyle(VKCharAttribs *attributes, QuarkCharacterExtras *extras) {
  if (attributes == nullptr || extras == nullptr) return;
  // The class is the bold (0x1) and italic (0x2) bits alone: the bits above
  // them are underline and outline, which must not turn bold or italic text
  // regular.
  const int styleClass = static_cast<int>(extras->typeStyle & 0x3);
  auto *family = context_.model()->fontFamilies != nullptr
                     ? static_cast<VKFontFamily *>(
                           context_.model()->fontFamilies->objectForKey(attributes->appliedFont))
                     : nullptr;
  VKArray *styles = family != nullptr ? family->record.fonts.get() : nullptr;
  // The model's families keep no style-flag word of their own.
  const uint32_t familyFlags = 0;

  bool fallback = family == nullptr || styles == nullptr;
  if (family != nullptr && styles == nullptr) extras->typeStyle |= familyFlags;
  if (!fallback) {
    VKQuarkFontData *entry = nullptr;
    // Looks for the entry by file id, since several listed fonts can share one family and the
    // family alone would not tell them apart.
    for (int64_t index = 0; fontList_ && index < fontList_.get()->count(); ++index) {
      auto *font = static_cast<VKQuarkFontData *>(fontList_.get()->objectAtIndex(index));
      if (font != nullptr && font->fileFontId == extras->quarkFontIndex) {
        entry = font;
        break;
      }
    }
    const VKString *wanted = nullptr;
    if (entry != nullptr) {
      const VKQuarkFontData::NameTable &names = entry->nameTable;
      switch (styleClass) {
        case 0:
          wanted = entry->fontName.get();
          break;
        case 1:
          wanted = names.boldName.get();
          break;
        case 2:
          wanted = names.italicName.get();
          break;
        default:
          // Class 3 prefers the bold italic name, then the italic, then the bold, so text with
          // both bits still gets a styled font if the table names one.
          wanted = names.boldItalicName ? names.boldItalicName.get()
                   : names.italicName   ? names.italicName.get()
                                        : names.boldName.get();
          break;
      }
      // Bold or italic text whose font names no such style goes to the choice by class. Without
      // this, the single-style rule below could take the regular font for it.
      if (wanted == nullptr && styleClass != 0) fallback = true;
    }
    if (!fallback) {
      VKFontStyle *taken = nullptr;
      for (int64_t index = 0; wanted != nullptr && index < styles->count(); ++index) {
        auto *style = static_cast<VKFontStyle *>(styles->objectAtIndex(index));
        if (style->record.PostScriptName &&
            style->record.PostScriptName.get()->isEqualToString(wanted)) {
          taken = style;
          break;
        }
      }
      // A family with a single style leaves no choice, so that style is taken even if its
      // PostScript name differs or the font had no list entry.
      if (taken == nullptr && styles->count() == 1)
        taken = static_cast<VKFontStyle *>(styles->objectAtIndex(0));
      if (taken != nullptr) {
        const VKString *name = taken->record.FontStyleName.get();
        attributes->fontStyleName =
            VKRef<VKString>::adopt(name != nullptr ? new VKString(name) : new VKString(""));
        // The class of the style is added to the text's own bits. Plain text that gets a family's
        // only style, a bold one with flags 1, is marked bold from here on.
        extras->typeStyle |= familyFlags | taken->record.flags;
        return;
      }
      fallback = true;
    }
  }

  // Indexed by the class, bold 1 plus italic 2, so the order must stay as it is.
  static const char *const kClassNames[] = {"Regular", "Bold", "Italic", "Bold Italic"};
  std::string name = kClassNames[styleClass];
  if (family != nullptr && styles != nullptr) {
    const int combined = static_cast<int>((extras->typeStyle | familyFlags) & 0x3);
    // The first style of the right class supplies its own name, so a bold style called "Heavy"
    // gives "Heavy" and not "Bold". If none matches, the plain class name remains.
    for (int64_t index = 0; index < styles->count(); ++index) {
      auto *style = static_cast<VKFontStyle *>(styles->objectAtIndex(index));
      // Four bits are compared here, not two, so a style with a bit set above bold and italic does
      // not match a plain class.
      const int own = static_cast<int>(style->record.flags & 0xF);
      if ((own == styleClass || own == combined) && style->record.FontStyleName) {
        name = style->record.FontStyleName.get()->cString();
        break;
      }
    }
    extras->typeStyle |= familyFlags;
  }
  attributes->fontStyleName = text(name);
}

}  // namespace vkReader
