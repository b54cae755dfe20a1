#pragma once

// Text escaped for IDML attribute values and element text, and for the
// naming rules of IDML references. Each caller chooses a set of escape flags;
// the sets in use are named below by their numbers.
//
// Markup characters are always written as entities: a document's "&" never
// reaches the XML bare, whatever the flags. Results grow with their text;
// nothing is cut: a name cut at a fixed length could end inside a
// character, and two long names that begin alike would become one Self,
// so that references to the second would reach the first.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/foundation/containers/VKObject.h"

class VKString;

enum VKIDMLEscapeFlag : uint32_t {
  kVKEscapeAttributeText = 0x1,  // no effect beyond making the set non-zero
  kVKEscapeKeepPercent = 0x2,
  kVKEscapeKeepAmpersand = 0x4,  // accepted; a document "&" is still escaped
  kVKEscapeKeepColon = 0x8,
  kVKEscapeColonAsPercent3a = 0x10,
  kVKEscapeColonAsHyphen = 0x20,
  kVKEscapeColonAsBackslash = 0x40,
  kVKEscapeColonAsPercent253a = 0x80,
  kVKEscapePercentAsPercent2525 = 0x100,
  kVKEscapeSpaceAsPercent20 = 0x200,
  kVKEscapeSpaceAsPercent2520 = 0x400,
  kVKEscapeControlsAsPercent = 0x800,
};

// The flag sets in use.
constexpr uint32_t kVKEscapeSet1 = 0x1;
constexpr uint32_t kVKEscapeSet9 = 0x9;
constexpr uint32_t kVKEscapeSet11 = 0xB;
constexpr uint32_t kVKEscapeSet15 = 0xF;
constexpr uint32_t kVKEscapeSet17 = 0x11;
constexpr uint32_t kVKEscapeSet33 = 0x21;
constexpr uint32_t kVKEscapeSet67 = 0x43;
constexpr uint32_t kVKEscapeSet523 = 0x20B;
constexpr uint32_t kVKEscapeSet1033 = 0x409;
constexpr uint32_t kVKEscapeSet2065 = 0x811;

// The prefix of built-in names.
inline constexpr const char *kVKBuiltInNamePrefix = "$ID/";

// Escapes UTF-16 text in place; text that needs nothing is left untouched.
void VKEscapeIDMLText(std::u16string *text, uint32_t flags);
// The UTF-16 units of a string (null gives nothing).
std::u16string VKStringToUniStr(VKString *string);
// UTF-8 of UTF-16 text: a surrogate pair gives its four-byte form; a lone
// surrogate and U+FFFF give nothing.
std::string VKIDMLUniStrToUTF8(const std::u16string &text);
// The escaped UTF-8 text of a string; empty for null.
std::string VKEscapeIDMLString(VKString *string, uint32_t flags);
// As VKEscapeIDMLString, with "$ID/" in front of a built-in name.
std::string VKEscapeIDMLName(VKString *string, uint32_t flags);
// Names made from a document's strings, kept by string: a writer that
// names the same font or language in every range makes each name once.
// Each string is held while its name is kept, so that its address names no
// other string; one whose text or tag has changed since gets its name made
// again.
class VKIDMLKeptNames {
 public:
  // make(string)'s answer for a non-null string, valid until the next call
  // with the same string.
  const std::string &name(VKString *string, std::string (*make)(VKString *));

 private:
  struct Kept {
    VKRef<VKString> string;
    std::string text;  // the string's text and tag when its name was made
    int16_t tag = 0;
    std::string name;
  };
  std::unordered_map<const VKString *, Kept> kept_;
};

// True, with the code point, for a high and a low surrogate.
bool VKCombineSurrogates(char16_t high, char16_t low, uint32_t *codePoint);
