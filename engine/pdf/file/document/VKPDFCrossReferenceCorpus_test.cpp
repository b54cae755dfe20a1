// Compares the cross-reference data the reader builds with qpdf's, for the
// sample PDF files and for files made from them: rewritten by qpdf (plain,
// with object streams, linearized), with incremental updates appended, with
// junk before the header and with a startxref that is off.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/pdf/file/document/VKPDFCrossReference.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

using ardix::testing::OpenedContext;
using ardix::testing::TemporaryDirectory;

// Binary mode keeps the byte offsets true. A file that cannot be opened gives an empty string.
std::string contentsOf(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path &path, const std::string &bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
}

// The shell answers with a nonzero status when it cannot find the command, so a missing qpdf gives
// false.
bool qpdfAvailable() { return std::system("qpdf --version >/dev/null 2>&1") == 0; }

// Differences between qpdf's cross-reference table of the file and the
// entries the reader's lookup uses; empty when they agree.
std::string compareWithQPDF(const std::filesystem::path &path, int64_t junkBefore = 0) {
  const std::string listing =
      ardix::testing::toolOutput("qpdf --show-xref '" + path.string() + "'");
  if (listing.empty()) return "qpdf listed nothing";
  // Opened from the file's bytes in memory, while qpdf reads the same file from disk.
  OpenedContext opened(contentsOf(path));
  if (opened.status != 0) return "opening answered " + std::to_string(opened.status);
  std::ostringstream differences;
  std::istringstream lines(listing);
  std::string line;
  int checked = 0;
  // The comparison runs one way: each entry qpdf lists is looked up in the reader, but an entry
  // that only the reader has goes unnoticed.
  while (std::getline(lines, line)) {
    int number = 0;
    int generation = 0;
    long long first = 0;
    long long second = 0;
    VKPDFXRefStreamRow entry;
    // Lines without a leading "number/generation" leave known false, and the lookup is not tried
    // for them.
    const bool known = sscanf(line.c_str(), "%d/%d", &number, &generation) == 2 &&
                       VKPDFFindXRefEntry(&opened.context, number, &entry);
    // The count of converted fields tells the kinds apart: a "compressed" line stops matching
    // after the two numbers and gives 2, so it falls through to the next pattern.
    if (sscanf(line.c_str(), "%d/%d: uncompressed; offset = %lld", &number, &generation, &first) ==
        3) {
      // The reader's offset is moved by the header's position, and junkBefore takes off the bytes
      // the test put in front. With 20 such bytes and the header found at 20 the two cancel, and
      // an entry of 15 must be listed by qpdf as 15.
      if (!known || entry.type != kVKPDFXRefRowInFile ||
          entry.field2 + opened.context.headerOffset - junkBefore != first ||
          entry.field3 != generation) {
        differences << line << " (reader: type " << entry.type << " " << entry.field2 << " "
                    << entry.field3 << ")\n";
      }
    } else if (sscanf(line.c_str(), "%d/%d: compressed; stream = %lld, index = %lld", &number,
                      &generation, &first, &second) == 4) {
      if (!known || entry.type != kVKPDFXRefRowCompressed || entry.field2 != first ||
          entry.field3 != second) {
        differences << line << " (reader: type " << entry.type << " " << entry.field2 << " "
                    << entry.field3 << ")\n";
      }
    } else {
      // Lines of neither kind are passed over without counting as checked.
      continue;
    }
    ++checked;
  }
  // Without this, a listing in which no line matched either pattern would pass as agreement.
  if (checked == 0) return "no entries compared";
  return differences.str();
}

TEST(VKPDFCrossReferenceCorpus, SampleFilesMatchQPDF) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  if (!qpdfAvailable()) GTEST_SKIP() << "qpdf is not installed";
  const auto samples = ardix::testing::soundSamplePDFs();
  ASSERT_FALSE(samples.empty());
  for (const auto &path : samples) {
    EXPECT_EQ(compareWithQPDF(path), "") << path.filename();
  }
}

TEST(VKPDFCrossReferenceCorpus, FilesRewrittenByQPDFMatchQPDF) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  if (!qpdfAvailable()) GTEST_SKIP() << "qpdf is not installed";
  TemporaryDirectory folder;
  const char *sources[] = {"pdf/sample-files-libreoffice-writer-trivial.pdf",
                           "pdf/sample-files-pdflatex-outline.pdf", "pdf/pdfjs-TAMReview.pdf"};
  const char *options[] = {"--object-streams=disable", "--object-streams=generate", "--linearize",
                           "--linearize --object-streams=generate"};
  // Numbers the outputs across both loops, 3 sources by 4 options giving made-0 to made-11. No
  // name is used twice, so the existence check below cannot be met by the file of an earlier pair.
  int made = 0;
  for (const char *source : sources) {
    for (const char *option : options) {
      const auto output = folder.path() / ("made-" + std::to_string(made++) + ".pdf");
      const std::string command = std::string("qpdf ") + option + " '" +
                                  ardix::testing::corpusFile(source).string() + "' '" +
                                  output.string() + "' >/dev/null 2>&1";
      // The exit status is not looked at, because qpdf also answers nonzero when it only warns and
      // has still written the file. Whether the output exists decides instead.
      std::system(command.c_str());
      ASSERT_TRUE(std::filesystem::exists(output)) << command;
      EXPECT_EQ(compareWithQPDF(output), "") << source << " " << option;
    }
  }
}

// The number after the last occurrence of key; -1 without one.
long long lastNumberAfter(const std::string &bytes, const std::string &key) {
  // Searching from the end finds the newest update's value. atoll skips the line end between
  // "startxref" and its number.
  const size_t at = bytes.rfind(key);
  if (at == std::string::npos) return -1;
  return std::atoll(bytes.c_str() + at + key.size());
}

// The last "/Root n g R" of the file.
std::string lastRoot(const std::string &bytes) {
  const size_t at = bytes.rfind("/Root");
  if (at == std::string::npos) return "";
  // The search starts behind the five characters of "/Root", so that it finds the R that ends the
  // reference and not the one in the key.
  const size_t end = bytes.find('R', at + 5);
  return bytes.substr(at, end + 1 - at);
}

// A classic table row is exactly 20 bytes, line end included: offset 1234 gives "0000001234 00000
// n " and a newline. The generation is always 0.
std::string entryLine(long long offset) {
  char line[32];
  snprintf(line, sizeof line, "%010lld 00000 n \n", offset);
  return line;
}

// Appends an update redefining object `redefined` and adding a new object,
// with a classic section, or with an uncompressed cross-reference stream.
std::string withUpdate(const std::string &original, int redefined, bool asStream) {
  std::string bytes = original;
  // Puts the first appended object header on a line of its own. The original must not be empty, as
  // back() needs a last character.
  if (bytes.back() != '\n') bytes += '\n';
  // These three are read before anything is appended, so they describe the file as it was. Applied
  // twice, the second update takes its /Prev and /Size from the first: with /Size 20 the first
  // adds object 20 and writes 21, the second adds object 21 and writes 22.
  const long long previous = lastNumberAfter(bytes, "startxref");
  const long long size = lastNumberAfter(bytes, "/Size ");
  const std::string root = lastRoot(bytes);
  // Each offset is the length of the file just before its object is appended, so the order of
  // these steps matters.
  const long long redefinedOffset = static_cast<long long>(bytes.size());
  bytes += std::to_string(redefined) + " 0 obj\n(redefined)\nendobj\n";
  const long long addedOffset = static_cast<long long>(bytes.size());
  bytes += std::to_string(size) + " 0 obj\n(added)\nendobj\n";
  const long long xref = static_cast<long long>(bytes.size());
  if (!asStream) {
    // Three subsections of one entry each: the free entry of object 0, the redefined object and
    // the added one.
    bytes += "xref\n0 1\n0000000000 65535 f \n" + std::to_string(redefined) + " 1\n" +
             entryLine(redefinedOffset) + std::to_string(size) + " 1\n" + entryLine(addedOffset) +
             "trailer\n<< /Size " + std::to_string(size + 1) + " " + root + " /Prev " +
             std::to_string(previous) + " >>\n";
  } else {
    std::string rows;
    // Rows of 7 bytes to match /W [1 4 2]: type 1, the offset in four bytes with the highest
    // first, and generation 0 in two. The third row is the cross-reference stream's own, as it is
    // an object too.
    for (long long offset : {redefinedOffset, addedOffset, xref}) {
      rows += '\x01';
      for (int shift = 24; shift >= 0; shift -= 8)
        rows += static_cast<char>((offset >> shift) & 0xFF);
      rows += std::string(2, '\0');
    }
    // With redefined 3 and size 20 the stream is object 21, /Index is [3 1 20 2] for objects 3, 20
    // and 21, and /Size is 22. The rows must stay in that order.
    bytes += std::to_string(size + 1) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(size + 2) +
             " /W [1 4 2] /Index [" + std::to_string(redefined) + " 1 " + std::to_string(size) +
             " 2] /Prev " + std::to_string(previous) + " " + root + " /Length " +
             std::to_string(rows.size()) + " >>\nstream\n" + rows + "\nendstream\nendobj\n";
  }
  // Points at the "xref" keyword or at the stream's object header, whichever form was written.
  bytes += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return bytes;
}

// Changes only the number, so the table stays where it was and the pointer misses it by delta
// bytes.
std::string withStartXRefMovedBy(const std::string &original, long long delta) {
  return ardix::testing::withStartXRef(original, lastNumberAfter(original, "startxref") + delta);
}

TEST(VKPDFCrossReferenceCorpus, ChangedFilesMatchQPDF) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  if (!qpdfAvailable()) GTEST_SKIP() << "qpdf is not installed";
  TemporaryDirectory folder;
  const std::string classic =
      contentsOf(ardix::testing::corpusFile("pdf/sample-files-libreoffice-writer-trivial.pdf"));
  const std::string streams =
      contentsOf(ardix::testing::corpusFile("pdf/sample-files-pdflatex-outline.pdf"));
  const std::string hybrid = contentsOf(ardix::testing::corpusFile("pdf/qpdf-hybrid-xref.pdf"));
  ASSERT_FALSE(classic.empty());
  struct Case {
    const char *name;
    std::string bytes;
    int64_t junk;
  };
  // The junk cases leave the offsets in the file as they were, so each is short by the junk's
  // length. The last case has to open and agree although startxref is 500 bytes early; a file with
  // only cross-reference streams is refused for such an error in the test below.
  const Case cases[] = {
      {"classic update", withUpdate(classic, 3, false), 0},
      {"two classic updates", withUpdate(withUpdate(classic, 3, false), 4, false), 0},
      {"stream update", withUpdate(streams, 3, true), 0},
      {"hybrid with a classic update", withUpdate(hybrid, 2, false), 0},
      {"junk before the header", std::string(20, 'J') + classic, 20},
      {"junk before a stream file", std::string(37, 'J') + streams, 37},
      {"startxref one byte late", withStartXRefMovedBy(classic, 1), 0},
      {"startxref two bytes late", withStartXRefMovedBy(classic, 2), 0},
      {"startxref two bytes early", withStartXRefMovedBy(classic, -2), 0},
      {"wrong startxref, classic table", withStartXRefMovedBy(classic, -500), 0},
  };
  int index = 0;
  for (const Case &testCase : cases) {
    const auto path = folder.path() / ("changed-" + std::to_string(index++) + ".pdf");
    writeFile(path, testCase.bytes);
    EXPECT_EQ(compareWithQPDF(path, testCase.junk), "") << testCase.name;
  }
}

// Needs no qpdf, since the expected answer is a refusal and there are no entries to compare.
TEST(VKPDFCrossReferenceCorpus, StreamOnlyFileWithWrongStartXRefIsRefused) {
  const auto path = ardix::testing::corpusFile("pdf/sample-files-pdflatex-outline.pdf");
  ARDIX_REQUIRE_SHARED(path);
  ardix::testing::OpenedDocument opened(withStartXRefMovedBy(contentsOf(path), -700));
  // The value of kVKPDFStatusDamaged.
  EXPECT_EQ(opened.document->read(), -3);
  ASSERT_EQ(opened.errors().size(), 1u);
  // Exactly one error is reported, and its 17 is kVKPDFErrorCorruptData.
  EXPECT_EQ(opened.errors()[0], std::make_pair(4, 17));
}

}  // namespace
