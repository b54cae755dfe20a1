// The document parts of an InDesign document: its settings and
// document-level lists, read from packets of the document and resources
// objects by one reader each, in a fixed order. Some orders matter: the
// view preference overwrites the line unit the document options may have
// set, the resources option overwrites the option record of the list the
// document options walk, and the text-frame defaults serve the text frames
// read later. Cancellation is polled between the readers.

#include <iterator>

#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/readers/indesign/InDesignDocument.h"

namespace vkReader {

int32_t InDesignDocument::readDocumentParts() {
  using Step = void (*)(InDesignDocument *);
  static constexpr Step kSteps[] = {
      [](InDesignDocument *d) { d->settings().readDocumentOptions(); },
      [](InDesignDocument *d) { d->settings().readDocumentPreference(); },
      [](InDesignDocument *d) { d->settings().readViewPreference(); },
      [](InDesignDocument *d) { d->settings().readGuidePreference(); },
      [](InDesignDocument *d) { d->settings().readGridPreference(); },
      [](InDesignDocument *d) { d->settings().readTextWrapPreference(); },
      [](InDesignDocument *d) { d->settings().readEndnoteOption(); },
      [](InDesignDocument *d) { d->settings().readTextPreferences(); },
      [](InDesignDocument *d) { d->settings().readStoryPreference(); },
      [](InDesignDocument *d) { d->settings().readTransparencyPreference(); },
      [](InDesignDocument *d) { d->settings().readAnchoredObjectSetting(); },
      [](InDesignDocument *d) { d->settings().readAnchoredObjectDefault(); },
      [](InDesignDocument *d) { d->settings().readFootnoteOption(); },
      [](InDesignDocument *d) { d->settings().readXMLPreferences(); },
      [](InDesignDocument *d) { d->settings().readXMLImportPreference(); },
      [](InDesignDocument *d) { d->settings().readXMLExportPreference(); },
      [](InDesignDocument *d) { d->settings().readHTMLExportPreference(); },
      [](InDesignDocument *d) { d->settings().readEPubExportPreferences(); },
      [](InDesignDocument *d) { d->settings().readResourcesOption(); },
      [](InDesignDocument *d) { d->settings().readPasteboardPreference(); },
      [](InDesignDocument *d) { d->lists().readDictionaryPreference(); },
      [](InDesignDocument *d) { d->settings().readWatermarkPreference(); },
      [](InDesignDocument *d) { d->settings().readXMLTags(); },
      [](InDesignDocument *d) { d->index().readTopics(); },
      [](InDesignDocument *d) { d->lists().readLinkedStoryOption(); },
      [](InDesignDocument *d) { d->lists().readLinkedPageItemOption(); },
      [](InDesignDocument *d) { d->lists().readStyleMappings(); },
      [](InDesignDocument *d) { d->lists().readTextVariables(); },
      [](InDesignDocument *d) { d->lists().readSections(); },
      [](InDesignDocument *d) { d->index().readIndexOptions(); },
      [](InDesignDocument *d) { d->index().readIndexingSortOptions(); },
      [](InDesignDocument *d) { d->index().readIndexHeaderSetting(); },
      [](InDesignDocument *d) { d->index().readIndexInstances(); },
      [](InDesignDocument *d) { d->lists().readBulletsAndNumbering(); },
      [](InDesignDocument *d) { d->lists().readDocumentUsers(); },
      [](InDesignDocument *d) { d->lists().readAssignments(); },
      [](InDesignDocument *d) { d->lists().readArticles(); },
      [](InDesignDocument *d) { d->lists().readDocumentLabels(); },
      [](InDesignDocument *d) { d->lists().readMetadataPacket(); },
      [](InDesignDocument *d) { d->lists().readDataMerge(); },
      [](InDesignDocument *d) { d->lists().readMotionPresets(); },
      [](InDesignDocument *d) {
        d->printSettings().readPrintPreferenceRecord(vkInDesignPacket::kPrintPreference);
      },
      [](InDesignDocument *d) { d->printSettings().readPrintBookletOption(); },
      [](InDesignDocument *d) {
        d->printSettings().readPrintPreferenceRecord(vkInDesignPacket::kPrintBookletPreference);
      },
      [](InDesignDocument *d) { d->lists().readPDFComments(); },
      [](InDesignDocument *d) { d->lists().readText2ImageMarkers(); },
  };
  static_assert(std::size(kSteps) == 46);
  // The run's cancellation is polled between the steps, as between the
  // other steps of the read: the lists of a large document take a while,
  // and a stopped conversion need not wait for all of them.
  for (Step step : kSteps) {
    if (isCancelled()) return kVKStatusCancelled;
    step(this);
  }
  return 0;
}

}  // namespace vkReader
