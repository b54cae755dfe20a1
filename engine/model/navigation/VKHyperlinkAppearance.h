#pragma once

// The visible part of a hyperlink. Kept in the document's hyperlinks list.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

// BorderColor of a new hyperlink.
constexpr int32_t kVKHyperlinkDefaultBorderColor = 32;

struct VKHyperlinkAppearanceRec {
  int32_t Self = 0;  // the hyperlink id
  int32_t Source = 0;
  int32_t DestinationUniqueKey = 0;
  int32_t value = 0;
  VKRef<VKString> destinationText;
  VKRef<VKString> destinationTextCopy;
  VKRef<VKString> nameCopy;
  int32_t Visible = 0;
  int32_t Width = 0;
  int32_t BorderColor = 0;
  int32_t Highlight = 0;
  int32_t BorderStyle = 0;
  int32_t lastValue = 0;  // 1 when created
  VKRef<VKObject> readerObject;
};

class VKHyperlinkAppearance : public VKModelObject<VKHyperlinkAppearanceRec> {
 protected:
  ~VKHyperlinkAppearance() override = default;
};
