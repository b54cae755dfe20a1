/*
 * Escapes control characters byte by byte, keeping between bytes whether a 0xC2 is held back and
 * how many continuation bytes are still due. VKPrintableText runs one escaper over a whole text
 * and then calls finish. The stream buffer keeps its escaper across writes, so a sequence split
 * between two of them is still recognised. It sets up no put area, so single characters arrive in
 * overflow and blocks in xsputn.
 */
#include "engine/foundation/strings/VKPrintableText.h"

#include <cstdio>

namespace {

void appendEscape(std::string *out, unsigned char byte) {
  char escape[5];
  std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(byte));
  out->append(escape, 4);
}

}  // namespace

void VKPrintableEscaper::feed(unsigned char byte, std::string *out) {
  if (heldLead_) {
    heldLead_ = false;
    if (byte >= 0x80 && byte <= 0x9F) {
      // U+0080..U+009F: a C1 control.
      appendEscape(out, byte);
      return;
    }
    *out += static_cast<char>(0xC2);
    // Any other follower leaves 0xC2 written alone and is then judged below as a byte of its own.
    if (byte >= 0xA0 && byte <= 0xBF) {
      *out += static_cast<char>(byte);
      return;
    }
  }
  // Must precede the control test: in C4 80 the second byte belongs to a letter, while a lone 80
  // is escaped.
  if (continuationBytes_ > 0 && byte >= 0x80 && byte <= 0xBF) {
    --continuationBytes_;
    *out += static_cast<char>(byte);
    return;
  }
  continuationBytes_ = 0;
  if (byte == 0xC2) {
    heldLead_ = true;
    return;
  }
  if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F ||
      (byte >= 0x80 && byte <= 0x9F)) {
    appendEscape(out, byte);
    return;
  }
  if (byte >= 0xC3 && byte <= 0xDF) {
    continuationBytes_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    continuationBytes_ = 2;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    continuationBytes_ = 3;
  }
  *out += static_cast<char>(byte);
}

void VKPrintableEscaper::finish(std::string *out) {
  if (heldLead_) *out += static_cast<char>(0xC2);
  heldLead_ = false;
  continuationBytes_ = 0;
}

std::string VKPrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  VKPrintableEscaper escaper;
  for (const char character : text) escaper.feed(static_cast<unsigned char>(character), &out);
  escaper.finish(&out);
  return out;
}

VKPrintableStreamBuffer::~VKPrintableStreamBuffer() { sync(); }

bool VKPrintableStreamBuffer::forward(const std::string &text) {
  // An empty text counts as success, as when the only byte was a held 0xC2.
  return text.empty() || target_->sputn(text.data(), static_cast<std::streamsize>(text.size())) ==
                             static_cast<std::streamsize>(text.size());
}

VKPrintableStreamBuffer::int_type VKPrintableStreamBuffer::overflow(int_type character) {
  if (traits_type::eq_int_type(character, traits_type::eof()))
    return traits_type::not_eof(character);
  std::string out;
  escaper_.feed(static_cast<unsigned char>(traits_type::to_char_type(character)), &out);
  return forward(out) ? character : traits_type::eof();
}

std::streamsize VKPrintableStreamBuffer::xsputn(const char *text, std::streamsize count) {
  std::string out;
  out.reserve(static_cast<size_t>(count));
  for (std::streamsize index = 0; index < count; ++index) {
    escaper_.feed(static_cast<unsigned char>(text[index]), &out);
  }
  // Reports the caller's bytes, not the escaped length, which can be larger: one ESC becomes four
  // characters.
  return forward(out) ? count : 0;
}

int VKPrintableStreamBuffer::sync() { return target_->pubsync(); }
