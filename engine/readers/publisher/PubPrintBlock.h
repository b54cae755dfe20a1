#pragma once

// The print settings block of a Publisher file: the sheet size (the page
// size of the document record), two pairs of print margins, two resolution
// numbers, the ink chunk number and seventeen flags (flag 16: one page per
// sheet).

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"

class MSPubReader;

class PubPrintBlock : public VKObject {
 public:
  static constexpr int kFlagCount = 17;
  static constexpr int kOnePagePerSheetFlag = 16;

  // Defaults, then the block of the record's print-block chunk when the
  // chunk index gives it an offset; also sets the reader's ink chunk number.
  explicit PubPrintBlock(MSPubReader *reader);

  // The flag (1 to 17) a field id sets; 0 for other ids.
  static int flagForField(int32_t id);
  bool flag(int index) const { return index >= 1 && index <= kFlagCount && flags_[index - 1] != 0; }

  double sheetWidth = 8.5;  // inches
  double sheetHeight = 11.0;
  double pair1[2] = {0.25, 0.5};
  double margins[2] = {0.25, 0.5};  // pair 2
  double number34 = 300;
  double number35 = 300;
  int32_t inkChunkNumber = 0;

 protected:
  ~PubPrintBlock() override = default;

 private:
  uint8_t flags_[kFlagCount] = {};
};
