/*
 * Turns the byte text in an item's state into UTF-16, one character run after another. A run's
 * format either asks for its bytes unchanged or leads to an encoding, by way of a language that
 * may come from the paragraph at the run's position. The run tables must already be in the state.
 * One unit comes out for each byte, so the positions and counts of both tables hold for the text
 * before and after.
 */
#include "engine/readers/quark/QuarkStoryTextDecoder.h"

#include <algorithm>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKMacRoman.h"
#include "engine/foundation/strings/VKTextEncoding.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/defaults/VKLanguageTable.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/QuarkStyleLists.h"
#include "engine/readers/quark/VKQuarkText.h"

namespace vkReader {

namespace {

// Fills the units left over when a run decodes to fewer units than it has bytes; the index mark
// test expects the same unit as a zero-width marker.
constexpr char16_t kShortTextFiller = 0xEF11;

}  // namespace

// Adds up run counts until a run spans the position; with counts 5 and 3, position 5 falls in the
// second run, since a run's end is exclusive. A run with count 0 is never chosen, but a bad format
// in it or in any earlier run still gives -1.
int32_t QuarkStoryTextDecoder::paraRecordAtPosition(const VKData *table, int32_t position) const {
  if (table == nullptr || !styleLists_.paragraphFormats) return -1;
  const auto *runs = reinterpret_cast<const int32_t *>(table->bytes());
  const int64_t count = table->length() / 12;
  int64_t start = 0;
  for (int64_t index = 0; index < count; ++index) {
    const int32_t format = runs[index * 3];
    if (format < 0 || format >= styleLists_.paragraphFormats.get()->count() ||
        styleLists_.paragraphFormats.get()->objectAtIndex(format) == nullptr)
      return -1;
    const int64_t end = start + std::max(runs[index * 3 + 1], 0);
    if (position >= start && position < end) return format;
    start = end;
  }
  return -1;
}

int32_t QuarkStoryTextDecoder::decodeStoryText(VKPageItem *item) {
  VKDocument &document = context_.document;
  QuarkItemState *state = VKQuarkItemState(item);
  if (state == nullptr || !state->textData) return -108;
  const VKData *bytes = state->textData.get();
  const int64_t n = bytes->length();
  const int64_t last = n - 1;  // T: the text without its closing return
  auto units = VKRef<VKData>::adopt(new VKData(2, n, 0, 64, true));
  if (!units || (n > 0 && units.get()->bytes() == nullptr)) return -108;
  auto *out = reinterpret_cast<char16_t *>(units.get()->bytes());
  const uint8_t *in = bytes->bytes();
  // Units no run covers are 0, except the closing return, which no run
  // covers either: it stays a return, the paragraph end the story needs.
  if (n > 0) out[last] = in[last];
  const VKData *runs = state->charRunTable.get();
  const int64_t runCount = runs != nullptr ? runs->length() / 8 : 0;
  const int64_t formatCount =
      styleLists_.characterFormats ? styleLists_.characterFormats.get()->count() : 0;
  styleLists_.characterFormatExtras.resize(static_cast<size_t>(formatCount));
  const uint16_t byteOrder = context_.fileManager() != nullptr
                                 ? static_cast<uint16_t>(context_.fileManager()->byteOrder)
                                 : 0;
  bool warned = false;
  int64_t position = 0;
  for (int64_t index = 0; index < runCount && position < last; ++index) {
    const auto *entry = reinterpret_cast<const int32_t *>(runs->bytes()) + index * 2;
    int64_t formatIndex = entry[0];
    // A wrong index, or a format that is no character run, falls back to format 0; when that fails
    // too, the loop ends and the units from here to the closing return stay 0.
    if (formatIndex < 0 || formatIndex >= formatCount) formatIndex = 0;
    auto *format = formatCount > 0
                       ? dynamic_cast<VKCharAttribsRun *>(
                             styleLists_.characterFormats.get()->objectAtIndex(formatIndex))
                       : nullptr;
    if (format == nullptr && formatCount > 0) {
      formatIndex = 0;
      format =
          dynamic_cast<VKCharAttribsRun *>(styleLists_.characterFormats.get()->objectAtIndex(0));
    }
    if (format == nullptr) break;
    QuarkCharacterExtras &extras =
        styleLists_.characterFormatExtras[static_cast<size_t>(formatIndex)];
    int64_t count = std::max<int32_t>(entry[1], 0);
    int64_t end = position + count;
    // A run that reaches past the last byte is cut there: at position 8 with count 5 and last 10,
    // end is 13 and count becomes 2.
    if (end > last) {
      count = std::max<int64_t>(count - (end - last), 0);
      end = last;
    }
    if (count != 0) {
      if (extras.rawText != 0) {
        for (int64_t k = 0; k < count; ++k) out[position + k] = in[position + k];
      } else {
        VKCharAttribs &attributes = format->record.attributes;
        int32_t language = attributes.appliedLanguage;
        if (language == 0) {
          const int32_t paragraph =
              paraRecordAtPosition(state->paraRunTable.get(), static_cast<int32_t>(position));
          if (paragraph >= 0) {
            auto *run = dynamic_cast<VKParaAttribsRun *>(
                styleLists_.paragraphFormats.get()->objectAtIndex(paragraph));
            if (run != nullptr) language = run->record.attributes.appliedLanguage;
          }
          // Stored in the shared format, a language found through the paragraph also serves later
          // runs with this format, without another lookup.
          attributes.appliedLanguage = language;
        }
        // A language absent from the table keeps its own number as the region; the search stops at
        // the first row without a name.
        int32_t region = language;
        for (int row = 0; row < kVKLanguageCount && VKLanguageTable[row].selfName != nullptr &&
                          VKLanguageTable[row].selfName[0] != 0;
             ++row) {
          if (VKLanguageTable[row].number == language) {
            region = VKLanguageTable[row].regionCode;
            break;
          }
        }
        // The format's encoding wins unless it is 0 or equals the region code; then the region
        // decides, with a negative one taken as 0, and the document's encoding steps in last.
        uint32_t encoding =
            extras.textEncoding != 0 && static_cast<int32_t>(extras.textEncoding) != region
                ? extras.textEncoding
                : VKTextEncodingForLanguageCode(byteOrder, region < 0 ? 0 : region);
        if (encoding == 0) encoding = textEncoding_;
        uint32_t available = encoding;
        VKEnsureAvailableEncoding(&available);
        if (available != encoding) {
          // No table for the script: the bytes are read as Mac OS Roman.
          if (!warned) {
            warned = true;
            VKAddDocumentError(&document, kVKDocumentErrorRead, kVKDocumentErrorWarn, 17,
                               "Unsupported Text Encoding");
          }
          const bool windows = byteOrder == kVKQuarkLittleEndian;
          for (int64_t k = 0; k < count; ++k) {
            uint8_t byte = in[position + k];
            if (byte >= 0x80 && windows) byte = VKWinAnsiToMacRoman(byte);
            out[position + k] = VKMacRomanToUnicode(byte);
          }
        } else {
          auto decoded = VKRef<VKString>::adopt(VKQuarkTextToString(
              context_.fileManager(), &document, in + position, count, encoding));
          const char16_t *text = decoded ? decoded.get()->uniChars() : nullptr;
          const int64_t length = text != nullptr ? decoded.get()->uniLength() : 0;
          // Decoding may give fewer units than bytes: 4 bytes that become 2 units are followed by
          // 2 fillers, which keeps the next run at its position. Units beyond count are dropped.
          for (int64_t k = 0; k < count; ++k)
            out[position + k] = k < length ? text[k] : kShortTextFiller;
        }
      }
    }
    if (end >= last) break;
    position = end;
  }
  // The loop reads the old bytes through a plain pointer, so the state's text may be replaced only
  // after the last run.
  state->textData = units;
  return 0;
}

}  // namespace vkReader
