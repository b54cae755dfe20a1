/*
 * Turns the PostScript name of a text run into a document family and style, and records that use.
 * VKRegisterTextRunFont asks the platform for an installed face and hands over to
 * registerInstalled or, failing that, registerFromName. Both look the family up by name before
 * making one, and enter a new family in the document's dictionary before recording the use,
 * because VKAddUsedFont is given only the family's id. The caller's record is filled last, with
 * pointers into the family and style records.
 */
#include "engine/fonts_colours/usage/VKTextRunFonts.h"

#include <optional>
#include <string>
#include <vector>

#include "engine/fonts_colours/fonts/VKFontStyleNames.h"
#include "engine/fonts_colours/usage/VKUsedFonts.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKCompositeFont.h"
#include "engine/model/classes/VKFontFamily.h"
#include "platform/text/InstalledFonts.h"

namespace {

using ardix::platform::FontDescriptor;

VKRef<VKString> stringOf(const std::string &text) {
  return VKRef<VKString>::adopt(new VKString(text.c_str()));
}

// A null name matches nothing, not even an empty text.
bool nameIs(const VKRef<VKString> &name, const std::string &text) {
  return name && name->isEqualToCString(text.c_str());
}

// The style class of an installed face: its traits as the font services
// report them; a face with neither the bold nor the italic trait keeps the
// class that its PostScript name gives.
int traitClass(const FontDescriptor &face) {
  // Both traits are tested together first; otherwise a bold italic face would leave as plain bold.
  if (face.bold && face.italic) return kVKStyleClassBoldItalic;
  if (face.bold) return kVKStyleClassBold;
  if (face.italic) return kVKStyleClassItalic;
  return VKFontStyleClassFromFontName(face.postScriptName.c_str(), 0);
}

// The first family of the document named name, in storage order.
VKFontFamily *familyNamed(const VKBinaryDict *families, const std::string &name) {
  for (int64_t index = 0; index < families->count(); ++index) {
    // Entries of another class cast to null and are passed over.
    auto *family = dynamic_cast<VKFontFamily *>(families->objectAtIndex(index));
    if (family != nullptr && nameIs(family->record.Name, name)) return family;
  }
  return nullptr;
}

// The first style of the family with the PostScript name.
VKFontStyle *styleWithPostScriptName(const VKFontFamily *family,
                                     const std::string &postScriptName) {
  // registerFromName makes its families without a fonts array, so null here means that no style
  // has been added yet.
  const VKArray *fonts = family->record.fonts.get();
  if (fonts == nullptr) return nullptr;
  for (int64_t index = 0; index < fonts->count(); ++index) {
    auto *style = dynamic_cast<VKFontStyle *>(fonts->objectAtIndex(index));
    if (style != nullptr && nameIs(style->record.PostScriptName, postScriptName)) return style;
  }
  return nullptr;
}

// Takes the next object id of the document but does not enter the family in the dictionary; the
// caller names it, adds its styles and then stores it under Self.
VKRef<VKFontFamily> newFamily(VKDocumentDataRec *document, int32_t fontType) {
  auto family = VKRef<VKFontFamily>::adopt(new VKFontFamily());
  VKFontFamilyRec &record = family->record;
  record.fontType = fontType;
  record.Self = VKNextObjectID(document);
  record.secondID = -1;
  record.value = 0;
  return family;
}

// Call this only when the names are final: replacing Name or the style's FontStyleName afterwards
// would leave the caller's record with stale pointers.
void fill(VKTextRunFontRec *font, const VKFontFamily *family, const VKString *styleName) {
  font->familyID = family->record.Self;
  font->familyName = family->record.Name.get();
  font->styleName = styleName;
}

const VKString *styleNameOf(const VKFontStyle *style) {
  return style != nullptr ? style->record.FontStyleName.get() : nullptr;
}

// The family of an installed face: found by its family name, else made with
// every installed member of that family as its styles.
void registerInstalled(VKDocumentDataRec *document, VKTextRunFontRec *font,
                       const std::string &postScriptName, const FontDescriptor &face,
                       double pointSize) {
  VKBinaryDict *families = document->fontFamilies;
  // A family already in the document is taken as it stands and gains no style here. If it lacks
  // the face, the use is recorded for the family with a null style name.
  if (VKFontFamily *family = familyNamed(families, face.familyName)) {
    const VKString *styleName = styleNameOf(styleWithPostScriptName(family, postScriptName));
    VKAddUsedFont(document, nullptr, family->record.Self, styleName, pointSize);
    fill(font, family, styleName);
    return;
  }
  VKRef<VKFontFamily> family = newFamily(document, font->fontType);
  VKFontFamilyRec &record = family->record;
  // The family takes the class, file and PostScript name of the face that was asked for, so these
  // depend on which member the document names first.
  record.values[0] = traitClass(face);
  record.fontInformation.systemName = stringOf(face.path);
  record.Name = stringOf(face.familyName);
  record.strings[0] = stringOf(face.postScriptName);

  // Stays null when the member list is empty or holds no face with the requested PostScript name.
  const VKString *reported = nullptr;
  const std::vector<FontDescriptor> members =
      ardix::platform::InstalledFontFamilyMembers(face.familyName);
  if (!members.empty()) record.fonts = VKRef<VKArray>::adopt(new VKArray(members.size(), 4));
  for (const FontDescriptor &member : members) {
    auto style = VKRef<VKFontStyle>::adopt(new VKFontStyle());
    VKFontStyleRec &styleRecord = style->record;
    // The requested face's family name goes to every style, so they all agree with the name
    // familyNamed will look for.
    styleRecord.FontFamily = stringOf(face.familyName);
    styleRecord.PostScriptName = stringOf(member.postScriptName);
    styleRecord.FontStyleName = stringOf(member.styleName);
    // Every member is an installed face: its file and traits are known.
    styleRecord.fontInformation.systemName = stringOf(member.path);
    styleRecord.values[0] = traitClass(member) | record.values[0];
    // Points into the style's own string, which outlives this loop because the family's list keeps
    // the style.
    if (member.postScriptName == postScriptName) reported = styleRecord.FontStyleName.get();
    VKFontFamilyAddFont(family.get(), style.get());
  }
  // The dictionary keeps the family after the local reference goes; its key is the id that fill
  // hands to the caller.
  families->setObjectForKey(family.get(), record.Self, 0, 0);
  VKAddUsedFont(document, nullptr, record.Self, reported, pointSize);
  fill(font, family.get(), reported);
}

// The family and style of a name no installed face carries, from the words
// the name splits into.
void registerFromName(VKDocumentDataRec *document, VKTextRunFontRec *font,
                      const std::string &postScriptName, double pointSize) {
  VKBinaryDict *families = document->fontFamilies;
  auto name = stringOf(postScriptName);
  // The family words and the style words of the name.
  VKFontNameParts parts;
  {
    // The split object is released at the end of this block, so its parts are copied into parts; a
    // missing part becomes an empty string.
    auto split = VKRef<VKFontStyleName>::adopt(VKFontStyleNameFromFontName(name.get(), nullptr));
    auto text = [](const VKRef<VKString> &part) {
      const char *bytes = part ? part->cString() : nullptr;
      return std::string(bytes != nullptr ? bytes : "");
    };
    parts.familyPart = text(split->record.familyPart);
    parts.stylePart = text(split->record.stylePart);
  }

  // Set only when a family is made here: it owns the family until the dictionary does, and later
  // tells whether the family still has to be stored.
  VKRef<VKFontFamily> made;
  VKFontFamily *family = familyNamed(families, parts.familyPart);
  if (family == nullptr) {
    made = newFamily(document, font->fontType);
    family = made.get();
    family->record.Name = stringOf(parts.familyPart);
    family->record.strings[0] = stringOf(parts.familyPart);
    family->record.values[0] = VKFontStyleClassFromFontName(parts.stylePart.c_str(), 0);
  }
  VKFontStyle *style = styleWithPostScriptName(family, postScriptName);
  // Unlike registerInstalled, this path adds a missing style to a family that already exists, so a
  // second name with the same family words extends that family.
  if (style == nullptr) {
    auto added = VKRef<VKFontStyle>::adopt(new VKFontStyle());
    VKFontStyleRec &record = added->record;
    // Family "Myriad Pro" with style "Bold" gives "Myriad Pro Bold"; without style words the
    // family part stands alone, with no trailing space.
    const std::string fullName =
        parts.stylePart.empty() ? parts.familyPart : parts.familyPart + " " + parts.stylePart;
    record.PostScriptName = name;
    record.FontFamily = stringOf(parts.familyPart);
    record.Name = stringOf(fullName);
    record.FullName = stringOf(fullName);
    record.FontStyleName = stringOf(parts.stylePart);
    record.FontStyleNameNative = stringOf(parts.stylePart);
    record.values[0] =
        VKFontStyleClassFromFontName(postScriptName.c_str(), 0) | family->record.values[0];
    VKFontFamilyAddFont(family, added.get());
    style = added.get();
  }
  if (made) families->setObjectForKey(family, family->record.Self, 0, 0);
  VKAddUsedFont(document, nullptr, family->record.Self, styleNameOf(style), pointSize);
  fill(font, family, styleNameOf(style));
}

}  // namespace

void VKRegisterTextRunFont(VKDocumentDataRec *document, VKTextRunFontRec *font, double pointSize) {
  if (document == nullptr || font == nullptr) return;
  char text[kVKCStringBufferSize];
  VKUniStrToUTF8(&font->postScriptName, text);
  const std::string postScriptName = text;
  // Tested before the dictionary is made, so an ignored name leaves the document without one if it
  // had none, and the caller's record as it was.
  if (postScriptName.empty() || postScriptName == "AdobeInvisFont") return;
  // Both paths read the dictionary without a null check, so it has to exist from here on.
  if (document->fontFamilies == nullptr) document->fontFamilies = new VKBinaryDict();
  if (const std::optional<FontDescriptor> face =
          ardix::platform::InstalledFontWithPostScriptName(postScriptName)) {
    registerInstalled(document, font, postScriptName, *face, pointSize);
  } else {
    registerFromName(document, font, postScriptName, pointSize);
  }
}
