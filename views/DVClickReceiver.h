#pragma once

// Who hears of clicks on the page views: the id of the page item under the
// click (0 for none), on the main thread.

#include <cstdint>

class DVClickReceiver {
 public:
  virtual ~DVClickReceiver() = default;
  virtual void didClickObject(uint32_t /*objectID*/) {}
};
