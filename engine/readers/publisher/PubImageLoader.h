#pragma once

// The image loader of a Publisher parser: fills a frame's picture from the
// picture store when its bytes are first asked for.

#include "engine/readers/publisher/model/MSP_VKBox.h"

class MSPubReader;

class PubImageLoader : public MSP_VKImageLoader {
 public:
  // The parser is not retained: it owns the loader.
  explicit PubImageLoader(MSPubReader *parser) : parser_(parser) {}
  void load(MSP_VKImage *picture) override;

 private:
  MSPubReader *parser_;
};
