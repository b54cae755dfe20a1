/*
 * Matches and rewrites names without regard to ASCII case, using the capped copy for results, so
 * output buffers need kVKCStringBufferSize bytes.
 */
#include "engine/foundation/strings/VKNameMatching.h"

#include "engine/foundation/strings/VKCString.h"

namespace {

bool isEmpty(const char *text) { return text == nullptr || text[0] == 0; }

bool equalIgnoringCase(const char *a, const char *b) { return VKStrCaseCompare(a, b) == 0; }

}  // namespace

// An empty prefix matches here, unlike in VKHasPrefix, and a prefix longer than
// kVKCStringMaxLength never does.
bool VKHasPrefixIgnoringCase(const char *text, const char *prefix) {
  for (int64_t index = 0; prefix[index] != 0; ++index) {
    if (index >= kVKCStringMaxLength || text[index] == 0 ||
        VKToUpperASCII(text[index]) != VKToUpperASCII(prefix[index])) {
      return false;
    }
  }
  return true;
}

void VKLastWord(const char *text, char *out) {
  const char *lastBlank = nullptr;
  for (const char *byte = text; *byte != 0; ++byte) {
    if (*byte == ' ') lastBlank = byte;
  }
  if (lastBlank == nullptr) {
    out[0] = 0;
    return;
  }
  // The copy starts at the blank itself: "Helvetica Bold" gives " Bold".
  VKStrCopyMax(out, lastBlank);
}

int VKSwapPairedName(char *name, const VKNamePair *pairs, int direction) {
  // The list ends at the first pair with a null or empty name on either side.
  for (const VKNamePair *pair = pairs; !isEmpty(pair->first) && !isEmpty(pair->second); ++pair) {
    if (equalIgnoringCase(name, pair->second)) {
      // A name already in the wanted form is left as it is, yet the direction is returned as after
      // a swap, so 0 means no pair or an unknown direction.
      if (direction == kVKSwapToSecond) return kVKSwapToSecond;
      if (direction != kVKSwapToFirst) return 0;
      VKStrCopyMax(name, pair->first);
      return kVKSwapToFirst;
    }
    if (equalIgnoringCase(name, pair->first)) {
      if (direction == kVKSwapToFirst) return kVKSwapToFirst;
      if (direction != kVKSwapToSecond) return 0;
      VKStrCopyMax(name, pair->second);
      return kVKSwapToSecond;
    }
  }
  return 0;
}
