#pragma once

// The header every cached resource record starts with: the resource name
// and object it was loaded from, and the record's own resources (a Type 3
// font's, a form's, a pattern's or a property list's /Resources; null for
// the others).

#include "engine/pdf/content/objects/VKPDFResources.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"

struct VKPDFResourceRecordHeader {
  char name[kVKPDFResourceNameSize];  // UTF-8, without "/", zero-terminated
  VKPDFObjectRef objectRef;
  VKPDFResources *resources;  // owned by the cached record; copies borrow it
};
