/*
 * Recognises a Photoshop file by its first four bytes, works out its version by walking the image
 * resource blocks, and offers both steps, with the reader and the model builder, as one static
 * descriptor. The probe checks the signature before it starts the walk. The walk keeps a running
 * estimate and returns early when the version resource holds a name that maps to a number. When a
 * seek or a block signature fails, the walk ends with the estimate reached so far.
 */
#include "engine/readers/photoshop/PhotoshopReaderDescriptor.h"

#include <optional>
#include <string>

#include "engine/images/PhotoshopVersion.h"
#include "engine/model/VKDocument.h"
#include "engine/readers/photoshop/PhotoshopDocumentModel.h"
#include "engine/readers/photoshop/PhotoshopReader.h"

namespace {

constexpr uint16_t kBigEndian = 0x4D4D;
constexpr uint32_t kPhotoshopSignature = 0x38425053;  // "8BPS"
constexpr uint32_t kResourceSignature = 0x3842494D;   // "8BIM"
constexpr int16_t kVersionInfoResource = 1057;
constexpr uint32_t kLongestName = 63;

// A counted UTF-16 name of the version resource, as UTF-8 for the ASCII
// texts it holds; absent when the count is outside 1 ... 63.
std::optional<std::string> readCountedName(VKInputStream *stream) {
  const uint32_t count = stream->readUInt32WithOrder(kBigEndian);
  if (count < 1 || count > kLongestName) return std::nullopt;
  std::string name;
  for (uint32_t index = 0; index < count; ++index) {
    const auto unit = static_cast<uint16_t>(stream->readUInt16WithOrder(kBigEndian));
    // One byte per unit: anything outside ASCII becomes a question mark, so the name keeps its
    // length.
    name.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  }
  return name;
}

}  // namespace

int32_t VKRecognizePhotoshop(VKInputStream *stream, int32_t) {
  if (stream->readUInt32WithOrderAt(0, kBigEndian) != kPhotoshopSignature) return -1;
  return VKPhotoshopFileVersion(stream);
}

int32_t VKPhotoshopFileVersion(VKInputStream *stream) {
  int32_t estimate = 1;
  // The fixed header takes 26 bytes; the colour mode length follows it and leads to the length of
  // the resources.
  if (stream->seek(26) != 0) return estimate;
  const uint32_t colourModeLength = stream->readUInt32WithOrder(kBigEndian);
  if (colourModeLength > 0 && stream->skip(colourModeLength) != 0) return estimate;
  int64_t remaining = stream->readUInt32WithOrder(kBigEndian);
  while (remaining > 0 && !stream->atEnd()) {
    const uint32_t signature = stream->readUInt32WithOrder(kBigEndian);
    remaining -= 4;
    if (signature != kResourceSignature && signature != kPhotoshopSignature) break;
    const int16_t resourceID = stream->readUInt16WithOrder(kBigEndian);
    remaining -= 2;
    // The name and its length byte fill an even number of bytes.
    const uint8_t nameLength = stream->readByte();
    // Counted with its length byte, a 3-character name takes 4 bytes (skip 3) and an empty one
    // takes 2 (skip 1).
    const int64_t nameSkip = (nameLength % 2 == 1) ? nameLength : nameLength + 1;
    if (stream->skip(nameSkip) != 0) break;
    remaining -= nameSkip + 1;
    const int64_t size = stream->readUInt32WithOrder(kBigEndian);
    const int64_t paddedSize = size + (size % 2);
    remaining -= 4 + paddedSize;
    const int64_t dataStart = stream->position();
    if (resourceID == kVersionInfoResource) {
      stream->skip(5);
      const std::optional<std::string> writer = readCountedName(stream);
      std::optional<std::string> reader;
      // The second name starts where the first ends, so it can be found only after a valid first
      // one.
      if (writer) reader = readCountedName(stream);
      if (writer && reader) {
        std::string name = *reader;
        const size_t dot = name.rfind('.');
        // "Adobe Photoshop 7.0" is looked up as "Adobe Photoshop 7"; a name without a dot stays
        // whole.
        if (dot != std::string::npos && dot >= 1) name.resize(dot);
        if (const int32_t version = VKPhotoshopVersionFromWriterName(name); version != 0)
          return version;
      }
    }
    // Seeking from the data start finds the next block however far the names were read. The
    // estimate takes in this block's id only after the seek succeeds.
    if (stream->seek(dataStart + paddedSize) != 0) break;
    estimate = VKPhotoshopVersionFromResourceID(resourceID, estimate);
  }
  return estimate;
}

const VKReaderDescriptor &VKPhotoshopReaderDescriptor() {
  static const VKReaderDescriptor descriptor{
      .name = "Photoshop",
      .documentTypes = {kVKDocumentTypePhotoshop, kVKDocumentTypePhotoshopLarge},
      .probes = {{kVKDocumentTypePhotoshop, &VKRecognizePhotoshop}},
      .fileVersion = [](int32_t code) -> FileVersion {
        return {code, 0};
      },
      .make = &VKMakePathReader<vkReader::PhotoshopReader>,
      // The layers become the document's frames (type layers as pictures).
      .afterRead = [](vkReader::VKDocument *document, const VKAfterReadContext &) -> int64_t {
        return VKBuildImageDocumentModel(document, 0);
      },
  };
  return descriptor;
}
