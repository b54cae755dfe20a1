/*
 * Answers the name and title of a style by going, at each call, from the document link to the
 * document record, on to the style group that paragraph_ selects and then to the entry under the
 * facade's id. No style pointer is kept between calls, and a gap at any step gives a null style
 * and so no name.
 */
#include "bridge/facade/DSStyleObjects.h"

#include "bridge/facade/DSDocumentRecords.h"
#include "bridge/facade/DSLocalizedString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/styles/VKStyle.h"

DSStyleObject::DSStyleObject(uint32_t id, DSDocumentObject *document, bool paragraph)
    : DSObject(id), paragraph_(paragraph) {
  if (document != nullptr) link_ = document->link();
}

VKStyle *DSStyleObject::vkStyleRec() const {
  DSDocumentObject *document = documentObject();
  VKDocumentDataRec *record = document != nullptr ? document->vkDocumentDataRecPtr() : nullptr;
  if (record == nullptr) return nullptr;
  VKBinaryDict *styles =
      DSStylesOf(paragraph_ ? record->paragraphStyleGroup : record->characterStyleGroup);
  return styles != nullptr
             ? dynamic_cast<VKStyle *>(styles->objectForKey(static_cast<int32_t>(objectId())))
             : nullptr;
}

std::optional<std::string> DSStyleObject::name() const {
  const VKStyle *style = vkStyleRec();
  if (style == nullptr || !style->record.Name || style->record.Name->length() == 0)
    return std::nullopt;
  return std::string(style->record.Name->cString());
}

// The format filled with the name; a missing name fills in "(null)", as a
// formatted null object does.
std::optional<std::string> DSStyleObject::title() const {
  const std::string format =
      DSLocalizedString(paragraph_ ? "Paragraph Style: %@" : "Character Style: %@");
  const std::string filling = name().value_or("(null)");
  // The + 2 below skips the placeholder itself: "Character Style: %@" with the name Bold gives
  // "Character Style: Bold". A format without a placeholder is returned unfilled.
  const size_t at = format.find("%@");
  if (at == std::string::npos) return format;
  return format.substr(0, at) + filling + format.substr(at + 2);
}
