// Opens arbitrary bytes as a compound file (the container of Publisher
// documents), lists its catalog and reads every stream it names.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/readers/publisher/library/MSP_VKData.h"
#include "engine/readers/publisher/library/MSP_VKString.h"
#include "engine/readers/publisher/library/OLEReader.h"
#include "engine/readers/publisher/library/OLEStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  auto *bytes = new MSP_VKData(static_cast<int64_t>(size), 0);
  if (size > 0 && bytes->bytes() != nullptr) std::memcpy(bytes->bytes(), data, size);
  auto *container = new MSP_VKInputStream();
  container->attachData(bytes);
  bytes->release();
  auto *reader = new OLEReader();
  if (reader->open(container) == 1 && reader->openContainer(container) == 0) {
    std::vector<std::pair<OLECatalog *, std::string>> pending{{reader->catalog(), ""}};
    std::vector<uint8_t> buffer(4096);
    while (!pending.empty()) {
      auto [catalog, path] = pending.back();
      pending.pop_back();
      for (int64_t i = 0; i < catalog->childCount(); ++i) {
        OLECatalog *child = catalog->childAt(i);
        const std::string childPath = path + child->name()->characters();
        if (!child->isStream()) {
          pending.push_back({child, childPath + "/"});
          continue;
        }
        OLEStream *stream = reader->openStream(childPath.c_str(), nullptr);
        if (stream == nullptr) continue;
        int64_t got = 0;
        while (stream->read(buffer.data(), static_cast<int64_t>(buffer.size()), &got) == 0 &&
               got > 0) {
        }
        stream->release();
      }
    }
  }
  reader->release();
  container->release();
  return 0;
}
