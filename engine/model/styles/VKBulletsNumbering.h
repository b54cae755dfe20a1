#pragma once

// The bullet characters of a document (IDML ABullet) and its numbering lists
// (NumberingList).

#include <cstdint>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

struct VKABulletRec {
  int32_t value = 0;
  int32_t CharacterType = 0;
  int32_t CharacterValue = 0;  // the character code
  VKRef<VKString> BulletsFont;
  VKRef<VKString> BulletsFontStyle;
};

class VKABullet : public VKModelObject<VKABulletRec> {
 protected:
  ~VKABullet() override = default;
};

// The document's bullet table, made when the first ABullet is read.
struct VKBulletsNumberingRec {
  int32_t present = 0;          // 1 once an ABullet was read
  int32_t bulletsWithFont = 0;  // bullets that carried a BulletsFont
  // VKABullets by reading position (0, 1, 2, ...); the bullet count of an
  // InDesign document is this dictionary's, kept in no separate field.
  VKRef<VKBinaryDict> bullets;
};

class VKBulletsNumbering : public VKModelObject<VKBulletsNumberingRec> {
 protected:
  ~VKBulletsNumbering() override = default;
};

struct VKNumberingListRec {
  int32_t Self = 0;
  VKRef<VKString> Name;
  int32_t ContinueNumbersAcrossStories = 0;
  int32_t ContinueNumbersAcrossDocuments = 0;
};

class VKNumberingList : public VKModelObject<VKNumberingListRec> {
 protected:
  ~VKNumberingList() override = default;
};
