/*
 * Turns a document's stories into export text and puts finished bytes on disk under a free name.
 * DSCollectStoryTexts gets each story's cleaned text from VKStoryTextForExport, files it under a
 * key of page, rectangle and counter, then sorts the keys by number and groups the texts by page.
 * DSJoinStoryTexts strings the groups together, and DSStoryFileBytes hands the joined text to the
 * encoding of the conversion type. DSWriteNewFile stands apart from this path: it takes finished
 * bytes, writes them to a scratch file in the target folder and renames that.
 */
#include "bridge/conversion/DSStoryText.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <utility>

#include "bridge/conversion/outputs/DSStoryEncodings.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKMacRoman.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySupport.h"
#include "platform/FileSystem.h"
#include "views/display/VKDisplayText.h"

using ardix::platform::AttributedString;
using ardix::platform::TextAttributes;
using ardix::platform::TextRange;

namespace {

// Rebuilds the text run by run; change gives the replacement of each code
// unit (an empty text removes it). The attributes of a unit stay with what
// replaces it.
template <typename Change>
std::shared_ptr<AttributedString> rewriteText(const AttributedString &text, Change change) {
  // The source is left alone and a new text is built. Each run is appended with its own
  // attributes, so a change of length needs no range arithmetic: a run of five units that loses
  // one is appended as four.
  auto result = std::make_shared<AttributedString>();
  text.enumerateRuns(
      TextRange{0, text.length()}, [&](const TextAttributes &attributes, TextRange range) {
        std::u16string units;
        units.reserve(range.length);
        for (size_t index = range.location; index < range.location + range.length; ++index)
          change(text.string()[index], &units);
        if (!units.empty()) result->append(AttributedString(std::move(units), attributes));
      });
  return result;
}

void cleanUnit(char16_t unit, std::u16string *out) {
  if (unit == 7 || unit == 8) {
    out->push_back(u'\t');
  } else if (unit == 9 || unit == 10 || unit == 13) {
    out->push_back(unit);
  } else if (unit == 11 || unit == 12) {
    out->push_back(u'\r');
  } else if (unit < 0x20) {
    // dropped
  } else if (unit == 0xFEFF) {
    // dropped
  } else if (unit == 0xFFFD) {
    out->push_back(u'?');
  } else if (unit == 0xEF16 || unit == 0xEF17) {
    // Both codes lie inside the private-use range dropped below, so this test has to come before
    // it or the line breaks would vanish.
    out->push_back(u'\r');
  } else if (unit >= 0xE000 && unit <= 0xF8FE) {
    // dropped
  } else {
    // Surrogates (0xD800 to 0xDFFF) lie below the private-use range, so both halves of U+1F600 end
    // up here and the pair stays whole. 0xF8FF is kept as well, since Mac OS Roman has a code for
    // it.
    out->push_back(unit);
  }
}

// Both ends belong to the range: the row 0x2010 to 0x2012 also turns U+2011 into a hyphen. The
// replacement is the output code itself and is not mapped again.
struct Substitute {
  char16_t first;
  char16_t last;
  int replacement;  // -1 removes the character
};

// Look-alikes of characters that Mac OS Roman lacks, by ranges of
// characters; looked at only after the code page itself.
constexpr Substitute kMacRomanSubstitutes[] = {
    {0x202A, 0x202E, -1},   {0x203F, 0x2040, -1},   {0x2050, 0x2050, -1},   {0x2054, 0x2054, -1},
    {0x2060, 0x2062, -1},   {0x2064, 0x206F, -1},   {0x2028, 0x2029, 13},   {0x2063, 0x2063, 13},
    {0x2000, 0x200F, ' '},  {0x202F, 0x202F, ' '},  {0x205F, 0x205F, ' '},  {0x2010, 0x2012, '-'},
    {0x2015, 0x2015, '-'},  {0x203E, 0x203E, '-'},  {0x2043, 0x2043, '-'},  {0x2212, 0x2212, '-'},
    {0xFF0D, 0xFF0D, '-'},  {0x02B9, 0x02B9, '\''}, {0x02BC, 0x02BC, '\''}, {0x02C8, 0x02C8, '\''},
    {0x0301, 0x0301, '\''}, {0x201B, 0x201B, '\''}, {0x02BA, 0x02BA, '"'},  {0x030B, 0x030B, '"'},
    {0x030E, 0x030E, '"'},  {0x201F, 0x201F, '"'},  {0x2033, 0x2034, '"'},  {0x2036, 0x2037, '"'},
    {0x2057, 0x2057, '"'},  {0x3003, 0x3003, '"'},  {0x301D, 0x301E, '"'},  {0x02CB, 0x02CB, '`'},
    {0x0300, 0x0300, '`'},  {0x2035, 0x2035, '`'},  {0x02C4, 0x02C4, '^'},  {0x0302, 0x0302, '^'},
    {0x2038, 0x2038, '^'},  {0x2303, 0x2303, '^'},  {0x0303, 0x0303, '~'},  {0x2053, 0x2053, '~'},
    {0x223C, 0x223C, '~'},  {0x301C, 0x301C, '~'},  {0x02CD, 0x02CD, '_'},  {0x0331, 0x0332, '_'},
    {0x2017, 0x2017, '_'},  {0x01C0, 0x01C0, '|'},  {0x05C0, 0x05C0, '|'},  {0x2016, 0x2016, '|'},
    {0x2223, 0x2223, '|'},  {0x2758, 0x2758, '|'},  {0x01C3, 0x01C3, '!'},  {0x203C, 0x203C, '!'},
    {0x2762, 0x2762, '!'},  {0x203D, 0x203D, '?'},  {0x2047, 0x2049, '?'},  {0x0338, 0x0338, '/'},
    {0x2041, 0x2041, '/'},  {0x2215, 0x2215, '/'},  {0x20E5, 0x20E5, '\\'}, {0x2216, 0x2216, '\\'},
    {0x0589, 0x0589, ':'},  {0x05C3, 0x05C3, ':'},  {0x205A, 0x205A, ':'},  {0x205D, 0x205E, ':'},
    {0x2236, 0x2236, ':'},  {0x2024, 0x2025, '.'},  {0x066A, 0x066A, '%'},  {0x2052, 0x2052, '%'},
    {0x066D, 0x066D, '*'},  {0x203B, 0x203B, '*'},  {0x204E, 0x204E, '*'},  {0x2051, 0x2051, '*'},
    {0x2055, 0x2056, '*'},  {0x2058, 0x2059, '*'},  {0x205B, 0x205C, '*'},  {0x2217, 0x2217, '*'},
    {0x2731, 0x2731, '*'},  {0x266F, 0x266F, '#'},  {0x2329, 0x2329, '<'},  {0x27E8, 0x27E8, '<'},
    {0x3008, 0x3008, '<'},  {0x232A, 0x232A, '>'},  {0x27E9, 0x27E9, '>'},  {0x3009, 0x3009, '>'},
    {0x2045, 0x2045, '['},  {0x27E6, 0x27E6, '['},  {0x2046, 0x2046, ']'},  {0x301B, 0x301B, ']'},
    {0x2983, 0x2983, '{'},  {0x2984, 0x2984, '}'},  {0x2023, 0x2023, 0x95}, {0x2031, 0x2031, 0x89},
    {0x2032, 0x2032, 0xB4}, {0x204A, 0x204A, 0xAC}, {0x204B, 0x204B, 0xB6}, {0x2266, 0x2266, 0xB2},
    {0x2267, 0x2267, 0xB3},
};

void macRomanUnit(char16_t unit, std::u16string *out) {
  if (unit < 0x80) {
    out->push_back(unit);
    return;
  }
  // The position in the table gives the code: ö is found at index 26 and becomes 0x80 + 26 = 0x9A.
  for (int index = 0; index < 128; ++index) {
    if (kVKMacRomanUpperHalf[index] == unit) {
      out->push_back(static_cast<char16_t>(0x80 + index));
      return;
    }
  }
  for (const Substitute &substitute : kMacRomanSubstitutes) {
    if (unit >= substitute.first && unit <= substitute.last) {
      // With -1 nothing is appended, but the return below still ends the search, so the character
      // is removed and does not reach the question mark at the end.
      if (substitute.replacement >= 0)
        out->push_back(static_cast<char16_t>(substitute.replacement));
      return;
    }
  }
  // The halves of a surrogate pair arrive one by one and both fall through to here, so one
  // character above U+FFFF becomes two question marks.
  out->push_back(u'?');
}

// The slot of the item that shows the story: its path slot when the story
// runs on its path, else its own.
const VKTextLinkRec *chosenSlot(const VKPageItem *item, const VKStoryRec *story) {
  // Stories are matched by the address of their record. The item's own slot is returned without
  // such a test, and the item must not be null, which the callers check first.
  if (item->record.secondTextLink.read().story == story) return &item->record.secondTextLink.read();
  return &item->record.storyLink.read();
}

// Null is not the same as an empty text: null lets VKStoryTextForExport go on to its next source,
// while an empty text is taken as the answer.
std::shared_ptr<AttributedString> slotText(const VKTextLinkRec *slot) {
  if (slot == nullptr || slot->story == nullptr) return nullptr;
  return VKSlotDisplayText(slot);
}

VKTextChain *chainFor(const VKStoryRec *story, int32_t id) {
  if (!story->frameChain) return nullptr;
  return dynamic_cast<VKTextChain *>(story->frameChain->objectForKey(id));
}

// Splits a position key into its six fields; false when it has fewer.
bool keyFields(const std::string &key, std::vector<std::string> *fields) {
  // "3&100.00&36.00&150.00&136.50&1" gives six fields. An empty key gives one empty field and so
  // false; fields beyond the sixth are accepted, and DSStoryPositionBefore does not look at them.
  fields->clear();
  size_t start = 0;
  while (true) {
    const size_t end = key.find('&', start);
    fields->push_back(
        key.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return fields->size() >= 6;
}

// The process's file creation mask, read without changing it.
mode_t processUmask() {
  // umask() can report the mask only by setting another one, which would touch files that other
  // threads create meanwhile. The status file gives it in octal instead; 022 stands when the file
  // or its line is missing.
  mode_t mask = 022;
  if (FILE *status = std::fopen("/proc/self/status", "r")) {
    char line[128];
    while (std::fgets(line, sizeof line, status) != nullptr) {
      unsigned value = 0;
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        mask = static_cast<mode_t>(value & 0777);
        break;
      }
    }
    std::fclose(status);
  }
  return mask;
}

}  // namespace

std::shared_ptr<AttributedString> VKCleanExportText(const AttributedString *text) {
  if (text == nullptr) return std::make_shared<AttributedString>();
  return rewriteText(*text, cleanUnit);
}

// Not to be run twice on one text: ö becomes the unit 0x9A, which a second run would look up as
// the character U+009A.
void VKMapTextToMacRoman(AttributedString *text) {
  if (text == nullptr) return;
  *text = *rewriteText(*text, macRomanUnit);
}

// The sources are tried in order until one is not null: the slots along the thread, the first
// frame's slot, the story's display text, a text built from its runs, and last a lone return.
// Cleaning comes after the choice, so it covers them all.
std::shared_ptr<AttributedString> VKStoryTextForExport(vkReader::VKDocument *document,
                                                       VKStoryRec *story) {
  if (story == nullptr) return nullptr;
  std::shared_ptr<AttributedString> result;
  if (story->frameChain) {
    // Holds the links already walked. Without it a thread whose last link names an earlier one
    // would never end.
    std::set<const VKTextChain *> visited;
    const VKObject *previousItem = nullptr;
    for (VKTextChain *link = chainFor(story, story->firstChainID); link != nullptr;) {
      if (!visited.insert(link).second) break;
      VKPageItem *item = link->record.pageItem.get();
      if (item == nullptr) break;
      // Successive links may share a frame, whose text must then be added only once.
      if (item != previousItem) {
        if (auto text = slotText(chosenSlot(item, story))) {
          // Made only when a frame gives text, so it stays null for a thread without any and the
          // sources below get their turn.
          if (!result) result = std::make_shared<AttributedString>();
          result->append(*text);
        }
      }
      previousItem = item;
      if (link->record.NextTextFrame == 0) break;
      link = chainFor(story, link->record.NextTextFrame);
    }
  }
  if (!result) {
    auto *item = dynamic_cast<VKPageItem *>(story->firstFrame);
    if (item == nullptr) return nullptr;
    result = slotText(chosenSlot(item, story));
    if (!result) result = VKStoryDisplayText(story);
    if (!result && document != nullptr) result = VKBuildStoryRunsText(document, story);
    // A story with a frame but no text to be had still counts as a story and keeps its place in
    // the export.
    if (!result) result = std::make_shared<AttributedString>(u"\r");
  }
  return VKCleanExportText(result.get());
}

// Rounding makes nearly equal places equal: tops of 1.004 and 1.001 both print as 1.00, so the
// left edge decides between them.
std::string DSStoryPositionKey(int32_t page, double top, double left, double bottom, double right,
                               int32_t counter) {
  char key[256];
  std::snprintf(key, sizeof key, "%i&%0.2f&%0.2f&%0.2f&%0.2f&%i", page, top, left, bottom, right,
                counter);
  return key;
}

// Fields are compared as numbers, because as text page 10 would come before page 2 and a top of
// 100.00 before 50.00. Keys with equal numbers are not before each other, which the sort relies
// on. Only malformed keys are compared as text.
bool DSStoryPositionBefore(const std::string &a, const std::string &b) {
  std::vector<std::string> first;
  std::vector<std::string> second;
  if (!keyFields(a, &first) || !keyFields(b, &second)) return a < b;
  const long pageA = std::strtol(first[0].c_str(), nullptr, 10);
  const long pageB = std::strtol(second[0].c_str(), nullptr, 10);
  if (pageA != pageB) return pageA < pageB;
  for (size_t index = 1; index <= 4; ++index) {
    const double valueA = std::strtod(first[index].c_str(), nullptr);
    const double valueB = std::strtod(second[index].c_str(), nullptr);
    if (valueA != valueB) return valueA < valueB;
  }
  return std::strtol(first[5].c_str(), nullptr, 10) < std::strtol(second[5].c_str(), nullptr, 10);
}

// A story is filed whole under the page of its first frame: one that runs from page 1 to page 2
// appears only under page 1. Stories without an id, a first frame or a page item to place them are
// left out.
DSStoryTexts DSCollectStoryTexts(vkReader::VKDocument *document) {
  DSStoryTexts result;
  if (document == nullptr || document->dataRec == nullptr || document->dataRec->stories == nullptr)
    return result;
  VKBinaryDict *stories = document->dataRec->stories;
  // Serves to find taken keys. Its own order is that of text, not of reading, hence the sort by
  // number further down.
  std::map<std::string, std::shared_ptr<AttributedString>> byKey;
  for (int64_t index = 0; index < stories->count(); ++index) {
    auto *story = dynamic_cast<VKStory *>(stories->objectAtIndex(index));
    if (story == nullptr || story->record.Self == 0 || story->record.firstFrame == nullptr)
      continue;
    VKStoryRec *record = &story->record;
    auto text = VKStoryTextForExport(document, record);
    if (!text) continue;
    const VKPageItem *item = nullptr;
    if (record->frameChain) {
      VKTextChain *first = chainFor(record, record->firstChainID);
      if (first == nullptr) continue;
      item = first->record.pageItem.get();
    } else {
      item = dynamic_cast<VKPageItem *>(record->firstFrame);
    }
    if (item == nullptr) continue;
    // Bounds are in the item's own coordinates, so they have to go through its transform before
    // frames can be compared. The rectangle and matrix are copies; the item is not changed.
    VKRect rect = VKRectIsEmpty(&item->record.visibleBounds) ? item->record.geometricBounds
                                                             : item->record.visibleBounds;
    VKMatrix matrix = item->record.ItemTransform;
    VKMatrixNormalize(&matrix);  // an unset matrix leaves the bounds as they are
    VKMatrixApplyToRect(&matrix, &rect, true);
    // Stories at the same place get counters 1, 2 and so on, which keeps both and leaves them in
    // the order of the story list. The text is moved only on the pass that finds a free key.
    for (int32_t counter = 1;; ++counter) {
      std::string key = DSStoryPositionKey(item->record.pageNumber, rect.top, rect.left,
                                           rect.bottom, rect.right, counter);
      if (byKey.count(key) != 0) continue;
      byKey.emplace(std::move(key), std::move(text));
      break;
    }
  }
  std::vector<std::pair<std::string, std::shared_ptr<AttributedString>>> sorted(byKey.begin(),
                                                                                byKey.end());
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
    return DSStoryPositionBefore(a.first, b.first);
  });
  // The sorted order survives as the order of appending within each page. strtol stops at the
  // first "&" and so reads just the page number.
  for (auto &[key, text] : sorted) {
    const auto page = static_cast<int32_t>(std::strtol(key.c_str(), nullptr, 10));
    result[page].push_back(std::move(text));
  }
  return result;
}

AttributedString DSJoinStoryTexts(const DSStoryTexts &stories) {
  AttributedString joined;
  const AttributedString separator(u"\r\n\r\n");
  for (const auto &[page, texts] : stories) {
    for (const auto &text : texts) {
      // A null text adds nothing itself but still gets its separator.
      if (text) joined.append(*text);
      joined.append(separator);
    }
  }
  return joined;
}

// No value means that the type has no story encoding; an empty string is a valid result, as for no
// stories in Mac OS Roman.
std::optional<std::string> DSStoryFileBytes(const AttributedString &joined, ConversionType type) {
  const DSStoryEncoding *encoding = DSStoryEncodingFor(type);
  if (encoding == nullptr) return std::nullopt;
  return encoding->fileBytes(joined);
}

// mkstemp fills in the six X's and creates the file in one step, so the name returned is already
// taken. As the file lies in the path's own folder, a later rename stays within one file system.
std::string DSCreateFileBeside(const std::string &path) {
  if (path.empty()) return {};
  std::string temporary = path + ".XXXXXX";
  const int descriptor = mkstemp(temporary.data());
  if (descriptor < 0) return {};
  // A new file gets the usual permissions, not mkstemp's owner-only ones.
  const bool ok = fchmod(descriptor, 0666 & ~processUmask()) == 0;
  // close stands first in the test so that the descriptor is given back even when the permissions
  // could not be set. Either failure removes the file.
  if (::close(descriptor) != 0 || !ok) {
    std::remove(temporary.c_str());
    return {};
  }
  return temporary;
}

std::optional<std::string> DSWriteNewFile(const std::string &path, const std::string &bytes,
                                          int *error) {
  int ignored = 0;
  if (error == nullptr) error = &ignored;
  *error = EINVAL;
  if (path.empty()) return std::nullopt;
  // The scratch file goes into the target's folder, so putting it in place is a rename and not a
  // copy.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  *error = ardix::platform::CreateDirectories(folder);
  if (*error != 0) return std::nullopt;
  const std::optional<std::string> temporary = ardix::platform::WriteScratchFile(
      folder, reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), error);
  if (!temporary) return std::nullopt;
  // The path returned can differ from the one asked for, so callers must go on with the result.
  std::optional<std::string> placed =
      ardix::platform::RenameItemToFreeName(*temporary, path, error);
  // After a failed rename the scratch file is still there. Removing it leaves the rename's error
  // number as it is.
  if (!placed) ardix::platform::RemoveItem(*temporary);
  return placed;
}
