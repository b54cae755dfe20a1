/*
 * Describes one page from its borrowed page item, which every method reaches through vkPageItemRec
 * so that it is not read once the document or its data is gone. Master pages are told apart by
 * isMasterPage and take their own path: number 0, and the master's name in place of a printed
 * number. For a page in a section, the printed number joins the section's prefix to a numeral in
 * the section's style. Neighbours are found through the document by page number, so master pages
 * have none.
 */
#include "bridge/facade/DSPageObject.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "bridge/facade/DSLocalizedString.h"
#include "bridge/facade/DSSpreadObject.h"
#include "engine/foundation/strings/VKPageNumberFormat.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSection.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/pdf/file/document/VKPDFPage.h"

namespace {

// A null and an empty engine string both become "", so callers need only test for empty.
std::string textOf(const VKString *text) {
  return text != nullptr && text->length() > 0 ? std::string(text->cString()) : std::string();
}

// n written in the section's page-number style.
std::string numeral(int32_t number, int32_t style) {
  char text[64] = {};
  std::snprintf(text, sizeof text, "%d", number);
  // The width passed for zero padding is one more than the number of zeros in the style's name.
  // Styles not listed keep the plain decimal digits.
  switch (style) {
    case kVKPageNumberDoubleLeadingZeros:
      VKPadWithZeros(text, 3);
      break;
    case kVKPageNumberTripleLeadingZeros:
      VKPadWithZeros(text, 4);
      break;
    case kVKPageNumberSingleLeadingZeros:
      VKPadWithZeros(text, 2);
      break;
    case kVKPageNumberUpperRoman:
    case kVKPageNumberLowerRoman:
      // The decimal digits are cleared first, so none can remain in the result of the Roman or
      // letter formatter.
      text[0] = 0;
      VKFormatRoman(number, text, style == kVKPageNumberLowerRoman);
      break;
    case kVKPageNumberUpperLetters:
    case kVKPageNumberLowerLetters:
      text[0] = 0;
      VKFormatLetters(number, text, style == kVKPageNumberLowerLetters);
      break;
    default:
      break;
  }
  return text;
}

}  // namespace

VKRef<DSPageObject> DSPageObject::create(VKPageItem *page, DSDocumentObject *document,
                                         DSSpreadObject *spread) {
  return VKRef<DSPageObject>::adopt(new DSPageObject(page, document, spread));
}

// The object id is the record's page number, even for a master page, where pageNumber answers 0.
// Without a document no link is set, and the page then answers as if it had no record.
DSPageObject::DSPageObject(VKPageItem *page, DSDocumentObject *document, DSSpreadObject *spread)
    : DSObject(page != nullptr ? static_cast<uint32_t>(page->record.pageNumber) : 0),
      spreadObject_(VKRef<DSSpreadObject>::retain(spread)),
      page_(page) {
  setType(DSObjectTypePage);
  if (document != nullptr) link_ = document->link();
}

void DSPageObject::setSpreadObject(DSSpreadObject *spread) {
  spreadObject_ = VKRef<DSSpreadObject>::retain(spread);
}

VKPageItem *DSPageObject::vkPageItemRec() const {
  DSDocumentObject *document = documentObject();
  return document != nullptr && document->vkDocumentDataRecPtr() != nullptr ? page_ : nullptr;
}

// A page counts as a master page by its own flag or by its parent spread's. The page must not be
// null; callers test it first.
bool DSPageObject::isMasterPage(const VKPageItem *page) const {
  if ((page->record.itemFlags & kVKPageItemMasterItem) != 0) return true;
  const VKSpread *spread = page->record.parentSpread;
  return spread != nullptr && (spread->record.flags & kVKSpreadMaster) != 0;
}

std::optional<std::string> DSPageObject::title() const { return std::to_string(pageNumber()); }

int32_t DSPageObject::pageNumber() const {
  const VKPageItem *page = vkPageItemRec();
  if (page == nullptr) return -1;
  return isMasterPage(page) ? 0 : page->record.pageNumber;
}

std::optional<std::string> DSPageObject::masterPageString() const {
  const VKPageItem *page = vkPageItemRec();
  if (page == nullptr || page->record.parentSpread == nullptr || !isMasterPage(page))
    return std::nullopt;
  const VKSpreadRec &master = page->record.parentSpread->record;
  std::string text = textOf(master.NamePrefix.get());
  const std::string base = textOf(master.BaseName.get());
  // The hyphen appears only between two texts: "A" and "Main" give "A-Main", while "Main" alone
  // stays "Main".
  if (!base.empty()) text += (text.empty() ? "" : "-") + base;
  return text.empty() ? DSLocalizedString("Master Page") : text;
}

std::string DSPageObject::sectionPrefix() const {
  const VKPageItem *page = vkPageItemRec();
  if (page == nullptr || page->record.section == nullptr) return "";
  return textOf(page->record.section->SectionPrefix.get());
}

std::optional<std::string> DSPageObject::printedNumber() {
  // A kept text is answered before the record is looked at, so a change to the section or its
  // numbering shows only after setPrintedPageStr clears it.
  if (printedPageStr_) return printedPageStr_;
  const VKPageItem *page = vkPageItemRec();
  if (page == nullptr) return std::nullopt;
  if (isMasterPage(page)) {
    printedPageStr_ = masterPageString();
    return printedPageStr_;
  }
  const VKSectionRec *section = page->record.section;
  // This answer is not kept, so a page that later gets a section is numbered by it at the next
  // call.
  if (section == nullptr) return std::to_string(page->record.pageNumber);
  // The offset within the section is added to its first displayed number: page 5 in a section that
  // starts at page 3 and displays from 1 prints 5 - 3 + 1 = 3. The sum is made in 64 bits because
  // it can leave the 32-bit range, and is then clamped back into it.
  const int64_t number = static_cast<int64_t>(page->record.pageNumber) - section->firstPageNumber +
                         section->firstDisplayedNumber;
  const int32_t clamped = static_cast<int32_t>(std::clamp<int64_t>(number, INT32_MIN, INT32_MAX));
  printedPageStr_ = sectionPrefix() + numeral(clamped, section->PageNumberStyle);
  return printedPageStr_;
}

double DSPageObject::width() const {
  const VKPageItem *page = vkPageItemRec();
  if (page == nullptr) return -1;
  return page->record.geometricBounds.right - page->record.geometricBounds.left;
}

double DSPageObject::height() const {
  const VKPageItem *page = vkPageItemRec();
  if (page == nullptr) return -1;
  return page->record.geometricBounds.bottom - page->record.geometricBounds.top;
}

VKCGRect DSPageObject::frame() const {
  const VKPageItem *page = vkPageItemRec();
  return page != nullptr ? page->appearance().itemBox : VKCGRect{};
}

VKCGRect DSPageObject::pageBox(int box) const {
  const VKPageItem *page = vkPageItemRec();
  if (page == nullptr || !page->record.rare.read().pageBoxes) return VKCGRect{};
  const VKData *boxes = page->record.rare.read().pageBoxes.get();
  // The boxes lie one after another as VKRect values, so box n needs n + 1 of them; shorter data
  // gives the zero rectangle instead of a read past the end.
  if (boxes->bytes() == nullptr ||
      boxes->length() < static_cast<int64_t>((box + 1) * sizeof(VKRect)))
    return VKCGRect{};
  VKRect rect;
  // Copying avoids reading a VKRect in place from bytes that may not be aligned for it.
  std::memcpy(&rect, boxes->bytes() + box * sizeof(VKRect), sizeof rect);
  return VKCGRect{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

VKCGRect DSPageObject::mediaBox() const { return pageBox(kVKPDFMediaBox); }
VKCGRect DSPageObject::artBox() const { return pageBox(kVKPDFArtBox); }
VKCGRect DSPageObject::trimBox() const { return pageBox(kVKPDFTrimBox); }
VKCGRect DSPageObject::cropBox() const { return pageBox(kVKPDFCropBox); }
VKCGRect DSPageObject::bleedBox() const { return pageBox(kVKPDFBleedBox); }

double DSPageObject::previewLastUpdated() const {
  return spreadObject_ ? spreadObject_->previewLastUpdated() : -1;
}

// Page n is page: n - 1, so its neighbours are page: n - 2 and page: n.
DSObject *DSPageObject::previousObject() {
  DSDocumentObject *document = documentObject();
  const int32_t number = pageNumber();
  // This stops page 1, master pages (0) and pages without a record (-1). Page 5 asks for index 3,
  // which is page 4.
  if (document == nullptr || number < 2) return nullptr;
  return document->page(number - 2);
}

DSObject *DSPageObject::nextObject() {
  DSDocumentObject *document = documentObject();
  const int32_t number = pageNumber();
  // Page 1 passes here, unlike above, since it can have a following page.
  if (document == nullptr || number < 1) return nullptr;
  return document->page(number);
}
