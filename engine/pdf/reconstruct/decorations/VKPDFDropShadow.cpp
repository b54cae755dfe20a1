#include "engine/pdf/reconstruct/decorations/VKPDFDropShadow.h"

#include <cmath>

#include "engine/foundation/geometry/VKRect.h"
#include "engine/model/attributes/VKItemTransparency.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFObjectColors.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionServices.h"

namespace {

constexpr int32_t kDropMode = 1;
constexpr double kShadowSize = 5;
// Offsets beyond these are the shadow's own business: they become this.
constexpr double kLargestOffset = 7;
// The object's flag: it has a drop shadow.
constexpr uint32_t kHasDropShadow = 1u << 19;

bool drawing(int32_t kind) {
  return kind == kVKPDFObjectPath || kind == kVKPDFObjectText || kind == kVKPDFObjectRectangle ||
         kind == kVKPDFObjectImage;
}

bool meet(const VKRect &a, const VKRect &b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

double clampedOffset(double value) {
  return value > kLargestOffset || value < 0 ? kLargestOffset : value;
}

}  // namespace

// Shadows are marked in this system only by the /Shadow style of marked
// content (shadowStyle): the object drawn just before must carry that mark,
// and an object that carries it is itself a shadow and takes none. The
// offsets are measured between the two drawn objects on the page, where the
// page shows the shadow, rather than taken from the style's /Offset, which
// is given in the space of the content that drew it.
void VKPDFMakeDropShadow(VKPDFContext *context, VKPageItem *item, VKPDFPageObject *object) {
  if (context == nullptr || object == nullptr || VKPDFHasPageItem(context, item) == 0) return;
  if (object->shadowStyle != 0 || VKRectIsDegenerate(&object->bounds, kVKRectDegenerateBothSides))
    return;
  VKPDFPage *page = context->currentPage;
  if (page == nullptr || page->objects == nullptr) return;
  VKPDFPageObject *objects = VKPDFPageObjects(page->objects);
  const int64_t index = object - objects;
  if (index <= 0 || index >= VKPDFPageObjectCount(page->objects)) return;
  VKPDFPageObject *shadow = nullptr;
  for (int64_t before = index - 1; before > 0 && shadow == nullptr; --before) {
    if (drawing(objects[before].kind)) shadow = &objects[before];
  }
  if (shadow == nullptr || shadow->modelObject == nullptr || shadow->image != nullptr ||
      shadow->shadowStyle == 0 || shadow->blendMode < 0) {
    return;
  }
  shadow->paint.flags |= kVKPDFPaintFill;
  VKPDFResolveObjectColors(context, &shadow->paint);
  if (!meet(shadow->bounds, object->bounds)) return;

  VKDropShadowSetting setting;
  setting.mode = kDropMode;
  setting.blendMode = shadow->blendMode;
  setting.xOffset = clampedOffset(shadow->bounds.left - object->bounds.left);
  setting.yOffset = clampedOffset(shadow->bounds.top - object->bounds.top);
  setting.distance = std::hypot(setting.xOffset, setting.yOffset);
  setting.size = kShadowSize;
  setting.effectColor = shadow->paint.fillColorSecondId;
  // The shadow's opacity relative to the object's, at most 1; the shadow's
  // own opacity when the object's gives no measure (fully transparent). As
  // with the offsets, the drawn fills give it, never the style's /Color,
  // whose components the producers give in the colour space of the content
  // that drew it, with no agreed alpha among them.
  double opacity = 1;
  const double shadowAlpha = shadow->paint.fillAlpha;
  const double objectAlpha = object->paint.fillAlpha;
  if (shadowAlpha > 0 && objectAlpha > 0) {
    opacity = std::fmin(shadowAlpha / objectAlpha, 1);
  } else if (shadowAlpha > 0) {
    opacity = std::fmin(shadowAlpha, 1);
  }
  setting.opacity = 100 * opacity;
  VKWriteDropShadowAttributes(&item->record, &setting);

  auto *shadowItem = static_cast<VKPageItem *>(shadow->modelObject);
  if (VKPDFDiscardPageItem(context, shadowItem) == 1) {
    shadow->kind = kVKPDFObjectEmpty;
    shadow->modelObject = nullptr;
  }
  object->objectFlags |= kHasDropShadow;
}
