// The font facades' location keys and the document's font folders, until
// the font facades exist: no key, and nothing set.

#include "bridge/facade/DSDocumentController.h"

std::string DSFontLocationKeyFrom(int32_t) { return std::string(); }
void DSSetFontDirectories(DSDocumentObject *, const std::vector<std::string> &) {}
