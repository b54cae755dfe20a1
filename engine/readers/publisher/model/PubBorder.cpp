/*
 * Fills a border from the reader's current stream or from another border. The reading constructor
 * takes one block field, then walks its inner fields against a byte budget, so a stream that ends
 * early leaves the values read so far.
 */
#include "engine/readers/publisher/model/PubBorder.h"

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/readers/publisher/MSPubReader.h"
#include "engine/readers/publisher/PubRecord.h"

PubBorder::PubBorder(MSPubReader *reader) {
  VKByteCursor *stream = reader != nullptr ? reader->stream() : nullptr;
  if (stream == nullptr) return;
  const int16_t type = reader->fields().readTag(nullptr);
  if (type != MSPubReader::kBlockType) {
    reader->fields().skipField(type, nullptr, nullptr);
    return;
  }
  const auto length = static_cast<int32_t>(stream->next32());
  if (length < 1) return;
  // The length counts its own four bytes; a block of 4 or less therefore holds no fields.
  int64_t left = int64_t{length} - 4;
  while (left > 0 && !MSPubFieldReader::atEnd(stream)) {
    int32_t id = 0;
    const int16_t fieldType = reader->fields().readTag(&id);
    // The tag just read took two bytes; each case below subtracts its value's bytes.
    left -= 2;
    switch (id) {
      case vkPublisherBorderField::kBorderName: {
        int32_t taken = 0;
        VKString *name = reader->fields().readByteString(&taken, nullptr);
        // A repeated name field replaces the earlier name, whose reference is dropped first.
        VKReleaseAndNull(&name_);
        name_ = name;
        left -= MSPubFieldReader::blockBytes(taken);
        break;
      }
      case vkPublisherBorderField::kFirstBorderLength:
      case vkPublisherBorderField::kFirstBorderLength + 1:
      case vkPublisherBorderField::kFirstBorderLength + 2:
        // The id picks the slot: the second length field lands in lengths_[1].
        lengths_[id - vkPublisherBorderField::kFirstBorderLength] =
            static_cast<int32_t>(stream->next32()) / PubRecord::kUnitsPerInch;
        left -= 4;
        break;
      default:
        left -= reader->fields().skipField(fieldType, nullptr, nullptr);
        break;
    }
  }
}

PubBorder *PubBorder::copyBorder(const PubBorder *source) {
  auto *copy = new PubBorder();
  if (source == nullptr) return copy;
  copy->name_ = source->name_;
  // Both borders release the name when destroyed, so the copy needs its own reference.
  if (copy->name_ != nullptr) copy->name_->retain();
  for (int i = 0; i < 3; ++i) copy->lengths_[i] = source->lengths_[i];
  copy->value_ = source->value_;
  return copy;
}

PubBorder::~PubBorder() { VKReleaseAndNull(&name_); }
