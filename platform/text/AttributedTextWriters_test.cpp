/*
 * Builds one small attributed text and checks what the RTF, HTML and DOCX writers make of it, then
 * checks UTF-16 conversion and the clipboard. Each writer test first searches the output bytes
 * directly, then writes them to a temporary file and has outside tools such as pandoc read it
 * back. Checks that need a tool are left out when it isn't installed. The clipboard test works on
 * the process-wide clipboard, so it clears it at both ends.
 */
#include "platform/text/AttributedTextWriters.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/text/Clipboard.h"
#include "platform/text/Font.h"
#include "testing/ToolOutput.h"

namespace ardix::platform {
namespace {

bool haveTool(const char *name) {
  // The shell's status is 0 only when "which" finds the program; its output is discarded to keep
  // the test log readable.
  return std::system((std::string("which ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// "Plain Bold <&> é" then a paragraph with a tab, centred.
AttributedString sample() {
  AttributedString text(u"Plain ");
  AttributedString bold(u"Bold <&> \u00e9\r");
  if (auto font = Font::WithFamily("DejaVu Sans", true, false, 14)) {
    bold.addAttribute(NSFontAttributeName, std::shared_ptr<const Font>(std::move(font)),
                      {0, bold.length()});
  }
  // Only "Bold" is red, so the colour changes inside the bold text and splits it into two runs.
  // That is why the tests search for " <&> ..." with its leading space, apart from the word
  // "Bold".
  bold.addAttribute(NSForegroundColorAttributeName, CanvasColor{1, 0, 0, 1}, {0, 4});
  text.append(bold);
  AttributedString second(u"Left\tRight");
  auto style = std::make_shared<ParagraphStyle>();
  style->alignment = TextAlignment::center;
  second.addAttribute(NSParagraphStyleAttributeName, std::shared_ptr<const ParagraphStyle>(style),
                      {0, second.length()});
  text.append(second);
  return text;
}

std::string writeTemporary(const std::string &suffix, const std::string &bytes) {
  // The process id keeps test processes running at once apart. Within one process, the same suffix
  // gives the same path, so each file is removed before the next is written.
  std::string path = ::testing::TempDir() + "writers_" + std::to_string(getpid()) + suffix;
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before a tool opens it.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string pandoc(const std::string &from, const std::string &to, const std::string &path) {
  return ardix::testing::toolOutput("pandoc -f " + from + " -t " + to + " '" + path + "'");
}

TEST(AttributedTextWriters, RTFKeepsTextAndBold) {
  const std::string rtf = RTFFromAttributedString(sample());
  ASSERT_EQ(rtf.rfind("{\\rtf", 0), 0u);
  EXPECT_NE(rtf.find(" <&> \\u233 ?"), std::string::npos);
  EXPECT_NE(rtf.find("\\b "), std::string::npos);
  EXPECT_NE(rtf.find("\\tab "), std::string::npos);
  EXPECT_NE(rtf.find("\\qc"), std::string::npos);
  EXPECT_NE(rtf.find("\\red255\\green0\\blue0;"), std::string::npos);
  // Skipping leaves the test here, so the checks that need no tool come first.
  if (!haveTool("pandoc")) GTEST_SKIP() << "pandoc is not installed";
  const std::string path = writeTemporary(".rtf", rtf);
  EXPECT_NE(pandoc("rtf", "plain", path).find("Plain Bold <&> \u00e9"), std::string::npos);
  EXPECT_NE(pandoc("rtf", "markdown", path).find("**Bold"), std::string::npos);
  std::remove(path.c_str());
  // The letter after an escaped character is kept (readers took it for the
  // fallback of "\u8217?s").
  const std::string apostrophe =
      writeTemporary(".rtf", RTFFromAttributedString(AttributedString(u"User\u2019s")));
  EXPECT_NE(pandoc("rtf", "plain", apostrophe).find("User\u2019s"), std::string::npos);
  std::remove(apostrophe.c_str());
}

TEST(AttributedTextWriters, HTMLIsValidUTF8WithBackground) {
  const std::string html = HTMLFromAttributedString(sample(), CanvasColor{0.9, 0.9, 0.9, 1});
  EXPECT_NE(html.find("<meta charset=\"UTF-8\">"), std::string::npos);
  // 0.9 of 255 is 229.5, which rounds to 230, or E6 in hexadecimal.
  EXPECT_NE(html.find("background-color: #E6E6E6"), std::string::npos);
  EXPECT_NE(html.find(" &lt;&amp;&gt; \u00e9"), std::string::npos);
  EXPECT_NE(html.find("text-align: center"), std::string::npos);
  const std::string path = writeTemporary(".html", html);
  if (haveTool("xmllint")) {
    EXPECT_EQ(std::system(("xmllint --html --noout '" + path + "' 2>/dev/null").c_str()), 0);
  }
  if (haveTool("pandoc")) {
    EXPECT_NE(pandoc("html", "plain", path).find("Plain Bold <&> \u00e9"), std::string::npos);
    EXPECT_NE(pandoc("html", "markdown", path).find("**Bold"), std::string::npos);
  }
  std::remove(path.c_str());
}

TEST(AttributedTextWriters, DOCXIsAZipPackage) {
  const std::vector<uint8_t> docx = DOCXFromAttributedString(sample());
  ASSERT_GT(docx.size(), 4u);
  // A zip file with entries starts with the letters PK.
  EXPECT_EQ(docx[0], 'P');
  EXPECT_EQ(docx[1], 'K');
  const std::string path = writeTemporary(".docx", std::string(docx.begin(), docx.end()));
  if (haveTool("unzip")) {
    EXPECT_EQ(std::system(("unzip -tq '" + path + "' >/dev/null 2>&1").c_str()), 0);
    const std::string xml = ardix::testing::toolOutput("unzip -p '" + path + "' word/document.xml");
    EXPECT_NE(xml.find("<w:b/>"), std::string::npos);
    EXPECT_NE(xml.find(" &lt;&amp;&gt; \u00e9"), std::string::npos);
    EXPECT_NE(xml.find("<w:jc w:val=\"center\"/>"), std::string::npos);
    if (haveTool("xmllint")) {
      // Without --html, xmllint demands well-formed XML. The pipeline's status is that of its last
      // command, xmllint.
      EXPECT_EQ(
          std::system(("unzip -p '" + path + "' word/document.xml | xmllint --noout - 2>/dev/null")
                          .c_str()),
          0);
    }
  }
  if (haveTool("pandoc")) {
    EXPECT_NE(pandoc("docx", "plain", path).find("Plain Bold <&> \u00e9"), std::string::npos);
    EXPECT_NE(pandoc("docx", "markdown", path).find("**Bold"), std::string::npos);
  }
  std::remove(path.c_str());
}

TEST(AttributedTextWriters, EmptyTextAndSurrogates) {
  AttributedString empty;
  EXPECT_EQ(RTFFromAttributedString(empty).rfind("{\\rtf", 0), 0u);
  EXPECT_NE(HTMLFromAttributedString(empty).find("</html>"), std::string::npos);
  EXPECT_FALSE(DOCXFromAttributedString(empty).empty());
  // D83D DE00 is a surrogate pair for U+1F600. D800 has no low surrogate after it, so it becomes
  // U+FFFD, and the "b" that follows must survive.
  const char16_t units[] = {u'a', 0xD83D, 0xDE00, 0xD800, u'b'};
  EXPECT_EQ(UTF8FromUTF16(std::u16string_view(units, 5)), "a\U0001F600\uFFFDb");
}

TEST(Clipboard, HoldsDataByTypeAndReportsRefusal) {
  Clipboard &clipboard = Clipboard::general();
  clipboard.clearContents();
  EXPECT_TRUE(clipboard.setData(kClipboardTypeText, {'h', 'i'}));
  EXPECT_EQ(clipboard.data(kClipboardTypeText), (std::vector<uint8_t>{'h', 'i'}));
  EXPECT_FALSE(clipboard.data(kClipboardTypeRTF).has_value());
  EXPECT_FALSE(clipboard.setData("", {}));
  // This backend accepts fewer than two types. Text is already held, so adding RTF makes two and
  // is refused.
  clipboard.setBackend([](const Clipboard::Contents &contents) { return contents.size() < 2; });
  EXPECT_FALSE(clipboard.setData(kClipboardTypeRTF, {'{'}));
  EXPECT_FALSE(clipboard.data(kClipboardTypeRTF).has_value());
  // The backend is removed so that it doesn't stay on the shared clipboard for later tests.
  clipboard.setBackend({});
  clipboard.clearContents();
  EXPECT_FALSE(clipboard.data(kClipboardTypeText).has_value());
}

}  // namespace
}  // namespace ardix::platform
