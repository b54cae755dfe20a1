#pragma once

// Walks the first pages of the corpus's sound sample PDFs one page at a
// time, each read through the page loop and handed over with pdftotext's
// raw text of that page. Used by the corpus tests only.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/pdf/content/interpreter/VKPDFReadPage.h"
#include "engine/pdf/file/document/VKPDFPage.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocumentPages.h"
#include "engine/pdf/reconstruct/reading/VKPDFPageLoop.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace ardix::testing {

// A fixed number of files and pages, so that what a test sees never depends
// on how busy the machine is.
struct SamplePageLimits {
  size_t files;
  int32_t pagesPerFile;
};

// pdftotext -raw's text of one page, UTF-8.
inline std::string pdftotextRawPage(const std::filesystem::path &pdf, int32_t number) {
  return toolOutput("pdftotext -raw -enc UTF-8 -f " + std::to_string(number) + " -l " +
                    std::to_string(number) + " '" + pdf.string() + "' -");
}

// Calls visit(pdf, number, reference, context, page) for each read page
// whose pdftotext text is not empty; the page's analysis is released after
// the call. Files that do not open or have no pages are passed over. The
// number of files read.
template <typename Visit>
size_t forEachSamplePage(const SamplePageLimits &limits, Visit visit) {
  size_t files = 0;
  for (const std::filesystem::path &pdf : soundSamplePDFs()) {
    if (files >= limits.files) break;
    std::ifstream file(pdf, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    OpenedDocument opened(bytes);
    VKPDFContext *context = opened.document->context();
    if (context->errorCode != 0) continue;
    if (VKPDFBuildPageRecords(context) < 1) continue;
    ++files;
    const int32_t last =
        std::min<int32_t>(limits.pagesPerFile, static_cast<int32_t>(context->pages.size()));
    context->firstPage = 1;
    context->lastPage = last;
    for (int32_t number = 1; number <= last; ++number) {
      const std::string reference = pdftotextRawPage(pdf, number);
      if (reference.find_first_not_of(" \t\r\n\f") == std::string::npos) continue;
      VKPDFPage *page = &context->pages[static_cast<size_t>(number - 1)];
      page->number = number;
      VKPDFReadPage(context, page);
      visit(pdf, number, reference, context, page);
      VKPDFReleasePageAnalysis(context, page);
      context->errorCode = 0;
    }
  }
  return files;
}

}  // namespace ardix::testing
