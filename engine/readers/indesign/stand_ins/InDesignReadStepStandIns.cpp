// Read steps of the InDesign document parts this build does not read yet:
// style groups and stories, and the completion of text frames.
// Each reads nothing, so the document keeps the defaults of a new document.

#include "engine/readers/indesign/InDesignDocument.h"

namespace vkReader {

void InDesignDocument::readCharacterStyles() {}
void InDesignDocument::readParagraphStyles() {}
void InDesignDocument::readTableStyles() {}
void InDesignDocument::readCellStyles() {}
void InDesignDocument::readObjectStyles() {}
void InDesignDocument::readTOCStyles() {}
void InDesignDocument::readStories() {}
void InDesignDocument::completeTextFrame(VKPageItem *) {}

}  // namespace vkReader
