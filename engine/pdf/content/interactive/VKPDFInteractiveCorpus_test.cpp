// The interactive readers on the sample PDFs with annotations, links,
// outlines and forms, against qpdf --json, pdfinfo -url / -dests and
// mutool show outline (through interactive_listing.py).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/graphics_state/VKPDFPageState.h"
#include "engine/pdf/content/interactive/VKPDFInteractive.h"
#include "engine/pdf/content/interpreter/testing/VKPDFInterpreterTesting.h"
#include "engine/pdf/reconstruct/reading/VKPDFReadingSteps.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

using nlohmann::json;

// Runs the interactive readers over sample PDFs and checks what they produce. The first test gets
// each file's expected values as JSON from a helper script, reads the document-wide parts, then a
// limited number of pages, and moves each page's annotations out of the context so that links,
// destinations, outline and fields can be compared after the page loop. The second test draws
// annotation appearances and inspects the page objects each call adds. Both follow the same order:
// import defaults, page records, page measuring, then one page at a time, with the annotation list
// freed and the page's objects released before the next.
constexpr const char *kFiles[] = {"pdfplumber-annotations.pdf",
                                  "sample-files-annotated_pdf.pdf",
                                  "pdfjs-ZapfDingbats.pdf",
                                  "pdfjs-issue14046.pdf",
                                  "sample-files-libre-office-link.pdf",
                                  "sample-files-pdflatex-outline.pdf",
                                  "pdfjs-TAMReview.pdf",
                                  "pdfjs-pdkids.pdf",
                                  "pdfjs-standard_fonts.pdf",
                                  "pdfjs-bug1669099.pdf",
                                  "sample-files-libreoffice-form.pdf",
                                  "sample-files-pdflatex-forms.pdf",
                                  "pdfplumber-chelsea_pdta.pdf",
                                  "qpdf-V4.pdf",
                                  "qpdf-hybrid-xref.pdf"};

// Pages read per file.
constexpr size_t kPagesRead = 6;

// Indexed by VKPDFAnnotationKind, so the position is the meaning: entry 5 is /Link and entry 23 is
// /Widget. The table ends at 30; kinds 33 and 34 have no entry, and a new kind must be added at
// its own number or the later names shift.
constexpr const char *kSubtypeNames[] = {
    "",         "/Named",       "/GoTo",      "/GoToR",     "/Text",     "/Link",
    "/Movie",   "/Sound",       "/FreeText",  "/Stamp",     "/Line",     "/Square",
    "/Circle",  "/StrikeOut",   "/Highlight", "/Underline", "/Ink",      "/FileAttachment",
    "/Popup",   "/Caret",       "/Polygon",   "/PolyLine",  "/Squiggly", "/Widget",
    "/Screen",  "/PrinterMark", "/Watermark", "/3D",        "/TrapNet",  "/ExData",
    "/Markup3D"};

// Turns the readers' UTF-16 into the UTF-8 that the JSON strings hold, one code point at a time.
// The lead byte carries the top bits and each following byte six more: U+00E9 becomes C3 A9,
// U+20AC becomes E2 82 AC.
std::string utf8(const std::u16string &text) {
  std::string out;
  for (size_t index = 0; index < text.size(); ++index) {
    uint32_t code = text[index];
    // A high surrogate takes the next unit with it: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
    // = 0x1F600, written as F0 9F 98 80. The bounds test keeps a high surrogate at the very end
    // from reading past the text.
    if (code >= 0xD800 && code < 0xDC00 && index + 1 < text.size()) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[index + 1] - 0xDC00);
      ++index;
    }
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

// Texts compared by their ASCII letters and digits: the tools decode
// PDFDocEncoding and line ends their own way.
std::string comparable(const std::string &text) {
  // Case and order still count, but spaces and punctuation do not: "Smith, J." and "Smith J" both
  // become "SmithJ".
  std::string out;
  for (char byte : text) {
    // The cast is needed because isalnum takes only unsigned char values or EOF, and the bytes of
    // a multi-byte UTF-8 character are negative where char is signed.
    if (std::isalnum(static_cast<unsigned char>(byte))) out.push_back(byte);
  }
  return out;
}

// Binary mode keeps the bytes unchanged, which matters because a PDF's cross-reference offsets
// count bytes. A file that can't be opened gives an empty string.
std::string fileBytes(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The listing script beside this source: this file's path as compiled is
// absolute, or relative to the build folder that holds the test program.
std::filesystem::path listingScript() {
  // __FILE__ holds the path as it was given to the compiler. When the link to the running program
  // can't be read, the path stays relative to the current folder, and the caller skips its test if
  // no script is there.
  std::filesystem::path source(__FILE__);
  if (source.is_relative()) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) source = program.parent_path() / source;
  }
  return source.parent_path() / "interactive_listing.py";
}

// Holds one page's annotations after the context's own list is freed, so that the checks on links
// and fields can look across pages.
struct PageAnnotations {
  std::vector<VKPDFAnnotation> records;
};

TEST(VKPDFInteractiveCorpus, MatchesQpdfPdfinfoAndMutool) {
  // The shell returns a non-zero status for a command it can't find, so a machine without the
  // tools skips the test instead of failing it.
  if (std::system("qpdf --version >/dev/null 2>&1") != 0 ||
      std::system("python3 --version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "qpdf or python3 is not installed";
  const std::filesystem::path script = listingScript();
  if (!std::filesystem::exists(script)) GTEST_SKIP() << "interactive_listing.py not found";
  int compared = 0;
  for (const char *name : kFiles) {
    const std::filesystem::path pdf = ardix::testing::corpusFile(std::string("pdf/") + name);
    ARDIX_REQUIRE_SHARED(pdf);
    // The single quotes keep a path with spaces together as one argument.
    const std::string output =
        ardix::testing::toolOutput("python3 '" + script.string() + "' '" + pdf.string() + "'");
    // With exceptions turned off, output that is not JSON, an empty one included, gives a
    // discarded value. Such a file is passed over without being counted, which the check on
    // compared at the end takes into account.
    const json expected = json::parse(output, nullptr, false);
    if (expected.is_discarded() || !expected.contains("annotations")) continue;
    SCOPED_TRACE(name);
    ardix::testing::OpenedDocument document(fileBytes(pdf));
    VKPDFContext *context = document.document->context();
    if (context->errorCode != 0) continue;
    VKPDFApplyImportDefaults(context);
    VKPDFBuildPageRecords(context);
    VKPDFMeasurePages(context);
    // Outline, names and form fields belong to the document and are read once, before the pages:
    // the widget checks below expect page records that already carry what they inherit from their
    // fields.
    VKPDFReadOutlinesAndNames(context);
    VKPDFReadAcroForms(context);
    std::vector<PageAnnotations> pages;
    const json &expectedPages = expected["annotations"];
    // Compares the whole document's page count, although only the first kPagesRead pages are read.
    // An ASSERT that fails leaves the test function, so the remaining files are not compared
    // either.
    ASSERT_EQ(context->pages.size(), expectedPages.size());
    for (size_t index = 0; index < context->pages.size() && index < kPagesRead; ++index) {
      VKPDFPage *page = &context->pages[index];
      VKPDFReadPage(context, page);
      PageAnnotations read;
      if (std::vector<VKPDFAnnotation> *list = VKPDFAnnotationList(context)) {
        // VKPDFAnnotation is move-only, and the context's list serves just the page being read, so
        // the records are moved out before the list is freed.
        for (VKPDFAnnotation &annotation : *list) read.records.push_back(std::move(annotation));
      }
      VKPDFFreeAnnotationList(context);
      context->currentPage = nullptr;
      VKPDFPageReleaseObjects(page);
      pages.push_back(std::move(read));
    }
    // Per page: the records in /Annots order, with their keys.
    for (size_t index = 0; index < pages.size(); ++index) {
      const json &wanted = expectedPages[index];
      // Private dictionaries read as records of their own (/AAPL:AKExtras)
      // are not among the page's /Annots.
      std::vector<int> listed;
      for (const json &entry : wanted) listed.push_back(entry["object"].get<int>());
      std::vector<const VKPDFAnnotation *> records;
      for (const VKPDFAnnotation &record : pages[index].records) {
        // Drops a record only when it has an object number, no known kind and no place in the
        // listing. Inline dictionaries (number 0) and records of a known kind stay, so an
        // unexpected one still shows up as a wrong count.
        if (record.objectRef.number == 0 || record.kind != 0 ||
            std::find(listed.begin(), listed.end(), record.objectRef.number) != listed.end())
          records.push_back(&record);
      }
      // The loop below pairs records and entries by position, so unequal counts must stop the test
      // here.
      ASSERT_EQ(records.size(), wanted.size()) << "page " << index + 1;
      for (size_t at = 0; at < records.size(); ++at) {
        const VKPDFAnnotation &record = *records[at];
        const json &entry = wanted[at];
        const std::string where =
            "page " + std::to_string(index + 1) + " annotation " + std::to_string(at);
        EXPECT_EQ(record.objectRef.number, entry["object"].get<int>()) << where;
        const std::string subtype = entry["subtype"].get<std::string>();
        const int32_t kind = record.kind;
        // An action can replace a record's kind: a /Link that runs JavaScript may carry kind 34,
        // which no longer matches its /Subtype. Kind 0 has no name to compare, and the size test
        // keeps the index inside the table.
        if (kind > 0 && kind < static_cast<int32_t>(std::size(kSubtypeNames)) &&
            record.actionKind != kVKPDFAnnotJavaScript && record.actionKind != kVKPDFAnnotGoToE) {
          EXPECT_EQ(kSubtypeNames[kind], subtype) << where;
        }
        if (entry["rect"].is_array()) {
          // The listing's four numbers are compared in the order left, top, right, bottom, and the
          // tolerance allows for rounding in its decimal text.
          const double rect[4] = {record.rect.left, record.rect.top, record.rect.right,
                                  record.rect.bottom};
          for (int side = 0; side < 4; ++side) {
            EXPECT_NEAR(rect[side], entry["rect"][side].get<double>(), 0.01) << where;
          }
        }
        if (entry["contents"].is_string()) {
          EXPECT_EQ(comparable(utf8(record.contents)),
                    comparable(entry["contents"].get<std::string>()))
              << where;
        }
        if (entry["title"].is_string()) {
          EXPECT_EQ(comparable(utf8(record.title)), comparable(entry["title"].get<std::string>()))
              << where;
        }
        EXPECT_EQ(record.inReplyTo, entry["irt"].get<int>()) << where;
      }
    }
    // Link URIs.
    if (expected.contains("uris")) {
      // Pairs of 1-based page number and URI. Unlike titles and contents, the URIs must match
      // exactly, and a link that occurs twice on a page must be found twice.
      std::vector<std::pair<int, std::string>> found;
      for (size_t index = 0; index < pages.size(); ++index) {
        for (const VKPDFAnnotation &record : pages[index].records) {
          if (record.kind == kVKPDFAnnotLink && !record.uri.empty())
            found.emplace_back(static_cast<int>(index + 1), utf8(record.uri));
        }
      }
      std::vector<std::pair<int, std::string>> wanted;
      for (const json &entry : expected["uris"]) {
        // Links on pages past the limit are left out, since their annotations were never read.
        if (entry[0].get<int>() <= static_cast<int>(kPagesRead))
          wanted.emplace_back(entry[0].get<int>(), entry[1].get<std::string>());
      }
      // Sorting both sides makes the comparison independent of the order in which links are
      // listed.
      std::sort(found.begin(), found.end());
      std::sort(wanted.begin(), wanted.end());
      EXPECT_EQ(found, wanted);
    }
    // Named destinations and their pages; links resolve to pages.
    if (expected.contains("dests")) {
      // The list also holds destinations of links, bookmarks and actions, so the check runs one
      // way: every expected name must be found, while further entries are accepted. A null list
      // leaves match null and fails the ASSERT.
      const std::vector<VKPDFDestination> *list = VKPDFDestinationList(context);
      for (const auto &[destName, destPage] : expected["dests"].items()) {
        const VKPDFDestination *match = nullptr;
        for (size_t at = 0; list != nullptr && at < list->size() && match == nullptr; ++at) {
          if (utf8((*list)[at].name) == destName) match = &(*list)[at];
        }
        ASSERT_NE(match, nullptr) << destName;
        EXPECT_EQ(match->pageNumber, destPage.get<int>()) << destName;
      }
      for (PageAnnotations &page : pages) {
        // The records are not const here because resolving writes the page number into the
        // record's destination, which is checked right after.
        for (VKPDFAnnotation &record : page.records) {
          if (record.kind != kVKPDFAnnotLink ||
              (record.destination.name.empty() && record.destination.pageObject == 0))
            continue;
          EXPECT_EQ(VKPDFResolveAnnotationDestination(context, &record), 1)
              << utf8(record.destination.name);
          EXPECT_GT(record.destination.pageNumber, 0) << utf8(record.destination.name);
        }
      }
    }
    // Outline items in pre-order with depth and page.
    if (expected.contains("outline")) {
      std::vector<VKPDFOutlineItem *> items;
      if (const std::vector<VKPDFOutlineItem> *stored = VKPDFOutlineItems(context)) {
        for (const VKPDFOutlineItem &item : *stored)
          items.push_back(VKPDFFindOutlineItem(context, item.objectNumber));
      }
      // Items are stored in storage order, not tree order; order gives the pre-order position that
      // the listing uses.
      std::sort(
          items.begin(), items.end(),
          [](const VKPDFOutlineItem *a, const VKPDFOutlineItem *b) { return a->order < b->order; });
      const json &wanted = expected["outline"];
      ASSERT_EQ(items.size(), wanted.size());
      for (size_t at = 0; at < items.size(); ++at) {
        EXPECT_EQ(comparable(utf8(items[at]->title)), comparable(wanted[at][0].get<std::string>()))
            << at;
        EXPECT_EQ(items[at]->depth, wanted[at][1].get<int>()) << at;
        // Resolving comes first because it fills in the page number compared below. An expected
        // page of 0 or less means the listing has no page to compare.
        VKPDFResolveOutlineDestination(context, items[at]);
        if (wanted[at][2].get<int>() > 0) {
          EXPECT_EQ(items[at]->destination.pageNumber, wanted[at][2].get<int>()) << at;
        }
      }
    }
    // Form fields: type, full name and value of each widget read from its
    // page (inherited from its field where it is a kid).
    if (expected.contains("fields")) {
      // Widgets by object number, as pointers into pages, so pages must not change while the map
      // is in use.
      std::map<int, const VKPDFAnnotation *> widgets;
      for (const PageAnnotations &page : pages) {
        for (const VKPDFAnnotation &record : page.records)
          widgets[record.objectRef.number] = &record;
      }
      for (const json &field : expected["fields"]) {
        auto found = widgets.find(field[3].get<int>());
        // A field whose widget is not on one of the pages read has no record to compare.
        if (found == widgets.end()) continue;
        const VKPDFAnnotation &widget = *found->second;
        static const std::map<std::string, int32_t> kTypes = {{"/Btn", kVKPDFFieldButton},
                                                              {"/Ch", kVKPDFFieldChoice},
                                                              {"/Sig", kVKPDFFieldSignature},
                                                              {"/Tx", kVKPDFFieldText}};
        const std::string type = field[0].get<std::string>();
        const std::string fullName = field[1].get<std::string>();
        if (kTypes.count(type) != 0) {
          EXPECT_EQ(widget.fieldType, kTypes.at(type)) << fullName;
        }
        // Builds the full name from the inherited part and the widget's own title: "address" and
        // "city" give "address.city". When one part is empty, the other stands alone without a
        // dot.
        std::string name = utf8(widget.inheritedName);
        if (!widget.title.empty())
          name = name.empty() ? utf8(widget.title) : name + "." + utf8(widget.title);
        // Only names of at most two parts are compared: "a.b" is checked, "a.b.c" is not. Type and
        // value are checked either way.
        if (std::count(fullName.begin(), fullName.end(), '.') <= 1) {
          EXPECT_EQ(name, fullName);
        }
        EXPECT_EQ(comparable(utf8(widget.value)), comparable(field[2].get<std::string>()))
            << fullName;
      }
    }
    ++compared;
  }
  // Files can be passed over above, so at least six must have gone through every comparison;
  // otherwise the test could succeed without having checked much.
  EXPECT_GT(compared, 5);
}

// Each annotation's appearance draws only between its two markers and
// inside its rectangle; a highlight draws with multiply and leaves the blend
// mode as it was.
TEST(VKPDFInteractiveCorpus, AppearancesDrawInsideTheirRectangles) {
  int drawn = 0;
  for (const char *name : {"sample-files-annotated_pdf.pdf", "pdfplumber-annotations.pdf"}) {
    const std::filesystem::path pdf = ardix::testing::corpusFile(std::string("pdf/") + name);
    ARDIX_REQUIRE_SHARED(pdf);
    SCOPED_TRACE(name);
    ardix::testing::OpenedDocument document(fileBytes(pdf));
    VKPDFContext *context = document.document->context();
    VKPDFApplyImportDefaults(context);
    VKPDFBuildPageRecords(context);
    VKPDFMeasurePages(context);
    for (size_t index = 0; index < context->pages.size(); ++index) {
      VKPDFPage *page = &context->pages[index];
      VKPDFReadPage(context, page);
      std::vector<VKPDFAnnotation> *list = VKPDFAnnotationList(context);
      for (size_t at = 0; list != nullptr && at < list->size(); ++at) {
        VKPDFAnnotation &annotation = (*list)[at];
        // Records without a known kind and popup windows are not drawn here.
        if (annotation.kind == 0 || annotation.kind == kVKPDFAnnotPopup) continue;
        VKMatrix toPage;
        VKMatrixConcat(&context->basePageMatrix, &context->initialMatrix, &toPage);
        // Works on a copy: the annotation's own rectangle must stay as read for the drawing call,
        // while the copy is moved into page space, where the objects' bounds lie.
        VKRect rect = annotation.rect;
        VKMatrixApplyToRect(&toPage, &rect, true);
        const int32_t blendBefore = page->reading->graphicsState.parameters.blendMode;
        // New objects are appended, so the counts before and after bound what this annotation
        // added. With 10 before and 15 after, record 10 is the start marker, 14 the end marker and
        // 11 to 13 the content.
        const int64_t before = VKPDFPageObjectCount(page->objects);
        VKPDFDrawAnnotationAppearance(context, page, &annotation);
        const int64_t after = VKPDFPageObjectCount(page->objects);
        // An annotation that adds no objects, not even markers, has nothing to check and doesn't
        // count as drawn.
        if (after == before) continue;
        ++drawn;
        const VKPDFPageObject *records = VKPDFPageObjects(page->objects);
        EXPECT_EQ(records[before].kind, kVKPDFObjectAppearanceStart);
        EXPECT_EQ(records[after - 1].kind, kVKPDFObjectAppearanceEnd);
        EXPECT_EQ(page->reading->graphicsState.parameters.blendMode, blendBefore);
        for (int64_t record = before + 1; record < after - 1; ++record) {
          const VKPDFPageObject &object = records[record];
          const bool drawing = object.kind == kVKPDFObjectPath ||
                               object.kind == kVKPDFObjectRectangle ||
                               object.kind == kVKPDFObjectText || object.kind == kVKPDFObjectImage;
          // Left beyond right marks bounds that enclose nothing, which have no place to compare.
          if (!drawing || object.bounds.left > object.bounds.right) continue;
          const std::string where = "annotation " + std::to_string(annotation.objectRef.number);
          // Placed on the annotation's rectangle. (The stamp of
          // pdfplumber-annotations draws one rectangle whose bounds reach
          // past it: bounds are not cut by the appearance's clip.)
          EXPECT_LT(object.bounds.left, rect.right + 1) << where;
          EXPECT_GT(object.bounds.right, rect.left - 1) << where;
          EXPECT_LT(object.bounds.top, rect.bottom + 1) << where;
          EXPECT_GT(object.bounds.bottom, rect.top - 1) << where;
          // Kinds other than stamps must also lie wholly inside the rectangle, within the same
          // slack.
          if (annotation.kind != kVKPDFAnnotStamp) {
            EXPECT_GE(object.bounds.left, rect.left - 1) << where;
            EXPECT_LE(object.bounds.right, rect.right + 1) << where;
            EXPECT_GE(object.bounds.top, rect.top - 1) << where;
            EXPECT_LE(object.bounds.bottom, rect.bottom + 1) << where;
          }
          if (annotation.kind == kVKPDFAnnotHighlight) {
            EXPECT_EQ(object.blendMode, 1) << where;
          }
        }
      }
      // The list is freed after each page, so that the next page's loop doesn't meet this page's
      // annotations again.
      VKPDFFreeAnnotationList(context);
      context->currentPage = nullptr;
      VKPDFPageReleaseObjects(page);
    }
  }
  // Guards against a run in which the appearances draw nothing and the loops above pass without a
  // check: at least five must have drawn.
  EXPECT_GT(drawn, 4);
}

}  // namespace
