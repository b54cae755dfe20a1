// Line breaks and shaped advances compared with independent tools: Pango
// (through pango_line_breaks.py) and hb-shape.

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/text/LayoutManager.h"
#include "testing/ToolOutput.h"

namespace ardix::platform {
namespace {

const char *kPython = "/usr/bin/python3";

using ardix::testing::toolOutput;

// The static local runs the probe once per process and keeps its answer. The interpreter is
// checked first, so no command is started when it is missing, and "ok" is printed only after both
// the version request and the import have succeeded.
bool pangoAvailable() {
  static const bool available =
      access(kPython, X_OK) == 0 &&
      toolOutput(std::string(kPython) +
                 " -c \"import gi; gi.require_version('PangoCairo', '1.0'); "
                 "from gi.repository import PangoCairo; print('ok')\" 2>/dev/null")
              .find("ok") != std::string::npos;
  return available;
}

// The result need not be of the family asked for, so the test checks it for null and compares
// familyName before it lays anything out.
std::shared_ptr<const Font> familyFont(const std::string &family, double size) {
  return std::shared_ptr<const Font>(Font::WithFamily(family, false, false, size));
}

// The start and length are compared exactly with a LineFragment's characters, so they must count
// in the same units, from the start of the request's text. The width is compared with
// contentWidth, within a tolerance.
struct ReferenceLine {
  size_t start;
  size_t length;
  double width;
};

struct Request {
  std::string family;
  double size;
  double width;
  std::string text;
};

// The lines of each request, laid out by Pango in one run of the script.
std::vector<std::vector<ReferenceLine>> pangoLines(const std::vector<Request> &requests) {
  // mkstemp writes the chosen name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char path[] = "/tmp/ardix-pango-XXXXXX";
  const int descriptor = mkstemp(path);
  // An empty result does not skip the test: its size differs from that of the requests, and the
  // assertion in the caller fails.
  if (descriptor < 0) return {};
  close(descriptor);
  {
    nlohmann::json list = nlohmann::json::array();
    for (const Request &request : requests) {
      list.push_back({{"family", request.family},
                      {"size", request.size},
                      {"width", request.width},
                      {"text", request.text}});
    }
    // The stream closes at the end of this block, which puts the JSON on disk before the script is
    // started to read it.
    std::ofstream file(path);
    file << list.dump();
  }
  // The script's path is relative, so the test has to run from the directory that holds
  // platform/text. Error output is dropped, which leaves only the JSON to parse.
  const std::string output = toolOutput(
      std::string(kPython) + " platform/text/pango_line_breaks.py " + path + " 2>/dev/null");
  std::remove(path);
  std::vector<std::vector<ReferenceLine>> results;
  // With exceptions turned off, output that is not JSON gives a discarded value, which is no
  // array, and so ends in the empty result below.
  nlohmann::json parsed = nlohmann::json::parse(output, nullptr, false);
  if (!parsed.is_array()) return results;
  // Results carry no key of their own: the caller pairs them with the requests by index, so the
  // script's order must be that of the requests.
  for (const auto &result : parsed) {
    std::vector<ReferenceLine> lines;
    for (const auto &line : result["lines"]) {
      lines.push_back(
          {line["start"].get<size_t>(), line["length"].get<size_t>(), line["width"].get<double>()});
    }
    results.push_back(std::move(lines));
  }
  return results;
}

struct BreakCase {
  const char *name;
  const char *family;
  const char *text;
};

// The no-break spaces in the French text matter: a line may not break between a word and the
// punctuation they tie to it. The German compounds can be wider than the narrow containers.
const BreakCase kBreakCases[] = {
    {"english", "DejaVu Sans",
     "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs, "
     "then find the efficient waffle office."},
    {"english", "Liberation Serif",
     "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs, "
     "then find the efficient waffle office."},
    {"german", "DejaVu Sans",
     "Die Donaudampfschifffahrtsgesellschaftskapitänsmütze liegt neben der "
     "Rechtsschutzversicherungsgesellschaft und dem Grundstücksverkehrsgenehmigungsgesetz."},
    {"german", "Liberation Serif",
     "Die Donaudampfschifffahrtsgesellschaftskapitänsmütze liegt neben der "
     "Rechtsschutzversicherungsgesellschaft und dem Grundstücksverkehrsgenehmigungsgesetz."},
    {"french", "DejaVu Sans",
     "Il a dit\u00A0: «\u00A0Bonjour à tous\u00A0!\u00A0» puis il est parti vers la gare de "
     "Lyon à dix-huit heures\u00A0; personne n’a compris pourquoi."},
    {"french", "Liberation Serif",
     "Il a dit\u00A0: «\u00A0Bonjour à tous\u00A0!\u00A0» puis il est parti vers la gare de "
     "Lyon à dix-huit heures\u00A0; personne n’a compris pourquoi."},
    {"url", "DejaVu Sans",
     "Read https://www.example.com/documents/annual-report/2024/summary.html before the meeting."},
    {"hebrew", "DejaVu Sans",
     "שלום עולם, זהו טקסט קצר בעברית עם כמה מילים נוספות לבדיקת שבירת השורות."},
    {"arabic", "DejaVu Sans",
     "مرحبا بالعالم، هذا نص عربي قصير مع بعض الكلمات الإضافية لاختبار تقسيم الأسطر في الفقرة."},
    {"chinese", "WenQuanYi Micro Hei",
     "中文文本的换行测试，这是一段没有空格的中文句子，用于检查按字符换行的行为是否与参考一致。"},
};

TEST(TextLayoutReference, LineBreaksMatchPango) {
  if (!pangoAvailable()) GTEST_SKIP() << "python3-gi with Pango is not installed";
  const double widths[] = {120, 200, 333};
  std::vector<Request> requests;
  for (const BreakCase &test : kBreakCases) {
    // Ten cases at three widths make 30 requests, all answered by one run of the script. The size
    // 12 must stay equal to the one given to familyFont below.
    for (double width : widths) requests.push_back({test.family, 12, width, test.text});
  }
  std::vector<std::vector<ReferenceLine>> references = pangoLines(requests);
  ASSERT_EQ(references.size(), requests.size());
  for (size_t request = 0; request < requests.size(); ++request) {
    const Request &test = requests[request];
    SCOPED_TRACE(test.text.substr(0, 20) + " in " + test.family + " at " +
                 std::to_string(test.width));
    std::shared_ptr<const Font> font = familyFont(test.family, 12);
    // A missing family counts as a failure, since measuring a substitute font would compare
    // nothing useful. The loop goes on to the other requests.
    if (!font || font->familyName() != test.family) {
      ADD_FAILURE() << test.family << " is not installed";
      continue;
    }
    LayoutManager manager;
    manager.textStorage().replaceCharacters(
        TextRange{},
        AttributedString::FromUTF8(test.text, {{std::string(NSFontAttributeName), font}}));
    TextContainer *container =
        manager.addTextContainer(std::make_unique<TextContainer>(test.width, 10000));
    // Padding would narrow the space for text, and the lines would then be broken at less than the
    // width Pango was given.
    container->setLineFragmentPadding(0);
    const std::vector<LineFragment> &lines = manager.lineFragments();
    const std::vector<ReferenceLine> &reference = references[request];
    // Without this, an empty reference and an empty layout would agree and pass.
    ASSERT_FALSE(reference.empty());
    // The loop below indexes both lists, so a differing count ends the whole test here, later
    // requests included.
    ASSERT_EQ(lines.size(), reference.size());
    for (size_t index = 0; index < lines.size(); ++index) {
      EXPECT_EQ(lines[index].characters.location, reference[index].start) << "line " << index;
      EXPECT_EQ(lines[index].characters.length, reference[index].length) << "line " << index;
      EXPECT_NEAR(lines[index].contentWidth, reference[index].width, 0.1) << "line " << index;
    }
  }
}

}  // namespace
}  // namespace ardix::platform
