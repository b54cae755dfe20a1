#pragma once

// The attributes of a new document's TextDefault dictionary, in insertion
// order, each with its default value and the field of the default character
// or paragraph record that keeps it (none for attributes the records do not
// carry, which take the row's value directly).

#include <cstdint>

#include "engine/model/attributes/VKCharAttribs.h"
#include "engine/model/attributes/VKParaAttribs.h"

// Where a row's value comes from.
enum class VKTextDefaultSource : uint8_t {
  number,            // the row's number
  blackSwatch,       // the document's Black swatch id
  noneSwatch,        // the document's None swatch id
  noCharacterStyle,  // the id of "[No character style]"
  language,          // the document's default language number
  font,              // the character record's font id
  string,            // a string member of a record
  strokeType,        // the stroke style id in number
  point,             // the point (number, number)
  bullet,            // the bullet character code in number
  tabList,           // an empty tab list
  present,           // an attribute without a value
};

// The string members of the default records.
enum class VKTextDefaultString : uint8_t {
  none,
  fontStyle,
  rubyString,
  rubyFontStyle,
  kentenFontStyle,
  bulletsFontStyle,
  numberingExpression,
  bulletsTextAfter,
};

struct VKTextDefaultRow {
  const char *name;  // the attribute name in the TextDefault element
  VKTextDefaultSource source;
  double number;
  // At most one of the four is set: the record field that keeps the value.
  int32_t VKCharAttribs::*characterInteger;
  double VKCharAttribs::*characterReal;
  int32_t VKParaAttribs::*paragraphInteger;
  double VKParaAttribs::*paragraphReal;
  VKTextDefaultString stringMember;
  const char *text;  // the default text of a string member
};

constexpr int kVKTextDefaultRowCount = 266;

extern const VKTextDefaultRow kVKTextDefaultRows[kVKTextDefaultRowCount];
