#include "bridge/facade/DSPrintInfoObject.h"

#include <cmath>

#include "bridge/facade/DSLocalizedString.h"
#include "engine/model/VKDocument.h"
#include "engine/model/classes/VKPrintPreference.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/VKQuarkPrinter.h"

namespace {

constexpr const char *kDeviceIndependent = "kDevice Independent";
constexpr const char *kPrepressFile = "kPrepress File";

const VKString *printerOf(const VKPrintPreferenceRec *record) {
  const VKString *name = record->strings[kQuarkPrintStringPrinter].get();
  return name != nullptr && name->length() > 0 ? name : nullptr;
}

bool deviceIndependent(const VKPrintPreferenceRec *record) {
  const VKString *name = printerOf(record);
  return record->codes[kQuarkPrintCodeDeviceIndependent] != 0 ||
         (name != nullptr && name->isEqualToCString(kDeviceIndependent));
}

// Within 0.0001 of a whole number: that number; below 0.001: 0.
double snapped(double value) {
  const double whole = std::round(value);
  const double difference = std::fabs(value - whole);
  if (difference > 0 && difference <= 0.0001) value = whole;
  if (value > -0.001 && value < 0.001) value = 0;
  return value;
}

}  // namespace

VKRef<DSPrintInfoObject> DSPrintInfoObject::create(DSDocumentObject *document) {
  return VKRef<DSPrintInfoObject>::adopt(new DSPrintInfoObject(document));
}

DSPrintInfoObject::DSPrintInfoObject(DSDocumentObject *document) {
  setType(DSObjectTypePrintInfo);
  if (document != nullptr) link_ = document->link();
}

std::optional<std::string> DSPrintInfoObject::title() const {
  return DSLocalizedString("Print Info");
}

const VKPrintPreferenceRec *DSPrintInfoObject::vkPrintPreferenceRec() const {
  DSDocumentObject *document = documentObject();
  if (document == nullptr || document->vkDocumentDataRecPtr() == nullptr) return nullptr;
  if (givenPreference_ != nullptr) return givenPreference_;
  auto *quark = dynamic_cast<vkReader::QuarkDocument *>(document->vkDocumentPtr());
  VKPrintPreference *preference =
      quark != nullptr ? quark->printSettings.printPreference() : nullptr;
  return preference != nullptr ? &preference->record : nullptr;
}

const VKDocumentPreference *DSPrintInfoObject::vkDocumentPreferenceRec() const {
  DSDocumentObject *document = documentObject();
  VKDocumentDataRec *record = document != nullptr ? document->vkDocumentDataRecPtr() : nullptr;
  return record != nullptr ? &record->documentPreference : nullptr;
}

double DSPrintInfoObject::resolution() const {
  const VKPrintPreferenceRec *record = vkPrintPreferenceRec();
  return record != nullptr ? record->codes[kQuarkPrintCodeResolution] : -1;
}

int32_t DSPrintInfoObject::colorOutputMode() const {
  const VKPrintPreferenceRec *record = vkPrintPreferenceRec();
  if (record == nullptr) return 0;
  const int32_t output = record->codes[kQuarkPrintCodeColorOutput];
  return output >= 1 && output <= 5 ? output : 0;
}

int32_t DSPrintInfoObject::printMode() const {
  const VKPrintPreferenceRec *record = vkPrintPreferenceRec();
  if (record == nullptr) return 2;
  return record->codes[kQuarkPrintCodeColorOutput] == kQuarkColorOutputCompositeGray ? 1 : 0;
}

// The model keeps no data format: binary.
int32_t DSPrintInfoObject::dataFormat() const { return 0; }

bool DSPrintInfoObject::separations() const {
  const VKPrintPreferenceRec *record = vkPrintPreferenceRec();
  return record != nullptr && record->codes[kQuarkPrintCodeSeparations] != 0;
}

bool DSPrintInfoObject::spreads() const {
  const VKPrintPreferenceRec *record = vkPrintPreferenceRec();
  return record != nullptr && (record->flags & kVKPrintSpreads) != 0;
}

bool DSPrintInfoObject::regMarks() const {
  const VKPrintPreferenceRec *record = vkPrintPreferenceRec();
  return record != nullptr && record->codes[kQuarkPrintCodeRegistrationMarks] != 0;
}

// The model keeps no "use the document bleed" choice with the print
// preference: a document that has one prints with its own bleeds.
DSQuadruple DSPrintInfoObject::bleeds() {
  if (bleeds_.top != -2) return bleeds_;
  DSQuadruple values{-1, -1, -1, -1};
  if (const VKDocumentPreference *document = vkDocumentPreferenceRec()) {
    values = {document->DocumentBleedTopOffset, document->DocumentBleedBottomOffset,
              document->DocumentBleedInsideOrLeftOffset,
              document->DocumentBleedOutsideOrRightOffset};
  }
  if (const VKPrintPreferenceRec *print = vkPrintPreferenceRec()) {
    values = {print->values[kQuarkPrintValueBleedTop], print->values[kQuarkPrintValueBleedBottom],
              print->values[kQuarkPrintValueBleedInside],
              print->values[kQuarkPrintValueBleedOutside]};
  }
  values = {snapped(values.top), snapped(values.bottom), snapped(values.left),
            snapped(values.right)};
  // Nothing is kept while the document's data is gone.
  if (documentObject() != nullptr && documentObject()->vkDocumentDataRecPtr() != nullptr)
    bleeds_ = values;
  return values;
}

bool DSPrintInfoObject::uniformBleeds() {
  const DSQuadruple values = bleeds();
  return values.top == values.bottom && values.top == values.left && values.top == values.right;
}

double DSPrintInfoObject::scale() const {
  const VKPrintPreferenceRec *record = vkPrintPreferenceRec();
  return record != nullptr ? record->ScaleWidth : 100;
}

int32_t DSPrintInfoObject::orientation() const {
  const VKPrintPreferenceRec *record = vkPrintPreferenceRec();
  if (record == nullptr) return 4;
  const int32_t orientation = record->PrintPageOrientation;
  return orientation >= 0 && orientation <= 3 ? orientation : 4;
}

int32_t DSPrintInfoObject::printerType() const {
  const VKPrintPreferenceRec *record = vkPrintPreferenceRec();
  if (record == nullptr) return -1;
  if (deviceIndependent(record)) return 2;
  const VKString *name = printerOf(record);
  if (name == nullptr) return 1;
  return name->isEqualToCString(kPrepressFile) ? 3 : 0;
}

std::optional<std::string> DSPrintInfoObject::printerName() const {
  const VKPrintPreferenceRec *record = vkPrintPreferenceRec();
  if (record == nullptr) return std::nullopt;
  const VKString *name = printerOf(record);
  if (name == nullptr || deviceIndependent(record)) return DSLocalizedString("Device Independent");
  if (name->isEqualToCString(kPrepressFile)) return DSLocalizedString("Postscript® File");
  return std::string(name->cString());
}

int32_t DSPrintInfoObject::paperSizeType() const {
  const VKPrintPreferenceRec *record = vkPrintPreferenceRec();
  if (record == nullptr) return -1;
  const VKString *paper = record->strings[kQuarkPrintStringPaperSize].get();
  return paper == nullptr || paper->length() == 0 ? 1 : 0;
}

std::optional<std::string> DSPrintInfoObject::paperSizeName() const {
  const VKPrintPreferenceRec *record = vkPrintPreferenceRec();
  if (record == nullptr) return std::nullopt;
  const VKString *paper = record->strings[kQuarkPrintStringPaperSize].get();
  if (paper == nullptr || paper->length() == 0) return definedByDriverPaperSizeName();
  return std::string(paper->cString());
}

std::string DSPrintInfoObject::definedByDriverPaperSizeName() {
  return DSLocalizedString("Defined By Driver");
}
