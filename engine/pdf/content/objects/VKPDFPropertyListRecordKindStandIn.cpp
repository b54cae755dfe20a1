// STAND-IN until the property-list lands: property lists are
// cached as zeroed VKPDFProperties records holding only their entry. The
// reader replaces this file with its record kind (adding its reader).

#include "engine/pdf/content/objects/VKPDFPropertyList.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"

const VKPDFResourceRecordKind *VKPDFPropertiesRecordKind() {
  static const VKPDFResourceRecordKind kind = {
      sizeof(VKPDFProperties), false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &kind;
}
