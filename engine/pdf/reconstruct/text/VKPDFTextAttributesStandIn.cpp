/*
 * Supplies the text-attribute functions with bodies that record nothing: registration returns 0,
 * comparisons report no match, record lists come back null with a count of 0, and the calls that
 * edit style runs change nothing. A caller that loops up to the count therefore does not reach the
 * null list. Only the release function works on the context.
 */
#include "engine/foundation/VKData.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"

int32_t VKPDFRegisterCharAttributes(VKPDFContext *, const VKPDFTextRecord *, int32_t) { return 0; }
int32_t VKPDFRegisterParaAttributes(VKPDFContext *, const VKPDFLineParagraph *, int32_t) { return 0; }
double VKPDFChooseTracking(VKPDFContext *, int32_t, double, double) { return 0; }
bool VKPDFTrackingInRange(VKPDFContext *, double) { return false; }
bool VKPDFCharAttributesMatchA(VKPDFContext *, const VKPDFCharAttributes *, const VKPDFCharAttributes *) { return false; }
bool VKPDFCharAttributesMatchB(VKPDFContext *, const VKPDFCharAttributes *, const VKPDFCharAttributes *) { return false; }
bool VKPDFCharAttributesMatchC(VKPDFContext *, const VKPDFCharAttributes *, const VKPDFCharAttributes *) { return false; }
bool VKPDFParaAttributesMatchA(VKPDFContext *, const VKPDFParaAttributes *, const VKPDFParaAttributes *) { return false; }
bool VKPDFParaAttributesMatchB(VKPDFContext *, const VKPDFParaAttributes *, const VKPDFParaAttributes *) { return false; }
bool VKPDFTabStopsEqual(const VKData *, const VKData *) { return false; }
void VKPDFExtendLastStyleRun(VKPDFContext *) {}
int32_t VKPDFExtendRunAtTextEnd(VKPDFContext *) { return 0; }
int32_t VKPDFSkipStyleRunChar(VKPDFContext *, int32_t) { return 0; }
void VKPDFRegisterLabelAttributes(VKPDFContext *, const VKPDFPageObject *, VKPDFListLabel *) {}
VKPDFCharAttributes *VKPDFCharAttributesList(VKPDFContext *) { return nullptr; }
int32_t VKPDFCharAttributesCount(VKPDFContext *) { return 0; }
VKPDFParaAttributes *VKPDFParaAttributesList(VKPDFContext *) { return nullptr; }
int32_t VKPDFParaAttributesCount(VKPDFContext *) { return 0; }
// Passes the address of each field, not its value, so that the helper can change the context's own
// pointers. The context must not be null, because it is dereferenced here without a check.
void VKPDFReleaseTextAttributes(VKPDFContext *context) {
  VKReleaseAndNull(&context->reconstruction.charAttributes);
  VKReleaseAndNull(&context->reconstruction.paraAttributes);
}
