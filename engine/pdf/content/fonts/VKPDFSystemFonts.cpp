/*
 * Matches a PDF font to an installed font by PostScript name and enters its family and styles in
 * the document model. Resolving first makes sure the font has a name, then looks it up, fills a
 * VKSystemFontNames and passes that to registration, which reuses a family of the same name or
 * makes one and adds the missing styles. The names record is a shared work area: its member fields
 * must be set before registration and are overwritten while styles are added. A fontID other than
 * 0 marks a font as resolved and ends a later attempt early.
 */
#include "engine/pdf/content/fonts/VKPDFSystemFonts.h"

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "engine/fonts_colours/fonts/VKFontKind.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/fonts/VKPDFFontNames.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "platform/text/InstalledFonts.h"

namespace {

using ardix::platform::FontDescriptor;

// Context flags and document flags read here.
constexpr uint32_t kPreviewRead = 1u << 1;
constexpr uint32_t kIllustratorRead = 1u << 2;
constexpr uint32_t kDocumentFlagSourceNames = 1u << 1;

// Flag bits of families and styles made here.
constexpr uint32_t kRegisteredWithAllMembers = 1u << 1;
constexpr uint32_t kNotIllustrator = 1u << 5;
constexpr uint32_t kWidthRange = 1u << 6;
constexpr uint32_t kDocumentFlagCopy = 1u << 8;
constexpr uint32_t kEmbedded = 1u << 9;
constexpr uint32_t kStandardFont = 1u << 10;
// What a style takes over from its family. The standard-font and width-range bits are left out
// because addStyles works them out again for the style.
constexpr uint32_t kInheritedBits = kNotIllustrator | (1u << 7) | kDocumentFlagCopy | kEmbedded;
// Belongs to secondValue, whose bits are numbered apart from those of flags; it is set exactly
// when kEmbedded is.
constexpr uint32_t kSecondEmbedded = 1u << 2;

// Slots of the values kept with families and styles.
constexpr int kObjectNumberSlot = 0;
constexpr int kEncodingSlot = 1;

std::string text(const VKUniStr64 &name) {
  char buffer[kVKPDFFontTextSize * 4];
  VKPDFFontNameUTF8(&name, buffer, sizeof buffer);
  return buffer;
}

VKRef<VKString> stringOf(const VKUniStr64 &name) {
  return VKRef<VKString>::adopt(new VKString(text(name).c_str()));
}

// A missing string matches nothing, not even an empty name. The comparison is exact, so case
// counts.
bool equalsText(const VKString *value, const VKUniStr64 &name) {
  return value != nullptr && text(name) == value->cString();
}

// Leaves baseFont as it is: addStyles still compares the members with it after this call.
void takeNames(VKPDFFont *font, const VKSystemFontNames &names, const VKUniStr64 &postScriptName) {
  font->postScriptName = postScriptName;
  font->baseFontCopy = postScriptName;
  font->family = names.familyName;
  font->fullName = names.displayName;
  font->style = names.memberStyleName;
}

bool previewRead(const VKPDFContext *context) {
  return (context->contextFlags & kPreviewRead) != 0;
}

// Decides two things together: whether the file's own names are stored, and whether a font with a
// program gets the embedded bit.
bool keepsSourceNames(const VKPDFContext *context) {
  return previewRead(context) || (context->documentFlags & kDocumentFlagSourceNames) != 0;
}

// Works from the font and the context, not from the installed font's members. kNotIllustrator is
// the inverse of its context flag, so it is set when that flag is missing.
uint32_t familyFlags(const VKPDFContext *context, const VKPDFFont *font,
                     const VKSystemFontNames &names) {
  uint32_t flags = 0;
  if ((context->contextFlags & kIllustratorRead) == 0) flags |= kNotIllustrator;
  // One of the two bounds is enough.
  if ((font->programFlags & (kVKPDFProgramFirstChar | kVKPDFProgramLastChar)) != 0)
    flags |= kWidthRange;
  if ((context->documentFlags & kDocumentFlagSourceNames) != 0) flags |= kDocumentFlagCopy;
  // A program alone does not set the bit when source names are not kept. Type 3 fonts get it
  // either way, by the font's kind or the dictionary's.
  const bool embedded =
      (font->programData != nullptr || font->programStream != nullptr) && keepsSourceNames(context);
  if (embedded || font->fontKind == kVKFontKindType3 || font->dictKind == kVKFontKindType3)
    flags |= kEmbedded;
  // The display name is tested first because it can name a single face; the family name stands in
  // when it is empty.
  const std::string standardName =
      names.displayName.count > 0 ? text(names.displayName) : text(names.familyName);
  if (VKPDFIsStandardFontName(standardName.c_str())) flags |= kStandardFont;
  return flags;
}

// Stores the name as the file gave it, then the working base name. Both slots stay untouched when
// source names are not kept.
void setSourceNames(const VKPDFContext *context, const VKPDFFont *font, VKUniStr64 fixedNames[2]) {
  if (!keepsSourceNames(context)) return;
  fixedNames[0] = font->rawBaseFont;
  fixedNames[1] = font->baseFont;
}

// Adds one style for each member, or, with addAllStyles 0, for members whose PostScript name
// equals the font's baseFont. The member fields of names are rewritten on the way, so afterwards
// they describe the last member looked at and not the one the caller put in.
void addStyles(VKPDFContext *context, VKPDFFont *font, VKFontFamily *family,
               VKSystemFontNames *names, const std::vector<FontDescriptor> &members,
               int32_t addAllStyles) {
  VKFontFamilyRec &familyRecord = family->record;
  for (const FontDescriptor &member : members) {
    VKPDFSetFontName(&names->memberPostScriptName, member.postScriptName.c_str());
    if (addAllStyles == 0 && !VKUniStr64Equal(names->memberPostScriptName, font->baseFont))
      continue;
    VKPDFSetFontName(&names->memberStyleName, member.styleName.c_str());
    auto style = VKRef<VKFontStyle>::adopt(new (std::nothrow) VKFontStyle());
    // When memory runs out, the styles added so far stay in the family.
    if (!style) return;
    VKFontStyleRec &record = style->record;
    record.FontFamily = stringOf(names->familyName);
    record.Name = stringOf(names->displayName);
    record.FullName = stringOf(names->displayName);
    record.PostScriptName = stringOf(names->memberPostScriptName);
    record.FontStyleName = stringOf(names->memberStyleName);
    record.Status = 0;
    record.FontType = familyRecord.fontType;
    record.values[kObjectNumberSlot] = font->objectRef.number;
    record.values[kEncodingSlot] = font->encodingKind;
    setSourceNames(context, font, record.fixedNames);
    // Taken from the family record, so a style added to a family that existed before follows that
    // family's flags and not the current context.
    uint32_t flags = familyRecord.flags & kInheritedBits;
    if (VKPDFIsStandardFontName(member.postScriptName.c_str())) flags |= kStandardFont;
    if ((font->programFlags & (kVKPDFProgramFirstChar | kVKPDFProgramLastChar)) != 0)
      flags |= kWidthRange;
    if (addAllStyles != 0) flags |= kRegisteredWithAllMembers;
    record.flags = flags;
    record.secondValue = (flags & kEmbedded) != 0 ? static_cast<int32_t>(kSecondEmbedded) : 0;
    VKFontFamilyAddFont(family, style.get());
    // A preview read that wants one style is done after the first match.
    if (previewRead(context) && addAllStyles == 0) return;
  }
}

}  // namespace

// Clears the whole record first, which leaves the style name empty. The member starts out as the
// installed font itself, so a caller that knows the member sets both member fields after this
// call.
void VKPDFFontNamesFromFont(const FontDescriptor &installed, VKSystemFontNames *names) {
  *names = {};
  VKPDFSetFontName(&names->familyName, installed.familyName.c_str());
  VKPDFSetFontName(&names->fontName, installed.postScriptName.c_str());
  names->memberPostScriptName = names->fontName;
  VKPDFSetFontName(&names->displayName, installed.displayName.c_str());
}

// Answers 0, with fontID unchanged, when there is no document to register in. Otherwise the font
// gets the ID of a family found by name or of a new one, and the answer is 1.
int32_t VKPDFRegisterFontFamily(VKPDFContext *context, VKPDFFont *font,
                                const FontDescriptor &installed, VKSystemFontNames *names,
                                int32_t addAllStyles) {
  // Comes before the first look at the document's families, which are read and changed below.
  VKPDFAwaitModel(context);
  VKDocumentDataRec *document = context->owner != nullptr ? context->owner->dataRec : nullptr;
  if (document == nullptr) return 0;
  VKFontFamily *family = nullptr;
  // A preview read for a single style skips the search and goes straight to making a family.
  if (!(previewRead(context) && addAllStyles == 0) && document->fontFamilies != nullptr) {
    for (int64_t index = 0; index < document->fontFamilies->count(); ++index) {
      auto *candidate = static_cast<VKFontFamily *>(document->fontFamilies->objectAtIndex(index));
      if (candidate == nullptr || !equalsText(candidate->record.Name.get(), names->familyName))
        continue;
      family = candidate;
      font->fontID = static_cast<uint32_t>(candidate->record.Self);
      // Names for the case that the family lacks this style; a matching style below replaces them
      // with the member's.
      takeNames(font, *names, names->fontName);
      const VKArray *styles = candidate->record.fonts.get();
      for (int64_t styleIndex = 0; styles != nullptr && styleIndex < styles->count();
           ++styleIndex) {
        auto *style = static_cast<VKFontStyle *>(styles->objectAtIndex(styleIndex));
        if (style == nullptr ||
            !equalsText(style->record.PostScriptName.get(), names->memberPostScriptName))
          continue;
        takeNames(font, *names, names->memberPostScriptName);
        // Family and style are both there already, so nothing is added.
        return 1;
      }
      // The family exists without this style: it is kept, and addStyles fills it below.
      break;
    }
  }
  if (family == nullptr) {
    if (document->fontFamilies == nullptr) document->fontFamilies = new VKBinaryDict();
    font->fontID = static_cast<uint32_t>(VKNextObjectID(document));
    takeNames(font, *names, names->memberPostScriptName);
    // Remembered for invisible OCR text, whose font VKPDFResolveSystemFont renames to this one.
    if (text(font->baseFont) == "ArialUnicodeMS") {
      context->content->fonts.arialUnicodeFamilyID = static_cast<int32_t>(font->fontID);
    }
    auto created = VKRef<VKFontFamily>::adopt(new (std::nothrow) VKFontFamily());
    if (!created) return 1;
    VKFontFamilyRec &record = created->record;
    // The same number serves as the font's fontID, the record's Self and secondID, and the key in
    // the dictionary, so a family can be found from the font.
    record.Self = static_cast<int32_t>(font->fontID);
    record.secondID = record.Self;
    record.fontType = font->fontKind;
    record.value = font->programKind;
    record.Name = stringOf(names->familyName);
    record.strings[0] = stringOf(names->displayName);
    setSourceNames(context, font, record.fixedNames);
    record.flags = familyFlags(context, font, *names);
    record.secondValue =
        (record.flags & kEmbedded) != 0 ? static_cast<int32_t>(kSecondEmbedded) : 0;
    record.values[kObjectNumberSlot] = font->objectRef.number;
    record.values[kEncodingSlot] = font->encodingKind;
    document->fontFamilies->setObjectForKey(created.get(), record.Self, kVKValueTypeObject, 0);
    family = created.get();
  }
  const std::vector<FontDescriptor> members =
      ardix::platform::InstalledFontFamilyMembers(installed.familyName);
  addStyles(context, font, family, names, members, addAllStyles);
  return 1;
}

// Builds a name from the kind and a running number for that kind: the first such font ends in
// "_1", the next in "_2". The other names are derived afterwards because they depend on the new
// base name.
void VKPDFNameUnnamedFont(VKPDFContext *context, VKPDFFont *font) {
  // Keeps the index inside the array of counters: kinds below 0 or from 28 up are counted as
  // unknown.
  const int32_t kind = font->fontKind >= 0 && font->fontKind < kVKPDFFontKindCount
                           ? font->fontKind
                           : kVKFontKindUnknown;
  const int32_t number = ++context->content->fonts.unnamedFontCounts[kind];
  const std::string name = std::string(VKFontKindName(kind)) + "_" + std::to_string(number);
  VKPDFSetFontName(&font->baseFont, name.c_str());
  VKPDFDeriveFontNames(context, font);
}

// Answers 1 when the font has an ID, old or new, and 0 when no installed font has its name or
// there is no document.
int32_t VKPDFResolveSystemFont(VKPDFContext *context, VKPDFFont *font, int32_t addAllStyles) {
  if (context == nullptr) return 0;
  // Naming and the OCR renaming happen even for a font that already has an ID, and must come
  // before the lookup, which goes by baseFont.
  if (font->baseFont.count == 0) VKPDFNameUnnamedFont(context, font);
  // The font of invisible OCR text.
  if (text(font->baseFont) == "HiddenHorzOCR") VKPDFSetFontName(&font->baseFont, "ArialUnicodeMS");
  if (font->fontID != 0) return 1;
  const std::optional<FontDescriptor> installed =
      ardix::platform::InstalledFontWithPostScriptName(text(font->baseFont));
  if (!installed) return 0;
  VKSystemFontNames names;
  VKPDFFontNamesFromFont(*installed, &names);
  // Looks for the exact face within the family, since the style name is taken from the member's
  // descriptor.
  for (const FontDescriptor &member :
       ardix::platform::InstalledFontFamilyMembers(installed->familyName)) {
    VKUniStr64 memberName;
    VKPDFSetFontName(&memberName, member.postScriptName.c_str());
    if (!VKUniStr64Equal(memberName, font->baseFont)) continue;
    names.memberPostScriptName = memberName;
    VKPDFSetFontName(&names.memberStyleName, member.styleName.c_str());
    return VKPDFRegisterFontFamily(context, font, *installed, &names, addAllStyles);
  }
  // No member has the font's exact name, so the installed font's own PostScript name stands for
  // the member and the style name stays empty.
  VKPDFFontNamesFromFont(*installed, &names);
  return VKPDFRegisterFontFamily(context, font, *installed, &names, addAllStyles);
}
