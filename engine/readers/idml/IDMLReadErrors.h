#pragma once

// Error ids of the entries the IDML reader adds to the document's error list;
// the parameter text names the part (and the limit passed).

#include <cstdint>

constexpr int32_t kVKIDMLErrorDamagedPart = 1;  // failure: the read ends with -3
constexpr int32_t kVKIDMLErrorMissingPart = 2;  // warning: an optional part is absent
// Warning: a Language that no row of the language table names; it gets a
// number of its own.
constexpr int32_t kVKIDMLErrorUnknownLanguage = 3;
// Warning: a print element of Preferences.xml that is not one well-formed
// element; it is dropped.
constexpr int32_t kVKIDMLErrorDroppedPrintElement = 4;
// Warning: an element of a story that could not be kept (a table past the
// size limits, a row, column or cell past its table's size, a text variable
// instance in a document without text variables); it is passed over.
constexpr int32_t kVKIDMLErrorSkippedElement = 5;
// Warning: a page item whose ItemLayer names no layer of its spread; it goes
// to the spread's first layer.
constexpr int32_t kVKIDMLErrorUnknownItemLayer = 6;
