// Probes of the readers this build does not contain yet: every file is "not
// this format" until the reader and its probe exist.

#include "bridge/facade/VKDocumentRecognizers.h"

int32_t VKRecognizeAffinityPublisher(VKInputStream *, int32_t) { return -1; }
