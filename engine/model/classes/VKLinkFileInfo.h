#pragma once

// The link of a placed file or a linked story (IDML Link). Its defaults come
// from the record initialisers.

#include <cstdint>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

// linkKind of the link of a placed picture.
constexpr int32_t kVKLinkKindPicture = 1;

enum VKLinkFileInfoFlag : uint32_t {
  kVKLinkResourceModified = 1u << 0,
  kVKLinkObjectModified = 1u << 1,
  kVKLinkShowInUI = 1u << 2,
  kVKLinkCanEmbed = 1u << 3,
  kVKLinkCanUnembed = 1u << 4,
  kVKLinkCanPackage = 1u << 5,
};

// Positions in VKLinkFileInfoRec::times (100-ns ticks since 1601).
constexpr int kVKLinkCreationTime = 0;
constexpr int kVKLinkModificationTime = 1;

struct VKLinkFileInfoRec {
  int32_t linkKind = 0;
  int32_t Self = 0;
  int32_t values[2] = {};
  uint32_t fileType = 0;  // four characters read big-endian, such as "TIFF"
  VKRef<VKObject> members[2];
  int32_t flag = 0;
  int32_t LinkClientID = 0;
  int32_t LinkClassID = 0;
  VKRef<VKObject> moreMembers[2];
  VKRef<VKString> LinkResourceURI;
  VKRef<VKString> LinkResourceFormat;
  int32_t StoredState = 0;
  uint32_t flags = 0;  // VKLinkFileInfoFlag bits
  int32_t ImportPolicy = 0;
  int32_t ExportPolicy = 0;
  VKRef<VKString> LinkImportStamp;
  VKRef<VKString> LinkImportModificationTime;
  int64_t times[2] = {};  // the file's creation and modification times
  VKRef<VKString> LinkImportTime;
  VKRef<VKString> LinkExportTime;
  // As read from a package; empty when the size is only known as
  // resourceSize.
  VKRef<VKString> LinkResourceSize;
  int32_t RenditionData = 0;
  int32_t complete = 0;       // 1 once the record has been filled for its file
  uint64_t resourceSize = 0;  // the linked file's size in bytes, 0 when unknown
  // The document object holding the linked file's bytes when the file is
  // embedded in an InDesign document; 0 when it is not.
  int32_t embeddedObjectID = 0;
};

// The linked file's size: resourceSize, else the LinkResourceSize text (its
// package form, the upper and lower 32 bits in hexadecimal joined by "~",
// or a decimal number); 0 when neither gives one.
uint64_t VKLinkFileSize(const VKLinkFileInfoRec &record);

class VKLinkFileInfo : public VKModelObject<VKLinkFileInfoRec> {
 protected:
  ~VKLinkFileInfo() override = default;
};
