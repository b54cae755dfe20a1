// Text-to-image markers: generated images and the prompts that made them.

#include <cctype>
#include <cstring>
#include <string>

#include "engine/model/VKFormatCodes.h"
#include "engine/readers/indesign/IDDocumentListReader.h"
#include "engine/readers/indesign/IDLinkReader.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDPathReader.h"
#include "engine/readers/indesign/IDTextRangeReader.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"

namespace vkReader {

namespace tag = vkInDesignPacket;

namespace {

// prompt":" opens the prompt, which runs to the next unescaped quote.
constexpr char kPromptMarker[] = "prompt\":\"";
// The array's size counts its terminating zero, so one is taken off: 10 - 1 = 9 bytes to match.
constexpr int64_t kPromptMarkerLength = sizeof kPromptMarker - 1;

// Only the packet's byte is lowered, so the marker constant must stay in lower case. The caller
// must leave kPromptMarkerLength readable bytes at the pointer.
bool matchesMarker(const uint8_t *bytes) {
  for (int64_t index = 0; index < kPromptMarkerLength; ++index) {
    if (std::tolower(bytes[index]) != kPromptMarker[index]) return false;
  }
  return true;
}

}  // namespace

// One packet holds two counted lists in a row: names with object ids, then image ids with texts.
// The second can only be found by reading the first to its end. text2ImagePrompt later joins them
// by comparing an entry's text with a marker's name.
void IDDocumentListReader::readText2ImageMarkers() {
  if (!text2ImageMarkers_) text2ImageMarkers_ = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  IDPacket *packet =
      InDesignFileMgr::packetOfObject(objects_.documentObject(), tag::kText2ImageMarkers);
  if (!objects_.hasPacketData(packet)) return;
  VKData *data = packet->data.get();
  const auto markers = static_cast<int32_t>(data->readUInt32());
  // The end-of-data test stops a count larger than the packet can hold.
  for (int32_t index = 0; index < markers && !data->isAtEnd(); ++index) {
    auto *marker = new IDText2ImageMarker();
    marker->name = VKRef<VKString>::adopt(objects_.readString(data));
    marker->objectId = static_cast<int32_t>(data->readUInt32());
    text2ImageMarkers_->setObjectForKey(marker, marker->objectId, 0, 0);
    marker->release();
  }
  if (!text2ImageEntries_) text2ImageEntries_ = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  const int32_t entries = parts::readCount(data);
  for (int32_t index = 0; index < entries && !data->isAtEnd(); ++index) {
    auto *entry = new IDText2ImageEntry();
    entry->imageId = static_cast<int32_t>(data->readUInt32());
    entry->text = VKRef<VKString>::adopt(objects_.readString(data));
    text2ImageEntries_->setObjectForKey(entry, entry->imageId, 0, 0);
    entry->release();
  }
}

// Goes from image id to entry, from the entry's text to the marker of that name, and from the
// marker to the object holding the prompt. The caller owns the returned string.
VKString *IDDocumentListReader::text2ImagePrompt(int32_t imageId) {
  if (!text2ImageMarkers_ || !text2ImageEntries_ || !context_.fileMgr) return nullptr;
  const auto *entry =
      static_cast<const IDText2ImageEntry *>(text2ImageEntries_->objectForKey(imageId));
  if (entry == nullptr || !entry->text) return nullptr;
  // Markers are keyed by object id, so finding one by name takes a scan.
  for (int64_t index = 0; index < text2ImageMarkers_->count(); ++index) {
    const auto *marker =
        static_cast<const IDText2ImageMarker *>(text2ImageMarkers_->objectAtIndex(index));
    if (marker == nullptr || !marker->name || !marker->name->isEqualToString(entry->text.get()))
      continue;
    auto object =
        VKRef<IDMarkerPacket>::adopt(context_.fileMgr->readObject(marker->objectId, false));
    // An object that does not load lets a later marker of the same name be tried; once one loads,
    // its packet alone decides the result.
    if (!object) continue;
    IDPacket *packet = InDesignFileMgr::packetOfObject(object.get(), tag::kText2ImagePrompt);
    if (!objects_.hasPacketData(packet)) return nullptr;
    const uint8_t *bytes = packet->data->bytes();
    const int64_t length = packet->data->length();
    // The bound keeps all nine marker bytes inside the packet; a shorter packet is not searched.
    for (int64_t start = 0; start + kPromptMarkerLength <= length; ++start) {
      if (!matchesMarker(bytes + start)) continue;
      std::string prompt;
      for (int64_t at = start + kPromptMarkerLength; at < length && bytes[at] != '"'; ++at) {
        // The backslash is dropped and the byte after it kept, so \" adds a quote instead of
        // ending the prompt.
        if (bytes[at] == '\\') {
          if (++at >= length) break;
        }
        prompt.push_back(static_cast<char>(bytes[at]));
      }
      return prompt.empty() ? nullptr
                            : new VKString(prompt.data(), static_cast<int64_t>(prompt.size()));
    }
    return nullptr;
  }
  return nullptr;
}

}  // namespace vkReader
