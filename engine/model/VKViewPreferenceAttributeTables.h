#pragma once

// The attribute tables of the pasteboard and view elements of
// Preferences.xml, which the IDML reader fills the document's records from
// and the writer writes them with, in written order (the order of targets
// from 13.1 on).

#include "engine/model/VKIDMLAttributeTable.h"

extern const VKIDMLAttributeTable kVKPasteboardPreferenceAttributes;
// Its measurement unit rows (kVKIDMLConvertMeasurementUnits) are read and
// written by the element's own reader and writer; the line, typographic and
// text size units have no field: the model keeps them as points.
extern const VKIDMLAttributeTable kVKViewPreferenceAttributes;
