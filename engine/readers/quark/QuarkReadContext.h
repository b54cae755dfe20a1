#pragma once

// What the parts of the QuarkXPress reader share: the document they build
// (its model, its error list, the text encoding of its 8-bit texts) and the
// file manager they read through. Each part owns the rest of its state.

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
