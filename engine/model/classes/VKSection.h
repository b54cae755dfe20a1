#pragma once

// A section of page numbering (IDML Section), kept in the document's sections
// dictionary under Self.

#include <cstdint>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

enum VKSectionFlag : uint32_t {
  kVKSectionContinueNumbering = 1u << 0,
  kVKSectionIncludeSectionPrefix = 1u << 1,
};

struct VKSectionRec {
  int32_t Self = 0;
  int32_t Length = 0;  // pages in the section
  int32_t AlternateLayoutLength = 0;
  VKRef<VKString> AlternateLayout;
  int32_t Pagination = 0;
  VKRef<VKString> Name;
  uint32_t flags = 0;  // VKSectionFlag bits
  int32_t PageNumberStart = 0;
  VKRef<VKString> Marker;
  int32_t PageStart = 0;  // id of the section's first page
  VKRef<VKString> SectionPrefix;
  // Set by post-processing: where the first page stands in its spread, its
  // absolute number (1-based over the document) and the number it displays.
  // A page displays its absolute number + firstDisplayedNumber -
  // firstPageNumber.
  int32_t firstPageIndex = 0;
  int32_t firstPageNumber = 0;
  int32_t firstDisplayedNumber = 0;
  int32_t value = 0;
  int32_t PageNumberStyle = 0;
};

class VKSection : public VKModelObject<VKSectionRec> {
 protected:
  ~VKSection() override = default;
};
