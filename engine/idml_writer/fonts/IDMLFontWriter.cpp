/*
 * Builds the fonts part of the package and answers the family names and composite-font references
 * that other parts write. writeFontsXML runs a family pass and a composite-font pass; each reads
 * its own dictionary from the document and falls back to the constant tables below when that
 * dictionary is null. Elements go out in call order, so each begin needs its end on the same path.
 * Text must be escaped before it reaches writeAttribute. Where a font has no family of its own,
 * the name comes from the document's text defaults, then from its script.
 */
#include <string>

#include "engine/fonts_colours/fonts/VKFontStyleNames.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/fonts/IDMLFontWriter.h"
#include "engine/idml_writer/fonts/VKCompositeFontCharacters.h"
#include "engine/idml_writer/fonts/VKIDMLFontTypes.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/package/IDMLDesignmapWriter.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKCompositeFont.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/enumerations/VKEnumTables.h"

namespace {

constexpr uint32_t kArabicDocument = 1u << 20;
constexpr uint32_t kHebrewDocument = 1u << 23;
// The six built-in id slots of the default composite font's entries: the
// slots that the built-in styles, sections, formats and the backing story
// leave free, so that no two objects share an id.
constexpr int kCompositeEntrySlots[6] = {0, 1, 2, 18, 19, 20};
constexpr int32_t kTypekitVersion = vkInDesignVersion::kVersion9;
// Last resort of defaultFontFamilyName, for a null document or an empty script default. It goes
// out unescaped, so it must hold no XML special characters.
constexpr const char *kDefaultFamilyName = "Minion Pro";

struct FixedFont {
  const char *style;
  const char *postScriptName;
  const char *version;  // null: the family's
};

// The length of the array behind fonts is lost, so fontCount must match its number of rows. self
// is also the prefix of each font's Self: di3e gives di3eFontnMinion Pro Regular.
struct FixedFamily {
  const char *self;
  const char *name;
  const char *nativeName;  // null: the name
  const char *fontType;
  int writingScript;
  const char *version;
  const FixedFont *fonts;
  int fontCount;
};

constexpr const char *kMyriadOld = "Version 2.006;PS 002.000;Core 1.0.38;makeotf.lib1.6.6565";

constexpr FixedFont kMinionFonts[] = {
    {"Bold Cond", "MinionPro-BoldCn", nullptr},
    {"Bold Cond Italic", "MinionPro-BoldCnIt", nullptr},
    {"Regular", "MinionPro-Regular", nullptr},
    {"Italic", "MinionPro-It", nullptr},
    {"Medium", "MinionPro-Medium", nullptr},
    {"Medium Italic", "MinionPro-MediumIt", nullptr},
    {"Semibold", "MinionPro-Semibold", nullptr},
    {"Semibold Italic", "MinionPro-SemiboldIt", nullptr},
    {"Bold", "MinionPro-Bold", nullptr},
    {"Bold Italic", "MinionPro-BoldIt", nullptr},
};

constexpr FixedFont kMyriadFonts[] = {
    {"Light Condensed", "MyriadPro-LightCond", kMyriadOld},
    {"Light Condensed Italic", "MyriadPro-LightCondIt", kMyriadOld},
    {"Condensed", "MyriadPro-Cond", nullptr},
    {"Condensed Italic", "MyriadPro-CondIt", nullptr},
    {"Semibold Condensed", "MyriadPro-SemiboldCond", kMyriadOld},
    {"Semibold Condensed Italic", "MyriadPro-SemiboldCondIt", kMyriadOld},
    {"Bold Condensed", "MyriadPro-BoldCond", nullptr},
    {"Bold Condensed Italic", "MyriadPro-BoldCondIt", nullptr},
    {"Black Condensed", "MyriadPro-BlackCond", kMyriadOld},
    {"Black Condensed Italic", "MyriadPro-BlackCondIt", kMyriadOld},
    {"Light", "MyriadPro-Light", kMyriadOld},
    {"Light Italic", "MyriadPro-LightIt", kMyriadOld},
    {"Regular", "MyriadPro-Regular", nullptr},
    {"Italic", "MyriadPro-It", nullptr},
    {"Semibold", "MyriadPro-Semibold", nullptr},
    {"Semibold Italic", "MyriadPro-SemiboldIt", nullptr},
    {"Bold", "MyriadPro-Bold", nullptr},
    {"Bold Italic", "MyriadPro-BoldIt", nullptr},
    {"Black", "MyriadPro-Black", kMyriadOld},
    {"Black Italic", "MyriadPro-BlackIt", kMyriadOld},
};

constexpr FixedFont kKozukaFonts[] = {
    {"EL", "KozMinPro-ExtraLight", nullptr}, {"L", "KozMinPro-Light", nullptr},
    {"R", "KozMinPro-Regular", nullptr},     {"M", "KozMinPro-Medium", nullptr},
    {"B", "KozMinPro-Bold", nullptr},        {"H", "KozMinPro-Heavy", nullptr},
};

// The counts 10, 20 and 6 repeat the lengths of the arrays above; a font added there without
// raising its count would not be written.
constexpr FixedFamily kFixedFamilies[] = {
    {"di3e", "Minion Pro", nullptr, "OpenTypeCFF", 0,
     "Version 2.112;PS 2.000;hotconv 1.0.70;makeotf.lib2.5.5900", kMinionFonts, 10},
    {"di95", "Myriad Pro", nullptr, "OpenTypeCFF", 0,
     "Version 2.106;PS 2.000;hotconv 1.0.70;makeotf.lib2.5.58329", kMyriadFonts, 20},
    {"dia2", "Kozuka Mincho Pro", "\xE5\xB0\x8F\xE5\xA1\x9A\xE6\x98\x8E\xE6\x9C\x9D Pro",
     "OpenTypeCID", 1, "Version 4.013;PS 4.003;hotconv 1.0.67;makeotf.lib2.5.33168", kKozukaFonts,
     6},
};

enum class CharacterList {
  None,
  Kana,
  Punctuation,
  Symbols,
  Alphabetic,
  StrongLeftToRight,
  Numbers
};

// slot picks the entry's object id, not its place in the output: rows are written in table order.
struct FixedCompositeEntry {
  int slot;  // 1-based among the six built-in slots
  const char *name;
  const char *fontStyle;
  CharacterList characters;
  bool scaleOption;
  const char *appliedFont;  // null: the right-to-left document's base font
};

constexpr FixedCompositeEntry kJapaneseEntries[] = {
    {1, "$ID/Kanji", "$ID/R", CharacterList::None, true, "Kozuka Mincho Pro"},
    {2, "$ID/Kana", "$ID/R", CharacterList::Kana, true, "Kozuka Mincho Pro"},
    {3, "$ID/Punctuation", "$ID/R", CharacterList::Punctuation, true, "Kozuka Mincho Pro"},
    {4, "$ID/Symbols", "$ID/R", CharacterList::Symbols, true, "Kozuka Mincho Pro"},
    {5, "$ID/Alphabetic", "$ID/Regular", CharacterList::Alphabetic, false, "Minion Pro"},
    {6, "$ID/Numbers", "$ID/Regular", CharacterList::Numbers, false, "Minion Pro"},
};

// Slots must be distinct within a table but need not be consecutive. Numbers keeps slot 6 here as
// in the Japanese table, so it gets the same object id in both. Only the base row leaves its font
// open, because that depends on the script.
constexpr FixedCompositeEntry kRightToLeftEntries[] = {
    {1, "$ID/kCompFontString_Base", "$ID/Regular", CharacterList::None, true, nullptr},
    {2, "$ID/kCompFontString_StrongLTR", "$ID/Regular", CharacterList::StrongLeftToRight, false,
     "Minion Pro"},
    {6, "$ID/Numbers", "$ID/Regular", CharacterList::Numbers, false, "Minion Pro"},
};

// Splits a code point into six-bit groups, lowest last, behind a lead byte that tells the length.
// The code must be a valid Unicode scalar value; surrogates are not filtered here.
void appendUTF8(std::string &text, uint32_t code) {
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    // For 0xE9 the upper bits give 0xC0 | 3 = 0xC3 and the lower six give 0x80 | 0x29 = 0xA9.
    text += static_cast<char>(0xC0 | code >> 6);
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    text += static_cast<char>(0xE0 | code >> 12);
    text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | code >> 18);
    text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Writes out each character of the ranges, both ends included: 0x41 to 0x43 gives ABC. The five
// XML special characters become entities here, since writeAttribute expects finished attribute
// text. A range whose last is below its first adds nothing.
std::string rangesText(const VKCharacterRange *ranges, int count) {
  std::string text;
  for (int index = 0; index < count; ++index) {
    for (uint32_t code = ranges[index].first; code <= ranges[index].last; ++code) {
      switch (code) {
        case '"':
          text += "&quot;";
          break;
        case '&':
          text += "&amp;";
          break;
        case '\'':
          text += "&apos;";
          break;
        case '<':
          text += "&lt;";
          break;
        case '>':
          text += "&gt;";
          break;
        default:
          appendUTF8(text, code);
      }
    }
  }
  return text;
}

// The constant texts are returned as they stand, so they must already be XML text; only the two
// range tables pass through rangesText. These are expanded afresh on each call, with count filled
// in by the function that returns the ranges.
std::string characterListText(CharacterList list) {
  int count = 0;
  switch (list) {
    case CharacterList::Kana:
      return kVKCompositeFontKana;
    case CharacterList::Punctuation:
      return kVKCompositeFontPunctuation;
    case CharacterList::Symbols:
      return kVKCompositeFontSymbols;
    case CharacterList::Numbers:
      return "0123456789";
    case CharacterList::Alphabetic: {
      const VKCharacterRange *ranges = VKCompositeFontAlphabeticRanges(&count);
      return rangesText(ranges, count);
    }
    case CharacterList::StrongLeftToRight: {
      const VKCharacterRange *ranges = VKCompositeFontStrongLeftToRightRanges(&count);
      return rangesText(ranges, count);
    }
    case CharacterList::None:
      break;
  }
  return {};
}

// Compares with the whole mask, so if the mask has several bits all of them must be set. A null
// name counts as not built-in.
bool isBuiltInName(const VKString *name) {
  return name != nullptr && (name->tag() & kVKStringTagBuiltInName) == kVKStringTagBuiltInName;
}

bool isEmpty(const VKString *text) { return text == nullptr || text->length() == 0; }

}  // namespace

// The two passes choose their fallback independently: a document with families but a null
// composite-font dictionary gets its own families and the fixed composite font.
int32_t IDMLFontWriter::writeFontsXML() {
  writeXMLDeclaration();
  beginPackageElement("Fonts");
  writeFontFamilies();
  writeCompositeFonts();
  endPackageElement("Fonts");
  return 0;
}

// The family the document's text defaults apply (AppliedFont), else the
// default family of the document's script.
std::string IDMLFontWriter::defaultFontFamilyName() {
  if (documentData == nullptr) return kDefaultFamilyName;
  double applied = 0;
  // The attribute arrives as a double although it holds a family id, hence the cast to an integer
  // key below. Zero counts as no font applied.
  if (VKGetAttribute(documentData->textDefaults, kTextAppliedFontID, &applied) != nullptr &&
      applied != 0 && documentData->fontFamilies != nullptr) {
    // With a dynamic cast, an entry of another class gives null and leads on to the script's
    // default, just as a missing family or an empty name does.
    const auto *family = dynamic_cast<const VKFontFamily *>(
        documentData->fontFamilies->objectForKey(static_cast<int32_t>(applied)));
    if (family != nullptr && !isEmpty(family->record.Name.get())) {
      const std::string name = VKEscapeIDMLName(family->record.Name.get(), 1);
      if (!name.empty()) return name;
    }
  }
  // An empty first character after the call means the script has no default name, and Minion Pro
  // stands in. An Arabic document gets Adobe Arabic here, a Hebrew one Adobe Hebrew.
  char name[kVKCStringBufferSize];
  VKDefaultFontFamilyName(documentData, name);
  return name[0] != 0 ? std::string(name) : std::string(kDefaultFamilyName);
}

std::string IDMLFontWriter::fontFamilyName(int32_t familyID, int32_t *familyKind) {
  return keptFontFamilyName(familyID, familyKind);
}

// Returns a reference to text held by this object, where fontFamilyName returns a copy. A missing
// document, dictionary, family or name leads to the default, which is worked out again each time
// because it depends on the document's current text defaults and flags.
const std::string &IDMLFontWriter::keptFontFamilyName(int32_t familyID, int32_t *familyKind) {
  if (familyKind) *familyKind = 0;
  VKBinaryDict *families = documentData ? documentData->fontFamilies : nullptr;
  auto *family = families ? static_cast<VKFontFamily *>(families->objectForKey(familyID)) : nullptr;
  if (family == nullptr || isEmpty(family->record.Name.get())) {
    // This overwrites the text behind a reference returned by an earlier default, so a caller that
    // needs the old text must copy it first.
    defaultFamilyName_ = defaultFontFamilyName();
    return defaultFamilyName_;
  }
  if (familyKind) *familyKind = family->record.fontType;
  return familyNames_.name(family->record.Name.get(),
                           [](VKString *name) { return VKEscapeIDMLName(name, 1); });
}

// Stops at the first match in dictionary order. Both sides of the comparison are escaped text, so
// a raw name with an ampersand would not match. Unnamed fonts are passed over.
std::string IDMLFontWriter::compositeFontReference(const std::string &familyName) {
  VKBinaryDict *compositeFonts = documentData ? documentData->compositeFonts : nullptr;
  for (int64_t index = 0; compositeFonts != nullptr && index < compositeFonts->count(); ++index) {
    auto *font = static_cast<VKCompositeFont *>(compositeFonts->objectAtIndex(index));
    if (font == nullptr || isEmpty(font->record.Name.get())) continue;
    // Named as writeCompositeFonts names the font's Self.
    if (VKEscapeIDMLString(font->record.Name.get(), 1) != familyName) continue;
    // Must stay in step with the Self built in writeCompositeFonts, including the $ID/ of built-in
    // names, or the reference would point at no element.
    return std::string("CompositeFont/") + (isBuiltInName(font->record.Name.get()) ? "$ID/" : "") +
           familyName;
  }
  return {};
}

namespace {

// The names of a font as its Font element writes them, escaped.
struct FontNames {
  std::string style;
  std::string fullName;
  std::string fullNameNative;
  std::string styleNative;
};

// The fonts of the family "StoneSerif" (written "ITC Stone Serif") take the
// names page-layout documents know them by, from their PostScript names
// (the Stone Serif correction, VKFixStoneSerifFontNames).
void applyStoneSerifNames(const std::string &family, const std::string &postScriptName,
                          FontNames *names) {
  // The alias step works on a struct of character fields, so the strings are copied in, changed in
  // place and copied back. Family and PostScript name are inputs only. For StoneSerif-Bold the
  // style Plain comes back as Bold; a PostScript name it does not know leaves the names alone.
  VKFontNameFields fields{};
  VKStrCopyMax(fields.family, family.c_str());
  VKStrCopyMax(fields.postScriptName, postScriptName.c_str());
  VKStrCopyMax(fields.styleName, names->style.c_str());
  VKStrCopyMax(fields.fullName, names->fullName.c_str());
  VKStrCopyMax(fields.fullNameNative, names->fullNameNative.c_str());
  VKStrCopyMax(fields.styleNameNative, names->styleNative.c_str());
  VKApplyFontNameAliases(&fields);
  names->style = fields.styleName;
  names->fullName = fields.fullName;
  names->fullNameNative = fields.fullNameNative;
  names->styleNative = fields.styleNameNative;
}

}  // namespace

// Writes one FontFamily for each non-null entry, with its fonts nested inside. Only a null
// dictionary brings in the fixed families; one that exists but is empty writes none.
int32_t IDMLFontWriter::writeFontFamilies() {
  VKBinaryDict *families = documentData ? documentData->fontFamilies : nullptr;
  if (families == nullptr) return writeFixedFontFamilies();
  for (int64_t index = 0; index < families->count(); ++index) {
    auto *family = static_cast<VKFontFamily *>(families->objectAtIndex(index));
    if (family == nullptr) continue;
    // The key is written in hexadecimal, so 0x2a gives di2a, and the Self of each font in the
    // family starts with it.
    const std::string self = makeObjectRef(families->keyAtIndex(index), "di");
    std::string familyName = VKEscapeIDMLString(family->record.Name.get(), 1);
    const bool stoneSerif = familyName == "StoneSerif";
    if (stoneSerif) familyName = "ITC Stone Serif";
    const char *builtIn = isBuiltInName(family->record.Name.get()) ? "$ID/" : "";
    VKArray *fonts = family->record.fonts.get();

    indent(1);
    beginElement("FontFamily");
    writeAttribute("Self", self);
    writeAttribute("Name", builtIn + familyName);
    // A family without fonts is a single self-closed element, so the continue must skip the
    // closing FontFamily tag further down.
    if (fonts == nullptr || fonts->count() == 0) {
      closeTag(true);
      continue;
    }
    closeTag(false);
    for (int64_t fontIndex = 0; fontIndex < fonts->count(); ++fontIndex) {
      auto *font = static_cast<VKFontStyle *>(fonts->objectAtIndex(fontIndex));
      if (font == nullptr) continue;
      const VKFontStyleRec &rec = font->record;
      FontNames names{VKEscapeIDMLString(rec.FontStyleName.get(), 1),
                      VKEscapeIDMLString(rec.FullName.get(), 1),
                      VKEscapeIDMLString(rec.FullNameNative.get(), 1),
                      VKEscapeIDMLName(rec.FontStyleNameNative.get(), 1)};
      const std::string postScriptName = VKEscapeIDMLString(rec.PostScriptName.get(), 1);
      // Has to run before style and baseName are formed, because Self, Name and FontStyleName all
      // take the corrected style from them.
      if (stoneSerif) applyStoneSerifNames(familyName, postScriptName, &names);
      const std::string &style = names.style;
      // An empty style leaves the bare family name here, and only Name gets Regular appended:
      // Arial has Self di2aFontnArial but Name Arial Regular.
      const std::string baseName = style.empty() ? familyName : familyName + " " + style;
      // A negative type skips the mapping. Otherwise the family's value goes along, because a
      // composite type is resolved by the program beneath it: Type0 over TrueType is written as
      // TrueType.
      const int32_t fontType = rec.FontType < 0
                                   ? kVKFontTypeUnknown
                                   : VKIDMLSchemaFontType(rec.FontType, family->record.value);
      indent(2);
      beginElement("Font");
      writeAttribute("Self", self + "Fontn" + baseName);
      writeAttribute("FontFamily", familyName);
      writeAttribute("Name", builtIn + baseName + (style.empty() ? " Regular" : ""));
      writeAttribute("PostScriptName", postScriptName);
      writeAttribute("Status", "Installed");
      writeAttribute("FontStyleName", style);
      writeEnumAttribute("FontType", vkIDMLEnumTable::kFontTypes, fontType);
      writeIntAttribute("WritingScript", family->record.writingScript);
      writeAttribute("FullName", names.fullName);
      writeAttribute("FullNameNative", names.fullNameNative);
      writeAttribute("FontStyleNameNative", names.styleNative);
      writeAttribute("PlatformName", "$ID/");
      writeAttribute("Version", VKEscapeIDMLString(rec.Version.get(), 9));
      // Older targets get no TypekitID at all. From the threshold on the attribute is present even
      // for a font without an id, as a bare $ID/.
      if (targetVersion >= kTypekitVersion) {
        const VKString *typekit = rec.TypekitID.get();
        writeAttribute("TypekitID",
                       isEmpty(typekit) ? std::string("$ID/") : std::string(typekit->cString()));
      }
      closeTag(true);
    }
    indent(1);
    endElement("FontFamily");
  }
  return 0;
}

// Writes 10 + 20 + 6 = 36 fonts from the constant tables without reading the document, so it also
// serves when documentData is null.
int32_t IDMLFontWriter::writeFixedFontFamilies() {
  for (const FixedFamily &family : kFixedFamilies) {
    indent(1);
    beginElement("FontFamily");
    writeAttribute("Self", family.self);
    writeAttribute("Name", family.name);
    closeTag(false);
    for (int index = 0; index < family.fontCount; ++index) {
      const FixedFont &font = family.fonts[index];
      const std::string name = std::string(family.name) + " " + font.style;
      // Regular drops its style from the full name: Minion Pro Regular has FullName Minion Pro,
      // while Minion Pro Bold keeps both parts. Name keeps the style in either case.
      const std::string fullName =
          std::string(font.style) == "Regular" ? std::string(family.name) : name;
      const std::string nativeName =
          family.nativeName ? std::string(family.nativeName) + " " + font.style : fullName;
      indent(2);
      beginElement("Font");
      writeAttribute("Self", std::string(family.self) + "Fontn" + name);
      writeAttribute("FontFamily", family.name);
      writeAttribute("Name", name);
      writeAttribute("PostScriptName", font.postScriptName);
      writeAttribute("Status", "Installed");
      writeAttribute("FontStyleName", font.style);
      writeAttribute("FontType", family.fontType);
      writeIntAttribute("WritingScript", family.writingScript);
      writeAttribute("FullName", fullName);
      writeAttribute("FullNameNative", nativeName);
      writeAttribute("FontStyleNameNative", font.style);
      writeAttribute("PlatformName", "$ID/");
      writeAttribute("Version", font.version ? font.version : family.version);
      closeTag(true);
    }
    indent(1);
    endElement("FontFamily");
  }
  return 0;
}

// As with the families, only a null dictionary selects the fixed font. A font without an entries
// array still gets its opening and closing tags, with nothing between.
int32_t IDMLFontWriter::writeCompositeFonts() {
  VKBinaryDict *compositeFonts = documentData ? documentData->compositeFonts : nullptr;
  if (compositeFonts == nullptr) return writeFixedCompositeFont();
  for (int64_t index = 0; index < compositeFonts->count(); ++index) {
    auto *font = static_cast<VKCompositeFont *>(compositeFonts->objectAtIndex(index));
    if (font == nullptr) continue;
    const std::string name = VKEscapeIDMLString(font->record.Name.get(), 1);
    indent(1);
    beginElement("CompositeFont");
    // Self and Name take their $ID/ by different rules. Self has it when the name is tagged
    // built-in, which compositeFontReference repeats; Name has it for the font at index 0 whatever
    // its tag. An untagged first font therefore has the prefix in Name only.
    writeAttribute("Self", std::string("CompositeFont/") +
                               (isBuiltInName(font->record.Name.get()) ? "$ID/" : "") + name);
    writeAttribute("Name", (index == 0 ? "$ID/" : "") + name);
    closeTag(false);
    VKArray *entries = font->record.entries.get();
    for (int64_t entryIndex = 0; entries && entryIndex < entries->count(); ++entryIndex) {
      auto *entry = static_cast<VKCompositeFontEntry *>(entries->objectAtIndex(entryIndex));
      if (entry == nullptr) continue;
      const VKCompositeFontEntryRec &rec = entry->record;
      indent(2);
      beginElement("CompositeFontEntry");
      writeAttribute("Self", makeObjectRef(rec.Self, "u"));
      writeAttribute("Name", VKEscapeIDMLName(rec.Name.get(), 1));
      writeAttribute("FontStyle", VKEscapeIDMLName(rec.FontStyle.get(), 1));
      writeNumberAttribute("RelativeSize", rec.RelativeSize);
      writeNumberAttribute("HorizontalScale", rec.HorizontalScale);
      writeNumberAttribute("VerticalScale", rec.VerticalScale);
      // Custom characters are kept as the source wrote them: already XML
      // text (the entry keeps no list of ranges; the readers keep the text).
      if (!isEmpty(rec.CustomCharacters.get())) {
        writeAttribute("CustomCharacters", rec.CustomCharacters->cString());
      }
      writeBoolAttribute("Locked", rec.Locked);
      writeBoolAttribute("ScaleOption", rec.ScaleOption);
      writeNumberAttribute("BaselineShift", rec.BaselineShift);
      closeTag(false);
      // The entry keeps its font by name alone (the readers give it no
      // family id), so an entry without one takes the document's default.
      const std::string appliedFont = isEmpty(rec.AppliedFont.get())
                                          ? defaultFontFamilyName()
                                          : VKEscapeIDMLName(rec.AppliedFont.get(), 1);
      writeCompositeEntryProperties(appliedFont.c_str());
    }
    indent(1);
    endElement("CompositeFont");
  }
  return 0;
}

// Finishes an entry as well as writing its property: the caller must have begun CompositeFontEntry
// and closed its start tag, and must not end the element itself. The indents run 3, 4, 3, 2 to fit
// an entry at level 2. appliedFont must already be escaped.
void IDMLFontWriter::writeCompositeEntryProperties(const char *appliedFont) {
  indent(3);
  beginProperties();
  indent(4);
  writeStringProperty("AppliedFont", appliedFont, false);
  indent(3);
  endProperties();
  indent(2);
  endElement("CompositeFontEntry");
}

// A null document writes nothing, since the choice of table is read from its flags. When both
// script flags are set, Arabic wins.
int32_t IDMLFontWriter::writeFixedCompositeFont() {
  if (documentData == nullptr) return 0;
  const uint32_t flags = documentData->documentFlags;
  const bool arabic = (flags & kArabicDocument) != 0;
  const bool rightToLeft = arabic || (flags & kHebrewDocument) != 0;

  indent(1);
  writeString(
      "<CompositeFont Self=\"CompositeFont/$ID/[No composite font]\" "
      "Name=\"$ID/[No composite font]\">\n");
  // The count goes with the table: reading six rows from the right-to-left table would run past
  // its end.
  const FixedCompositeEntry *entries = rightToLeft ? kRightToLeftEntries : kJapaneseEntries;
  const int count = rightToLeft ? 3 : 6;
  for (int index = 0; index < count; ++index) {
    const FixedCompositeEntry &entry = entries[index];
    indent(2);
    beginElement("CompositeFontEntry");
    // Slot 6 reads element 5 of the array, which is 20, and builtInObjectID turns that into the id
    // written after the u. Distinct slots keep the Self values of the entries apart.
    writeAttribute("Self",
                   makeObjectRef(builtInObjectID(kCompositeEntrySlots[entry.slot - 1]), "u"));
    writeAttribute("Name", entry.name);
    writeAttribute("FontStyle", entry.fontStyle);
    writeAttribute("RelativeSize", "100");
    writeAttribute("HorizontalScale", "100");
    writeAttribute("VerticalScale", "100");
    if (entry.characters != CharacterList::None) {
      writeAttribute("CustomCharacters", characterListText(entry.characters));
    }
    writeAttribute("Locked", "true");
    writeAttribute("ScaleOption", entry.scaleOption ? "true" : "false");
    writeAttribute("BaselineShift", "0");
    writeString(">\n");
    // A null font occurs only in the right-to-left base row, which is reached only with one of the
    // two flags set, so not Arabic means Hebrew here.
    const char *appliedFont =
        entry.appliedFont ? entry.appliedFont : (arabic ? "Adobe Arabic" : "Adobe Hebrew");
    writeCompositeEntryProperties(appliedFont);
  }
  indent(1);
  endElement("CompositeFont");
  return 0;
}
