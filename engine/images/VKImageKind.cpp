/*
 * Maps the first bytes of an image to its four-character kind code, using the foundation's
 * signature test first and a check for PC Paintbrush second.
 */
#include "engine/images/VKImageKind.h"

#include "engine/foundation/images/VKImageHeader.h"

uint32_t VKImageKindFromSignature(const uint8_t *bytes, int64_t length) {
  // The kinds in the order of VKImageSignature.
  static constexpr uint32_t kKinds[] = {0,
                                        kVKImageKindTIFF,
                                        kVKImageKindJPEG,
                                        kVKImageKindPNG,
                                        kVKImageKindGIF,
                                        kVKImageKindBMP,
                                        kVKImageKindPDF,
                                        kVKImageKindEPS,
                                        kVKImageKindPhotoshop};
  // The signature's enum value is the table index, so a missing or extra entry must stop the
  // build.
  static_assert(sizeof kKinds / sizeof kKinds[0] ==
                static_cast<size_t>(VKImageSignature::photoshop) + 1);
  // A zero entry means no known signature and falls through to the two-letter test below.
  if (const uint32_t kind = kKinds[static_cast<size_t>(VKImageSignatureOf(bytes, length))];
      kind != 0)
    return kind;
  // "PC" is taken for PC Paintbrush.
  return bytes != nullptr && length >= 2 && bytes[0] == 'P' && bytes[1] == 'C' ? kVKImageKindPCX
                                                                               : 0;
}
