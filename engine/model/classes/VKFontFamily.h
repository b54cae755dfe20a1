#pragma once

// The fonts a document uses: font families (IDML FontFamily), kept in the
// document's fontFamilies dictionary under the family id, each with its list
// of fonts (IDML Font).

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/model/classes/VKModelObject.h"

// The font type of a family or font that no source has given yet.
constexpr int32_t kVKFontTypeUnknown = 27;
// The font source code of a font that names a TypekitID.
constexpr int32_t kVKFontSourceTypekit = 4;

// The platform part of a family or font, filled by the font services: the
// system font found for it and its name variants. This is the font file
// block (VKFontFileBlock): the resolved path, the platform fonts, the ten
// texts read from the file, its size, nine file flags and the user's path.
struct VKFontInformation {
  const VKString *nameReference = nullptr;  // borrowed
  VKRef<VKString> systemName;
  void *platformObjects[3] = {};  // borrowed
  VKRef<VKString> names[10];
  uint64_t value = 0;
  int32_t fontType = kVKFontTypeUnknown;
  int32_t fontSource = 0;
  uint32_t flags = 0;            // nine flags
  VKRef<VKString> overridePath;  // the font file the user chose; null when none
};

// How a family or font is used in the document, as the usage scan records
// it: flag bit 1 set when used; the smallest and largest point size used
// (0 = none recorded).
struct VKFontUsage {
  uint32_t flags = 0;  // eight flags
  double smallestSize = 0;
  double largestSize = 0;
};

enum VKFontFamilyFlag : uint32_t {
  kVKFontFamilyHasTypekitFont = 1u << 3,
};

// The family record (VKFontFamilyRecord).
struct VKFontFamilyRec {
  int32_t Self = 0;
  int32_t secondID = 0;  // the id as read
  int32_t values[2] = {};
  // The first FontType its fonts give, while still kVKFontTypeUnknown.
  int32_t fontType = kVKFontTypeUnknown;
  int32_t value = 0;
  VKRef<VKString> Name;
  VKRef<VKString> strings[3];
  int16_t shortValues[4] = {};
  VKRef<VKArray> fonts;       // VKFontStyles; made with the first font
  int32_t writingScript = 0;  // the first non-zero WritingScript of its fonts
  VKRef<VKArray> list;
  int32_t listValue = 0;
  VKUniStr64 fixedNames[2] = {};
  uint32_t flags = 0;  // VKFontFamilyFlag bits (11 used)
  int32_t secondValue = 0;
  int32_t fontSource = 0;  // kVKFontSourceTypekit with a TypekitID font
  VKFontUsage usage;
  VKFontInformation fontInformation;
  void *pointers[2] = {};  // borrowed
  VKRef<VKData> buffer;
  VKRef<VKString> lastString;
};

class VKFontFamily : public VKModelObject<VKFontFamilyRec> {
 protected:
  ~VKFontFamily() override = default;
};

// The record of one font of a family (VKFontStyleRecord).
struct VKFontStyleRec {
  VKRef<VKString> FontFamily;
  VKRef<VKString> Name;
  VKRef<VKString> PostScriptName;
  int32_t Status = 0;
  VKRef<VKString> FontStyleName;
  int32_t FontType = kVKFontTypeUnknown;
  int32_t WritingScript = 0;
  VKRef<VKString> FullName;
  VKRef<VKString> FullNameNative;
  VKRef<VKString> FontStyleNameNative;
  VKRef<VKString> PlatformName;
  VKRef<VKString> Version;
  VKRef<VKString> TypekitID;
  int32_t values[2] = {};
  VKUniStr64 fixedNames[2] = {};
  uint32_t flags = 0;  // 11 flags
  int32_t secondValue = 0;
  int32_t fontSource = 0;  // kVKFontSourceTypekit when TypekitID is given
  VKFontUsage usage;
  VKFontInformation fontInformation;
  void *pointers[2] = {};  // borrowed
  VKRef<VKString> lastString;
};

class VKFontStyle : public VKModelObject<VKFontStyleRec> {
 protected:
  ~VKFontStyle() override = default;
};

// Appends a font to the family's list (made on the first font). The family
// takes the first FontType other than kVKFontTypeUnknown and the first
// non-zero WritingScript that its fonts give; a font with a non-empty
// TypekitID marks itself and the family with the Typekit source code.
void VKFontFamilyAddFont(VKFontFamily *family, VKFontStyle *font);
