#pragma once

// What the page-item, graphic and interactive readers keep beside the
// model: the slot and bit names of the model fields they fill in their own
// way, and the records of text-to-image markers and button behaviours.

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"

// Where the page-item reader keeps what the model has no named field for:
// slots of VKPageItemRec::nativeValues, bits of itemFlags and of moreFlags.
enum IDPageItemValue : int32_t {
  kItemChildWord1 = 0,
  kItemChildWord2 = 1,
  kItemChildCount = 2,
  kItemFirstChild = 3,
  kItemContentKind = 4,  // -1 when the item has none
  kItemApplyPhotoshopClippingPath = 5,
  kItemAllowAutoEmbedding = 6,
};
constexpr uint64_t kItemFlippedHorizontally = 1ull << 1;
constexpr uint64_t kItemFlippedVertically = 1ull << 2;
constexpr uint64_t kItemHasNestedItems = 1ull << 21;
constexpr uint64_t kItemIsNestedItem = 1ull << 22;
constexpr uint64_t kItemPosterItem = 1ull << 6;
constexpr uint64_t kItemIncludeGraphicProxies = 1ull << 33;
constexpr uint64_t kItemIncludeAllResources = 1ull << 34;
// Bit 0 of the item's kItemFlag packet, kept as read.
constexpr uint64_t kItemFlagPacketSet = 1ull << 0;
constexpr uint64_t kItemMoreFlagClass35892Child = 1ull << 1;
// Bits of a placed graphic's VKPicBoxRec::flags and, for those the model
// names otherwise there, of its lastFlags.
constexpr uint32_t kPictureFileFound = 1u << 0;
constexpr uint32_t kPictureMedia = 1u << 15;
constexpr uint32_t kPictureNoFileLink = 1u << 7;              // lastFlags
constexpr uint32_t kPictureEmbeddedObject = 1u << 8;          // lastFlags
constexpr uint32_t kPicturePageDescription = 1u << 11;        // lastFlags
constexpr uint32_t kPictureAllowOverrides = 1u << 13;         // lastFlags
constexpr uint32_t kPictureColorSettingsOverride = 1u << 14;  // lastFlags
constexpr uint32_t kPictureEmbeddedPreview = 1u << 16;        // lastFlags
constexpr uint32_t kPictureQRCode = 1u << 17;                 // lastFlags
constexpr uint32_t kPictureGenerated = 1u << 18;              // lastFlags
constexpr uint32_t kPictureProfileDiffers = 1u << 27;         // lastFlags

// The link flag of a resource with no local file.
constexpr uint32_t kIDLinkNoLocalFile = 1u << 6;

// A text-to-image marker: a name and the object holding its prompt.
class IDText2ImageMarker : public VKObject {
 public:
  VKRef<VKString> name;
  int32_t objectId = 0;

 protected:
  ~IDText2ImageMarker() override = default;
};

// A text-to-image entry: an image id and the marker name it uses.
class IDText2ImageEntry : public VKObject {
 public:
  int32_t imageId = 0;
  VKRef<VKString> text;

 protected:
  ~IDText2ImageEntry() override = default;
};

// One behaviour of a button (the model has no record of these fields): its
// object and kind (the packet tag), then the fields its kind stores.
class IDBehavior : public VKObject {
 public:
  int32_t objectId = 0;
  int32_t kind = 0;
  int32_t values[2] = {};
  VKRef<VKString> name;
  int32_t enabled = 0;
  VKRef<VKString> url;  // URL or file path
  int32_t anchor = 0;
  int32_t targetItem = 0;  // for show/hide fields, the field count
  int32_t zoom = 0;
  int32_t operation = 0;
  int32_t navigationPoint = 0;
  int32_t rollOff = 0;
  int32_t pageNumber = 0;
  int32_t stateObject = 0;
  int32_t stateValue = 0;
  int32_t fieldId = 0;
  int32_t showFields = 0;

 protected:
  ~IDBehavior() override = default;
};

// The behaviours of a button for one event.
class IDBehaviorList : public VKObject {
 public:
  int32_t eventCode = 0;
  int32_t count = 0;
  VKRef<VKArray> behaviors;  // IDBehavior

 protected:
  ~IDBehaviorList() override = default;
};
