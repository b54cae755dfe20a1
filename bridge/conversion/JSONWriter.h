#pragma once

// Writes a read document as one JSON file for a page-based design editor:
// the page size, then one page object per page and document layer with
// the page's lines, text frames, pictures and rectangles of that layer as
// elements (position, size and style). Coordinates are the model's points,
// written as pixels at 72 dots per inch.
//
// The text is written member by member in a fixed layout; no JSON library
// is used. The file is written beside its final path (its folder made when
// missing) and renamed into place, so that a failed write leaves no partial
// file behind. Texts are escaped as JSON strings: a quotation mark or line
// break of a story would otherwise end the file's JSON.

#include <cstdint>
#include <string>

#include "engine/foundation/containers/VKObject.h"
#include "engine/model/attributes/VKCharAttribs.h"
#include "engine/model/attributes/VKParaAttribs.h"

namespace vkReader {
class VKDocument;
}
class VKColor;
class VKFilePath;
class VKOutputStream;
class VKPageItem;
struct VKDocumentDataRec;

class JSONWriter : public VKObject {
 public:
  // Builds the display text of every text frame of the document's spreads
  // first (the text elements read it). The document and path are borrowed.
  JSONWriter(vkReader::VKDocument *document, VKFilePath *outputPath);

  // 0 written; -7 when the file cannot be written, the document has no
  // spreads or no layer (the file then holds only the head), or a write
  // failed (no file is left).
  int32_t write();
  // The file write made: the output path, or the next free name beside it
  // when an item had that name (nothing is replaced).
  const std::string &writtenPath() const { return writtenPath_; }
  // The error number of a failed write; 0: none known.
  int writeError() const { return writeError_; }

  // Output primitives; after a failed write they write nothing more.
  void writeText(const char *text);
  void writeKey(const char *name);
  void writeNumberMember(const char *name, bool comma, double value);
  void writeStringMember(const char *name, const char *text, bool quoted, bool comma);
  void writeBoolMember(const char *name, bool value, bool comma);

  // The number format: 16 decimals without trailing zeros; NaN and
  // infinities give "0".
  static std::string formatNumber(double value, int32_t decimals = 16);
  // The text as the inside of a JSON string: line breaks (one for each pair
  // of CR/LF bytes) as \n, tabs, quotation marks, backslashes and other
  // controls escaped; other bytes unchanged.
  static std::string escapeText(const std::string &text);
  // The "rgba(r,g,b,a)" value of a colour: its inks times its tint through
  // the CMYK table; transparent white without a colour.
  static std::string rgbaValue(const VKColor *color);

  // The UTF-8 text of a text frame's own display-text slot; empty (false)
  // when the item is not a text frame or the slot has no text.
  static bool itemTextUTF8(const VKPageItem *item, std::string *text);
  // The paragraph and character attributes in force at the start of the
  // frame's story: the document defaults with the styles (root of the
  // based-on chain first) and local attributes of its first paragraph and
  // first styled character run. Marks the applied styles used.
  static void itemTextAttributes(VKDocumentDataRec *data, const VKPageItem *item,
                                 VKParaAttribs *paragraph, VKCharAttribs *character);

 protected:
  ~JSONWriter() override;

 private:
  void writePage(const VKPageItem *page, int32_t spreadID, const VKObject *itemList,
                 bool *pageWritten);
  void writeElement(VKPageItem *item);
  void writeLineElement(VKPageItem *item);
  void writeTextElement(VKPageItem *item);
  void writeImageElement(VKPageItem *item);
  void writeColors(const VKColor *color, bool stroke, bool colorKey);
  void writeRaw(const char *bytes, int64_t length);

  vkReader::VKDocument *document_;    // borrowed
  VKDocumentDataRec *data_;           // borrowed
  VKFilePath *outputPath_;            // borrowed
  VKOutputStream *stream_ = nullptr;  // open only while write runs
  bool failed_ = false;               // a write to the stream failed
  int writeError_ = 0;
  std::string writtenPath_;
};
