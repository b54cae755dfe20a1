#pragma once

// The attribute tables of the pasteboard and view elements of
// Preferences.xml, which the IDML reader fills the document's records from
// and the writer writes them with, in written order (the order of targets
// from 13.1 on).

#include "engine/model/VKIDMLAttributeTable.h"

extern const VKIDMLAttributeTable kVKPasteboardPreferenceAttributes;
