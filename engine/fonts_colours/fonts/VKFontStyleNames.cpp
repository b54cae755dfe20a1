/*
 * Sorts font style words into regular, bold, italic and bold italic, and splits one font name into
 * a family and a style part. All of it rests on four word tables indexed by class: the class
 * functions cut a word out of a font name and look it up, while the splitter asks only whether
 * some table holds a word. Splitting spaces the name at its capitals first, because the style-word
 * search walks it from space to space. A given family name is applied last and can move words from
 * the family to the style. The alias function stands apart and rewrites the name fields of one
 * family.
 */
#include "engine/fonts_colours/fonts/VKFontStyleNames.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKCompositeFont.h"

namespace {

// The style words of each class, each list ended by an empty word; compared
// byte for byte.
constexpr std::string_view kRegularWords[] = {
    "Plain",
    "Roman",
    "Regular",
    "Roma",
    "R",
    "Book",
    "Bk",
    "Normal",
    "SanSerif",
    "Light",
    "LightCn",
    "ExtraLight",
    "UltraLight",
    "LightCondensed",
    "Narrow",
    "Medium",
    "Med",
    "Condensed",
    "CondensedLight",
    "Cond",
    "ConLight",
    "Narrow",
    "Poster",
    "PosterCompressed",
    "SmText",
    "Compressed",
    "Compact",
    "Caption",
    "Subhead",
    "LightDisplay",
    "Outline",
    "Shadow",
    "Condense",
    "Extend",
    "Nord",
    "Super",
    "Thin",
    "Inclined",
    "Kursiv",
    "Sloped",
    "Ultra",
    "Extra",
    "Alternate",
    "Deutsche Fraktur",
    "Expert",
    "Inline",
    "Ornaments",
    "Outline",
    "Rounded",
    "Script",
    "Shaded",
    "Swash",
    "Titling",
    "Typewriter",
    "Upright",
    "W3",
    "W4",
    "W5",
    "W6",
    "NO",
    "Lt",
    "LT",
    "Xl",
    "XL",
    "Md",
    "MD",
    "Nd",
    "ND",
    "Po",
    "Rg",
    "RG",
    "Su",
    "SU",
    "Th",
    "TH",
    "Cm",
    "CM",
    "Ct",
    "Ex",
    "Nr",
    "NR",
    "Wi",
    "WI",
    "Ic",
    "Ks",
    "Up",
    "Sl",
    "Sm",
    "Ult",
    "Ul",
    "UL",
    "X",
    "Alt",
    "Dfr",
    "Exp",
    "In",
    "Or",
    "Ou",
    "Rm",
    "Rd",
    "Scr",
    "Sh",
    "Sw",
    "Ti",
    "Typ",
    "",
};

// Letter case separates classes here: "BK" is bold while "Bk" is in the regular table. Width words
// such as "Extended", "Wide" and "Cn" count as bold, although "Condensed" and "Cond" are regular,
// so a word moved between tables changes the class of the fonts that use it.
constexpr std::string_view kBoldWords[] = {
    "Bold",
    "Bol",
    "Bd",
    "BD",
    "BdWeb",
    "BoldSmText",
    "BoldCond",
    "BoldCondIt",
    "BoldExt",
    "Semibold",
    "SemiBold",
    "BoldMT",
    "BoldCaption",
    "BoldSubhead",
    "MediumBold",
    "MediumBd",
    "MedBd",
    "BoldCondensed",
    "CondensedBold",
    "CondBold",
    "CondensedBlack",
    "NarrowBold",
    "ExtendedBold",
    "LightBoldDisplay",
    "Black",
    "UltraBlack",
    "ExtraBlack",
    "Demi",
    "Heavy",
    "ExtraBold",
    "Extended",
    "ExBlackCond",
    "Blk",
    "BL",
    "XB",
    "BK",
    "Dm",
    "DM",
    "Hv",
    "HV",
    "Cn",
    "CN",
    "XC",
    "Wide",
    "Sb",
    "SB",
    "SE",
    "EX",
    "XE",
    "Eb",
    "EB",
    "",
};

// A word is matched whole and never taken apart, so a compound such as "LightItalic" needs its own
// entry; "Light" and "Italic" do not add up to it.
constexpr std::string_view kItalicWords[] = {
    "Italic",
    "Ita",
    "Ital",
    "It",
    "ItWeb",
    "Oblique",
    "BookOblique",
    "ItalicSmText",
    "ItalicMT",
    "ItalicCaption",
    "ItalicSubhead",
    "LightOblique",
    "LightObl",
    "LightItalic",
    "LightIta",
    "LightIt",
    "UltraLightItalic",
    "NarrowItalic",
    "NarrowOblique",
    "LightItalicDisplay",
    "Slanted",
    "Obl",
    "",
};

// Entries with a space, such as "Bold Italic", are found when a caller passes several words at
// once, as the class from the font name "Arial Bold Italic" does. The splitter looks up single
// words and stops at "Bold". Some words without a bold part, such as "MediumItalic" and "CondIt",
// also belong to this class.
constexpr std::string_view kBoldItalicWords[] = {
    "BoldItalic",
    "Bold Italic",
    "BolIta",
    "BoldIt",
    "BdIt",
    "BoldOblique",
    "Bold Oblique",
    "BolObl",
    "BdItWeb",
    "SmbdIt",
    "SemiboldItalic",
    "Semibold Italic",
    "BoldItalicSmText",
    "BoldItalicMT",
    "BoldCondItalic",
    "SmbdItalicDisplay",
    "SemiboldIt",
    "BoldCnIt",
    "BoldSlanted",
    "BoldItalicCaption",
    "BoldItalicSubhead",
    "SmbdItalicSubhead",
    "BlackItalic",
    "Black Italic",
    "BoldCondensedItalic",
    "CondensedBoldItalic",
    "CondBoldItalic",
    "CondensedBoldOblique",
    "CondIt",
    "NarrowBoldItalic",
    "NarrowBoldOblique",
    "ExtendedBoldItalic",
    "ExtendedBoldOblique",
    "BoldItalicDisplay",
    "DemiOblique",
    "DemiObl",
    "DemiItalic",
    "DemiIta",
    "DemiIt",
    "HeavyOblique",
    "HeavyObl",
    "CondensedItalic",
    "CondItalic",
    "CondensedOblique",
    "ExtendedItalic",
    "ExtendedOblique",
    "MediumItalic",
    "MediumIta",
    "MediumIt",
    "MedIt",
    "",
};

// Each table ends with an empty word. The words are held with their
// lengths, so that a word is compared only with words of its length.
const std::string_view *const kStyleWordTables[] = {kRegularWords, kBoldWords, kItalicWords,
                                                    kBoldItalicWords};
// Must equal the number of tables above, whose order follows the VKStyleClass values: the index of
// a table is returned as the class.
constexpr int kStyleClassCount = 4;
// Font names are copied at most this long before they are classified.
constexpr size_t kMaximumNameLength = 1024;

// The scan ends at the empty word before comparing it, so an empty word is in no table. The class
// is used as an index unchecked; callers keep it within 0 to kStyleClassCount - 1.
bool tableHoldsWord(int styleClass, std::string_view word) {
  for (const std::string_view *entry = kStyleWordTables[styleClass]; !entry->empty(); ++entry) {
    if (word == *entry) return true;
  }
  return false;
}

// Drops the class, since the splitter needs to know only where the style begins.
bool isStyleWord(const std::string &word) {
  for (int styleClass = 0; styleClass < kStyleClassCount; ++styleClass) {
    if (tableHoldsWord(styleClass, word)) return true;
  }
  return false;
}

// Tests ASCII capitals only, independent of the locale. The bytes of an accented UTF-8 capital do
// not count, so no space is put before one.
bool isUpper(char byte) { return byte >= 'A' && byte <= 'Z'; }

// Gives an empty string for null. A longer name keeps its first 1024 bytes, so a style word beyond
// them is not seen by the class functions.
std::string limitedCopy(const char *name) {
  if (name == nullptr) return {};
  return std::string(name, strnlen(name, kMaximumNameLength));
}

// Appends the bytes to the part, with a space before each upper-case letter
// that starts a new word: one that is not the part's first upper-case letter
// and follows a non-capital, or ends a run of capitals before a lower-case
// letter ("ITCStone" gives "ITC Stone"). With hyphensToSpaces every "-"
// becomes a space. A space is never doubled: the style-word split walks the
// part word by word, and "Arial Bold" would otherwise give "Arial  Bold",
// whose empty word splits nothing and whose family keeps a trailing space.
void appendSpaced(std::string *part, const std::string &bytes, bool hyphensToSpaces) {
  // Set by the first capital, which gets no space even after lower-case letters: "deVinne" stays
  // one word.
  bool seenUpper = false;
  for (size_t index = 0; index < bytes.size(); ++index) {
    char byte = bytes[index];
    if (byte == '-' && hyphensToSpaces) byte = ' ';
    if (isUpper(byte)) {
      bool previousUpper = index > 0 && isUpper(bytes[index - 1]);
      // Decides where a run of capitals gives way to a word. In "ITCStone" the "S" is followed by
      // "t" and starts one; in "BoldMT" the "T" ends the text and stays with the "M", giving "Bold
      // MT".
      bool nextStartsWord =
          index + 1 < bytes.size() && bytes[index + 1] != '-' && !isUpper(bytes[index + 1]);
      bool newWord = seenUpper && (!previousUpper || nextStartsWord);
      // A space already present, from the name or from a hyphen, serves as the word break.
      if (newWord && !part->empty() && part->back() != ' ') part->push_back(' ');
      seenUpper = true;
    }
    // Also drops a space at the start of the part, so the style text "-Bold", left by a name with
    // two hyphens in a row, becomes "Bold".
    if (byte == ' ' && (part->empty() || part->back() == ' ')) continue;
    part->push_back(byte);
  }
}

// Splits "Family Words Style Words" at its first style word after the first
// word.
void splitAtStyleWord(std::string *familyPart, std::string *stylePart) {
  size_t start = 0;
  while (start < familyPart->size()) {
    size_t end = familyPart->find(' ', start);
    if (end == std::string::npos) end = familyPart->size();
    // The length test passes over empty words, which leading or doubled spaces would produce.
    if (end > start && isStyleWord(familyPart->substr(start, end - start))) {
      // A style word in first place ends the search, since a split there would leave no family:
      // "Bold Condensed" stays whole, with an empty style.
      if (start == 0) return;
      *stylePart = familyPart->substr(start);
      // Trims the spaces before the style word. The style has to be copied out before the resize
      // below cuts it off: "Times New Roman" gives "Times New" and "Roman".
      size_t familyEnd = start;
      while (familyEnd > 0 && (*familyPart)[familyEnd - 1] == ' ') --familyEnd;
      familyPart->resize(familyEnd);
      return;
    }
    // After the last word this lies one past the size, which ends the loop.
    start = end + 1;
  }
}

void copyField(char *field, const char *text) { VKStrCopyMax(field, text); }

// One row of replacement names; postScriptName is the key and is not written back. The name field
// carries the "ITC" prefix, the full name does not.
struct FontNameAlias {
  const char *postScriptName;
  const char *name;
  const char *fullName;
  const char *styleName;
};

constexpr FontNameAlias kStoneSerifAliases[] = {
    {"StoneSerif", "ITC Stone Serif Medium", "Stone Serif", "Medium"},
    {"StoneSerif-Bold", "ITC Stone Serif Bold", "Stone Serif Bold", "Bold"},
    {"StoneSerif-Italic", "ITC Stone Serif Italic", "Stone Serif Italic", "Italic"},
    {"StoneSerif-BoldItalic", "ITC Stone Serif Bold Italic", "Stone Serif Bold Italic",
     "Bold Italic"},
    {"StoneSerif-Semibold", "ITC Stone Serif Semibold", "Stone Serif Semibold", "Semibold"},
    {"StoneSerif-SemiboldItalic", "ITC Stone Serif Semibold Italic", "Stone Serif Semibold Italic",
     "Semibold Italic"},
};

}  // namespace

// Turns the "not found" answer into regular. Callers that must tell an unknown word from a regular
// one use VKFontStyleClassOfWord.
int VKFontStyleClassFromName(const char *word, int preferredClass) {
  const int styleClass = VKFontStyleClassOfWord(word, preferredClass);
  return styleClass < 0 ? kVKStyleClassRegular : styleClass;
}

int VKFontStyleClassOfWord(const char *word, int preferredClass) {
  if (word == nullptr) return -1;
  std::string text(word);
  // The range test allows a preferred class outside the enum, such as 9, which then has no effect.
  // The preference can change the answer only for a word held by more than one table.
  if (preferredClass >= 0 && preferredClass < kStyleClassCount &&
      tableHoldsWord(preferredClass, text)) {
    return preferredClass;
  }
  for (int styleClass = 0; styleClass < kStyleClassCount; ++styleClass) {
    if (styleClass != preferredClass && tableHoldsWord(styleClass, text)) return styleClass;
  }
  return -1;
}

int VKFontStyleClassFromFontName(const char *fontName, int preferredClass) {
  std::string name = limitedCopy(fontName);
  if (name.empty()) return kVKStyleClassRegular;
  size_t separator = name.find_first_of("-, _");
  // Keeps everything after the first separator, further separators included: "Arial-BoldMT" looks
  // up "BoldMT" and is bold, but "Helvetica-Bold-Oblique" looks up "Bold-Oblique", which is in no
  // table, and is regular.
  if (separator != std::string::npos) name.erase(0, separator + 1);
  return VKFontStyleClassFromName(name.c_str(), preferredClass);
}

int VKFontStyleClassFromCompactName(const char *fontName, int preferredClass) {
  std::string name = limitedCopy(fontName);
  if (name.empty()) return kVKStyleClassRegular;
  std::string compact;
  for (char byte : name) {
    // Each hyphen discards what was gathered, so the text after the last one remains. Without a
    // hyphen the family stays in the word: "Arial,Bold" becomes "ArialBold" and is regular, while
    // "Arial-Bold Italic" becomes "BoldItalic".
    if (byte == '-') {
      compact.clear();
    } else if (byte != ',' && byte != ' ' && byte != '_') {
      compact.push_back(byte);
    }
  }
  return VKFontStyleClassFromName(compact.c_str(), preferredClass);
}

void VKSplitFontName(const VKString *fontName, const VKString *familyName, VKFontNameParts *parts) {
  // Clears the earlier result, because appendSpaced appends and callers may reuse the parts.
  parts->hasHyphen = 0;
  parts->familyPart.clear();
  parts->stylePart.clear();
  std::string name = fontName != nullptr ? std::string(fontName->cString()) : std::string();

  size_t hyphen = name.find('-');
  appendSpaced(&parts->familyPart, name.substr(0, hyphen), false);
  if (hyphen != std::string::npos) parts->hasHyphen = 1;
  // A name ending in its hyphen has no style text, so it is searched for style words like a name
  // without one: "ArialBold-" gives "Arial" and "Bold" with hasHyphen still 1.
  if (hyphen != std::string::npos && hyphen + 1 < name.size()) {
    appendSpaced(&parts->stylePart, name.substr(hyphen + 1), true);
  } else {
    splitAtStyleWord(&parts->familyPart, &parts->stylePart);
  }

  if (familyName == nullptr || familyName->length() == 0) return;
  std::string family(familyName->cString());
  // The added space makes the match end at a word boundary. A family part equal to the family name
  // does not match and is left as it is, as nothing remains to be moved.
  std::string prefix = family + " ";
  if (!VKHasPrefix(parts->familyPart.c_str(), prefix.c_str(), true)) return;
  // Words left over from the family go before the style found earlier. With the family "minion",
  // "MinionPro-BoldIt" has the parts "Minion Pro" and "Bold It" and ends as "minion" and "Pro Bold
  // It", taking the family in the caller's spelling.
  std::string style = parts->familyPart.substr(prefix.size());
  if (!parts->stylePart.empty()) style += " " + parts->stylePart;
  parts->familyPart = family;
  parts->stylePart = style;
}

VKFontStyleName *VKFontStyleNameFromFontName(const VKString *fontName, const VKString *familyName) {
  VKFontNameParts parts;
  VKSplitFontName(fontName, familyName, &parts);
  auto *styleName = new VKFontStyleName();
  styleName->record.hasHyphen = parts.hasHyphen;
  // adopt takes over the reference made by new, so the record is the owner of both strings. An
  // empty part is stored as an empty string, not as null.
  styleName->record.familyPart = VKRef<VKString>::adopt(new VKString(parts.familyPart.c_str()));
  styleName->record.stylePart = VKRef<VKString>::adopt(new VKString(parts.stylePart.c_str()));
  return styleName;
}

void VKApplyFontNameAliases(VKFontNameFields *fields) {
  // Both the family and the PostScript name must match exactly; a font of this family with an
  // unlisted PostScript name keeps its fields.
  if (VKStrCompare(fields->family, "ITC Stone Serif") != 0) return;
  for (const FontNameAlias &alias : kStoneSerifAliases) {
    if (VKStrCompare(fields->postScriptName, alias.postScriptName) != 0) continue;
    copyField(fields->name, alias.name);
    copyField(fields->fullName, alias.fullName);
    // The native fields receive the same text as the plain ones, replacing any localized name they
    // held.
    copyField(fields->fullNameNative, alias.fullName);
    copyField(fields->styleName, alias.styleName);
    copyField(fields->styleNameNative, alias.styleName);
    return;
  }
}
