// The exporter this build does not contain yet: the JSON writer. It answers
// "not supported", which the controller reports as a failure to create the
// output.

#include "bridge/conversion/DSConversionController.h"
#include "engine/model/VKDocument.h"

int32_t DSConversionController::writeJSON(VKFilePath *) { return kVKStatusNotSupported; }
