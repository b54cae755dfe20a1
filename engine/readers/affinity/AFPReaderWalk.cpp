// The object tree walk: sections of the entry list into spread records.

#include <algorithm>
#include <cstring>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/model/VKDocumentError.h"
#include "engine/readers/affinity/AFPReader.h"
#include "engine/readers/affinity/VKAFPTagTable.h"

namespace vkReader {

namespace {

// Applied in two ways: a Filn path is cut to this length, while a longer Path entry is ignored
// altogether.
constexpr int64_t kLongestFilePath = 1024;
constexpr const char *kPlaceholderText = "Fill with Placeholder Text ";

// These tags start a new page item in readSection; all others add values to the one being
// collected.
bool isItemTag(uint32_t tag) {
  switch (tag) {
    case VKAFPTag("EmbN"):
    case VKAFPTag("ImgN"):
    case VKAFPTag("PCrv"):
    case VKAFPTag("ShpN"):
    case VKAFPTag("TxtA"):
    case VKAFPTag("TxtF"):
      return true;
    default:
      return false;
  }
}

}  // namespace

void AFPReader::releaseSectionRecord(AFPSpreadRecord *record) {
  if (record != nullptr) *record = AFPSpreadRecord{};
}

void AFPReader::releaseItemRecord(AFPItemRecord *item) {
  if (item != nullptr) *item = AFPItemRecord{};
}

void AFPReader::addCharacterAttributes(AFPTextRecord *text,
                                       const AFPCharacterAttributes &attributes) {
  if (text != nullptr) text->characterAttributes.push_back(attributes);
}

void AFPReader::addParagraphAttributes(AFPTextRecord *text,
                                       const AFPParagraphAttributes &attributes) {
  if (text != nullptr) text->paragraphAttributes.push_back(attributes);
}

// Decides whether the collected item can be stored when nextTag follows. An image, embedded or
// text tag ends it unconditionally; before PCrv, ShpN or the end of the walk (passed as 0) it must
// have a fill or a line.
bool AFPReader::itemComplete(const AFPItemRecord &item, uint32_t nextTag) {
  switch (nextTag) {
    case VKAFPTag("EmbN"):
    case VKAFPTag("ImgN"):
    case VKAFPTag("TxtA"):
    case VKAFPTag("TxtF"):
      return true;
    default:
      return (item.flags & (AFPItemRecord::kFillGiven | AFPItemRecord::kLineGiven)) != 0;
  }
}

// readSection may move currentSection_ forward over continuation sections, so the increment here
// steps past the last one it used, not past the one it started with.
void AFPReader::appendRecord(std::vector<AFPSpreadRecord> *list) {
  AFPSpreadRecord record;
  readSection(&record);
  list->push_back(std::move(record));
  ++currentSection_;
}

int32_t AFPReader::readSpreadSections() {
  // Sets the current entry to the current section's first; false when there
  // is nothing left to walk.
  auto startSection = [this]() {
    const Section *now = section(currentSection_);
    currentEntry_ = now != nullptr ? now->first : -1;
    return !sectionEnded();
  };
  // The sections are taken as first master, all spreads, then the other masters. The result of
  // startSection is not tested here, so a document with masters gets its first master record even
  // if there is nothing to walk.
  if (masterCount_ >= 1) {
    startSection();
    appendRecord(&masterList_);
  }
  for (int64_t index = 0; index < spreadCount_; ++index) {
    if (!startSection()) break;
    appendRecord(&spreadList_);
  }
  for (int64_t index = 1; index < masterCount_; ++index) {
    if (!startSection()) break;
    appendRecord(&masterList_);
  }
  return 0;
}

// Collects values into one open item, one character buffer and one paragraph buffer, and stores
// each when the next begins or the walk ends. Within an item the first value often wins, so the
// order of the entries matters.
int32_t AFPReader::readSection(AFPSpreadRecord *record) {
  AFPItemRecord item;
  // Points into the local item, as the text reference below does. Both stay valid after an item is
  // stored, because item is then assigned a fresh value and remains the same object.
  AFPColorRecord *target = &item.fill;
  AFPCharacterAttributes characterBuffer;
  AFPParagraphAttributes paragraphBuffer;
  bool characterOpen = false;
  bool paragraphOpen = false;
  bool blockOpen = false;
  // From the second Bitm entry on, the walk no longer goes on into the following section.
  int32_t bitmaps = 0;
  AFPTextRecord &text = item.text;

  auto nextTagIs = [this](uint32_t tag) {
    const Entry *next = entryAt(static_cast<int64_t>(currentEntry_) + 1);
    return next != nullptr && next->tag == tag;
  };
  auto readDoubles = [this](const Entry &entry, int64_t offset, double *destination, int count) {
    copyPayload(entry, offset, destination, static_cast<int64_t>(count) * 8);
  };
  auto closeBlock = [&]() {
    blockOpen = false;
    text.expectedPieces = 0;
    text.pieces = 0;
  };

  // Walks that go on into later sections may walk entries again: all walks
  // of a read together visit at most this many entries.
  const int64_t walkLimit =
      int64_t{16} * static_cast<int64_t>(entries_.size()) + (int64_t{1} << 20);
  while (true) {
    // For 1000 entries the limit is 16000 + 1048576 visits. Testing endOfData_ as well keeps the
    // warning from being added again once it is set.
    if (++walkedEntries_ > walkLimit && endOfData_ == 0) {
      endOfData_ = 1;
      VKAddDocumentError(
          this, kVKDocumentErrorRead, kVKDocumentErrorWarn, 0,
          "The document's sections repeat each other too often; the rest is not read.");
    }
    if (sectionEnded()) {
      // A document record covers just its own section. Other records continue into the next one as
      // long as it exists, its marker byte 2 is set and fewer than two Bitm entries were seen.
      if ((record->flags & AFPSpreadRecord::kDocument) != 0) break;
      const Section *next = section(currentSection_ + 1);
      if (next == nullptr || next->marker[2] == 0 || bitmaps >= 2) break;
      ++currentSection_;
      currentEntry_ = next->first;
      // Goes back to the end test before reading, as the new section may have no entries.
      continue;
    }
    const Entry &entry = *current();
    const uint32_t tag = entry.tag;
    if (isItemTag(tag)) {
      // An open item that is not complete is not cleared: its values stay and only the tag
      // changes, so two entries can describe one item. If no item is open, stray values gathered
      // before this tag are wiped.
      if (item.open != 0) {
        if (itemComplete(item, tag)) {
          record->items.push_back(std::move(item));
          // A moved-from record may keep plain values such as flags, so it has to be reset before
          // reuse.
          item = AFPItemRecord{};
        }
      } else {
        releaseItemRecord(&item);
      }
      // The last item may have left the target on its line colour.
      target = &item.fill;
      item.tag = tag;
      item.open = 1;
      ++currentEntry_;
      continue;
    }
    switch (tag) {
      // Walk control and section values.
      case VKAFPTag("Hist"):
      case VKAFPTag("XMPD"):
        endOfData_ = 1;
        break;
      case VKAFPTag("Bitm"):
        ++bitmaps;
        break;
      case VKAFPTag("Chld"):
        record->children.push_back(static_cast<uint32_t>(payloadInt32(entry, 0)));
        break;
      case VKAFPTag("Desc"):
        if (payloadInt32(entry, 0) != 0) {
          record->flags |= AFPSpreadRecord::kDescribed;
        } else {
          record->flags &= ~AFPSpreadRecord::kDescribed;
        }
        break;
      case VKAFPTag("Scop"):
        // Scop and Desc drive the same flag, so the later entry wins. Scop looks at the lowest
        // bit, Desc at the whole integer.
        if ((payloadByte(entry, 0) & 1) != 0) {
          record->flags |= AFPSpreadRecord::kDescribed;
        } else {
          record->flags &= ~AFPSpreadRecord::kDescribed;
        }
        break;
      case VKAFPTag("FTxS"):
        // The matrix counts only while the section is marked as described; one that comes before
        // Scop or Desc is ignored.
        if ((record->flags & AFPSpreadRecord::kDescribed) != 0) {
          readDoubles(entry, 0, record->textFrameTransform, 6);
          record->flags |= AFPSpreadRecord::kTextFrameTransform;
        }
        break;
      case VKAFPTag("PagF"):
        if ((payloadByte(entry, 0) & 1) != 0) {
          record->flags |= AFPSpreadRecord::kFacingPages;
        } else {
          record->flags &= ~AFPSpreadRecord::kFacingPages;
        }
        break;

      // Item geometry and images.
      case VKAFPTag("ShpB"):
        readDoubles(entry, 0, item.shapeBounds, 4);
        break;
      case VKAFPTag("Xfrm"):
        // The first transform of an open item is kept; later Xfrm entries for the same item are
        // ignored.
        if (item.open != 0 && (item.flags & AFPItemRecord::kTransform) == 0) {
          readDoubles(entry, 0, item.transform, 6);
          item.flags |= AFPItemRecord::kTransform;
        }
        break;
      case VKAFPTag("CvsB"):
        // The first curve box also turns the item into a curve, whichever tag opened it.
        if (!item.curveBoundsGiven) {
          readDoubles(entry, 0, item.curveBounds, 4);
          item.curveBoundsGiven = true;
          item.tag = VKAFPTag("PCrv");
        }
        break;
      case VKAFPTag("PCvD"):
        // The curve bytes sit in the entry after PCvD. The walk steps onto it first because
        // readCurveData reads the current entry, and the increment at the bottom then passes it. A
        // failed read just leaves the item without a shape.
        if (nextTagIs(VKAFPTag("Data"))) {
          ++currentEntry_;
          readCurveData(&item);
        }
        break;
      case VKAFPTag("ShpE"):
        item.flags |= AFPItemRecord::kEllipse;
        break;
      case VKAFPTag("IsVF"):
        item.flags =
            static_cast<uint8_t>((item.flags & ~AFPItemRecord::kIsVF) |
                                 ((payloadByte(entry, 0) & 1) != 0 ? AFPItemRecord::kIsVF : 0));
        break;
      case VKAFPTag("IPlc"):
        item.flags = static_cast<uint8_t>(
            (item.flags & ~AFPItemRecord::kPlaceholderImage) |
            (payloadByte(entry, 0) != 0 ? AFPItemRecord::kPlaceholderImage : 0));
        break;
      case VKAFPTag("RPth"):
        item.flags =
            static_cast<uint8_t>((item.flags & ~AFPItemRecord::kRelativePath) |
                                 (payloadByte(entry, 0) != 0 ? AFPItemRecord::kRelativePath : 0));
        break;
      case VKAFPTag("Filn"): {
        const int32_t count = payloadInt32(entry, 0);
        if (entry.size == 1 || count < 4) break;
        // The path follows a 4-byte count, which is not taken at its word: a count of 2000 in a
        // 504-byte entry keeps 500 characters.
        const int64_t kept =
            std::min<int64_t>({count, kLongestFilePath, std::max<int64_t>(entry.size - 4, 0)});
        item.filePath = VKRef<VKString>::adopt(
            new VKString(reinterpret_cast<const char *>(payload(entry) + 4), kept));
        break;
      }
      case VKAFPTag("Path"): {
        const int32_t count = payloadInt32(entry, 0);
        // The relative-path flag must already be set to have an effect here, so an RPth after Path
        // does not undo the path.
        if (item.open == 0 || (item.flags & AFPItemRecord::kRelativePath) != 0 || entry.size == 1 ||
            count <= 3 || count >= kLongestFilePath + 1)
          break;
        const int64_t kept = std::min<int64_t>(count, std::max<int64_t>(entry.size - 4, 0));
        item.filePath = VKRef<VKString>::adopt(
            new VKString(reinterpret_cast<const char *>(payload(entry) + 4), kept));
        break;
      }
      case VKAFPTag("FTyN"): {
        const auto value = static_cast<uint32_t>(payloadInt32(entry, 4));
        item.fileType = VKReverseBytes32(value);
        break;
      }

      // Colours, on the colour target.
      case VKAFPTag("BFCr"):
        // From here on colour entries go to the fill, until LICr moves the target to the line.
        item.flags |= AFPItemRecord::kFillGiven;
        target = &item.fill;
        break;
      case VKAFPTag("LICr"):
        item.flags |= AFPItemRecord::kLineGiven;
        target = &item.line;
        break;
      case VKAFPTag("BFFl"):
      case VKAFPTag("LIFl"):
        // A key of 0 means not set, so the first key other than 0 stays.
        if (target->key == 0) target->key = static_cast<uint32_t>(payloadInt32(entry, 4));
        break;
      case VKAFPTag("RGBA"):
      case VKAFPTag("CMYK"):
      case VKAFPTag("GRAY"):
      case VKAFPTag("HSLA"):
      case VKAFPTag("LABA"):
      case VKAFPTag("Pant"):
        // Naming a model takes back an earlier FilN; later models for the same target are ignored.
        if (target->model == 0) {
          target->model = tag;
          target->flags &= ~AFPColorRecord::kNone;
        }
        break;
      case VKAFPTag("_col"):
        if ((target->flags & AFPColorRecord::kValuesRead) == 0) {
          copyPayload(entry, 0, target->values, sizeof target->values);
          target->flags |= AFPColorRecord::kValuesRead;
        }
        break;
      case VKAFPTag("_tnt"):
        if ((target->flags & AFPColorRecord::kTintGiven) == 0) {
          target->tint = payloadDouble(entry, 0);
          target->flags |= AFPColorRecord::kTintGiven;
        }
        break;
      case VKAFPTag("ispt"):
        target->flags =
            static_cast<uint8_t>((target->flags & ~AFPColorRecord::kSpot) |
                                 ((payloadByte(entry, 0) & 1) != 0 ? AFPColorRecord::kSpot : 0));
        break;
      case VKAFPTag("Colr"):
        target->flags |= AFPColorRecord::kRegistered;
        break;
      case VKAFPTag("name"):
        target->name = VKRef<VKString>::adopt(stringFromPayload(entry));
        break;
      case VKAFPTag("FilN"):
        // FilN means no colour only if no values came first. After RGBA and _col it changes
        // nothing.
        if ((target->flags & AFPColorRecord::kValuesRead) == 0)
          target->flags |= AFPColorRecord::kNone;
        break;

      // Line style.
      case VKAFPTag("LILn"):
        if (item.lineStyle.key == 0)
          item.lineStyle.key = static_cast<uint32_t>(payloadInt32(entry, 5));
        break;
      case VKAFPTag("Wght"):
        // Zero stands for not given, so the first weight other than 0 is the one kept.
        if (item.lineStyle.weight == 0) item.lineStyle.weight = payloadDouble(entry, 0);
        break;
      case VKAFPTag("LSty"):
        if (nextTagIs(VKAFPTag("Data"))) {
          ++currentEntry_;
          copyPayload(*current(), 0, item.lineStyle.data, sizeof item.lineStyle.data);
        }
        break;

      // Text.
      case VKAFPTag("FrmB"):
        readDoubles(entry, 0, text.frameBounds, 4);
        // Frame bounds alone are enough to open an item, even if no item tag came before.
        item.open = 1;
        break;
      case VKAFPTag("ColW"):
        text.columnCount = payloadInt32(entry, 0);
        break;
      case VKAFPTag("GutW"):
        text.gutter = payloadDouble(entry, 4);
        break;
      case VKAFPTag("Blok"):
        // Announces how many Utf8 pieces make up the text. The old text is not dropped yet, so a
        // block without any piece leaves it in place.
        blockOpen = true;
        text.expectedPieces = payloadInt32(entry, 0);
        text.pieces = 0;
        break;
      case VKAFPTag("Stry"):
        blockOpen = true;
        text.expectedPieces = 0;
        text.pieces = 0;
        break;
      case VKAFPTag("Utf8"):
        if (text.placeholder) break;
        // With Blok 2, the first piece replaces the text, the second is appended and closes the
        // block, and a third is skipped because both counters are back at 0. After Stry the
        // counters are equal from the start, so its pieces are skipped too.
        if (text.pieces == text.expectedPieces) {
          closeBlock();
          break;
        }
        if (blockOpen) {
          blockOpen = false;
          text.text = VKRef<VKString>();
        }
        if (!text.text) text.text = VKRef<VKString>::adopt(new VKString(0, 64, 64));
        {
          // The piece is adopted so that it is released when this scope ends, after its characters
          // were appended.
          auto piece = VKRef<VKString>::adopt(stringFromPayload(entry));
          text.text->appendString(piece.get());
        }
        if (++text.pieces == text.expectedPieces) closeBlock();
        break;
      case VKAFPTag("GStr"):
        // Steps onto the Utf8 entry so that the increment at the bottom passes it; otherwise that
        // string would be taken as a piece of the text.
        if (nextTagIs(VKAFPTag("Utf8"))) ++currentEntry_;
        break;
      case VKAFPTag("ScBg"):
        // Once set, later Utf8 entries of this item are ignored, so the placeholder text is not
        // overwritten.
        text.placeholder = true;
        text.text = VKRef<VKString>::adopt(new VKString(kPlaceholderText));
        break;

      // Text attributes.
      case VKAFPTag("GAtt"):
        if (payloadByte(entry, 0) == 1) break;
        // Opening a character record stores the previous one and any open paragraph record. PAtt
        // does the same the other way round, so at most one of the two is open and Indx and Doub
        // know where to write.
        if (characterOpen) {
          addCharacterAttributes(&text, characterBuffer);
          characterBuffer = AFPCharacterAttributes{};
        }
        characterOpen = true;
        if (paragraphOpen) {
          addParagraphAttributes(&text, paragraphBuffer);
          paragraphBuffer = AFPParagraphAttributes{};
          paragraphOpen = false;
        }
        break;
      case VKAFPTag("PAtt"):
        if (entry.size == 1 || payloadByte(entry, 0) == 1) break;
        if (paragraphOpen) {
          addParagraphAttributes(&text, paragraphBuffer);
          paragraphBuffer = AFPParagraphAttributes{};
        }
        paragraphOpen = true;
        if (characterOpen) {
          addCharacterAttributes(&text, characterBuffer);
          characterBuffer = AFPCharacterAttributes{};
          characterOpen = false;
        }
        break;
      case VKAFPTag("Indx"):
        if (characterOpen) {
          characterBuffer.end = payloadInt32(entry, 0);
        } else if (paragraphOpen) {
          paragraphBuffer.end = payloadInt32(entry, 0);
        }
        break;
      case VKAFPTag("Doub"):
        if (characterOpen) {
          characterBuffer.size = payloadDouble(entry, 4);
          // A value other than 0 at offset 36 marks a size that has to be divided by the scale:
          // with a scale of 0.25, 12 becomes 48. The second test avoids a division by zero.
          if (payloadDouble(entry, 36) != 0 && pointScale_ != 0)
            characterBuffer.size /= pointScale_;
        } else if (paragraphOpen) {
          readDoubles(entry, 4, paragraphBuffer.doubles, 21);
        }
        break;
      case VKAFPTag("Ints"):
        if (paragraphOpen) copyPayload(entry, 4, paragraphBuffer.ints, sizeof paragraphBuffer.ints);
        break;
      case 0x43415001u:  // C, A, P and the byte 1: capitalisation
        characterBuffer.capitalization = payloadByte(entry, 0);
        break;
      default:
        break;
    }
    ++currentEntry_;
  }

  // The last records have no successor to store them, so they are added here, before the item that
  // owns the text is moved away.
  if (characterOpen) addCharacterAttributes(&text, characterBuffer);
  if (paragraphOpen) addParagraphAttributes(&text, paragraphBuffer);
  if (item.open != 0) {
    const Entry *stop = current();
    // Without an entry to look at, the tag is 0 and the item is stored only if it has a fill or a
    // line.
    if (itemComplete(item, stop != nullptr ? stop->tag : 0))
      record->items.push_back(std::move(item));
  }
  return 0;
}

}  // namespace vkReader
