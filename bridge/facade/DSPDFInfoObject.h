#pragma once

// What the PDF reader learnt about an opened PDF file: the information
// entries, version, PDF/X keys and output intent, tagging, fast web view,
// signatures, the page boxes, whether its pages hold only outlines, and the
// security state with the permissions it grants. Exists only for PDF
// documents; made once by the document facade (pdfInfo). It decrypts
// nothing and asks for no password: it reads what opening the file stored.

#include <memory>

#include "bridge/facade/DSDocumentObject.h"

struct VKPDFDocumentInfo;
struct VKPDFEncryption;
namespace vkReader {
class VKPDFDocument;
}

class DSPDFInfoObject : public DSObject {
 public:
  // Null unless the document is a PDF document.
  static VKRef<DSPDFInfoObject> create(DSDocumentObject *document);

  std::optional<std::string> title() const override;
  bool isUsed() const override { return true; }
  DSObject *document() override { return documentObject(); }
  DSDocumentObject *documentObject() const { return link_ ? link_->document : nullptr; }

  std::string creator() const;
  std::string producer() const;
  std::string pdfTitle() const;
  std::string pdfAuthor() const;
  double version() const;
  std::string iccProfile() const;
  std::string pdfxVersionKey() const;
  std::string pdfxConformanceKey() const;
  bool compliance() const;
  int32_t pageScaling() const { return -1; }
  bool tagged() const;
  bool fastWebView() const;
  bool hasSignatures() const;
  // The union of the pages' boxes as x = left, y = top, width, height.
  VKCGRect mediaBox() const;
  VKCGRect cropBox() const;
  VKCGRect trimBox() const;
  VKCGRect bleedBox() const;
  VKCGRect artBox() const;
  bool allOutlined() const;
  std::string securityMethod() const;
  bool encrypted() const;
  bool secured() const { return openSecured() || editSecured(); }
  // A password is needed to open the file.
  bool openSecured() const;
  // The permissions (/P) withhold any of bits 3 to 6 or 9 to 12.
  bool editSecured() const;

  bool allowPrinting() const;
  bool allowChangingDoc() const;
  bool allowDocAssembly() const;
  bool allowContentCopying() const;
  bool allowContentCopyingAccessibility() const;
  bool allowPageExtraction() const { return true; }
  bool allowCommenting() const;
  bool allowFillingForm() const;
  bool allowSigning() const;
  bool allowCreateTemplate() const;

  vkReader::VKPDFDocument *vkPDFDocument() const;
  const VKPDFDocumentInfo *vkPDFInfo() const;
  const VKPDFEncryption *vkPDFEncryption() const;

 protected:
  explicit DSPDFInfoObject(DSDocumentObject *document);
  ~DSPDFInfoObject() override = default;

 private:
  std::string infoText(const VKString *text) const;
  VKCGRect box(int index) const;
  // Edit-secured: the permission bit (counted from 1); otherwise true.
  bool permits(int bit) const;

  std::shared_ptr<DSDocumentLink> link_;
};
