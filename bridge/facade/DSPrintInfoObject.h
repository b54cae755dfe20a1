#pragma once

// The print settings stored in a document: resolution, colour output,
// separations, spreads, registration marks, bleeds, scale, orientation,
// printer and paper. Read from the document's print preference (the
// QuarkXPress reader keeps its own; the others keep theirs in the document
// data) and, for bleeds, the document preference.
// Made once per document by the document facade (printInfo).

#include <array>
#include <memory>
#include <optional>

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
  // Computed once: the document bleed, or the print preference's own when
  // it does not print with the document bleed; values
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
  bool pdfScreens() const;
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
  // What is read of the print preference, wherever its reader kept it.
  struct Settings {
    double resolution = 0;
    int32_t colorOutput = 0;
    bool separations = false;
    bool spreads = false;
    bool regMarks = false;
    bool useDocumentBleed = false;
    std::array<double, 4> bleeds{};  // top, bottom, inside, outside
    double scale = 100;
    int32_t orientation = 0;
    const VKString *printer = nullptr;    // borrowed
    const VKString *paperSize = nullptr;  // borrowed
    int32_t dataFormat = 0;               // 0 binary, 1 ASCII
    int32_t screening = 0;                // 1 custom
    bool deviceIndependent = false;
    bool prepressFile = false;    // the printer is "kPrepress File"
    bool noNamedPrinter = false;  // paper and printer defined by the driver
  };
  std::optional<Settings> settings() const;

  std::shared_ptr<DSDocumentLink> link_;
  DSQuadruple bleeds_{-2, -2, -2, -2};
  const VKPrintPreferenceRec *givenPreference_ = nullptr;  // borrowed
};
