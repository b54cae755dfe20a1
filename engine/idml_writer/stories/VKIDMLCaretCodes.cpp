/*
 * Spells special characters of a string as short codes, then escapes the text and returns it as
 * UTF-8. The two caret functions share one template and differ only in the table they hand it; the
 * cross-reference function has its own loop for a single character. Replacement comes before
 * escaping in both, so that codes holding markup characters, such as "^<", are escaped along with
 * the rest. A null string gives an empty result.
 */
#include "engine/idml_writer/stories/VKIDMLCaretCodes.h"

#include "engine/idml_writer/output/VKIDMLEscaping.h"

namespace {

struct CaretCode {
  char16_t unit;
  const char16_t *code;
};

// Tab and line feed are not in this table and pass through without a code, while a bullet, U+2022,
// becomes "^8".
constexpr CaretCode kSymbolCaretCodes[] = {
    {0x00A0, u"^S"}, {0x00A7, u"^6"}, {0x00A9, u"^2"}, {0x00AE, u"^r"}, {0x00B6, u"^7"},
    {0x2001, u"^f"}, {0x2002, u"^>"}, {0x2003, u"^m"}, {0x2004, u"^3"}, {0x2005, u"^4"},
    {0x2006, u"^%"}, {0x2007, u"^/"}, {0x2008, u"^."}, {0x2009, u"^<"}, {0x200A, u"^|"},
    {0x2013, u"^="}, {0x2014, u"^_"}, {0x2022, u"^8"}, {0x2026, u"^e"}, {0x202F, u"^s"},
    {0x2122, u"^d"}, {0xE028, u"^{"}, {0xE029, u"^}"}, {0xE02A, u"^["}, {0xE02B, u"^]"},
};

// Overlaps the table above in the spaces and dashes, but here a tab becomes "^t" and U+2022 stays
// as it is.
constexpr CaretCode kControlCaretCodes[] = {
    {0x0003, u"^h"}, {0x0008, u"^y"}, {0x0009, u"^t"}, {0x000A, u"^n"}, {0x00A0, u"^S"},
    {0x2001, u"^f"}, {0x2002, u"^>"}, {0x2003, u"^m"}, {0x2004, u"^3"}, {0x2005, u"^4"},
    {0x2006, u"^%"}, {0x2007, u"^/"}, {0x2008, u"^."}, {0x2009, u"^<"}, {0x200A, u"^|"},
    {0x2011, u"^~"}, {0x2013, u"^="}, {0x2014, u"^_"}, {0x202F, u"^s"},
};

template <size_t count>
std::string encodeAndEscape(VKString *string, const CaretCode (&codes)[count]) {
  if (string == nullptr) return {};
  std::u16string text;
  for (char16_t unit : VKStringToUniStr(string)) {
    const char16_t *replacement = nullptr;
    for (const CaretCode &code : codes) {
      // The search runs on after a match, so a unit listed twice would take its last code; each
      // table lists a unit once. With the control table, "a", tab, "b" becomes "a^tb".
      if (code.unit == unit) replacement = code.code;
    }
    if (replacement) {
      text += replacement;
    } else {
      text += unit;
    }
  }
  VKEscapeIDMLText(&text, kVKEscapeSet11);
  return VKIDMLUniStrToUTF8(text);
}

}  // namespace

std::string VKEncodeSymbolCaretCodes(VKString *string) {
  return encodeAndEscape(string, kSymbolCaretCodes);
}

std::string VKEncodeCaretCodes(VKString *string) {
  return encodeAndEscape(string, kControlCaretCodes);
}

std::string VKEncodeCrossReferenceText(VKString *string) {
  if (string == nullptr) return {};
  std::u16string text;
  for (char16_t unit : VKStringToUniStr(string)) {
    if (unit == 0x0003) {
      text += u"<?AID 0003?>";
    } else {
      text += unit;
    }
  }
  // Escaping spells the instruction's brackets and a line feed as entities,
  // and every markup character of the document's text too.
  VKEscapeIDMLText(&text, kVKEscapeSet15);
  return VKIDMLUniStrToUTF8(text);
}
