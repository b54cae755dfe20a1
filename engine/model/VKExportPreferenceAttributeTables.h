#pragma once

// The attribute tables of the EPUB, fixed-layout EPUB and HTML export
// elements of Preferences.xml, which the IDML reader fills the document's
// records from and the writer writes them with. Rows stand in the order the
// writer writes them for targets before 10.0; rows the writer writes only
// from a version on say so.

#include "engine/model/VKIDMLAttributeTable.h"

extern const VKIDMLAttributeTable kVKEPubExportPreferenceAttributes;
extern const VKIDMLAttributeTable kVKEPubFixedLayoutExportPreferenceAttributes;
extern const VKIDMLAttributeTable kVKHTMLExportPreferenceAttributes;
