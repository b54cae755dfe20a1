/*
 * Declares a reader with one public entry for reading and private helpers for the separate kinds
 * of data. It works through a context and three other readers that it holds by reference, and
 * keeps only a load count of its own.
 */
#pragma once

// Hyperlinks, their destinations and appearances, bookmarks and
// cross-reference formats, into the data record. It touches the objects,
// links and text ranges.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocument.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDPacket.h"
#include "engine/readers/indesign/IDReadContext.h"
#include "engine/readers/indesign/InDesignFileMgr.h"

class VKArray;

namespace vkReader {

// Forward declarations are enough here, as these classes are used only by reference.
class IDLinkReader;
class IDObjectAccess;
class IDTextRangeReader;

class IDHyperlinkReader {
 public:
  IDHyperlinkReader(IDReadContext &context, IDLinkReader &links, IDObjectAccess &objects,
                    IDTextRangeReader &textRanges)
      : context_(context), links_(links), objects_(objects), textRanges_(textRanges) {}
  IDHyperlinkReader(const IDHyperlinkReader &) = delete;
  IDHyperlinkReader &operator=(const IDHyperlinkReader &) = delete;

  // No status is returned, so a caller learns nothing of a failure from the call itself.
  void readHyperlinks();
  // Distinct text objects the hyperlink sources loaded.
  int32_t textObjectLoads() const { return textObjectLoads_; }

 private:
  VKString *linkedPath(IDPacket *packet);
  void readHyperlinkDestinations(VKData *data);
  void readHyperlinkAppearances(VKData *data);
  void readBookmarks(VKData *data);
  void readCrossReferenceFormats(VKData *data);

  // These references are bound at construction and not owned, so the objects behind them must
  // outlive this reader.
  IDReadContext &context_;
  IDLinkReader &links_;
  IDObjectAccess &objects_;
  IDTextRangeReader &textRanges_;
  int32_t textObjectLoads_ = 0;
};

}  // namespace vkReader
