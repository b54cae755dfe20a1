#pragma once

// Test support for comparing decoded images with independent tools: the
// raw data of a stream object as qpdf reads it, the images pdfimages
// extracts (PNM, or uncompressed TIFF samples), and the peak
// signal-to-noise ratio of two sample strings.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace ardix::testing {

inline std::string ContentsOf(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline bool ToolPresent(const char *versionCommand) { return std::system(versionCommand) == 0; }

// The undecoded data of a stream object, as qpdf reads it.
inline std::string RawStreamData(const std::filesystem::path &pdf, int object,
                                 const std::filesystem::path &folder) {
  std::filesystem::path output = folder / ("raw-" + std::to_string(object));
  std::string command = "qpdf --show-object=" + std::to_string(object) + " --raw-stream-data '" +
                        pdf.string() + "' > '" + output.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return "";
  return ContentsOf(output);
}

// An image as pdfimages writes it in PNM form: P4 (1 = black), P5 or P6.
struct PNMImage {
  int type = 0;
  int width = 0;
  int height = 0;
  std::string samples;
};

inline PNMImage ReadPNM(const std::filesystem::path &path) {
  PNMImage image;
  std::string data = ContentsOf(path);
  std::istringstream header(data);
  std::string magic;
  header >> magic >> image.width >> image.height;
  if (magic.size() != 2 || magic[0] != 'P') return PNMImage();
  image.type = magic[1] - '0';
  if (image.type != 4) {
    int maximum = 0;
    header >> maximum;
  }
  header.get();
  image.samples = data.substr(static_cast<size_t>(header.tellg()));
  return image;
}

// The imageIndex-th image of page as pdfimages extracts it.
inline PNMImage ReferenceImage(const std::filesystem::path &pdf, int page, int imageIndex,
                               const std::filesystem::path &folder) {
  std::string prefix = (folder / "reference").string();
  std::string command = "pdfimages -f " + std::to_string(page) + " -l " + std::to_string(page) +
                        " '" + pdf.string() + "' '" + prefix + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return PNMImage();
  char number[8];
  std::snprintf(number, sizeof number, "-%03d", imageIndex);
  for (const char *extension : {".pbm", ".pgm", ".ppm"}) {
    std::filesystem::path path = prefix + number + extension;
    if (std::filesystem::exists(path)) return ReadPNM(path);
  }
  return PNMImage();
}

// The samples of an uncompressed TIFF as pdfimages -tiff writes it.
inline std::string TIFFSamples(const std::string &file) {
  if (file.size() < 8) return "";
  bool little = file[0] == 'I';
  auto number = [&](size_t offset, int size) -> uint32_t {
    uint32_t value = 0;
    for (int index = 0; index < size && offset + index < file.size(); ++index) {
      uint32_t byte = static_cast<uint8_t>(file[offset + static_cast<size_t>(index)]);
      value = little ? value | (byte << (8 * index)) : (value << 8) | byte;
    }
    return value;
  };
  uint32_t directory = number(4, 4);
  uint32_t count = number(directory, 2);
  std::vector<uint32_t> offsets;
  std::vector<uint32_t> sizes;
  for (uint32_t index = 0; index < count; ++index) {
    size_t entry = directory + 2 + 12 * size_t{index};
    uint32_t tag = number(entry, 2);
    if (tag != 273 && tag != 279) continue;
    int size = number(entry + 2, 2) == 3 ? 2 : 4;
    uint32_t values = number(entry + 4, 4);
    size_t start = values * static_cast<uint32_t>(size) <= 4 ? entry + 8 : number(entry + 8, 4);
    for (uint32_t value = 0; value < values; ++value) {
      (tag == 273 ? offsets : sizes).push_back(number(start + value * size_t(size), size));
    }
  }
  std::string samples;
  for (size_t strip = 0; strip < offsets.size() && strip < sizes.size(); ++strip) {
    samples += file.substr(offsets[strip], sizes[strip]);
  }
  return samples;
}

// Peak signal-to-noise ratio of two sample strings of equal length, in dB.
inline double PSNR(const std::string &first, const std::string &second) {
  if (first.size() != second.size() || first.empty()) return 0;
  double sum = 0;
  for (size_t index = 0; index < first.size(); ++index) {
    double difference = static_cast<uint8_t>(first[index]) - static_cast<uint8_t>(second[index]);
    sum += difference * difference;
  }
  if (sum == 0) return 100;
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(first.size()) / sum);
}

}  // namespace ardix::testing
