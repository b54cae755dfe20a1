#pragma once

// The document facade: the object through which the application and the
// other facades query one engine document that a reader has filled. It
// borrows the engine document (never retains or releases it), answers counts
// and properties from the document's data record, and hands out one wrapper
// facade per element, made on first request and kept in the element kind's
// cache: entry i is the wrapper of element i in storage order (fonts: the
// flattened index over families and their styles; pages: the i-th page over
// all spreads).
//
// The engine document shares a liveness handle with its facades: once its
// data is released (the document controller's dispose, or the document's
// end), every facade answers the neutral values instead of reading released
// records. Wrappers reach their document facade through a link that the
// facade clears when it goes, so a wrapper kept longer answers neutrally too.
//
// Every wrapper once handed out stays the wrapper of its index for the
// facade's life, stories included: callers hold plain pointers to them, so
// asking for a later story never replaces the wrappers of earlier ones.
//
// Counts that walk a dictionary are computed once and cached (-1: not yet);
// only clearFontDataCache and clearImageDataCache reset caches. One thread
// uses a facade at a time.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/facade/DSObject.h"
#include "engine/foundation/geometry/VKCGRect.h"
#include "engine/model/VKDocumentTypes.h"
#include "platform/imageio/BitmapImage.h"

class DVDocumentView;

class DSDocumentObject;
class DSPageObject;
class DSPDFInfoObject;
class DSPrintInfoObject;
class DSSpreadObject;
class DSParaStyleObject;
class DSCharStyleObject;
class VKString;
namespace vkReader {
class VKDocument;
}

// What a wrapper keeps of its document facade; the facade clears it when it
// goes.
struct DSDocumentLink {
  DSDocumentObject *document = nullptr;
};

// The element kinds with a wrapper cache.
enum class DSElementKind : int {
  spread,
  page,
  imageBox,
  font,
  color,
  story,
  textBox,
  paraStyle,
  charStyle,
  line,
};
constexpr int kDSElementKindCount = 10;

// DisplayUnits values: 552 + the display-unit index.
enum DSDisplayUnits : int32_t {
  DSDisplayUnitsPoints = 552,
  DSDisplayUnitsPicas = 553,
  DSDisplayUnitsInches = 554,
  DSDisplayUnitsInchesDecimal = 555,
  DSDisplayUnitsMillimeters = 556,
  DSDisplayUnitsCentimeters = 557,
  DSDisplayUnitsCiceros = 558,
  DSDisplayUnitsAgates = 559,
  DSDisplayUnitsPixels = 560,
};

// Four values: top, bottom, left (or inside), right (or outside).
struct DSQuadruple {
  double top = 0;
  double bottom = 0;
  double left = 0;
  double right = 0;
  bool operator==(const DSQuadruple &other) const = default;
};

struct DSSize {
  double width = 0;
  double height = 0;
};

class DSDocumentObject : public DSObject {
 public:
  // initWithVkDocument: id 0, type 9, the caches at -1, blend mode 16, the
  // wrapper caches sized, the font search paths and the four image location
  // keys.
  static VKRef<DSDocumentObject> create(vkReader::VKDocument *document);

  DSObject *document() override { return this; }
  std::optional<std::string> title() const override { return name(); }
  bool isUsed() const override { return true; }

  // The engine document and its data record; null once the data is released.
  vkReader::VKDocument *vkDocumentPtr() const;
  VKDocumentDataRec *vkDocumentDataRecPtr() const;
  const std::shared_ptr<DSDocumentLink> &link() const { return link_; }

  // Element access: counts (below), the wrapper by storage index (null
  // outside 0 ... count - 1), the kind's whole array, and the first wrapper
  // with an id.
  DSSpreadObject *spread(int32_t index);
  DSPageObject *page(int32_t index);
  DSObject *imageBox(int32_t index);
  DSObject *font(int32_t index);
  DSObject *color(int32_t index);
  DSObject *story(int32_t index);
  DSObject *textBox(int32_t index);
  DSParaStyleObject *paraStyle(int32_t index);
  DSCharStyleObject *charStyle(int32_t index);
  DSObject *line(int32_t index);
  DSObject *element(DSElementKind kind, int32_t index);
  const std::vector<VKRef<DSObject>> &elements(DSElementKind kind);
  DSObject *elementWithID(DSElementKind kind, uint32_t id);
  int32_t elementCount(DSElementKind kind);

  // The first picture-box or font wrapper whose name (file name) equals the
  // text; null when none does.
  DSObject *imageBoxWithName(const std::string &name);
  DSObject *imageBoxWithFilename(const std::string &fileName);
  DSObject *fontWithName(const std::string &name);

  // Made on first use and kept; pdfInfo only for PDF documents.
  DSPrintInfoObject *printInfo();
  DSPDFInfoObject *pdfInfo();

  const std::vector<std::string> &fontSearchPaths() const { return fontSearchPaths_; }
  const std::vector<std::string> &imageSearchPaths() const { return imageSearchPaths_; }

  // Relinking fonts and images to files ("file:" URLs or paths). updateFonts
  // gives the font wrappers the files resolved (a wrapper once per entry
  // that names it); updateLocatedFonts does so for the font files of a
  // folder, which joins the search list, and gives none when the folder
  // holds no font. A relink that changed a font resets the font counts.
  std::vector<DSObject *> updateFonts(const std::vector<std::string> &urls);
  std::optional<std::vector<DSObject *>> updateLocatedFonts(const std::string &folderURL);
  // The folders passed in are not used: the search list decides.
  std::vector<std::string> setFontDirectories(const std::vector<std::string> &) { return {}; }
  const std::vector<std::string> &fontDirectories() const { return fontSearchPaths_; }
  // The image boxes whose link the files mended.
  std::vector<DSObject *> updateImages(const std::vector<std::string> &urls);
  std::vector<DSObject *> updateLocatedImages(const std::string &) { return {}; }
  std::vector<std::string> setImageDirectories(const std::vector<std::string> &) { return {}; }
  std::vector<std::string> imageDirectories() const { return {}; }
  // "Image_1", "Image_2" ... through the string table.
  std::string nextUnnamedImageFilename();

  // Counts.
  int32_t imageBoxCount();
  int32_t missingImageCount();
  int32_t embeddedImageCount();
  int32_t fontCount();
  int32_t usedFontCount();
  int32_t missingFontCount();
  int32_t embeddedFontCount();
  int32_t colorCount();
  int32_t validColorCount();
  int32_t usedColorCount();
  int32_t unusedColorCount();
  int32_t spotColorCount();
  int32_t usedSpotColorCount();
  int32_t unusedSpotColorCount();
  // The colour query: swatches counted under the filters, cached by the key
  // "%i_%i_%@" (the type's text, or nothing without a type).
  int32_t colorCountOnlyUsed(bool onlyUsed, bool onlyValidColors,
                             const int32_t *colorType = nullptr);
  // The used valid colours of a model (0 spot, 1 process, 2 registration,
  // 3 mixed ink; -1 too is taken as a type), or of all models without one.
  int32_t usedColorCount(const int32_t *colorType);
  int32_t storyCount();
  int32_t textBoxCount();
  int32_t startPage();
  int32_t pageCount();
  int32_t spreadCount();
  int32_t artboardCount();
  int32_t masterSpreadCount();
  int32_t lineCount();
  int32_t interactiveElementCount();
  int32_t paraStyleCount();
  int32_t charStyleCount();
  // Back to "not computed": the font counts except the used-font count; the
  // image counts.
  void clearFontDataCache();
  void clearImageDataCache();
  // How many times a colour query walked the swatches (for the tests).
  int64_t swatchWalks() const { return swatchWalks_; }

  // File properties.
  std::optional<std::string> filePath() const;
  std::optional<std::string> url() const;
  std::optional<std::string> name() const;
  std::string documentTitle() const;
  uint32_t documentType() const;
  double documentVersion();
  uint64_t fileSize() const;
  // Seconds since 1970; none without a record or a date.
  std::optional<int64_t> creationDate() const;
  std::optional<int64_t> modificationDate() const;

  // Page set-up.
  DSSize pageSize() const;
  bool facingPages() const;
  int32_t orientation() const;
  DSQuadruple margins() const;
  DSQuadruple slugs() const;
  DSQuadruple bleeds() const;
  int32_t displayUnits() const;
  int32_t intent() const;
  std::optional<std::string> cmykProfileStr() const;
  std::optional<std::string> rgbProfileStr() const;

  // Documents made from one image.
  bool docIsImage() const;
  bool isSingleImageDoc() const;
  double width() const;
  double height() const;
  int32_t colorMode() const;
  double hRes() const;
  double vRes() const;
  bool hasAlphaChannel() const;
  bool hasSpotChannel() const;
  int32_t hasContentCredentials() const;
  int32_t usesGenerativeAI() const;
  bool hasAIPromptStr() const;
  const std::optional<std::string> &getAIPromptStr() const { return aiPromptStr_; }
  void setAIPromptStr(std::optional<std::string> text) { aiPromptStr_ = std::move(text); }
  int32_t transparencyBlendMode();
  std::optional<std::string> imageICCProfileStr() const;
  double imageBleedVal() const;
  std::string imageBleedStr() const;

  // The unit a bleed text is given in: 1 inches, 2 millimetres, 0 points.
  int32_t bleedUnits() const;

  // Page previews, cut out of the page views a preview built (its spreads
  // view, which the source set below names). Page numbers count from 1 over
  // all spreads.
  DVDocumentView *pageView() const;
  // Who names the spreads view; asked on the main thread.
  void setPageViewSource(std::function<DVDocumentView *()> source) {
    pageViewSource_ = std::move(source);
  }
  // Page n's rectangle in pageView; the builder's default rectangle when
  // there is no page n.
  VKCGRect pageRectForPage(uint32_t pageNumber) const;
  // A one-page PDF of that rectangle, vectors kept; empty without a view.
  std::vector<uint8_t> pdfDataForPage(uint32_t pageNumber);
  // That rectangle as an image at one pixel per point; absent without a
  // view.
  std::optional<ardix::platform::BitmapImage> imagePreviewForPage(uint32_t pageNumber);
  // One entry per page, in page order: its image, or none where the page
  // gives no image. Built on the first call and kept; built again when the
  // list was made before the page views existed.
  const std::vector<std::optional<ardix::platform::BitmapImage>> &pagePreviews();

 protected:
  explicit DSDocumentObject(vkReader::VKDocument *document);
  ~DSDocumentObject() override;

 private:
  std::function<DVDocumentView *()> pageViewSource_;
  bool isPDF() const { return documentType() == kVKDocumentTypePDF; }
  std::vector<VKRef<DSObject>> &cache(DSElementKind kind) {
    return caches_[static_cast<int>(kind)];
  }
  DSObject *cached(DSElementKind kind, int32_t index);
  DSObject *store(DSElementKind kind, int32_t index, VKRef<DSObject> wrapper);
  VKRef<DSObject> makeWrapper(DSElementKind kind, int32_t index);
  DSObject *makeFont(int32_t index);
  DSPageObject *makePages(int32_t index);
  int32_t cachedCount(int32_t *counter, int32_t (DSDocumentObject::*compute)(bool *store));
  int32_t computeMissingImages(bool *store);
  int32_t computeEmbeddedImages(bool *store);
  int32_t computeFontCount(bool *store);
  int32_t computeUsedFonts(bool *store);
  int32_t computeMissingFonts(bool *store);
  int32_t computeEmbeddedFonts(bool *store);
  std::optional<int64_t> dateFromTicks(uint64_t ticks) const;

  vkReader::VKDocument *vkDocument_ = nullptr;
  std::shared_ptr<const std::atomic<bool>> liveness_;
  std::shared_ptr<DSDocumentLink> link_;
  std::vector<VKRef<DSObject>> caches_[kDSElementKindCount];
  VKRef<DSPrintInfoObject> printInfo_;
  VKRef<DSPDFInfoObject> pdfInfo_;
  std::vector<std::string> fontSearchPaths_;
  int32_t unnamedImageIndex_ = 0;
  std::vector<std::string> imageSearchPaths_;
  std::map<std::string, int32_t> colorCounts_;
  int64_t swatchWalks_ = 0;
  std::optional<std::string> aiPromptStr_;
  std::vector<std::optional<ardix::platform::BitmapImage>> pagePreviews_;
  bool pagePreviewsBuilt_ = false;
  bool pagePreviewsHadView_ = false;

  int32_t blendMode_ = 16;
  int32_t fontCount_ = -1;
  int32_t usedFontCount_ = -1;
  int32_t missingFontCount_ = -1;
  int32_t embeddedFontCount_ = -1;
  int32_t validColorCount_ = -1;
  int32_t colorCount_ = -1;
  int32_t usedColorCount_ = -1;
  int32_t unusedColorCount_ = -1;
  int32_t spotColorCount_ = -1;
  int32_t usedSpotColorCount_ = -1;
  int32_t unusedSpotColorCount_ = -1;
  int32_t startingPageNum_ = -1;
  int32_t missingImageCount_ = -1;
  int32_t embeddedImageCount_ = -1;
};
