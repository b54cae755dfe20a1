// libFuzzer target: opens the input as a PDF and reads every object its
// cross-reference data names.

#include <cstddef>
#include <cstdint>

#include "engine/pdf/file/document/VKPDFTestFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  VKPDFContext context;
  VKPDFContextInit(&context, nullptr, data, static_cast<int64_t>(size));
  if (VKPDFOpenFile(&context) == 0 || !context.xrefSections.empty() || !context.xrefStreams.empty()) {
    ardix::testing::readEveryObject(&context, 1000);
  }
  VKPDFContextRelease(&context);
  return 0;
}
