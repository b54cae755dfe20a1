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
// Its parts answer by subject: fonts, placed images, colours, file and
// page set-up properties, single-image properties and page previews; each
// is a member of the facade, made with it and gone with it, so a reference
// to a part is as good as one to the facade.
//
// Counts that walk a dictionary are computed once and cached (-1: not yet);
// only the fonts' clearFontDataCache and the images' clearImageDataCache
// reset caches. One thread uses a facade at a time.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/facade/DSDocumentColors.h"
#include "bridge/facade/DSDocumentFonts.h"
#include "bridge/facade/DSDocumentImages.h"
#include "bridge/facade/DSDocumentPagePreviews.h"
#include "bridge/facade/DSDocumentProperties.h"
#include "bridge/facade/DSImageDocumentProperties.h"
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
// goes. Wrappers hold this link rather than a strong reference because the
// facade caches its wrappers, and a strong back-reference would keep both
// alive for ever.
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

class DSDocumentObject : public DSObject {
 public:
  // initWithVkDocument: id 0, type 9, the caches at -1, the wrapper caches
  // sized, the font search paths and the four image location keys.
  static VKRef<DSDocumentObject> create(vkReader::VKDocument *document);

  DSObject *document() override { return this; }
  std::optional<std::string> title() const override { return properties_.name(); }
  bool isUsed() const override { return true; }

  // The engine document and its data record; null once the data is released.
  vkReader::VKDocument *vkDocumentPtr() const;
  VKDocumentDataRec *vkDocumentDataRecPtr() const;
  const std::shared_ptr<DSDocumentLink> &link() const { return link_; }

  // The facade's parts, each as long-lived as the facade.
  DSDocumentFonts &fonts() { return fonts_; }
  DSDocumentImages &images() { return images_; }
  DSDocumentColors &colors() { return colors_; }
  DSDocumentProperties &properties() { return properties_; }
  const DSDocumentProperties &properties() const { return properties_; }
  DSImageDocumentProperties &imageProperties() { return imageProperties_; }
  DSDocumentPagePreviews &previews() { return previews_; }

  // Element access: counts (below and in the parts), the wrapper by storage
  // index (null outside 0 ... count - 1), the kind's whole array, and the
  // first wrapper with an id. The by-id look-ups and whole arrays of the ten
  // kinds (spreadWithID, pageWithID, ... and spreads, pages, ...) are
  // elementWithID and elements with the kind as argument: one walk for all
  // kinds instead of ten copies of it. The wrapper arrays and the count
  // caches have no setters: they are filled on first request and reset only
  // by the parts' clearFontDataCache and clearImageDataCache, so a caller
  // cannot leave a count that disagrees with the document.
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

  // Made on first use and kept; pdfInfo only for PDF documents.
  DSPrintInfoObject *printInfo();
  DSPDFInfoObject *pdfInfo();

  // The counts of the elements without a part of their own.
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

 protected:
  explicit DSDocumentObject(vkReader::VKDocument *document);
  ~DSDocumentObject() override;

 private:
  std::vector<VKRef<DSObject>> &cache(DSElementKind kind) {
    return caches_[static_cast<int>(kind)];
  }
  DSObject *cached(DSElementKind kind, int32_t index);
  DSObject *store(DSElementKind kind, int32_t index, VKRef<DSObject> wrapper);
  VKRef<DSObject> makeWrapper(DSElementKind kind, int32_t index);
  DSObject *makeFont(int32_t index);
  DSPageObject *makePages(int32_t index);

  vkReader::VKDocument *vkDocument_ = nullptr;
  std::shared_ptr<const std::atomic<bool>> liveness_;
  std::shared_ptr<DSDocumentLink> link_;
  std::vector<VKRef<DSObject>> caches_[kDSElementKindCount];
  VKRef<DSPrintInfoObject> printInfo_;
  VKRef<DSPDFInfoObject> pdfInfo_;
  int32_t startingPageNum_ = -1;
  // After the engine document: the parts read it from their constructors.
  DSDocumentFonts fonts_{*this};
  DSDocumentImages images_{*this};
  DSDocumentColors colors_{*this};
  DSDocumentProperties properties_{*this};
  DSImageDocumentProperties imageProperties_{*this};
  DSDocumentPagePreviews previews_{*this};
};
