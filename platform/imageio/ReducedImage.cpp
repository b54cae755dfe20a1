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

// Adds one source row into the sums of its blocks: per block the colour
// sums (weighted by alpha with Weighted) and the alpha sum; OpaqueWeighs
// adds an opaque row to weighted sums, without the multiplications.
template <int Channels, bool Weighted, bool OpaqueWeighs = false>
void AddRow(const uint8_t *pixels, const std::vector<int32_t> &columns, uint64_t *sums) {
  const size_t blocks = columns.size() - 1;
  for (size_t block = 0; block < blocks; ++block, sums += 4) {
    // A block's part of one row fits 32 bits: at most 2^31 pixels of
    // 255 x 255.
    uint64_t red = 0, green = 0, blue = 0, alpha = 0;
    const uint8_t *pixel = pixels + static_cast<size_t>(columns[block]) * Channels;
    const uint8_t *end = pixels + static_cast<size_t>(columns[block + 1]) * Channels;
    for (; pixel < end; pixel += Channels) {
      if constexpr (Channels == 1) {
        red += pixel[0];
      } else if constexpr (!Weighted) {
        red += pixel[0];
        green += pixel[1];
        blue += pixel[2];
      } else {
        const uint32_t a = pixel[3];
        red += uint32_t{pixel[0]} * a;
        green += uint32_t{pixel[1]} * a;
        blue += uint32_t{pixel[2]} * a;
        alpha += a;
      }
    }
    if constexpr (Channels == 4 && !Weighted && OpaqueWeighs) {
      // An opaque row among weighted ones: each alpha is 255.
      const uint64_t count = static_cast<uint64_t>(columns[block + 1] - columns[block]);
      red *= 255;
      green *= 255;
      blue *= 255;
      alpha = 255 * count;
    }
    sums[0] += red;
    sums[1] += Channels == 1 ? red : green;
    sums[2] += Channels == 1 ? red : blue;
    sums[3] += alpha;
  }
}

// True when every alpha of a row of RGBA pixels is 255.
bool RowIsOpaque(const uint8_t *pixels, int32_t width) {
  uint8_t all = 255;
  for (int32_t x = 0; x < width; ++x) all &= pixels[x * 4 + 3];
  return all == 255;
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
  std::vector<uint8_t> scratch(static_cast<size_t>(width) * channels);
  // Per target pixel of the row being made: red, green, blue and alpha
  // sums.
  std::vector<uint64_t> sums(static_cast<size_t>(targetWidth) * 4);
  for (int32_t target = 0; target < targetHeight; ++target) {
    std::fill(sums.begin(), sums.end(), 0);
    for (int32_t y = rows[target]; y < rows[target + 1]; ++y) {
      const uint8_t *pixels = row(y, scratch.data());
      if (channels == 1) {
        AddRow<1, false>(pixels, columns, sums.data());
      } else if (channels == 3) {
        AddRow<3, false>(pixels, columns, sums.data());
      } else if (weighted) {
        if (RowIsOpaque(pixels, width)) {
          AddRow<4, false, true>(pixels, columns, sums.data());
        } else {
          AddRow<4, true>(pixels, columns, sums.data());
        }
      } else {
        AddRow<4, false>(pixels, columns, sums.data());
      }
    }
    uint8_t *out = made.row(target);
    const uint64_t blockRows = static_cast<uint64_t>(rows[target + 1] - rows[target]);
    for (int32_t block = 0; block < targetWidth; ++block, out += 4) {
      const uint64_t *sum = sums.data() + static_cast<size_t>(block) * 4;
      const uint64_t count = blockRows * static_cast<uint64_t>(columns[block + 1] - columns[block]);
      if (!weighted) {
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
