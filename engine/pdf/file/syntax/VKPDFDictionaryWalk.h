#pragma once

// Visiting referenced objects and walking dictionaries.

#include <cstdint>
#include <type_traits>

struct VKPDFContext;
struct VKPDFObjectRef;

// Remembers the read position, visits ref, calls read(context, data) there
// when it was found, ends the visit and returns to the position. 1 when the
// object was found.
int32_t VKPDFFollowReference(VKPDFContext *context, VKPDFObjectRef *ref,
                             void (*read)(VKPDFContext *context, void *data), void *data);

template <typename Read>
int32_t VKPDFVisitReference(VKPDFContext *context, VKPDFObjectRef *ref, Read &&read) {
  using Function = std::remove_reference_t<Read>;
  return VKPDFFollowReference(
      context, ref,
      [](VKPDFContext *visiting, void *data) { (*static_cast<Function *>(data))(visiting); },
      &read);
}

// At a ">>" of a dictionary walk: lowers *depth and answers whether the walk
// ends. ref: the object being read (null for an inline dictionary).
bool VKPDFLeaveLevel(VKPDFContext *context, int32_t *depth, const VKPDFObjectRef *ref);

// Calls callback for the reference (or each reference and inline dictionary
// of an array) at the token; null stands for an inline dictionary at "<<".
using VKPDFReferenceCallback = void (*)(VKPDFContext *context, VKPDFObjectRef *ref, void *data);
void VKPDFForEachReference(VKPDFContext *context, VKPDFReferenceCallback callback, void *data,
                           int32_t readNext);
