#pragma once

// The document language of the catalog's /Lang: kept as text, turned into
// the model's language number, and for Arabic and Hebrew documents the
// right-to-left defaults.

#include "engine/foundation/strings/VKUniStr.h"

struct VKPDFContext;

void VKPDFSetDocumentLanguage(VKPDFContext *context, const VKUniStr1024 *tag);
