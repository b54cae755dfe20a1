// libFuzzer target: reads the input as a Photoshop document (psd or psb)
// and describes what was read.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/io/VKInputStream.h"
#include "engine/readers/photoshop/PhotoshopDump.h"
#include "engine/readers/photoshop/PhotoshopReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // A small input may not claim pixels enough to exhaust the fuzzer's memory.
  gPhotoshopMaxPixels = int64_t{1} << 24;
  auto reader = VKRef<vkReader::PhotoshopReader>::adopt(vkReader::PhotoshopReader::create(nullptr, nullptr));
  auto stream = VKRef<VKInputStream>::adopt(new VKInputStream(data, static_cast<int64_t>(size), 0x4D4D));
  if (reader->openFile(stream.get()) == 0) {
    reader->prepareToRead();
    reader->read();
    PhotoshopRecordJSON(*reader);
    reader->closeFile();
  }
  return 0;
}
