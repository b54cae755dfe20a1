#pragma once

// The whole QuarkXPress document as the version-3 pass sees it: the pass
// drives the document's own spread, page and item steps and most of its
// parts. The other parts are given a QuarkFileContext and what they use.

#include <cstdint>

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
  // The file's byte order ("II" or "MM"): "MM" without a file manager; and
  // whether its records need no swapping (also without a file manager).
  uint16_t byteOrder() const;
  bool littleEndian() const;
};

}  // namespace vkReader
