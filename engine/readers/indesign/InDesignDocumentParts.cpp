// The document parts of an InDesign document: its settings and
// document-level lists, read from packets of the document and resources
// objects by one reader each, in a fixed order. Some orders matter: the
// view preference overwrites the line unit the document options may have
// set, the resources option overwrites the option record of the list the
// document options walk, and the text-frame defaults serve the text frames
// read later. Cancellation is polled between the readers.

#include <iterator>

#include "engine/model/VKDocumentData.h"
#include "engine/readers/indesign/InDesignDocument.h"

namespace vkReader {

int32_t InDesignDocument::readDocumentParts() {
  using Step = void (*)(InDesignDocument *);
  static constexpr Step kSteps[] = {
      [](InDesignDocument *d) { d->readDocumentOptions(); },
      [](InDesignDocument *d) { d->readDocumentPreference(); },
      [](InDesignDocument *d) { d->readViewPreference(); },
      [](InDesignDocument *d) { d->readGuidePreference(); },
      [](InDesignDocument *d) { d->readGridPreference(); },
      [](InDesignDocument *d) { d->readTextWrapPreference(); },
      [](InDesignDocument *d) { d->readEndnoteOption(); },
      [](InDesignDocument *d) { d->readTextPreferences(); },
      [](InDesignDocument *d) { d->readStoryPreference(); },
      [](InDesignDocument *d) { d->readTransparencyPreference(); },
      [](InDesignDocument *d) { d->readAnchoredObjectSetting(); },
      [](InDesignDocument *d) { d->readAnchoredObjectDefault(); },
      [](InDesignDocument *d) { d->readFootnoteOption(); },
      [](InDesignDocument *d) { d->readXMLPreferences(); },
      [](InDesignDocument *d) { d->readXMLImportPreference(); },
      [](InDesignDocument *d) { d->readXMLExportPreference(); },
      [](InDesignDocument *d) { d->readHTMLExportPreference(); },
      [](InDesignDocument *d) { d->readEPubExportPreferences(); },
      [](InDesignDocument *d) { d->readResourcesOption(); },
      [](InDesignDocument *d) { d->readPasteboardPreference(); },
      [](InDesignDocument *d) { d->readDictionaryPreference(); },
      [](InDesignDocument *d) { d->readWatermarkPreference(); },
      [](InDesignDocument *d) { d->readXMLTags(); },
      [](InDesignDocument *d) { d->readTopics(); },
      [](InDesignDocument *d) { d->readLinkedStoryOption(); },
      [](InDesignDocument *d) { d->readLinkedPageItemOption(); },
      [](InDesignDocument *d) { d->readStyleMappings(); },
      [](InDesignDocument *d) { d->readTextVariables(); },
      [](InDesignDocument *d) { d->readSections(); },
      [](InDesignDocument *d) { d->readIndexOptions(); },
      [](InDesignDocument *d) { d->readIndexingSortOptions(); },
      [](InDesignDocument *d) { d->readIndexHeaderSetting(); },
      [](InDesignDocument *d) { d->readIndexInstances(); },
      [](InDesignDocument *d) { d->readBulletsAndNumbering(); },
      [](InDesignDocument *d) { d->readDocumentUsers(); },
      [](InDesignDocument *d) { d->readAssignments(); },
      [](InDesignDocument *d) { d->readArticles(); },
      [](InDesignDocument *d) { d->readDocumentLabels(); },
      [](InDesignDocument *d) { d->readMetadataPacket(); },
      [](InDesignDocument *d) { d->readDataMerge(); },
      [](InDesignDocument *d) { d->readMotionPresets(); },
      [](InDesignDocument *d) { d->readPrintPreferenceRecord(2636); },
      [](InDesignDocument *d) { d->readPrintBookletOption(); },
      [](InDesignDocument *d) { d->readPrintPreferenceRecord(2802); },
      [](InDesignDocument *d) { d->readPDFComments(); },
      [](InDesignDocument *d) { d->readText2ImageMarkers(); },
  };
  static_assert(std::size(kSteps) == 46);
  for (Step step : kSteps) {
    if (isCancelled()) return kVKStatusCancelled;
    step(this);
  }
  return 0;
}

}  // namespace vkReader
