/*
 * Gives the program one shared description of the InDesign reader: its document type, its
 * recognizer, its maker and its version decoder.
 */
#include "engine/readers/indesign/InDesignReaderDescriptor.h"

#include "engine/model/VKDocument.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/readers/indesign/InDesignDocument.h"
#include "engine/readers/indesign/VKRecognizeInDesign.h"

const VKReaderDescriptor &VKInDesignReaderDescriptor() {
  static const VKReaderDescriptor descriptor{
      .name = "InDesign",
      .documentTypes = {kVKDocumentTypeInDesign},
      .probes = {{kVKDocumentTypeInDesign, &VKRecognizeInDesign}},
      .fileVersion = [](int32_t code) -> FileVersion {
        // InDesign 7.5 files report 7 x 256 + 5 x 16.
        if (code == vkInDesignVersion::kVersion7_5) code = 1797;
        // The high byte is the major version, the low byte the minor: 1797 is 0x705, giving 7 and
        // 5.
        return {code >> 8 & 0xFF, code & 0xFF};
      },
      .make = &VKMakePathReader<vkReader::InDesignDocument>,
  };
  return descriptor;
}
