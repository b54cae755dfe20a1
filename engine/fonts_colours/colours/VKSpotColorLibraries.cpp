/*
 * Matches commercial spot-colour names, such as swatch names, against library colour lists and
 * fills a match with colour values, library identity and a storable key. A full name is routed by
 * prefix to one branch, which strips the prefix, picks library tags and calls VKSpotLibLookup, the
 * step that searches the lists. The branches share a NameLookup, and the closing step of
 * VKSpotColorLibraryName derives the key from the possibly rewritten name, using the strip length
 * and suffix left there. The reverse path rebuilds a full name from a library code and a key.
 * Lookups read the process-wide activeData, so its data has to be installed beforehand.
 */
#include "engine/fonts_colours/colours/VKSpotColorLibraries.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/foundation/strings/VKUnicode.h"
#include "engine/model/VKModelCodes.h"

namespace {

constexpr VKSpotColorLibraryData kBuiltInData = {VKSpotColorLibraries, VKTOYONamePairs};
// Never null: installing null puts the built-in table back, so lookups use it unchecked.
const VKSpotColorLibraryData *activeData = &kBuiltInData;

// The entries of the metallic coated book (kMetallicCoatedCreatorID) that carry CMYK values.
constexpr const char *kMetallicCMYKEntries[] = {"871",  "872",  "873",  "874",  "875",
                                                "876",  "877",  "8003", "8021", "8062",
                                                "8100", "8201", "8281", "8321"};

// Four bytes of the 32-byte colorKey field, which leaves 27 for the key itself besides the
// terminator.
constexpr std::string_view kKeyMarker = "NAM=";

// Copies text into a fixed field of the given size, cut between UTF-8
// characters so that it always ends within the field.
template <size_t Size>
void copyToField(char (&field)[Size], std::string_view text) {
  int64_t length = static_cast<int64_t>(text.size());
  if (length > static_cast<int64_t>(Size) - 1) {
    // A string_view need not end in a null byte, but the cutting function takes a C string, hence
    // the copy.
    const std::string copy(text);
    length = VKUTF8CutLength(copy.c_str(), Size - 1);
  }
  std::memcpy(field, text.data(), static_cast<size_t>(length));
  field[length] = 0;
}

// Replaces a kVKCStringBufferSize text buffer with the concatenation of the
// parts, capped like every C-string buffer.
void writeName(char *name, std::initializer_list<std::string_view> parts) {
  // Joining everything before name is written lets a part point into name itself.
  std::string joined;
  for (std::string_view part : parts) joined += part;
  VKStrCopyMax(name, joined.c_str());
}

// The text up to its first character that is not an ASCII digit.
std::string_view leadingDigits(const char *text) {
  // "123p" gives "123"; a text that starts with a letter gives an empty view.
  size_t length = 0;
  while (text[length] >= '0' && text[length] <= '9') ++length;
  return {text, length};
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t index = 0; index < a.size(); ++index) {
    if (VKToUpperASCII(a[index]) != VKToUpperASCII(b[index])) return false;
  }
  return true;
}

const VKSpotColorLibrary *libraryWithTag(uint32_t tag) {
  // The row with tag 0 ends the walk, so asking for tag 0 yields null like an unknown tag.
  for (const VKSpotColorLibrary *library = activeData->libraries; library->tag != 0; ++library) {
    if (library->tag == tag) return library;
  }
  return nullptr;
}

// Returns the first match in list order, so in digits-only mode "123p" takes the first entry whose
// number is 123, whatever follows the digits. Entries without leading digits are passed over,
// since their empty candidate cannot equal a non-empty number. An empty name finds nothing in
// either mode, because an empty entry name ends the list.
const VKSpotColorEntry *findEntry(const VKSpotColorEntry *list, const char *name, bool digitsOnly) {
  if (list == nullptr) return nullptr;
  const std::string_view wanted = digitsOnly ? leadingDigits(name) : std::string_view(name);
  // A name without leading digits has no number to match by.
  if (digitsOnly && wanted.empty()) return nullptr;
  for (const VKSpotColorEntry *entry = list; entry->name != nullptr && entry->name[0] != 0;
       ++entry) {
    const std::string_view candidate =
        digitsOnly ? leadingDigits(entry->name) : std::string_view(entry->name);
    if (equalIgnoringCase(wanted, candidate)) return entry;
  }
  return nullptr;
}

bool isMetallicCMYKEntry(const char *name) {
  for (const char *listed : kMetallicCMYKEntries) {
    if (std::strcmp(name, listed) == 0) return true;
  }
  return false;
}

// Splits a name after a prefix of prefixLength bytes into the rest and the
// last word (from the last blank, blank included). The rest excludes the last
// word when cutSuffix is set.
struct NameParts {
  std::string rest;
  std::string suffix;
};

NameParts splitName(const char *name, size_t prefixLength, bool cutSuffix) {
  const std::string_view text(name);
  NameParts parts;
  char lastWord[kVKCStringBufferSize] = {};
  VKLastWord(name, lastWord);
  parts.suffix = lastWord;
  size_t restEnd = text.size();
  if (cutSuffix && !parts.suffix.empty()) restEnd = text.size() - parts.suffix.size();
  // "PANTONE 185 C" with prefix 8 and the suffix cut: 13 bytes less " C" end the rest at 11,
  // giving "185". For "PANTONE Red" the last word " Red" includes the prefix's own blank, so the
  // end falls at 7, before the prefix ends, and the rest stays empty.
  if (restEnd > prefixLength) parts.rest = text.substr(prefixLength, restEnd - prefixLength);
  return parts;
}

// A lookup on a rest held in a std::string: digits-only matches rewrite it.
bool lookup(uint32_t tag, std::string *rest, int32_t variant, VKSpotColorMatch *match,
            bool digitsOnly) {
  // The lookup may write a full entry name back, so it gets a buffer of the full size. A failed
  // lookup returns before rest is assigned, so callers can retry with the same text.
  char buffer[kVKCStringBufferSize];
  VKStrCopyMax(buffer, rest->c_str());
  if (VKSpotLibLookup(tag, buffer, variant, match, digitsOnly) == 0) return false;
  *rest = buffer;
  return true;
}

bool lookupExactThenDigits(uint32_t tag, std::string *rest, int32_t variant,
                           VKSpotColorMatch *match) {
  // The exact pass covers both variants' lists before digits are tried, so a full-name match in
  // either list beats a match by number.
  return lookup(tag, rest, variant, match, false) || lookup(tag, rest, variant, match, true);
}

// The code of a four-character text.
uint32_t tagCode(const char *text) {
  uint32_t code = 0;
  // Takes exactly four bytes in memory order, so text must hold at least four characters. Letter
  // case counts: PNMO and PNMo are different tags.
  std::memcpy(&code, text, sizeof code);
  return code;
}

// Exact lookups in the libraries of the tags, in order, until one matches.
bool lookupFirstOf(std::initializer_list<const char *> tags, std::string *rest, int32_t variant,
                   VKSpotColorMatch *match) {
  for (const char *tag : tags) {
    if (lookup(tagCode(tag), rest, variant, match, false)) return true;
  }
  return false;
}

// State shared by the steps of VKSpotColorLibraryName.
struct NameLookup {
  // The caller's buffer; some branches rewrite it in place, and the key is cut from it afterwards.
  char *name = nullptr;
  int32_t variant = 0;
  VKSpotColorMatch *match = nullptr;
  // Bytes to drop from the front of the final name to get the key. It must fit the prefix name has
  // after rewriting; 0 leaves colorKey as the branch left it.
  size_t stripLength = 0;
  // Last word to drop from the end of the key; only the PANTONE branch sets it.
  std::string suffix;
  bool found = false;
};

bool allows(int32_t filter, int32_t kind) { return filter == kVKSpotLibraryAny || filter == kind; }

// Handles names starting with "PANTONE ", which the caller has checked. The name is not rewritten,
// and stripLength is set on every path, so a key is produced even when no book holds the colour.
void lookupPantone(NameLookup *state) {
  const char *name = state->name;
  std::string *suffix = &state->suffix;
  // Besides returning the rest, this stores the last word in the shared suffix, so it has to run
  // before the suffix is compared.
  auto partsAfter = [&](size_t prefixLength) {
    NameParts parts = splitName(name, prefixLength, true);
    *suffix = parts.suffix;
    return parts.rest;
  };
  const int32_t variant = state->variant;
  VKSpotColorMatch *match = state->match;

  if (VKHasPrefixIgnoringCase(name, "PANTONE S ")) {
    std::string rest = partsAfter(10);
    state->found = lookup(VKFourCharCode("PNPR"), &rest, variant, match, false);
    state->stripLength = 10;
    // The last word is left out of the lookup but stays in the key: "PANTONE S 97-1 C" is looked
    // up as "97-1" and its key is "NAM=97-1 C".
    suffix->clear();
    return;
  }
  if (VKHasPrefixIgnoringCase(name, "PANTONE DS ")) {
    std::string rest = partsAfter(11);
    bool found = false;
    if (equalIgnoringCase(*suffix, " U") || equalIgnoringCase(*suffix, " CVU")) {
      found = lookup(VKFourCharCode("PnPU"), &rest, variant, match, false);
    }
    // Runs even after a PnPU match, and a match here overwrites that one. If it fails, the PnPU
    // result stands, because a failed lookup does not touch match.
    if (lookup(VKFourCharCode("PNPR"), &rest, variant, match, false)) found = true;
    state->found = found;
    state->stripLength = 11;
    return;
  }
  if (VKHasPrefixIgnoringCase(name, "PANTONE DE ")) {
    std::string rest = partsAfter(11);
    state->found = lookup(VKFourCharCode("PNPE"), &rest, variant, match, false);
    state->stripLength = 11;
    return;
  }

  // The longer prefixes must be tested before this point; otherwise their "S ", "DS " or "DE "
  // would become part of the colour name.
  std::string rest = partsAfter(8);
  state->stripLength = 8;
  auto suffixIs = [&](std::initializer_list<const char *> choices) {
    for (const char *choice : choices) {
      if (equalIgnoringCase(*suffix, choice)) return true;
    }
    return false;
  };
  // The suffix selects the group of books and the order of tags sets their priority, since the
  // first match ends the search. A suffix in none of the groups leaves found false.
  if (suffixIs({" U", " CVU"})) {
    state->found = lookupFirstOf({"PPNU", "PNAU", "PNGU", "PPSU", "PNUN", "PnPU", "PNHU", "PPCU",
                                  "PNSU", "PNMZ", "PNMO", "PNMQ", "PNMH"},
                                 &rest, variant, match);
  } else if (suffixIs({" C", " CV", " CVC", " XGC"})) {
    state->found = lookupFirstOf(
        {"PPNC", "PNAC", "PNGO", "PPPC", "PNMC", "PNPR", "PPSC", "PNCO", "PNPE", "PNHC",
         "PPCC", "PNSC", "PNMZ", "PNMo", "PNMq", "PNMh", "PNFD", "PNNO", "PNEC", "PNPO"},
        &rest, variant, match);
  } else if (suffixIs({" M"})) {
    state->found = lookupFirstOf({"PNMT"}, &rest, variant, match);
  } else if (suffixIs({" PC", " CVP"})) {
    state->found = lookupFirstOf({"PNPS"}, &rest, variant, match);
  } else if (suffixIs({" EC"})) {
    state->found = lookupFirstOf({"PNCE"}, &rest, variant, match);
  } else if (suffixIs({" CP"})) {
    state->found = lookupFirstOf({"PPBC", "PNBC"}, &rest, variant, match);
  } else if (suffixIs({" UP"})) {
    state->found = lookupFirstOf({"PPBU", "PNCU"}, &rest, variant, match);
  } else if (suffixIs({" HC"})) {
    state->found = lookupFirstOf({"PNHS"}, &rest, variant, match);
  }
}

// The name and canonical name become text.
void rewriteName(NameLookup *state, const std::string &text) {
  writeName(state->name, {text});
  // Copied from the buffer just written, so canonicalName carries the same capping. This has to
  // follow the lookup, which clears canonicalName on a match.
  copyToField(state->match->canonicalName, state->name);
}

// "TOYO CF " and "CF ": the colour-finder book, named "CF ..." in variant 1
// and "TOYO CF ..." in variant 2.
void lookupColorFinder(NameLookup *state, size_t prefixLength) {
  std::string rest = splitName(state->name, prefixLength, false).rest;
  if (!lookupExactThenDigits(VKFourCharCode("TOYF"), &rest, state->variant, state->match)) return;
  const std::string prefix = state->variant == 1 ? "CF " : "TOYO CF ";
  rewriteName(state, prefix + rest);
  // The prefix can change in the rewrite, so its new length counts: "CF 8001" in variant 2 becomes
  // "TOYO CF 8001", and stripping 8 bytes leaves "8001" for the key.
  state->stripLength = prefix.size();
  state->found = true;
}

int32_t mappedVariant(std::string *rest, const VKNamePair *pairs, int32_t variant) {
  char buffer[kVKCStringBufferSize];
  VKStrCopyMax(buffer, rest->c_str());
  const int answer = VKMapNamePair(buffer, pairs, variant);
  *rest = buffer;
  // A nonzero answer replaces the requested variant for the lookup that follows; zero keeps it.
  // Either way rest takes what the buffer holds after the mapping.
  return answer != 0 ? answer : variant;
}

// The first prefix that applies decides; a prefix the filter excludes is
// passed over.
void lookupOtherLibraries(NameLookup *state, int32_t filter) {
  const char *name = state->name;
  VKSpotColorMatch *match = state->match;
  const int32_t variant = state->variant;
  auto has = [&](const char *prefix, int32_t kind) {
    return allows(filter, kind) && VKHasPrefixIgnoringCase(name, prefix);
  };

  // Must come before "TOYO ", which would also accept these names and search the TOYC library with
  // "CF " still in the rest.
  if (has("TOYO CF ", kVKSpotLibraryTOYO)) {
    lookupColorFinder(state, 8);
  } else if (has("TOYO ", kVKSpotLibraryTOYO)) {
    std::string rest = splitName(name, 5, false).rest;
    const int32_t toyoVariant = mappedVariant(&rest, activeData->toyoNamePairs, variant);
    if (lookupExactThenDigits(VKFourCharCode("TOYC"), &rest, toyoVariant, match)) {
      rewriteName(state, "TOYO " + rest);
      state->stripLength = 5;
      state->found = true;
    }
  } else if (has("CF ", kVKSpotLibraryTOYO)) {
    lookupColorFinder(state, 3);
  } else if (has("DIC ", kVKSpotLibraryDIC)) {
    std::string rest = splitName(name, 4, false).rest;
    const int32_t dicVariant = mappedVariant(&rest, VKDICNameAliases, variant);
    // Variant 1 names end their number in s, variant 2 names in p.
    const char from = dicVariant == 1 ? 'p' : 's';
    // Only the first such letter is changed: for variant 1, "2001p" becomes "2001s". Variants
    // above 2 keep the text as it is.
    const size_t letter = rest.find(from);
    if (dicVariant <= 2 && letter != std::string::npos) rest[letter] = dicVariant == 1 ? 's' : 'p';
    if (lookupExactThenDigits(VKFourCharCode("DICC"), &rest, dicVariant, match)) {
      // Only name is rewritten here; canonicalName stays empty, as the lookup left it.
      writeName(state->name, {"DIC ", rest});
      state->stripLength = 4;
      state->found = true;
    }
  } else if (has("TRUMATCH ", kVKSpotLibraryTrumatch)) {
    std::string rest = splitName(name, 9, false).rest;
    // Exact match only, and name keeps its spelling. The strip length is set regardless of the
    // result, so a key is written for an unlisted colour too.
    state->found = lookup(VKFourCharCode("TRUM"), &rest, variant, match, false);
    state->stripLength = 9;
  } else if (has("FOCOLTONE ", kVKSpotLibraryFocoltone)) {
    std::string rest = splitName(name, 10, false).rest;
    state->found = lookup(VKFourCharCode("FOCL"), &rest, variant, match, false);
    state->stripLength = 10;
  } else if (has("FCS ", kVKSpotLibraryFocoltone)) {
    std::string rest = splitName(name, 4, false).rest;
    if (lookup(VKFourCharCode("FOCL"), &rest, variant, match, false)) {
      writeName(state->name, {"FOCOLTONE ", rest});
      state->found = true;
    }
    state->stripLength = 10;
  } else if (has("Munsell ", kVKSpotLibraryMunsell)) {
    // No list is searched. found stays false, so the caller gets 0 although these two fields of
    // match are set.
    match->spaceTag = VKFourCharCode("QCMK");
    match->creatorID = static_cast<int32_t>(VKFourCharCode("MUNS"));
  } else if (has("ANPA ", kVKSpotLibraryANPA)) {
    NameParts parts = splitName(name, 5, false);
    // The first split only shows whether the name ends in " AdPro"; if so, a second one removes it
    // from the rest. The rewritten name carries the word in both cases: "ANPA 710" becomes "ANPA
    // 710 AdPro".
    if (equalIgnoringCase(parts.suffix, " AdPro")) parts = splitName(name, 5, true);
    if (lookup(VKFourCharCode("ANPA"), &parts.rest, variant, match, false)) {
      rewriteName(state, "ANPA " + parts.rest + " AdPro");
      state->found = true;
    }
  } else if (VKHasPrefixIgnoringCase(name, "HKS ")) {
    // This prefix has no filter kind, so it is tried under every filter. The book comes from the
    // last word: "HKS 43 K" looks up "43" in HKSK, and a name without one of the four letters is
    // not looked up.
    NameParts parts = splitName(name, 4, true);
    const char *tag = nullptr;
    for (const char *book : {"HKSE", "HKSK", "HKSN", "HKSZ"}) {
      const char bookSuffix[] = {' ', book[3], 0};
      if (equalIgnoringCase(parts.suffix, bookSuffix)) tag = book;
    }
    if (tag != nullptr && lookupFirstOf({tag}, &parts.rest, variant, match)) {
      rewriteName(state, "HKS " + parts.rest + parts.suffix);
      state->found = true;
    }
  } else if (has("Web Safe ", kVKSpotLibraryWebColors)) {
    std::string rest = splitName(name, 9, false).rest;
    if (lookup(VKFourCharCode("QWS1"), &rest, variant, match, false)) {
      // The key is written here, and stripLength stays 0 so that the closing step does not replace
      // it.
      copyToField(match->colorKey, std::string(kKeyMarker) + rest);
      state->found = true;
    }
  } else if (allows(filter, kVKSpotLibraryWebColors)) {
    // Names without a recognised prefix are tried whole as web colour names, and the whole name
    // then serves as the key.
    std::string whole = name;
    if (lookup(VKFourCharCode("QWN1"), &whole, variant, match, false)) {
      copyToField(match->colorKey, std::string(kKeyMarker) + whole);
      state->found = true;
    }
  }
}

}  // namespace

void VKInstallSpotColorLibraryData(const VKSpotColorLibraryData *data) {
  activeData = data != nullptr ? data : &kBuiltInData;
}

int32_t VKSpotLibLookup(uint32_t tag, char *name, int32_t variant, VKSpotColorMatch *match,
                        bool digitsOnly) {
  if (variant == 0) return 0;
  const VKSpotColorLibrary *library = libraryWithTag(tag);
  if (library == nullptr) return 0;

  const VKSpotColorEntry *entry = nullptr;
  // Any variant other than 0 and 1 is treated as variant 2, both for the list searched first and
  // for the identity fields below.
  int32_t listVariant = variant == 1 ? 1 : 2;
  for (int pass = 0; pass < 2 && entry == nullptr; ++pass) {
    if (pass == 1) listVariant = listVariant == 1 ? 2 : 1;
    const VKSpotColorEntry *list =
        listVariant == 1 ? library->variant1Colors : library->variant2Colors;
    entry = findEntry(list, name, digitsOnly);
  }
  if (entry == nullptr) return 0;

  if (digitsOnly) VKStrCopyMax(name, entry->name);
  // Match is first written here, after an entry is found. Callers that try several libraries in
  // turn depend on failures leaving it unchanged.
  match->canonicalName[0] = 0;
  match->variantFound = listVariant;
  // Identity follows the requested variant even when the colour came from the other variant's
  // list; variantFound records which list that was.
  if (variant == 1) {
    match->creatorID = library->variant1CreatorID;
    match->spaceTag = library->variant1Space;
    match->libraryVersion = library->variant1Version;
  } else {
    match->creatorID = static_cast<int32_t>(library->variant2Code);
    match->spaceTag = library->variant2Space;
    match->libraryVersion = library->variant2Version;
  }
  copyToField(match->shortCode, entry->shortCode != nullptr ? entry->shortCode : "");
  match->libraryNumber = library->libraryNumber;
  for (int index = 0; index < 4; ++index) match->values[index] = entry->values[index];
  // These entries override the space tag of their library: in that book "8021" is reported as CMYK
  // whatever the row says.
  if (match->creatorID == kMetallicCoatedCreatorID && isMetallicCMYKEntry(entry->name)) {
    match->spaceTag = VKFourCharCode("CMYK");
  }
  return 1;
}

int32_t VKSpotColorLibraryName(char *name, int32_t variant, VKSpotColorMatch *match,
                               int32_t filter) {
  *match = VKSpotColorMatch{};
  NameLookup state;
  state.name = name;
  state.variant = variant;
  state.match = match;
  // A PANTONE name under a filter for another kind goes to the other branch, where it can still be
  // tried as a web colour name.
  if (allows(filter, kVKSpotLibraryPantone) && VKHasPrefixIgnoringCase(name, "PANTONE ")) {
    lookupPantone(&state);
  } else {
    lookupOtherLibraries(&state, filter);
  }

  if (state.stripLength > 0) {
    const std::string_view text(name);
    std::string key(kKeyMarker);
    // substr throws when the start lies beyond the end, so a name no longer than the strip length
    // leaves just the marker.
    if (state.stripLength < text.size()) key += text.substr(state.stripLength);
    // The key never loses its marker to a suffix longer than the colour part.
    const size_t cut = std::min(state.suffix.size(), key.size() - kKeyMarker.size());
    // "PANTONE 185 C" gives "NAM=185 C", and cutting the 2 bytes of " C" leaves "NAM=185". For
    // "PANTONE Red" the 4-byte suffix is limited to the 3 bytes after the marker, leaving "NAM=".
    key.resize(key.size() - cut);
    copyToField(match->colorKey, key);
  }
  return state.found ? 1 : 0;
}

bool VKSpotColorNameFromLibraryKey(uint32_t libraryCode, const char *colorKey, char *name) {
  // The length check keeps the skip over the marker below inside the string; the marker's own
  // characters are not compared.
  if (colorKey == nullptr || std::strlen(colorKey) < kKeyMarker.size()) return false;
  for (const VKSpotLibraryPrefix *row = VKSpotLibraryPrefixes; row->code != 0; ++row) {
    if (row->code != libraryCode) continue;
    // With a row of prefix "PANTONE " and suffix " C", the key "NAM=185" gives "PANTONE 185 C".
    // The first row with the code decides.
    writeName(name, {row->prefix, colorKey + kKeyMarker.size(), row->suffix});
    return true;
  }
  return false;
}
