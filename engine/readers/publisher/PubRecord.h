#pragma once

// The document record of a Publisher file: page size and counts, the unit
// of lengths, flags and the chunk numbers of the sections, read from the
// record chunk that the Contents header names.

#include <cstdint>
#include <vector>

#include "engine/foundation/containers/VKObject.h"

class MSPubReader;

class PubRecord : public VKObject {
 public:
  // Lengths of the Contents stream are in 1/914400 inch.
  static constexpr double kUnitsPerInch = 914400.0;

  // Defaults, then the record chunk when the header names one with an offset.
  explicit PubRecord(MSPubReader *reader);

  // The measurement-unit code of a measurement-unit field's value; the
  // current code for values without one.
  static int32_t unitCodeFor(int32_t value, int32_t current);

  std::vector<int32_t> pageChunks;  // one chunk number per page entry
  double pageWidth = 8.5;           // inches
  double pageHeight = 11.0;
  int32_t pageEntryCount = 0;
  int32_t masterPageCount = 1;
  int32_t documentPageCount = 1;
  int32_t pageIndex = 0;
  int32_t extraPageCount = 0;
  bool flag6 = false;
  bool facingPages = false;
  bool flag12 = false;
  bool flag9 = false;
  bool flag46 = false;
  bool flag13 = false;
  int32_t measurementUnitValue = 0;  // as stored
  int32_t unitsPerInch = static_cast<int32_t>(kUnitsPerInch);
  int32_t measurementUnit = 3;  // the code of measurementUnitValue
  int32_t value17 = 0;
  double value21 = 0.5;  // inches
  int32_t chunkNumberBlock = 0;
  int32_t textBoxChunk = 0;
  int32_t chunk2 = 0;
  int32_t chunk3 = 0;
  int32_t fontListChunk = 0;
  int32_t chunk5 = 0;
  int32_t printBlockChunk = 0;
  int32_t bulletSectionChunk = 0;
  int32_t colourSectionChunk = 0;
  int32_t value23 = 0;
  int32_t borderSectionChunk = 0;
  int32_t value25 = 0;
  int32_t value26 = 0;
  int32_t value27 = 0;
  int32_t value40 = 0;
  int32_t value43 = 0;
  int32_t value20 = 0;

 protected:
  ~PubRecord() override = default;

 private:
  void readFields(MSPubReader *reader, int64_t left);
};
