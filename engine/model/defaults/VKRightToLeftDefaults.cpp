/*
 * Turns a document flagged as Arabic or Hebrew into a right-to-left one. The values are first set
 * in the document's default character and paragraph records, and a fixed selection of them is then
 * copied from there into attribute dictionaries: the text defaults, the paragraph style for no
 * style, and the object styles. The order matters, because the copy reads whatever the records
 * hold at that moment, including the id of the font family made just before. A flag for each
 * script in the document keeps the work from being done twice.
 */
#include "engine/model/defaults/VKRightToLeftDefaults.h"

#include <new>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKLookupByID.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/defaults/VKDefaultAttributeStore.h"
#include "engine/model/defaults/VKDefaultFlags.h"
#include "engine/model/defaults/VKDefaultStyles.h"
#include "engine/model/defaults/VKDefaultStylesAndSwatches.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/defaults/VKDocumentLanguages.h"
#include "engine/model/defaults/VKLanguageTable.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/text/VKStoryPreference.h"

namespace {

constexpr int32_t kNaskhKashidaJustificationFrac = 6;
constexpr int32_t kDefaultJustification = 0;
// Used for paragraphs only. Characters and stories number their directions differently, where 1
// would mean left to right, so this must not be swapped with kDirectionCode.
constexpr int32_t kRightToLeftDirection = 1;
constexpr int32_t kRightAlign = 2;
constexpr int32_t kRightToLeftBinding = 2;
// The right-to-left code of characters and stories (0 is the default or
// unknown direction, 1 left to right).
constexpr int32_t kDirectionCode = 2;
// In points: 0.25 / 25.4 * 72 = 0.70866.
constexpr double kSnapZone = 0.7086614173228347;  // 0.25 mm
constexpr int32_t kFontType = 7;
constexpr int32_t kArabicScript = 4;
constexpr int32_t kHebrewScript = 5;
// The position in this list is also stored in each font style as values[0], so reordering the
// names changes the records.
constexpr const char *kStyleNames[] = {"Regular", "Bold", "Italic", "Bold Italic"};

bool isArabic(const VKDocumentDataRec *rec) {
  return (rec->documentFlags & kVKDocumentFlagArabic) != 0;
}
bool isHebrew(const VKDocumentDataRec *rec) {
  return (rec->documentFlags & kVKDocumentFlagHebrew) != 0;
}

// Stores the right-to-left values of the default records into dictionary.
void storeRightToLeftSet(const VKDocumentDataRec *rec, VKBinaryDict *dictionary) {
  // Callers pass the dictionary of a style or document without checking it, so a missing one is
  // skipped here.
  if (dictionary == nullptr) return;
  const VKCharAttribs &character = rec->defaultCharAttribs;
  const VKParaAttribs &paragraph = rec->defaultParaAttribs;
  VKSetNumberByName(dictionary, kVKTextDefaultKind, "AppliedLanguage", character.appliedLanguage);
  // An id of 0 is left out, so the dictionary keeps any font entry it already has instead of being
  // pointed at no font.
  if (character.appliedFont != 0) {
    VKSetNumberByName(dictionary, kVKTextDefaultKind, "AppliedFont", character.appliedFont);
  }
  VKSetNumberByName(dictionary, kVKTextDefaultKind, "Composer", paragraph.composer);
  VKSetNumberByName(dictionary, kVKTextDefaultKind, "ParagraphDirection",
                    paragraph.paragraphDirection);
  VKSetNumberByName(dictionary, kVKTextDefaultKind, "ParagraphJustification",
                    paragraph.paragraphJustification);
  VKSetNumberByName(dictionary, kVKTextDefaultKind, "Justification", paragraph.justification);
  VKSetNumberByName(dictionary, kVKTextDefaultKind, "CharacterDirection",
                    paragraph.characterDirection);
  VKSetNumberByName(dictionary, kVKTextDefaultKind, "SingleWordJustification",
                    paragraph.singleWordJustification);
  VKSetNumberByName(dictionary, kVKTextDefaultKind, "BulletsAlignment", paragraph.bulletsAlignment);
  VKSetNumberByName(dictionary, kVKTextDefaultKind, "NumberingAlignment",
                    paragraph.numberingAlignment);
  VKSetNumberByName(dictionary, kVKTextDefaultKind, "Ligatures", character.ligatures);
}

// Gives null for a missing group, a group of another type or one without styles, since
// dynamic_cast passes null through. The group still owns the dictionary returned.
VKBinaryDict *stylesOf(VKObject *group) {
  auto *stylesGroup = dynamic_cast<VKStylesGroup *>(group);
  return stylesGroup != nullptr ? stylesGroup->record.styles.get() : nullptr;
}

// Does not throw when the VKString object itself can't be allocated; the result is then empty,
// which callers test before they use the record.
VKRef<VKString> newString(const std::string &text) {
  return VKRef<VKString>::adopt(new (std::nothrow) VKString(text.c_str()));
}

// Compares with every entry in turn, skipping entries that are not families or have no name. The
// dictionary itself must not be null.
bool hasFamilyNamed(const VKBinaryDict *families, const char *name) {
  for (int64_t index = 0; index < families->count(); ++index) {
    const auto *family = dynamic_cast<const VKFontFamily *>(families->objectAtIndex(index));
    if (family != nullptr && family->record.Name && family->record.Name->isEqualToCString(name))
      return true;
  }
  return false;
}

// Builds a complete style or returns an empty reference. The PostScript name joins its parts with
// a hyphen and the full name with a space; a style called "Bold Italic" keeps its inner space in
// both.
VKRef<VKFontStyle> makeFontStyle(const std::string &family, const std::string &postScriptFamily,
                                 const char *style, int32_t script, int32_t index) {
  auto font = VKRef<VKFontStyle>::adopt(new (std::nothrow) VKFontStyle());
  if (!font) return {};
  VKFontStyleRec &record = font->record;
  const std::string fullName = family + " " + style;
  record.PostScriptName = newString(postScriptFamily + "-" + style);
  record.FontFamily = newString(family);
  record.FullName = newString(fullName);
  record.Name = newString(fullName);
  record.FullNameNative = newString(fullName);
  record.FontStyleName = newString(style);
  record.FontStyleNameNative = newString(style);
  record.FontType = kFontType;
  record.WritingScript = script;
  record.values[0] = index;
  // All strings are tested together once they are assigned, so no style with a missing name leaves
  // this function.
  if (!record.PostScriptName || !record.FontFamily || !record.FullName || !record.Name ||
      !record.FullNameNative || !record.FontStyleName || !record.FontStyleNameNative) {
    return {};
  }
  return font;
}

}  // namespace

// Builds the family completely before entering it in the document, so a failure on the way returns
// 0 without leaving a partial family behind. At most an empty dictionary of families remains.
int32_t VKCreateRightToLeftFontFamily(VKDocumentDataRec *rec) {
  if (rec == nullptr || (!isArabic(rec) && !isHebrew(rec))) return 0;
  if (rec->fontFamilies == nullptr) rec->fontFamilies = new (std::nothrow) VKBinaryDict();
  if (rec->fontFamilies == nullptr) return 0;
  const bool arabic = isArabic(rec);
  const std::string name = arabic ? "Adobe Arabic" : "Adobe Hebrew";
  const std::string postScriptFamily = arabic ? "AdobeArabic" : "AdobeHebrew";
  const int32_t script = arabic ? kArabicScript : kHebrewScript;
  // Returns 0 and not the id of the family found, so the caller leaves the applied font as it is.
  if (hasFamilyNamed(rec->fontFamilies, name.c_str())) return 0;

  auto family = VKRef<VKFontFamily>::adopt(new (std::nothrow) VKFontFamily());
  if (!family) return 0;
  VKFontFamilyRec &record = family->record;
  record.Name = newString(name);
  record.strings[0] = newString(name);
  record.fontType = kFontType;
  record.writingScript = script;
  if (!record.Name || !record.strings[0]) return 0;
  for (int index = 0; index < 4; ++index) {
    VKRef<VKFontStyle> font =
        makeFontStyle(name, postScriptFamily, kStyleNames[index], script, index);
    if (!font) return 0;
    VKFontFamilyAddFont(family.get(), font.get());
  }
  // Adding a font reports nothing back to the loop, so the count confirms here that all four
  // arrived.
  if (!record.fonts || record.fonts->count() != 4) return 0;
  // The id is drawn only after everything else has succeeded, so failed attempts above don't use
  // one up.
  record.Self = VKNextObjectID(rec);
  record.secondID = record.Self;
  rec->fontFamilies->setObjectForKey(family.get(), record.Self, kVKValueTypeObject, 0);
  // Reads the entry back, so an id is returned only if the dictionary really holds this family
  // under it.
  return rec->fontFamilies->objectForKey(record.Self) == family.get() ? record.Self : 0;
}

void VKApplyRightToLeftDefaults(VKDocumentDataRec *rec) {
  if (rec == nullptr) return;
  // Runs on every call and for every document, ahead of the script checks, because the style
  // lookups below need the groups it makes.
  VKCreateDefaultStylesAndSwatches(rec, 1);
  const bool arabic = isArabic(rec);
  int32_t language = 0;
  if (arabic) {
    // The flag is set before the work starts. A later step that can't finish, such as making the
    // font family, is therefore not tried again by another call.
    if ((rec->documentFlags & kVKDocumentFlagArabicDefaultsApplied) != 0) return;
    rec->documentFlags |= kVKDocumentFlagArabicDefaultsApplied;
    language = kVKLanguageNumberArabic;
    // Arabic documents get Farsi as an additional language; the language applied to the text is
    // still Arabic.
    VKAddDocumentLanguage(rec, kVKLanguageNumberFarsi);
  } else if (isHebrew(rec)) {
    if ((rec->documentFlags & kVKDocumentFlagHebrewDefaultsApplied) != 0) return;
    rec->documentFlags |= kVKDocumentFlagHebrewDefaultsApplied;
    language = kVKLanguageNumberHebrew;
  } else {
    return;
  }
  // Has to come before the assignments below, so that the right-to-left values have the last word
  // in the records.
  VKInitDefaultTextAttribs(rec);
  VKCharAttribs &character = rec->defaultCharAttribs;
  VKParaAttribs &paragraph = rec->defaultParaAttribs;
  paragraph.appliedLanguage = language;
  character.appliedLanguage = language;

  rec->documentPreference.PageBinding = kRightToLeftBinding;
  paragraph.composer = vkComposer::kWorldReadyComposer;
  // Arabic gets 6, the Naskh setting with kashidas; Hebrew gets 0.
  paragraph.paragraphJustification =
      arabic ? kNaskhKashidaJustificationFrac : kDefaultJustification;
  paragraph.paragraphDirection = kRightToLeftDirection;
  paragraph.justification = kRightAlign;
  paragraph.singleWordJustification = kRightAlign;
  paragraph.bulletsAlignment = kRightAlign;
  paragraph.numberingAlignment = kRightAlign;
  character.composer = vkComposer::kWorldReadyComposer;
  character.characterDirection = kDirectionCode;
  character.composerOptions |= kVKComposerRightToLeft;
  character.ligatures = 1;
  // Must happen before the values are stored, as the stored font is read from the character
  // record. A result of 0 leaves the font already set there.
  const int32_t family = VKCreateRightToLeftFontFamily(rec);
  if (family > 0) character.appliedFont = family;

  // A dictionary made here starts from the records as just changed. One that already existed gets
  // only the selected values and keeps its other entries.
  if (rec->textDefaults == nullptr) rec->textDefaults = VKCreateDefaultTextAttributes(rec);
  storeRightToLeftSet(rec, rec->textDefaults);
  rec->storyPreference.StoryDirection = kDirectionCode;
  rec->layoutAdjustmentPreference.SnapZone = kSnapZone;

  auto *noParagraphStyle = dynamic_cast<VKStyle *>(
      VKLookupByID(stylesOf(rec->paragraphStyleGroup), rec->builtInIDs[kVKSlotNoParagraphStyle]));
  if (noParagraphStyle != nullptr)
    storeRightToLeftSet(rec, noParagraphStyle->record.attributes.get());

  // The object styles may not exist yet, and the loop below needs them; if they still can't be
  // found after this, the function ends with the other changes in place.
  if (rec->objectStyleGroup == nullptr) {
    VKCreateDefaultObjectStyles(rec, static_cast<int32_t>(rec->documentType));
  }
  VKBinaryDict *objectStyles = stylesOf(rec->objectStyleGroup);
  if (objectStyles == nullptr) return;
  for (int64_t index = 0; index < objectStyles->count(); ++index) {
    auto *style = dynamic_cast<VKStyle *>(objectStyles->objectAtIndex(index));
    if (style == nullptr) continue;
    auto *story =
        dynamic_cast<VKStoryPreference *>(style->record.objectStyle.storyPreference.get());
    // A style without a story preference is passed over entirely, so its attributes are not
    // changed either.
    if (story == nullptr) continue;
    // The normal graphics frame keeps its own story direction, but like the others it still
    // receives the text attributes.
    if (style->record.Self != rec->builtInIDs[kVKSlotNormalGraphicsFrame])
      story->record.StoryDirection = kDirectionCode;
    storeRightToLeftSet(rec, style->record.attributes.get());
  }
}
