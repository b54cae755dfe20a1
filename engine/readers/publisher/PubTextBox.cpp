/*
 * Reads one length-prefixed block of tagged fields into a text box entry and resolves its object
 * key to a page item at once, so the text reader must know the boxes by then. The entry holds its
 * own reference to that item until it is replaced or destroyed.
 */
#include "engine/readers/publisher/PubTextBox.h"

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/readers/publisher/MSPubReader.h"
#include "engine/readers/publisher/model/MSP_VKComponent.h"

using namespace vkPublisherTextBoxField;

PubTextBox::PubTextBox(MSPubReader *reader) {
  VKByteCursor *stream = reader != nullptr ? reader->stream() : nullptr;
  if (stream == nullptr) return;
  const int64_t start = stream->position();
  const auto length = static_cast<int32_t>(stream->next32());
  if (length < 1) return;
  int64_t left = int64_t{length} - 4;
  while (left > 0 && !MSPubFieldReader::atEnd(stream)) {
    int32_t id = 0;
    const int16_t type = reader->fields().readTag(&id);
    left -= 2;
    if (id >= kStoryKey && id <= kObjectKey) {
      const auto value = static_cast<int32_t>(stream->next32());
      left -= 4;
      if (id == kStoryKey) storyKey_ = value;
      if (id == kSecondValue) second_ = value;
      if (id == kObjectKey) {
        objectKey_ = value;
        setComponent(reader->textReader().boxForObjectKey(value));
      }
    } else {
      left -= reader->fields().skipField(type, nullptr, nullptr);
    }
  }
  // The next block starts at this one's stated end, wherever the field loop stopped.
  stream->moveTo(start + MSPubFieldReader::blockBytes(length));
}

PubTextBox::~PubTextBox() { VKReleaseAndNull(&component_); }

void PubTextBox::setComponent(MSP_VKComponent *component) {
  if (component == component_) return;
  // Retaining the new component before releasing the old keeps it alive if the old one held its
  // last reference.
  if (component != nullptr) component->retain();
  VKReleaseAndNull(&component_);
  component_ = component;
}
