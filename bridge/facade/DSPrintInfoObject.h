#pragma once

// The print settings stored in a document: resolution, colour output,
// separations, spreads, registration marks, bleeds, scale, orientation,
// printer and paper. Read from the document's print preference (the
// QuarkXPress reader keeps one) and, for bleeds, the document preference.
// Made once per document by the document facade (printInfo).

#include <memory>

#include "bridge/facade/DSDocumentObject.h"

struct VKDocumentPreference;
struct VKPrintPreferenceRec;

class DSPrintInfoObject : public DSObject {
 public:
  static VKRef<DSPrintInfoObject> create(DSDocumentObject *document);

  std::optional<std::string> title() const override;
  bool isUsed() const override { return true; }
  DSObject *document() override { return documentObject(); }
  DSDocumentObject *documentObject() const { return link_ ? link_->document : nullptr; }

  double resolution() const;
  double lineScreen() const { return -1; }
  int32_t colorOutputMode() const;
  int32_t printMode() const;
  int32_t dataFormat() const;
  bool separations() const;
  bool spreads() const;
  bool regMarks() const;
  // Computed once: the document bleed, or the print preference's own; values
  // within 0.0001 of a whole number snap to it, below 0.001 become 0; -1
  // each without either preference.
  DSQuadruple bleeds();
  void setBleeds(const DSQuadruple &bleeds) { bleeds_ = bleeds; }
  bool uniformBleeds();
  double scale() const;
  int32_t orientation() const;
  int32_t printerType() const;
  std::optional<std::string> printerName() const;
  int32_t paperSizeType() const;
  std::optional<std::string> paperSizeName() const;
  bool pdfScreens() const { return false; }
  bool dtpPrinter() const { return false; }
  static std::string definedByDriverPaperSizeName();

  // The print preference record; null without one. A caller may give the
  // record of a preference kept outside the reader (setVkPrintPreferenceRec).
  const VKPrintPreferenceRec *vkPrintPreferenceRec() const;
  void setVkPrintPreferenceRec(const VKPrintPreferenceRec *record) { givenPreference_ = record; }
  const VKDocumentPreference *vkDocumentPreferenceRec() const;

 protected:
  explicit DSPrintInfoObject(DSDocumentObject *document);
  ~DSPrintInfoObject() override = default;

 private:
  std::shared_ptr<DSDocumentLink> link_;
  DSQuadruple bleeds_{-2, -2, -2, -2};
  const VKPrintPreferenceRec *givenPreference_ = nullptr;  // borrowed
};
