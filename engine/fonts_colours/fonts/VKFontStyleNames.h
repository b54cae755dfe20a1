#pragma once

// Splitting a font's single name into family and style, and classifying a
// style as regular, bold, italic or bold italic by its style words.

#include <string>

class VKFontStyleName;
class VKString;

enum VKStyleClass : int {
  kVKStyleClassRegular = 0,
  kVKStyleClassBold = 1,
  kVKStyleClassItalic = 2,
  kVKStyleClassBoldItalic = 3,
};

// The class whose style-word table holds the word (letter case matters): the
// preferred class's table first, then the others in class order. A word in
// no table is regular.
int VKFontStyleClassFromName(const char *word, int preferredClass);
// As VKFontStyleClassFromName, but -1 for a word in no table.
int VKFontStyleClassOfWord(const char *word, int preferredClass);
// Classifies what follows the first "-", ",", " " or "_" of the font name
// (the whole name without one).
int VKFontStyleClassFromFontName(const char *fontName, int preferredClass);
// Classifies what follows the last "-" of the font name with ",", " " and
// "_" removed ("Helvetica-Bold-Oblique" looks up "Oblique").
int VKFontStyleClassFromCompactName(const char *fontName, int preferredClass);

// The family and style parts of a font name.
struct VKFontNameParts {
  int hasHyphen = 0;  // 1 when the name held a "-"
  std::string familyPart;
  std::string stylePart;
};

// Splits a PostScript or display name: words are spaced at their capitals,
// the text after the first "-" is the style ("MinionPro-BoldIt" gives
// "Minion Pro" and "Bold It"); a name without one is split at its first
// style word after the first word ("Arial Bold Italic" gives "Arial" and
// "Bold Italic"). With a family name that begins the family part, the family
// part becomes that name and the rest moves to the style part.
void VKSplitFontName(const VKString *fontName, const VKString *familyName, VKFontNameParts *parts);

// A new VKFontStyleName (owned by the caller) holding the two parts of
// VKSplitFontName.
VKFontStyleName *VKFontStyleNameFromFontName(const VKString *fontName, const VKString *familyName);

// The font name fields of a font as the IDML writer keeps them, each a
// 0-terminated UTF-8 buffer.
struct VKFontNameFields {
  char family[1026];
  char name[1026];
  char postScriptName[1026];
  char styleName[1026];
  char fullName[1026];
  char fullNameNative[1026];
  char styleNameNative[1026];
};

// Gives the family "ITC Stone Serif" the names its fonts are known by in
// page-layout documents, keyed by the PostScript name; other fonts are left
// unchanged.
void VKApplyFontNameAliases(VKFontNameFields *fields);
