#pragma once

// Style groups of the document record as the IDML readers use them.

#include <cstdint>

class VKStyle;
class VKStylesGroup;
struct VKDocumentDataRec;

namespace vkReader::styles {

// The document's group of a style kind; made (empty) when make is set and
// the record has none. Null when the record holds something else there.
VKStylesGroup *styleGroup(VKDocumentDataRec *record, int32_t kind, bool make);
// The first style of the group, in storage order, whose name equals name
// byte for byte; null for a null group or none.
VKStyle *findStyleByName(const VKStylesGroup *group, const char *name);

}  // namespace vkReader::styles
