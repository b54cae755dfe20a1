/*
 * Answers questions about a document's stored print settings by first bringing two storage layouts
 * into one form. Most getters call settings(), which finds the preference record and copies the
 * QuarkXPress slots or the preset fields into a Settings value; the getter then narrows that to a
 * small code, a number or a display text. Nothing but the bleeds is kept between calls, so the
 * other answers follow the record as it stands. Without a record each getter falls back to a fixed
 * answer of its own. The document is reached through a shared link and may be gone, so it is
 * checked at each use.
 */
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

// Within 0.0001 of a whole number: that number; below 0.001: 0.
double snapped(double value) {
  const double whole = std::round(value);
  const double difference = std::fabs(value - whole);
  if (difference > 0 && difference <= 0.0001) value = whole;
  // The test covers both signs, so 0.0005 and -0.0005 become 0, while the -1 that stands for no
  // bleed passes through. The step above turns 8.99995 into 9.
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
  VKDocumentDataRec *data = document != nullptr ? document->vkDocumentDataRecPtr() : nullptr;
  // This check comes before the given record is considered, so even a record set by a caller is
  // withheld once the document's data is gone.
  if (data == nullptr) return nullptr;
  if (givenPreference_ != nullptr) return givenPreference_;
  // The reader's class decides where the preference is kept. Either route may yield null, which
  // settings() passes on as no settings at all.
  auto *quark = dynamic_cast<vkReader::QuarkDocument *>(document->vkDocumentPtr());
  VKPrintPreference *preference = quark != nullptr
                                      ? quark->printSettings.printPreference()
                                      : dynamic_cast<VKPrintPreference *>(data->printPreference);
  return preference != nullptr ? &preference->record : nullptr;
}

const VKDocumentPreference *DSPrintInfoObject::vkDocumentPreferenceRec() const {
  DSDocumentObject *document = documentObject();
  VKDocumentDataRec *record = document != nullptr ? document->vkDocumentDataRecPtr() : nullptr;
  return record != nullptr ? &record->documentPreference : nullptr;
}

// The QuarkXPress reader keeps its print settings in the record's spare
// slots; the other readers fill the preset the PrintPreference element is
// written from.
std::optional<DSPrintInfoObject::Settings> DSPrintInfoObject::settings() const {
  // The result is a copy, but its printer and paper strings still point into the record, so it
  // must not outlive the record. The getters use it only within one call.
  const VKPrintPreferenceRec *record = vkPrintPreferenceRec();
  if (record == nullptr) return std::nullopt;
  Settings settings;
  settings.scale = record->ScaleWidth;
  settings.orientation = record->PrintPageOrientation;
  DSDocumentObject *document = documentObject();
  // Here the document type decides, not the reader's class. This branch leaves data format,
  // screening, prepressFile and noNamedPrinter at their defaults, so a QuarkXPress document
  // reports data format 0 and no custom screening.
  if (document != nullptr && document->properties().documentType() == kVKDocumentTypeQuarkXPress) {
    settings.resolution = record->codes[kQuarkPrintCodeResolution];
    settings.colorOutput = record->codes[kQuarkPrintCodeColorOutput];
    settings.separations = record->codes[kQuarkPrintCodeSeparations] != 0;
    settings.spreads = (record->flags & kVKPrintSpreads) != 0;
    settings.regMarks = record->codes[kQuarkPrintCodeRegistrationMarks] != 0;
    // A QuarkXPress project prints with its own bleeds.
    settings.useDocumentBleed = false;
    // The order top, bottom, inside, outside must match the other branch, because bleeds() reads
    // the array by position and takes inside as left and outside as right.
    settings.bleeds = {
        record->values[kQuarkPrintValueBleedTop], record->values[kQuarkPrintValueBleedBottom],
        record->values[kQuarkPrintValueBleedInside], record->values[kQuarkPrintValueBleedOutside]};
    settings.printer = record->strings[kQuarkPrintStringPrinter].get();
    settings.paperSize = record->strings[kQuarkPrintStringPaperSize].get();
    settings.deviceIndependent = record->codes[kQuarkPrintCodeDeviceIndependent] != 0;
    return settings;
  }
  const VKPrintPresetRec &preset = record->preset;
  settings.resolution = preset.PrintResolution;
  settings.colorOutput = preset.ColorOutput;
  // A preset has no field of its own for separations here; they follow from the colour output,
  // which counts as separated at the separations value and at the one right after it.
  settings.separations = preset.ColorOutput == kQuarkColorOutputSeparations ||
                         preset.ColorOutput == kQuarkColorOutputSeparations + 1;
  settings.spreads = (preset.flags & kVKPresetPrintSpreads) != 0;
  settings.regMarks = (preset.flags & kVKPresetRegistrationMarks) != 0;
  settings.useDocumentBleed = (preset.flags & kVKPresetUseDocumentBleedToPrint) != 0;
  settings.bleeds = {preset.BleedTop, preset.BleedBottom, preset.BleedInside, preset.BleedOutside};
  settings.printer = preset.Printer.get();
  settings.paperSize = preset.PaperSize.get();
  settings.dataFormat = preset.DataFormat;
  settings.screening = preset.Screening;
  settings.prepressFile = (preset.flags & kVKPresetPostScriptFilePrinter) != 0;
  settings.noNamedPrinter = (preset.flags & kVKPresetDeviceIndependent) != 0;
  return settings;
}

double DSPrintInfoObject::resolution() const {
  const auto settings = this->settings();
  return settings ? settings->resolution : -1;
}

int32_t DSPrintInfoObject::colorOutputMode() const {
  const auto settings = this->settings();
  if (!settings) return 0;
  // Only 1 to 5 are reported; a stored 6 or -1 gives 0, as does a missing record.
  return settings->colorOutput >= 1 && settings->colorOutput <= 5 ? settings->colorOutput : 0;
}

int32_t DSPrintInfoObject::printMode() const {
  const auto settings = this->settings();
  // 2 means there are no settings to judge by, 1 is composite gray and 0 is any other output. The
  // raw colour output is compared, before colorOutputMode() narrows it.
  if (!settings) return 2;
  return settings->colorOutput == kQuarkColorOutputCompositeGray ? 1 : 0;
}

int32_t DSPrintInfoObject::dataFormat() const {
  const auto settings = this->settings();
  return settings && settings->dataFormat == 1 ? 1 : 0;
}

bool DSPrintInfoObject::separations() const {
  const auto settings = this->settings();
  return settings && settings->separations;
}

bool DSPrintInfoObject::spreads() const {
  const auto settings = this->settings();
  return settings && settings->spreads;
}

bool DSPrintInfoObject::regMarks() const {
  const auto settings = this->settings();
  return settings && settings->regMarks;
}

DSQuadruple DSPrintInfoObject::bleeds() {
  // A top of -2 marks bleeds not yet computed. Values given through setBleeds() with another top
  // are therefore returned as they are, without snapping or a look at the record.
  if (bleeds_.top != -2) return bleeds_;
  DSQuadruple values{-1, -1, -1, -1};
  const VKDocumentPreference *document = vkDocumentPreferenceRec();
  if (document != nullptr) {
    values = {document->DocumentBleedTopOffset, document->DocumentBleedBottomOffset,
              document->DocumentBleedInsideOrLeftOffset,
              document->DocumentBleedOutsideOrRightOffset};
  }
  // The document bleeds read above are only a starting point. The print preference replaces all
  // four together unless it asks for the document bleed; the two sources are not mixed side by
  // side.
  if (const auto settings = this->settings();
      settings && (document == nullptr || !settings->useDocumentBleed)) {
    values = {settings->bleeds[0], settings->bleeds[1], settings->bleeds[2], settings->bleeds[3]};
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
  // Exact comparison works for nearly equal sides because computed bleeds are snapped first:
  // 8.99995 and 9 both arrive as 9. Four sides of -1, with no preference found, also count as
  // uniform.
  return values.top == values.bottom && values.top == values.left && values.top == values.right;
}

double DSPrintInfoObject::scale() const {
  const auto settings = this->settings();
  return settings ? settings->scale : 100;
}

int32_t DSPrintInfoObject::orientation() const {
  const auto settings = this->settings();
  if (!settings) return 4;
  // 0 to 3 pass through; 4 stands for an orientation that is unknown or out of range.
  return settings->orientation >= 0 && settings->orientation <= 3 ? settings->orientation : 4;
}

namespace {

// Folds an empty string into null, so callers have a single test for a missing name.
const VKString *present(const VKString *text) {
  return text != nullptr && text->length() > 0 ? text : nullptr;
}

}  // namespace

// The order of the tests decides the answer. A driver-defined printer gives 1 first, then device
// independence gives 2, even without a name. Only after that does a missing name also give 1, so 3
// (a PostScript file) and 0 (a named printer) both need a name. An empty name with prepressFile
// set thus gives 1, not 3.
int32_t DSPrintInfoObject::printerType() const {
  const auto settings = this->settings();
  if (!settings) return -1;
  if (settings->noNamedPrinter) return 1;
  const VKString *name = present(settings->printer);
  if (settings->deviceIndependent ||
      (name != nullptr && name->isEqualToCString(kDeviceIndependent)))
    return 2;
  if (name == nullptr) return 1;
  return name->isEqualToCString(kPrepressFile) || settings->prepressFile ? 3 : 0;
}

std::optional<std::string> DSPrintInfoObject::printerName() const {
  const auto settings = this->settings();
  if (!settings) return std::nullopt;
  const VKString *name = present(settings->printer);
  // Types 1 and 2 of printerType() share this one text. Testing for a null name here also makes
  // the string calls below valid.
  if (settings->noNamedPrinter || settings->deviceIndependent || name == nullptr ||
      name->isEqualToCString(kDeviceIndependent))
    return DSLocalizedString("Device Independent");
  if (name->isEqualToCString(kPrepressFile) || settings->prepressFile)
    return DSLocalizedString("Postscript® File");
  return std::string(name->cString());
}

int32_t DSPrintInfoObject::paperSizeType() const {
  const auto settings = this->settings();
  if (!settings) return -1;
  // 1 means the driver defines the paper, 0 that a paper is named. paperSizeName() uses the same
  // condition, so type 1 goes with the driver text; change both together.
  return settings->noNamedPrinter || present(settings->paperSize) == nullptr ? 1 : 0;
}

std::optional<std::string> DSPrintInfoObject::paperSizeName() const {
  const auto settings = this->settings();
  if (!settings) return std::nullopt;
  const VKString *paper = present(settings->paperSize);
  if (settings->noNamedPrinter || paper == nullptr) return definedByDriverPaperSizeName();
  return std::string(paper->cString());
}

bool DSPrintInfoObject::pdfScreens() const {
  const auto settings = this->settings();
  return settings && settings->screening == 1;
}

std::string DSPrintInfoObject::definedByDriverPaperSizeName() {
  return DSLocalizedString("Defined By Driver");
}
