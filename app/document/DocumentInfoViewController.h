#pragma once

// The document inspector's content: the texts and numbers it shows about
// the open document (file name, type, size and dates, page size, margins,
// bleed and slug in the display unit in effect, counts and intent). The
// values come from the document's facade and the file system; a view (the
// desktop's, or none) shows the properties. The measurements follow the
// "documentDisplayUnits" setting while the controller lives. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class Document;
class DSDocumentObject;

// What the inspector reads of a document's facade at one time.
struct DocumentInfoFacts {
  std::string documentTitle;
  std::optional<std::string> pdfCreator;
  std::optional<int64_t> creationDate;  // seconds since 1970
  std::optional<int64_t> modificationDate;
  int32_t pageCount = 0;
  int32_t spreadCount = 0;
  bool facingPages = false;
  int32_t validColorCount = -1;
  int32_t usedColorCount = -1;
  int32_t storyCount = -1;
  int32_t fontCount = -1;
  int32_t usedFontCount = -1;
  int32_t missingFontCount = -1;
  int32_t imageBoxCount = -1;
  int32_t missingImageCount = -1;
  int32_t embeddedImageCount = -1;
  uint32_t intent = 3;
  int32_t displayUnits = 552;
  double pageWidth = 0;
  double pageHeight = 0;
  // top, bottom, left, right
  struct Sides {
    double top = 0, bottom = 0, left = 0, right = 0;
  };
  Sides margins;
  Sides bleeds;
  Sides slugs;

  static DocumentInfoFacts fromFacade(DSDocumentObject &facade);
};

class DocumentInfoViewController {
 public:
  DocumentInfoViewController();
  ~DocumentInfoViewController();
  DocumentInfoViewController(const DocumentInfoViewController &) = delete;
  DocumentInfoViewController &operator=(const DocumentInfoViewController &) = delete;

  void setDocument(const std::weak_ptr<Document> &document) { document_ = document; }
  std::shared_ptr<Document> document() const { return document_.lock(); }
  // The view is there: fills the values and follows the display unit.
  void viewDidLoad();
  bool isViewLoaded() const { return viewLoaded_; }
  // Fills every value; nothing before the view has loaded or without a
  // document, its preview driver or its facade.
  void updateInfo();
  // Fills the unit, page size, margins, bleed and slug.
  void updateMeasurements();
  // Called after every update (the view redraws its fields).
  void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

  // "Name…tail" when the name is longer than `maxLength` characters.
  static std::string shortenedName(const std::string &name, int64_t maxLength);
  // "1.2 MB", "12 KB", "512 bytes" (decimal units).
  static std::string fileSizeText(uint64_t bytes);
  // "1,234 bytes".
  static std::string fileSizeBytesText(uint64_t bytes);
  // The picture boxes by where their images are: "140: 0 embedded, 140
  // linked (0 missing)"; the count alone without pictures or before the
  // counts are known (-1).
  static std::string imageCountsText(int32_t count, int32_t embedded, int32_t missing);
  // Month, day, year and time ("Mar", "05", "2024", "10:30 AM") in local time.
  struct DateParts {
    std::string month, day, year, time;
  };
  static DateParts dateParts(int64_t seconds);

  std::string fileName = "unhandled";
  std::string documentType = "unhandled";
  std::optional<std::string> filetypeImage;  // the page icon's image name
  std::string fileSize = "unhandled";
  std::string fileSizeBytes = "unhandled";
  DateParts creation{"unhandled", "unhandled", "unhandled", "unhandled"};
  DateParts modification{"unhandled", "unhandled", "unhandled", "unhandled"};
  std::string pageWidth = "unhandled";
  std::string pageWidth2 = "unhandled";
  std::string pageHeight = "unhandled";
  std::string pageHeight2 = "unhandled";
  std::string measurementUnit = "px";
  std::string margins = "unhandled";
  std::string bleed = "unhandled";
  std::string slug = "unhandled";
  std::string documentTitle = "unhandled";
  int32_t fontCount = -1;
  int32_t usedFontCount = -1;
  int32_t missingFontCount = -1;
  int32_t storyCount = -1;
  int32_t textBoxCount = -1;    // not filled
  int32_t characterCount = -1;  // not filled
  int32_t imageCount = -1;
  int32_t embeddedImageCount = -1;
  int32_t missingImageCount = -1;
  int32_t colorCount = -1;
  int32_t usedColorCount = -1;
  int32_t unusedColorCount = -1;  // not filled
  std::string intentShortString = "unhandled";
  std::string intentString = "unhandled";
  std::optional<std::string> intentImage;
  std::string facing = "unhandled";
  std::string pagesLabel;
  std::string spreadsLabel;

  uint32_t intent() const { return intent_; }
  void setIntent(uint32_t intent);
  int32_t pages() const { return pages_; }
  void setPages(int32_t pages);
  int32_t spreads() const { return spreads_; }
  void setSpreads(int32_t spreads);

 private:
  std::optional<DocumentInfoFacts> facts() const;
  void notifyChanged();

  std::weak_ptr<Document> document_;
  bool viewLoaded_ = false;
  uint32_t intent_ = 3;
  int32_t pages_ = 0;
  int32_t spreads_ = 0;
  std::optional<int64_t> displayUnitsObserver_;
  std::function<void()> changed_;
};
