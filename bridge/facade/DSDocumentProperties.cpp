// The document facade's file and page set-up properties, read from the
// record at each call.

#include "bridge/facade/DSDocumentProperties.h"

#include <cmath>
#include <cstdio>

#include "bridge/facade/DSDocumentController.h"
#include "bridge/facade/DSDocumentObject.h"
#include "bridge/facade/DSFacadeText.h"
#include "bridge/facade/DSLocalizedString.h"
#include "bridge/facade/DSPDFInfoObject.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKNumberFormat.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocument.h"

namespace {

// Seconds from 1601 to 1970.
constexpr int64_t kSecondsFrom1601To1970 = 11644473600LL;
// Ticks are tenths of a microsecond, ten million to the second, counted from the start of 1601.
constexpr uint64_t kTicksPerSecond = 10000000ULL;

// Null gives no value, while an empty text still gives a present, empty string. The characters are
// copied, so the result does not depend on the record afterwards.
std::optional<std::string> textOf(const VKString *text) {
  if (text == nullptr) return std::nullopt;
  return std::string(text->cString());
}

// A time of 0 is no date.
std::optional<int64_t> dateFromTicks(uint64_t ticks) {
  if (ticks == 0) return std::nullopt;
  // The division comes before the cast: even the largest 64-bit tick count then fits a signed
  // number, and times before 1970 come out negative. For example 116444736015000000 ticks give
  // 11644473601 whole seconds, so the result is 1; the half second is dropped.
  return static_cast<int64_t>(ticks / kTicksPerSecond) - kSecondsFrom1601To1970;
}

}  // namespace

// url and name build on this, so they too have no value when the record, its source path or the
// UTF-8 form of that path is absent.
std::optional<std::string> DSDocumentProperties::filePath() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  if (record == nullptr || record->sourcePath == nullptr) return std::nullopt;
  const char *path = record->sourcePath->UTF8String();
  if (path == nullptr) return std::nullopt;
  return std::string(path);
}

std::optional<std::string> DSDocumentProperties::url() const {
  const std::optional<std::string> path = filePath();
  if (!path) return std::nullopt;
  return DSFileURLFromPath(*path);
}

// The last component of the path, with trailing slashes cut first: "/a/b/" becomes "/a/b" and
// gives "b". The size test keeps back() off an empty path and leaves a lone "/" whole, which then
// gives an empty name.
std::optional<std::string> DSDocumentProperties::name() const {
  std::optional<std::string> path = filePath();
  if (!path) return std::nullopt;
  while (path->size() > 1 && path->back() == '/') path->pop_back();
  const size_t slash = path->rfind('/');
  return slash == std::string::npos ? *path : path->substr(slash + 1);
}

// Unlike name, this always returns a string: "?" without a record and an empty one when the record
// has no source path.
std::string DSDocumentProperties::documentTitle() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  if (record == nullptr) return "?";
  if (record->sourcePath == nullptr) return "";
  VKRef<VKString> text = VKRef<VKString>::adopt(new VKString(""));
  record->sourcePath->appendFileNameTo(text.get(), true);
  // The returned string is built from the characters before text goes out of scope.
  return text->cString();
}

uint32_t DSDocumentProperties::documentType() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  if (record == nullptr) return 0;
  const uint32_t type = record->documentType;
  // The range test relies on the order of the type constants: a value between the two ends passes
  // as it is. Publisher is tested by itself, and whatever else the record holds becomes the
  // unknown type. Without a record the answer is 0.
  return (type >= kVKDocumentTypeInDesign && type <= kVKDocumentTypeBMP) ||
                 type == kVKDocumentTypePublisher
             ? type
             : kVKDocumentTypeUnknown;
}

// PDF info, where there is any, decides the version; the engine document's numbers are read only
// without it, and -1 means there is neither.
double DSDocumentProperties::documentVersion() {
  if (DSPDFInfoObject *info = document_.pdfInfo()) return info->version();
  const vkReader::VKDocument *document = document_.vkDocumentPtr();
  if (document == nullptr) return -1;
  // The bits above the low eight are the whole part, and the minor number without its low four
  // bits gives the tenths: 0x0F00 with minor 0x20 is 15 + 2 / 10.0 = 15.2.
  return (document->fileVersion >> 8) + (document->fileMinorVersion >> 4) / 10.0;
}

uint64_t DSDocumentProperties::fileSize() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  // The test for a positive size comes before the cast, since a negative one would turn into a
  // huge unsigned number. A result of 0 can therefore also mean no record.
  return record != nullptr && record->fileSize > 0 ? static_cast<uint64_t>(record->fileSize) : 0;
}

std::optional<int64_t> DSDocumentProperties::creationDate() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  if (record == nullptr) return std::nullopt;
  // The file's own time wins; the record's creationTime stands in only when that is 0. If both are
  // 0 there is no date.
  return dateFromTicks(record->fileCreationTime != 0 ? record->fileCreationTime
                                                     : record->creationTime);
}

std::optional<int64_t> DSDocumentProperties::modificationDate() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  if (record == nullptr) return std::nullopt;
  // The order matters: the file's creation time comes ahead of the record's modificationTime,
  // which is used only when both file times are 0.
  if (record->fileModificationTime != 0) return dateFromTicks(record->fileModificationTime);
  if (record->fileCreationTime != 0) return dateFromTicks(record->fileCreationTime);
  return dateFromTicks(record->modificationTime);
}

DSSize DSDocumentProperties::pageSize() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  if (record == nullptr) return DSSize{};
  return DSSize{record->documentPreference.PageWidth, record->documentPreference.PageHeight};
}

bool DSDocumentProperties::facingPages() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  return record != nullptr &&
         (record->documentPreference.flags & VKDocumentPreference::kFacingPages) != 0;
}

// The model keeps no orientation flag: a page wider than high is landscape.
int32_t DSDocumentProperties::orientation() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  if (record == nullptr) return 0;
  // A square page counts as not landscape and gives 0, the same as no record.
  return record->documentPreference.PageWidth > record->documentPreference.PageHeight ? 1 : 0;
}

DSQuadruple DSDocumentProperties::margins() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  if (record == nullptr) return DSQuadruple{};
  const VKMarginPreference &margin = record->marginPreference;
  // The values are positional: top, bottom, left, right. slugs and bleeds keep the same order,
  // with the inside-or-left offset third and the outside-or-right one fourth.
  return DSQuadruple{margin.Top, margin.Bottom, margin.Left, margin.Right};
}

DSQuadruple DSDocumentProperties::slugs() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  if (record == nullptr) return DSQuadruple{};
  const VKDocumentPreference &document = record->documentPreference;
  return DSQuadruple{document.SlugTopOffset, document.SlugBottomOffset,
                     document.SlugInsideOrLeftOffset, document.SlugRightOrOutsideOffset};
}

DSQuadruple DSDocumentProperties::bleeds() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  if (record == nullptr) return DSQuadruple{};
  const VKDocumentPreference &document = record->documentPreference;
  return DSQuadruple{document.DocumentBleedTopOffset, document.DocumentBleedBottomOffset,
                     document.DocumentBleedInsideOrLeftOffset,
                     document.DocumentBleedOutsideOrRightOffset};
}

int32_t DSDocumentProperties::displayUnits() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  // With no record to ask, the locale chooses the unit.
  if (record == nullptr)
    return DSCurrentLocaleIsUSEnglish() ? DSDisplayUnitsPoints : DSDisplayUnitsMillimeters;
  const int32_t index = DSMeasurementUnitsIndex(record->viewPreference.HorizontalMeasurementUnits);
  // The index is added to the points constant, so the display unit constants must follow one
  // another in the order of the indexes 0 to 8. Another index is logged and shown as points.
  if (index >= 0 && index <= 8) return DSDisplayUnitsPoints + index;
  std::fprintf(stderr, "Unhandled data units: %d\n", index);
  return DSDisplayUnitsPoints;
}

// Stored intents 2 and 3 both become 2, so a result of 3 never means a stored 3: it stands for an
// unlisted value or no record.
int32_t DSDocumentProperties::intent() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  if (record == nullptr) return 3;
  switch (record->documentPreference.Intent) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 2:
    case 3:
      return 2;
    default:
      return 3;
  }
}

std::optional<std::string> DSDocumentProperties::cmykProfileStr() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  // The stored intent must be 0; with another one there is no profile name, even if the record
  // holds one. rgbProfileStr has the same condition.
  if (record == nullptr || record->documentPreference.Intent != 0) return std::nullopt;
  return textOf(record->CMYKProfile);
}

std::optional<std::string> DSDocumentProperties::rgbProfileStr() const {
  const VKDocumentDataRec *record = document_.vkDocumentDataRecPtr();
  if (record == nullptr || record->documentPreference.Intent != 0) return std::nullopt;
  return textOf(record->RGBProfile);
}
