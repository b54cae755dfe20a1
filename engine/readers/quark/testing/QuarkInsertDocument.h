#pragma once

// A QuarkXPress document made in the test whose stories are converted from
// chosen pieces: plain text, and XTension objects each written as a tag run
// and its data run, as the story reader finds them.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkPageItem.h"

namespace quarktest {

// Formats: 0 plain, then a tag format per object kind, then the data format.
struct InsertDocument {
  VKRef<vkReader::QuarkDocument> document;
  vkReader::QuarkDocument *doc;
  std::vector<int32_t> tags;

  explicit InsertDocument(const std::vector<int32_t> &objectTags)
      : document(VKRef<vkReader::QuarkDocument>::adopt(
            vkReader::QuarkDocument::create(nullptr, nullptr))),
        doc(document.get()),
        tags(objectTags) {
    VKInitDefaultTextAttribs(doc->dataRec);
    doc->styleLists.characterFormats = VKRef<VKArray>::adopt(new VKArray());
    doc->styleLists.paragraphFormats = VKRef<VKArray>::adopt(new VKArray());
    addCharacterFormat(0);
    for (int32_t kind : tags) addCharacterFormat(kind);
    addCharacterFormat(128);
    // The paragraph format holds the document's default paragraph values.
    auto paragraph = VKRef<VKParaAttribsRun>::adopt(new VKParaAttribsRun());
    paragraph.get()->record.attributes = doc->dataRec->defaultParaAttribs;
    doc->styleLists.paragraphFormats.get()->addObject(paragraph.get());
    doc->styleLists.paragraphFormatExtras.emplace_back();
  }
  ~InsertDocument() { document->releaseDocumentData(); }

  void addCharacterFormat(int32_t kind) {
    auto format = VKRef<VKCharAttribsRun>::adopt(new VKCharAttribsRun());
    format.get()->record.attributes.pointSize = 12;
    doc->styleLists.characterFormats.get()->addObject(format.get());
    vkReader::QuarkCharacterExtras extras;
    extras.specialKind = kind;
    doc->styleLists.characterFormatExtras.push_back(extras);
  }
  int32_t formatOf(int32_t kind) const {
    for (size_t k = 0; k < tags.size(); ++k) {
      if (tags[k] == kind) return static_cast<int32_t>(k + 1);
    }
    return 0;
  }

  // Pieces of plain text and objects {tag, value, units}: an object is a tag
  // unit and its data units, the last two holding the value high byte first
  // (two units for most objects, four for a bookmark).
  struct Piece {
    std::u16string text;
    int32_t kind = 0;
    int32_t value = 0;
    int32_t units = 2;
  };
  VKStory *convert(const std::vector<Piece> &pieces) {
    std::u16string units;
    std::vector<int32_t> runs;
    for (const Piece &piece : pieces) {
      if (piece.kind == 0) {
        units += piece.text;
        runs.insert(runs.end(), {0, static_cast<int32_t>(piece.text.size())});
      } else {
        units.push_back(u'*');
        units.append(static_cast<size_t>(piece.units - 2), u'\0');
        units.push_back(static_cast<char16_t>(piece.value >> 8));
        units.push_back(static_cast<char16_t>(piece.value & 0xFF));
        runs.insert(runs.end(),
                    {formatOf(piece.kind), 1, static_cast<int32_t>(tags.size() + 1), piece.units});
      }
    }
    units.push_back(u'\r');
    auto item = VKRef<vkReader::QuarkPageItem>::adopt(new vkReader::QuarkPageItem(doc->dataRec));
    VKInitPageItemRecord(doc->dataRec, &item.get()->record);
    item.get()->record.Self = VKNextObjectID(doc->dataRec);
    item.get()->record.itemKind = 3;
    item.get()->quark.linkId = item.get()->record.Self;
    // UTF-16 units, as the story reader keeps them.
    auto text =
        VKRef<VKData>::adopt(new VKData(2, static_cast<int64_t>(units.size()), 0, 64, true));
    std::copy(units.begin(), units.end(), reinterpret_cast<char16_t *>(text.get()->bytes()));
    item.get()->quark.textData = text;
    item.get()->quark.charRunTable =
        VKRef<VKData>::adopt(new VKData(runs.data(), static_cast<int64_t>(runs.size() * 4)));
    std::vector<int32_t> paragraph = {0, static_cast<int32_t>(units.size()), 0};
    item.get()->quark.paraRunTable = VKRef<VKData>::adopt(new VKData(paragraph.data(), 12));
    if (doc->storyConverter.convertStory(item.get()) != 0) return nullptr;
    const VKStoryRec *rec = item.get()->record.storyLink->story;
    return rec != nullptr ? dynamic_cast<VKStory *>(doc->dataRec->stories->objectForKey(rec->Self))
                          : nullptr;
  }
  const std::vector<vkReader::QuarkStoryMarker> &markers(const VKStory *story) {
    return doc->storyStates[story->record.Self].markers;
  }
};

}  // namespace quarktest
