#pragma once

// Composite fonts for CJK text (IDML CompositeFont, CompositeFontEntry) and
// the small font support classes: style name pairs and glyphs.

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

struct VKCompositeFontRec {
  int32_t Self = 0;
  VKRef<VKString> Name;
  VKRef<VKArray> entries;  // VKCompositeFontEntries
  VKRef<VKObject> members[4];
  // The three 16-bit values the source stores after the names, kept as read.
  int32_t values[3] = {};
};

class VKCompositeFont : public VKModelObject<VKCompositeFontRec> {
 protected:
  ~VKCompositeFont() override = default;
};

struct VKCompositeFontEntryRec {
  int32_t Self = 0;
  VKRef<VKString> Name;
  VKRef<VKString> AppliedFont;
  VKRef<VKString> FontStyle;
  VKRef<VKString> CustomCharacters;
  double RelativeSize = 0;
  double HorizontalScale = 0;
  double VerticalScale = 0;
  double BaselineShift = 0;
  int32_t Locked = 0;
  int32_t ScaleOption = 0;
  VKRef<VKObject> attachment;
  // As an InDesign document stores them: the character-range count (the
  // ranges themselves are the attachment) and the four character-class
  // values, any of which, when not 0, sets ScaleOption.
  int32_t rangeCount = 0;
  int32_t classValues[4] = {};
};

class VKCompositeFontEntry : public VKModelObject<VKCompositeFontEntryRec> {
 protected:
  ~VKCompositeFontEntry() override = default;
};

struct VKFontStyleNameRec {
  int32_t hasHyphen = 0;  // 1 when the font name held a "-"
  VKRef<VKString> familyPart;
  VKRef<VKString> stylePart;
};

class VKFontStyleName : public VKModelObject<VKFontStyleNameRec> {
 protected:
  ~VKFontStyleName() override = default;
};

// A glyph of the model's class list. No reader makes one: an attribute's
// custom glyph (a name and a glyph number) is held as a VKCustomGlyph, the
// value the attribute writers and the page views read.
struct VKGlyphRec {
  VKRef<VKObject> content;
  int32_t glyphID = 0;
  uint32_t character = 0;
};

class VKGlyph : public VKModelObject<VKGlyphRec> {
 protected:
  ~VKGlyph() override = default;
};
