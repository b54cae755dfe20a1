#pragma once

// One entry of the Contents stream's text-box list: the key of the story it
// shows and the page item (component) that shows it.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"

class MSPubReader;
class MSP_VKComponent;

class PubTextBox : public VKObject {
 public:
  PubTextBox() = default;
  // Reads one text-box block at the parser's current stream position:
  // field 1 the story key, 2 a second value, 3 the object key of its box.
  explicit PubTextBox(MSPubReader *reader);

  int32_t storyKey() const { return storyKey_; }
  int32_t secondValue() const { return second_; }
  int32_t objectKey() const { return objectKey_; }
  // Lent; null when no page item has the object key.
  MSP_VKComponent *component() const { return component_; }
  void setComponent(MSP_VKComponent *component);
  void setStoryKey(int32_t key) { storyKey_ = key; }

 protected:
  ~PubTextBox() override;

 private:
  int32_t storyKey_ = 0;
  int32_t second_ = 0;
  int32_t objectKey_ = 0;
  MSP_VKComponent *component_ = nullptr;
};
