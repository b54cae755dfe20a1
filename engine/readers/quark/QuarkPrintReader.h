#pragma once

// The print settings of a project's last print job and the document's print
// preference made from them; the settings records after them are stepped
// over. The reader owns the printer settings and the print preference;
// through its context it reads records and header fields from the file
// manager, starts the preference from the model's defaults and decodes the
// printer name of older projects by the document's text encoding.

#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKPrintPreference.h"
#include "engine/readers/quark/QuarkFileContext.h"
#include "engine/readers/quark/VKQuarkPrinter.h"

namespace vkReader {

class QuarkPrintReader {
 public:
  QuarkPrintReader(QuarkFileContext context, const uint32_t &textEncoding)
      : context_(context), textEncoding_(textEncoding) {}

  // The print settings record of format 1024 and later (nothing when it is
  // shorter than its fixed part).
  void readPrintSettings();
  // Versions below 1024: the printer name record and the header's fields.
  void readPrintSettingsBefore1024();
  // The print preference from the model's defaults and the settings read.
  void readPrintPreferences();
  // Passes over the auxiliary records that follow the print settings
  // (skipAuxiliaryRecords); the read-failure flag is put back afterwards.
  void skipSettingsRecords();

  // Null until read.
  VKQuarkPrinter *printer() const { return printer_.get(); }
  VKPrintPreference *printPreference() const { return printPreference_.get(); }

 private:
  QuarkFileContext context_;
  const uint32_t &textEncoding_;
  VKRef<VKQuarkPrinter> printer_;
  VKRef<VKPrintPreference> printPreference_;
};

}  // namespace vkReader
