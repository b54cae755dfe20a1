/*
 * Gives a function record its starting values and releases the lists it owns. A reset overwrites
 * the list pointers without releasing them, so a record that holds lists has to be freed before it
 * is reset.
 */
#include "engine/pdf/content/colour/VKPDFFunction.h"

#include <cstring>

#include "engine/foundation/containers/VKData.h"

namespace {

void resetNoInk(VKPDFColorEntry *entry) {
  memset(entry, 0, sizeof *entry);
  VKPDFColorEntryReset(entry, kVKPDFModelCMYK);
  entry->rgb[0] = entry->rgb[1] = entry->rgb[2] = 65535;
}

}  // namespace

void VKPDFColorLookupReset(VKPDFFunction *function) {
  memset(static_cast<void *>(function), 0, sizeof *function);
  function->bitsPerSample = 8;
  VKMatrixSetIdentity(&function->matrix);
  resetNoInk(&function->c0);
  function->c1 = function->c0;
}

void VKPDFFunctionFree(VKPDFFunction *function) {
  VKReleaseAndNull(&function->samples);
  VKReleaseAndNull(&function->program);
  VKReleaseAndNull(&function->subFunctions);
}
