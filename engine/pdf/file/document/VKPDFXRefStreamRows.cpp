#include <algorithm>
#include <cstdlib>

#include "engine/foundation/numbers/VKNarrow.h"
#include "engine/pdf/file/document/VKPDFLimits.h"
#include "engine/pdf/file/document/VKPDFXRefStream.h"

namespace {

enum PNGRowFilter : uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

uint8_t paethPredictor(int32_t left, int32_t above, int32_t aboveLeft) {
  const int32_t estimate = left + above - aboveLeft;
  const int32_t toLeft = std::abs(estimate - left);
  const int32_t toAbove = std::abs(estimate - above);
  const int32_t toAboveLeft = std::abs(estimate - aboveLeft);
  if (toLeft <= toAbove && toLeft <= toAboveLeft) return static_cast<uint8_t>(left);
  if (toAbove <= toAboveLeft) return static_cast<uint8_t>(above);
  return static_cast<uint8_t>(aboveLeft);
}

// Reads width bytes big-endian; width 0 reads nothing and gives fallback.
int64_t readField(const uint8_t *bytes, int32_t width, int64_t fallback) {
  if (width == 0) return fallback;
  uint64_t value = 0;
  for (int32_t index = 0; index < width; ++index) value = value << 8 | bytes[index];
  return value > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(value);
}

}  // namespace

// Every PNG row filter is undone, not only "Up": a writer may pick any of
// the five per row, and a row taken as raw would give offsets that point
// nowhere, so the objects of that row could not be found.
void VKPDFUndoPNGRowFilters(std::vector<uint8_t> *data, int64_t rowWidth) {
  const int64_t stride = rowWidth + 1;
  if (rowWidth <= 0) return;
  const int64_t rows = static_cast<int64_t>(data->size()) / stride;
  uint8_t *bytes = data->data();
  // Cross-reference rows are bytes, so the left neighbour is one byte back.
  for (int64_t row = 0; row < rows; ++row) {
    uint8_t *line = bytes + row * stride + 1;
    const uint8_t *above = row > 0 ? line - stride : nullptr;
    const uint8_t filter = line[-1];
    for (int64_t column = 0; column < rowWidth; ++column) {
      const int32_t left = column > 0 ? line[column - 1] : 0;
      const int32_t up = above ? above[column] : 0;
      const int32_t upLeft = above && column > 0 ? above[column - 1] : 0;
      switch (filter) {
        case kSub:
          line[column] = static_cast<uint8_t>(line[column] + left);
          break;
        case kUp:
          line[column] = static_cast<uint8_t>(line[column] + up);
          break;
        case kAverage:
          line[column] = static_cast<uint8_t>(line[column] + (left + up) / 2);
          break;
        case kPaeth:
          line[column] = static_cast<uint8_t>(line[column] + paethPredictor(left, up, upLeft));
          break;
        default:
          break;
      }
    }
  }
}

void VKPDFDecodeXRefStreamRows(VKPDFXRefStreamSection *section, const std::vector<uint8_t> &data,
                               bool withFilterByte, const std::vector<int64_t> &indexPairs) {
  const int64_t stride = section->rowWidth + (withFilterByte ? 1 : 0);
  if (section->rowWidth <= 0) return;
  // A final partial row counts, padded with zeros.
  const int64_t rows = (static_cast<int64_t>(data.size()) + stride - 1) / stride;
  section->rowCount = rows;
  std::vector<uint8_t> row(static_cast<size_t>(stride));
  size_t pair = 0;
  int64_t number = indexPairs.empty() ? 0 : indexPairs[0];
  int64_t leftInPair = indexPairs.empty() ? INT64_MAX : indexPairs[1];
  for (int64_t index = 0; index < rows; ++index) {
    while (leftInPair <= 0) {
      pair += 2;
      if (pair + 1 >= indexPairs.size()) return;
      number = indexPairs[pair];
      leftInPair = indexPairs[pair + 1];
    }
    if (number < 0 || number > kVKPDFMaxObjectNumber) return;
    const int64_t start = index * stride;
    const int64_t available = std::min<int64_t>(stride, static_cast<int64_t>(data.size()) - start);
    std::fill(row.begin(), row.end(), 0);
    std::copy(data.begin() + start, data.begin() + start + available, row.begin());
    const uint8_t *fields = row.data() + (withFilterByte ? 1 : 0);
    VKPDFXRefStreamRow entry;
    entry.objectNumber = static_cast<int32_t>(number);
    // A type too large for the field stays unknown instead of wrapping onto a
    // known one.
    entry.type = VKNarrow<int32_t>(readField(fields, section->widths[0], kVKPDFXRefRowInFile))
                     .value_or(INT32_MAX);
    entry.field2 = readField(fields + section->widths[0], section->widths[1], 0);
    entry.field3 =
        readField(fields + section->widths[0] + section->widths[1], section->widths[2], 0);
    section->objects[entry.objectNumber] = entry;
    ++number;
    --leftInPair;
  }
}
