// libFuzzer target: reads the input as a Photoshop document (psd or psb)
// and describes what was read, then builds its model (type layers as
// text, so that the story path runs too).

#include <cstddef>
#include <cstdint>

#include "engine/foundation/io/VKInputStream.h"
#include "engine/readers/photoshop/PhotoshopDocumentModel.h"
#include "engine/readers/photoshop/PhotoshopDump.h"
#include "engine/readers/photoshop/PhotoshopReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // A small input may not claim pixels enough to exhaust the fuzzer's memory.
  gPhotoshopMaxPixels = int64_t{1} << 24;
  auto reader = VKRef<vkReader::PhotoshopReader>::adopt(vkReader::PhotoshopReader::create(nullptr, nullptr));
  auto stream = VKRef<VKInputStream>::adopt(new VKInputStream(data, static_cast<int64_t>(size), 0x4D4D));
  if (reader->openFile(stream.get()) == 0) {
    reader->prepareToRead();
    const int32_t status = reader->read();
    PhotoshopRecordJSON(*reader);
    if (status == 0) VKBuildImageDocumentModel(reader.get(), 1);
    reader->closeFile();
  }
  return 0;
}
