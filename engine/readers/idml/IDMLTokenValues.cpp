// Converters of the token buffer into values, and the text decoders the
// part readers share.

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKBase64.h"
#include "engine/foundation/strings/VKNumberParse.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/enumerations/VKEnumTables.h"
#include "engine/model/swatches/VKStockColor.h"
#include "engine/readers/idml/IDMLTokenReader.h"

namespace {

// Folds ASCII letters only and ignores the locale, so the bytes of a UTF-8 sequence pass through
// unchanged and a comparison cannot confuse two non-ASCII characters.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The size test comes first so that the loop never reads past the end of text. An empty prefix
// matches any text, so a caller that must not match nothing tests for that itself.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t index = 0; index < prefix.size(); ++index) {
    if (lower(text[index]) != lower(prefix[index])) return false;
  }
  return true;
}

// Gives -1 for a character that is no hexadecimal digit. Callers test the sign before they widen
// the result to unsigned, where -1 would become a huge value.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A decimal integer at the start of text (blanks and a sign allowed); 0 when
// there is none or it does not fit 32 bits.
int32_t parseInt(std::string_view text) {
  // std::from_chars accepts neither leading blanks nor a plus sign, so both are passed over here.
  // A minus sign is left for it to read.
  size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  if (start < text.size() && text[start] == '+') ++start;
  int32_t value = 0;
  // Parsing stops at the first character that does not belong to the number, so "-12x" gives -12.
  // An out-of-range number such as 99999999999 sets error and ends as 0, not as a clamped value.
  const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
  static_cast<void>(end);
  return error == std::errc() ? value : 0;
}

// A finite double at the start of text; 0 otherwise.
double parseDouble(std::string_view text) {
  // Line ends and tabs count as blanks here, as std::from_chars skips none of them.
  size_t start = 0;
  while (start < text.size() &&
         (text[start] == ' ' || text[start] == '\t' || text[start] == '\n' || text[start] == '\r'))
    ++start;
  if (start < text.size() && text[start] == '+') ++start;
  // Only plain decimal numbers: no "inf", "nan" or hexadecimal forms.
  if (start < text.size()) {
    // Looks past one minus sign at the first character of the number itself, so "-inf" is refused
    // just like "inf". A lone "-" is tested as it stands and refused too.
    const char c = text[start] == '-' && start + 1 < text.size() ? text[start + 1] : text[start];
    if (!(c >= '0' && c <= '9') && c != '.') return 0;
  }
  double value = 0;
  // Reads the longest number at the start: "0x10" passes the test above by its "0", stops at the
  // "x" and gives 0. For "1e999" the error is set and the result is 0 as well.
  const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value,
                                            std::chars_format::general);
  static_cast<void>(end);
  return error == std::errc() && std::isfinite(value) ? value : 0;
}

// Three bytes are the longest form needed, because the code comes from the four hexadecimal digits
// of an AID form and is at most 0xFFFF. For 0xE9 the two-byte branch writes C3 A9.
void appendUTF8(std::string *out, uint32_t code) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// "<?AID hhhh?>", also written with "&lt;" and "&gt;": the code and the
// length of the form at the start of text; 0 when there is none. Any code
// in that form is decoded, not only 0003: a story that carries another one
// (a control a package wrote the same way) would otherwise show the
// instruction's letters as its text.
size_t aidCode(std::string_view text, uint32_t *code) {
  // The opening and the closing are tried as a pair, so a form that opens with a plain "<" and
  // closes with the escaped ending is not recognised.
  for (const auto &[open, close] :
       {std::pair<std::string_view, std::string_view>{"<?AID ", "?>"},
        std::pair<std::string_view, std::string_view>{"&lt;?AID ", "?&gt;"}}) {
    if (!startsWithIgnoringCase(text, open)) continue;
    const size_t digits = open.size();
    // Makes sure that four digits and the closing fit before any of them is read. For "<?AID
    // 0003?>" that is 6 + 4 + 2 = 12 bytes, which is also the length returned.
    if (text.size() < digits + 4 + close.size()) continue;
    uint32_t value = 0;
    bool valid = true;
    for (size_t index = 0; index < 4; ++index) {
      const int digit = hexValue(text[digits + index]);
      if (digit < 0) valid = false;
      value = value * 16 + static_cast<uint32_t>(digit < 0 ? 0 : digit);
    }
    // Code 0 is refused because a zero byte would end the text for readers that take it as a C
    // string, and because the text then stays as written instead of losing the form.
    if (!valid || !startsWithIgnoringCase(text.substr(digits + 4), close) || value == 0) continue;
    *code = value;
    return digits + 4 + close.size();
  }
  return 0;
}

struct SpecialCode {
  const char *code;
  char character;
  int32_t condition;  // 0 always, a flag bit, or -1: the whole text only
};

// Matched in order, ASCII case ignored; the first row the text begins with
// decides.
constexpr SpecialCode kSpecialCodes[] = {
    {"&#x9;", '\t', 0}, {"%09", '\t', 0},  {"&#xa;", '\n', 0}, {"%0a", '\n', 0},
    {"&#xd;", '\r', 0}, {"%0d", '\r', 0},  {"br", '\r', -1},   {"%20", ' ', 0x200},
    {"&quot;", '"', 0}, {"%25", '%', 0},   {"&amp;", '&', 0},  {"&apos;", '\'', 0},
    {"%3a", ':', 0},    {"\\%3a", ':', 0}, {"-", ':', 0x20},   {"\\:", ':', 0},
    {"&lt;", '<', 0},   {"&gt;", '>', 0},
};

// The result is a candidate only: the row's condition is not looked at here, so a caller must test
// it before replacing anything. The pointer leads into the static table and needs no release.
const SpecialCode *firstSpecialCode(std::string_view text) {
  for (const SpecialCode &row : kSpecialCodes) {
    if (startsWithIgnoringCase(text, row.code)) return &row;
  }
  return nullptr;
}

}  // namespace

// Works in one pass and does not look at its own output again, so "&amp;lt;" becomes "&lt;" and
// not "<". With flags 0 the string is left untouched, which lets callers pass their flags straight
// through.
void VKDecodeSpecialCharCodes(VKString *string, int32_t flags) {
  if (string == nullptr || flags == 0) return;
  // This is a view into the string's own bytes, so the string must not be changed before the loop
  // has ended. The result is therefore gathered in out and put back at the end.
  const std::string_view text(string->cString(), static_cast<size_t>(string->length()));
  std::string out;
  out.reserve(text.size());
  size_t position = 0;
  while (position < text.size()) {
    const std::string_view rest = text.substr(position);
    if (rest[0] == '^') {
      out.push_back('^');
      ++position;
      continue;
    }
    uint32_t code = 0;
    // The AID form is tried before the table, because the table also knows the escaped "<" it may
    // begin with and would decode just that, leaving the rest of the form as text.
    if (const size_t length = aidCode(rest, &code)) {
      appendUTF8(&out, code);
      position += length;
      continue;
    }
    const SpecialCode *row = firstSpecialCode(rest);
    bool applies = row != nullptr;
    // The row was found with case ignored, but this comparison is exact and covers the whole text:
    // "br" becomes a carriage return, while "Br" and "break" stay as they are.
    if (row != nullptr && row->condition == -1) applies = text == "br";
    // A conditional row needs its own bit. Flags 11 contain neither 0x20 nor 0x200, so "a-b" and
    // "%20" stay unchanged with them.
    if (row != nullptr && row->condition > 0) applies = (flags & row->condition) != 0;
    if (applies) {
      out.push_back(row->character);
      position += std::strlen(row->code);
    } else {
      // Copies a single byte and tries again at the next one, so a code can begin anywhere and
      // multi-byte characters are carried over byte by byte.
      out.push_back(rest[0]);
      ++position;
    }
  }
  string->clear();
  string->appendBytes(out.data(), static_cast<int64_t>(out.size()));
}

// Decodes bytes, not characters: "%c3%A9" gives the two bytes C3 A9, the UTF-8 form of one letter.
// The output is not decoded again, so "%2541" ends as "%41".
void VKPercentDecode(VKString *string) {
  if (string == nullptr) return;
  const std::string text(string->cString(), static_cast<size_t>(string->length()));
  std::string out;
  out.reserve(text.size());
  for (size_t position = 0; position < text.size(); ++position) {
    if (text[position] == '%' && position + 2 < text.size()) {
      if (hexValue(text[position + 1]) >= 0 && hexValue(text[position + 2]) >= 0) {
        out.push_back(static_cast<char>(VKHexPairToByte(text[position + 1], text[position + 2])));
        // Two steps here and one from the loop pass over the three characters of the code.
        position += 2;
        continue;
      }
    }
    out.push_back(text[position]);
  }
  string->clear();
  string->appendBytes(out.data(), static_cast<int64_t>(out.size()));
}

int32_t VKStockColorIDForEnumName(const VKDocumentDataRec *record, const char *name) {
  if (name == nullptr) return 0;
  std::string spaced;
  for (const char *c = name; *c != 0; ++c) {
    // The table names are written with blanks, so one is put before each capital letter but the
    // first: "BrickRed" is looked up as "Brick Red".
    if (c != name && *c >= 'A' && *c <= 'Z') spaced.push_back(' ');
    spaced.push_back(*c);
  }
  // Ids are counted from the document's own first stock colour when it has any, and from the
  // constant otherwise. Adding the table index relies on the stock colours having consecutive ids
  // in table order.
  int32_t first = kVKFirstStockColorID;
  if (record != nullptr && record->stockColors != nullptr && record->stockColors->count() > 0) {
    first = static_cast<VKStockColor *>(record->stockColors->objectAtIndex(0))->stockID;
  }
  for (int32_t index = 0; index < kVKStockColorCount; ++index) {
    if (spaced == VKStockColorTable[index].name) return first + index;
  }
  return 0;
}

namespace vkReader {

bool IDMLTokenReader::tokenIsTrue() const { return token_ == "true"; }

int32_t IDMLTokenReader::tokenAsInt() const { return parseInt(token_); }

double IDMLTokenReader::tokenAsDouble() const { return parseDouble(token_); }

// Writes at most max values and returns how many were written; the rest of out is left as it was.
// "1 2  3" gives 2, since the second blank in a row makes an empty piece.
int32_t IDMLTokenReader::tokenAsDoubles(double *out, int32_t max) const {
  if (out == nullptr) return 0;
  int32_t count = 0;
  size_t start = 0;
  while (count < max && start < token_.size()) {
    size_t end = token_.find(' ', start);
    if (end == std::string::npos) end = token_.size();
    if (end == start) break;  // an empty piece ends the list
    out[count++] = parseDouble(std::string_view(token_).substr(start, end - start));
    start = end + 1;
  }
  return count;
}

// Changes the token as well: it is cut at the first blank, so "1.5 -2" leaves "1.5" behind. A
// caller that needs the whole text must take it first. Without a blank both values are 0 and the
// token stays.
void IDMLTokenReader::tokenAsPoint(double out[2]) {
  const size_t space = token_.find(' ');
  if (space == std::string::npos) {
    out[0] = 0;
    out[1] = 0;
    return;
  }
  out[0] = parseDouble(std::string_view(token_).substr(0, space));
  out[1] = parseDouble(std::string_view(token_).substr(space + 1));
  token_.resize(space);
}

// Returns a new list that the caller releases, empty when the token holds no usable number. Zeros
// are dropped, and a character other than a digit or a blank ends the list: "3 0 12" gives 3 and
// 12, "3 -1 4" gives only 3.
VKData *IDMLTokenReader::tokenAsIntList() const {
  auto *list = new VKData(4, 0, 0, 64, false);
  size_t position = 0;
  while (position < token_.size()) {
    const char c = token_[position];
    if (c == ' ') {
      ++position;
      continue;
    }
    if (c < '0' || c > '9') break;
    int64_t value = 0;
    while (position < token_.size() && token_[position] >= '0' && token_[position] <= '9') {
      // Stops growing once the 32-bit maximum is reached, so the 64-bit value cannot overflow
      // however many digits follow. The remaining digits are still consumed, and the value is
      // clamped after the loop.
      if (value < std::numeric_limits<int32_t>::max())
        value = value * 10 + (token_[position] - '0');
      ++position;
    }
    if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
    if (value == 0) continue;
    auto *slot = static_cast<int32_t *>(list->appendElements(1, false));
    if (slot == nullptr) break;
    *slot = static_cast<int32_t>(value);
  }
  return list;
}

VKData *IDMLTokenReader::tokenAsIntListIfAny() const {
  return tokenText().empty() ? nullptr : tokenAsIntList();
}

// The internal mark goes first, then the prefix, then one "u", and hexadecimal digits are read up
// to the first other character. "Color/u8" with the prefix "Color/" gives 8; without it the "C" is
// read as a digit and gives 12. Beyond eight digits the low 32 bits remain.
int32_t IDMLTokenReader::tokenAsObjectID(const char *prefix) const {
  std::string_view text(token_);
  if (startsWithIgnoringCase(text, "$ID/")) text.remove_prefix(4);
  if (prefix != nullptr && *prefix != 0 && startsWithIgnoringCase(text, prefix))
    text.remove_prefix(std::strlen(prefix));
  if (text.empty() || text == "n") return 0;
  if (text[0] == 'u') text.remove_prefix(1);
  uint32_t value = 0;
  for (const char c : text) {
    const int digit = hexValue(c);
    if (digit < 0) break;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return static_cast<int32_t>(value);
}

namespace {

// "u" and hexadecimal digits, or the digits alone: the Self of an object
// tokenAsObjectID reads whole.
bool isObjectIDText(std::string_view text) {
  // Strips the same leading parts as tokenAsObjectID, so a text accepted here is one that the
  // converter reads to its end.
  if (startsWithIgnoringCase(text, "$ID/")) text.remove_prefix(4);
  if (!text.empty() && text[0] == 'u') text.remove_prefix(1);
  if (text.empty()) return false;
  for (const char c : text) {
    if (hexValue(c) < 0) return false;
  }
  return true;
}

}  // namespace

// An id taken from the package is marked as used so that ids handed out later do not collide with
// it. Any other Self gets one fresh id per distinct text, and the same text gives the same id
// again.
int32_t IDMLTokenReader::tokenAsStoryID() {
  if (isObjectIDText(token_) || token_ == "n") {
    const int32_t storyID = tokenAsObjectID(nullptr);
    VKMarkObjectIDUsed(document_->dataRec, storyID);
    return storyID;
  }
  // Such a story would otherwise get id 0 and lose its frames; the package
  // names it by its new id, so its text and threads are kept.
  auto [entry, added] = namedStoryIDs_.try_emplace(token_, 0);
  if (added) entry->second = VKNextObjectID(document_->dataRec);
  return entry->second;
}

// The named stories are asked first, because a Self such as "../u139" would be read as id 0 by the
// converter. This finds a name only after tokenAsStoryID has seen it, so stories must be read
// before the frames that name them.
int32_t IDMLTokenReader::tokenAsParentStoryID() const {
  const auto named = namedStoryIDs_.find(token_);
  return named != namedStoryIDs_.end() ? named->second : tokenAsObjectID(nullptr);
}

// Starts behind the attribute name and consumes the value with both quotes. The caller releases
// the list, which is never null and holds what was read before the data ended.
VKData *IDMLTokenReader::readObjectIDList() {
  readToken(kTokenName);  // "="
  skipWhitespace(true);
  nextChar();  // the opening quote
  auto *list = new VKData(4, 0, 0, 64, false);
  bool ended = false;
  while (!ended) {
    const uint8_t c = peekChar();
    if (c == 0) break;
    if (c == '"') {
      nextChar();
      break;
    }
    readToken(kTokenName);
    if (token_.empty()) break;
    uint32_t value = 0;
    for (const char t : token_) {
      // The closing quote may arrive as part of the last token, as in uff", so it has to be looked
      // for inside the token as well as in front of it.
      if (t == '"') {
        ended = true;
        break;
      }
      const int digit = hexValue(t);
      // Other characters are passed over here, whereas tokenAsObjectID stops at them. For "u1d"
      // the "u" is ignored and 0x1d = 29 remains.
      if (digit >= 0) value = value * 16 + static_cast<uint32_t>(digit);
    }
    int32_t id = static_cast<int32_t>(value);
    // An entry without a usable id, such as "n", gets a fresh one, so the list keeps one entry for
    // each token.
    if (id == 0) id = static_cast<int32_t>(VKNextObjectID(document_->dataRec));
    auto *slot = static_cast<int32_t *>(list->appendElements(1, false));
    if (slot == nullptr) break;
    *slot = id;
  }
  return list;
}

// Walks the names of the table until one is null or empty, comparing with case. The result 0
// stands for both an unknown name and the first value, so a caller cannot tell them apart.
int32_t IDMLTokenReader::tokenAsEnum(int32_t table) const {
  std::string_view text(token_);
  if (startsWithIgnoringCase(text, "$ID/")) text.remove_prefix(4);
  if (text.empty()) return 0;
  for (int32_t value = 0;; ++value) {
    const char *name = VKEnumValueName(table, value);
    if (name == nullptr || *name == 0) return 0;
    if (text == name) return value;
  }
}

// The internal mark may stand before the prefix or behind it, and in both places it is removed and
// kept as the tag. "CharacterStyle/$ID/[No character style]" gives "[No character style]" with the
// tag. A prefix that does not match leaves the text whole. The caller releases the string.
VKString *IDMLTokenReader::tokenAsStringWithFlags(const char *prefix, int32_t flags) const {
  std::string_view text(token_);
  bool hasID = startsWithIgnoringCase(text, "$ID/");
  if (hasID) text.remove_prefix(4);
  if (prefix != nullptr && *prefix != 0) {
    const std::string withSlash = std::string(prefix) + "/";
    if (startsWithIgnoringCase(text, withSlash)) text.remove_prefix(withSlash.size());
    if (!hasID && startsWithIgnoringCase(text, "$ID/")) {
      text.remove_prefix(4);
      hasID = true;
    }
  }
  auto *string = new VKString(text.data(), static_cast<int64_t>(text.size()));
  if (hasID) string->setTag(IDMLTokenReader::kInternalNameTag);
  if (flags != 0) VKDecodeSpecialCharCodes(string, flags);
  return string;
}

// Searches the schema from kind 1, comparing the token with the name in each element's first
// entry. It is a linear search with an exact match, and -1 means an unknown element.
int32_t IDMLTokenReader::tokenAsElementKind() const {
  const int32_t count = VKIDMLSchemaKindCount(VKIDMLSchemaTable);
  for (int32_t kind = 1; kind <= count; ++kind) {
    const VKIDMLSchemaEntry *entries = VKIDMLSchemaElement(kind);
    if (entries != nullptr && entries[0].index != -1 && token_ == entries[0].name) {
      return kind;
    }
  }
  return -1;
}

VKData *IDMLTokenReader::decodeBase64(const char *text, int64_t length) {
  // The encoded length is counted against the part's limit before anything is decoded. Passing the
  // limit fails the read and gives null, as does empty input.
  if (text == nullptr || length <= 0 || !takeCaptured(length)) return nullptr;
  VKData *data = VKBase64Decode(text, length);
  // An empty result is released and turned into null, so a caller needs just one test for having
  // no data.
  if (data != nullptr && data->length() == 0) VKReleaseAndNull(&data);
  return data;
}

// Stops at the first zero byte or when data cannot grow, keeping the units appended so far.
// Nothing already in data is replaced, so a text can be built from several strings.
void IDMLTokenReader::appendUTF16(const VKString *string, VKData *data) {
  if (string == nullptr || data == nullptr) return;
  const auto *bytes = reinterpret_cast<const uint8_t *>(string->cString());
  const size_t length = static_cast<size_t>(string->length());
  auto append = [data](uint32_t unit) {
    auto *slot = static_cast<char16_t *>(data->appendElements(1, false));
    if (slot == nullptr) return false;
    *slot = static_cast<char16_t>(unit);
    return true;
  };
  size_t position = 0;
  while (position < length && bytes[position] != 0) {
    const uint8_t lead = bytes[position];
    if (lead >= 0xC0) {
      const size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
      uint32_t code = lead & (lead >= 0xF0 ? 0x07 : lead >= 0xE0 ? 0x0F : 0x1F);
      size_t taken = 1;
      bool whole = true;
      for (; taken <= extra; ++taken) {
        // A missing or wrong continuation byte ends the sequence without being consumed, so the
        // next character is still read from its start. For E2 82 at the end of the string both
        // bytes are taken and give a single U+FFFD.
        if (position + taken >= length || (bytes[position + taken] & 0xC0) != 0x80) {
          whole = false;
          break;
        }
        code = (code << 6) | (bytes[position + taken] & 0x3F);
      }
      position += taken;
      // A sequence cut short, or one that is no character, becomes U+FFFD.
      if (!whole || code > 0x10FFFF) code = 0xFFFD;
      if (code > 0xFFFF) {
        // Characters above U+FFFF take two units. For U+1F600 the remainder is 0xF600, which gives
        // D83D and DE00.
        code -= 0x10000;
        if (!append(0xD800 | (code >> 10)) || !append(0xDC00 | (code & 0x3FF))) return;
      } else if (!append(code)) {
        return;
      }
      continue;
    }
    const std::string_view rest(reinterpret_cast<const char *>(bytes) + position,
                                length - position);
    const SpecialCode *row = firstSpecialCode(rest);
    // Decodes just the escapes of "<", ">" and "&" out of the whole table; another code such as
    // "&quot;" goes on byte by byte and stays as written.
    if (row != nullptr &&
        (row->character == '<' || row->character == '>' || row->character == '&') &&
        row->code[0] == '&') {
      if (!append(static_cast<uint8_t>(row->character))) return;
      position += std::strlen(row->code);
      continue;
    }
    if (!append(lead)) return;
    ++position;
  }
}

}  // namespace vkReader
