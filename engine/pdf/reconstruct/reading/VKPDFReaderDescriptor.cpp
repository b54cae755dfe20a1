/*
 * Recognizes a PDF by its header and offers the one shared descriptor through which a reader for
 * it is made. The probe turns the header's version into a number, and the descriptor's fileVersion
 * splits such a number into major and minor. The descriptor is built on the first call and then
 * reused.
 */
#include "engine/pdf/reconstruct/reading/VKPDFReaderDescriptor.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "engine/model/VKDocument.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"

int32_t VKRecognizePDF(VKInputStream *stream, int32_t) {
  uint8_t bytes[1024];
  if (stream->seek(0) != 0) return -1;
  int64_t count = 0;
  stream->read(bytes, sizeof bytes, &count);
  // Rewinds, so that whoever uses the stream next starts at its first byte.
  stream->seek(0);
  // The signature must be followed by at least one byte that was read.
  for (int64_t offset = 0; offset + 5 <= count; ++offset) {
    if (std::memcmp(bytes + offset, "%PDF", 4) != 0) continue;
    if (bytes[offset + 4] != '-') return 1;
    std::string digits;
    for (int64_t index = offset + 5; index < count && digits.size() < 32; ++index) {
      const uint8_t byte = bytes[index];
      if (!std::isdigit(byte) && byte != '.') break;
      digits.push_back(static_cast<char>(byte));
    }
    const double version = std::strtod(digits.c_str(), nullptr);
    // A version written with absurd digits cannot name a real header.
    if (!(version >= 0 && version < 1.0e7)) return -1;
    // The small addend makes up for rounding before the cut: 100 * 2.3 falls just below 230 and
    // would give 229. No digits give 0.
    return static_cast<int32_t>(100.0 * version + 1.0e-9);
  }
  return -1;
}

const VKReaderDescriptor &VKPDFReaderDescriptor() {
  static const VKReaderDescriptor descriptor{
      .name = "PDF",
      .documentTypes = {kVKDocumentTypePDF},
      .probes = {{kVKDocumentTypePDF, &VKRecognizePDF}},
      .fileVersion = [](int32_t code) -> FileVersion {
        // 170 gives 170 / 100 = 1 and 70 / 10 = 7.
        return {code / 100, (code % 100) / 10};
      },
      .make = [](const VKReaderArguments &arguments) -> vkReader::VKDocument * {
        return new vkReader::VKPDFDocument(arguments.path, arguments.stream, arguments.settings,
                                           arguments.passwordProvider);
      },
      .takesStream = true,
      .afterRead = &VKCollectImagesForBuiltInPreview,
  };
  return descriptor;
}
