#include "engine/readers/quark/QuarkReadContext.h"

#include "engine/readers/quark/QuarkDocument.h"

namespace vkReader {

QuarkFileMgr *QuarkReadContext::fileManager() const { return document.quarkFileManager(); }

VKDocumentDataRec *QuarkReadContext::model() const { return document.dataRec; }

}  // namespace vkReader
