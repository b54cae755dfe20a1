/*
 * Feeds hand-built cross-reference rows to the row decoder and checks that a type value too large
 * for int32_t matches none of the known row kinds, while ordinary values still decode.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/pdf/file/document/VKPDFXRefStream.h"

namespace {

// Rows of an 8-byte type field and one byte each for the other two fields.
VKPDFXRefStreamSection wideTypeSection() {
  VKPDFXRefStreamSection section;
  section.widths[0] = 8;
  section.widths[1] = 1;
  section.widths[2] = 1;
  // The sum of the three widths; the decoder steps through the data by it.
  section.rowWidth = 10;
  return section;
}

void appendRow(std::vector<uint8_t> *data, uint64_t type, uint8_t field2, uint8_t field3) {
  // Shifts 56, 48 ... 0 put the most significant byte first, the order in which the decoder reads
  // a field.
  for (int shift = 56; shift >= 0; shift -= 8) data->push_back(static_cast<uint8_t>(type >> shift));
  data->push_back(field2);
  data->push_back(field3);
}

TEST(VKPDFXRefStreamRows, TypesBeyond32BitsStayUnknown) {
  std::vector<uint8_t> data;
  appendRow(&data, 1, 17, 0);
  appendRow(&data, (uint64_t{1} << 32) + 1, 17, 0);  // the low 32 bits say "in file"
  appendRow(&data, (uint64_t{1} << 32) + 2, 3, 4);   // ... and "compressed"
  // The field reader caps this at INT64_MAX, which still does not fit, so the type becomes
  // INT32_MAX.
  appendRow(&data, UINT64_MAX, 17, 0);
  appendRow(&data, 2, 3, 4);
  VKPDFXRefStreamSection section = wideTypeSection();
  // Without index pairs the five rows become objects 0 to 4.
  VKPDFDecodeXRefStreamRows(&section, data, false, {});
  ASSERT_EQ(section.objects.size(), 5u);
  EXPECT_EQ(section.objects[0].type, kVKPDFXRefRowInFile);
  EXPECT_EQ(section.objects[0].field2, 17);
  EXPECT_EQ(section.objects[4].type, kVKPDFXRefRowCompressed);
  for (int32_t number = 1; number <= 3; ++number) {
    const int32_t type = section.objects[number].type;
    EXPECT_NE(type, kVKPDFXRefRowFree) << number;
    EXPECT_NE(type, kVKPDFXRefRowInFile) << number;
    EXPECT_NE(type, kVKPDFXRefRowCompressed) << number;
  }
}

}  // namespace
