/*
 * Turns story text into file bytes with a pair of functions per output, one for the joined stories
 * and one for a saved story, and gives them out through a constant table searched by type. The
 * saved functions receive both forms of a story but read just one: the text encodings the plain
 * string, the rich formats the attributed text. If that form is null they return none, which is
 * not the same as the empty string an empty story gives in ASCII or UTF-8.
 */
#include "bridge/conversion/outputs/DSStoryEncodings.h"

#include <vector>

#include "bridge/conversion/DSStoryText.h"
#include "platform/canvas/CanvasTypes.h"
#include "platform/text/AttributedString.h"
#include "platform/text/AttributedTextWriters.h"

using ardix::platform::AttributedString;

namespace {

// The background the HTML output names.
constexpr ardix::platform::CanvasColor kHTMLBackground{0.9, 0.9, 0.9, 1.0};

// UTF-16 little-endian after its byte order mark.
std::string utf16LittleEndian(std::u16string_view units) {
  std::string bytes = "\xFF\xFE";
  bytes.reserve(2 + units.size() * 2);
  for (char16_t unit : units) {
    // Low byte first, in line with the mark: the unit 0x20AC becomes AC 20. A surrogate pair is
    // two units and so takes four bytes.
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// Text files: Mac Roman (a story file maps its text, a saved story must be
// plain ASCII), UTF-8 (a story file with a byte order mark) and UTF-16.
std::optional<std::string> macRomanFile(const AttributedString &text) {
  // The mapping changes the text it is given, so it works on a copy.
  AttributedString mapped = text;
  VKMapTextToMacRoman(&mapped);
  std::string bytes;
  bytes.reserve(mapped.length());
  // Keeps just the low eight bits of each unit, so it relies on the mapping having run first.
  for (char16_t unit : mapped.string()) bytes.push_back(static_cast<char>(unit & 0xFF));
  return bytes;
}

std::optional<std::string> asciiSaved(const std::string *plain, const AttributedString *) {
  if (plain == nullptr) return std::nullopt;
  // The unsigned type matters: where char is signed, bytes from 0x80 up would be negative and pass
  // the test. One é, C3 A9 in UTF-8, refuses the whole story.
  for (unsigned char character : *plain)
    if (character >= 0x80) return std::nullopt;
  return *plain;
}

std::optional<std::string> utf8File(const AttributedString &text) {
  return "\xEF\xBB\xBF" + ardix::platform::UTF8FromUTF16(text.string());
}

// The plain text is UTF-8 already and goes out unchanged, without the byte order mark that
// utf8File puts in front.
std::optional<std::string> utf8Saved(const std::string *plain, const AttributedString *) {
  if (plain == nullptr) return std::nullopt;
  return *plain;
}

std::optional<std::string> utf16File(const AttributedString &text) {
  return utf16LittleEndian(text.string());
}

// The attributed string serves only to turn UTF-8 into UTF-16 units; the bytes start with the same
// mark as in utf16File.
std::optional<std::string> utf16Saved(const std::string *plain, const AttributedString *) {
  if (plain == nullptr) return std::nullopt;
  return utf16LittleEndian(AttributedString::FromUTF8(*plain).string());
}

// Rich text: RTF, Word (a story file of no bytes is none) and HTML.
std::optional<std::string> rtfFile(const AttributedString &text) {
  return ardix::platform::RTFFromAttributedString(text);
}

std::optional<std::string> rtfSaved(const std::string *, const AttributedString *text) {
  if (text == nullptr) return std::nullopt;
  return ardix::platform::RTFFromAttributedString(*text);
}

std::optional<std::string> wordFile(const AttributedString &text) {
  const std::vector<uint8_t> data = ardix::platform::DOCXFromAttributedString(text);
  if (data.empty()) return std::nullopt;
  return std::string(data.begin(), data.end());
}

std::optional<std::string> wordSaved(const std::string *, const AttributedString *text) {
  if (text == nullptr) return std::nullopt;
  const std::vector<uint8_t> data = ardix::platform::DOCXFromAttributedString(*text);
  return std::string(data.begin(), data.end());
}

std::optional<std::string> htmlFile(const AttributedString &text) {
  return ardix::platform::HTMLFromAttributedString(text, kHTMLBackground);
}

std::optional<std::string> htmlSaved(const std::string *, const AttributedString *text) {
  if (text == nullptr) return std::nullopt;
  return ardix::platform::HTMLFromAttributedString(*text, kHTMLBackground);
}

constexpr DSStoryEncoding kEncodings[] = {
    {ConversionTypeTextASCII, &macRomanFile, &asciiSaved},
    {ConversionTypeTextUTF8, &utf8File, &utf8Saved},
    {ConversionTypeTextUTF16, &utf16File, &utf16Saved},
    {ConversionTypeRTF, &rtfFile, &rtfSaved},
    {ConversionTypeWord, &wordFile, &wordSaved},
    {ConversionTypeHTML, &htmlFile, &htmlSaved},
};

}  // namespace

// The pointer leads into a constant table, so it stays valid for the whole run and is not to be
// freed.
const DSStoryEncoding *DSStoryEncodingFor(int32_t type) {
  for (const DSStoryEncoding &row : kEncodings) {
    if (row.type == type) return &row;
  }
  return nullptr;
}
