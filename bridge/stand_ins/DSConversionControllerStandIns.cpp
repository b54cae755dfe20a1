// The exporters this build does not contain yet: story text export and the
// JSON writer. Each answers "not supported", which the
// controller reports as a failure to create the output.

#include "bridge/conversion/DSConversionController.h"
#include "engine/model/VKDocument.h"

int32_t DSConversionController::prepareTextConversion() { return kVKStatusNotSupported; }

int32_t DSConversionController::writeJSON(VKFilePath *) { return kVKStatusNotSupported; }
