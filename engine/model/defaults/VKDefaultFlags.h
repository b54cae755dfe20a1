#pragma once

// The once-bits and script bits of documentFlags that the defaults of a new
// document read and set, and the built-in id slots of the default styles.

#include <cstdint>

#include "engine/model/VKModelCodes.h"

constexpr uint32_t kVKDocumentFlagCharacterStylesMade = 1u << 10;
constexpr uint32_t kVKDocumentFlagParagraphStylesMade = 1u << 11;
constexpr uint32_t kVKDocumentFlagTableStylesMade = 1u << 12;
constexpr uint32_t kVKDocumentFlagCellStylesMade = 1u << 13;
constexpr uint32_t kVKDocumentFlagObjectStylesMade = 1u << 14;
constexpr uint32_t kVKDocumentFlagDefaultStylesAndSwatchesMade = 1u << 17;
// Set by the readers from the document's script.
constexpr uint32_t kVKDocumentFlagArabicScript = 1u << 19;
constexpr uint32_t kVKDocumentFlagArabic = 1u << 20;
constexpr uint32_t kVKDocumentFlagArabicDefaultsApplied = 1u << 21;
constexpr uint32_t kVKDocumentFlagHebrewScript = 1u << 22;
constexpr uint32_t kVKDocumentFlagHebrew = 1u << 23;
constexpr uint32_t kVKDocumentFlagHebrewDefaultsApplied = 1u << 24;

// Indices into builtInIDs.
enum VKBuiltInSlot : int32_t {
  kVKSlotCharacterRootGroup = 3,
  kVKSlotNoCharacterStyle = 4,
  kVKSlotParagraphRootGroup = 5,
  kVKSlotNoParagraphStyle = 6,
  kVKSlotNormalParagraphStyle = 7,
  kVKSlotCellRootGroup = 8,
  kVKSlotNoCellStyle = 9,
  kVKSlotTableRootGroup = 10,
  kVKSlotNoTableStyle = 11,
  kVKSlotNoObjectStyle = 12,
  kVKSlotBasicTable = 13,
  kVKSlotObjectRootGroup = 14,
  kVKSlotNormalGraphicsFrame = 15,
  kVKSlotNormalTextFrame = 16,
  kVKSlotNormalGrid = 17,
};
