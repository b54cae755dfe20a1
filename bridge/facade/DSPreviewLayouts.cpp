// The layouts of a multi-layout project that a preview driver read.

#include "bridge/facade/DSPreviewLayouts.h"

#include "bridge/facade/DSDocumentHelper.h"
#include "bridge/facade/DSDocumentViewController.h"
#include "engine/model/VKDocument.h"

const std::optional<std::vector<std::string>> &DSPreviewLayouts::layoutNames() {
  // The flag is separate from the optional so that an absent list is remembered as well. It is set
  // only once a document could be read, so earlier calls try again later.
  if (!layoutNamesFetched_) {
    if (vkReader::VKDocument *document = controller_.readDocumentForQueries()) {
      layoutNames_ = DSDocumentHelper::layoutNames(controller_.documentType(), document);
      layoutNamesFetched_ = true;
    }
  }
  return layoutNames_;
}

const std::optional<std::string> &DSPreviewLayouts::defaultLayoutName() {
  if (!defaultLayoutName_) {
    const auto &names = layoutNames();
    vkReader::VKDocument *document = controller_.readDocumentForQueries();
    if (names && document != nullptr) {
      const int64_t index = DSDocumentHelper::currentLayout(controller_.documentType(), document);
      // The index comes from the document, so it is checked against the list: with three names, 3
      // or -1 leaves the default absent. An absent default is not remembered and is looked up
      // again at the next call.
      if (index >= 0 && static_cast<size_t>(index) < names->size())
        defaultLayoutName_ = (*names)[index];
    }
  }
  return defaultLayoutName_;
}

bool DSPreviewLayouts::setLayout(const std::string &name) {
  const auto &names = layoutNames();
  if (!names) return false;
  for (size_t index = 0; index < names->size(); ++index) {
    // Selection goes by position, so of two layouts with the same name the first is taken.
    if ((*names)[index] != name) continue;
    layoutName_ = name;
    if (vkReader::VKDocument *document = controller_.readDocumentForQueries()) {
      DSDocumentHelper::selectLayout(controller_.documentType(), document,
                                     static_cast<int64_t>(index));
      return true;
    }
  }
  return false;
}
