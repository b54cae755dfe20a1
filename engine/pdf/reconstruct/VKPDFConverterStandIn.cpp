#include "engine/pdf/reconstruct/VKPDFConverterStandIn.h"

bool VKPDFBlockOffPage(VKPDFContext *, const VKRect *) { return false; }

void VKPDFMakeDropShadow(VKPDFContext *, VKPageItem *, VKPDFPageObject *) {}

VKPageItem *VKPDFTextBlockFrame(const VKPDFTextBlock *) { return nullptr; }

const VKPDFPageObject *VKPDFTextBlockFirstObject(const VKPDFTextBlock *) { return nullptr; }
