#pragma once

// Writes one raster image as an Encapsulated PostScript file: header
// comments, a fixed prolog in the layout of Photoshop's own EPS files, and
// the pixels as 8-bit samples, binary or hexadecimal, one plane after the
// other for each row. Output goes through a 1024-byte buffer, one file write
// per full block. The first short write is sticky: nothing more is written
// and write() answers -3.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "engine/foundation/containers/VKObject.h"

class VKFilePath;
class VKOutputStream;

struct EPSImageDescription {
  const VKFilePath *path = nullptr;  // the output file, for the title; borrowed
  const uint8_t *pixels = nullptr;   // the first byte of the first row
  int32_t width = 0;
  int32_t height = 0;
  int32_t imageByteCount = 0;
  int32_t colorMode = 3;  // the TIFF writer's codes; 3 RGB
  int32_t bitsPerSample = 8;
  int32_t bytesPerPixel = 4;  // at least the four planes written
  int32_t rowBytes = 0;
  int32_t alpha = 1;  // 1 when the pixels carry an extra sample
};

// Data forms of write().
constexpr int32_t kEPSBinary = 1;
constexpr int32_t kEPSHexadecimal = 2;

class EPSWriter : public VKObject {
 public:
  // Keeps a copy of the description; the stream stays the caller's.
  EPSWriter(VKOutputStream *stream, const EPSImageDescription &description);
  static EPSWriter *create(VKOutputStream *stream, const EPSImageDescription &description);

  // The whole file; 0, or -3 when a write fell short or the description's
  // rows do not hold the four planes it reads.
  int32_t write(int32_t form);
  // 0, or -3 once a block write fell short.
  int32_t writeChar(uint8_t byte);
  int32_t writeString(const char *text);
  int32_t writeNumber(int32_t decimals, double value);
  int32_t writeHexByte(uint8_t byte);

  // The local time of the creation date comment; the current time when not
  // set.
  void setCreationTime(const std::tm &time) { creationTime_ = time; }

 protected:
  ~EPSWriter() override = default;

 private:
  int32_t writeLine(const char *text);
  int32_t writeLines(std::initializer_list<const char *> lines);
  int32_t writeImageData(int32_t form);
  int32_t flushBuffer();

  EPSImageDescription description_;
  uint8_t buffer_[1024] = {};
  int32_t bufferLength_ = 0;
  VKOutputStream *stream_ = nullptr;  // borrowed
  int32_t status_ = 0;
  std::optional<std::tm> creationTime_;
};

// The creation date as the header writes it: month/day/year-2000, then the
// time on a 12-hour clock with AM or PM ("3/7/26 9:05 PM").
std::string EPSCreationDateText(const std::tm &time);
