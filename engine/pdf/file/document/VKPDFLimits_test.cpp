#include "engine/pdf/file/document/VKPDFLimits.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/pdf/content/interpreter/testing/VKPDFInterpreterTesting.h"
#include "engine/pdf/file/document/VKPDFContext.h"

namespace {

using ardix::testing::InterpretedPage;
using ardix::testing::onePageFile;

// Lowers the process's default limits for one scope.
class ScopedLimits {
 public:
  explicit ScopedLimits(const std::function<void(VKPDFResourceLimits *)> &change)
      : saved_(VKPDFDefaultResourceLimits()) {
    VKPDFResourceLimits limits = saved_;
    change(&limits);
    VKPDFSetDefaultResourceLimits(limits);
  }
  ~ScopedLimits() { VKPDFSetDefaultResourceLimits(saved_); }

 private:
  VKPDFResourceLimits saved_;
};

// The parameter texts of the document's warnings with the corrupt data id.
std::vector<std::string> limitWarnings(const InterpretedPage &page) {
  std::vector<std::string> texts;
  VKArray *list = page.document->document->dataRec->errors;
  for (int64_t index = 0; list && index < list->count(); ++index) {
    auto *error = static_cast<vkReader::VKDocumentError *>(list->objectAtIndex(index));
    if (error->level == vkReader::kVKDocumentErrorWarn && error->errorID == kVKPDFErrorCorruptData)
      texts.emplace_back(error->parameters);
  }
  return texts;
}

TEST(VKPDFLimits, DefaultsAreGenerousAndCopiedIntoEachContext) {
  const VKPDFResourceLimits defaults;
  EXPECT_EQ(defaults.decodedStreamBytes, int64_t{1} << 30);
  EXPECT_EQ(defaults.imageSamples, int64_t{1} << 28);
  EXPECT_EQ(defaults.objectNumbers, 8388607);
  EXPECT_EQ(defaults.operatorsPerPage, int64_t{1} << 27);
  EXPECT_EQ(defaults.savedGraphicsStates, 4096);
  ScopedLimits lowered([](VKPDFResourceLimits *limits) { limits->operatorsPerPage = 7; });
  VKPDFContext context;
  VKPDFContextInit(&context, nullptr, nullptr, 0);
  EXPECT_EQ(context.limits.operatorsPerPage, 7);
  VKPDFContextRelease(&context);
}

// Each limit, once passed, warns once naming itself and skips only what is
// past it: the page keeps what came before, and the document reads on.
TEST(VKPDFLimits, GoingPastALimitWarnsOnceAndSkipsTheRest) {
  const std::string rectangles = "0 0 10 10 re f 20 0 10 10 re f 40 0 10 10 re f 60 0 10 10 re f";
  struct Case {
    const char *name;
    std::function<void(VKPDFResourceLimits *)> lower;
    std::string content;
    size_t drawings;  // the page's drawing records
    const char *warning;
  };
  const Case cases[] = {
      {"operators per page: two rectangles and a path",
       [](VKPDFResourceLimits *limits) { limits->operatorsPerPage = 5; }, rectangles, 2,
       "operators per page"},
      // Do, re, f, Do, then the form's re is one too many: the first form
      // whole, the second its group records only (each form is bracketed
      // by two), the third not at all.
      {"operators in a form count for the page",
       [](VKPDFResourceLimits *limits) { limits->operatorsPerPage = 4; }, "/F Do /F Do /F Do", 5,
       "operators per page"},
      {"decoded bytes: the stream ends after the first rectangle",
       [](VKPDFResourceLimits *limits) { limits->decodedStreamBytes = 16; }, rectangles, 1,
       "decoded bytes per stream"},
      {"saved states: deeper q saves nothing, paths still draw",
       [](VKPDFResourceLimits *limits) { limits->savedGraphicsStates = 2; },
       "q q q q 0 0 10 10 re f Q Q Q Q " + rectangles, 5, "saved graphics states"},
      {"objects per file: the content stream is out of reach",
       [](VKPDFResourceLimits *limits) { limits->objectNumbers = 3; }, rectangles, 0,
       "objects per file"},
  };
  const std::string form =
      "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Length 14 >>\nstream\n"
      "0 0 5 5 re f\n\nendstream";
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    ScopedLimits lowered(test.lower);
    InterpretedPage page(
        onePageFile(test.content, "/Resources << /XObject << /F 10 0 R >> >>", {form}));
    EXPECT_EQ(page.drawings().size(), test.drawings);
    EXPECT_EQ(limitWarnings(page), std::vector<std::string>{test.warning});
  }
}

TEST(VKPDFLimits, WithinTheDefaultsNothingIsReported) {
  InterpretedPage page(onePageFile("q 0 0 10 10 re f Q"));
  EXPECT_EQ(page.drawings().size(), 1u);
  EXPECT_TRUE(limitWarnings(page).empty());
}

}  // namespace
