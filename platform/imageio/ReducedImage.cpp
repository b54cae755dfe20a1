#include "platform/imageio/ReducedImage.h"

#include <algorithm>
#include <limits>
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

// The rounded quotient (value + divisor / 2) / divisor of a mean from 0 to
// 255, through the divisor's reciprocal: a division for every sample of
// every pixel made would cost more than the sums. The guess is corrected to
// the exact quotient.
struct MeanDivider {
  explicit MeanDivider(uint64_t divisor) : divisor(divisor), inverse(1.0 / divisor) {}
  uint8_t operator()(uint64_t value) const {
    const uint64_t dividend = value + divisor / 2;
    auto quotient = static_cast<uint64_t>(static_cast<double>(dividend) * inverse);
    if (quotient * divisor > dividend) --quotient;
    if ((quotient + 1) * divisor <= dividend) ++quotient;
    return static_cast<uint8_t>(std::min<uint64_t>(quotient, 255));
  }
  uint64_t divisor;
  double inverse;
};

// Reduces with column sums of type Sum, which must hold a block's rows of
// one column: first each source column of a band of rows is summed down
// (one add a sample, over contiguous samples), then the columns of each
// block across. Weighted sums hold colour x alpha and alpha.
template <typename Sum>
void Reduce(int32_t width, int32_t channels, const ReducedImageRow &row, bool weighted,
            const std::vector<int32_t> &columns, const std::vector<int32_t> &rows,
            BitmapImage *made) {
  const int32_t targetWidth = made->width;
  const int32_t targetHeight = made->height;
  const size_t samples = static_cast<size_t>(width) * channels;
  std::vector<uint8_t> scratch(samples);
  // Per source column: its channels' sums (grey, RGB, or weighted RGB and
  // alpha).
  std::vector<Sum> down(samples);
  MeanDivider mean(1);
  for (int32_t target = 0; target < targetHeight; ++target) {
    std::fill(down.begin(), down.end(), 0);
    for (int32_t y = rows[target]; y < rows[target + 1]; ++y) {
      const uint8_t *pixels = row(y, scratch.data());
      if (!weighted) {
        for (size_t i = 0; i < samples; ++i) down[i] = static_cast<Sum>(down[i] + pixels[i]);
        continue;
      }
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t *pixel = pixels + static_cast<size_t>(x) * 4;
        Sum *sum = down.data() + static_cast<size_t>(x) * 4;
        const Sum alpha = pixel[3];
        sum[0] += pixel[0] * alpha;
        sum[1] += pixel[1] * alpha;
        sum[2] += pixel[2] * alpha;
        sum[3] += alpha;
      }
    }
    uint8_t *out = made->row(target);
    const uint64_t blockRows = static_cast<uint64_t>(rows[target + 1] - rows[target]);
    for (int32_t block = 0; block < targetWidth; ++block, out += 4) {
      uint64_t sum[4] = {0, 0, 0, 0};
      for (int32_t x = columns[block]; x < columns[block + 1]; ++x) {
        const Sum *column = down.data() + static_cast<size_t>(x) * channels;
        for (int32_t c = 0; c < channels; ++c) sum[c] += column[c];
      }
      const uint64_t count = blockRows * static_cast<uint64_t>(columns[block + 1] - columns[block]);
      if (channels == 1) sum[1] = sum[2] = sum[0];
      if (count != mean.divisor) mean = MeanDivider(count);
      if (!weighted) {
        for (int c = 0; c < 3; ++c) out[c] = mean(sum[c]);
        out[3] = 255;
        continue;
      }
      // The mean of the premultiplied colours made straight again: the
      // colour sums divided by the alpha sum.
      const uint64_t alpha = sum[3];
      out[3] = mean(alpha);
      if (alpha == 0 || out[3] == 0) {
        out[0] = out[1] = out[2] = 0;
        continue;
      }
      const MeanDivider straight(alpha);
      for (int c = 0; c < 3; ++c) out[c] = straight(sum[c]);
    }
  }
}

}  // namespace

int32_t ReducedSide(int32_t size, int32_t want) {
  if (size < 1) return 0;
  if (want < 1) want = 1;
  if (want >= size) return size;
  const int32_t block = size / want;
  return (size + block - 1) / block;
}

bool ReduceImageRows(int32_t width, int32_t height, int32_t channels, const ReducedImageRow &row,
                     bool opaque, int32_t targetWidth, int32_t targetHeight, BitmapImage *image) {
  if (width < 1 || height < 1 || targetWidth < 1 || targetHeight < 1 || targetWidth > width ||
      targetHeight > height || !row || (channels != 1 && channels != 3 && channels != 4))
    return false;
  const bool weighted = channels == 4 && !opaque;
  BitmapImage made;
  if (!AllocateImage(&made, targetWidth, targetHeight)) return false;
  const std::vector<int32_t> columns = BlockStarts(width, targetWidth);
  const std::vector<int32_t> rows = BlockStarts(height, targetHeight);
  // Column sums of 16 or 32 bits where a block's rows cannot overflow them
  // (the narrower, the more samples an add takes at once).
  const uint64_t blockRows = static_cast<uint64_t>((height + targetHeight - 1) / targetHeight);
  if (!weighted && blockRows * 255 <= std::numeric_limits<uint16_t>::max()) {
    Reduce<uint16_t>(width, channels, row, weighted, columns, rows, &made);
  } else if (blockRows * (weighted ? 255 * 255 : 255) <= std::numeric_limits<uint32_t>::max()) {
    Reduce<uint32_t>(width, channels, row, weighted, columns, rows, &made);
  } else {
    Reduce<uint64_t>(width, channels, row, weighted, columns, rows, &made);
  }
  *image = std::move(made);
  return true;
}

}  // namespace ardix::platform
