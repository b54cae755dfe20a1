#pragma once

// The narrow view the parts of the QuarkXPress reader are given of the
// document: the document as the engine sees it (its model, error list,
// progress and settings) and the file manager it reads through, which the
// document opens after its parts are made. What else a part uses it is
// handed by name when it is made.

#include <cstdint>

struct VKDocumentDataRec;

namespace vkReader {

class QuarkFileMgr;
class VKDocument;

struct QuarkFileContext {
  VKDocument &document;
  QuarkFileMgr *const &file;

  // Null before the document has opened its file.
  QuarkFileMgr *fileManager() const { return file; }
  // The model being built (null once released).
  VKDocumentDataRec *model() const;
  // The file's byte order ("II" or "MM"): "MM" without a file manager; and
  // whether its records need no swapping (also without a file manager).
  uint16_t byteOrder() const;
  bool littleEndian() const;
  // A paragraph's leading in points by the file's auto-leading settings
  // (unchanged without a file manager).
  double leadingValue(double leading) const;
};

}  // namespace vkReader
