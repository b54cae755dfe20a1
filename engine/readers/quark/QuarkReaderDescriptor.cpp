#include "engine/readers/quark/QuarkReaderDescriptor.h"

#include <climits>

#include "engine/model/VKDocument.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/VKQuarkHeader.h"

namespace {

vkReader::QuarkDocument *quarkOf(vkReader::VKDocument *document) {
  return dynamic_cast<vkReader::QuarkDocument *>(document);
}

}  // namespace

const VKReaderDescriptor &VKQuarkReaderDescriptor() {
  static const VKReaderDescriptor descriptor = [] {
    VKReaderDescriptor d;
    d.name = "QuarkXPress";
    d.documentTypes = {kVKDocumentTypeQuarkXPress};
    d.probes = {{kVKDocumentTypeQuarkXPress, &VKRecognizeQuarkXPress}};
    d.make = &VKMakePathReader<vkReader::QuarkDocument>;
    d.layoutNames = [](vkReader::VKDocument *document) {
      vkReader::QuarkDocument *quark = quarkOf(document);
      return quark != nullptr ? quark->layoutNames() : std::vector<std::string>();
    };
    d.currentLayout = [](vkReader::VKDocument *document) -> int64_t {
      vkReader::QuarkDocument *quark = quarkOf(document);
      return quark != nullptr ? quark->currentLayout() : 0;
    };
    d.selectLayout = [](vkReader::VKDocument *document, int64_t index) {
      vkReader::QuarkDocument *quark = quarkOf(document);
      if (quark == nullptr) return;
      quark->selectLayout(index < INT32_MIN || index > INT32_MAX ? INT32_MAX : static_cast<int32_t>(index));
    };
    // The project build needs the QuarkXPress file manager, which only its
    // reader makes; it runs on the layout the user chose.
    d.postProcess = [](vkReader::VKDocument *document) -> int64_t {
      if (document == nullptr || document->fileManager() == nullptr) return -7;
      vkReader::QuarkDocument *quark = quarkOf(document);
      return quark != nullptr ? quark->postRead(quark->currentLayout()) : -8;
    };
    return d;
  }();
  return descriptor;
}
