#include "engine/pdf/reconstruct/text/VKPDFParagraphRecord.h"

#include <initializer_list>

#include "engine/foundation/containers/VKData.h"
#include "engine/model/attributes/VKParaAttribs.h"
#include "engine/model/attributes/VKTabStop.h"

void VKPDFParaAttribsFromRecord(VKParaAttribs *paragraph, const VKPDFParaAttributes *record) {
  if (paragraph == nullptr || record == nullptr) return;
  const VKPDFLineParagraph &source = record->paragraph;
  paragraph->justification = source.alignment;
  paragraph->firstLineIndent = source.firstLineIndent;
  paragraph->leftIndent = source.leftIndent;
  paragraph->rightIndent = source.rightIndent;
  paragraph->spaceBefore = source.spaceAbove;
  paragraph->spaceAfter = source.spaceAfter;
  paragraph->leading = source.textLeading;
  // The text's horizontal scale becomes its word spacing (1.0 = 100 %). Its
  // vertical scale is no letter spacing: 1.0 there would spread the letters
  // by a whole em, so the letter spacing keeps its default.
  paragraph->desiredWordSpacing = source.horizontalScale != 0 ? source.horizontalScale : 1;
}

VKData *VKPDFMakeTabList(const VKData *tabStops) {
  if (tabStops == nullptr || tabStops->bytes() == nullptr || tabStops->count() < 1 ||
      tabStops->elementSize() < static_cast<int64_t>(sizeof(VKPDFTabStop))) {
    return nullptr;
  }
  const int64_t count = tabStops->count();
  auto *list = new VKData(sizeof(VKTabStopRec), count, 0, 0, true);
  if (list->bytes() == nullptr) {
    list->release();
    return nullptr;
  }
  const auto *stops = reinterpret_cast<const VKPDFTabStop *>(tabStops->bytes());
  auto *tabs = reinterpret_cast<VKTabStopRec *>(list->bytes());
  for (int64_t index = 0; index < count; ++index) {
    const VKPDFTabStop &stop = stops[index];
    VKTabStopRec &tab = tabs[index];
    tab = VKTabStopRec{};
    tab.position = stop.position;
    tab.alignment = stop.reserved[0];
    tab.alignmentCharacter = stop.reserved[1];
    // The leader's low byte first, then its high byte; 0 bytes are left out.
    for (const uint64_t character : {stop.leader & 0xFF, (stop.leader >> 8) & 0xFF}) {
      if (character != 0) tab.leader[tab.leaderCount++] = static_cast<uint16_t>(character);
    }
  }
  return list;
}
