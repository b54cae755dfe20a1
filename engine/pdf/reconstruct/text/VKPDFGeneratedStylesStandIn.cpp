/*
 * Gives the style makers and finders bodies that answer 0 and make nothing. The two name builders
 * hand back a cleared string, so a caller still gets a defined name, and the list label and range
 * functions leave their output record untouched.
 */
#include "engine/pdf/reconstruct/text/VKPDFGeneratedStyles.h"

int32_t VKPDFFindMatchingCharStyle(VKPDFContext *, const VKPDFCharAttributes *) { return 0; }
int32_t VKPDFMakeCharStyle(VKPDFContext *, VKPDFCharAttributes *) { return 0; }
void VKPDFCharStyleName(VKPDFContext *, const VKPDFCharAttributes *, VKUniStr1024 *name) {
  VKUniStrClear(name);
}
int32_t VKPDFFindMatchingParaStyle(VKPDFContext *, const VKPDFParaAttributes *) { return 0; }
int32_t VKPDFMakeParaStyle(VKPDFContext *, VKPDFParaAttributes *) { return 0; }
void VKPDFParaStyleName(VKPDFContext *, const VKPDFParaAttributes *, VKUniStr1024 *name) {
  VKUniStrClear(name);
}
void VKPDFApplyListLabel(VKPDFContext *, const VKPDFParaAttributes *, VKParaAttribs *) {}
void VKPDFCharAttribsFromRecord(VKDocumentDataRec *, VKCharAttribs *, const VKPDFCharAttributes *) {}
