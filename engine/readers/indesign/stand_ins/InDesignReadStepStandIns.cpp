// Read steps of the InDesign document parts this build does not read yet:
// the table-of-contents styles.
// Each reads nothing, so the document keeps the defaults of a new document.

#include "engine/readers/indesign/InDesignDocument.h"

namespace vkReader {

void InDesignDocument::readTOCStyles() {}

}  // namespace vkReader
