#pragma once

// Colourant and resource names from name tokens.

#include <cstdint>

#include "engine/foundation/strings/VKUniStr.h"

struct VKPDFContext;

// The name at the current token without its slash, its #xx escapes decoded
// and its bytes read as UTF-8 (as Latin-1 when they are not UTF-8).
void VKPDFTokenName(const VKPDFContext *context, VKUniStr64 *name);
