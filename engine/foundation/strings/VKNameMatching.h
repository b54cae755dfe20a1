#pragma once

// C-string helpers of the spot-colour name matcher.

// One name and its counterpart. A list of pairs ends with a pair that has an
// empty (or null) member.
struct VKNamePair {
  const char *first;
  const char *second;
};

// Directions of VKSwapPairedName.
constexpr int kVKSwapToSecond = 1;
constexpr int kVKSwapToFirst = 2;

// True when text starts with prefix, ASCII letters compared without regard to
// case; false when text is shorter than prefix. Only the first
// kVKCStringMaxLength bytes of text are considered.
bool VKHasPrefixIgnoringCase(const char *text, const char *prefix);

// out (kVKCStringBufferSize bytes) receives text from its last blank, the
// blank included, to the end; the empty text when text has no blank.
void VKLastWord(const char *text, char *out);

// Looks for name (a kVKCStringBufferSize buffer) among the pairs, ASCII case
// ignored, testing each pair's second member before its first. With
// kVKSwapToSecond a first member is replaced by its second, with
// kVKSwapToFirst a second by its first; the result is then the direction.
// A name already in the wanted form is left as it is and also gives the
// direction. No match, or any other direction, gives 0 and leaves the name.
int VKSwapPairedName(char *name, const VKNamePair *pairs, int direction);

// The same mapping as the spot-colour libraries name it, between a colour's
// two library forms: variant 1 wants a pair's second text, variant 2 its
// first.
inline int VKMapNamePair(char *name, const VKNamePair *pairs, int variant) {
  return VKSwapPairedName(name, pairs, variant);
}
