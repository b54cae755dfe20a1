#pragma once

// The QR code content of a picture box (IDML EmailQRCode, HyperlinkQRCode,
// PlainTextQRCode, VCardQRCode, TextMessageQRCode).

#include <cstdint>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKModelObject.h"

struct VKQRCodeRec {
  int32_t type = 0;  // a VKQRCodeType
  int32_t Self = 0;
  VKRef<VKString> CellNumber;
  VKRef<VKString> TextMessage;
  VKRef<VKString> EmailAddress;
  VKRef<VKString> Subject;
  VKRef<VKString> Body;
  VKRef<VKString> PlainText;
  VKRef<VKString> UrlLink;
  VKRef<VKString> FirstName;
  VKRef<VKString> LastName;
  VKRef<VKString> JobTitle;
  VKRef<VKString> Phone;
  VKRef<VKString> CellPhone;
  VKRef<VKString> Email;
  VKRef<VKString> Website;
  VKRef<VKString> Organisation;
  VKRef<VKString> StreetAddress;
  VKRef<VKString> City;
  VKRef<VKString> PostalCode;
  VKRef<VKString> Country;
  intptr_t value = 0;
  VKRef<VKString> extraText;
  VKRef<VKString> AdrState;  // written only when set
  int32_t QrCodeSwatch = 0;  // swatch id
};

class VKQRCode : public VKModelObject<VKQRCodeRec> {
 protected:
  ~VKQRCode() override = default;
};
