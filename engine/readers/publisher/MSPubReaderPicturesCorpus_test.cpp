// The pictures of a shared Publisher sample against pub2raw's: the bytes
// each placed picture holds, their extensions and names, and identify's
// reading of the PNGs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/images/VKImageDecoding.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/readers/publisher/VK_MSPubReader.h"
#include "platform/imageio/ImageDecoder.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

namespace fs = std::filesystem;

std::string decodeBase64(const std::string &text) {
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  int bits = 0;
  uint32_t value = 0;
  for (char c : text) {
    const size_t at = alphabet.find(c);
    if (at == std::string::npos) continue;
    value = value << 6 | static_cast<uint32_t>(at);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((value >> bits) & 0xFF));
    }
  }
  return out;
}

struct Picture {
  std::string name;
  std::string bytes;
  VKRect frame{};   // the item's geometric bounds
  VKRect placed{};  // the picture's bounds, moved by its transform
  VKImageInfo info{};
};

std::vector<Picture> placedPictures(const fs::path &file) {
  std::vector<Picture> pictures;
  auto path = VKRef<VKFilePath>::adopt(new VKFilePath(file.string(), false, false));
  auto stream = VKRef<VKInputStream>::adopt(path->openInputStream());
  auto reader =
      VKRef<vkReader::VK_MSPubReader>::adopt(vkReader::VK_MSPubReader::create(path.get(), nullptr));
  if (!stream || reader->openFile(stream.get()) != 0) return pictures;
  reader->prepareToRead();
  if (reader->read() != 0) return pictures;
  VKBinaryDict *spreads = reader->spreads();
  for (int64_t s = 0; spreads != nullptr && s < spreads->count(); ++s) {
    auto *spread = static_cast<VKSpread *>(spreads->objectAtIndex(s));
    VKArray *layers = spread->record.itemLayers.get();
    for (int64_t l = 0; layers != nullptr && l < layers->count(); ++l) {
      auto *layer = static_cast<VKSpreadLayer *>(layers->objectAtIndex(l));
      VKArray *items = layer->record.items.get();
      for (int64_t i = 0; items != nullptr && i < items->count(); ++i) {
        auto *item = static_cast<VKPageItem *>(items->objectAtIndex(i));
        if (!item->record.graphicContent) continue;
        const VKPicBoxRec &picture = item->record.graphicContent->record;
        Picture entry;
        entry.name = picture.Name ? picture.Name->cString() : "";
        entry.frame = item->record.geometricBounds;
        entry.placed = picture.contentBounds;
        entry.info = picture.imageInfo;
        entry.placed.left += picture.ItemTransform.tx;
        entry.placed.right += picture.ItemTransform.tx;
        entry.placed.top += picture.ItemTransform.ty;
        entry.placed.bottom += picture.ItemTransform.ty;
        if (picture.imageData)
          entry.bytes.assign(reinterpret_cast<const char *>(picture.imageData->bytes()),
                             static_cast<size_t>(picture.imageData->length()));
        pictures.push_back(entry);
      }
    }
  }
  reader->closeFile();
  return pictures;
}

uint16_t word(const std::string &bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1])
                                                                     << 8);
}

TEST(MSPubReaderPicturesCorpus, PlacedPicturesMatchPub2raw) {
  const fs::path file =
      ardix::testing::corpusFile("pub/libmspub-12.0-REG-TST2-pub97-to-pub2007.pub");
  ARDIX_REQUIRE_SHARED(file);
  const std::vector<Picture> pictures = placedPictures(file);
  ASSERT_EQ(pictures.size(), 18u);

  std::set<std::string> names;
  std::vector<std::string> contents;
  for (const Picture &picture : pictures) {
    SCOPED_TRACE(picture.name);
    EXPECT_TRUE(names.insert(picture.name).second) << "name used twice";
    const std::string extension = fs::path(picture.name).extension().string();
    ASSERT_TRUE(extension == ".png" || extension == ".wmf");
    if (extension == ".png") {
      EXPECT_EQ(picture.bytes.compare(1, 3, "PNG"), 0);
      contents.push_back(picture.bytes);
    } else {
      // The placeable header: key, 72 units per inch, checksum.
      ASSERT_GT(picture.bytes.size(), 22u);
      EXPECT_EQ(word(picture.bytes, 0), 0xCDD7);
      EXPECT_EQ(word(picture.bytes, 2), 0x9AC6);
      EXPECT_EQ(word(picture.bytes, 14), 72);
      uint16_t checksum = 0;
      for (size_t at = 0; at < 20; at += 2) checksum ^= word(picture.bytes, at);
      EXPECT_EQ(word(picture.bytes, 20), checksum);
      contents.push_back(picture.bytes.substr(22));
    }
  }

  if (ardix::testing::toolOutput("command -v pub2raw").empty()) GTEST_SKIP() << "pub2raw missing";
  const std::string raw = ardix::testing::toolOutput("pub2raw '" + file.string() + "'");
  std::vector<std::string> oracle;
  const std::string key = "draw:fill-image: ";
  for (size_t at = raw.find(key); at != std::string::npos; at = raw.find(key, at)) {
    at += key.size();
    const size_t end = raw.find_first_of(",)", at);
    oracle.push_back(decodeBase64(raw.substr(at, end - at)));
  }
  EXPECT_EQ(oracle.size(), pictures.size());
  // Each picture is one of pub2raw's: WMF byte for byte; PNG byte for byte
  // up to the end of its IEND chunk, where the store entry's size ends it
  // (pub2raw's copy of some carries the 17 bytes after it).
  for (const std::string &bytes : contents) {
    auto same = [&bytes](const std::string &candidate) {
      if (candidate == bytes) return true;
      const size_t end = candidate.find("IEND");
      return candidate.compare(0, 4, "\x89PNG") == 0 && end != std::string::npos &&
             candidate.compare(0, end + 8, bytes) == 0;
    };
    auto found = std::find_if(oracle.begin(), oracle.end(), same);
    EXPECT_NE(found, oracle.end())
        << "a picture pub2raw does not show (" << bytes.size() << " bytes)";
    if (found != oracle.end()) oracle.erase(found);
  }

  if (ardix::testing::toolOutput("command -v identify").empty()) return;
  const fs::path folder = fs::temp_directory_path() / ("ardix-pub-png-" + std::to_string(getpid()));
  fs::create_directories(folder);
  int index = 0;
  for (const Picture &picture : pictures) {
    if (fs::path(picture.name).extension() != ".png") continue;
    const fs::path out = folder / (std::to_string(index++) + ".png");
    std::ofstream(out, std::ios::binary) << picture.bytes;
    EXPECT_NE(ardix::testing::toolOutput("identify '" + out.string() + "'").find("PNG"),
              std::string::npos)
        << picture.name;
  }
  fs::remove_all(folder);
}

bool inked(const uint8_t *p) { return p[3] >= 128 && (p[0] < 200 || p[1] < 200 || p[2] < 200); }

// A cropped picture is placed larger than its frame, moved up and left by
// its crops, so that the frame shows the part the crops leave; the others
// fill their frames. The sample's first WordArt picture is cropped by 44 %
// at the top and 33 % at the bottom.
TEST(MSPubReaderPicturesCorpus, CropsPlaceThePictureAroundItsFrame) {
  const fs::path file =
      ardix::testing::corpusFile("pub/libmspub-12.0-REG-TST2-pub97-to-pub2007.pub");
  ARDIX_REQUIRE_SHARED(file);
  int cropped = 0;
  for (const Picture &picture : placedPictures(file)) {
    SCOPED_TRACE(picture.name);
    const double frameHeight = picture.frame.bottom - picture.frame.top;
    const double placedHeight = picture.placed.bottom - picture.placed.top;
    // The picture's size is the whole picture's, at 72 pixels per inch.
    EXPECT_EQ(picture.info.bitsPerChannel, 8);
    EXPECT_EQ(picture.info.channelCount, 3);
    EXPECT_NEAR(picture.info.pixelHeight, placedHeight, 0.5);
    EXPECT_NEAR(picture.info.pixelWidth, picture.placed.right - picture.placed.left, 0.5);
    EXPECT_NEAR(picture.placed.left, picture.frame.left, 1e-6);
    EXPECT_NEAR(picture.placed.right, picture.frame.right, 1e-6);
    if (std::fabs(placedHeight - frameHeight) < 1e-6) {
      EXPECT_NEAR(picture.placed.top, picture.frame.top, 1e-6);
      continue;
    }
    ++cropped;
    const double top = 0.441803, bottom = 0.327240;  // the crops, of 65536
    EXPECT_NEAR(placedHeight, frameHeight / (1 - top - bottom), 0.01);
    EXPECT_NEAR(picture.placed.top, picture.frame.top - top * placedHeight, 0.01);
    EXPECT_NEAR(picture.placed.bottom, picture.frame.bottom + bottom * placedHeight, 0.01);
  }
  EXPECT_EQ(cropped, 1);
}

// The share of inked pixels (not transparent, not near white) in each cell
// of a 12 x 12 grid over the box of the picture's ink.
std::vector<double> inkCells(const ardix::platform::BitmapImage &image) {
  constexpr int kCells = 12;
  int32_t left = image.width, top = image.height, right = -1, bottom = -1;
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      if (!inked(image.row(y) + x * 4)) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  std::vector<double> ink(kCells * kCells, 0), count(kCells * kCells, 0);
  if (right < left) return ink;
  const int32_t width = right - left + 1, height = bottom - top + 1;
  for (int32_t y = top; y <= bottom; ++y) {
    for (int32_t x = left; x <= right; ++x) {
      const auto cell =
          static_cast<size_t>((y - top) * kCells / height * kCells + (x - left) * kCells / width);
      ink[cell] += inked(image.row(y) + x * 4) ? 1 : 0;
      count[cell] += 1;
    }
  }
  for (size_t cell = 0; cell < ink.size(); ++cell) ink[cell] /= std::max(count[cell], 1.0);
  return ink;
}

// The sample's metafiles drawn by the player against libwmf's drawings of
// the same bytes (wmf2gd): the ink of each cell agrees. libwmf fits the box
// of what a metafile draws to its picture, where the player maps the
// metafile's window, so the two are compared over the boxes of their ink.
TEST(MSPubReaderPicturesCorpus, MetafilesDrawAsLibwmfDrawsThem) {
  const fs::path file =
      ardix::testing::corpusFile("pub/libmspub-12.0-REG-TST2-pub97-to-pub2007.pub");
  ARDIX_REQUIRE_SHARED(file);
  const bool haveReference = !ardix::testing::toolOutput("command -v wmf2gd").empty();
  const fs::path folder = fs::temp_directory_path() / ("ardix-pub-wmf-" + std::to_string(getpid()));
  fs::create_directories(folder);
  int metafiles = 0;
  for (const Picture &picture : placedPictures(file)) {
    if (fs::path(picture.name).extension() != ".wmf") continue;
    SCOPED_TRACE(picture.name);
    ++metafiles;
    VKDecodedImage ours;
    ASSERT_TRUE(VKDecodeMetafile(reinterpret_cast<const uint8_t *>(picture.bytes.data()),
                                 static_cast<int64_t>(picture.bytes.size()), &ours));
    const std::vector<double> drawn = inkCells(ours.bitmap);
    EXPECT_GT(*std::max_element(drawn.begin(), drawn.end()), 0.2) << "nothing drawn";
    if (!haveReference) continue;
    const fs::path wmf = folder / "picture.wmf", png = folder / "picture.png";
    std::ofstream(wmf, std::ios::binary) << picture.bytes;
    fs::remove(png);
    ardix::testing::toolOutput("wmf2gd -t png -o '" + png.string() + "' '" + wmf.string() + "'");
    std::ifstream in(png, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto reference =
        ardix::platform::DecodeImage(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    ASSERT_TRUE(reference) << "wmf2gd drew nothing";
    const std::vector<double> expected = inkCells(*reference);
    double difference = 0;
    for (size_t cell = 0; cell < drawn.size(); ++cell)
      difference += std::fabs(drawn[cell] - expected[cell]);
    // libwmf draws a hairline one of its pixels wide at 72 per inch, which
    // thickens the thin strokes of text pictures: the ceiling allows it.
    EXPECT_LT(difference / static_cast<double>(drawn.size()), 0.15);
  }
  fs::remove_all(folder);
  EXPECT_EQ(metafiles, 13);
  if (!haveReference) GTEST_SKIP() << "wmf2gd (libwmf-bin) missing: drawings not compared";
}

}  // namespace
