#pragma once

// The list definition of bulleted or numbered paragraphs. A paragraph's
// attribute record points at the definition's record without owning it.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKModelObject.h"

// Kinds of list definition.
enum VKBulletStyleKind : int32_t {
  kVKBulletStyleBullets = 0,
  kVKBulletStyleNumbering = 1,
};

struct VKBulletStyleRec {
  int32_t position = 0;  // index in the list that holds the definitions
  VKRef<VKString> name;
  int32_t listNumber = 0;  // the list number a paragraph's list settings carry
  VKRef<VKObject> readerObject;
  int32_t readerValue = 0;
  double firstIndent = 0;
  double indent = 0;      // of the bullet or number
  uint8_t alignment = 0;  // BulletsAlignment or NumberingAlignment code
  VKRef<VKString> readerTexts[2];
  int32_t kind = kVKBulletStyleBullets;  // a VKBulletStyleKind
  int32_t numberingFormat = 0;           // NumberingFormat code
  VKRef<VKString> bulletText;
  // First code unit of the bullet text, 8226 when the text is empty; written
  // as a 16-bit character.
  int32_t bulletChar = 0;
  VKRef<VKString> textAfter;            // BulletsTextAfter; "^t" for bullet lists
  VKRef<VKString> numberingExpression;  // "^#^t" for numbered lists
  uint8_t readerByte = 0;
  uint16_t flags = 0;
  int32_t bulletsCharacterStyle = 0;  // character style id
};

class VKBulletStyle : public VKModelObject<VKBulletStyleRec> {
 protected:
  ~VKBulletStyle() override = default;
};
