/*
 * Answers questions about one font of a document from two records: the font at index_ and the
 * family whose id is the object id. Both are looked up through the document link when first needed
 * and then kept as plain pointers; a lookup that fails is not remembered, so the next call tries
 * again. Names and file details come from the first record with a usable value, font before
 * family. Many status tests run one predicate over a common view of both records and hold when
 * either passes. fileLocation and isMissing combine these tests, and in fileLocation their order
 * decides the answer.
 */
#include "bridge/facade/DSFontObject.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bridge/facade/DSElementFactories.h"
#include "bridge/facade/DSFacadeText.h"
#include "bridge/facade/DSLocalizedString.h"
#include "engine/fonts_colours/fonts/VKFontFile.h"
#include "engine/fonts_colours/fonts/VKFontFileInfo.h"
#include "engine/fonts_colours/fonts/VKFontNames.h"
#include "engine/fonts_colours/fonts/VKFontResolution.h"
#include "engine/fonts_colours/usage/VKUsedFonts.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKFontFamily.h"
#include "platform/text/Font.h"

using ardix::platform::Font;

namespace {

// Font flag bits (the records' flags).
constexpr uint32_t kFromDocument = 1u << 5;
constexpr uint32_t kEmbeddedProgram = 1u << 9;
constexpr uint32_t kStandard14 = 1u << 10;
// File flag bits (fontInformation.flags).
constexpr uint32_t kFileExists = 1u << 0;
constexpr uint32_t kFileDisabled = 1u << 1;
constexpr uint32_t kProgramPresent = 1u << 2;
// Location flag masks.
constexpr int32_t kDocumentFolder = 0x1;
constexpr int32_t kAdobeFonts = 0x4;
constexpr int32_t kApplicationFolders = 0x700;
// Bits 4 to 7, 11 and 12. The four location masks share no bit, and one set bit of a mask is
// enough for its test to hold.
constexpr int32_t kSystemFolders = 0x18F0;
constexpr int kEncodingSlot = 1;

// What the facade reads of a family or font record, which keep the same
// facts under partly different names.
struct RecordView {
  uint32_t flags = 0;
  int32_t locationFlags = 0;
  // The pointers borrow from the record the view was made of, so a view must not outlive that
  // record.
  const VKFontUsage *usage = nullptr;
  const VKFontInformation *file = nullptr;
  const VKUniStr64 *fixedNames = nullptr;
  int32_t fontType = kVKFontTypeUnknown;
  int32_t encoding = -1;

  bool has(uint32_t bit) const { return (flags & bit) != 0; }
  // Reads file without a null check, which holds because both viewOf overloads set it to the
  // address of a record's member.
  bool fileHas(uint32_t bit) const { return (file->flags & bit) != 0; }
};

// The braces fill RecordView by position, so the values have to stay in the order of its fields.
RecordView viewOf(const VKFontStyleRec &style) {
  return {style.flags,
          style.fontSource,
          &style.usage,
          &style.fontInformation,
          style.fixedNames,
          style.FontType,
          style.values[kEncodingSlot]};
}

RecordView viewOf(const VKFontFamilyRec &family) {
  return {family.flags,
          family.fontSource,
          &family.usage,
          &family.fontInformation,
          family.fixedNames,
          family.fontType,
          family.values[kEncodingSlot]};
}

// Empty text counts as absent, which lets the callers' chains of names move on to the next
// candidate.
std::optional<std::string> present(const VKString *text) {
  if (text == nullptr || text->length() <= 0) return std::nullopt;
  return DSText(text);
}

std::optional<std::string> present(const VKUniStr64 &units) {
  if (units.count == 0) return std::nullopt;
  char buffer[kVKCStringBufferSize];
  // At most 66 units are handed to the conversion: a count of 70 is cut to 66, a count of 12 stays
  // 12.
  VKUniStrToUTF8Chars(units.units, std::min<int64_t>(units.count, 66), buffer);
  return std::string(buffer);
}

std::optional<std::string> fileName(const RecordView &record, int slot) {
  return present(record.file->names[slot].get());
}

bool hasPath(const RecordView &record) { return VKFontFileInfoHasPath(*record.file); }

}  // namespace

// A negative style index becomes 0, so -1 asks for the family's first font.
VKRef<DSObject> DSMakeFontObject(uint32_t familyId, int32_t styleIndex,
                                 DSDocumentObject *document) {
  VKRef<DSFontObject> font =
      DSFontObject::create(familyId, static_cast<uint32_t>(std::max(styleIndex, 0)), document);
  return VKRef<DSObject>::retain(font.get());
}

// The constructor is private and the destructor protected, so other code gets a font facade here
// and holds it by reference, not on the stack.
VKRef<DSFontObject> DSFontObject::create(uint32_t familyId, uint32_t styleIndex,
                                         DSDocumentObject *document) {
  return VKRef<DSFontObject>::adopt(new DSFontObject(familyId, styleIndex, document));
}

// Nothing is looked up here: the family id becomes the object id, which vkFontFamilyPtr later uses
// as its key. A family that does not exist therefore shows up as null records, not as a failed
// construction.
DSFontObject::DSFontObject(uint32_t familyId, uint32_t styleIndex, DSDocumentObject *document)
    : DSObject(familyId), index_(styleIndex) {
  setType(DSObjectTypeFont);
  // The link is kept instead of the document pointer; without a link, or with a link whose
  // document is null, the first record lookup gives null.
  if (document != nullptr) link_ = document->link();
}

DSFontObject::~DSFontObject() = default;

VKFontFamily *DSFontObject::vkFontFamilyPtr() const {
  // Once found, the family is returned without asking the document again. The pointer holds no
  // reference, so it relies on the model keeping the family alive.
  if (family_ != nullptr) return family_;
  DSDocumentObject *document = documentObject();
  VKDocumentDataRec *record = document != nullptr ? document->vkDocumentDataRecPtr() : nullptr;
  if (record == nullptr || record->fontFamilies == nullptr) return nullptr;
  // A missing key or an object of another class leaves family_ null, and the search runs again on
  // the next call.
  family_ = dynamic_cast<VKFontFamily *>(
      record->fontFamilies->objectForKey(static_cast<int32_t>(objectId())));
  return family_;
}

VKFontFamilyRec *DSFontObject::vkFontFamilyRecPtr() const {
  VKFontFamily *family = vkFontFamilyPtr();
  return family != nullptr ? &family->record : nullptr;
}

VKFontStyleRec *DSFontObject::vkFontStyleRecPtr() const {
  if (style_ != nullptr) return &style_->record;
  VKFontFamilyRec *family = vkFontFamilyRecPtr();
  if (family == nullptr || !family->fonts) return nullptr;
  // An index equal to the count is already past the end: with three fonts, 0 to 2 are valid and 3
  // gives null. Callers then go on with the family record alone.
  if (static_cast<int64_t>(index_) >= family->fonts->count()) return nullptr;
  auto *style = dynamic_cast<VKFontStyle *>(family->fonts->objectAtIndex(index_));
  if (style != nullptr) style_ = style;
  return style_ != nullptr ? &style_->record : nullptr;
}

uint32_t DSFontObject::documentTypeCode() const {
  DSDocumentObject *document = documentObject();
  // Without a reachable document the type code is 0.
  VKDocumentDataRec *record = document != nullptr ? document->vkDocumentDataRecPtr() : nullptr;
  return record != nullptr ? record->documentType : 0;
}

// Names.

std::optional<std::string> DSFontObject::name() const {
  if (const VKFontStyleRec *style = vkFontStyleRecPtr()) {
    const RecordView view = viewOf(*style);
    // A font from the document prefers its fixed names, the display name in slot 1 before slot 0,
    // and then the PostScript name. If all three are empty it goes on to the general names below.
    if (view.has(kEmbeddedProgram) || view.has(kFromDocument)) {
      if (auto text = present(style->fixedNames[1])) return text;
      if (auto text = present(style->fixedNames[0])) return text;
      if (auto text = present(style->PostScriptName.get())) return text;
    }
    if (auto text = present(style->FullName.get())) return text;
    if (auto text = present(style->PostScriptName.get())) return text;
    if (auto text = present(style->FontFamily.get())) return text;
  }
  // Reached without a font record, but also when the font record exists and all its names are
  // empty.
  if (const VKFontFamilyRec *family = vkFontFamilyRecPtr()) {
    const RecordView view = viewOf(*family);
    if (view.has(kEmbeddedProgram) || view.has(kFromDocument)) {
      if (auto text = present(family->fixedNames[1])) return text;
      if (auto text = present(family->fixedNames[0])) return text;
    }
    if (auto text = present(family->Name.get())) return text;
    if (auto text = present(family->strings[0].get())) return text;
  }
  return std::nullopt;
}

std::optional<std::string> DSFontObject::postscriptName() const {
  const VKFontStyleRec *style = vkFontStyleRecPtr();
  return style != nullptr ? present(style->PostScriptName.get()) : std::nullopt;
}

std::optional<std::string> DSFontObject::familyName() const {
  const VKFontFamilyRec *family = vkFontFamilyRecPtr();
  // Reads Name only, without the fixed names and strings[0] that name() also tries.
  return family != nullptr ? present(family->Name.get()) : std::nullopt;
}

namespace {

std::optional<std::string> fileNameOf(const VKFontStyleRec *style, const VKFontFamilyRec *family,
                                      int slot) {
  if (style != nullptr) {
    if (auto text = fileName(viewOf(*style), slot)) return text;
  }
  if (family != nullptr) return fileName(viewOf(*family), slot);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> DSFontObject::version() const {
  return fileNameOf(vkFontStyleRecPtr(), vkFontFamilyRecPtr(), kVKFontNameVersion);
}
std::optional<std::string> DSFontObject::manufacturer() const {
  return fileNameOf(vkFontStyleRecPtr(), vkFontFamilyRecPtr(), kVKFontNameManufacturer);
}
std::optional<std::string> DSFontObject::copyright() const {
  return fileNameOf(vkFontStyleRecPtr(), vkFontFamilyRecPtr(), kVKFontNameCopyright);
}
std::optional<std::string> DSFontObject::trademark() const {
  return fileNameOf(vkFontStyleRecPtr(), vkFontFamilyRecPtr(), kVKFontNameTrademark);
}

VKFontStyle *DSFontObject::vkFontStylePtr() const {
  // Called for its effect: it fills style_ if it can. On failure style_ stays null, which
  // eitherRecord accepts.
  vkFontStyleRecPtr();
  return style_;
}

// The file.

namespace {

// Asks the font, then the family: test gets the record and whether the
// engine finds it available; false when neither answers true.
template <typename Test>
bool eitherRecord(const VKFontStyle *style, const VKFontFamily *family, Test test) {
  // A false from the font does not settle the question: a bit that is clear in the font record but
  // set in the family record still gives true.
  if (style != nullptr && test(viewOf(style->record), VKFontStyleIsAvailable(style))) return true;
  return family != nullptr && test(viewOf(family->record), VKFontFamilyIsAvailable(family));
}

bool isAdobeType(uint32_t type) { return VKIsAdobeDocumentType(type); }

}  // namespace

bool DSFontObject::fileExists() const {
  return eitherRecord(vkFontStylePtr(), vkFontFamilyPtr(),
                      [](const RecordView &view, bool available) {
                        // Either sign is enough, so a font the engine finds available counts as
                        // existing even when the file flag of its record is clear.
                        return available || view.fileHas(kFileExists);
                      });
}

// An existing file whose record carries the disabled flag. Availability
// is not asked here: an available font is one the font services offer, so
// counting it as disabled would show every installed font as
// "System Fonts <disabled>".
bool DSFontObject::isDisabled() const {
  if (!fileExists()) return false;
  // The two questions may be answered by different records: a font whose own record says the file
  // exists is disabled when only its family carries the disabled flag.
  return eitherRecord(vkFontStylePtr(), vkFontFamilyPtr(),
                      [](const RecordView &view, bool) { return view.fileHas(kFileDisabled); });
}

// The program is present when the record says so or when the document
// keeps the embedded program read for the family.
bool DSFontObject::isEmbedded() const {
  // Asked once, outside the predicate, because the answer depends on the family and is the same
  // for both records.
  const bool programRead = embeddedProgramFont() != nullptr;
  return eitherRecord(
      vkFontStylePtr(), vkFontFamilyPtr(), [programRead](const RecordView &view, bool) {
        // Both conditions must hold in the same record. Flags 0x220 (bits 5 and 9) pass alone,
        // 0x20 also needs the file flag or a program that was read, and 0x200 fails because bit 5
        // is missing.
        return view.has(kFromDocument) &&
               (view.has(kEmbeddedProgram) || view.fileHas(kProgramPresent) || programRead);
      });
}

namespace {

bool programReadFor(const VKFontFamily *family, const VKDocumentDataRec *record) {
  if (family == nullptr || record == nullptr || record->documentFontFiles == nullptr) return false;
  for (int64_t index = 0; index < record->documentFontFiles->count(); ++index) {
    const auto *file =
        dynamic_cast<const VKFontFile *>(record->documentFontFiles->objectAtIndex(index));
    // An id of 0 marks no embedded program, so it is excluded before the comparison; otherwise a
    // family with id 0 would match such files. A file whose first face has no font is passed over
    // and the search goes on.
    if (file != nullptr && file->embeddedFontID != 0 &&
        file->embeddedFontID == static_cast<uint32_t>(family->record.Self) &&
        file->faceAt(0) != nullptr && file->faceAt(0)->font != nullptr)
      return true;
  }
  return false;
}

}  // namespace

// Works without a facade: the caller hands over the records, and any of the three may be null. A
// null document record only means that no read program is found.
bool DSUsedFontIsEmbedded(const VKFontFamily *family, const VKFontStyle *style,
                          const VKDocumentDataRec *record) {
  const bool programRead = programReadFor(family, record);
  return eitherRecord(style, family, [programRead](const RecordView &view, bool) {
    return view.has(kFromDocument) &&
           (view.has(kEmbeddedProgram) || view.fileHas(kProgramPresent) || programRead);
  });
}

bool DSFontObject::isBase14() const {
  return eitherRecord(vkFontStylePtr(), vkFontFamilyPtr(), [](const RecordView &view, bool) {
    // Bit 10 alone is not enough: flags 0x420 pass, while 0x400 without bit 5 does not.
    return view.has(kFromDocument) && view.has(kStandard14);
  });
}

bool DSFontObject::isUsed() const {
  return eitherRecord(vkFontStylePtr(), vkFontFamilyPtr(), [](const RecordView &view, bool) {
    return (view.usage->flags & kVKFontUsed) != 0;
  });
}

bool DSFontObject::isDocInstalledFont() const {
  return eitherRecord(vkFontStylePtr(), vkFontFamilyPtr(), [](const RecordView &view, bool) {
    return (view.locationFlags & kDocumentFolder) != 0;
  });
}

bool DSFontObject::isAdobeTypekitFont() const {
  if (!isAdobeType(documentTypeCode())) return false;
  if (const VKFontStyleRec *style = vkFontStyleRecPtr()) {
    // An id on the font record is enough even when its location bit is clear. The view does not
    // carry that id, so the records are read directly here instead of through eitherRecord.
    if ((style->fontSource & kAdobeFonts) != 0 || style->TypekitID) return true;
  }
  const VKFontFamilyRec *family = vkFontFamilyRecPtr();
  return family != nullptr && (family->fontSource & kAdobeFonts) != 0;
}

bool DSFontObject::isAdobeApplicationFont() const {
  if (!isAdobeType(documentTypeCode())) return false;
  return eitherRecord(vkFontStylePtr(), vkFontFamilyPtr(), [](const RecordView &view, bool) {
    return (view.locationFlags & kApplicationFolders) != 0;
  });
}

bool DSFontObject::isSystemFont() const {
  const bool adobe = isAdobeType(documentTypeCode());
  return eitherRecord(vkFontStylePtr(), vkFontFamilyPtr(), [adobe](const RecordView &view, bool) {
    // The path and the location bit must be in the same record. In a document that is not of an
    // Adobe type, location flag 0x4 counts as a system font, because isAdobeTypekitFont answers
    // false there; in an Adobe document the same flag does not count here.
    return hasPath(view) && ((view.locationFlags & kSystemFolders) != 0 ||
                             (!adobe && (view.locationFlags & kAdobeFonts) != 0));
  });
}

bool DSFontObject::isMissing() const {
  // These four kinds are not reported missing even when no file is found. Other fonts, Adobe Fonts
  // and system fonts among them, depend on the file alone.
  if (isEmbedded() || isBase14() || isDocInstalledFont() || isAdobeApplicationFont()) return false;
  return !fileExists();
}

bool DSFontObject::printerFontExists() const {
  // In a PDF document the answer is true without looking at the records.
  return documentTypeCode() == kVKDocumentTypePDF || fileExists();
}

bool DSFontObject::screenFontExists() const { return printerFontExists(); }

FontLocation DSFontObject::fileLocation() const {
  // The first test that holds wins, so an embedded font that also carries the document folder bit
  // is reported as embedded.
  if (isEmbedded()) return FontLocationEmbedded;
  if (isDocInstalledFont()) return FontLocationDocumentFolder;
  if (isAdobeTypekitFont())
    return fileExists() ? FontLocationAdobeFonts : FontLocationAdobeFontsNotInstalled;
  if (isAdobeApplicationFont()) return FontLocationApplication;
  if (isSystemFont()) return isDisabled() ? FontLocationSystemDisabled : FontLocationSystem;
  // No folder could be named, so only the existence of the file is left to tell.
  return fileExists() ? FontLocationFound : FontLocationMissing;
}

std::optional<std::string> DSFontObject::filePath() const {
  // An embedded font has no path of its own to offer, even if a record holds one.
  if (isEmbedded()) return std::nullopt;
  if (const VKFontStyleRec *style = vkFontStyleRecPtr()) {
    if (style->fontInformation.systemName) return DSText(style->fontInformation.systemName.get());
  }
  const VKFontFamilyRec *family = vkFontFamilyRecPtr();
  if (family != nullptr && family->fontInformation.systemName)
    return DSText(family->fontInformation.systemName.get());
  return std::nullopt;
}

std::optional<std::string> DSFontObject::url() const {
  if (isEmbedded()) return std::nullopt;
  const std::optional<std::string> path = filePath();
  // A record can hold a path string that is empty; it gives no URL, just like a missing path.
  if (!path || path->empty()) return std::nullopt;
  return DSFileURLFromPath(*path);
}

int64_t DSFontObject::fileSize() const {
  auto sizeOf = [](const RecordView &view) -> int64_t {
    // A stored size of 0 means unknown, and other sizes count only when the record carries the
    // program or has a path. With 0 in the font record and 52000 plus a path in the family's, the
    // answer is 52000.
    if (view.file->value != 0 && (view.has(kEmbeddedProgram) || view.file->systemName))
      return static_cast<int64_t>(view.file->value);
    return -1;
  };
  if (const VKFontStyleRec *style = vkFontStyleRecPtr()) {
    if (int64_t size = sizeOf(viewOf(*style)); size >= 0) return size;
  }
  if (const VKFontFamilyRec *family = vkFontFamilyRecPtr()) return sizeOf(viewOf(*family));
  return -1;
}

// The user's choice is kept beside the file it names.
bool DSFontObject::setURL(const std::string &url) {
  const std::string path = DSPathFromFileURL(url);
  // Checked before any record is touched, so a URL that yields no path changes nothing.
  if (url.empty() || path.empty()) return false;
  // Each record gets its own string object, and a record that is missing is skipped.
  if (VKFontStyleRec *style = vkFontStyleRecPtr())
    style->fontInformation.overridePath = VKRef<VKString>::adopt(new VKString(path.c_str()));
  if (VKFontFamilyRec *family = vkFontFamilyRecPtr())
    family->fontInformation.overridePath = VKRef<VKString>::adopt(new VKString(path.c_str()));
  // The chosen path is already in the records when relinking starts, and relinking alone decides
  // the result.
  return relinking_.updateURL(url);
}

// Locations.

namespace {

struct LocationText {
  const char *title;
  const char *key;
};

// Takes a plain number, so values outside FontLocation can arrive. It also covers locations that
// fileLocation does not return, such as 4 (user) and 6 (network).
std::optional<LocationText> locationText(int32_t location) {
  switch (location) {
    case 0:
      return LocationText{"Embedded", "[EMBEDDED]"};
    case 1:
      return LocationText{"Document folder", "[DOCUMENT]"};
    case 2:
      return LocationText{"Adobe Fonts", "[ADOBE]"};
    case 3:
      return LocationText{"Adobe Fonts <not installed>", "[ADOBENOTINSTALLED]"};
    case 4:
    case 5:
      return LocationText{"User Fonts", "[USER]"};
    case 6:
      return LocationText{"Network Fonts", "[NETWORK]"};
    case 7:
    case 9:
      return LocationText{"System Fonts", "[SYSTEM]"};
    case 10:
      return LocationText{"System Fonts <disabled>", "[DISABLED]"};
    case 11:
    case 12:
    case 13:
      return LocationText{"Application Fonts", "[APPLICATION]"};
    case 14:
      return LocationText{"Found", "[FOUND]"};
    case 15:
      return LocationText{"Missing", "[MISSING]"};
    // FontLocationNone (8) has no case and ends here, as does a number outside the enumeration.
    default:
      std::fprintf(stderr, "Unhandled FontLocation Type: %i\n", static_cast<int>(location));
      return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> DSFontObject::locationTitleFrom(int32_t location) {
  const std::optional<LocationText> text = locationText(location);
  return text ? std::optional<std::string>(DSLocalizedString(text->title)) : std::nullopt;
}

std::optional<std::string> DSFontObject::locationKeyFrom(int32_t location) {
  const std::optional<LocationText> text = locationText(location);
  return text ? std::optional<std::string>(DSLocalizedString(text->key)) : std::nullopt;
}

// The result is borrowed from the font file in the document's list; the glyphs part derives its
// own fonts from it at the size it needs. This must not call isEmbedded, which itself calls this
// method and would recurse without end.
const Font *DSFontObject::embeddedProgramFont() const {
  const VKFontFamilyRec *family = vkFontFamilyRecPtr();
  DSDocumentObject *document = documentObject();
  VKDocumentDataRec *record = document != nullptr ? document->vkDocumentDataRecPtr() : nullptr;
  if (family == nullptr || record == nullptr || record->documentFontFiles == nullptr)
    return nullptr;
  // The document's embedded programs stand in the list as font files under
  // the id of the family they were read for.
  for (int64_t index = 0; index < record->documentFontFiles->count(); ++index) {
    const auto *file =
        dynamic_cast<const VKFontFile *>(record->documentFontFiles->objectAtIndex(index));
    if (file == nullptr || file->embeddedFontID == 0 ||
        file->embeddedFontID != static_cast<uint32_t>(family->Self))
      continue;
    const VKFontFace *face = file->faceAt(0);
    // The first file with the family's id decides: if its first face is missing or has no font,
    // the answer is null and later files are not tried.
    return face != nullptr ? face->font : nullptr;
  }
  return nullptr;
}
