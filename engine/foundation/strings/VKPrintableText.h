#pragma once

#include <streambuf>
#include <string>
#include <string_view>

// Text from outside (a URL, a file name, a document's words) made safe to
// print on a terminal or into a log: a control character would otherwise
// move the cursor, clear the screen or set the window's title. C0 controls
// other than line feed and tab, DEL and the C1 controls (U+0080..U+009F, and
// a byte 0x80..0x9F that continues no UTF-8 sequence) are written as \xHH;
// everything else passes unchanged.
std::string VKPrintableText(std::string_view text);

// Escapes bytes one at a time as VKPrintableText does, for text that comes
// in pieces.
class VKPrintableEscaper {
 public:
  // Appends what the byte prints as (nothing yet for a byte 0xC2, whose
  // meaning the next byte gives).
  void feed(unsigned char byte, std::string *out);
  // Appends a byte held back at the end of the text.
  void finish(std::string *out);

 private:
  int continuationBytes_ = 0;
  bool heldLead_ = false;
};

// A stream buffer that writes through to another with VKPrintableText's
// escapes: the program's standard output and error print file names and
// URLs. Everything is forwarded at once, except a byte 0xC2 that waits for
// the byte after it.
class VKPrintableStreamBuffer : public std::streambuf {
 public:
  explicit VKPrintableStreamBuffer(std::streambuf *target) : target_(target) {}
  ~VKPrintableStreamBuffer() override;

 protected:
  int_type overflow(int_type character) override;
  std::streamsize xsputn(const char *text, std::streamsize count) override;
  int sync() override;

 private:
  bool forward(const std::string &text);
  std::streambuf *target_;
  VKPrintableEscaper escaper_;
};
