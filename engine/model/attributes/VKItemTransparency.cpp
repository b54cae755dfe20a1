/*
 * Works out the transparency settings of a page item or a picture by copying a whole set of
 * defaults and then laying the object's own attributes over it; the copy has to come first, as it
 * replaces every setting. The last function goes the other way and stores a drop shadow in a page
 * item's attributes.
 */
#include "engine/model/attributes/VKItemTransparency.h"

#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"

namespace {

const VKStyle *objectStyleOf(const VKDocumentDataRec *document, int32_t styleID) {
  const auto *group = dynamic_cast<const VKStylesGroup *>(document->objectStyleGroup);
  // A null result makes the caller fall back to the page-item defaults, as it also does for an id
  // the group does not hold.
  if (group == nullptr || styleID == 0) return nullptr;
  return VKStyleByID(group->record.styles.get(), styleID);
}

}  // namespace

void VKResolveItemTransparency(const VKDocumentDataRec *document, const VKPageItemRec *item,
                               VKTransparencySettings *settings) {
  if (document == nullptr || item == nullptr || settings == nullptr) return;
  const VKStyle *style = objectStyleOf(document, item->AppliedObjectStyle);
  *settings =
      style != nullptr ? style->record.objectStyle.transparency : document->pageItemTransparency;
  VKReadTransparencyAttributes(item->attributes.get(), settings, 0);
}

void VKResolvePictureTransparency(const VKDocumentDataRec *document, const VKPicBoxRec *picture,
                                  VKTransparencySettings *settings) {
  if (document == nullptr || picture == nullptr || settings == nullptr) return;
  *settings = document->defaultTransparency;
  VKReadTransparencyAttributes(picture->attributes.get(), settings, 0);
}

void VKWriteDropShadowAttributes(VKPageItemRec *item, const VKDropShadowSetting *shadow) {
  if (item == nullptr || shadow == nullptr) return;
  VKBinaryDict *dictionary = VKOwnAttributes(&item->attributes);
  VKWriteDropShadowToDictionary(&dictionary, shadow);
  // An item that still has no dictionary takes over the reference in the local pointer, without a
  // further retain.
  if (!item->attributes) item->attributes = VKRef<VKBinaryDict>::adopt(dictionary);
}
