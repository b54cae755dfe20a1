/*
 * Turns a locale tag into a region code by comparing it with a list of prefixes, ignoring ASCII
 * case. Tags that are null, too short or unmatched get the current language type instead.
 */
#include "engine/model/defaults/VKLocaleRegion.h"

#include <cstring>

#include "engine/foundation/strings/VKLanguageType.h"
#include "engine/model/VKDocumentData.h"

namespace {

struct PrefixRegion {
  const char *prefix;
  int32_t regionCode;
};

// A mark, not a region: it tells the lookup to take the document's own locale region.
constexpr int32_t kDocumentLocaleRegion = -1000;

// Tested in this order; the first prefix the tag starts with decides.
constexpr PrefixRegion kPrefixes[] = {
    {"en-GB", 2},   {"en-CA", 82}, {"en-AU", 15},
    {"en", 0},      {"de-CH", 69}, {"de-DE", 70},
    {"de-AT", 92},  {"de", 3},     {"fr-CA", 11},
    {"fr", 1},      {"it", 4},     {"es", 8},
    {"nl-NL", 5},   {"nl", 26},    {"da", 9},
    {"no", 12},     {"nb-NO", 12}, {"nn-NO", 101},
    {"sv", 7},      {"bg", 72},    {"ca", 73},
    {"cs", 56},     {"el", 20},    {"et", 44},
    {"fi", 17},     {"hr", 68},    {"hu", 43},
    {"lt", 41},     {"lv", 45},    {"pl", 42},
    {"pt-BR", 71},  {"pt", 10},    {"ro", 39},
    {"ru", 49},     {"sk", 57},    {"sl", 66},
    {"tr", 24},     {"uk", 62},    {"ja", 14},
    {"zh-CHT", 53}, {"zh_TW", 53}, {"zh", 52},
    {"ko", 51},     {"he", 13},    {"ar", 16},
    {"fa", 48},     {"hi", 33},    {"kn", 33},
    {"ml", 33},     {"ta", 33},    {"te", 33},
    {"bn", 60},     {"gu", 94},    {"mr", 104},
    {"or", 96},     {"pa", 95},    {"x-none", kDocumentLocaleRegion},
};

char asciiLower(char character) {
  return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a')
                                              : character;
}

bool startsWithIgnoringCase(const char *text, const char *prefix) {
  for (; *prefix != 0; ++text, ++prefix) {
    // The end of the text is tested first, so a tag shorter than the prefix fails without being
    // read past its end.
    if (*text == 0 || asciiLower(*text) != asciiLower(*prefix)) return false;
  }
  return true;
}

}  // namespace

int32_t VKRegionCodeForLocaleTag(const VKDocumentDataRec *rec, const char *tag) {
  if (tag == nullptr || std::strlen(tag) <= 1) return VKLanguageType();
  // Longer prefixes must stand before the short ones they begin with: "de-LI" passes "de-CH",
  // "de-DE" and "de-AT" and gets 3 from "de".
  for (const PrefixRegion &entry : kPrefixes) {
    if (!startsWithIgnoringCase(tag, entry.prefix)) continue;
    if (entry.regionCode != kDocumentLocaleRegion) return entry.regionCode;
    return rec != nullptr ? rec->localeRegion : VKLanguageType();
  }
  return VKLanguageType();
}
