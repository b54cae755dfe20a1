#pragma once

// The 512-byte file header of a QuarkXPress project: its unscrambling,
// byte-order conversion and the conversion of the long layout into the
// internal (short, host-order) layout that every reader of the header uses.
// It works on the file manager's header bytes with the fields decoded from
// them and the file's byte order, and fills the document settings the header
// gives.

#include <cstdint>

#include "engine/readers/quark/QuarkFileRecords.h"
#include "engine/readers/quark/VKQuarkHeader.h"

namespace vkReader {

class QuarkHeaderDecoder {
 public:
  static constexpr int32_t kHeaderSize = 512;

  QuarkHeaderDecoder(uint8_t *header, const VKQuarkHeaderFields &fields, const int32_t &byteOrder,
                     QuarkDocumentSettings &settings)
      : header_(header), fields_(fields), byteOrder_(byteOrder), settings_(settings) {}
  QuarkHeaderDecoder(const QuarkHeaderDecoder &) = delete;
  QuarkHeaderDecoder &operator=(const QuarkHeaderDecoder &) = delete;

  // 1 when the bytes at 20 and beyond were stored scrambled (and are now
  // restored), else 0.
  int32_t unscrambleHeader();
  void swapHeader();
  void swapNewHeader();
  // The header into the internal layout, and the settings it gives.
  void convertHeader();
  bool isLongLayout() const;
  // The header bytes at 20 and beyond of the current layout: restored in
  // place when the version words mark them as stored scrambled.
  int32_t unscrambleLayoutProperties();
  // convertHeader on the header as it now stands.
  void normaliseDocumentSetup();

 private:
  uint8_t *header_;  // kHeaderSize bytes
  const VKQuarkHeaderFields &fields_;
  const int32_t &byteOrder_;
  QuarkDocumentSettings &settings_;
};

}  // namespace vkReader
