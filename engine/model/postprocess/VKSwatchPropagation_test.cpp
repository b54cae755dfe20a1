/*
 * Runs the propagation three times over one small swatch table, adding used ids between runs. Each
 * run builds on the list and flags left by the one before, so the order of the steps matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/model/postprocess/VKPostProcess.h"

namespace {

VKColorData *addSwatch(VKBinaryDict *swatches, int32_t colorID) {
  auto *color = new VKColorData();
  color->record.colorID = colorID;
  swatches->setObjectForKey(color, colorID, 0, 0);
  // The dictionary's reference keeps the colour alive, so the returned pointer is valid only while
  // the swatch stays stored.
  color->release();
  return color;
}

void addStop(VKColorData *gradient, int32_t colorID) {
  if (!gradient->record.gradientStops)
    gradient->record.gradientStops = VKRef<VKArray>::adopt(new VKArray());
  auto *stop = new VKGradientStop();
  stop->record.colorID = colorID;
  gradient->record.gradientStops->addObject(stop);
  stop->release();
}

std::vector<int32_t> idsOf(const VKData *list) {
  std::vector<int32_t> ids(static_cast<size_t>(list->count()));
  // The list's count is in ids, not bytes, hence the multiplication for the copy.
  if (!ids.empty()) std::memcpy(ids.data(), list->bytes(), ids.size() * sizeof(int32_t));
  return ids;
}

TEST(SwatchPropagation, UsedGradientsMarkTheirStopsAndMixedInkGroupsAreFlagged) {
  VKDocumentDataRec rec;
  rec.swatches = new VKBinaryDict();
  addStop(addSwatch(rec.swatches, 20), 21);  // used gradient
  addStop(static_cast<VKColorData *>(rec.swatches->objectForKey(20)), 22);
  addStop(addSwatch(rec.swatches, 30), 31);  // unused gradient
  VKColorData *group = addSwatch(rec.swatches, 40);
  group->record.Space = 3;
  VKColorData *member = addSwatch(rec.swatches, 41);
  member->record.Space = 3;
  member->record.baseColorID = 40;
  VKColorData *single = addSwatch(rec.swatches, 50);
  // It has no base and no swatch names it, so it must stay unflagged.
  single->record.Space = 3;

  // usedSwatchIDs is still null, so the call returns before it reaches the group.
  VKPropagateUsedSwatches(&rec);  // no used ids: nothing
  EXPECT_FALSE(group->record.flags & kVKColorRecordMixedInkResolved);

  VKAddUniqueID(&rec, &rec.usedSwatchIDs, 20);
  VKPropagateUsedSwatches(&rec);
  // Gradient 20 brings in 21 and 22; 31 stays out because gradient 30 is unused.
  EXPECT_EQ(idsOf(rec.usedSwatchIDs), (std::vector<int32_t>{20, 21, 22}));
  EXPECT_TRUE(group->record.flags & kVKColorRecordMixedInkResolved);
  EXPECT_FALSE(member->record.flags & kVKColorRecordMixedInkResolved);
  EXPECT_FALSE(single->record.flags & kVKColorRecordMixedInkResolved);

  // A used mixed-ink group makes its members used.
  VKAddUniqueID(&rec, &rec.usedSwatchIDs, 40);
  VKPropagateUsedSwatches(&rec);
  // The stops are not added twice, and group 40 brings in 41, whose base it is.
  EXPECT_EQ(idsOf(rec.usedSwatchIDs), (std::vector<int32_t>{20, 21, 22, 40, 41}));
  VKReleaseAndNull(&rec.swatches);
  VKReleaseAndNull(&rec.usedSwatchIDs);
}

}  // namespace
