/*
 * Gives generic code a table of functions for recognizing, making and finishing QuarkXPress
 * documents and for choosing their layout. The layout functions and the post-read step take a
 * general document and narrow it first, and each has its own answer for a document of another
 * kind. The choice made through selectLayout is what postProcess later builds.
 */
#include "engine/readers/quark/QuarkReaderDescriptor.h"

#include <climits>

#include "engine/model/VKDocument.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/VKQuarkHeader.h"

namespace {

// Null for a null document as well as for another reader's, so callers test just the result.
vkReader::QuarkDocument *quarkOf(vkReader::VKDocument *document) {
  return dynamic_cast<vkReader::QuarkDocument *>(document);
}

}  // namespace

const VKReaderDescriptor &VKQuarkReaderDescriptor() {
  static const VKReaderDescriptor descriptor{
      .name = "QuarkXPress",
      .documentTypes = {kVKDocumentTypeQuarkXPress},
      .probes = {{kVKDocumentTypeQuarkXPress, &VKRecognizeQuarkXPress}},
      .make = &VKMakePathReader<vkReader::QuarkDocument>,
      // The project build needs the QuarkXPress file manager, which only its
      // reader makes; it runs on the layout the user chose.
      .postProcess = [](vkReader::VKDocument *document) -> int64_t {
        // Tested first, so -7 means no document or no file manager, and -8 a document of another
        // reader.
        if (document == nullptr || document->fileManager() == nullptr) return -7;
        vkReader::QuarkDocument *quark = quarkOf(document);
        return quark != nullptr ? quark->postRead(quark->currentLayout()) : -8;
      },
      .layoutNames =
          [](vkReader::VKDocument *document) {
            vkReader::QuarkDocument *quark = quarkOf(document);
            return quark != nullptr ? quark->layoutNames() : std::vector<std::string>();
          },
      .currentLayout = [](vkReader::VKDocument *document) -> int64_t {
        vkReader::QuarkDocument *quark = quarkOf(document);
        return quark != nullptr ? quark->currentLayout() : 0;
      },
      .selectLayout =
          [](vkReader::VKDocument *document, int64_t index) {
            vkReader::QuarkDocument *quark = quarkOf(document);
            if (quark == nullptr) return;
            // A plain cast could wrap: 4294967296 would become 0 and select the first layout.
            // INT32_MAX lies past the end of the list instead.
            quark->selectLayout(
                index < INT32_MIN || index > INT32_MAX ? INT32_MAX : static_cast<int32_t>(index));
          },
  };
  return descriptor;
}
