#pragma once

// A bullet: its character, its size in points and its text.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"

class MSPubReader;
class PubText;

class PubBullet : public VKObject {
 public:
  // Reads one bullet field from the reader's current stream: a type-17
  // container whose fields are 1 the character, 2 the size (1/12700 point)
  // and 3 the text. Any other field type is skipped and gives an empty
  // bullet, as does a container length below 1.
  explicit PubBullet(MSPubReader *reader);

  int16_t character() const { return character_; }
  double size() const { return size_; }
  // Lent; null when the bullet has no text.
  const PubText *text() const { return text_; }

 protected:
  ~PubBullet() override;

 private:
  int16_t character_ = 0;
  double size_ = 0;
  PubText *text_ = nullptr;
};
