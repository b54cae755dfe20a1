/*
 * Turns facts about an open document into the texts and counts an inspector shows. A full update
 * combines a snapshot of the facts with the preview driver's type and version and the file's size
 * on disk; the measurement part also runs alone when the display unit setting changes. The
 * document is held weakly and a snapshot is taken anew for each run, so nothing is cached between
 * updates. When the document or its facts are missing, the fields keep what they had. The view
 * must have loaded before a full update does anything.
 */
#include "app/document/DocumentInfoViewController.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <ctime>

#include "app/document/Document.h"
#include "app/open_in/VersionEnum.h"
#include "app/values/DisplayUnits.h"
#include "app/values/DocumentTypeNames.h"
#include "app/values/IntentNames.h"
#include "app/values/SettingsHub.h"
#include "app/values/UserDefaults.h"
#include "bridge/facade/DSDocumentObject.h"
#include "bridge/facade/DSPDFInfoObject.h"
#include "engine/model/VKDocumentTypes.h"

namespace {

// The same key is read and observed, so a change to it reaches the code that reads it.
constexpr const char *kUnitsProperty = "documentDisplayUnits";

// The byte offsets where the UTF-8 characters of `text` start.
std::vector<size_t> characterStarts(const std::string &text) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i) {
    // Continuation bytes have the form 10xxxxxx and are skipped. In C3 A9 (é) the first byte masks
    // to C0 and counts as a start, the second to 80 and does not. The count is of code points, so
    // a separate combining accent counts as one more.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  return starts;
}

DocumentInfoFacts::Sides sides(const DSQuadruple &q) { return {q.top, q.bottom, q.left, q.right}; }

// Gives the sides in the order top, bottom, left, right; four sides of 36 points in unit 556 read
// "12.7mm, 12.7mm, 12.7mm, 12.7mm".
std::string sidesText(const DocumentInfoFacts::Sides &s, uint32_t unit) {
  const double values[] = {s.top, s.bottom, s.left, s.right};
  std::string text;
  for (double value : values) {
    if (!text.empty()) text += ", ";
    text += DisplayUnitsValues::formatMeasurement(3, unit, value);
  }
  return text;
}

// Just 1 takes the singular, so zero gives "0 Pages".
std::string countSentence(int32_t count, const char *one, const char *many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Looks a version up by its whole number, so 9.3 is searched as 9. NaN and infinity are turned
// away before the lookup.
std::optional<VersionEnum> wholeCase(VersionFamily family, double version) {
  if (!std::isfinite(version)) return std::nullopt;
  return VersionEnum::fromRawValue(family, std::floor(version));
}

// A failed lookup and the family's own unknown case count alike, which lets callers fall back to
// the plain type name in both.
bool known(const std::optional<VersionEnum> &version, VersionFamily family) {
  return version && version != VersionEnum::unknown(family);
}

}  // namespace

// Copies the values out in one pass, so that the formatting later works on the copy and not on the
// facade.
DocumentInfoFacts DocumentInfoFacts::fromFacade(DSDocumentObject &facade) {
  DocumentInfoFacts facts;
  facts.documentTitle = facade.properties().documentTitle();
  // The creator is asked for with PDFs alone, and the info object may be null; otherwise
  // pdfCreator stays without a value.
  if (facade.properties().documentType() == kVKDocumentTypePDF) {
    if (DSPDFInfoObject *info = facade.pdfInfo()) facts.pdfCreator = info->creator();
  }
  facts.creationDate = facade.properties().creationDate();
  facts.modificationDate = facade.properties().modificationDate();
  facts.pageCount = facade.pageCount();
  facts.spreadCount = facade.spreadCount();
  facts.facingPages = facade.properties().facingPages();
  facts.validColorCount = facade.colors().validColorCount();
  facts.usedColorCount = facade.colors().usedColorCount();
  facts.storyCount = facade.storyCount();
  facts.fontCount = facade.fonts().fontCount();
  facts.usedFontCount = facade.fonts().usedFontCount();
  facts.missingFontCount = facade.fonts().missingFontCount();
  facts.imageBoxCount = facade.images().imageBoxCount();
  facts.missingImageCount = facade.images().missingImageCount();
  facts.embeddedImageCount = facade.images().embeddedImageCount();
  facts.intent = static_cast<uint32_t>(facade.properties().intent());
  facts.displayUnits = facade.properties().displayUnits();
  const DSSize size = facade.properties().pageSize();
  facts.pageWidth = size.width;
  facts.pageHeight = size.height;
  facts.margins = sides(facade.properties().margins());
  facts.bleeds = sides(facade.properties().bleeds());
  facts.slugs = sides(facade.properties().slugs());
  return facts;
}

std::string DocumentInfoViewController::imageCountsText(int32_t count, int32_t embedded,
                                                        int32_t missing) {
  // Without pictures, or with a count still at -1, a breakdown would mean nothing, so the bare
  // number is returned.
  if (count <= 0 || embedded < 0 || missing < 0) return std::to_string(count);
  // Every picture that is not embedded is linked; the missing ones are links
  // whose file was not found.
  const int32_t linked = embedded < count ? count - embedded : 0;
  // Counts of 5, 2 and 1 give "5: 2 embedded, 3 linked (1 missing)". The linked number stops at 0
  // if more are embedded than counted.
  return std::to_string(count) + ": " + std::to_string(embedded) + " embedded, " +
         std::to_string(linked) + " linked (" + std::to_string(missing) + " missing)";
}

DocumentInfoViewController::DocumentInfoViewController() = default;

DocumentInfoViewController::~DocumentInfoViewController() {
  // The observer's callback captures this controller, so it has to be removed before the object
  // goes.
  if (displayUnitsObserver_) SettingsHub::stopObserving(*displayUnitsObserver_);
}

void DocumentInfoViewController::viewDidLoad() {
  // Set before updateInfo, which returns at once while the flag is false.
  viewLoaded_ = true;
  updateInfo();
  // On a repeated load the earlier observer is removed first; its token would otherwise be
  // overwritten and that callback could no longer be stopped.
  if (displayUnitsObserver_) SettingsHub::stopObserving(*displayUnitsObserver_);
  // The hub calls on the main queue, where this controller lives; the token
  // is dropped with the controller, so the raw pointer never outlives it.
  displayUnitsObserver_ =
      SettingsHub::observe(kUnitsProperty, [this](const std::string &) { updateMeasurements(); });
}

// Has no value when the document has gone or cannot give its facts; callers then leave their
// fields alone.
std::optional<DocumentInfoFacts> DocumentInfoViewController::facts() const {
  auto document = document_.lock();
  if (!document) return std::nullopt;
  return document->infoFacts();
}

void DocumentInfoViewController::notifyChanged() {
  if (changed_) changed_();
}

std::string DocumentInfoViewController::shortenedName(const std::string &name, int64_t maxLength) {
  // The limit counts characters while substr cuts at bytes. This table maps a character's number
  // to its byte offset, so that a cut does not split a multi-byte character.
  const std::vector<size_t> starts = characterStarts(name);
  const auto count = static_cast<int64_t>(starts.size());
  if (count <= maxLength) return name;
  const std::string ellipsis = "\u2026";
  if (maxLength <= 4) {
    // Too short for a tail: the first characters up to the maximum.
    const int64_t keep = std::max<int64_t>(maxLength, 0);
    // With a limit of 4 a longer name keeps four characters plus the ellipsis. The comparison
    // covers an empty name under a negative limit, where starts has no entry to read.
    return name.substr(0, keep < count ? starts[keep] : name.size()) + ellipsis;
  }
  const int64_t head = maxLength / 2;
  const int64_t tail = maxLength - head - 3;
  return name.substr(0, starts[head]) + ellipsis + name.substr(starts[count - tail]);
}

std::string DocumentInfoViewController::fileSizeText(uint64_t bytes) {
  if (bytes == 0) return "Zero KB";
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  static const char *units[] = {"KB", "MB", "GB", "TB", "PB"};
  double value = static_cast<double>(bytes) / 1000.0;
  size_t unit = 0;
  // Moves on at 999.5 and not at 1000, because rounding to whole KB would print "1000 KB". 999,500
  // bytes become 0.9995 of the next unit and show as "1 MB". The second condition stops at the
  // last unit, however large the value.
  while (value >= 999.5 && unit + 1 < std::size(units)) {
    value /= 1000.0;
    ++unit;
  }
  // KB whole, MB one fraction digit, larger ones two; trailing zeros go.
  const int digits = unit == 0 ? 0 : (unit == 1 ? 1 : 2);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", digits, value);
  std::string text = buffer;
  // Zeros are stripped only behind a decimal point; without this test "100" KB would shrink to
  // "1". "2.0" loses its zero here and its point below.
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text + " " + units[unit];
}

std::string DocumentInfoViewController::fileSizeBytesText(uint64_t bytes) {
  std::string digits = std::to_string(bytes);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever a multiple of three digits remains: for 1234567 before the 2 (six
    // left) and the 5 (three left). The test on i keeps a comma from the front of "999".
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped + " bytes";
}

DocumentInfoViewController::DateParts DocumentInfoViewController::dateParts(int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm local{};
  // The conversion fails when the year does not fit the calendar structure; the four parts are
  // then empty.
  if (localtime_r(&time, &local) == nullptr) return {"", "", "", ""};
  // Each field on its own, so that a month name or day period holding "-"
  // cannot shift the others.
  auto field = [&local](const char *format) {
    char buffer[64];
    const size_t length = std::strftime(buffer, sizeof buffer, format, &local);
    // Built from the returned length, since strftime returns 0 and leaves the buffer unspecified
    // when the result does not fit.
    return std::string(buffer, length);
  };
  return {field("%b"), field("%d"), field("%Y"), field("%I:%M %p")};
}

void DocumentInfoViewController::setIntent(uint32_t intent) {
  intent_ = intent;
  // The short name is set first because the long text is made from it.
  intentShortString = Intent::localizedName(intent);
  intentString = "Intent: " + intentShortString;
  intentImage = Intent::imageName(intent);
}

void DocumentInfoViewController::setPages(int32_t pages) {
  pages_ = pages;
  pagesLabel = countSentence(pages, "Page", "Pages");
}

void DocumentInfoViewController::setSpreads(int32_t spreads) {
  spreads_ = spreads;
  spreadsLabel = countSentence(spreads, "Spread", "Spreads");
}

void DocumentInfoViewController::updateInfo() {
  auto document = document_.lock();
  // These early returns change no field and do not call the change handler.
  if (!document || !viewLoaded_) return;
  const std::shared_ptr<PreviewDriver> driver = document->dsDocumentViewController();
  if (!driver) return;
  const std::optional<DocumentInfoFacts> info = document->infoFacts();
  if (!info) return;

  const int64_t maxLength = UserDefaults::standard().integerForKey("docInspectMaxFileNameLength");
  const std::string name = document->displayName();
  // The placeholder for an empty name passes through the same shortening as a real one.
  fileName = shortenedName(name.empty() ? std::string("unhandled") : name, maxLength);

  const uint32_t type = driver->getDocumentType();
  const double version = driver->documentVersion();
  const std::string typeName = DocumentType::displayName(type).value_or("");
  switch (type) {
    case kVKDocumentTypeInDesign: {
      // Version 7.5 is a case of its own that rounding down would lose. Versions from 7.5 up to 8
      // map to it, while 7.2 is looked up as 7 and 8.3 as 8.
      std::optional<VersionEnum> found =
          version >= 7.5 && version < 8 ? VersionEnum::fromRawValue(VersionFamily::inDesign, 7.5)
                                        : wholeCase(VersionFamily::inDesign, version);
      if (known(found, VersionFamily::inDesign)) {
        // A known version may lack an icon of its own, and then takes the type's general one.
        filetypeImage = found->pageIcon().value_or("icon-page_id");
        documentType = found->displayName();
      } else {
        filetypeImage = "icon-page_id";
        documentType = typeName;
      }
      break;
    }
    case kVKDocumentTypeIDML:
      filetypeImage = "icon-page_idml";
      documentType = typeName;
      break;
    case kVKDocumentTypeQuarkXPress: {
      const auto found = wholeCase(VersionFamily::quarkXPress, version);
      if (known(found, VersionFamily::quarkXPress)) {
        filetypeImage = found->pageIcon().value_or("icon-page_qxp");
        documentType = "QuarkXPress " + found->versionString().value_or("");
      } else {
        filetypeImage = "icon-page_qxp";
        documentType = typeName;
      }
      break;
    }
    case kVKDocumentTypeIllustrator: {
      const auto found = wholeCase(VersionFamily::illustrator, version);
      // Here the icon too depends on the version being known, and not just the name.
      if (known(found, VersionFamily::illustrator)) {
        filetypeImage = "icon-page_ai";
        documentType = "Adobe Illustrator " + found->versionString().value_or("");
      } else {
        filetypeImage = "icon-page_cs";
        documentType = typeName;
      }
      break;
    }
    case kVKDocumentTypePDF:
      filetypeImage = "icon-page_pdf";
      // A missing creator and an empty one both give the plain type name, which avoids "PDF []".
      documentType = info->pdfCreator && !info->pdfCreator->empty()
                         ? "PDF [" + *info->pdfCreator + "]"
                         : typeName;
      break;
    // Other types leave the name and icon untouched, so a newly loaded view keeps "unhandled" and
    // no icon.
    default:
      break;
  }

  struct stat attributes {};
  // If the file cannot be examined, size and dates keep their earlier texts. That includes the
  // dates, although they come from the facts and not from the file system.
  if (::stat(document->path().c_str(), &attributes) == 0) {
    const auto bytes = static_cast<uint64_t>(attributes.st_size);
    fileSize = fileSizeText(bytes);
    fileSizeBytes = fileSizeBytesText(bytes);
    if (info->creationDate) creation = dateParts(*info->creationDate);
    if (info->modificationDate) modification = dateParts(*info->modificationDate);
  }

  // This takes its own snapshot and calls the change handler itself, so the handler runs once
  // while the counts below are still old and again at the end. A handler must cope with both
  // calls.
  updateMeasurements();
  documentTitle = info->documentTitle;
  setPages(info->pageCount);
  setSpreads(info->spreadCount);
  facing = info->facingPages ? "Facing" : "Non-Facing";
  colorCount = info->validColorCount;
  usedColorCount = info->usedColorCount;
  storyCount = info->storyCount;
  fontCount = info->fontCount;
  usedFontCount = info->usedFontCount;
  imageCount = info->imageBoxCount;
  setIntent(info->intent);
  missingFontCount = info->missingFontCount;
  missingImageCount = info->missingImageCount;
  embeddedImageCount = info->embeddedImageCount;
  notifyChanged();
}

void DocumentInfoViewController::updateMeasurements() {
  const std::optional<DocumentInfoFacts> info = facts();
  if (!info) return;
  // Starts from the document's own unit; the stored setting replaces it below only if it is a
  // listed unit other than 551, which leaves the document's choice in effect.
  uint32_t unit = static_cast<uint32_t>(info->displayUnits);
  const std::optional<SettingValue> stored = UserDefaults::standard().object(kUnitsProperty);
  if (stored) {
    const auto chosen =
        static_cast<uint32_t>(UserDefaults::standard().integerForKey(kUnitsProperty));
    if (DisplayUnitsValues::allCasesIndex(chosen) && chosen != 551) unit = chosen;
  }
  measurementUnit = DisplayUnitsValues::unitNames(unit);
  // For a unit outside this range the page size keeps its earlier texts, while the margins, bleed
  // and slug are still written.
  if (unit >= 552 && unit <= 560) {
    // These two units write a length in two parts around the abbreviation, so each part gets its
    // own field. In unit 558, 612 points become "47" and "10.294".
    if (unit == 553 || unit == 558) {
      const std::string abbreviation = DisplayUnitsValues::unitNames(unit);
      auto split = [&](double points, std::string &whole, std::string &rest) {
        const std::string text = DisplayUnitsValues::formatMeasurement(3, unit, points);
        const size_t at = text.find(abbreviation);
        // If the abbreviation does not occur, the whole text lands here and the rest becomes "0".
        whole = text.substr(0, at);
        rest = at == std::string::npos ? std::string() : text.substr(at + abbreviation.size());
        // An exact whole still shows a remainder: 612 points in unit 553 give "51" and "0".
        if (rest.empty()) rest = "0";
      };
      split(info->pageWidth, pageWidth, pageWidth2);
      split(info->pageHeight, pageHeight, pageHeight2);
    } else {
      pageWidth = DisplayUnitsValues::formatNumber(3, unit, info->pageWidth).value_or("-");
      pageHeight = DisplayUnitsValues::formatNumber(3, unit, info->pageHeight).value_or("-");
      // Clears the remainders a two-part unit may have left from an earlier update.
      pageWidth2.clear();
      pageHeight2.clear();
    }
  }
  margins = sidesText(info->margins, unit);
  bleed = sidesText(info->bleeds, unit);
  slug = sidesText(info->slugs, unit);
  notifyChanged();
}
