// The pictures of the picture store: their bytes, inflated when compressed,
// their extensions and their names, and the loader that fills a frame's
// picture from the store.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/bytes/VKInflate.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKDictionary.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/readers/publisher/MSP_ReaderDelegate.h"
#include "engine/readers/publisher/MSPubFieldReaderList.h"
#include "engine/readers/publisher/MSPubPictureReader.h"
#include "engine/readers/publisher/MSPubReader.h"
#include "engine/readers/publisher/PubImageLoader.h"
#include "engine/readers/publisher/PubPageObject.h"
#include "engine/readers/publisher/PubRecord.h"
#include "engine/readers/publisher/VK_MSPubReader.h"
#include "engine/readers/publisher/library/PubText.h"
#include "engine/readers/publisher/model/EscherRecords.h"
#include "engine/readers/publisher/model/MSP_VKBox.h"
#include "engine/readers/publisher/model/MSP_VKColor.h"
#include "engine/readers/publisher/model/MSP_VKTable.h"
#include "engine/readers/publisher/model/PubPropertyTable.h"

using namespace vkPublisherBoxSetting;
namespace anchorField = vkPublisherAnchorField;
namespace tableAnchorField = vkPublisherTableAnchorField;
namespace pageField = vkPublisherPageField;
namespace section = vkPublisherSectionField;
using namespace vkPublisherPictureType;

const char *MSPubPictureReader::extensionFor(int32_t pictureType, const uint8_t *bytes,
                                             int64_t length) {
  switch (pictureType) {
    case kEMFPicture:
      return ".emf";
    case kWMFPicture:
      return ".wmf";
    case kPICTPicture:
      return ".pict";
    case kJPEGPicture:
    case kPNGPicture:
    case kHeadedPicture:
      if (bytes != nullptr && length >= 4) {
        if (std::memcmp(bytes, "GIF", 3) == 0) return ".gif";
        if (std::memcmp(bytes + 1, "PNG", 3) == 0) return ".png";
      }
      return ".jpg";
    case kBitmapPicture:
      return ".bmp";
    case kTIFFPicture:
      return ".tif";
    default:
      return ".jpg";
  }
}

VKData *MSPubPictureReader::inflatedData(const uint8_t *compressed, int64_t compressedSize,
                                         int64_t declaredSize) {
  int64_t size = 0;
  if (compressed != nullptr && compressedSize > 0 && declaredSize > 0) {
    const int64_t ratioLimit = compressedSize > kMaximumInflatedBytes / kMaximumInflateRatio
                                   ? kMaximumInflatedBytes
                                   : compressedSize * kMaximumInflateRatio;
    size = std::min({declaredSize, kMaximumInflatedBytes, ratioLimit});
  }
  auto *data = new VKData(1, size, 0, 0, true);
  int64_t produced = 0;
  if (size > 0 && data->bytes() != nullptr) {
    VKInflateToBuffer(compressed, compressedSize, VKInflateFormat::zlib, data->bytes(),
                      data->length(), &produced);
  }
  data->setCount(produced);
  return data;
}

MSP_VKImage *MSPubPictureReader::readPicture(int32_t index) {
  if (reader_.escherDelayStream() == nullptr || reader_.pictureStore_ == nullptr || index <= 0 ||
      index - 1 >= reader_.pictureStore_->count())
    return nullptr;
  auto *entry = static_cast<EscherBLIP *>(reader_.pictureStore_->objectAtIndex(index - 1));
  if (entry == nullptr || entry->pictureType == kNoPicture) return nullptr;
  if (entry->picture != nullptr) {
    if (entry->picture->currentData() != nullptr) return entry->picture;
    VKReleaseAndNull(&entry->picture);
  }
  VKByteCursor *delay = reader_.escherDelayStream();
  const int64_t end = std::min(entry->dataOffset + entry->dataLength, delay->length());
  // An entry whose bytes lie wholly outside the delay stream gives no picture
  // rather than one of no bytes, which would reach the package as an empty
  // picture file.
  if (entry->dataOffset < 0 || entry->dataOffset >= end) return nullptr;
  delay->moveTo(entry->dataOffset);
  VKByteCursor stored;
  delay->takeCursor(end - entry->dataOffset, &stored);
  VKData *bytes = nullptr;
  if (entry->uncompressedSize != 0) {
    // The zip stream of the picture (MSP_VKZipStream): the stored bytes
    // inflated whole, in zlib format.
    bytes = inflatedData(stored.current(), stored.length(), entry->uncompressedSize);
    if (entry->pictureType == kWMFPicture) {
      auto *header =
          new EscherWMFHeader(entry->boundsLeft, entry->boundsTop, entry->sizeX, entry->sizeY);
      // The header goes in before the inflated bytes (insertBytes at 0).
      void *gap =
          header->length() > 0 ? bytes->insertElements(header->length(), 0, false) : nullptr;
      if (gap != nullptr) std::memcpy(gap, header->bytes(), static_cast<size_t>(header->length()));
      header->release();
    }
  } else {
    // These pictures start after a 25-byte header of their own (the window
    // advance, advanceWindow).
    if (entry->pictureType == kHeadedPicture) stored.moveTo(25);
    bytes = new VKData(stored.current(), stored.remaining());
  }
  auto *picture = new MSP_VKImage(bytes);
  bytes->release();
  entry->picture = picture;
  const VKData *data = picture->currentData();
  picture->setExtension(extensionFor(entry->pictureType, data != nullptr ? data->bytes() : nullptr,
                                     data != nullptr ? data->length() : 0));
  return picture;
}

void PubImageLoader::load(MSP_VKImage *picture) {
  if (parser_ == nullptr || picture == nullptr) return;
  MSP_VKImage *stored = parser_->pictureReader().readPicture(picture->storeIndex());
  if (stored == nullptr) return;
  // The picture keeps the name it was given: the stored one has none, and
  // emptying it would lose the file name the document gave the frame once
  // its bytes are first asked for.
  picture->setExtension(stored->extension()->cString());
  if (VKData *data = stored->currentData()) picture->setData(data);
  stored->dropData();
}

void MSPubPictureReader::namePicture(MSP_VKImage *picture, const PubText *fileName) {
  if (picture == nullptr || fileName == nullptr) return;
  auto *units = const_cast<PubText *>(fileName);
  const char *text = units->cString();
  VKString *name = new VKString(text != nullptr ? text : "");
  const int64_t backslash = [&] {
    for (int64_t i = name->length() - 1; i >= 0; --i)
      if (name->cString()[i] == '\\') return i;
    return int64_t{-1};
  }();
  if (backslash >= 0) {
    // The file name after the last backslash: its extension from its last
    // "." (a leading "." starts no extension of the base name).
    const std::string tail = name->cString() + backslash + 1;
    const size_t dot = tail.rfind('.');
    if (dot != std::string::npos) picture->setExtension(tail.c_str() + dot);
    // The name after the last "/" (the URL name, deriveName), a trailing "/"
    // left off, without its extension.
    std::string file = tail;
    if (file.size() > 1 && file.back() == '/') file.pop_back();
    file = file.substr(file.rfind('/') == std::string::npos ? 0 : file.rfind('/') + 1);
    const size_t baseDot = file.rfind('.');
    if (baseDot != std::string::npos && baseDot > 0) file.resize(baseDot);
    VKReleaseAndNull(&name);
    name = new VKString(file.c_str());
  }
  const std::string baseName = name->cString();
  std::string unique = baseName;
  for (int64_t k = 1; reader_.pictureNames_->objectForKey(unique.c_str()) != nullptr; ++k)
    unique = baseName + std::to_string(k);
  picture->setName(unique.c_str());
  reader_.pictureNames_->setObjectForKey(picture, unique.c_str(), kVKValueTypeObject, 0);
  name->release();
}
