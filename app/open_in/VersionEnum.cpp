/*
 * Holds the known versions of each application or file format as constant tables and answers
 * questions about a version from them. A VersionEnum is a family plus a position in that family's
 * table, so names, numbers, icons and texts are looked up and not stored in the value. Values are
 * made by searching a table by number or display name, or by listing it whole. The rules on what a
 * version can open or run then compare the raw value, whose scale differs from family to family.
 * Row order matters: searches take the first match, and the family list is indexed by the
 * enumerator.
 */
#include "app/open_in/VersionEnum.h"

#include <iterator>
#include <span>

#include "bridge/conversion/outputs/ConversionType.h"
#include "engine/model/VKDocumentTypes.h"

namespace {

// One row per version. The position of a row becomes the index a VersionEnum keeps.
struct Case {
  const char *name;
  // The number that searches and comparisons use; -1 marks the UNKNOWN row. It is a double because
  // some versions lie between whole numbers, such as CS5_5 with 7.5.
  double rawValue;
  const char *versionText;
  const char *displayName;  // null: the enumeration's prefix and the version text
  const char *pageIcon;     // null: none
};

struct Family {
  VersionFamily family;
  const char *name;
  const char *displayPrefix;
  // Decides whether versionString() answers at all. The PDF rows have version texts for their
  // display names, yet the family says false, so a caller gets none for them.
  bool hasVersionString;
  std::span<const Case> cases;
};

// The UNKNOWN row has to stay ahead of ID: both display as "Adobe InDesign", and a search by that
// name takes the first, giving UNKNOWN and not version 1. In the same way "Adobe InCopy" finds
// ICML and not INCX.
constexpr Case kInDesign[] = {
    {"UNKNOWN", -1, "", "Adobe InDesign", "icon-page_id"},
    {"ID", 1, "", "Adobe InDesign", "icon-page_id1"},
    {"ID2", 2, "2", nullptr, "icon-page_id2"},
    {"CS", 3, "CS", nullptr, "icon-page_cs"},
    {"CS2", 4, "CS2", nullptr, "icon-page_cs2"},
    {"CS3", 5, "CS3", nullptr, "icon-page_cs3"},
    {"CS4", 6, "CS4", nullptr, "icon-page_cs4"},
    {"CS5", 7, "CS5", nullptr, "icon-page_cs5"},
    {"CS5_5", 7.5, "CS5.5", nullptr, "icon-page_cs55"},
    {"CS6", 8, "CS6", nullptr, "icon-page_cs6"},
    {"CC", 9, "CC", nullptr, "icon-page_cc"},
    {"CC_2014", 10, "CC 2014", nullptr, "icon-page_cc2014"},
    {"CC_2015", 11, "CC 2015", nullptr, "icon-page_cc2015"},
    {"CC_2017", 12, "CC 2017", nullptr, "icon-page_cc2017"},
    {"CC_2018", 13, "CC 2018", nullptr, "icon-page_cc2018"},
    {"CC_2019", 14, "CC 2019", nullptr, "icon-page_cc2019"},
    {"ID_2020", 15, "2020", nullptr, "icon-page_2020"},
    {"ID_2021", 16, "2021", nullptr, "icon-page_2021"},
    {"ID_2022", 17, "2022", nullptr, "icon-page_2022"},
    {"ID_2023", 18, "2023", nullptr, "icon-page_2023"},
    {"ID_2024", 19, "2024", nullptr, "icon-page_2024"},
    {"ID_2025", 20, "2025", nullptr, "icon-page_2025"},
    // Files rather than application versions, below every version of it.
    {"IDML", 0.0, "IDML", "IDML", "icon-page_idml"},
    {"INCD", 0.1, "CS", "Adobe InCopy CS", "icon-page_iccs"},
    {"ICML", 0.2, "", "Adobe InCopy", "icon-page_iccc"},
    {"INCX", 0.3, "", "Adobe InCopy", "icon-page_iccc"},
};

// Up to 10 the raw value equals the number in the name; from there it goes on counting while the
// names change to years, so QuarkXPress2015 is 11 and QuarkXPress2024 is 20. The limits in
// canOpenExport and supportsScripts are on this raw scale, not in years.
constexpr Case kQuarkXPress[] = {
    {"UNKNOWN", -1, "", "QuarkXPress", "icon-page_qxp"},
    {"QuarkXPress1", 1, "1", nullptr, "icon-page_qxp1"},
    {"QuarkXPress2", 2, "2", nullptr, "icon-page_qxp2"},
    {"QuarkXPress3", 3, "3", nullptr, "icon-page_qxp3"},
    {"QuarkXPress4", 4, "4", nullptr, "icon-page_qxp4"},
    {"QuarkXPress5", 5, "5", nullptr, "icon-page_qxp5"},
    {"QuarkXPress6", 6, "6", nullptr, "icon-page_qxp6"},
    {"QuarkXPress7", 7, "7", nullptr, "icon-page_qxp7"},
    {"QuarkXPress8", 8, "8", nullptr, "icon-page_qxp8"},
    {"QuarkXPress9", 9, "9", nullptr, "icon-page_qxp9"},
    {"QuarkXPress10", 10, "10", nullptr, "icon-page_qxp10"},
    {"QuarkXPress2015", 11, "2015", nullptr, "icon-page_qxp2015"},
    {"QuarkXPress2016", 12, "2016", nullptr, "icon-page_qxp2016"},
    {"QuarkXPress2017", 13, "2017", nullptr, "icon-page_qxp2017"},
    {"QuarkXPress2018", 14, "2018", nullptr, "icon-page_qxp2018"},
    {"QuarkXPress2019", 15, "2019", nullptr, "icon-page_qxp2019"},
    {"QuarkXPress2020", 16, "2020", nullptr, "icon-page_qxp2020"},
    {"QuarkXPress2021", 17, "2021", nullptr, "icon-page_qxp2021"},
    {"QuarkXPress2022", 18, "2022", nullptr, "icon-page_qxp2022"},
    {"QuarkXPress2023", 19, "2023", nullptr, "icon-page_qxp2023"},
    {"QuarkXPress2024", 20, "2024", nullptr, "icon-page_qxp2024"},
};

// No case has the raw values 1 to 6 or 20.
constexpr Case kIllustrator[] = {
    {"UNKNOWN", -1, "", nullptr, nullptr},        {"Standard", 0, "", nullptr, nullptr},
    {"ILL7", 7, "7", nullptr, nullptr},           {"ILL8", 8, "8", nullptr, nullptr},
    {"ILL9", 9, "9", nullptr, nullptr},           {"ILL10", 10, "10", nullptr, nullptr},
    {"CS", 11, "CS", nullptr, nullptr},           {"CS2", 12, "CS2", nullptr, nullptr},
    {"CS3", 13, "CS3", nullptr, nullptr},         {"CS4", 14, "CS4", nullptr, nullptr},
    {"CS5", 15, "CS5", nullptr, nullptr},         {"CS5_5", 15.5, "CS5.5", nullptr, nullptr},
    {"CS6", 16, "CS6", nullptr, nullptr},         {"CC", 17, "CC", nullptr, nullptr},
    {"CC_2014", 18, "CC 2014", nullptr, nullptr}, {"CC_2015", 19, "CC 2015", nullptr, nullptr},
    {"CC_2017", 21, "CC 2017", nullptr, nullptr}, {"CC_2018", 22, "CC 2018", nullptr, nullptr},
    {"CC_2019", 23, "CC 2019", nullptr, nullptr}, {"AI_2020", 24, "2020", nullptr, nullptr},
    {"AI_2021", 25, "2021", nullptr, nullptr},    {"AI_2022", 26, "2022", nullptr, nullptr},
    {"AI_2023", 27, "2023", nullptr, nullptr},    {"AI_2024", 28, "2024", nullptr, nullptr},
};

// CC_2015 and CC_2015_5 have the same display name, so a search by name gives CC_2015 (16);
// CC_2015_5 is found by its raw value 17.
constexpr Case kPhotoshop[] = {
    {"UNKNOWN", -1, "", "Adobe Photoshop", nullptr},
    {"PS1", 1, "1.0", nullptr, nullptr},
    {"PS2", 2, "2.0", nullptr, nullptr},
    {"PS3", 3, "3.0", nullptr, nullptr},
    {"PS4", 4, "4.0", nullptr, nullptr},
    {"PS5", 5, "5.0", nullptr, nullptr},
    {"PS6", 6, "6.0", nullptr, nullptr},
    {"PS7", 7, "7.0", nullptr, nullptr},
    {"CS", 8, "CS", nullptr, nullptr},
    {"CS2", 9, "CS2", nullptr, nullptr},
    {"CS3", 10, "CS3", nullptr, nullptr},
    {"CS4", 11, "CS4", nullptr, nullptr},
    {"CS5", 12, "CS5", nullptr, nullptr},
    {"CS6", 13, "CS6", nullptr, nullptr},
    {"CC", 14, "CC", nullptr, nullptr},
    {"CC_2014", 15, "CC 2014", nullptr, nullptr},
    {"CC_2015", 16, "CC 2015", nullptr, nullptr},
    {"CC_2015_5", 17, "CC 2015", nullptr, nullptr},  // no ".5" in its text
    {"CC_2017", 18, "CC 2017", nullptr, nullptr},
    {"CC_2018", 19, "CC 2018", nullptr, nullptr},
    {"CC_2019", 20, "CC 2019", nullptr, nullptr},
    {"PS_2020", 21, "2020", nullptr, nullptr},
    {"PS_2021", 22, "2021", nullptr, nullptr},
    {"PS_2022", 23, "2022", nullptr, nullptr},
    {"PS_2023", 24, "2023", nullptr, nullptr},
    {"PS_2024", 25, "2024", nullptr, nullptr},
};

// Each row brings its full display name, because the names follow no common prefix. The family's
// prefix is therefore empty and the version texts stay empty too.
constexpr Case kAcrobat[] = {
    {"UNKNOWN", -1, "", "UNKNOWN", nullptr},
    {"Acrobat1", 1, "", "Acrobat 1", nullptr},
    {"Acrobat2", 2, "", "Acrobat 2", nullptr},
    {"Acrobat3", 3, "", "Acrobat 3", nullptr},
    {"Acrobat4", 4, "", "Acrobat 4", nullptr},
    {"Acrobat5", 5, "", "Acrobat 5", nullptr},
    {"Acrobat6", 6, "", "Acrobat 6", nullptr},
    {"Acrobat7", 7, "", "Acrobat 7", nullptr},
    {"Acrobat8", 8, "", "Acrobat 8", nullptr},
    {"Acrobat9", 9, "", "Acrobat 9", nullptr},
    {"Acrobat10", 10, "", "Acrobat 10", nullptr},
    {"Acrobat11", 11, "", "Acrobat 11", nullptr},
    {"AcrobatPro", 12, "", "Acrobat Pro", nullptr},
    {"AcrobatDC", 13, "", "Adobe Acrobat", nullptr},
    {"Acrobat_DC", 14, "", "Adobe Acrobat DC", nullptr},
};

// This table has no row with -1, so unknown() is none for the family, and so is a search for a
// display name that matches nothing.
constexpr Case kPDF[] = {
    {"PDF", 0.0, "", nullptr, nullptr},        {"PDF_1_0", 1.0, "1.0", nullptr, nullptr},
    {"PDF_1_1", 1.1, "1.1", nullptr, nullptr}, {"PDF_1_2", 1.2, "1.2", nullptr, nullptr},
    {"PDF_1_3", 1.3, "1.3", nullptr, nullptr}, {"PDF_1_4", 1.4, "1.4", nullptr, nullptr},
    {"PDF_1_5", 1.5, "1.5", nullptr, nullptr}, {"PDF_1_6", 1.6, "1.6", nullptr, nullptr},
    {"PDF_1_7", 1.7, "1.7", nullptr, nullptr}, {"PDF_1_8", 1.8, "1.8", nullptr, nullptr},
    {"PDF_1_9", 1.9, "1.9", nullptr, nullptr}, {"PDF_2_0", 2.0, "2.0", nullptr, nullptr},
};

// 1.10 has the raw value 1.1, below 1.7.
constexpr Case kAFPublisher[] = {
    {"UNKNOWN", -1, "", nullptr, nullptr},
    {"AFPublisher1_7", 1.7, "1.7", nullptr, nullptr},
    {"AFPublisher1_8", 1.8, "1.8", nullptr, nullptr},
    {"AFPublisher1_9", 1.9, "1.9", nullptr, nullptr},
    {"AFPublisher1_10", 1.1, "1.10", nullptr, nullptr},
    {"AFPublisher2", 2.0, "2", nullptr, nullptr},
    {"AFPublisher2_1", 2.1, "2.1", nullptr, nullptr},
    {"AFPublisher2_2", 2.2, "2.2", nullptr, nullptr},
    {"AFPublisher2_3", 2.3, "2.3", nullptr, nullptr},
    {"AFPublisher2_4", 2.4, "2.4", nullptr, nullptr},
    {"AFPublisher2_5", 2.5, "2.5", nullptr, nullptr},
};

// Raw values are the numbers in the names, so comparing them puts 365 between 98 and 2000 although
// its row stands last.
constexpr Case kMSPublisher[] = {
    {"UNKNOWN", -1, "", nullptr, nullptr},
    {"MSPublisher95", 95, "95", nullptr, nullptr},
    {"MSPublisher97", 97, "97", nullptr, nullptr},
    {"MSPublisher98", 98, "98", nullptr, nullptr},
    {"MSPublisher2000", 2000, "2000", nullptr, nullptr},
    {"MSPublisher2002", 2002, "2002", nullptr, nullptr},
    {"MSPublisher2003", 2003, "2003", nullptr, nullptr},
    {"MSPublisher2007", 2007, "2007", nullptr, nullptr},
    {"MSPublisher2010", 2010, "2010", nullptr, nullptr},
    {"MSPublisher2013", 2013, "2013", nullptr, nullptr},
    {"MSPublisher365", 365, "365", nullptr, nullptr},
};

// The tables with a single row, from here to kUserDefined, are told apart by that row count alone.
// A second row would make isSingleCase false and so change what canOpenExport answers for the
// family. They have no UNKNOWN either, so unknown() gives none.
constexpr Case kJPEG[] = {{"JPEG", 0.0, "", "JPEG", nullptr}};
constexpr Case kJPEG2000[] = {{"JPEG2000", 0.0, "", "JPEG 2000", nullptr}};
constexpr Case kJPEGStereoscopic[] = {{"JPEGStereoscopic", 0.0, "", "Stereoscopic JPEG", nullptr}};
constexpr Case kJPEGMultiplePicture[] = {
    {"JPEGMultiplePicture", 0.0, "", "Multiple Picture Object", nullptr}};
constexpr Case kPNG[] = {{"PNG", 0.0, "", "PNG", nullptr}};
constexpr Case kGIF[] = {{"GIF", 0.0, "", "GIF", nullptr}};
constexpr Case kTIFF[] = {{"Tiff", 0.0, "", "TIFF", nullptr}};
constexpr Case kBMP[] = {{"BMP", 0.0, "", "BMP", nullptr}};
constexpr Case kAutomator[] = {{"Automator", 0.0, "", "Automator", nullptr}};
constexpr Case kSystemDefault[] = {{"SystemDefault", 0.0, "", "System Default", nullptr}};
constexpr Case kUserDefined[] = {{"UserDefined", 0.0, "", "User Defined", nullptr}};

// In the order of VersionFamily.
constexpr Family kFamilies[] = {
    {VersionFamily::inDesign, "InDesignVersionEnum", "Adobe InDesign ", true, kInDesign},
    {VersionFamily::quarkXPress, "QuarkXPressVersionEnum", "QuarkXPress ", true, kQuarkXPress},
    {VersionFamily::illustrator, "IllustratorVersionEnum", "Adobe Illustrator ", true,
     kIllustrator},
    {VersionFamily::photoshop, "PhotoshopVersionEnum", "Adobe Photoshop ", true, kPhotoshop},
    {VersionFamily::acrobat, "AcrobatVersionEnum", "", false, kAcrobat},
    {VersionFamily::pdf, "PDFVersionEnum", "PDF ", false, kPDF},
    {VersionFamily::afPublisher, "AFPublisherVersionEnum", "Affinity Publisher ", true,
     kAFPublisher},
    {VersionFamily::msPublisher, "MSPublisherVersionEnum", "Microsoft Publisher ", true,
     kMSPublisher},
    {VersionFamily::jpeg, "JPEGVersionEnum", "", false, kJPEG},
    {VersionFamily::jpeg2000, "JPEG2000VersionEnum", "", false, kJPEG2000},
    {VersionFamily::jpegStereoscopic, "JPEGStereoscoicVersionEnum", "", false, kJPEGStereoscopic},
    {VersionFamily::jpegMultiplePicture, "JPEGMultiplePictureVersionEnum", "", false,
     kJPEGMultiplePicture},
    {VersionFamily::png, "PNGVersionEnum", "", false, kPNG},
    {VersionFamily::gif, "GIFVersionEnum", "", false, kGIF},
    {VersionFamily::tiff, "TIFFVersionEnum", "", false, kTIFF},
    {VersionFamily::bmp, "BMPVersionEnum", "", false, kBMP},
    {VersionFamily::automator, "AutomatorVersionEnum", "", false, kAutomator},
    {VersionFamily::systemDefault, "SystemDefaultVersionEnum", "", false, kSystemDefault},
    {VersionFamily::userDefined, "UserDefinedVersionEnum", "", false, kUserDefined},
};
// Stops the build when a family is added without a table, or the reverse. It compares the count
// only; two rows in the wrong order would pass.
static_assert(std::size(kFamilies) == static_cast<size_t>(VersionFamily::userDefined) + 1);

// Picks the row by the enumerator's number and does not look at the row's own `family` field, so
// the order of kFamilies has to match the enumeration exactly.
const Family &familyOf(VersionFamily family) { return kFamilies[static_cast<size_t>(family)]; }

bool isSingleCase(VersionFamily family) { return familyOf(family).cases.size() == 1; }

}  // namespace

const char *VersionEnum::familyName(VersionFamily family) { return familyOf(family).name; }

// Gives the cases in table order, which is not always the order of raw values: in the first table
// IDML (0) comes after ID_2025 (20). Callers that need the newest first have to sort.
std::vector<VersionEnum> VersionEnum::allCases(VersionFamily family) {
  std::vector<VersionEnum> cases;
  const size_t count = familyOf(family).cases.size();
  for (size_t index = 0; index < count; ++index) {
    // The position is stored in eight bits, so a table may have at most 256 rows.
    cases.push_back(VersionEnum(family, static_cast<uint8_t>(index)));
  }
  return cases;
}

std::optional<VersionEnum> VersionEnum::fromRawValue(VersionFamily family, double rawValue) {
  const std::span<const Case> cases = familyOf(family).cases;
  for (size_t index = 0; index < cases.size(); ++index) {
    // Compares the doubles exactly, without rounding: 7.5 finds CS5_5 while 7.3 finds nothing.
    // Pass the number as the table writes it; a computed 0.1 + 0.2 is not equal to the 0.3 of
    // INCX.
    if (cases[index].rawValue == rawValue) return VersionEnum(family, static_cast<uint8_t>(index));
  }
  return std::nullopt;
}

// Relies on -1 being the raw value of the UNKNOWN rows and of no other row. Families without such
// a row give none, so check the result before using it for a family that is not fixed.
std::optional<VersionEnum> VersionEnum::unknown(VersionFamily family) {
  return fromRawValue(family, -1);
}

// Matches the whole display name, including case and spaces, and takes the first row that fits. No
// name and a name without a match both end at the family's UNKNOWN, for example "Adobe InDesign
// 1999"; only a family without that row gives none.
std::optional<VersionEnum> VersionEnum::fromDisplayName(VersionFamily family,
                                                        const std::optional<std::string> &name) {
  if (name) {
    for (const VersionEnum &candidate : allCases(family)) {
      if (candidate.displayName() == *name) return candidate;
    }
  }
  return unknown(family);
}

// The version is taken as the raw value of the family that belongs to the document type: an
// InDesign type with 7.5 gives CS5_5, with 7.3 none. A known type with an unlisted number gives
// none and not UNKNOWN, except when the number itself is -1 and the family has that row.
std::optional<VersionEnum> VersionEnum::from(uint32_t documentType, double version) {
  switch (documentType) {
    case kVKDocumentTypeInDesign:
      return fromRawValue(VersionFamily::inDesign, version);
    case kVKDocumentTypeQuarkXPress:
      return fromRawValue(VersionFamily::quarkXPress, version);
    case kVKDocumentTypeAffinityPublisher:
      return fromRawValue(VersionFamily::afPublisher, version);
    case kVKDocumentTypeIllustrator:
      return fromRawValue(VersionFamily::illustrator, version);
    case kVKDocumentTypePDF:
      return fromRawValue(VersionFamily::pdf, version);
    case kVKDocumentTypePhotoshop:
    case kVKDocumentTypePhotoshopLarge:
      return fromRawValue(VersionFamily::photoshop, version);
    case kVKDocumentTypeTIFF:
      // The image families have a single row with the raw value 0, so for these types any other
      // version number gives none.
      return fromRawValue(VersionFamily::tiff, version);
    case kVKDocumentTypeJPEG:
      return fromRawValue(VersionFamily::jpeg, version);
    case kVKDocumentTypeJPEG2000:
    case kVKDocumentTypeJPEG2000Codestream:
      return fromRawValue(VersionFamily::jpeg2000, version);
    case kVKDocumentTypeStereoscopicJPEG:
      return fromRawValue(VersionFamily::jpegStereoscopic, version);
    case kVKDocumentTypeMultiPictureJPEG:
      return fromRawValue(VersionFamily::jpegMultiplePicture, version);
    case kVKDocumentTypePNG:
      return fromRawValue(VersionFamily::png, version);
    case kVKDocumentTypeGIF:
      return fromRawValue(VersionFamily::gif, version);
    case kVKDocumentTypeBMP:
      return fromRawValue(VersionFamily::bmp, version);
    case kVKDocumentTypePublisher:
      return fromRawValue(VersionFamily::msPublisher, version);
    default:
      return std::nullopt;  // IDML (3), 19 to 23 and unknown types
  }
}

const char *VersionEnum::caseName() const { return familyOf(family_).cases[index_].name; }

double VersionEnum::rawValue() const { return familyOf(family_).cases[index_].rawValue; }

// The families with one row answer 0 here without reading their table, as they have no versions to
// tell apart. An UNKNOWN case answers -1, so it compares below each real version.
double VersionEnum::version() const { return isSingleCase(family_) ? 0.0 : rawValue(); }

std::string VersionEnum::displayName() const {
  const Family &family = familyOf(family_);
  const Case &entry = family.cases[index_];
  // The test is for null, not for an empty text. IDML has its own name and shows as "IDML"; CS5_5
  // has none and becomes "Adobe InDesign " plus "CS5.5".
  if (entry.displayName != nullptr) return entry.displayName;
  // The prefix brings its own trailing space, which stays in the result when the version text is
  // empty.
  return std::string(family.displayPrefix) + entry.versionText;
}

// None means that the family has no version texts to offer, while an empty string means that this
// one case has none: ID gives "", PDF_1_4 gives none.
std::optional<std::string> VersionEnum::versionString() const {
  const Family &family = familyOf(family_);
  if (!family.hasVersionString) return std::nullopt;
  return std::string(family.cases[index_].versionText);
}

std::optional<std::string> VersionEnum::pageIcon() const {
  const char *icon = familyOf(family_).cases[index_].pageIcon;
  if (icon == nullptr) return std::nullopt;
  return std::string(icon);
}

// Says whether a target of this version can take the result of a conversion. Families with one
// case accept each conversion type, even one that is neither IDML nor PDF; the others know these
// two alone and refuse the rest.
bool VersionEnum::canOpenExport(int32_t conversionType) const {
  if (isSingleCase(family_)) return true;
  const bool idml = conversionType == ConversionTypeIDML;
  const bool pdf = conversionType == ConversionTypePDF;
  const double raw = rawValue();
  switch (family_) {
    case VersionFamily::inDesign:
      // UNKNOWN and CS4 onwards; the file cases (raw values below 1) never.
      if (idml) return raw == -1 || raw >= 6;
      // No raw value is looked at for PDF, so the answer is the same for each case of the family.
      return pdf;
    case VersionFamily::quarkXPress:
      // The limit 13 is QuarkXPress2017; QuarkXPress2016 (12) and UNKNOWN (-1) are refused, and so
      // is PDF for each version.
      return idml && raw >= 13;
    case VersionFamily::illustrator:
    case VersionFamily::acrobat:
      return pdf;
    case VersionFamily::afPublisher:
      // The bound is on the raw value: AFPublisher1_9 (1.9) and AFPublisher2 (2.0) pass,
      // AFPublisher1_7 (1.7) and UNKNOWN (-1) do not.
      if (idml) return raw >= 1.8;
      return pdf;
    default:
      // Reached by the photoshop, pdf and msPublisher families, since those with one case have
      // returned above. A new family with several cases is refused until it gets a branch.
      return false;
  }
}

// Looks at the family and the document type but not at the version, so an UNKNOWN case answers
// like a known one. A type outside the family's list is refused.
bool VersionEnum::canOpen(uint32_t documentType) const {
  switch (family_) {
    case VersionFamily::inDesign:
      return documentType == kVKDocumentTypeInDesign || documentType == kVKDocumentTypeIDML;
    case VersionFamily::quarkXPress:
      return documentType == kVKDocumentTypeIDML || documentType == kVKDocumentTypeQuarkXPress;
    case VersionFamily::illustrator:
      return documentType == kVKDocumentTypeIllustrator || documentType == kVKDocumentTypePDF;
    case VersionFamily::photoshop:
      // Photoshop, JPEG, JPEG 2000, stereoscopic and multi-picture JPEG,
      // GIF and BMP; not TIFF (10) nor PNG (16).
      switch (documentType) {
        case kVKDocumentTypePhotoshop:
        case kVKDocumentTypePhotoshopLarge:
        case kVKDocumentTypeJPEG:
        case kVKDocumentTypeJPEG2000:
        case kVKDocumentTypeJPEG2000Codestream:
        case kVKDocumentTypeStereoscopicJPEG:
        case kVKDocumentTypeMultiPictureJPEG:
        case kVKDocumentTypeGIF:
        case kVKDocumentTypeBMP:
          return true;
        default:
          return false;
      }
    case VersionFamily::acrobat:
    case VersionFamily::pdf:
      return documentType == kVKDocumentTypePDF;
    case VersionFamily::afPublisher:
      return documentType == kVKDocumentTypeIDML || documentType == kVKDocumentTypePDF;
    case VersionFamily::msPublisher:
      return documentType == kVKDocumentTypePublisher;
    default:
      // Unlike in canOpenExport, the fallback here is yes: a new family with several cases would
      // accept each document type until it has a branch of its own.
      return true;  // the enumerations with one case
  }
}

bool VersionEnum::supportsScripts() const {
  switch (family_) {
    case VersionFamily::inDesign:
      // CS5_5 (7.5) falls short. UNKNOWN (-1) and the file cases (0 to 0.3) lie below the limit as
      // well, so they need no test of their own.
      return rawValue() >= 8;  // CS6 onwards
    case VersionFamily::quarkXPress:
      return rawValue() >= 14;  // 2018 onwards
    default:
      return false;
  }
}

// Goes by the family, so the numbered cases such as PDF_1_4 answer true as well.
bool VersionEnum::isVersionIndependent() const { return family_ == VersionFamily::pdf; }

// Within a family no raw value occurs twice, so the raw value can stand for the case. Mixing in
// the family keeps apart cases that share a number, such as PNG and GIF, both 0.
size_t VersionEnum::hash() const {
  return std::hash<double>()(rawValue()) ^ (static_cast<size_t>(family_) << 1);
}
