#pragma once

// The operator dispatch of the content interpreter.
//
// Operators come in families, one file each; every family gives a table of
// VKPDFOperator entries. The interpreter looks an operator token up in the
// joined table, checks that at least operandCount numbers were pushed since
// the previous operator (otherwise the operator is dropped), calls the
// handler and clears the operands afterwards.
//
// A handler reads its operands with VKPDFOperandReal / VKPDFOperandInteger
// (index 0 is the first operand of this operator) and the name operand with
// VKPDFLastName. `nested` is 0 for page content and 1 inside forms and
// pattern cells.
//
// Families and who fills them:
//   VKPDFGraphicsStateOperators.cpp  q Q cm w J j M d i ri BX EX
//   VKPDFPathOperators.cpp           m l c v y h re W W* n S s f F f* B B* b b* sh
//   VKPDFMarkedContentOperators.cpp  BMC BDC EMC MP DP
//   VKPDFInlineImageOperators.cpp    BI (inline images, read and placed)
//   VKPDFTextOperators.cpp           BT ET Tc Tw Tz TL Tf Tr Ts Td TD Tm T* Tj TJ ' " d0 d1
//   VKPDFColourOperators.cpp         g G rg RG k K cs CS sc SC scn SCN              (colour)
//   VKPDFXObjectOperators.cpp        gs Do
// A stand-in family file is replaced whole by the code that owns it.

#include <cstdint>

#include "engine/foundation/strings/VKUniStr.h"

struct VKPDFContext;
struct VKPDFPage;

using VKPDFOperatorHandler = void (*)(VKPDFContext *context, VKPDFPage *page, int32_t nested);

struct VKPDFOperator {
  const char *name;      // the operator token, compared whole
  int32_t operandCount;  // numbers it needs; fewer pushed drops the operator
  VKPDFOperatorHandler handler;
};

// A family's table.
struct VKPDFOperatorFamily {
  const VKPDFOperator *operators;
  int32_t count;
};

VKPDFOperatorFamily VKPDFGraphicsStateOperators();
VKPDFOperatorFamily VKPDFPathOperators();
VKPDFOperatorFamily VKPDFMarkedContentOperators();
VKPDFOperatorFamily VKPDFInlineImageOperators();
VKPDFOperatorFamily VKPDFTextOperators();
VKPDFOperatorFamily VKPDFColourOperators();
VKPDFOperatorFamily VKPDFXObjectOperators();

// The entry of an operator token, or null for a token no family knows.
const VKPDFOperator *VKPDFFindOperator(const VKUniStr1024 *token);

// Operands of the operator being run: index 0 is its first operand. An
// index beyond the operands pushed gives 0.
double VKPDFOperandReal(const VKPDFContext *context, int32_t index);
// Truncated toward zero, clamped to int32.
int32_t VKPDFOperandInteger(const VKPDFContext *context, int32_t index);
int32_t VKPDFOperandCount(const VKPDFContext *context);
// The last name operand (without "/"), as UTF-8 into a buffer of
// kVKCStringBufferSize bytes.
void VKPDFLastNameUTF8(const VKPDFContext *context, char *destination);
const VKUniStr1024 *VKPDFLastName(const VKPDFContext *context);
void VKPDFClearLastName(VKPDFContext *context);
void VKPDFClearOperands(VKPDFContext *context);
