#pragma once

// The frame of an external image placed by an OPI proxy form (a form with
// an /OPI dictionary and no size): the rectangle the form's content draws
// becomes the image frame, and the form's box on the page gives the image's
// size in samples and its resolution.
//
// The resolution and scales come from the box's size in samples. A second
// way, from a crop box and the CTM's side lengths, belongs to forms that
// carry the form-image mark (kVKPDFXObjectFormImage); no step of the
// reading sets that mark, so every proxy form is placed the first way and
// the record keeps no crop box.

#include "engine/foundation/geometry/VKRect.h"

struct VKPDFPage;
struct VKPDFXObject;

// Keeps the form's box as the page shows it (under the CTM and the page
// matrix): the ordered box and two of its opposite corners.
void VKPDFRecordFormBox(const VKPDFPage *page, VKPDFXObject *form);
// Places the external image of the page's current object in the rectangle
// drawn (page space, sides in order) and answers the frame, which becomes
// the object's bounds.
VKRect VKPDFPlaceExternalImageFrame(VKPDFPage *page, const VKRect &rectangle);
