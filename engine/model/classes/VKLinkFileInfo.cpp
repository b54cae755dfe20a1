/*
 * Works out a linked file's size in bytes from its record: the stored number wins, and only when
 * it is 0 is the text form parsed. Text that does not parse as a whole gives 0, the same answer as
 * an unknown size.
 */
#include "engine/model/classes/VKLinkFileInfo.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// The number of the digits from text up to end (base 16 or 10); false
// unless there is at least one digit and nothing else.
bool readNumber(const char *text, const char *end, int base, uint64_t *value) {
  if (text == end) return false;
  for (const char *digit = text; digit != end; ++digit) {
    const auto character = static_cast<unsigned char>(*digit);
    // strtoull alone would also take leading spaces, a sign or a "0x" prefix, so each character is
    // checked first.
    if (base == 16 ? !std::isxdigit(character) : !std::isdigit(character)) return false;
  }
  char *stop = nullptr;
  *value = std::strtoull(text, &stop, base);
  return stop == end;
}

}  // namespace

uint64_t VKLinkFileSize(const VKLinkFileInfoRec &record) {
  if (record.resourceSize != 0) return record.resourceSize;
  const VKString *text = record.LinkResourceSize.get();
  if (text == nullptr || text->length() == 0) return 0;
  const char *value = text->cString();
  const char *end = value + std::strlen(value);
  uint64_t size = 0;
  if (const char *tilde = std::strchr(value, '~')) {
    uint64_t upper = 0;
    uint64_t lower = 0;
    if (!readNumber(value, tilde, 16, &upper) || !readNumber(tilde + 1, end, 16, &lower) ||
        upper > 0xFFFFFFFFu || lower > 0xFFFFFFFFu)
      return 0;
    // For example, "1~10" gives 1 << 32 | 0x10, which is 4294967312.
    return upper << 32 | lower;
  }
  return readNumber(value, end, 10, &size) ? size : 0;
}
