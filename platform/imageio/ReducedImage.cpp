#include "platform/imageio/ReducedImage.h"

#include <algorithm>
#include <vector>

namespace ardix::platform {

namespace {

// The first source pixel of each block of a side, and the end of the last:
// block i starts at floor(i x size / count).
std::vector<int32_t> BlockStarts(int32_t size, int32_t count) {
  std::vector<int32_t> starts(static_cast<size_t>(count) + 1);
  for (int32_t i = 0; i <= count; ++i) starts[i] = static_cast<int32_t>(int64_t{i} * size / count);
  return starts;
}

}  // namespace

int32_t ReducedSide(int32_t size, int32_t want) {
  if (size < 1) return 0;
  if (want < 1) want = 1;
  if (want >= size) return size;
  const int32_t block = size / want;
  return (size + block - 1) / block;
}

bool ReduceRGBARows(int32_t width, int32_t height,
                    const std::function<void(int32_t, uint8_t *)> &row, bool opaque,
                    int32_t targetWidth, int32_t targetHeight, BitmapImage *image) {
  if (width < 1 || height < 1 || targetWidth < 1 || targetHeight < 1 || targetWidth > width ||
      targetHeight > height || !row)
    return false;
  BitmapImage made;
  if (!AllocateImage(&made, targetWidth, targetHeight)) return false;
  const std::vector<int32_t> columns = BlockStarts(width, targetWidth);
  const std::vector<int32_t> rows = BlockStarts(height, targetHeight);
  // The column's block of each source pixel, so that a row adds up in one
  // pass.
  std::vector<int32_t> blockOf(static_cast<size_t>(width));
  for (int32_t block = 0; block < targetWidth; ++block)
    std::fill(blockOf.begin() + columns[block], blockOf.begin() + columns[block + 1], block);
  std::vector<uint8_t> source(static_cast<size_t>(width) * 4);
  // Per target pixel of the row being made: alpha-weighted red, green and
  // blue, then alpha (straight sums when opaque).
  std::vector<uint64_t> sums(static_cast<size_t>(targetWidth) * 4);
  for (int32_t target = 0; target < targetHeight; ++target) {
    std::fill(sums.begin(), sums.end(), 0);
    for (int32_t y = rows[target]; y < rows[target + 1]; ++y) {
      row(y, source.data());
      const uint8_t *pixel = source.data();
      for (int32_t x = 0; x < width; ++x, pixel += 4) {
        uint64_t *sum = sums.data() + static_cast<size_t>(blockOf[x]) * 4;
        if (opaque) {
          sum[0] += pixel[0];
          sum[1] += pixel[1];
          sum[2] += pixel[2];
        } else {
          const uint32_t alpha = pixel[3];
          sum[0] += uint32_t{pixel[0]} * alpha;
          sum[1] += uint32_t{pixel[1]} * alpha;
          sum[2] += uint32_t{pixel[2]} * alpha;
          sum[3] += alpha;
        }
      }
    }
    uint8_t *out = made.row(target);
    const uint64_t blockRows = static_cast<uint64_t>(rows[target + 1] - rows[target]);
    for (int32_t block = 0; block < targetWidth; ++block, out += 4) {
      const uint64_t *sum = sums.data() + static_cast<size_t>(block) * 4;
      const uint64_t count = blockRows * static_cast<uint64_t>(columns[block + 1] - columns[block]);
      if (opaque) {
        for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
        out[3] = 255;
        continue;
      }
      // The mean of the premultiplied colours made straight again: the
      // colour sums divided by the alpha sum.
      const uint64_t alpha = sum[3];
      out[3] = static_cast<uint8_t>((alpha + count / 2) / count);
      for (int c = 0; c < 3; ++c)
        out[c] = alpha == 0 || out[3] == 0
                     ? 0
                     : static_cast<uint8_t>(std::min<uint64_t>(255, (sum[c] + alpha / 2) / alpha));
    }
  }
  *image = std::move(made);
  return true;
}

}  // namespace ardix::platform
