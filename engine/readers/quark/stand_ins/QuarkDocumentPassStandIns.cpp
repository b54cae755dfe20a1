// The steps of the QuarkXPress passes whose readers are not built yet:
// the graphic-shape part of newer items and the blend entries of their
// extension data. Each does nothing and answers 0 or null.

#include "engine/readers/quark/QuarkDocument.h"

namespace vkReader {

void QuarkDocument::mapShapeItemRecord(const QuarkItemRecord *, VKPageItem *) {}
int32_t QuarkDocument::swapBlendEntry(uint8_t *, int64_t) const { return 0; }

}  // namespace vkReader
