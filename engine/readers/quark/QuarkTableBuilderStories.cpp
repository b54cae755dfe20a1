// Tables between page and story. A QuarkXPress table stands on a page with a
// story per cell; the model keeps a table inside a story. The table item is
// wrapped in a new text frame whose one-anchor story marks it, and waits as
// an anchored item; when the anchor is met in that story the table moves in,
// the cells' texts follow the story's own text and the cell stories retire.

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_set>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKPageItemAttributes.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/styles/VKStyleMapping.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryFinishing.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/QuarkStoryConverter.h"
#include "engine/readers/quark/QuarkStyleLists.h"
#include "engine/readers/quark/QuarkTableBuilder.h"

namespace vkReader {

namespace {

constexpr int32_t kAnchorTag = 0x414D0000;  // "AM"
constexpr uint8_t kCellInvalid = 1u << 3;
// Character format kinds of the wrapper's text: the tag of an anchored
// object and the data run that follows it.
constexpr int32_t kAnchoredTagKind = 1;
constexpr int32_t kObjectDataKind = 128;

template <typename T>
VKRef<VKData> int32Table(std::initializer_list<T> values) {
  auto data =
      VKRef<VKData>::adopt(new VKData(1, static_cast<int64_t>(values.size() * 4), 0, 16, true));
  auto *out = reinterpret_cast<int32_t *>(data.get()->bytes());
  for (T value : values) *out++ = static_cast<int32_t>(value);
  return data;
}

VKArray *madeArray(VKRef<VKArray> *list, int64_t capacity, int64_t step) {
  if (!*list) *list = VKRef<VKArray>::adopt(new VKArray(capacity, step));
  return list->get();
}

}  // namespace

VKPageItem *QuarkTableBuilder::wrapTableInTextFrame(VKPageItem *table) {
  VKDocumentDataRec *dataRec = context_.model();
  if (table == nullptr || dataRec == nullptr) return nullptr;
  auto *frame = new QuarkPageItem(dataRec);
  VKPageItemRec &r = frame->record;
  const VKPageItemRec &t = table->record;
  QuarkItemState *tableState = VKQuarkItemState(table);
  VKInitPageItemRecord(dataRec, &r);
  r.self = &r;
  r.Self = VKNextObjectID(dataRec);
  r.classCode = kVKPageItemClassFrame;
  r.itemKind = kVKPageItemTextFrame;
  r.ContentType = 2;
  r.shapeCode = kVKPageItemShapeRectangle;

  r.geometricBounds = t.geometricBounds;
  r.geometricBounds.right += 2;
  r.geometricBounds.bottom += 3;
  r.PathBoundingBox = t.PathBoundingBox;
  r.PathBoundingBox.right += 2;
  r.PathBoundingBox.bottom += 3;
  r.visibleBounds = r.geometricBounds;
  r.ItemTransform = t.ItemTransform;
  r.textWrap = t.textWrap;
  QuarkItemState &state = frame->quark;
  if (tableState != nullptr) {
    state.rotation = tableState->rotation;
    state.skew = tableState->skew;
    state.secondFlags |= tableState->secondFlags & ((1ull << 10) | (1ull << 11));
    state.layerIndex = tableState->layerIndex;
  }

  state.flags |= kQuarkItemNoFill;
  r.FillColor = r.StrokeColor = r.GapColor = dataRec->noneSwatchID;
  r.fillPercent = r.strokePercent = r.gapPercent = 100;
  r.StrokeTint = r.GapTint = -1;
  r.strokeExtras->StrokeAlignment = 1;
  r.StrokeWeight = 0;
  r.textFramePreferences->TextColumnCount = 1;
  r.textFramePreferences->TextColumnGutter = 12.0;
  state.pathBytes[0] = 1;
  state.pathBytes[1] = 1;
  state.pathBytes[2] = 2;
  state.textValueC = 1;
  r.attributes = VKRef<VKBinaryDict>::adopt(VKWritePageItemAttributes(&r));

  // The story: the tag of an anchored object, its two-unit data (the low 24
  // bits of the table's link id) and the final return.
  const int32_t linkId = tableState != nullptr ? tableState->linkId : 0;
  const char16_t units[4] = {4, static_cast<char16_t>(((linkId >> 16) & 0xFF) * 256),
                             static_cast<char16_t>(linkId & 0xFFFF), 13};
  state.textData = VKRef<VKData>::adopt(new VKData(sizeof(char16_t), 4, 0, 16, true));
  if (state.textData.get()->bytes() != nullptr)
    std::memcpy(state.textData.get()->bytes(), units, sizeof units);
  if (!styleLists_.characterFormats)
    styleLists_.characterFormats = VKRef<VKArray>::adopt(new VKArray());
  if (!styleLists_.paragraphFormats)
    styleLists_.paragraphFormats = VKRef<VKArray>::adopt(new VKArray());
  styleLists_.characterFormatExtras.resize(
      static_cast<size_t>(styleLists_.characterFormats.get()->count()));
  styleLists_.paragraphFormatExtras.resize(
      static_cast<size_t>(styleLists_.paragraphFormats.get()->count()));
  const auto addCharacterFormat = [this, dataRec](int32_t kind) {
    const auto index = static_cast<int32_t>(styleLists_.characterFormats.get()->count());
    // The document's defaults, so that the runs differ from them in nothing.
    auto format = VKRef<VKCharAttribsRun>::adopt(new VKCharAttribsRun());
    VKCopyCharAttribs(&dataRec->defaultCharAttribs, &format.get()->record.attributes);
    styleLists_.characterFormats.get()->addObject(format.get());
    QuarkCharacterExtras extras;
    extras.specialKind = kind;
    styleLists_.characterFormatExtras.push_back(extras);
    return index;
  };
  const int32_t tagFormat = addCharacterFormat(kAnchoredTagKind);
  const int32_t dataFormat = addCharacterFormat(kObjectDataKind);
  const auto paragraphFormat = static_cast<int32_t>(styleLists_.paragraphFormats.get()->count());
  {
    auto format = VKRef<VKParaAttribsRun>::adopt(new VKParaAttribsRun());
    VKCopyParaAttribs(&dataRec->defaultParaAttribs, &format.get()->record.attributes);
    styleLists_.paragraphFormats.get()->addObject(format.get());
    styleLists_.paragraphFormatExtras.emplace_back();
  }
  state.charRunTable = int32Table({tagFormat, 1, dataFormat, 2});
  state.paraRunTable = int32Table({paragraphFormat, 3, 0});
  state.linkId = r.Self;
  stories_.convertStory(frame);

  // The table waits as an anchored item for the story that holds its mark.
  VKArray *pending = madeArray(&anchoredItems_, 4, 4);
  auto anchor = VKRef<VKAnchorBox>::adopt(new VKAnchorBox());
  auto holder = VKRef<VKArray>::adopt(new VKArray(2, 2));
  holder.get()->addObject(table);
  anchor.get()->record.item = VKRef<VKObject>::retain(holder.get());
  anchor.get()->record.anchorID = kAnchorTag + anchorCounter_;
  ++anchorCounter_;
  pending->addObject(anchor.get());

  if (tableState != nullptr) tableState->anchorMark = linkId;
  VKPageItemRec &tr = table->record;
  if (!tr.rare->anchoredObjectSetting)
    tr.rare->anchoredObjectSetting =
        VKRef<VKAnchoredObjectSetting>::adopt(new VKAnchoredObjectSetting());
  VKAnchoredObjectSettingRec &anchored = tr.rare->anchoredObjectSetting.get()->record;
  VKInitAnchoredObjectSettingRecord(dataRec, &anchored);
  const bool fromHeight =
      tableState != nullptr && (tableState->secondFlags & kQuarkItemAnchorFromHeight) != 0;
  anchored.AnchorYoffset = fromHeight ? 10 - (tr.geometricBounds.bottom - tr.geometricBounds.top)
                                      : -(tableState != nullptr ? tableState->anchorOffset : 0);
  return frame;
}

int32_t QuarkTableBuilder::insertTableIntoStory(VKObject *storyObject, VKPageItem *tableItem,
                                                int32_t position) {
  auto *story = dynamic_cast<VKStory *>(storyObject);
  QuarkItemState *itemState = VKQuarkItemState(tableItem);
  if (story == nullptr || !story->record.segments || itemState == nullptr || !itemState->table)
    return -1;
  VKStoryRec &s = story->record;
  // Cell texts are appended as UTF-16 units.
  if (s.text && s.text.get()->elementSize() != sizeof(char16_t)) return -1;
  VKTable *table = itemState->table.get();
  VKTableRec &t = table->record;
  int32_t offset =
      s.text ? static_cast<int32_t>(std::min<int64_t>(s.text.get()->count(), INT32_MAX)) : 0;

  VKArray *tables = madeArray(&s.tables, 2, 2);
  tables->addObject(table);
  t.anchorPosition = position;
  t.anchorValue = position + 1;
  t.tableKey = kVKTableKeyTag + static_cast<int32_t>(tables->count() - 1);
  t.cellStory = story;
  VKRef<VKTable> keep = itemState->table;
  itemState->table = VKRef<VKTable>();
  if (!t.cells) return 0;

  // The story's first frame takes the table's text wrap. The model's table
  // keeps none of its own: the table item holds the one the table's record
  // gave it.
  if (auto *first = dynamic_cast<VKPageItem *>(s.firstFrame))
    first->record.textWrap = tableItem->record.textWrap;

  const int32_t cellCount = t.cellCount;
  for (int32_t index = 0; index < cellCount; ++index) {
    VKTableCellRec *cell = table->cellAt(index);
    if (cell == nullptr || (cell->state & kCellInvalid) != 0 || cell->pageItems == nullptr)
      continue;
    VKPageItem *box = nullptr;
    for (int64_t k = 0; k < cell->pageItems->count(); ++k) {
      auto *candidate = dynamic_cast<VKPageItem *>(cell->pageItems->objectAtIndex(k));
      if (candidate != nullptr && candidate->record.itemKind == kVKPageItemTextFrame) {
        box = candidate;
        break;
      }
    }
    if (box == nullptr) continue;
    QuarkItemState *boxState = VKQuarkItemState(box);
    const VKTextLinkRec &link = box->record.storyLink.read();
    VKStoryRec *q = link.story;
    const int32_t boxLinkId = boxState != nullptr ? boxState->linkId : 0;
    // A cell box that shows the story the table stands in (a damaged link)
    // would append the story to itself: it neither moves nor retires.
    const bool moves = q != nullptr && q != &s && q->text && q->text.get()->length() >= 2 &&
                       (boxLinkId == q->firstChainID || link.values[0] == 0);
    if (moves) {
      const auto count =
          static_cast<int32_t>(std::min<int64_t>(q->text.get()->length() / 2, INT32_MAX - offset));
      if (VKAppendStoryText(story, reinterpret_cast<const char16_t *>(q->text.get()->bytes()),
                            count) == 0) {
        cell->textStart = link.textStart + offset;
        cell->textLength = link.textLength;
        s.textLengthWithEnd = static_cast<int32_t>(s.text.get()->count());
        const auto moveRuns = [offset](VKRef<VKArray> *from, VKRef<VKArray> *to) {
          if (!*from) return;
          VKArray *target = madeArray(to, 8, 8);
          for (int64_t k = 0; k < from->get()->count(); ++k) {
            auto *run = dynamic_cast<VKAttributesRun *>(from->get()->objectAtIndex(k));
            if (run == nullptr) continue;
            run->record.start += offset;
            run->record.end += offset;
            target->addObject(run);
          }
          from->get()->removeAllObjects();
        };
        moveRuns(&q->paragraphRuns, &s.paragraphRuns);
        moveRuns(&q->characterRuns, &s.characterRuns);
        // Further boxes of the cell's story: their cells show the later parts.
        if (q->frameChain) {
          // Next links that come back round would walk forever: the walk
          // ends at the repeat, with a warning.
          std::unordered_set<int32_t> visited;
          bool firstEntry = true;
          bool looped = false;
          for (int32_t key = q->firstChainID; key > 0;) {
            if (!visited.insert(key).second) {
              looped = true;
              break;
            }
            auto *entry = dynamic_cast<VKTextChain *>(q->frameChain.get()->objectForKey(key));
            if (entry == nullptr) break;
            VKPageItem *part = entry->record.pageItem.get();
            QuarkItemState *partState = part != nullptr ? VKQuarkItemState(part) : nullptr;
            if (!firstEntry && partState != nullptr && partState->cellIndex >= 0 &&
                partState->cellIndex < cellCount) {
              VKTableCellRec *other = table->cellAt(partState->cellIndex);
              QuarkItemState *ownerState = nullptr;
              if (other != nullptr && other->pageItems != nullptr && other->pageItems->count() > 0)
                ownerState = VKQuarkItemState(
                    dynamic_cast<VKPageItem *>(other->pageItems->objectAtIndex(0)));
              if (ownerState != nullptr && ownerState->linkId == partState->linkId) {
                other->textStart = part->record.storyLink->textStart + offset;
                other->textLength = part->record.storyLink->textLength;
                VKReleaseAndNull(&other->pageItems);
              }
            }
            firstEntry = false;
            key = entry->record.NextTextFrame;
          }
          if (looped)
            VKAddDocumentError(&context_.document, kVKDocumentErrorRead, kVKDocumentErrorWarn, 17,
                               "Text Chain");
        }
        offset += count;
      }
    }
    if (q != nullptr && q != &s) {
      box->record.storyLink->story = nullptr;
      retireStory(q->Self);
    }
    VKReleaseAndNull(&cell->pageItems);
  }

  // The story takes over the spreadsheet link and its import preferences
  // when it has none of its own; the table item gives them up either way.
  if (!s.link && tableItem->record.link)
    s.link = VKRef<VKObject>::retain(tableItem->record.link.get());
  tableItem->record.link = VKRef<VKLinkFileInfo>();
  if (!s.excelImportPreferences && itemState->hasSpreadsheetImport) {
    // In the model's order: six values, the sheet, the range, no third
    // text (the entry's ninth value is 0), and the last value.
    const QuarkSpreadsheetImport &stored = itemState->spreadsheetImport;
    auto preferences = VKRef<VKExcelImportPrefs>::adopt(new VKExcelImportPrefs());
    VKExcelImportPrefsRec &fields = preferences.get()->record;
    std::copy(stored.values, stored.values + 6, fields.values);
    fields.values[6] = stored.values[9];
    if (stored.sheet) fields.members[0] = VKRef<VKObject>::retain(stored.sheet.get());
    if (stored.range) fields.members[1] = VKRef<VKObject>::retain(stored.range.get());
    s.excelImportPreferences = VKRef<VKObject>::retain(preferences.get());
  }
  itemState->hasSpreadsheetImport = false;
  itemState->spreadsheetImport = QuarkSpreadsheetImport();
  // Finishing the story again builds each cell's text from its range (the
  // cell-text build, VKBuildTableCellTexts; the model's cell texts are
  // segment lists); the story's own segments are
  // rebuilt with it, since its text has grown.
  s.storyFlags &= ~(kVKStoryTableCellsFinished | kVKStoryFinished);
  VKFinishStory(context_.model(), story);
  return 0;
}

}  // namespace vkReader
