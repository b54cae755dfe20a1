#include "platform/text/Hyphenation.h"

#include <hyphen.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "platform/OnDemandLibrary.h"

namespace ardix::platform {
namespace {

// Words shorter than this stay whole; at least this many letters stay on
// either side of a break.
constexpr size_t kShortestWord = 5;
constexpr int kLettersAtEnds = 2;
// Longer words are left whole (libhyphen's own limit on a word).
constexpr size_t kLongestWord = 100;
constexpr const char *kPatterns = "/usr/share/hyphen/hyph_en_US.dic";

struct Library {
  HyphenDict *(*load)(const char *) = nullptr;
  void (*release)(HyphenDict *) = nullptr;
  int (*hyphenate)(HyphenDict *, const char *, int, char *, char *, char ***, int **, int **, int,
                   int, int, int) = nullptr;
  HyphenDict *patterns = nullptr;
};

// The library and its patterns, loaded once; null when either is missing.
// The patterns stay loaded for the program's life.
Library *library() {
  static OnDemandLibrary handle(ARDIX_HYPHEN_LIBRARY);
  static Library *loaded = []() -> Library * {
    static Library functions;
    if (!handle.open() || !handle.bind(functions.load, "hnj_hyphen_load") ||
        !handle.bind(functions.release, "hnj_hyphen_free") ||
        !handle.bind(functions.hyphenate, "hnj_hyphen_hyphenate3"))
      return nullptr;
    functions.patterns = functions.load(kPatterns);
    return functions.patterns != nullptr ? &functions : nullptr;
  }();
  return loaded;
}

// Only one thread at a time walks the patterns' states.
std::mutex hyphenating;

}  // namespace

std::vector<size_t> HyphenationPoints(std::u16string_view word) {
  std::vector<size_t> points;
  // The word in lower case as UTF-8, with the UTF-16 offset after each
  // byte's character (0 for bytes inside a character).
  std::string bytes;
  std::vector<size_t> endOfByte;
  size_t letters = 0;
  for (size_t index = 0; index < word.size();) {
    UChar32 character = 0;
    U16_NEXT(word.data(), index, word.size(), character);
    if (!u_isalpha(character)) return points;
    ++letters;
    character = u_tolower(character);
    char encoded[4];
    int32_t length = 0;
    UBool failed = false;
    U8_APPEND(reinterpret_cast<uint8_t *>(encoded), length, 4, character, failed);
    if (failed) return points;
    bytes.append(encoded, static_cast<size_t>(length));
    endOfByte.resize(bytes.size(), 0);
    endOfByte.back() = index;
  }
  if (letters < kShortestWord || letters > kLongestWord) return points;
  Library *hyphen = library();
  if (hyphen == nullptr) return points;
  std::string marks(bytes.size() + 5, '\0');
  char **replacements = nullptr;
  int *positions = nullptr;
  int *cuts = nullptr;
  {
    std::lock_guard guard(hyphenating);
    if (hyphen->hyphenate(hyphen->patterns, bytes.data(), static_cast<int>(bytes.size()),
                          marks.data(), nullptr, &replacements, &positions, &cuts, kLettersAtEnds,
                          kLettersAtEnds, kLettersAtEnds, kLettersAtEnds) != 0)
      return points;
  }
  // Breaks that replace letters (the patterns of a few languages) are left
  // out; the English patterns have none.
  if (replacements != nullptr) {
    for (size_t index = 0; index < bytes.size(); ++index) std::free(replacements[index]);
    std::free(replacements);
    std::free(positions);
    std::free(cuts);
    return points;
  }
  for (size_t index = 0; index + 1 < bytes.size(); ++index) {
    if ((marks[index] & 1) != 0 && endOfByte[index] != 0) points.push_back(endOfByte[index]);
  }
  return points;
}

}  // namespace ardix::platform
