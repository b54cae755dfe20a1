#pragma once

// Links of placed graphics and stories: link packets, link objects and link
// resources into a link and its file record, with the cloud-library links
// of placed images. It touches the objects, the context's version and the
// document's file path (to find a linked file beside it).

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
#include "engine/readers/indesign/IDItemRecords.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDPacket.h"
#include "engine/readers/indesign/IDReadContext.h"
#include "engine/readers/indesign/InDesignFileMgr.h"

class VKArray;
class VKLinkFileInfo;
struct VKFileRec;

namespace vkReader {

class IDObjectAccess;

class IDLinkReader {
 public:
  IDLinkReader(IDReadContext &context, IDObjectAccess &objects)
      : context_(context), objects_(objects) {}
  IDLinkReader(const IDLinkReader &) = delete;
  IDLinkReader &operator=(const IDLinkReader &) = delete;

  // Cloud-library links of placed images (the link text with its "%"
  // escapes decoded; invalid UTF-8 is no link): whether the text is one,
  // and, through the shared cloud-library manager, the file-system path and
  // the display name of its element as new strings (the caller's), or null.
  // They are the InDesign document's operations of these names, kept on the
  // link reader the document hands its links to: they read no document
  // state.
  bool isCCLibraryPath(const VKString *link) const;
  VKString *ccLibraryImagePath(const VKString *link) const;
  VKString *ccLibraryImageName(const VKString *link) const;
  // Links: a link packet (record before 6.0, or a reference to a link
  // object) into link and file (file path, cloud image path, asset name,
  // asset detail in location and names[0 ... 2]).
  void readLink(IDPacket *packet, VKLinkFileInfo *link, VKFileRec *file);
  void readLinkObject(IDPacket *packet, VKLinkFileInfo *link, VKFileRec *file);
  void readLinkResource(IDMarkerPacket *resource, VKLinkFileInfo *link, VKFileRec *file);
  // count characters of "%" escapes decoded; stops at a zero byte or "%00",
  // keeps malformed escapes, cuts at 1023 bytes (a warning for a cut text).
  VKString *readPercentEncodedString(VKData *data, int64_t count);
  // Before 6.0: Mac and Windows paths as "file:/Volumes/" paths, in place.
  void normalizeLinkPath(VKString *path);
  // 1 when the file is known to exist or was found beside the document.
  int32_t locateLinkedFile(VKLinkFileInfo *link, VKFileRec *file);
  void setLinkFileType(VKLinkFileInfo *link);

 private:
  void readAssetNames(const VKString *text, VKFileRec *file);

  IDReadContext &context_;
  IDObjectAccess &objects_;
};

}  // namespace vkReader
