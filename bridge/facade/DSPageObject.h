#pragma once

// The facade of one page (of a document spread or a master spread): its
// number, the printed number with its section prefix, the master's name,
// size, the five page boxes, its frame in the spread view and its
// neighbours. Every answer is read from the page's records when asked,
// except the printed number of a page in a section or of a master page,
// which is made once and kept. The document facade makes the page facades
// (page:) and fills in their two image tallies.

#include <memory>

#include "bridge/facade/DSDocumentObject.h"

class DSSpreadObject;
class VKPageItem;

class DSPageObject : public DSObject, public DSBoxObject {
 public:
  static VKRef<DSPageObject> create(VKPageItem *page, DSDocumentObject *document,
                                    DSSpreadObject *spread);

  std::optional<std::string> title() const override;
  bool isUsed() const override { return true; }
  DSObject *document() override { return documentObject(); }
  DSObject *previousObject() override;
  DSObject *nextObject() override;
  DSDocumentObject *documentObject() const { return link_ ? link_->document : nullptr; }
  DSSpreadObject *spread() const { return spreadObject_.get(); }
  void setSpreadObject(DSSpreadObject *spread);

  // 0 for a master page, -1 without a record.
  int32_t pageNumber() const;
  std::optional<std::string> printedNumber();
  // prefix-base name of the master a master page belongs to ("Master Page"
  // when both are empty); none for a document page.
  std::optional<std::string> masterPageString() const;
  std::string sectionPrefix() const;
  std::string sectionName() const { return sectionPrefix(); }
  int32_t colorCount() const { return -1; }
  int32_t fontCount() const { return -1; }
  double width() const;
  double height() const;
  VKCGRect frame() const override;
  VKCGRect mediaBox() const;
  VKCGRect artBox() const;
  VKCGRect trimBox() const;
  VKCGRect cropBox() const;
  VKCGRect bleedBox() const;
  double previewLastUpdated() const;

  int32_t imageCount() const { return imageCount_; }
  void setImageCount(int32_t count) { imageCount_ = count; }
  int32_t missingImageCount() const { return missingImageCount_; }
  void setMissingImageCount(int32_t count) { missingImageCount_ = count; }
  const std::optional<std::string> &printedPageStr() const { return printedPageStr_; }
  void setPrintedPageStr(std::optional<std::string> text) { printedPageStr_ = std::move(text); }

  // The page's record while the document's data is alive; null otherwise.
  VKPageItem *vkPageItemRec() const;
  void setVkPageItemRec(VKPageItem *page) { page_ = page; }

 protected:
  DSPageObject(VKPageItem *page, DSDocumentObject *document, DSSpreadObject *spread);
  ~DSPageObject() override = default;

 private:
  bool isMasterPage(const VKPageItem *page) const;
  VKCGRect pageBox(int box) const;

  std::shared_ptr<DSDocumentLink> link_;
  VKRef<DSSpreadObject> spreadObject_;
  VKPageItem *page_ = nullptr;  // borrowed
  int32_t imageCount_ = 0;
  int32_t missingImageCount_ = 0;
  std::optional<std::string> printedPageStr_;
};
