// STAND-IN for gs and Do (with the graphics-state parameters, XObjects and the form
// runner) until the XObject code lands: the name operand is
// dropped and nothing is drawn. The XObject helper replaces this file whole.

#include "engine/pdf/content/interpreter/VKPDFOperators.h"
#include "engine/pdf/content/interpreter/VKPDFXObjectOperators.h"
#include "engine/pdf/file/document/VKPDFContext.h"

namespace {

void dropName(VKPDFContext *context, VKPDFPage *, int32_t) { VKPDFClearLastName(context); }

constexpr VKPDFOperator kOperators[] = {{"gs", 0, dropName}, {"Do", 0, dropName}};

}  // namespace

VKPDFOperatorFamily VKPDFXObjectOperators() {
  return {kOperators, static_cast<int32_t>(sizeof(kOperators) / sizeof(kOperators[0]))};
}

int32_t VKPDFEmitImageFields(VKPDFContext *, VKPDFPage *, VKPDFPageObject *) { return 0; }
