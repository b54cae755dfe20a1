/*
 * Answers from what the reader stored in the PDF document's context when the file was opened. Each
 * call goes from the document link through vkPDFDocument to the context, and from there to the
 * information entries, the encryption state or the box unions; no result is kept here. The
 * permission answers all pass through permits, which looks at single bits only when editSecured
 * finds something withheld. Without a reader document, texts are empty or "N/A", the version is -1
 * and the boxes are zero.
 */
#include "bridge/facade/DSPDFInfoObject.h"

#include "bridge/facade/DSLocalizedString.h"
#include "engine/model/VKDocument.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"

namespace {

// The permission bits (counted from 1) whose absence restricts editing:
// 3 to 6 and 9 to 12.
constexpr uint32_t kEditPermissionBits = 0xF3C;

// Bits count from 1 as in the PDF standard, so bit 3 is shifted down by 2 and tests the value 4.
bool bitSet(uint32_t permissions, int bit) { return (permissions >> (bit - 1) & 1u) != 0; }

// The page boxes of the reading context: media, crop, trim, bleed, art.
enum { kMediaUnion = 0, kCropUnion = 1, kTrimUnion = 2, kBleedUnion = 3, kArtUnion = 4 };

}  // namespace

VKRef<DSPDFInfoObject> DSPDFInfoObject::create(DSDocumentObject *document) {
  // Refusing other document types here lets the document facade treat a null result as "not a
  // PDF".
  if (document == nullptr || document->properties().documentType() != kVKDocumentTypePDF) return {};
  return VKRef<DSPDFInfoObject>::adopt(new DSPDFInfoObject(document));
}

DSPDFInfoObject::DSPDFInfoObject(DSDocumentObject *document) {
  setType(DSObjectTypePDFInfo);
  if (document != nullptr) link_ = document->link();
}

std::optional<std::string> DSPDFInfoObject::title() const {
  DSDocumentObject *document = documentObject();
  return document != nullptr ? document->title() : std::nullopt;
}

// The link's document is asked for anew at each call, and the cast gives null for an engine
// document of another class. The information and encryption pointers below lead into this
// document's context, so they must not outlive it.
vkReader::VKPDFDocument *DSPDFInfoObject::vkPDFDocument() const {
  DSDocumentObject *document = documentObject();
  return document != nullptr ? dynamic_cast<vkReader::VKPDFDocument *>(document->vkDocumentPtr())
                             : nullptr;
}

const VKPDFDocumentInfo *DSPDFInfoObject::vkPDFInfo() const {
  vkReader::VKPDFDocument *pdf = vkPDFDocument();
  return pdf != nullptr ? &pdf->context()->info : nullptr;
}

const VKPDFEncryption *DSPDFInfoObject::vkPDFEncryption() const {
  vkReader::VKPDFDocument *pdf = vkPDFDocument();
  return pdf != nullptr ? &pdf->context()->encryption : nullptr;
}

// A missing and an empty entry both become "", which lets the PDF/X methods test for one case
// only.
std::string DSPDFInfoObject::infoText(const VKString *text) const {
  return text != nullptr && text->length() > 0 ? std::string(text->cString()) : std::string();
}

std::string DSPDFInfoObject::creator() const {
  const VKPDFDocumentInfo *info = vkPDFInfo();
  return info != nullptr ? infoText(info->creator.get()) : std::string();
}

std::string DSPDFInfoObject::producer() const {
  const VKPDFDocumentInfo *info = vkPDFInfo();
  return info != nullptr ? infoText(info->producer.get()) : std::string();
}

std::string DSPDFInfoObject::pdfTitle() const {
  const VKPDFDocumentInfo *info = vkPDFInfo();
  return info != nullptr ? infoText(info->title.get()) : std::string();
}

std::string DSPDFInfoObject::pdfAuthor() const {
  const VKPDFDocumentInfo *info = vkPDFInfo();
  return info != nullptr ? infoText(info->author.get()) : std::string();
}

double DSPDFInfoObject::version() const {
  const VKPDFDocumentInfo *info = vkPDFInfo();
  return info != nullptr ? info->version : -1;
}

std::string DSPDFInfoObject::iccProfile() const {
  const VKPDFDocumentInfo *info = vkPDFInfo();
  return info != nullptr ? infoText(info->outputIntentInfo.get()) : std::string();
}

std::string DSPDFInfoObject::pdfxVersionKey() const {
  const VKPDFDocumentInfo *info = vkPDFInfo();
  const std::string text = info != nullptr ? infoText(info->pdfxVersion.get()) : std::string();
  return text.empty() ? "N/A" : text;
}

std::string DSPDFInfoObject::pdfxConformanceKey() const {
  const VKPDFDocumentInfo *info = vkPDFInfo();
  const std::string text = info != nullptr ? infoText(info->pdfxConformance.get()) : std::string();
  return text.empty() ? "N/A" : text;
}

// Tests the stored text and not pdfxConformanceKey, whose "N/A" for a missing entry would never be
// empty.
bool DSPDFInfoObject::compliance() const {
  const VKPDFDocumentInfo *info = vkPDFInfo();
  return info != nullptr && !infoText(info->pdfxConformance.get()).empty();
}

bool DSPDFInfoObject::tagged() const {
  const VKPDFDocumentInfo *info = vkPDFInfo();
  return info != nullptr && info->marked != 0;
}

// A linearization dictionary only speeds up viewing while its file length
// is the file's.
bool DSPDFInfoObject::fastWebView() const {
  const VKPDFDocumentInfo *info = vkPDFInfo();
  return info != nullptr && info->linearized != 0 && info->lengthMatches != 0;
}

// The form says whether the document is signed (SignaturesExist, bit 0 of
// /SigFlags); a signature store (/DSS) exists only beside signatures.
bool DSPDFInfoObject::hasSignatures() const {
  vkReader::VKPDFDocument *pdf = vkPDFDocument();
  if (pdf == nullptr) return false;
  const VKPDFContext *context = pdf->context();
  // Either sign is enough. Object number 0 never names a usable PDF object, so it stands for a
  // missing signature store.
  return (context->signatureFlags & 1) != 0 || context->signatureStoreRef.number != 0;
}

VKCGRect DSPDFInfoObject::box(int index) const {
  vkReader::VKPDFDocument *pdf = vkPDFDocument();
  if (pdf == nullptr) return VKCGRect{};
  // The index is not checked, so it must be one of the five constants above, whose order has to
  // match the context's array. Edges become a size: left 10, top 20, right 110, bottom 220 give x
  // 10, y 20, width 100, height 200.
  const VKRect &rect = pdf->context()->boxUnions[index];
  return VKCGRect{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

VKCGRect DSPDFInfoObject::mediaBox() const { return box(kMediaUnion); }
VKCGRect DSPDFInfoObject::cropBox() const { return box(kCropUnion); }
VKCGRect DSPDFInfoObject::trimBox() const { return box(kTrimUnion); }
VKCGRect DSPDFInfoObject::bleedBox() const { return box(kBleedUnion); }
VKCGRect DSPDFInfoObject::artBox() const { return box(kArtUnion); }

// Without a reader document this answers false, not that the pages are free of text.
bool DSPDFInfoObject::allOutlined() const {
  vkReader::VKPDFDocument *pdf = vkPDFDocument();
  return pdf != nullptr && pdf->context()->documentHasText == 0;
}

// This follows secured, not encrypted: a file with an encryption dictionary that needs no password
// and withholds none of the tested permissions reads "No Security".
std::string DSPDFInfoObject::securityMethod() const {
  return DSLocalizedString(secured() ? "Password Security" : "No Security");
}

bool DSPDFInfoObject::encrypted() const {
  const VKPDFEncryption *encryption = vkPDFEncryption();
  return encryption != nullptr && encryption->dictionaryRead != 0;
}

bool DSPDFInfoObject::openSecured() const {
  const VKPDFEncryption *encryption = vkPDFEncryption();
  return encryption != nullptr && encryption->passwordRequired != 0;
}

// Inverting the permissions turns withheld bits into ones. 0xFFFFFFFC leaves 3, which the mask
// drops, so nothing is restricted; 0xFFFFFFF8 leaves 7, of which the mask keeps 4, so bit 3 is
// withheld. Bit 12 is in the mask although no method below asks for it: a file lacking only that
// bit is edit-secured, yet every permission is granted.
bool DSPDFInfoObject::editSecured() const {
  const VKPDFEncryption *encryption = vkPDFEncryption();
  return encryption != nullptr && encryption->dictionaryRead != 0 &&
         (~encryption->permissions & kEditPermissionBits) != 0;
}

bool DSPDFInfoObject::permits(int bit) const {
  // Permissions count only when an encryption dictionary was read, so an unencrypted file is
  // granted everything whatever its permissions field holds.
  if (!editSecured()) return true;
  const VKPDFEncryption *encryption = vkPDFEncryption();
  return encryption != nullptr && bitSet(encryption->permissions, bit);
}

bool DSPDFInfoObject::allowPrinting() const { return permits(3); }
bool DSPDFInfoObject::allowChangingDoc() const { return permits(4); }
bool DSPDFInfoObject::allowDocAssembly() const {
  // Either bit grants assembly: with bit 11 withheld, bit 4 still allows it. The editSecured test
  // changes no result, since permits answers true for an unrestricted file anyway.
  return editSecured() && permits(11) ? true : permits(4);
}
bool DSPDFInfoObject::allowContentCopying() const { return permits(5); }
bool DSPDFInfoObject::allowContentCopyingAccessibility() const { return permits(10); }
bool DSPDFInfoObject::allowCommenting() const { return permits(6); }
bool DSPDFInfoObject::allowFillingForm() const {
  // The same pattern with bits 9 and 6: form filling is refused only when both are withheld.
  return editSecured() && permits(9) ? true : permits(6);
}
bool DSPDFInfoObject::allowSigning() const { return permits(9); }
bool DSPDFInfoObject::allowCreateTemplate() const { return permits(9); }
