#pragma once

// What the parts of the QuarkXPress reader share: the document they build
// (its model, its error list, the text encoding of its 8-bit texts) and the
// file manager they read through. Each part owns the rest of its state.

struct VKDocumentDataRec;

namespace vkReader {

class QuarkDocument;
class QuarkFileMgr;

struct QuarkReadContext {
  QuarkDocument &document;

  // Null before the document has opened its file.
  QuarkFileMgr *fileManager() const;
  // The model being built (null once released).
  VKDocumentDataRec *model() const;
};

}  // namespace vkReader
