/*
 * Builds the file from top to bottom in write(): comments, PostScript procedures, an image
 * dictionary, the samples and the closing lines. Text and samples alike pass through writeChar()
 * into the buffer, which flushBuffer() hands to the stream. Most helper results are ignored on
 * purpose, because status_ keeps the first failure and the last flush reports it. The PostScript
 * reads its samples from the file itself, so the order in writeImageData() and the reading
 * procedures in the prolog must change together.
 */
#include "engine/export/EPSWriter.h"

#include <string>

#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKOutputStream.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKNumberFormat.h"
#include "engine/foundation/strings/VKString.h"

namespace {

constexpr int32_t kWriteFailed = -3;
// 32 samples make 64 hexadecimal digits a line.
constexpr int kHexBytesPerLine = 32;
// The first four bytes of each pixel are written; further bytes are skipped.
constexpr int kPlanes = 4;
// The bytes of "beginimage" and its line break, counted in the binary size.
constexpr int64_t kBeginImageBytes = 12;

}  // namespace

// Month counts from 0 and year from 1900 in std::tm, so month 2, day 7, year 126, 21:05 becomes
// "3/7/26 9:05 PM". Only the minutes are padded.
std::string EPSCreationDateText(const std::tm &time) {
  const int hour = time.tm_hour % 24;
  int clockHour = hour % 12;
  // Midnight and noon both leave remainder 0 and are shown as 12: 0:30 is "12:30 AM", 12:30 is
  // "12:30 PM".
  if (clockHour == 0) clockHour = 12;
  std::string text = std::to_string(time.tm_mon + 1) + "/" + std::to_string(time.tm_mday) + "/" +
                     std::to_string(time.tm_year + 1900 - 2000) + " " + std::to_string(clockHour) +
                     ":";
  if (time.tm_min < 10) text += "0";
  text += std::to_string(time.tm_min);
  text += hour < 12 ? " AM" : " PM";
  return text;
}

EPSWriter::EPSWriter(VKOutputStream *stream, const EPSImageDescription &description)
    : description_(description), stream_(stream) {}

// The destructor is protected, so outside code cannot delete the writer directly; its lifetime
// goes through VKObject.
EPSWriter *EPSWriter::create(VKOutputStream *stream, const EPSImageDescription &description) {
  return new EPSWriter(stream, description);
}

// After a failure the pending bytes are dropped and the stream is not called again. With an empty
// buffer it still returns the kept status, which lets write() end with this call.
int32_t EPSWriter::flushBuffer() {
  if (bufferLength_ == 0 || status_ != 0) {
    bufferLength_ = 0;
    return status_;
  }
  if (stream_ == nullptr || stream_->write(buffer_, bufferLength_) != 0) status_ = kWriteFailed;
  bufferLength_ = 0;
  return status_;
}

// Flushes as soon as the buffer is full, so there is always room for the next byte.
int32_t EPSWriter::writeChar(uint8_t byte) {
  if (status_ != 0) return status_;
  buffer_[bufferLength_++] = byte;
  if (bufferLength_ == static_cast<int32_t>(sizeof buffer_)) return flushBuffer();
  return 0;
}

// Stops at the first zero byte and writes nothing for null. Samples may be zero, so they go
// through writeChar() instead.
int32_t EPSWriter::writeString(const char *text) {
  for (const char *c = text; c != nullptr && *c != 0; ++c) {
    if (const int32_t status = writeChar(static_cast<uint8_t>(*c)); status != 0) return status;
  }
  return 0;
}

int32_t EPSWriter::writeNumber(int32_t decimals, double value) {
  char text[kVKCStringBufferSize];
  VKFormatDouble(text, decimals, value);
  return writeString(text);
}

// High digit first: 0xAF becomes "AF". The first result can be ignored, since a failure there
// makes the second call return it too.
int32_t EPSWriter::writeHexByte(uint8_t byte) {
  static const char kDigits[] = "0123456789ABCDEF";
  writeChar(static_cast<uint8_t>(kDigits[byte >> 4]));
  return writeChar(static_cast<uint8_t>(kDigits[byte & 0x0F]));
}

int32_t EPSWriter::writeLine(const char *text) {
  writeString(text);
  return writeString("\r\n");
}

int32_t EPSWriter::writeLines(std::initializer_list<const char *> lines) {
  for (const char *line : lines) writeLine(line);
  return status_;
}

// Turns interleaved pixels into one run per plane within each row. With 4 bytes per pixel and
// width 3, it writes bytes 0, 4, 8, then 1, 5, 9, and so on. The prolog's picstr1 to picstr4 read
// exactly these runs.
int32_t EPSWriter::writeImageData(int32_t form) {
  const EPSImageDescription &image = description_;
  int64_t written = 0;
  for (int32_t y = 0; y < image.height && status_ == 0; ++y) {
    const uint8_t *row = image.pixels + static_cast<int64_t>(y) * image.rowBytes;
    for (int plane = 0; plane < kPlanes; ++plane) {
      for (int32_t x = 0; x < image.width; ++x) {
        const uint8_t byte = row[plane + static_cast<int64_t>(x) * image.bytesPerPixel];
        if (form == kEPSHexadecimal) {
          writeHexByte(byte);
          // The count runs on across planes and rows, so line breaks do not mark where a row ends.
          if (++written % kHexBytesPerLine == 0) writeString("\r\n");
        } else {
          writeChar(byte);
        }
      }
    }
  }
  return writeString("\r\n");
}

int32_t EPSWriter::write(int32_t form) {
  EPSImageDescription &image = description_;
  const bool hasRows = image.width > 0 && image.height > 0;
  // An image without rows may have null pixels. The row size is compared in 64 bits so that the
  // product cannot overflow: width 100 at 4 bytes per pixel needs rowBytes of at least 400. A
  // refusal comes before any output.
  if (image.width < 0 || image.height < 0 ||
      (hasRows && (image.pixels == nullptr || image.bytesPerPixel < kPlanes ||
                   image.rowBytes < static_cast<int64_t>(image.width) * image.bytesPerPixel))) {
    return kWriteFailed;
  }
  const double width = image.width, height = image.height;

  writeLine("%!PS-Adobe-3.0 EPSF-3.0");
  writeLine("%%Creator: Norvane");
  writeString("%%Title: ");
  if (image.path != nullptr) {
    auto name = VKRef<VKString>::adopt(new VKString(""));
    image.path->appendFileNameTo(name.get(), false);
    writeString(name->cString());
  }
  writeString("\r\n");
  std::tm now = {};
  if (creationTime_) {
    now = *creationTime_;
  } else {
    const std::time_t seconds = std::time(nullptr);
    localtime_r(&seconds, &now);
  }
  writeLine(("%%CreationDate: " + EPSCreationDateText(now)).c_str());
  // One pixel counts as one PostScript unit, so both boxes run from the origin to the pixel width
  // and height.
  for (const char *comment : {"%%BoundingBox: ", "%%HiResBoundingBox: "}) {
    writeString(comment);
    writeString("0 0 ");
    writeNumber(0, width);
    writeString(" ");
    writeNumber(0, height);
    writeString("\r\n");
  }
  writeLines({"%%SuppressDotGainCompensation", "%%DocumentProcessColors: Cyan Magenta Yellow Black",
              "%%EndComments", "%%BeginProlog", "%%EndProlog", "%%BeginSetup", "%%EndSetup"});
  writeString("%ImageData: ");
  for (double value : {width, height, static_cast<double>(image.bitsPerSample),
                       static_cast<double>(image.colorMode), static_cast<double>(image.alpha),
                       width, static_cast<double>(form)}) {
    writeNumber(0, value);
    writeString(" ");
  }
  writeLine("\"beginimage\"");
  writeLines({"%BeginPhotoshop: 0", "%EndPhotoshop", "", "gsave % EPS gsave"});
  // The PostScript asks deviceinfo first, then statusdict, and takes the device as having no
  // colour when neither can tell.
  writeLines({"/hascolor", "/deviceinfo where", "{pop deviceinfo /Colors known",
              "{deviceinfo /Colors get exec 1 gt}", "{false} ifelse}", "{/statusdict where",
              "{pop statusdict /processcolors known", "{statusdict /processcolors get exec 1 gt}",
              "{false} ifelse}", "{false} ifelse}", "ifelse", "def"});
  // Keeps the system operators under underscore names, then probes the transfer function: blank
  // when 0 and 1 give the same result, negative when 0 gives more than 1.
  writeLines(
      {"40 dict begin", "/_image systemdict /image get def",
       "/_setgray systemdict /setgray get def", "/_currentgray systemdict /currentgray get def",
       "/_settransfer systemdict /settransfer get def",
       "/_currenttransfer systemdict /currenttransfer get def", "/blank 0 _currenttransfer exec",
       "1 _currenttransfer exec eq def", "/negative blank", "{0 _currenttransfer exec 0.5 lt}",
       "{0 _currenttransfer exec 1 _currenttransfer exec gt}", "ifelse def",
       "/inverted? negative def"});
  writeLines({"/level2 systemdict /languagelevel known", "{languagelevel 2 ge} {false} ifelse def",
              "/level3 systemdict /languagelevel known",
              "{languagelevel 3 ge} {false} ifelse def"});
  // foureq compares two groups of four numbers, removes both and leaves one boolean. Each test
  // below therefore uses up one copy of the readings.
  writeLines({"/foureq {4 index eq 8 1 roll", "4 index eq 8 1 roll", "4 index eq 8 1 roll",
              "4 index eq 8 1 roll", "pop pop pop pop and and and} def"});
  // Sets each pure ink and reads back its grey to find which separation plate is being made.
  // Readings of 1 0 0 0 mean band 1, and so on to band 4; all zeros mean band 6. Other readings
  // keep band 0 for colour or 5 for grey.
  writeLines({"hascolor {/band 0 def} {/band 5 def} ifelse", "/setcmykcolor where {pop",
              "1 0 0 0 setcmykcolor _currentgray 1 exch sub",
              "0 1 0 0 setcmykcolor _currentgray 1 exch sub",
              "0 0 1 0 setcmykcolor _currentgray 1 exch sub",
              "0 0 0 1 setcmykcolor _currentgray 1 exch sub", "4 {4 copy} repeat",
              "1 0 0 0 foureq {/band 1 store} if", "0 1 0 0 foureq {/band 2 store} if",
              "0 0 1 0 foureq {/band 3 store} if", "0 0 0 1 foureq {/band 4 store} if",
              "0 0 0 0 foureq {/band 6 store} if} if", "blank {/band 6 store} if"});
  writeLines({"gsave % Image Header gsave", "gsave", "newpath 0 0 moveto",
              "0 1 lineto 1 1 lineto 1 0 lineto 0 0 lineto", "clip newpath 1 setlinewidth",
              "grestore"});
  writeString("/rows ");
  writeNumber(0, height);
  writeLine(" def");
  writeString("/cols ");
  writeNumber(0, width);
  writeLine(" def");
  // The image fills a unit square, which this scale stretches to the pixel size.
  writeNumber(2, width);
  writeString(" ");
  writeNumber(2, height);
  writeLine(" scale");
  writeLine("");
  writeLines({"level2 {", "band 0 eq {", "/DeviceRGB", "} {/DeviceGray} ifelse",
              "setcolorspace currentdict /PhotoshopDuotoneColorSpace undef currentdict "
              "/PhotoshopDuotoneAltColorSpace undef } if"});
  // Each string holds one plane of one row, so its length must equal the width.
  for (const char *name : {"/picstr1 ", "/picstr2 ", "/picstr3 ", "/picstr4 ", "/_rowpadstr "}) {
    writeString(name);
    writeNumber(0, width);
    writeLine(" string def");
  }
  writeString("/rawreaddata {currentfile exch ");
  // readhexstring skips characters that are not hexadecimal digits, so the line breaks in that
  // form do no harm; readstring takes every byte as it comes.
  writeString(form == kEPSHexadecimal ? "readhexstring" : "readstring");
  writeLine(" pop} def");
  writeLine("/padreaddata { _topPad 0 gt       { /_topPad _topPad 1 sub def pop _rowpadstr }");
  writeLine("\t\t\t { _subImageRows 0 gt { /_subImageRows _subImageRows 1 sub def");
  writeLine("\t\t\t\t\t\t\t\t\tdup _leftPad _picsubstr rawreaddata putinterval }");
  writeLine("\t\t\t\t\t\t\t\t  { pop _rowpadstr } ifelse } ifelse } def");
  // Level 2 takes the image dictionary directly. For older interpreters its entries are unpacked
  // into operands, and the length of Decode selects one, three or four components.
  writeLines({"/image2 level2 {/image load def} {{begin",
              "Width Height BitsPerComponent ImageMatrix", "Decode length 2 eq",
              "{/DataSource load image} if", "Decode length 6 eq",
              "{DataSource 0 get DataSource 1 get DataSource 2 get", "true 3 colorimage} if",
              "Decode length 8 eq", "{DataSource 0 get DataSource 1 get",
              "DataSource 2 get DataSource 3 get", "true 4 colorimage} if", "end} def} ifelse"});
  writeLines({"/_image2 level2 {/_image load def} {{begin",
              "Width Height BitsPerComponent ImageMatrix",
              "/DataSource load _image end} def} ifelse"});
  // Bands 0, 4 and 5 paint the image. The others paint it through a constant transfer function,
  // which leaves the plate empty but still reads the samples, so they are not run as PostScript.
  writeLines({"/beginimage {", "band 0 eq band 4 eq or band 5 eq or", "{image2}",
              "{negative {{pop 0}} {{pop 1}} ifelse", "_settransfer _image2} ifelse", "} def",
              "/readdata /rawreaddata load bind def"});
  // For band 0 the third source also reads the fourth plane and drops it, keeping the file
  // position at the row's end. Other bands drop three planes and use the fourth. The finished
  // dictionary stays on the stack for beginimage.
  writeLines({"12 dict begin",
              "/ImageType 1 def",
              "/Width cols def",
              "/Height rows def",
              "/ImageMatrix [cols 0 0 rows neg 0 rows] def",
              "/BitsPerComponent 8 def",
              "band 0 eq",
              "{/Decode [0 1 0 1 0 1] def",
              "/MultipleDataSources true def",
              "/DataSource [",
              "{picstr1 readdata}",
              "{picstr2 readdata}",
              "{picstr3 readdata picstr4 readdata pop}",
              "] def}",
              "{/Decode [0 1] def",
              "/DataSource {",
              "picstr1 readdata pop",
              "picstr2 readdata pop",
              "picstr3 readdata pop",
              "picstr4 readdata",
              "} def}",
              "ifelse",
              "currentdict end"});
  int64_t count = static_cast<int64_t>(image.width) * image.bytesPerPixel * image.height;
  if (form == kEPSHexadecimal) count = 2 * count + 2 * static_cast<int64_t>(count / 32.0 + 0.5);
  // Only the stored field is capped at the 32-bit limit; the comment below uses the full count. A
  // binary 10 by 10 image at 4 bytes per pixel counts 400, written as 412.
  image.imageByteCount = static_cast<int32_t>(count > INT32_MAX ? INT32_MAX : count);
  writeString("%%BeginBinary: ");
  writeLine(std::to_string(count + kBeginImageBytes).c_str());
  // The samples must follow this line directly, since the data sources read on from the current
  // file position.
  writeLine("beginimage");
  writeImageData(form);
  // Closes in reverse order what the header opened: the image's gsave, the 40-entry dictionary,
  // then the outer gsave.
  writeLines(
      {"%%EndBinary", "grestore % Image Trailer grestore", "end", "grestore % EPS grestore"});
  // The last partial block reaches the stream only here.
  return flushBuffer();
}
