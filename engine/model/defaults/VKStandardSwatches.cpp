/*
 * Fills a document record with its built-in colours and inks from two constant tables. Each entry
 * point builds its dictionary privately, one object per table row, and stores it in the record
 * only after the last row has succeeded, so a failure half way leaves the record's pointer null
 * and a later call can start again. The ids must already be in the record, because they become the
 * dictionary keys.
 */
#include "engine/model/defaults/VKStandardSwatches.h"

#include <new>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/foundation/strings/VKMultilingualTable.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKInk.h"
#include "engine/model/swatches/VKColorSpec.h"
#include "engine/model/swatches/VKSwatchRecords.h"

namespace {

constexpr int64_t kInkCapacity = 4;
constexpr int64_t kInkGrowStep = 64;
constexpr uint32_t kSwatchRecordFlag = 0x1;

struct StandardSwatch {
  // A pointer to member: the row says which field of the record holds the id, so one constant
  // table serves any document, and rec->*swatch.id reads the actual number.
  int32_t VKDocumentDataRec::*id;
  const VKMultilingualTable *name;
  int32_t space;
  double components[4];
  double alpha;
  uint32_t kind;  // a VKColorFlags kind bit
};

const StandardSwatch kStandardSwatches[] = {
    {&VKDocumentDataRec::noneSwatchID, &kVKLocalizedNone, kVKColorSpaceRGB, {0, 0, 0, 0}, 0.0, 0x8},
    {&VKDocumentDataRec::paperSwatchID,
     &kVKLocalizedPaper,
     kVKColorSpaceCMYK,
     {0, 0, 0, 0},
     1.0,
     0x10},
    {&VKDocumentDataRec::blackSwatchID,
     &kVKLocalizedBlack,
     kVKColorSpaceCMYK,
     {0, 0, 0, 1},
     1.0,
     0x100},
    {&VKDocumentDataRec::registrationSwatchID,
     &kVKLocalizedRegistration,
     kVKColorSpaceCMYK,
     {1, 1, 1, 1},
     1.0,
     0x200},
};

struct ProcessInk {
  const char *name;
  double angle;
  double frequency;
  double neutralDensity;
  int32_t trapOrder;
  double display[3];
};

// Rows pair by position with the record's processInkIDs, so their order must not change. The
// display values are 8-bit levels scaled to 0..1; writing 178.0 keeps the division in floating
// point, giving about 0.698 where 178 / 255 would give 0.
const ProcessInk kProcessInks[] = {
    {"Process Cyan", 71.5651, 190, 0.61, 1, {0, 178.0 / 255, 235.0 / 255}},
    {"Process Magenta", 18.4349, 190, 0.76, 2, {226.0 / 255, 0, 127.0 / 255}},
    {"Process Yellow", 0, 200, 0.16, 3, {249.0 / 255, 244.0 / 255, 0}},
    {"Process Black", 45, 212, 1.7, 4, {0, 0, 0}},
};

VKRef<VKColorData> makeSwatch(const StandardSwatch &swatch, int32_t id) {
  VKColorSpec color;
  color.model = kVKColorModelProcess;
  color.space = swatch.space;
  // CMYK counts four components and RGB three. The loop below copies four either way; for the RGB
  // row the last one is a 0 outside the count.
  color.componentCount = swatch.space == kVKColorSpaceCMYK ? 4 : 3;
  for (int index = 0; index < 4; ++index) color.components[index] = swatch.components[index];
  color.colorID = id;
  color.flags |= swatch.kind;
  color.tint = 1.0;
  color.alpha = swatch.alpha;
  VKUniStr1024 name;
  VKLocalizedUniStr(swatch.name, &name);
  color.name = VKRef<VKString>::adopt(new (std::nothrow) VKString(&name));
  if (!color.name) return {};

  auto colorData = VKRef<VKColorData>::adopt(new (std::nothrow) VKColorData());
  if (!colorData) return {};
  VKColorRecordFromColor(&colorData->record, color);
  // Added with |= after the conversion, so the flags already in the record stay set.
  colorData->record.flags |= kSwatchRecordFlag;
  // The tag is set through this pointer, so a record left without a name counts as a failed
  // swatch.
  if (!colorData->record.Name) return {};
  colorData->record.Name->setTag(kVKStringTagBuiltInName);
  return colorData;
}

VKRef<VKInk> makeInk(const ProcessInk &process, int32_t id) {
  auto ink = VKRef<VKInk>::adopt(new (std::nothrow) VKInk());
  if (!ink) return {};
  VKInkRec &record = ink->record;
  record.Self = id;
  record.secondID = -1;
  record.flag = 1;
  record.Name = VKRef<VKString>::adopt(new (std::nothrow) VKString(process.name));
  if (!record.Name) return {};
  record.Name->setTag(kVKStringTagBuiltInName);
  record.Angle = process.angle;
  record.ConvertToProcess = 0;
  record.Frequency = process.frequency;
  record.NeutralDensity = process.neutralDensity;
  record.PrintInk = 1;
  record.TrapOrder = process.trapOrder;
  record.InkType = 0;
  record.builtIn = 1;
  record.aliasInkID = 0;
  for (int index = 0; index < 3; ++index) record.displayColor[index] = process.display[index];
  return ink;
}

}  // namespace

void VKCreateStandardSwatches(VKDocumentDataRec *rec) {
  if (rec == nullptr || rec->swatches != nullptr) return;
  auto swatches = VKRef<VKBinaryDict>::adopt(new (std::nothrow) VKBinaryDict());
  if (!swatches) return;
  for (const StandardSwatch &swatch : kStandardSwatches) {
    const int32_t id = rec->*swatch.id;
    VKRef<VKColorData> colorData = makeSwatch(swatch, id);
    if (!colorData) return;
    swatches->setObjectForKey(colorData.get(), id, kVKValueTypeObject, 0);
    // The store is checked by reading the object back; if it is not there, the unfinished
    // dictionary is dropped and the record stays as it was.
    if (swatches->objectForKey(id) != colorData.get()) return;
  }
  // detach hands the reference over to the record's plain pointer; without it the dictionary would
  // be released when the local goes out of scope.
  rec->swatches = swatches.detach();
}

void VKCreateProcessInks(VKDocumentDataRec *rec) {
  if (rec == nullptr || rec->inks != nullptr) return;
  auto inks =
      VKRef<VKBinaryDict>::adopt(new (std::nothrow) VKBinaryDict(kInkCapacity, kInkGrowStep));
  if (!inks) return;
  for (int index = 0; index < 4; ++index) {
    const int32_t id = rec->processInkIDs[index];
    VKRef<VKInk> ink = makeInk(kProcessInks[index], id);
    if (!ink) return;
    inks->setObjectForKey(ink.get(), id, kVKValueTypeObject, 0);
    if (inks->objectForKey(id) != ink.get()) return;
  }
  rec->inks = inks.detach();
}
