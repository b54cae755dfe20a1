/*
 * Builds one hyperlink as three records that refer to each other by id, in the order source,
 * appearance, destination. The source is filled first because the other two copy its Source id,
 * its destinationKey and its texts, while its own Self comes back from the appearance. A non-zero
 * textSourceID switches to new object ids and numbered names.
 */
#include "engine/model/navigation/VKAddHyperlink.h"

#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/navigation/VKHyperlinkAppearance.h"
#include "engine/model/navigation/VKHyperlinkDestination.h"
#include "engine/model/navigation/VKHyperlinkSource.h"

namespace {

// The list pointer is passed by address so that a missing list can be stored back. After release()
// the list's reference is what keeps the object alive, so callers must not release the result.
template <typename T>
T *appendNew(VKArray **list) {
  if (*list == nullptr) *list = new VKArray();
  auto *object = new T();
  (*list)->addObject(object);
  object->release();
  return object;
}

std::string numberSuffix(int64_t value) { return " #" + std::to_string(value); }

}  // namespace

VKHyperlinkSource *VKAddHyperlink(VKDocumentDataRec *rec, int32_t kind, int32_t targetNumber,
                                  int32_t destinationKind, int32_t number,
                                  const VKUniStr1024 *sourceName,
                                  const VKUniStr1024 *destinationText, int32_t textSourceID,
                                  int32_t index) {
  if (rec == nullptr) return nullptr;
  auto *source = appendNew<VKHyperlinkSource>(&rec->hyperlinkSources);
  // Counted after the append, so the new source is included: the first hyperlink gets 1, which
  // also serves as the default for both numbers below.
  const auto count = static_cast<int32_t>(rec->hyperlinkSources->count());
  if (targetNumber < 1) targetNumber = count;
  if (number < 1) number = count;
  const bool separateText = textSourceID != 0;

  VKHyperlinkSourceRec &link = source->record;
  // Ids are drawn in the order of these statements: two for a plain hyperlink, four with a
  // separate text source. Reordering them changes which id each field gets.
  link.Source = VKNextObjectID(rec);
  link.kindValue = kind;
  link.targetNumber = separateText ? VKNextObjectID(rec) : targetNumber;
  link.textSourceValue = separateText ? textSourceID : targetNumber;
  link.indexValue = index;
  link.destinationKind = destinationKind;
  link.destinationKey = separateText ? VKNextObjectID(rec) : number;
  if (sourceName != nullptr) VKUniStrCopy(&link.sourceName, sourceName);
  // Widened to 64 bits before adding 1, so the largest index can't overflow. Index 2 gives " #3"
  // here, but " #2" in the destination's name below.
  if (separateText)
    VKUniStrAppendCString(&link.sourceName, numberSuffix(static_cast<int64_t>(index) + 1).c_str());
  if (destinationText != nullptr) VKUniStrCopy(&link.destinationText, destinationText);
  link.Name = VKRef<VKString>::adopt(new VKString(("Hyperlink" + numberSuffix(count)).c_str()));

  auto *appearance = appendNew<VKHyperlinkAppearance>(&rec->hyperlinks);
  VKHyperlinkAppearanceRec &look = appearance->record;
  look.Self = VKNextObjectID(rec);
  // Source and appearance share one hyperlink id, which doesn't exist until the appearance has
  // been made.
  link.Self = look.Self;
  look.Source = link.Source;
  look.DestinationUniqueKey = link.destinationKey;
  // Read from the link's stored texts, so both must be complete by now, the source name's suffix
  // included.
  look.destinationText = VKRef<VKString>::adopt(new VKString(&link.destinationText));
  look.nameCopy = VKRef<VKString>::adopt(new VKString(&link.sourceName));
  look.Visible = 0;
  look.Width = 0;
  look.BorderColor = kVKHyperlinkDefaultBorderColor;
  look.Highlight = 0;
  look.BorderStyle = 0;
  look.lastValue = 1;

  auto *destination = appendNew<VKHyperlinkDestination>(&rec->hyperlinkDestinations);
  VKHyperlinkDestinationRec &target = destination->record;
  target.kind = destinationKind;
  target.ownID = link.destinationKey;
  target.source = link.Source;
  // Depends on kind, whereas the destination's own kind field takes destinationKind.
  target.Hidden = kind == kVKDestinationURL ? 0 : 1;
  target.DestinationUniqueKey = link.destinationKey;
  target.values[1] = number;
  // The suffix goes on the name alone; DestinationURL is built separately and keeps the plain
  // text, so the address stays unchanged.
  auto *name = new VKString(look.destinationText.get());
  if (separateText) name->appendCString(numberSuffix(index).c_str());
  target.Name = VKRef<VKString>::adopt(name);
  target.DestinationURL = VKRef<VKString>::adopt(new VKString(look.destinationText.get()));
  target.ViewPercentage = 1.0;
  target.viewValue = 1;
  for (double &coordinate : target.viewBounds) coordinate = kVKUnsetViewCoordinate;

  // Keeps the number after defaulting. destinationKey can't serve for this, as it may hold a new
  // object id, and VKAddHyperlinkFromRecord passes this field on as number.
  link.value = number;
  return source;
}

VKHyperlinkSource *VKAddHyperlinkFromRecord(VKDocumentDataRec *rec,
                                            const VKHyperlinkSource *templateSource) {
  if (templateSource == nullptr) return nullptr;
  const VKHyperlinkSourceRec &link = templateSource->record;
  // A null rec needs no check here, since VKAddHyperlink returns null for it.
  return VKAddHyperlink(rec, link.kindValue, link.targetNumber, link.destinationKind, link.value,
                        &link.sourceName, &link.destinationText, link.textSourceValue,
                        link.indexValue);
}
