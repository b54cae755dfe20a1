/*
 * Turns document strings into escaped UTF-8 for IDML. VKEscapeIDMLString first scans for plain
 * ASCII it can return as it is; any other text goes through its UTF-16 units, VKEscapeIDMLText and
 * VKIDMLUniStrToUTF8. VKEscapeIDMLName builds on that for names, and VKIDMLKeptNames keeps names
 * already made.
 */
#include "engine/idml_writer/output/VKIDMLEscaping.h"

#include "engine/foundation/strings/VKString.h"

namespace {

constexpr char16_t kEscapeCharacter = 0x1B;

// Both the ASCII scan and VKEscapeIDMLText skip a text when this is false for all its units. A
// unit that gets a replacement in the switch there must therefore be answered with true here, or
// it goes out raw.
bool unitNeedsEscaping(char16_t unit, uint32_t flags) {
  switch (unit) {
    case u'\t':
    case u'\n':
    case u'\r':
    case kEscapeCharacter:
    case u'"':
    case u'\'':
    case u'<':
    case u'>':
    case u'&':
      return true;
    case u' ':
      return (flags & (kVKEscapeSpaceAsPercent20 | kVKEscapeSpaceAsPercent2520)) != 0;
    // Any non-zero set without the keep flag escapes "%", so kVKEscapeAttributeText alone is
    // enough.
    case u'%':
      return flags != 0 && !(flags & kVKEscapeKeepPercent);
    case u':':
      return !(flags & kVKEscapeKeepColon);
    default:
      return false;
  }
}

bool needsEscaping(const std::u16string &text, uint32_t flags) {
  for (char16_t unit : text) {
    if (unitNeedsEscaping(unit, flags)) return true;
  }
  return false;
}

// The first matching test wins, so the order ranks the flags: 0x43 gives "\:", and a set with no
// colon flag, such as 0x1, falls through to "\%3a".
const char16_t *colonReplacement(uint32_t flags) {
  if (flags == 0) return u"\\:";
  if (flags & kVKEscapeKeepColon) return u":";
  if (flags & kVKEscapeColonAsPercent3a) return u"%3a";
  if (flags & kVKEscapeColonAsHyphen) return u"-";
  if (flags & kVKEscapeColonAsBackslash) return u"\\:";
  if (flags & kVKEscapeColonAsPercent253a) return u"%253a";
  return u"\\%3a";
}

// Expects a tab, line feed or carriage return; whatever is neither of the first two is written as
// a carriage return.
const char16_t *controlReplacement(char16_t unit, uint32_t flags) {
  bool percent = flags & kVKEscapeControlsAsPercent;
  if (unit == u'\t') return percent ? u"%09" : u"&#x9;";
  if (unit == u'\n') return percent ? u"%0a" : u"&#xa;";
  return percent ? u"%0d" : u"&#xd;";
}

void appendUTF8(std::string *out, uint32_t codePoint) {
  if (codePoint < 0x80) {
    out->push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out->push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    // U+1F600 gives F0 9F 98 80.
    out->push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out->push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

// Builds a new text and looks at each original unit once, so the "&" of an entity just written
// isn't escaped again. A second call on the result would escape it again.
void VKEscapeIDMLText(std::u16string *text, uint32_t flags) {
  if (!needsEscaping(*text, flags)) return;

  std::u16string escaped;
  escaped.reserve(text->size() + 16);
  for (char16_t unit : *text) {
    switch (unit) {
      case u'\t':
      case u'\n':
      case u'\r':
        escaped += controlReplacement(unit, flags);
        break;
      case kEscapeCharacter:
        // XML 1.0 doesn't allow this character, even as a reference, so it is spelled out as an
        // instruction whose own brackets are escaped.
        escaped += u"&lt;?AID 001b?&gt;";
        break;
      case u' ':
        // With both space flags set, the doubly encoded form wins.
        if (flags & kVKEscapeSpaceAsPercent2520) {
          escaped += u"%2520";
        } else if (flags & kVKEscapeSpaceAsPercent20) {
          escaped += u"%20";
        } else {
          escaped += unit;
        }
        break;
      case u'"':
        escaped += u"&quot;";
        break;
      case u'\'':
        escaped += u"&apos;";
        break;
      case u'<':
        escaped += u"&lt;";
        break;
      case u'>':
        escaped += u"&gt;";
        break;
      case u'&':
        escaped += u"&amp;";
        break;
      case u'%':
        // The test for zero flags is needed although unitNeedsEscaping makes it too: another
        // character, as in "<50%", can bring the text here.
        if (flags == 0 || (flags & kVKEscapeKeepPercent)) {
          escaped += unit;
        } else {
          escaped += (flags & kVKEscapePercentAsPercent2525) ? u"%2525" : u"%25";
        }
        break;
      case u':':
        escaped += colonReplacement(flags);
        break;
      default:
        escaped += unit;
        break;
    }
  }
  *text = std::move(escaped);
}

std::u16string VKStringToUniStr(VKString *string) {
  if (string == nullptr) return {};
  return string->uniString();
}

// For D83D and DE00 this is 0x3D * 0x400 + 0x200 + 0x10000 = 0x1F600. The code point is left
// untouched when the answer is false.
bool VKCombineSurrogates(char16_t high, char16_t low, uint32_t *codePoint) {
  if (!isHighSurrogate(high) || !isLowSurrogate(low)) return false;
  *codePoint = (static_cast<uint32_t>(high) - 0xD800) * 0x400 +
               (static_cast<uint32_t>(low) - 0xDC00) + 0x10000;
  return true;
}

std::string VKIDMLUniStrToUTF8(const std::u16string &text) {
  // Names and most text are ASCII: that run is narrowed in one pass.
  size_t ascii = 0;
  while (ascii < text.size() && text[ascii] != 0 && text[ascii] < 0x80) ++ascii;
  std::string out;
  out.reserve(text.size());
  out.resize(ascii);
  for (size_t index = 0; index < ascii; ++index) out[index] = static_cast<char>(text[index]);
  for (size_t index = ascii; index < text.size(); ++index) {
    char16_t unit = text[index];
    if (unit == 0) break;
    uint32_t codePoint = 0;
    // The pair is tried first, because each half alone would be dropped below; the extra step
    // skips its low half.
    if (index + 1 < text.size() && VKCombineSurrogates(unit, text[index + 1], &codePoint)) {
      appendUTF8(&out, codePoint);
      ++index;
    } else if (!isHighSurrogate(unit) && !isLowSurrogate(unit) && unit != 0xFFFF) {
      appendUTF8(&out, unit);
    }
  }
  return out;
}

std::string VKEscapeIDMLString(VKString *string, uint32_t flags) {
  if (string == nullptr) return {};
  // ASCII text that needs no escape is its own escaped form; its UTF-16 form,
  // made from the same bytes, would give them back unchanged.
  if (string->uniStringFollowsText()) {
    const char *bytes = string->cString();
    size_t length = 0;
    // Without the unsigned cast, a UTF-8 byte of 0x80 or more could be negative and pass as ASCII.
    while (bytes[length] != 0 && static_cast<unsigned char>(bytes[length]) < 0x80 &&
           !unitNeedsEscaping(static_cast<char16_t>(bytes[length]), flags)) {
      ++length;
    }
    // Reaching the terminator means no byte needed work. Otherwise the scan is dropped and the
    // whole text starts again from its UTF-16 units.
    if (bytes[length] == 0) return std::string(bytes, length);
  }
  std::u16string text = VKStringToUniStr(string);
  VKEscapeIDMLText(&text, flags);
  return VKIDMLUniStrToUTF8(text);
}

std::string VKEscapeIDMLName(VKString *string, uint32_t flags) {
  if (string == nullptr) return {};
  std::string escaped = VKEscapeIDMLString(string, flags);
  // Compares all bits of the mask, so other bits in the tag don't matter.
  if ((string->tag() & kVKStringTagBuiltInName) == kVKStringTagBuiltInName) {
    return kVKBuiltInNamePrefix + escaped;
  }
  return escaped;
}

// make isn't part of the key, so one object should be used with one make function. The returned
// reference survives later insertions, because an unordered_map doesn't move its elements.
const std::string &VKIDMLKeptNames::name(VKString *string, std::string (*make)(VKString *)) {
  auto [found, added] = kept_.try_emplace(string);
  Kept &kept = found->second;
  // added is tested because a fresh entry, with tag 0 and no text, would match an empty untagged
  // string and return before make was called.
  if (!added && kept.tag == string->tag() && kept.text == string->cString()) return kept.name;
  kept.string = VKRef<VKString>::retain(string);
  kept.text = string->cString();
  kept.tag = string->tag();
  kept.name = make(string);
  return kept.name;
}
