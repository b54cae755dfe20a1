// Encoded data in the Illustrator text: ASCII85 blocks inside comment lines
// (decoded with the PDF reader's ASCII85 decoder), and the header's
// thumbnail, a hexadecimal palette and indexes turned into a BMP image.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/pdf/file/codecs/VKPDFASCII85Filter.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/readers/illustrator/IllustratorReader.h"
#include "engine/readers/illustrator/VKIllustratorMemorySource.h"

namespace {

constexpr int64_t kBlockCapacity = 64 * 1024;
constexpr int64_t kBlockGrowStep = 64 * 1024;
// The 14 bytes of the file header and the 40 of the information header; pixel rows start right
// behind them.
constexpr int64_t kBMPHeaderSize = 54;
constexpr int64_t kBMPGrowStep = 64;
// About 72 pixels per inch: 2834 times 0.0254 is 71.98.
constexpr int32_t kPixelsPerMetre = 2834;
// In run-length data this byte is followed by a count and a palette index: FD 05 0A stands for
// five pixels of entry 10.
constexpr uint8_t kRunMarker = 0xFD;

// The byte is dropped when the data cannot grow.
void appendByte(VKData *data, uint8_t byte) {
  if (void *space = data->appendElements(1, false)) *static_cast<uint8_t *>(space) = byte;
}

// BMP fields are little-endian. Writing byte by byte gives that order on any machine: 0x1234 is
// stored as 34 12.
void put16(uint8_t *at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

// The low half goes first, so 0x00010036 is stored as 36 00 01 00.
void put32(uint8_t *at, uint32_t value) {
  put16(at, value);
  put16(at + 2, value >> 16);
}

}  // namespace

namespace vkReader {

// Looks for "/ASCII85Decode", gathers the encoded text behind it and decodes it. Returns null when
// endLiteral or the end of the text comes first, otherwise a new VKData that the caller owns,
// which is empty when nothing could be decoded.
VKData *IllustratorReader::readDataBlock(const char *endLiteral) {
  bool found = false;
  while (!tokens.currentText->isAtEnd()) {
    tokens.readToken(false);
    if (sameToken(tokens.tokenBuffer, endLiteral)) return nullptr;
    if (sameToken(tokens.tokenBuffer, "/ASCII85Decode")) {
      found = true;
      break;
    }
  }
  if (!found) return nullptr;

  auto encoded = VKRef<VKData>::adopt(new VKData(1, 0, kBlockCapacity, kBlockGrowStep, false));
  // The encoded lines are comment lines, so the data begins behind the next '%'.
  while (!tokens.currentText->isAtEnd() && *tokens.currentText->currentBytes() != '%')
    tokens.currentText->skip(1);
  tokens.currentText->skip(1);
  while (!tokens.currentText->isAtEnd()) {
    uint8_t byte = tokens.currentText->readByte();
    // '~' opens the "~>" that ends ASCII85 data. It is not passed on, and the rest of its line is
    // skipped.
    if (byte == '~') {
      tokens.skipLine();
      break;
    }
    // A run of line breaks is taken as one and the '%' that opens the next line is removed: "%ab",
    // a break and "%cd" collect as "abcd". A ';' at the start of a line ends the block.
    if (byte == '\r' || byte == '\n') {
      while (!tokens.currentText->isAtEnd() && (*tokens.currentText->currentBytes() == '\r' ||
                                                *tokens.currentText->currentBytes() == '\n'))
        tokens.currentText->skip(1);
      if (tokens.currentText->isAtEnd()) break;
      byte = tokens.currentText->readByte();
      if (byte == ';') break;
      if (byte == '%') {
        if (tokens.currentText->isAtEnd()) break;
        byte = tokens.currentText->readByte();
      }
    }
    appendByte(encoded.get(), byte);
  }

  // The decoder runs on its own over the collected bytes instead of being
  // pushed as a stream of the PDF context: the context's position, window
  // and error code are never touched, so nothing needs saving and restoring.
  auto *decoded = new VKData(1, 0, kBlockCapacity, kBlockGrowStep, false);
  // encoded is declared earlier and so destroyed later than source and decoder, which keeps its
  // bytes valid while they are read.
  VKIllustratorMemorySource source(encoded->bytes(), encoded->length());
  std::unique_ptr<VKPDFDecoder> decoder = VKPDFASCII85FilterCreate(&source, false);
  if (decoder) {
    uint8_t block[kVKPDFBlockSize];
    int64_t count = 0;
    // Stops at the end and on an error alike, and what was decoded up to then is kept.
    while ((count = decoder->read(block, sizeof block)) > 0) {
      void *space = decoded->appendElements(count, false);
      if (space == nullptr) break;
      std::memcpy(space, block, static_cast<size_t>(count));
    }
  }
  return decoded;
}

// Reads width, height and bits, then the palette and the pixel indexes, and builds a 24-bit BMP
// from them. The result replaces the bitmap in the private data, also when it is null because the
// section gave no pixels.
void IllustratorReader::readThumbnail() {
  // Passes over the section's tokens up to and including the end marker, so that the caller goes
  // on behind it.
  auto skipData = [this]() {
    while (!tokens.currentText->isAtEnd()) {
      tokens.readToken(false);
      if (sameToken(tokens.tokenBuffer, "%%EOF") || sameToken(tokens.tokenBuffer, "%%EndData"))
        return;
    }
  };
  if (readAIThumbnail == 0) {
    skipData();
    return;
  }
  const double widthValue = tokens.readNumber();
  const double heightValue = tokens.readNumber();
  const double bitsValue = tokens.readNumber();
  // Sizes beyond the pixel limit (or not sizes at all) make no bitmap.
  const double samplesLimit = static_cast<double>(context()->limits.imageSamples);
  // The accepted range is tested and then negated, so values that are not numbers are refused as
  // well. The checks come before the casts, and the bounds keep the size calculations below far
  // from overflow.
  if (!(widthValue >= 0 && heightValue >= 0 && widthValue * heightValue * 3 <= samplesLimit &&
        widthValue < 65536 && heightValue < 65536)) {
    skipData();
    if (privateData != nullptr) privateData->thumbnailBitmap = VKRef<VKData>();
    return;
  }
  const auto width = static_cast<int64_t>(widthValue);
  const auto height = static_cast<int64_t>(heightValue);
  // Used only to refuse a depth of zero; the bitmap written is 24-bit whatever this says.
  const int32_t bits = VKIllustratorWholeNumber(bitsValue);
  // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
  const int64_t rowSize = (width * 3 + 3) / 4 * 4;
  // Also rounded up to a multiple of four: 5 by 2 pixels give 54 + 32 = 86 bytes, stored as 88.
  const int64_t totalSize = (kBMPHeaderSize + rowSize * height + 3) / 4 * 4;
  const int64_t pixelCount = width * height;

  std::vector<uint8_t> pixels;  // three bytes a pixel, top row first
  tokens.skipWhitespace();
  if (tokens.textContinuesWith("%%BeginData:", true)) {
    tokens.skipLiteral("%%BeginData:");
    const double count = tokens.readNumber();
    tokens.skipWhitespace();
    if (tokens.textContinuesWith("Hex Bytes", true)) tokens.skipLiteral("Hex Bytes");
    tokens.skipWhitespace();
    const int64_t available = tokens.currentText->length() - tokens.currentText->position();
    // A stated size counts only when it is positive and smaller than the text that remains;
    // otherwise the block may run to the end of the text.
    const int64_t blockEnd =
        tokens.currentText->position() + (count > 0 && count < static_cast<double>(available)
                                              ? static_cast<int64_t>(count)
                                              : available);
    uint8_t palette[3][256] = {};
    if (tokens.textContinuesWith("%", false)) tokens.currentText->skip(1);
    for (int32_t entry = 0; entry < 256; ++entry) {
      // Each entry is three hexadecimal bytes in the order red, green, blue, and each colour has a
      // table of its own.
      for (auto &table : palette) table[entry] = tokens.readHexByte();
    }
    tokens.skipWhitespace();
    if (tokens.textContinuesWith("%", false)) tokens.currentText->skip(1);
    const bool runLength = tokens.textContinuesWith("524C45", true);
    // The mark has to be consumed, or its six digits would be read as three pixel values.
    if (runLength) tokens.skipLiteral("524C45");
    const auto wanted = static_cast<size_t>(pixelCount * 3);
    while (!tokens.currentText->isAtEnd()) {
      // Near the block's end the reading jumps to it; it never goes back.
      if (tokens.currentText->position() >= blockEnd - 3 &&
          tokens.currentText->position() < blockEnd)
        tokens.currentText->seek(blockEnd);
      // Tested before every read, and the marker is left unread for whoever reads next.
      if (tokens.textContinuesWith("%%EndData", true) ||
          tokens.textContinuesWith("%!PS-Adobe", true) || tokens.textContinuesWith("%%EOF", true) ||
          tokens.currentText->isAtEnd()) {
        break;
      }
      // A '%' that starts no end marker only opens another line of data. This test has to follow
      // the one for the markers, which begin with '%' too.
      if (tokens.textContinuesWith("%", false)) {
        tokens.currentText->skip(1);
        tokens.skipWhitespace();
        continue;
      }
      const uint8_t value = tokens.readHexByte();
      int32_t runs = 1;
      uint8_t index = value;
      if (runLength && value == kRunMarker) {
        runs = tokens.readHexByte();
        index = tokens.readHexByte();
      }
      // Runs stop at the thumbnail's size.
      for (int32_t run = 0; run < runs && pixels.size() < wanted; ++run) {
        // Stored as blue, green, red, the order in which BMP keeps a pixel.
        pixels.push_back(palette[2][index]);
        pixels.push_back(palette[1][index]);
        pixels.push_back(palette[0][index]);
      }
      tokens.skipWhitespace();
    }
  }

  VKRef<VKData> output;
  if (width != 0 && height != 0 && bits != 0 && !pixels.empty()) {
    output = VKRef<VKData>::adopt(new VKData(1, 0, totalSize, kBMPGrowStep, true));
    if (output->appendElements(totalSize, true) == nullptr) {
      output = VKRef<VKData>();
    } else {
      uint8_t *bytes = output->bytes();
      bytes[0] = 'B';
      bytes[1] = 'M';
      put32(bytes + 2, static_cast<uint32_t>(totalSize));
      put32(bytes + 10, static_cast<uint32_t>(kBMPHeaderSize));
      put32(bytes + 14, 40);
      put32(bytes + 18, static_cast<uint32_t>(width));
      // A positive height means that the rows are stored from the bottom up, which the copy loop
      // below follows.
      put32(bytes + 22, static_cast<uint32_t>(height));
      put16(bytes + 26, 1);
      put16(bytes + 28, 24);
      put32(bytes + 34, static_cast<uint32_t>(totalSize - kBMPHeaderSize));
      put32(bytes + 38, kPixelsPerMetre);
      put32(bytes + 42, kPixelsPerMetre);
      const auto rowBytes = static_cast<size_t>(width * 3);
      for (int64_t row = 0; row < height; ++row) {
        const size_t source = static_cast<size_t>(row) * rowBytes;
        // The data may be shorter than the picture. With rows of 15 bytes and 20 bytes of pixels,
        // row 0 copies 15, row 1 copies 5 and row 2 ends the loop.
        if (source >= pixels.size()) break;
        const size_t take = std::min(rowBytes, pixels.size() - source);
        // The top row goes last: with three rows of 16 bytes, row 0 lands at 54 + 32 = 86 and row
        // 2 at 54.
        uint8_t *target = bytes + kBMPHeaderSize + (height - 1 - row) * rowSize;
        std::memcpy(target, pixels.data() + source, take);
      }
    }
  }
  if (output && writesThumbnailFile()) writeThumbnailFile(output.get());
  if (privateData != nullptr) privateData->thumbnailBitmap = output;
}

// Only a conversion writes the file: it alone has an output folder (the
// document's preview and the application's reading have none to write to).
bool IllustratorReader::writesThumbnailFile() const {
  // writeThumbnailFile uses filePath() and its text without testing them, so it may be called only
  // after this has returned true.
  return writeAIThumbnail != 0 && conversionObserver != nullptr && !thumbnailFolder.empty() &&
         filePath() != nullptr && filePath()->UTF8String() != nullptr;
}

void IllustratorReader::writeThumbnailFile(const VKData *bitmap) {
  std::error_code error;
  const std::filesystem::path folder(thumbnailFolder);
  // The error is not looked at: when the folder cannot be made, opening the file fails and nothing
  // is written.
  std::filesystem::create_directories(folder, error);
  // Only the last extension is removed, so "logo.v2.ai" becomes "logo.v2.bmp".
  const std::filesystem::path name = std::filesystem::path(filePath()->UTF8String()).stem();
  if (name.empty()) return;
  const std::filesystem::path target = folder / (name.string() + ".bmp");
  // "x": never over a file that is there. A file of that name in the
  // output folder may be the user's own picture, and a thumbnail is not
  // worth replacing it.
  std::FILE *file = std::fopen(target.c_str(), "wbx");
  if (file == nullptr) return;
  std::fwrite(bitmap->bytes(), 1, static_cast<size_t>(bitmap->length()), file);
  std::fclose(file);
}

}  // namespace vkReader
