#pragma once

// The default graphic attributes of a new document's page items and object
// styles, the frame-fitting defaults of object styles and the attributes of
// the root table style "[No table style]".

#include "engine/foundation/containers/VKBinaryDict.h"

struct VKDocumentDataRec;

// Sets the default graphic attribute record once per document (documentFlags
// bit 9); a reader's later changes to it stay.
void VKInitDefaultGraphicAttribs(VKDocumentDataRec *rec);

// Each returns a new dictionary (one reference for the caller), or null when
// it cannot be built whole.
// The Graphic attributes of the default record (set first when needed).
VKBinaryDict *VKCreateDefaultGraphicAttributes(VKDocumentDataRec *rec);
// The seven FrameFittingOption attributes of an object style.
VKBinaryDict *VKCreateDefaultFrameFittingAttributes(VKDocumentDataRec *rec);
// The attributes of "[No table style]".
VKBinaryDict *VKCreateDefaultTableStyleAttributes(VKDocumentDataRec *rec);
