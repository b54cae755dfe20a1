#include "engine/foundation/strings/VKPrintableText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

// Control characters print as \xHH; line feeds, tabs and UTF-8 letters,
// also those whose second byte lies in 0x80..0x9F, stay as they are.
TEST(VKPrintableText, EscapesControlCharactersOnly) {
  const struct {
    std::string text;
    std::string printed;
  } cases[] = {
      {"plain/path name.pdf", "plain/path name.pdf"},
      {"a\nb\tc", "a\nb\tc"},
      {"\x1B]0;TITLE\x07\x1B[2J", "\\x1B]0;TITLE\\x07\\x1B[2J"},
      {"cr\rdel\x7F", "cr\\x0Ddel\\x7F"},
      {"\xC2\x9B"
       "2J",
       "\\x9B2J"},  // U+009B, CSI
      {"\x9B"
       "2J",
       "\\x9B2J"},  // a lone C1 byte
      {"caf\xC3\xA9 \xC2\xA0 \xE2\x80\x94", "caf\xC3\xA9 \xC2\xA0 \xE2\x80\x94"},
      {"\xC4\x80 \xF0\x9F\x98\x80", "\xC4\x80 \xF0\x9F\x98\x80"},
      {"end\xC2", "end\xC2"},
  };
  for (const auto &item : cases) EXPECT_EQ(VKPrintableText(item.text), item.printed) << item.text;
}

// The stream buffer escapes as the function does, also when a sequence
// arrives split over two writes.
TEST(VKPrintableText, StreamBufferEscapesAcrossWrites) {
  std::ostringstream target;
  VKPrintableStreamBuffer buffer(target.rdbuf());
  std::ostream stream(&buffer);
  stream << "URL refused: \x1B[2J" << '\xC2';
  stream << "\x9B"
            "x \xC2"
         << "\xA0"
         << "\n";
  stream.flush();
  EXPECT_EQ(target.str(), "URL refused: \\x1B[2J\\x9Bx \xC2\xA0\n");
}
