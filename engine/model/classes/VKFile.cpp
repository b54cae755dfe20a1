/*
 * Clears a file record's strings, leaving its borrowed source and value untouched.
 */
#include "engine/model/classes/VKFile.h"

void VKReleaseFileRecord(VKFileRec *record) {
  if (record == nullptr) return;
  record->location = {};
  for (VKRef<VKString> &name : record->names) name = {};
  record->seventhName = {};
}
