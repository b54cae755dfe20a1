/*
 * Reads one bullet container field by field: the reader's field helper takes the tags, the text
 * and unknown fields, and the stream gives the plain values. A countdown from the container's
 * length ends the loop, and members whose field is absent keep their defaults.
 */
#include "engine/readers/publisher/library/PubBullet.h"

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/readers/publisher/MSPubReader.h"
#include "engine/readers/publisher/library/PubText.h"

namespace {
constexpr double kUnitsPerPoint = 12700.0;
}  // namespace

PubBullet::PubBullet(MSPubReader *reader) {
  VKByteCursor *stream = reader != nullptr ? reader->stream() : nullptr;
  if (stream == nullptr) return;
  const int16_t type = reader->fields().readTag(nullptr);
  if (type != MSPubReader::kBlockType) {
    reader->fields().skipField(type, nullptr, nullptr);
    return;
  }
  // The length counts its own 4 bytes: 10 leaves 6, enough for one tag and the 4-byte size.
  const auto length = static_cast<int32_t>(stream->next32());
  if (length < 1) return;
  // Every field takes at least its 2-byte tag, so the walk ends.
  int64_t left = int64_t{length} - 4;
  while (left > 0 && !MSPubFieldReader::atEnd(stream)) {
    int32_t fieldId = 0;
    const int16_t fieldType = reader->fields().readTag(&fieldId);
    left -= 2;
    switch (fieldId) {
      case vkPublisherBulletField::kBulletCharacter:
        character_ = static_cast<int16_t>(stream->next16());
        left -= 2;
        break;
      case vkPublisherBulletField::kBulletSize:
        size_ = static_cast<int32_t>(stream->next32()) / kUnitsPerPoint;
        left -= 4;
        break;
      case vkPublisherBulletField::kBulletText: {
        int32_t textLength = 0;
        PubText *text = reader->fields().readUniString(&textLength, nullptr);
        // A repeated text field replaces the earlier text, whose reference is given up here.
        VKReleaseAndNull(&text_);
        text_ = text;
        // Takes off at least 4, even when a smaller length is reported.
        left -= textLength > 4 ? textLength : 4;
        break;
      }
      default:
        left -= reader->fields().skipField(fieldType, nullptr, nullptr);
        break;
    }
  }
}

PubBullet::~PubBullet() { VKReleaseAndNull(&text_); }
