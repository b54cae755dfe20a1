// The one road by which QuarkXPress text reaches the model: special
// characters and inline objects of the text are rewritten and recorded as
// story markers, then the text and its run tables become a model story
// whose runs carry what differs from their styles.

#include <algorithm>
#include <unordered_map>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFileTime.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKIDMLSchemaKinds.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/attributes/VKCharAttribs.h"
#include "engine/model/attributes/VKParaAttribs.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/styles/VKStyleSheets.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKNotes.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryFinishing.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkFormatReader.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/QuarkPassRules.h"
#include "engine/readers/quark/QuarkStoryConverter.h"
#include "engine/readers/quark/QuarkStoryInserts.h"
#include "engine/readers/quark/QuarkStoryTextDecoder.h"
#include "engine/readers/quark/QuarkStyleLists.h"
#include "engine/readers/quark/QuarkStyleSheetConverter.h"

namespace vkReader {

namespace {

// Takes the place of units that carry no text. Units are replaced and not removed, so run counts
// and marker positions stay right.
constexpr char16_t kFiller = 0xEF18;
constexpr char16_t kZeroWidthMarker = 0xEF11;
constexpr char16_t kFootnoteAnchor = 0xEF13;
constexpr char16_t kBookmarkAnchor = 0xEF1D;
// Lies in the range 17 to 28 that mapSpecialCharacters turns into filler, so it is written only
// into runs that don't go through that mapping.
constexpr char16_t kPageNumber = 0x18;
// Marker ids count up from here within a story. The low 16 bits are zero, so addNote gets the
// plain counter back by masking: the third marker, 0x52500002, gives 2.
constexpr int32_t kMarkerBase = 0x52500000;

// Makes a four-character code an int32 at compile time, so it can be compared with a format's
// specialKind and used as a case label.
constexpr int32_t tag(const char (&code)[5]) { return static_cast<int32_t>(VKFileTypeCode(code)); }

// Kinds found in a format's specialKind. A run of such a kind announces a tag, and a later run of
// kind 128 holds its data; prepareStoryText keeps the tag in pending between the two.
constexpr int32_t kTagAnchored = 1;
constexpr int32_t kTagHyperlinkAnchor = tag("HYPc");
constexpr int32_t kTagHyperlinkBegin = tag("HYPB");
constexpr int32_t kTagHyperlinkEnd = tag("HYP\"");
// Unlike the other tags, this one stays pending after its data run, because the text run that
// follows is what becomes the page number.
constexpr int32_t kTagPageNumber = 0x47;
constexpr int32_t kTagFootnote = tag("XPX\x04");
constexpr int32_t kTagNote = tag("QCDP");
constexpr int32_t kTagGeneratedList = tag("QPF!");
constexpr int32_t kTagIndexMark = tag("IND#");
constexpr int32_t kTagIndexValue = tag("IND$");
constexpr int32_t kTagValue = tag("XPX\x02");
constexpr int32_t kTagEnd = 0x45;
constexpr int32_t kTagBookmark = tag("QMB\x02");

// The length of the fields a tag reads from its data run; 0 for a tag that
// reads none or only its first unit.
int64_t tagFieldsLength(int32_t tag) {
  // Lengths are in UTF-16 units, not bytes, and must be kept in step with the units that
  // prepareStoryText reads for each tag.
  switch (tag) {
    case kTagAnchored:
    case kTagHyperlinkAnchor:
    case kTagHyperlinkBegin:
    case kTagHyperlinkEnd:
    case kTagFootnote:
    case kTagGeneratedList:
    case kTagIndexMark:
    case kTagIndexValue:
    case kTagValue:
      return 2;
    case kTagBookmark:
      return 4;
    case kTagEnd:
      // The value is read from the sixth and fifth units before the run's end, so six are needed.
      return 6;
    default:
      // This includes the page number tag, which reads one unit of a run known not to be empty,
      // and the note tag, whose length addNote checks itself.
      return 0;
  }
}

// Stores a switch attribute in the value form its schema entry asks for.
void setFlagAttribute(VKBinaryDict *dictionary, const VKIDMLSchemaEntry *schema, const char *name,
                      bool on) {
  const VKIDMLSchemaEntry *entry = VKIDMLSchemaEntryByName(schema, name);
  // A name the schema doesn't know is passed over without an error.
  if (entry == nullptr) return;
  const uint8_t flag = on ? 1 : 0;
  const int16_t shortValue = on ? 1 : 0;
  const int32_t value = on ? 1 : 0;
  // VKSetAttributeByName gets an untyped address, so the value behind it must have the width the
  // schema entry names: one byte, two bytes or four.
  const void *stored = (entry->flags & kVKIDMLFlagBoolean) != 0 ? static_cast<const void *>(&flag)
                       : (entry->flags & kVKIDMLFlagShortInteger) != 0
                           ? static_cast<const void *>(&shortValue)
                           : static_cast<const void *>(&value);
  VKSetAttributeByName(dictionary, schema, name, stored);
}

// int32 entries of a run table.
int32_t *entries(const VKRef<VKData> &table) {
  // The table must already hold int32 values in the machine's byte order. A character run takes
  // two of them, format index and count (8 bytes); a paragraph run takes three (12 bytes).
  return table ? reinterpret_cast<int32_t *>(table.get()->bytes()) : nullptr;
}

}  // namespace

// Replaces control codes in place, one unit for one, so the text length never changes. It must run
// once on a given text: code 30 becomes 7, and a second pass would turn that 7 into a line feed.
// Null units are accepted, and the result is 0 in each case.
int32_t QuarkStoryConverter::mapSpecialCharacters(char16_t *units, int64_t count) {
  for (int64_t index = 0; units != nullptr && index < count; ++index) {
    char16_t &unit = units[index];
    switch (unit) {
      case 0:
      case 5:
      case 6:
      case 8:
      case 14:
        unit = kFiller;
        break;
      case 7:
        unit = 10;
        break;
      case 15:
        // Codes 15, 16 and 29 become Unicode spaces: four-per-em, punctuation and zero width.
        unit = 0x2005;
        break;
      case 16:
        unit = 0x2008;
        break;
      case 29:
        unit = 0x200B;
        break;
      case 30:
        unit = 7;
        break;
      case 31:
        // The soft hyphen, a place where a word may be divided.
        unit = 0xAD;
        break;
      default:
        // 29 to 31 have cases of their own above. Codes not named here, such as the tab (9) and
        // the return (13), stay as they are.
        if (unit >= 17 && unit <= 28) unit = kFiller;
        break;
    }
  }
  return 0;
}

// Walks the character runs once as a small state machine: a tag run sets pending, the next data
// run is read by it and recorded as a marker, and plain text is mapped. It rewrites the text and
// run table in place and may append formats, so convertStory calls it after linking the story and
// before it takes the text or counts formats.
void QuarkStoryConverter::prepareStoryText(VKPageItem *item) {
  VKDocument &document = context_.document;
  QuarkItemState *state = VKQuarkItemState(item);
  if (state == nullptr || !state->textData || !state->charRunTable || !styleLists_.characterFormats)
    return;
  // Text on a path hangs on the item's second link; other text hangs on the story link.
  VKTextLinkRec &link = (state->flags & kQuarkItemTextOnPath) != 0
                            ? item->record.secondTextLink.get()
                            : item->record.storyLink.get();
  if (link.story == nullptr) return;
  QuarkStoryState &story = storyStates_[link.story->Self];
  // Markers from an earlier pass over the same story are dropped, so they can't appear twice.
  story.markers.clear();
  auto *units = reinterpret_cast<char16_t *>(state->textData.get()->bytes());
  // The final unit is the closing return and belongs to no run here: "hi" with its return has
  // three units, so last is 2. Empty text gives -1, and the loop below doesn't start.
  const int64_t last = state->textData.get()->length() / 2 - 1;
  int32_t *runs = entries(state->charRunTable);
  const int64_t runCount = state->charRunTable.get()->length() / 8;
  VKArray *formats = styleLists_.characterFormats.get();
  // Brings the extras to the length of the format list, so an index checked against one list is
  // valid in both.
  styleLists_.characterFormatExtras.resize(static_cast<size_t>(formats->count()));

  // The tag whose data is awaited; 0 when there is none, and 128 once its data run has been read.
  int32_t pending = 0;
  bool rightToLeft = false;
  int32_t markerCount = 0;
  // Right-to-left copies of the formats met inside a span, by format index.
  std::unordered_map<int32_t, int32_t> rightToLeftCopies;
  const auto reportDamage = [&]() {
    VKAddDocumentError(&document, kVKDocumentErrorRead, kVKDocumentErrorCritical, 6, nullptr);
  };
  // A new format appended as a copy of format index; its index.
  const auto copyFormat = [&](int32_t index) {
    // The index must name an existing character format; the callers pass only indexes they have
    // already checked.
    auto *source = dynamic_cast<VKCharAttribsRun *>(formats->objectAtIndex(index));
    auto copy = VKRef<VKCharAttribsRun>::adopt(new VKCharAttribsRun());
    copy.get()->record.values[0] = source->record.values[0];
    copy.get()->record.values[1] = source->record.values[1];
    VKCopyCharAttribs(&source->record.attributes, &copy.get()->record.attributes);
    formats->addObject(copy.get());
    // The extras are copied along with the format, which keeps both lists equally long and gives
    // the copy the same special kind.
    const QuarkCharacterExtras extras =
        styleLists_.characterFormatExtras[static_cast<size_t>(index)];
    styleLists_.characterFormatExtras.push_back(extras);
    return static_cast<int32_t>(formats->count() - 1);
  };

  int64_t position = 0;
  // Stops once the text is used up. Runs left over in the table come out empty in convertStory,
  // because it cuts them to the same end.
  for (int64_t index = 0; index < runCount && position < last; ++index) {
    int32_t *run = runs + index * 2;
    int32_t formatIndex = run[0];
    if (formatIndex < 0 || formatIndex >= formats->count()) {
      reportDamage();
      // Only the local index falls back to format 0. The table may keep the bad value, so later
      // walks over it must apply the same rule, as convertStory does.
      formatIndex = 0;
    }
    auto *format = dynamic_cast<VKCharAttribsRun *>(formats->objectAtIndex(formatIndex));
    if (format == nullptr) {
      reportDamage();
      formatIndex = 0;
      format = formats->count() > 0 ? dynamic_cast<VKCharAttribsRun *>(formats->objectAtIndex(0))
                                    : nullptr;
      // Without even a format 0, no run can be interpreted, so the walk ends.
      if (format == nullptr) break;
    }
    // A negative count is taken as 0, so position never moves backwards. The sum is 64-bit and
    // can't overflow on a huge count.
    int64_t end = position + std::max(run[1], 0);
    if (end > last) {
      reportDamage();
      // The cut is written back to the table. With last 3, position 0 and a count of 10, end is 10
      // and the count becomes 10 - 7 = 3.
      run[1] = static_cast<int32_t>(std::max<int64_t>(run[1] - (end - last), 0));
      end = last;
    }
    const int64_t length = end - position;
    char16_t *text = units + position;
    // An empty run has no effect, not even on pending, so the branches below may use text[0].
    if (length != 0) {
      const int32_t kind =
          styleLists_.characterFormatExtras[static_cast<size_t>(formatIndex)].specialKind;
      if (rightToLeft) {
        // The span's formats are copies, so runs outside it keep theirs.
        auto found = rightToLeftCopies.find(formatIndex);
        if (found == rightToLeftCopies.end()) {
          const int32_t copy = copyFormat(formatIndex);
          auto *copied = dynamic_cast<VKCharAttribsRun *>(formats->objectAtIndex(copy));
          VKCharAttribs &attributes = copied->record.attributes;
          attributes.composer = 8312;
          attributes.characterDirection = 1;
          attributes.ligatures = 1;
          attributes.composerOptions |= kVKComposerRightToLeft;
          found = rightToLeftCopies.emplace(formatIndex, copy).first;
          // The copy is also mapped to itself. If format 2 was copied to index 5, a run that names
          // 5 finds 5 and isn't copied again.
          rightToLeftCopies.emplace(copy, copy);
        }
        formatIndex = found->second;
        // The table must name the copy, since convertStory takes formats from it and not from this
        // walk.
        run[0] = formatIndex;
        format = dynamic_cast<VKCharAttribsRun *>(formats->objectAtIndex(formatIndex));
      }
      if (kind == 0) {
        if (pending == kTagPageNumber && !story.markers.empty()) {
          // A copy is needed because other text runs may share the format and must not become page
          // numbers.
          const int32_t copy = copyFormat(formatIndex);
          run[0] = copy;
          VKCharAttribs &attributes =
              dynamic_cast<VKCharAttribsRun *>(formats->objectAtIndex(copy))->record.attributes;
          const int32_t pageKind = story.markers.back().pageNumberKind;
          // The marker's kind was read from the tag's data run. Kinds 5 and 7 select page number
          // types 1 and 2. Kind 6 leaves the type alone and sets an option bit, which convertStory
          // turns into a run flag.
          if (pageKind == 5) {
            attributes.pageNumberType = 1;
          } else if (pageKind == 7) {
            attributes.pageNumberType = 2;
          } else if (pageKind == 6) {
            attributes.composerOptions |= 0x1000000;
          } else {
            attributes.pageNumberType = 0;
          }
          // The placeholder digits give way to one page number character. "12" becomes 0x18 and a
          // filler, so the run keeps its length of 2.
          std::fill(text, text + length, kFiller);
          text[0] = kPageNumber;
          pending = 0;
        } else {
          pending = 0;
          mapSpecialCharacters(text, length);
          const uint32_t typeStyle =
              styleLists_.characterFormatExtras[static_cast<size_t>(formatIndex)].typeStyle;
          // A lone tab in a format with this style bit becomes code 8. It has to follow the
          // mapping, which would turn an 8 into filler.
          if (length == 1 && text[0] == 9 && (typeStyle & 0x80) != 0) text[0] = 8;
        }
      } else if (kind == 128) {
        QuarkStoryMarker marker;
        // The number is used up even if the run proves too short below, so the ids of a story can
        // have gaps but no duplicates.
        marker.markerId = kMarkerBase + markerCount++;
        marker.owner = pending;
        marker.position = static_cast<int32_t>(position);
        marker.length = static_cast<int32_t>(length);
        // The fields a tag reads must lie within its data run; a run too
        // short for them is reported, filled and passed over, and the runs
        // after it are read as usual.
        if (length < tagFieldsLength(pending)) {
          reportDamage();
          std::fill(text, text + length, kFiller);
          pending = 0;
          // The continue skips the step at the foot of the loop, so the position must be advanced
          // here.
          position = end;
          continue;
        }
        const auto word32 = [&]() {
          // Joins two full units, high one first: 1 and 2 give 0x00010002, or 65538.
          return static_cast<int32_t>(static_cast<uint32_t>(text[0]) << 16 | text[1]);
        };
        char16_t first = kFiller;
        if (pending == kTagAnchored || pending == kTagHyperlinkAnchor ||
            pending == kTagHyperlinkBegin || pending == kTagHyperlinkEnd) {
          // Here a unit carries one byte, high byte first, so 1 and 2 give 258.
          marker.value = text[0] * 256 + text[1];
          if (pending == kTagHyperlinkEnd)
            VKAddUniqueID(document.dataRec, &document.dataRec->usedObjectIDs, marker.value);
          first = kZeroWidthMarker;
          // Marks the tag as consumed. Another data run straight after it gets a marker owned by
          // 128 and isn't read by this tag again.
          pending = 128;
        } else if (pending == kTagPageNumber) {
          marker.pageNumberKind = text[0] & 0xFF;
        } else if (pending == kTagFootnote) {
          // Footnote ids have the low byte first, unlike the ids above: 1 and 2 give 513.
          marker.value = text[1] * 256 + text[0];
          marker.footnoteNumber = ++story.footnoteCounter;
          // Set on the format itself and not on a copy, so it applies to the other runs that share
          // this format too.
          format->record.attributes.position = styleLists_.footnoteOptions.markerPosition;
          for (const QuarkFootnoteRecord &footnote : styleLists_.footnoteRecords) {
            if (footnote.id != marker.value) continue;
            marker.markerClass = footnote.footnoteClass;
            if (footnote.restart != 0 && footnote.startAt > 0) {
              if (styleLists_.footnoteStartNumber == 1)
                styleLists_.footnoteStartNumber = footnote.startAt;
              // A restarting footnote takes its own start number, and counting goes on from there:
              // with startAt 5 this one is 5 and the next is 6. The document's start number takes
              // the first such value met while it is still 1.
              story.footnoteCounter = footnote.startAt;
              marker.footnoteNumber = footnote.startAt;
            }
            break;
          }
          first = kFootnoteAnchor;
          pending = 128;
        } else if (pending == kTagNote) {
          // addNote must read the data now, since the fill below erases it. The marker is recorded
          // even when the data is too short to make a note.
          addNote(link.story, marker, text, length);
          pending = 128;
        } else if (pending == kTagGeneratedList) {
          // A generated list names the story's TOC style. The style's own list
          // of text stories gets no entry: that list carries InDesign's records
          // through, and the package writes a story's AppliedTOCStyle from the
          // story itself.
          if (story.tocStyleId == 0) {
            // Only the first list with a known style counts; once tocStyleId is set, later lists
            // in the story don't change it.
            const auto found = styleLists_.tocStylesByList.find(word32());
            if (found != styleLists_.tocStylesByList.end()) {
              story.tocStyleId = found->second;
              link.story->appliedTOCStyle = found->second;
            }
          }
          pending = 128;
        } else if (pending == kTagIndexMark) {
          marker.value = text[0] * 256 + text[1];
          pending = 128;
        } else if (pending == kTagIndexValue || pending == kTagValue) {
          marker.value = word32();
          pending = 128;
        } else if (pending == kTagEnd) {
          // Counted from the end of the run: with a length of 10, units 4 and 5 are read.
          marker.value = text[length - 6] * 256 + text[length - 5];
          pending = 128;
        } else if (pending == kTagBookmark) {
          marker.value = text[2] * 256 + text[3];
          first = kBookmarkAnchor;
          pending = 128;
        } else {
          // A tag without a branch of its own still leaves a marker with its owner, position and
          // length, but no value is read.
          pending = 128;
        }
        // Comes after all the reading, because the fields live in the text that is overwritten
        // here.
        std::fill(text, text + length, kFiller);
        text[0] = first;
        story.markers.push_back(marker);
      } else if (kind == 5 || kind == 6 || kind == 7) {
        // These kinds carry the page number type in the run itself and need no data run: 5 gives
        // type 1, 6 gives 0 and 7 gives 2.
        format->record.attributes.pageNumberType = kind == 5 ? 1 : kind == 6 ? 0 : 2;
        text[0] = kPageNumber;
        pending = 0;
      } else if (kind == 11 || kind == 12) {
        pending = 0;
      } else if (kind == 0x35353341 || kind == static_cast<int32_t>(0x35353386)) {
        // Takes effect from the next run on; this run has already passed the copying step above
        // with its own format.
        rightToLeft = true;
        // The story and the file both run right to left from here. The
        // document data keeps only an Arabic and a Hebrew flag, and a span
        // does not say its script, so neither is set here: the language of
        // its paragraph formats sets them.
        rightToLeftText_ = true;
        if (QuarkFileMgr *manager = context_.fileManager())
          manager->documentSettings.readerFlags |= kQuarkRightToLeftLayout;
        // A box of right-to-left text stands upright and unflipped.
        state->rotation = 0;
        state->flags &= ~(kQuarkItemFlipHorizontal | kQuarkItemFlipVertical);
        std::fill(text, text + length, kFiller);
        pending = 0;
      } else if (kind == 0x35353321 || kind == static_cast<int32_t>(0x35353382)) {
        // Later runs keep their own formats. Spans don't nest: one end mark closes the span
        // however many starts came before it.
        rightToLeft = false;
        std::fill(text, text + length, kFiller);
        pending = 0;
      } else if (kind == 0x41314361 || kind == 0x41314360) {
        // Left as they are.
      } else {
        std::fill(text, text + length, kFiller);
        // Any other kind is a tag. Its own text is hidden and its kind waits for the data run.
        pending = kind;
      }
    }
    position = end;
  }
}

// Builds a note with a small story of its own from a tag's data run and adds it to the parent
// story's notes. The units are only read; the caller fills them afterwards.
void QuarkStoryConverter::addNote(VKStoryRec *parent, const QuarkStoryMarker &marker,
                                  const char16_t *units, int64_t length) {
  // The fixed part of a note's data: 62 bytes, 31 units.
  if (parent == nullptr || length < 31) return;
  auto note = VKRef<VKNote>::adopt(new VKNote());
  VKNoteRec &rec = note.get()->record;
  // The key carries the marker's number, which ties the note to its anchor in the text.
  rec.key = kVKNoteKeyTag + (marker.markerId & 0xFFFF);
  rec.anchorPosition = marker.position;
  rec.value = -1;
  rec.readValue = -1;
  uint32_t seconds = 0;
  // Four units hold one byte each, lowest first: 0x10, 0x20, 0, 0 give 0x2010 seconds. The file
  // has this one time, so it serves as both creation and modification date.
  for (int k = 0; k < 4; ++k) seconds |= static_cast<uint32_t>(units[13 + k] & 0xFF) << (8 * k);
  rec.CreationDate = VKMacSecondsToFileTime(seconds);
  rec.ModificationDate = rec.CreationDate;
  // Items of two units from unit 31: the user name's units, up to a count
  // or a 0 item, then the note's text up to an item whose first byte is 4.
  const int64_t count = static_cast<int64_t>(static_cast<uint32_t>(units[27]) << 16 | units[28]);
  std::u16string name;
  std::u16string body;
  int64_t at = 31;
  for (int64_t item = 0; item < count && at + 1 < length; ++item, at += 2) {
    if (units[at] == 0 && units[at + 1] == 0) {
      // Steps over the 0 item so that the body starts after it. With items A, l, 0 and a count of
      // 3, reading goes on at unit 37.
      at += 2;
      break;
    }
    name.push_back(units[at]);
  }
  for (; at + 1 < length; at += 2) {
    if ((units[at] & 0xFF) == 4) break;
    // The body takes the second unit of an item, where the name took the first. A half item at the
    // end of the data is ignored in both loops.
    body.push_back(units[at + 1]);
  }
  // The closing return is added even to an empty body, so textLength below can't be negative: "Hi"
  // gives lengths of 2 and 3.
  body.push_back(13);
  rec.UserName =
      VKRef<VKString>::adopt(new VKString(name.data(), static_cast<int64_t>(name.size())));
  auto story = VKRef<VKStory>::adopt(new VKStory());
  VKStoryRec &text = story.get()->record;
  // The note's story takes its parent's id and isn't entered among the document's stories; the
  // note alone holds it.
  text.Self = parent->Self;
  text.text = VKRef<VKData>::adopt(
      new VKData(body.data(), static_cast<int64_t>(body.size() * sizeof(char16_t))));
  text.textLength = static_cast<int32_t>(body.size()) - 1;
  text.textLengthWithEnd = static_cast<int32_t>(body.size());
  rec.textLength = text.textLengthWithEnd;
  rec.story = story;
  if (!parent->notes) parent->notes = VKRef<VKArray>::adopt(new VKArray());
  parent->notes.get()->addObject(note.get());
}

// Finds the paragraph run that covers the position and returns the character attributes its style
// rests on, or null if there is no such run or style. The pointer leads into a style sheet, so the
// caller must neither change nor free it. convertStory uses it for runs whose character style is
// missing.
const VKCharAttribs *QuarkStoryConverter::paraStyleCharBaseAtPosition(VKPageItem *item,
                                                                      int32_t position) {
  QuarkItemState *state = VKQuarkItemState(item);
  if (state == nullptr || !state->paraRunTable || !styleLists_.paragraphFormats) return nullptr;
  const VKTextLinkRec &link = (state->flags & kQuarkItemTextOnPath) != 0
                                  ? item->record.secondTextLink.read()
                                  : item->record.storyLink.read();
  // Uses the story's textLength, so that must be set first. With no story linked, the runs are not
  // cut.
  const int64_t storyEnd = link.story != nullptr ? link.story->textLength : INT32_MAX;
  const int32_t *runs = entries(state->paraRunTable);
  const int64_t count = state->paraRunTable.get()->length() / 12;
  const int64_t formatCount = styleLists_.paragraphFormats.get()->count();
  int64_t start = 0;
  for (int64_t index = 0; index < count; ++index) {
    int32_t formatIndex = runs[index * 3];
    // The same fallback to format 0 as in convertStory, so both agree on which format a run has.
    if (formatIndex < 0 || formatIndex >= formatCount) formatIndex = 0;
    auto *format = dynamic_cast<VKParaAttribsRun *>(
        styleLists_.paragraphFormats.get()->objectAtIndex(formatIndex));
    if (format == nullptr)
      format =
          dynamic_cast<VKParaAttribsRun *>(styleLists_.paragraphFormats.get()->objectAtIndex(0));
    if (format == nullptr) return nullptr;
    const int64_t end = std::min<int64_t>(start + std::max(runs[index * 3 + 1], 0), storyEnd);
    // An empty run can't match, because its start and end are equal.
    if (position >= start && position < end) {
      VKParaStyle *sheet = styleSheets_.paraStyleSheetById(format->record.values[1]);
      if (sheet == nullptr) return nullptr;
      if (sheet->record.values[1] > 0) {
        if (VKCharStyle *character = styleSheets_.charStyleSheetById(sheet->record.values[1])) {
          // The index stays -1 if the style isn't found, and the range check below then gives 0 as
          // the parent id.
          int32_t parentIndex = -1;
          styleSheets_.charStyleSheetById(character->record.values[0], &parentIndex);
          const int32_t basedOn =
              parentIndex >= 0 && parentIndex < static_cast<int32_t>(
                                                    styleLists_.characterStyleSheetExtras.size())
                  ? styleLists_.characterStyleSheetExtras[static_cast<size_t>(parentIndex)].basedOn
                  : 0;
          // The parent of the character style is preferred; the style's own attributes serve when
          // it has no parent that can be found.
          if (VKCharStyle *parent = styleSheets_.charStyleSheetById(basedOn))
            return &parent->record.attributes;
          return &character->record.attributes;
        }
      }
      // Reached when the paragraph style names no character style, or names one that doesn't
      // exist.
      return &sheet->record.characterAttributes;
    }
    start = end;
  }
  // The position lies at or behind the end of the last run, for example at the closing return.
  return nullptr;
}

// Turns the item's text and run tables into a model story in a fixed order: create and link the
// story, prepare the text, take it over, build paragraph runs, then character runs, splice in the
// inserts and finish. It returns -1 before anything is created if a table or format list is
// missing, and 0 otherwise.
int32_t QuarkStoryConverter::convertStory(VKPageItem *item) {
  VKDocument &document = context_.document;
  QuarkItemState *state = VKQuarkItemState(item);
  if (state == nullptr || document.dataRec == nullptr || !state->textData || !state->charRunTable ||
      !state->paraRunTable || !styleLists_.characterFormats || !styleLists_.paragraphFormats ||
      styleLists_.characterFormats.get()->count() == 0 ||
      styleLists_.paragraphFormats.get()->count() == 0)
    return -1;

  auto *story = new VKStory();
  VKStoryRec &rec = story->record;
  rec.Self = VKNextObjectID(document.dataRec);
  if (document.dataRec->stories == nullptr) document.dataRec->stories = new VKBinaryDict();
  document.dataRec->stories->setObjectForKey(story, rec.Self, kVKValueTypeObject, 0);
  // The document's dictionary now keeps the story alive; rec and the link's pointer below don't
  // own it.
  story->release();

  VKPageItemRec &itemRec = item->record;
  const bool onPath = (state->flags & kQuarkItemTextOnPath) != 0;
  VKTextLinkRec &link = onPath ? itemRec.secondTextLink.get() : itemRec.storyLink.get();
  // Must precede prepareStoryText, which returns at once when the link has no story.
  link.story = &rec;
  link.ParentStory = rec.Self;
  if (onPath && state->secondStoryId < 1) state->secondStoryId = VKNextObjectID(document.dataRec);
  if ((state->secondFlags & (1ull << 19)) != 0) rec.storyFlags |= 0x20;
  // A box in a linked chain gives the chain's id; a box on its own uses its object id.
  rec.firstChainID = state->linkId != 0 ? state->linkId : itemRec.Self;
  rec.firstFrame = item;

  prepareStoryText(item);

  rec.text = state->textData;
  // The item lets go of the text, so the story owns it from here on. prepareStoryText can no
  // longer do anything for this item, as it needs textData.
  state->textData = VKRef<VKData>();
  const auto count =
      static_cast<int32_t>(std::min<int64_t>(rec.text.get()->length() / 2, INT32_MAX));
  // "abc" with its return has a count of 4 and a storyEnd of 3. Runs are cut to storyEnd, so the
  // closing return stays outside them; empty text gives 0 for both.
  const int32_t storyEnd = std::max(count - 1, 0);
  rec.textStart = 0;
  rec.textLength = storyEnd;
  rec.textLengthWithEnd = count;
  link.textStart = 0;
  link.textLength = storyEnd;
  rec.paragraphRuns = VKRef<VKArray>::adopt(new VKArray());
  rec.characterRuns = VKRef<VKArray>::adopt(new VKArray());
  for (QuarkBulletNumberingStyle &style : styleLists_.bulletNumberingStyles) {
    // -1 means that no paragraph of this story has used the style yet, so numbering doesn't run on
    // from the story before.
    if (style.styleClass == 1) style.counter = -1;
  }
  // Without a file manager the version is 0, and the grid step for versions from 2048 on is left
  // out.
  const int32_t version =
      context_.fileManager() != nullptr ? context_.fileManager()->formatVersion : 0;
  // The same entry that prepareStoryText filled with markers; the grid ranges are added to it.
  QuarkStoryState &storyState = storyStates_[rec.Self];

  // Character formats in force, walked with the same cutting as the runs.
  const auto pointSizeAt = [&](int64_t position) {
    const int32_t *runs = entries(state->charRunTable);
    const int64_t runCount = state->charRunTable.get()->length() / 8;
    int64_t start = 0;
    for (int64_t index = 0; index < runCount; ++index) {
      int32_t formatIndex = runs[index * 2];
      if (formatIndex < 0 || formatIndex >= styleLists_.characterFormats.get()->count())
        formatIndex = 0;
      const int64_t end = std::min<int64_t>(start + std::max(runs[index * 2 + 1], 0), storyEnd);
      if (position >= start && position < end) {
        auto *format = dynamic_cast<VKCharAttribsRun *>(
            styleLists_.characterFormats.get()->objectAtIndex(formatIndex));
        return format != nullptr ? format->record.attributes.pointSize : 0.0;
      }
      start = end;
    }
    // No run covers the position, as for an empty paragraph run at the story end. An indent given
    // as a multiple of the point size then becomes 0.
    return 0.0;
  };

  // Paragraph runs.
  {
    int32_t *runs = entries(state->paraRunTable);
    const int64_t runCount = state->paraRunTable.get()->length() / 12;
    const int64_t formatCount = styleLists_.paragraphFormats.get()->count();
    styleLists_.paragraphFormatExtras.resize(static_cast<size_t>(formatCount));
    int64_t start = 0;
    for (int64_t index = 0; index < runCount; ++index) {
      int32_t *entry = runs + index * 3;
      int32_t formatIndex = entry[0];
      if (formatIndex < 0 || formatIndex >= formatCount) formatIndex = 0;
      auto *format = dynamic_cast<VKParaAttribsRun *>(
          styleLists_.paragraphFormats.get()->objectAtIndex(formatIndex));
      if (format == nullptr) {
        formatIndex = 0;
        format =
            dynamic_cast<VKParaAttribsRun *>(styleLists_.paragraphFormats.get()->objectAtIndex(0));
      }
      if (format == nullptr) break;
      QuarkParagraphExtras &extras =
          styleLists_.paragraphFormatExtras[static_cast<size_t>(formatIndex)];
      VKParaAttribs &paragraph = format->record.attributes;
      int64_t end = start + std::max(entry[1], 0);
      if (end > storyEnd) {
        VKAddDocumentError(&document, kVKDocumentErrorRead, kVKDocumentErrorCritical, 6, nullptr);
        // Written back so that paraStyleCharBaseAtPosition later walks the same lengths.
        entry[1] = static_cast<int32_t>(std::max<int64_t>(entry[1] - (end - storyEnd), 0));
        end = storyEnd;
      }
      auto *run = new VKAttributesRun();
      VKAttributesRunRec &runRec = run->record;
      runRec.native->value = formatIndex;
      const int32_t sheetId = format->record.values[1];
      VKParaStyle *sheet = styleSheets_.paraStyleSheetById(sheetId);
      // A run names only a style sheet that exists: a style id of no sheet
      // would become a reference to a style the package does not hold.
      runRec.appliedStyle = sheet != nullptr ? sheetId : 0;
      runRec.start = static_cast<int32_t>(start);
      runRec.end = static_cast<int32_t>(end);
      runRec.native->values[0] = format->record.values[2] & 0xFFFF;
      runRec.native->leading = paragraph.leading;
      // The low three run flags move up one place, so flag 4 becomes the 8 tested below: runFlags
      // 5 gives 10.
      runRec.lastValue = static_cast<int32_t>((extras.runFlags & 7) << 1);

      // Values changed for this run only.
      const double firstLineIndent = paragraph.firstLineIndent;
      const double ruleOffsets[2] = {paragraph.ruleAboveOffset, paragraph.ruleBelowOffset};
      const int32_t numbering[3] = {paragraph.numberingApplyRestartPolicy,
                                    paragraph.numberingStartAt, paragraph.numberingContinue};
      // With this flag the indent is a multiple of the point size at the run's start: 1.5 at 12
      // points gives 18.
      if ((runRec.lastValue & 0x8) != 0) paragraph.firstLineIndent *= pointSizeAt(start);
      if (extras.tabListIndex >= 0 && styleLists_.tabLists &&
          extras.tabListIndex < styleLists_.tabLists.get()->count()) {
        if (auto *tabs = dynamic_cast<VKData *>(
                styleLists_.tabLists.get()->objectAtIndex(extras.tabListIndex)))
          paragraph.tabList = VKRef<VKData>::retain(tabs);
      }
      for (double &offset : paragraph.borderOffsets) offset = 0;
      if (paragraph.gridAlignment != 0 && version >= 2048) {
        QuarkStoryState::GridRange range;
        range.gridIds[0] = extras.gridIds[0];
        range.gridIds[1] = extras.gridIds[1];
        range.start = runRec.start;
        range.end = runRec.end;
        range.paraStyleSheetId = sheetId;
        storyState.gridRanges.push_back(range);
        // A second grid id of 0 is noted for the whole converter, not just for this story.
        if (extras.gridIds[1] == 0) frameBaselineGrids_ = true;
      }
      formats_.applyHJSet(&paragraph, &extras);
      formats_.bindListStyle(&paragraph, &extras);
      if (extras.bulletNumberingStyle >= 0 &&
          styleLists_.bulletNumberingStyles[static_cast<size_t>(extras.bulletNumberingStyle)]
                  .styleClass == 1) {
        int32_t &counter =
            styleLists_.bulletNumberingStyles[static_cast<size_t>(extras.bulletNumberingStyle)]
                .counter;
        if (paragraph.numberingApplyRestartPolicy != 0) {
          // An explicit restart at 5 numbers this paragraph 5 and leaves the counter at 6 for the
          // next one.
          counter = paragraph.numberingStartAt + 1;
          paragraph.numberingContinue = 0;
        } else if (paragraph.numberingStartAt != counter) {
          // Three paragraphs that share a format with start 1 are numbered 1, 2, 3: the counter
          // goes from -1 to 1, and each paragraph takes its value as an explicit start and moves
          // it on by one.
          if (counter == -1) counter = 1;
          paragraph.numberingApplyRestartPolicy = 1;
          paragraph.numberingStartAt = counter;
          counter += 1;
          paragraph.numberingContinue = 0;
        } else if (paragraph.numberingStartAt != 1) {
          // The start already equals the counter, so the paragraph continues the list and the
          // counter stays put.
          paragraph.numberingContinue = 1;
        }
      }

      const VKParaAttribs *baseParagraph = &document.dataRec->defaultParaAttribs;
      const VKCharAttribs *baseCharacter = &document.dataRec->defaultCharAttribs;
      if (sheet != nullptr) {
        // The run is compared with its style sheet, or with the document defaults if it has none.
        // A character style named by the sheet replaces the sheet's own characters as the base.
        baseParagraph = &sheet->record.paragraphAttributes;
        baseCharacter = &sheet->record.characterAttributes;
        if (sheet->record.values[1] > 0) {
          if (VKCharStyle *character = styleSheets_.charStyleSheetById(sheet->record.values[1]))
            baseCharacter = &character->record.attributes;
        }
      }
      // Has to come before the attributes are written, since it changes the rule offsets that are
      // compared with the base.
      styleSheets_.convertRuleOffsetShares(&paragraph, &extras,
                                           sheet != nullptr
                                               ? sheet->record.characterAttributes.pointSize
                                               : baseCharacter->pointSize);
      VKBinaryDict *dictionary = nullptr;
      VKWriteParagraphRangeAttributes(baseParagraph, &paragraph, &dictionary);
      // Adds to the same dictionary what the sheet's own characters change against its character
      // style. If the sheet has no such style, both sides are the same attributes and nothing
      // differs.
      if (sheet != nullptr)
        VKWriteCharacterRangeAttributes(baseCharacter, &sheet->record.characterAttributes,
                                        &dictionary);
      runRec.attributes = VKRef<VKBinaryDict>::adopt(dictionary);

      // The format is shared by other runs, so its own values are put back; otherwise the next run
      // would multiply an already multiplied indent. The tab list and border offsets come out the
      // same on each pass and are left.
      paragraph.firstLineIndent = firstLineIndent;
      paragraph.ruleAboveOffset = ruleOffsets[0];
      paragraph.ruleBelowOffset = ruleOffsets[1];
      paragraph.numberingApplyRestartPolicy = numbering[0];
      paragraph.numberingStartAt = numbering[1];
      paragraph.numberingContinue = numbering[2];
      rec.paragraphRuns.get()->addObject(run);
      run->release();
      start = end;
    }
  }

  // Character runs, with the state of a hyperlink whose text is partly
  // underlined.
  {
    const int32_t *runs = entries(state->charRunTable);
    const int64_t runCount = state->charRunTable.get()->length() / 8;
    // Counted afresh, because prepareStoryText may have appended formats that the run table now
    // names.
    const int64_t formatCount = styleLists_.characterFormats.get()->count();
    styleLists_.characterFormatExtras.resize(static_cast<size_t>(formatCount));
    bool inLink = false;
    bool linkEnded = false;
    bool linkUnderlined = false;
    int32_t endState = 0;
    const VKIDMLSchemaEntry *schema = VKIDMLSchemaElement(vkIDMLKind::kCharacterStyleRange);
    int64_t start = 0;
    for (int64_t index = 0; index < runCount; ++index) {
      int32_t formatIndex = runs[index * 2];
      if (formatIndex < 0 || formatIndex >= formatCount) formatIndex = 0;
      auto *format = dynamic_cast<VKCharAttribsRun *>(
          styleLists_.characterFormats.get()->objectAtIndex(formatIndex));
      if (format == nullptr) {
        formatIndex = 0;
        format =
            dynamic_cast<VKCharAttribsRun *>(styleLists_.characterFormats.get()->objectAtIndex(0));
      }
      if (format == nullptr) break;
      // The cut isn't reported here: prepareStoryText has already reported runs that go past the
      // text.
      const int64_t end = std::min<int64_t>(start + std::max(runs[index * 2 + 1], 0), storyEnd);
      const VKCharAttribs &character = format->record.attributes;
      const int32_t kind =
          styleLists_.characterFormatExtras[static_cast<size_t>(formatIndex)].specialKind;
      auto *run = new VKAttributesRun();
      VKAttributesRunRec &runRec = run->record;
      runRec.native->value = formatIndex;
      const int32_t sheetId = format->record.values[1];
      runRec.start = static_cast<int32_t>(start);
      runRec.end = static_cast<int32_t>(end);
      runRec.native->pointSize = character.pointSize;

      // As for paragraph runs, only a sheet that exists is named; a run
      // whose sheet is missing takes its paragraph style's characters as
      // base.
      const VKCharAttribs *base = nullptr;
      if (sheetId > 0) {
        if (VKCharStyle *sheet = styleSheets_.charStyleSheetById(sheetId)) {
          base = &sheet->record.attributes;
          runRec.appliedStyle = sheetId;
        } else {
          base = paraStyleCharBaseAtPosition(item, static_cast<int32_t>(start));
          // The document defaults are the last resort, when no paragraph style covers the position
          // either.
          if (base == nullptr) base = &document.dataRec->defaultCharAttribs;
        }
      }
      // The end of a link is seen in three steps: the end tag sets endState, its data run moves it
      // to 128, and the run after that sets linkEnded.
      if (kind == kTagHyperlinkBegin) {
        inLink = true;
      } else if (kind == kTagHyperlinkEnd) {
        endState = kTagHyperlinkEnd;
      } else if (inLink) {
        if (kind == 128 && endState == kTagHyperlinkEnd) {
          endState = 128;
        } else if (endState == 128) {
          linkEnded = true;
        }
      }
      if (inLink && character.underline != 0) linkUnderlined = true;
      VKBinaryDict *dictionary = nullptr;
      // Inside a link the tag and data runs get no attributes, since their text is only markers
      // and filler.
      if (!inLink || kind == 0) VKWriteCharacterRangeAttributes(base, &character, &dictionary);
      // Carries page kind 6 from prepareStoryText, which left it as an option bit in the copied
      // format, over to the model run.
      if ((character.composerOptions & 0x1000000) != 0) runRec.lastValue |= 0x10;
      if (inLink && linkUnderlined && kind == 0 && character.underline == 0) {
        if (dictionary == nullptr) dictionary = new VKBinaryDict(64, 64);
        // After the first underlined run, plain runs in the link that lack the underline are given
        // it. The first such run behind the link gets an explicit "off" instead, and the state is
        // then cleared for the next link.
        setFlagAttribute(dictionary, schema, "Underline", !linkEnded);
        if (linkEnded) {
          inLink = false;
          linkEnded = false;
          linkUnderlined = false;
          endState = 0;
        }
      }
      runRec.attributes = VKRef<VKBinaryDict>::adopt(dictionary);
      rec.characterRuns.get()->addObject(run);
      run->release();
      start = end;
    }
  }

  // Lets the insert step read the text of a footnote's box through this converter.
  const auto readFootnote = [this](VKPageItem *box) { return readTextStory(box); };
  // Both passes need the finished run lists and the markers, and come before VKFinishStory so that
  // it works on the story with its inserts in place.
  inserts_.spliceStoryInserts(item, 0, readFootnote);
  inserts_.spliceStoryInserts(item, 1, readFootnote);
  VKFinishStory(document.dataRec, story);
  VKPropagateSegmentGroups(rec.segments.get());
  return 0;
}

}  // namespace vkReader
