// GIF through giflib. The first image of the file is decoded onto a
// transparent canvas of the logical screen's size; record by record, so that
// sizes are checked before the library allocates for them.

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "platform/imageio/ImageCodecs.h"

namespace ardix::platform {

namespace {

// The bytes are borrowed, not copied. position never passes length, because each read takes at
// most what is left, so length - position cannot wrap.
struct MemoryReader {
  const uint8_t *bytes;
  size_t length;
  size_t position;
};

int ReadFromMemory(GifFileType *file, GifByteType *destination, int count) {
  auto *reader = static_cast<MemoryReader *>(file->UserData);
  size_t available = reader->length - reader->position;
  // A negative count takes nothing, and a read near the end gives fewer bytes than asked: with 10
  // left and 16 wanted, 10. giflib sees the short count and fails its call, which is how truncated
  // data is noticed.
  size_t taken = count < 0 ? 0 : std::min(available, static_cast<size_t>(count));
  std::memcpy(destination, reader->bytes + reader->position, taken);
  reader->position += taken;
  return static_cast<int>(taken);
}

// Appends only, so the caller empties the vector first. Returning the full count tells giflib that
// the write succeeded.
int WriteToVector(GifFileType *file, const GifByteType *bytes, int count) {
  auto *output = static_cast<std::vector<uint8_t> *>(file->UserData);
  output->insert(output->end(), bytes, bytes + count);
  return count;
}

struct GifCloser {
  void operator()(GifFileType *file) const { DGifCloseFile(file, nullptr); }
};

// Reads the rows of the image into indices (width x height), de-interlacing.
bool ReadIndices(GifFileType *file, std::vector<GifPixelType> *indices) {
  const GifImageDesc &description = file->Image;
  // One byte a pixel. DecodeGIF has already checked the image's size, so this allocation is
  // bounded.
  indices->resize(static_cast<size_t>(description.Width) * description.Height);
  auto readRow = [&](int y) {
    return DGifGetLine(file, indices->data() + static_cast<size_t>(y) * description.Width,
                       description.Width) == GIF_OK;
  };
  if (!description.Interlace) {
    for (int y = 0; y < description.Height; ++y) {
      if (!readRow(y)) return false;
    }
    return true;
  }
  // Interlaced rows arrive in four passes, each with its own first row and step. For a height of
  // 10 the file holds rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9; each is written straight
  // to its final place.
  constexpr int kStarts[] = {0, 4, 2, 1};
  constexpr int kSteps[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = kStarts[pass]; y < description.Height; y += kSteps[pass]) {
      if (!readRow(y)) return false;
    }
  }
  return true;
}

}  // namespace

bool DecodeGIF(const uint8_t *bytes, size_t length, BitmapImage *image) {
  // Declared before file so that it outlives the handle, whose UserData points to it.
  MemoryReader reader{bytes, length, 0};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> file(DGifOpen(&reader, ReadFromMemory, &error));
  if (!file) return false;
  if (!ImageSizeFits(file->SWidth, file->SHeight, 4)) return false;
  // Matches no palette index, since those are 0 to 255, so without a graphics control block no
  // pixel is skipped as transparent.
  int transparentIndex = NO_TRANSPARENT_COLOR;
  GifRecordType record;
  do {
    if (DGifGetRecordType(file.get(), &record) != GIF_OK) return false;
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType *extension = nullptr;
      if (DGifGetExtension(file.get(), &code, &extension) != GIF_OK) return false;
      if (code == GRAPHICS_EXT_FUNC_CODE && extension != nullptr) {
        GraphicsControlBlock control;
        // The first byte of an extension block is its length and the data follows. A later control
        // block before the image replaces the index of an earlier one.
        if (DGifExtensionToGCB(extension[0], extension + 1, &control) == GIF_OK) {
          transparentIndex = control.TransparentColor;
        }
      }
      // The remaining sub-blocks have to be read before the next record can be; giflib sets
      // extension to null after the last.
      while (extension != nullptr) {
        if (DGifGetExtensionNext(file.get(), &extension) != GIF_OK) return false;
      }
    } else if (record == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(file.get()) != GIF_OK) return false;
      const GifImageDesc &description = file->Image;
      if (!ImageSizeFits(description.Width, description.Height, 1)) return false;
      // The image's own palette takes precedence over the one shared by the file.
      const ColorMapObject *colours = description.ColorMap ? description.ColorMap : file->SColorMap;
      if (colours == nullptr) return false;
      std::vector<GifPixelType> indices;
      if (!ReadIndices(file.get(), &indices)) return false;
      // Allocated only once all rows have been read, so the earlier failures leave the caller's
      // image untouched.
      if (!AllocateImage(image, file->SWidth, file->SHeight)) return false;
      for (int y = 0; y < description.Height; ++y) {
        // The image may reach outside the logical screen; the parts that do are dropped. 64 bits
        // keep the sum of offset and position from overflowing.
        int64_t canvasY = int64_t{description.Top} + y;
        if (canvasY < 0 || canvasY >= image->height) continue;
        for (int x = 0; x < description.Width; ++x) {
          int64_t canvasX = int64_t{description.Left} + x;
          if (canvasX < 0 || canvasX >= image->width) continue;
          int index = indices[static_cast<size_t>(y) * description.Width + x];
          // Transparent pixels, and indices beyond the palette, leave the canvas pixel as it was
          // allocated.
          if (index == transparentIndex || index >= colours->ColorCount) continue;
          uint8_t *pixel = image->row(static_cast<int32_t>(canvasY)) + canvasX * 4;
          pixel[0] = colours->Colors[index].Red;
          pixel[1] = colours->Colors[index].Green;
          pixel[2] = colours->Colors[index].Blue;
          pixel[3] = 255;
        }
      }
      return true;
    }
  } while (record != TERMINATE_RECORD_TYPE);
  // The terminator came before any image.
  return false;
}

bool EncodeGIF(const BitmapImage &image, std::vector<uint8_t> *output) {
  constexpr int32_t kMaxSide = 65535;  // sizes are 16-bit fields
  if (image.width > kMaxSide || image.height > kMaxSide) return false;
  // Exact palette when the opaque colours fit beside the transparent entry.
  constexpr int kTransparentIndex = 255;
  std::map<uint32_t, int> exact;
  bool exactFits = true;
  for (size_t i = 0; i < image.pixels.size() && exactFits; i += 4) {
    if (image.pixels[i + 3] < 128) continue;
    uint32_t colour = (uint32_t{image.pixels[i]} << 16) | (uint32_t{image.pixels[i + 1]} << 8) |
                      image.pixels[i + 2];
    if (exact.count(colour) == 0) {
      // Tested before adding, so 255 colours take indices 0 to 254 and a 256th ends the search,
      // leaving 255 for transparency.
      if (exact.size() == kTransparentIndex)
        exactFits = false;
      else
        exact.emplace(colour, static_cast<int>(exact.size()));
    }
  }
  ColorMapObject *colours = GifMakeMapObject(256, nullptr);
  if (colours == nullptr) return false;
  // The fixed palette: 6 levels of red and blue, 7 of green.
  auto level = [](int value, int levels) { return (value * (levels - 1) + 127) / 255; };
  if (exactFits) {
    for (const auto &[colour, index] : exact) {
      colours->Colors[index] = {static_cast<GifByteType>(colour >> 16),
                                static_cast<GifByteType>(colour >> 8),
                                static_cast<GifByteType>(colour)};
    }
  } else {
    for (int r = 0; r < 6; ++r) {
      for (int g = 0; g < 7; ++g) {
        for (int b = 0; b < 6; ++b) {
          // 6 x 7 x 6 gives 252 entries, 0 to 251, clear of the transparent index. The order must
          // match the index formula used for the pixels below.
          colours->Colors[(r * 7 + g) * 6 + b] = {static_cast<GifByteType>(r * 255 / 5),
                                                  static_cast<GifByteType>(g * 255 / 6),
                                                  static_cast<GifByteType>(b * 255 / 5)};
        }
      }
    }
  }
  std::vector<GifPixelType> indices(static_cast<size_t>(image.width) * image.height);
  for (size_t i = 0; i < indices.size(); ++i) {
    const uint8_t *pixel = image.pixels.data() + i * 4;
    if (pixel[3] < 128) {
      indices[i] = kTransparentIndex;
    } else if (exactFits) {
      // The lookup always finds its colour, since the first pass used the same alpha threshold.
      indices[i] = static_cast<GifPixelType>(
          exact[(uint32_t{pixel[0]} << 16) | (uint32_t{pixel[1]} << 8) | pixel[2]]);
    } else {
      // Each sample goes to its nearest level. For 128, 100, 255 the levels are 3, 2 and 5, so the
      // index is (3 x 7 + 2) x 6 + 5 = 143, whose entry is 153, 85, 255.
      indices[i] = static_cast<GifPixelType>((level(pixel[0], 6) * 7 + level(pixel[1], 7)) * 6 +
                                             level(pixel[2], 6));
    }
  }
  output->clear();
  int error = 0;
  GifFileType *file = EGifOpen(output, WriteToVector, &error);
  if (file == nullptr) {
    GifFreeMapObject(colours);
    return false;
  }
  GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, kTransparentIndex};
  GifByteType extension[4];
  size_t extensionLength = EGifGCBToExtension(&control, extension);
  // The control extension has to come before the image descriptor it applies to. The first failure
  // skips the remaining calls and the rows.
  bool written = EGifPutScreenDesc(file, image.width, image.height, 8, 0, colours) == GIF_OK &&
                 EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extensionLength),
                                  extension) == GIF_OK &&
                 EGifPutImageDesc(file, 0, 0, image.width, image.height, false, nullptr) == GIF_OK;
  for (int32_t y = 0; written && y < image.height; ++y) {
    written = EGifPutLine(file, indices.data() + static_cast<size_t>(y) * image.width,
                          image.width) == GIF_OK;
  }
  // Closing comes first in the condition so that it also runs after a failed write; it writes the
  // terminator, so its own failure counts too.
  written = EGifCloseFile(file, &error) == GIF_OK && written;
  // giflib keeps its own copy of the palette, so this one is still ours to free.
  GifFreeMapObject(colours);
  return written;
}

}  // namespace ardix::platform
