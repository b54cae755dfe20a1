#pragma once

// The image loader of a Publisher parser: fills a frame's picture from the
// picture store when its bytes are first asked for. The picture keeps the
// unique name its frame gave it (from the file name the frame stores): the
// store's picture has no name, and taking its empty one would leave every
// loaded picture nameless in the package.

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
