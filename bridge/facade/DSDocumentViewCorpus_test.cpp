// Previews the shared sample PDFs, each in a child process with a time
// limit, beside a conversion of the same file: every preview ends with
// exactly one final message, "finished" with pdfinfo's page count where the
// conversion finishes, otherwise the conversion's kind of outcome (an error
// status for a damaged file); a file that needs a password is cancelled in
// the preview (no password given) and fails in the conversion.
//
// Bounded for continuous integration: the files that need a password first,
// then the others smallest first, and no new file starts once
// kBudgetSeconds have passed; PREVIEW_CORPUS_ALL=1 takes every file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/conversion/testing/CorpusConversion.h"
#include "bridge/facade/DSDocumentViewController.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::quoted;
using ardix::testing::toolOutput;

constexpr double kBudgetSeconds = 15.0;

// Counts the final messages of one preview.
class FinalMessages : public DSDocumentViewControllerDelegate {
 public:
  void didClickObject(uint32_t) override {}
  void promptToUpdateSelectedLayoutWithClosure(std::function<void()>) override {
    finals.push_back("layout");
  }
  bool canPreview(uint32_t, double) override { return true; }
  void previewProgressUpdate(uint16_t, const char *) override {}
  void previewProgressUpdateText(const char *) override {}
  void previewFinished() override { finals.push_back("finished"); }
  void previewFinishedWithError(int64_t status) override {
    finals.push_back("error" + std::to_string(status));
  }
  void previewCanceled() override { finals.push_back("canceled"); }
  bool shouldCancel() override { return false; }
  void previewAborted(uint32_t type, FileVersion) override {
    finals.push_back("aborted" + std::to_string(type));
  }
  std::vector<std::string> finals;
};

struct PreviewOutcome {
  std::string status = "crash";
  int pages = 0;
};

// Previews pdf in a child process killed after the conversion's file limit;
// the child reports "<final message or none/several> <page count>".
PreviewOutcome previewInChild(const fs::path &pdf, double *seconds) {
  int channel[2];
  PreviewOutcome outcome;
  if (pipe(channel) != 0) return outcome;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    auto delegate = std::make_shared<FinalMessages>();
    auto controller = DSDocumentViewController::initWithFilePath(pdf.string(), delegate);
    controller->preparePreview(false, false, true);
    std::string line = delegate->finals.size() == 1 ? delegate->finals[0]
                       : delegate->finals.empty()   ? "none"
                                                    : "several";
    line += " " + std::to_string(controller->pageCount()) + "\n";
    controller = VKRef<DSDocumentViewController>();
    const ssize_t written = write(channel[1], line.data(), line.size());
    _exit(written == static_cast<ssize_t>(line.size()) ? 0 : 1);
  }
  close(channel[1]);
  int waitStatus = 0;
  for (;;) {
    const pid_t done = waitpid(child, &waitStatus, WNOHANG);
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (done == child) break;
    if (*seconds > ardix::testing::kFileLimitSeconds) {
      kill(child, SIGKILL);
      waitpid(child, &waitStatus, 0);
      close(channel[0]);
      outcome.status = "timeout";
      return outcome;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::string report;
  char buffer[256];
  ssize_t count = 0;
  while ((count = read(channel[0], buffer, sizeof buffer)) > 0)
    report.append(buffer, static_cast<size_t>(count));
  close(channel[0]);
  if (!WIFEXITED(waitStatus) || WEXITSTATUS(waitStatus) != 0 || report.empty()) return outcome;
  std::istringstream(report) >> outcome.status >> outcome.pages;
  return outcome;
}

std::map<std::string, std::string> userPasswords() {
  std::map<std::string, std::string> passwords;
  std::ifstream manifest(ardix::testing::corpusFile("MANIFEST.tsv"));
  std::string line;
  while (std::getline(manifest, line)) {
    std::vector<std::string> fields;
    std::istringstream columns(line);
    std::string field;
    while (std::getline(columns, field, '\t')) fields.push_back(field);
    if (fields.size() > 7 && fields[0].rfind("pdf/", 0) == 0)
      passwords[fs::path(fields[0]).filename().string()] = fields[7];
  }
  return passwords;
}

std::string kindOf(const std::string &status) {
  return status.rfind("error", 0) == 0 ? "error" : status;
}

TEST(DSDocumentViewCorpusTest, EveryPreviewEndsOnceAsTheConversionDoes) {
  const fs::path folder = ardix::testing::corpusFile("pdf");
  ARDIX_REQUIRE_SHARED(folder);
  std::vector<fs::path> pdfs;
  for (const auto &entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".pdf") pdfs.push_back(entry.path());
  const auto passwords = userPasswords();
  auto needsPassword = [&](const fs::path &pdf) {
    const auto password = passwords.find(pdf.filename().string());
    return password != passwords.end() && password->second != "-" && password->second != "<empty>";
  };
  std::sort(pdfs.begin(), pdfs.end(), [&](const fs::path &a, const fs::path &b) {
    if (needsPassword(a) != needsPassword(b)) return needsPassword(a);
    return fs::file_size(a) < fs::file_size(b);
  });
  const char *all = std::getenv("PREVIEW_CORPUS_ALL");
  const bool everyFile = all != nullptr && std::string(all) == "1";
  ardix::testing::TemporaryDirectory output;

  std::printf("%-52s %-10s %-10s %6s\n", "file", "preview", "conversion", "pages");
  double elapsed = 0;
  int tried = 0;
  for (const fs::path &pdf : pdfs) {
    if (!everyFile && elapsed > kBudgetSeconds) break;
    const std::string name = pdf.filename().string();
    SCOPED_TRACE(name);
    double previewSeconds = 0;
    double conversionSeconds = 0;
    const PreviewOutcome preview = previewInChild(pdf, &previewSeconds);
    const ardix::testing::Outcome conversion =
        ardix::testing::convertInChild(pdf, output.path() / pdf.stem(), &conversionSeconds);
    elapsed += previewSeconds + conversionSeconds;
    ++tried;
    std::printf("%-52s %-10s %-10s %6d\n", name.c_str(), preview.status.c_str(),
                conversion.status.c_str(), preview.pages);
    ASSERT_NE(preview.status, "crash");
    ASSERT_NE(preview.status, "timeout");
    ASSERT_NE(preview.status, "none");
    ASSERT_NE(preview.status, "several");
    if (conversion.status == "crash" || conversion.status == "timeout") continue;
    if (needsPassword(pdf)) {
      // The preview asks, and no password is the answer here; the
      // conversion has nobody to ask and fails.
      EXPECT_EQ(preview.status, "canceled");
      EXPECT_EQ(conversion.status, "error" + std::to_string(kDSStatusEncryptionError));
      continue;
    }
    EXPECT_EQ(kindOf(preview.status), kindOf(conversion.status));
    if (preview.status != "finished") continue;
    const std::string info = toolOutput("pdfinfo " + quoted(pdf));
    const size_t pagesAt = info.find("Pages:");
    if (pagesAt != std::string::npos) {
      EXPECT_EQ(preview.pages, std::atoi(info.c_str() + pagesAt + 6));
    }
  }
  std::printf("%d files previewed\n", tried);
}

}  // namespace
