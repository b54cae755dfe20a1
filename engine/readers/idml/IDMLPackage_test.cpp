// Whole packages: the file manager's window, the part order and its codes,
// cancellation, recognition, hostile packages and the shared sample
// packages.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKProgressPortal.h"
#include "engine/readers/idml/IDMLReader.h"
#include "engine/readers/idml/VKRecognizeIDML.h"
#include "engine/readers/idml/testing/IDMLTestPackages.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::MinimalPackage;
using ardix::testing::WriteZip;
using ardix::testing::ZipTestEntry;
using vkReader::IDMLFileMgr;
using vkReader::IDMLReader;

// Binary mode keeps the line ends of the package bytes as they are. A file that cannot be opened
// gives an empty string, as the stream iterator then starts at its end.
std::string fileBytes(const fs::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Stops the reading at its stopAt-th progress step.
class StoppingPortal : public VKProgressPortal {
 public:
  explicit StoppingPortal(int stopAt) : stopAt_(stopAt) {}
  void announceSteps(int64_t, int64_t) override {}
  // Answers true once, at the step whose number equals stopAt_, and false again afterwards. The
  // count goes up before the comparison, so StoppingPortal(1) stops at the very first step. The
  // stop comes through this answer alone, since cancelRequested stays false.
  bool stepDone() override { return ++steps_ == stopAt_; }
  bool cancelRequested() override { return false; }
  void receiveData(void *) override {}

 private:
  int stopAt_;
  int steps_ = 0;
};

// The code of openFile and that of read are kept apart. When opening fails, status stays 0, so a
// test has to look at open before it trusts status. The reader is held here so that its data
// record can still be examined after readPackage has returned.
struct ReadResult {
  int32_t open = 0;
  int32_t status = 0;
  VKRef<IDMLReader> reader;
};

// Takes a package through the calls in the order they need: create, openFile, prepareToRead, read.
// The portal is set before openFile, so that it is in place for every step that follows. The
// result of prepareToRead is not passed on; a failed openFile ends the run with status 0.
ReadResult readPackage(const std::string &path, VKProgressPortal *portal = nullptr) {
  ReadResult result;
  auto filePath = VKRef<VKFilePath>::adopt(new VKFilePath(path, false, false));
  result.reader = VKRef<IDMLReader>::adopt(IDMLReader::create(filePath.get(), nullptr));
  result.reader->progressPortal = portal;
  result.open = result.reader->openFile(nullptr);
  if (result.open != 0) return result;
  result.reader->prepareToRead();
  result.status = result.reader->read();
  return result;
}

// A document without an error list counts as one without errors. The cast is unchecked, so each
// entry of the list has to be a VKDocumentError.
int64_t errorCount(IDMLReader *reader, int32_t errorID) {
  VKArray *errors = reader->dataRec->errors;
  int64_t count = 0;
  for (int64_t index = 0; errors != nullptr && index < errors->count(); ++index) {
    if (static_cast<vkReader::VKDocumentError *>(errors->objectAtIndex(index))->errorID == errorID)
      ++count;
  }
  return count;
}

// Works on its own copy of the entries, so the caller's list stays whole. A name that is not in
// the list removes nothing.
std::vector<ZipTestEntry> without(std::vector<ZipTestEntry> entries, const std::string &name) {
  std::erase_if(entries, [&name](const ZipTestEntry &entry) { return entry.name == name; });
  return entries;
}

// Google Test builds a new fixture for each test, so each test has a temporary folder of its own.
// Within one test, writing under the same name goes to the same path; the loops over table rows
// use this and read each package before they write the next.
class IDMLPackage : public ::testing::Test {
 protected:
  std::string write(const std::vector<ZipTestEntry> &entries,
                    const std::string &name = "package.idml") {
    const std::string path = (folder.path() / name).string();
    WriteZip(path, entries);
    return path;
  }
  ardix::testing::TemporaryDirectory folder;
};

TEST_F(IDMLPackage, WindowOfTheFileManager) {
  // The sizes are chosen around the window of 4096 bytes: "full" fills it exactly once, and "long"
  // has 4096 + 904 = 5000 bytes and needs a second fill.
  const std::string path = write({{"empty", "", false},
                                  {"full", std::string(4096, 'a')},
                                  {"long", std::string(4096, 'b') + std::string(904, 'c')},
                                  {"Stories/", "", false},
                                  {"stories/Story_u1.xml", "x"},
                                  {"MasterSpreads/MasterSpread_u2.xml", "x"},
                                  {"Spreads/Spread_u3.xml", "x"},
                                  {std::string(1500, 'n'), "x"}});
  auto manager = VKRef<IDMLFileMgr>::adopt(new IDMLFileMgr(nullptr, nullptr));
  ASSERT_EQ(manager->openPackage(path.c_str()), 0);
  // An empty part opens without an error but has nothing to read: the end is already known, and
  // the position stands at the end of the window.
  ASSERT_EQ(manager->openPart("empty"), 0);
  EXPECT_TRUE(manager->endOfData);
  EXPECT_EQ(manager->position, IDMLFileMgr::kWindowSize);

  // A part of exactly one window does not know its end on opening. It takes one more fillBuffer,
  // which finds no bytes and returns -39, before endOfData becomes true.
  ASSERT_EQ(manager->openPart("full"), 0);
  EXPECT_EQ(manager->position, 0);
  EXPECT_FALSE(manager->endOfData);
  EXPECT_EQ(manager->fillBuffer(), -39);
  EXPECT_TRUE(manager->endOfData);

  ASSERT_EQ(manager->openPart("long"), 0);
  EXPECT_EQ(manager->window[4095], 'b');
  EXPECT_EQ(manager->fillBuffer(), 0);
  // A short last fill lies at the end of the window, not at its start: 4096 - 904 = 3192 is where
  // the first "c" stands. A reader therefore has to go on from position and not from 0.
  EXPECT_EQ(manager->position, 3192);
  EXPECT_EQ(manager->window[3192], 'c');
  EXPECT_EQ(manager->fillBuffer(), -39);
  // Reaching the end with -39 is the normal close of a part and leaves no failure behind.
  EXPECT_EQ(manager->failure(), vkReader::IDMLPartFailure::none);

  // Names compare whole and case matters; an over-long name never matches.
  EXPECT_EQ(manager->openPart("Full"), -3);
  EXPECT_EQ(manager->openPart(std::string(1500, 'n').c_str()), -3);
  manager->countParts();
  // The two are "Stories/" and "stories/Story_u1.xml": a folder entry counts, and the case of the
  // folder name makes no difference here, unlike in openPart. The master spread is not counted
  // among the spreads.
  EXPECT_EQ(manager->storyParts, 2);
  EXPECT_EQ(manager->masterSpreadParts, 1);
  EXPECT_EQ(manager->spreadParts, 1);

  // No ZIP file, or one without entries: -3.
  const std::string text = (folder.path() / "text.idml").string();
  std::ofstream(text) << "not a package";
  EXPECT_EQ(manager->openPackage(text.c_str()), -3);
  EXPECT_EQ(manager->openPackage(write({}, "empty.idml").c_str()), -3);
}

// A package read through its loaded stream gives the parts the path gives;
// any cut of its bytes, or bytes that hold no package, gives -3 or parts
// that end, never a read outside the bytes.
TEST_F(IDMLPackage, AStreamReadsWhatThePathReads) {
  const std::string path =
      write({{"mimetype", "application/vnd.adobe.indesign-idml-package", false},
             {"designmap.xml", std::string(5000, 'd')}});
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto stream = VKRef<VKInputStream>::adopt(
      new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0x4949));
  auto manager = VKRef<IDMLFileMgr>::adopt(new IDMLFileMgr(nullptr, stream.get()));
  ASSERT_EQ(manager->openPackageFromStream(), 0);
  EXPECT_EQ(manager->entryCount, 2);
  // The 5000 bytes make two windows: opening gives the first and the one fillBuffer below gives
  // the second, so that call still returns 0.
  ASSERT_EQ(manager->openPart("designmap.xml"), 0);
  EXPECT_EQ(manager->window[0], 'd');
  EXPECT_EQ(manager->fillBuffer(), 0);
  EXPECT_EQ(manager->window[0], 'd');

  // The cuts meet different parts of a ZIP file: no bytes at all, the 4 bytes of a signature, the
  // 30 bytes of a fixed local header, half the file, the file without its 22-byte end record, and
  // the file short of its last byte.
  for (size_t length :
       {size_t{0}, size_t{4}, size_t{30}, bytes.size() / 2, bytes.size() - 22, bytes.size() - 1}) {
    SCOPED_TRACE(length);
    auto cut = VKRef<VKInputStream>::adopt(
        new VKInputStream(bytes.data(), static_cast<int64_t>(length), 0x4949));
    auto damaged = VKRef<IDMLFileMgr>::adopt(new IDMLFileMgr(nullptr, cut.get()));
    // Refusing the cut package and opening it are both accepted. What counts is that the reading
    // ends, and does so inside the bytes given.
    if (damaged->openPackageFromStream() != 0) continue;
    // Bounded, so that a fault cannot hang the test.
    if (damaged->openPart("designmap.xml") == 0) {
      for (int fill = 0; fill < 100 && damaged->fillBuffer() == 0; ++fill) {
      }
    }
  }
  // With neither a path nor a stream there is nothing to open, which gives the same -3 as a file
  // that is no package.
  auto none = VKRef<IDMLFileMgr>::adopt(new IDMLFileMgr(nullptr, nullptr));
  EXPECT_EQ(none->openPackageFromStream(), -3);
}

TEST_F(IDMLPackage, MinimalPackageReadsAndCountsProgress) {
  std::vector<ZipTestEntry> entries = MinimalPackage();
  // The minimal package has one spread and one story, so these loops bring the totals to 3 spreads
  // and 10 stories. The added text "x" is no XML, yet the read below still returns 0.
  for (int index = 0; index < 2; ++index)
    entries.push_back({"Spreads/Extra_" + std::to_string(index) + ".xml", "x"});
  for (int index = 0; index < 9; ++index)
    entries.push_back({"Stories/Extra_" + std::to_string(index) + ".xml", "x"});
  ReadResult result = readPackage(write(entries));
  ASSERT_EQ(result.open, 0);
  EXPECT_EQ(result.status, 0);
  // The expected total is 6 + 2 + 10 = 18: the three spreads count twice, the ten stories once,
  // and two steps do not depend on the content.
  EXPECT_EQ(result.reader->dataRec->progressTotal, 2 * 3 + 2 + 10);
  EXPECT_TRUE(result.reader->loaded);
  // The nine added stories count towards the progress but are not listed here; the list holds the
  // one story of the minimal package.
  EXPECT_EQ(result.reader->storyParts(), std::vector<std::string>{"Stories/Story_uc.xml"});
  ASSERT_NE(result.reader->dataRec->xmpMetadata, nullptr);
  const VKData *xmp = result.reader->dataRec->xmpMetadata;
  // The kept metadata starts at the XMP packet, without what stands before it in the part. Entry 8
  // has to stay the metadata part in MinimalPackage, or this lookup compares with the wrong text.
  const std::string expected =
      MinimalPackage()[8].data.substr(MinimalPackage()[8].data.find("<?xpacket"));
  // The length of the buffer includes a closing zero byte. The string is built with an explicit
  // length so that the zero takes part in the comparison.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(xmp->bytes()), xmp->length()),
            expected + '\0');

  // prepareToRead needs an opened package; on a reader created without a path or stream it returns
  // 20.
  auto unopened = VKRef<IDMLReader>::adopt(IDMLReader::create(nullptr, nullptr));
  EXPECT_EQ(unopened->prepareToRead(), 20);
}

TEST_F(IDMLPackage, MissingAndDamagedPartsEndTheRead) {
  struct Case {
    const char *removed;
    int32_t status;
  };
  // The codes group the parts by steps of 256: 1 * 256 for mimetype, 2 * 256 for designmap.xml, 3
  // * 256 + 1 to + 4 for the four resource parts, then 4, 5 and 6 * 256 for master spreads,
  // spreads and stories. A status of 0 marks a part the read can do without.
  for (const Case &row : std::vector<Case>{{"mimetype", 256},
                                           {"designmap.xml", 512},
                                           {"Resources/Fonts.xml", 769},
                                           {"Resources/Graphic.xml", 770},
                                           {"Resources/Preferences.xml", 771},
                                           {"Resources/Styles.xml", 772},
                                           {"MasterSpreads/MasterSpread_ua.xml", 1024},
                                           {"Spreads/Spread_ub.xml", 1280},
                                           {"Stories/Story_uc.xml", 1536},
                                           {"XML/Tags.xml", 0},
                                           {"XML/BackingStory.xml", 0},
                                           {"META-INF/metadata.xml", 0}}) {
    ReadResult result = readPackage(write(without(MinimalPackage(), row.removed)));
    EXPECT_EQ(result.status, row.status) << row.removed;
    // The optional parts leave a warning naming them.
    if (row.status == 0) {
      EXPECT_EQ(errorCount(result.reader.get(), kVKIDMLErrorMissingPart), 1) << row.removed;
    }
  }
  // A mimetype with a trailing space fails before designmap.xml is opened.
  std::vector<ZipTestEntry> entries = without(MinimalPackage(), "designmap.xml");
  // Two things are wrong with this package, so the status shows which is met first: 256 belongs to
  // mimetype, and 512 would mean that designmap.xml had been looked for.
  entries[0].data += " ";
  EXPECT_EQ(readPackage(write(entries)).status, 256);
  entries = MinimalPackage();
  // White space in front and a line end behind are accepted, while the single trailing space above
  // is not.
  entries[0].data = "\n  " + entries[0].data + "\r\n";
  EXPECT_EQ(readPackage(write(entries)).status, 0);

  // A flipped byte in the deflated Graphic.xml: -3 and one error entry.
  entries = MinimalPackage();
  entries[3].data = std::string(3000, ' ') + entries[3].data;
  const std::string path = write(entries);
  std::string bytes = fileBytes(path);
  // The first place the name occurs is the local header in front of the part's data, as the
  // central directory comes at the end of a ZIP file. The compressed data starts right after the
  // name when the header has no extra field, so body + 5 lies inside it.
  const size_t body =
      bytes.find("Resources/Graphic.xml") + std::string("Resources/Graphic.xml").size();
  // An exclusive or with a value other than 0 changes the byte whatever it was.
  bytes[body + 5] = static_cast<char>(bytes[body + 5] ^ 0x55);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  ReadResult damaged = readPackage(path);
  EXPECT_EQ(damaged.status, -3);
  EXPECT_EQ(errorCount(damaged.reader.get(), kVKIDMLErrorDamagedPart), 1);
}

TEST_F(IDMLPackage, CancellationAtTheFirstAndTheLastStep) {
  const std::string path = write(MinimalPackage());
  // Stopping at step 1 returns -2 before the swatches and stock colours have been made, so both
  // are still null.
  ReadResult first = readPackage(path, new StoppingPortal(1));
  EXPECT_EQ(first.status, -2);
  EXPECT_EQ(first.reader->dataRec->swatches, nullptr);
  EXPECT_EQ(first.reader->dataRec->stockColors, nullptr);
  EXPECT_FALSE(first.reader->loaded);
  // Steps: start, set-up, one story, one spread, the end.
  ReadResult last = readPackage(path, new StoppingPortal(5));
  EXPECT_EQ(last.status, -2);
  EXPECT_TRUE(last.reader->loaded);
}

TEST_F(IDMLPackage, HostilePackagesEndAtTheLimits) {
  // The limits are shared by the whole process, so they are put back further down. Until then the
  // test uses EXPECT and no ASSERT: an ASSERT that failed would leave the function early and keep
  // the small limits for the tests that follow.
  VKIDMLReadLimits saved = VKIDMLDefaultReadLimits();
  VKIDMLReadLimits limits = saved;
  limits.entryBytes = int64_t{32} << 20;
  limits.capturedBytes = int64_t{16} << 20;
  VKIDMLSetDefaultReadLimits(limits);
  const std::string spaces(1 << 20, ' ');
  // 1024 blocks of 1 MiB make a part of 1 GiB, 32 times the 32 MiB allowed for an entry above.
  constexpr uint64_t kGiB = 1024;  // blocks of 1 MiB

  std::vector<ZipTestEntry> entries = without(MinimalPackage(), "designmap.xml");
  // Puts the large part back in second place, right behind mimetype.
  entries.insert(entries.begin() + 1, ardix::testing::RepeatedEntry("designmap.xml", spaces, kGiB));
  ReadResult designmap = readPackage(write(entries, "spaces.idml"));
  EXPECT_EQ(designmap.status, -3);
  EXPECT_EQ(errorCount(designmap.reader.get(), kVKIDMLErrorDamagedPart), 1);

  entries = without(MinimalPackage(), "META-INF/metadata.xml");
  entries.push_back(
      ardix::testing::RepeatedEntry("META-INF/metadata.xml", std::string(1 << 20, 'x'), kGiB));
  ReadResult metadata = readPackage(write(entries, "metadata.idml"));
  EXPECT_EQ(metadata.status, -3);
  EXPECT_EQ(errorCount(metadata.reader.get(), kVKIDMLErrorDamagedPart), 1);
  // Metadata that goes over the limit is dropped as a whole; no partial buffer is left in the
  // record.
  EXPECT_EQ(metadata.reader->dataRec->xmpMetadata, nullptr);
  VKIDMLSetDefaultReadLimits(saved);

  // 100,000 nested elements: -3, without a deep stack.
  entries = MinimalPackage();
  std::string nested = "<Document>";
  // None of these elements is closed, so the nesting is 100,000 deep when the text ends. The usual
  // limits are in force again here.
  for (int level = 0; level < 100000; ++level) nested += "<a>";
  entries[1].data = nested;
  ReadResult deep = readPackage(write(entries, "nested.idml"));
  EXPECT_EQ(deep.status, -3);
  EXPECT_EQ(errorCount(deep.reader.get(), kVKIDMLErrorDamagedPart), 1);
}

// A file that cannot be opened gives -1 too, the same as a file that is not recognised. A test
// that expects -1 must first make sure that the file is there.
int32_t recognize(const std::string &path) {
  auto filePath = VKRef<VKFilePath>::adopt(new VKFilePath(path, false, false));
  auto stream = VKRef<VKInputStream>::adopt(filePath->openInputStream());
  return stream ? VKRecognizeIDML(stream.get(), 0) : -1;
}

TEST_F(IDMLPackage, RecognitionOfBuiltPackages) {
  auto withDesignmap = [](const std::string &mimetype, const std::string &designmap) {
    return std::vector<ZipTestEntry>{{"mimetype", mimetype, false}, {"designmap.xml", designmap}};
  };
  const std::string mime = kVKIDMLMimeType;
  struct Case {
    std::string mimetype;
    std::string designmap;
    int32_t code;
  };
  // The code is the major version times 256: 16 gives 4096, 8 gives 2048 and 20 gives 5120.
  // Versions 7.5 and 7.9 both give 7 * 256 + 80 = 1872. The build number in brackets does not
  // count. Where no version is found, the right mimetype still gives 0, and a foreign one gives
  // -1.
  for (const Case &row : std::vector<Case>{
           {mime, "<?aid product=\"16.0(95)\"?>", 4096},
           {mime + " and more", "<?aid product=\"16.0\"?>", 4096},
           {mime, "<?aid product=\"7.9\"?>", 1872},
           {mime, "<?aid product=\"7.5(142)\"?>", 1872},
           {mime, "<?aid product=\"8.0\"?>", 2048},
           {mime, "<?aid product=\"20.0(95)\"?>", 5120},
           {mime, std::string(300, ' ') + "product=\"16.0\"", 0},
           {"text/plain", std::string(300, ' ') + "product=\"16.0\"", -1},
           {"text/plain", "no version", -1},
       }) {
    EXPECT_EQ(recognize(write(withDesignmap(row.mimetype, row.designmap), "probe.idml")), row.code)
        << row.mimetype << " " << row.designmap.substr(0, 40);
  }
  EXPECT_EQ(recognize(write({{"readme.txt", "hello"}}, "plain.zip")), -1);
  const std::string text = (folder.path() / "text.idml").string();
  std::ofstream(text) << "not a package";
  EXPECT_EQ(recognize(text), -1);

  // A package behind other bytes (a self-extracting archive) is found from
  // its end record, and one followed by other bytes is not: the end record
  // must lie in the last 64 KiB, as minizip looks for it there.
  std::ifstream built(write(withDesignmap(mime, "<?aid product=\"16.0\"?>"), "built.idml"),
                      std::ios::binary);
  const std::string package((std::istreambuf_iterator<char>(built)),
                            std::istreambuf_iterator<char>());
  // Without the package bytes the rows below would hold nothing but filler.
  ASSERT_FALSE(package.empty());
  // 64 KiB are 65,536 bytes. A tail of 60,000 leaves the end record within that reach, and one of
  // 70,000 moves it out. The 200,000 bytes in front do not matter, as the search starts from the
  // end.
  const struct {
    const char *name;
    std::string bytes;
    int32_t code;
  } framed[] = {
      {"behind.idml", std::string(200000, '%') + package, 4096},
      {"before-a-short-tail.idml", package + std::string(60000, ' '), 4096},
      {"before-a-long-tail.idml", package + std::string(70000, ' '), -1},
  };
  for (const auto &row : framed) {
    const std::string path = (folder.path() / row.name).string();
    std::ofstream(path, std::ios::binary) << row.bytes;
    EXPECT_EQ(recognize(path), row.code) << row.name;
  }
}

// The shared sample packages.
std::vector<fs::path> samplePackages() {
  std::vector<fs::path> packages;
  const fs::path folder = ardix::testing::corpusFile("idml");
  // Without the sample folder the list is empty, and the caller skips its test.
  if (!fs::is_directory(folder)) return packages;
  for (const auto &entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".idml") packages.push_back(entry.path());
  }
  // The order in which a directory is listed is not defined; sorting makes each run go through the
  // packages in the same order.
  std::sort(packages.begin(), packages.end());
  return packages;
}

TEST(IDMLCorpus, RecognitionCodes) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("idml"));
  // The codes follow the same rule as for built packages, for example 10 * 256 = 2560 and 15 * 256
  // = 3840.
  const std::vector<std::pair<const char *, int32_t>> expected = {
      {"simpleidml-4-pages.idml", 1872},
      {"simpleidml-4-pages-layers-with-guides.idml", 1872},
      {"simpleidml-magazineA-courrier-des-lecteurs-3pages.idml", 1872},
      {"jorisros-IDMLlib-example.idml", 2048},
      {"simpleidml-2articles-1photo.idml", 2560},
      {"simpleidml-article-1photo.idml", 2560},
      {"simpleidml-page-9modules.idml", 2560},
      {"idml-to-pdf-shapes.idml", 3840},
      {"simpleidml-interview.idml", 3840},
      {"idml-to-pdf-textframe.idml", 4096},
      {"idml-to-pdf-4pages.idml", 4096},
      {"idmllib-example.idml", 5120},
      {"idmllib-plain.idml", 5120},
  };
  for (const auto &[name, code] : expected) {
    EXPECT_EQ(recognize(ardix::testing::corpusFile(std::string("idml/") + name).string()), code)
        << name;
  }
  for (const char *other :
       {"pdf/idml-to-pdf-shapes-expected.pdf", "indd/simpleidml-4-pages.indd"}) {
    const fs::path path = ardix::testing::corpusFile(other);
    // A missing file would give -1 as well and pass without having tested anything.
    if (fs::exists(path)) {
      EXPECT_EQ(recognize(path.string()), -1) << other;
    }
  }
}

int countEntries(const fs::path &package, const char *prefix) {
  // Lists the entry names one to a line and counts those that start with prefix, in upper or lower
  // case. The anchor keeps "spreads" from counting the MasterSpreads entries. Folder entries are
  // counted, as the reader's own count does.
  const std::string output = ardix::testing::toolOutput("unzip -Z1 '" + package.string() +
                                                        "' | grep -ic '^" + prefix + "'");
  return std::atoi(output.c_str());
}

TEST(IDMLCorpus, EverySamplePackageReads) {
  const std::vector<fs::path> packages = samplePackages();
  if (packages.empty()) GTEST_SKIP() << "the shared sample packages are absent";
  // Without the unzip tool the packages are still read and checked for errors; the comparisons
  // with the tool's counts and metadata are left out.
  const bool haveUnzip = !ardix::testing::toolOutput("command -v unzip").empty();
  for (const fs::path &package : packages) {
    SCOPED_TRACE(package.filename().string());
    ReadResult result = readPackage(package.string());
    ASSERT_EQ(result.open, 0);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(errorCount(result.reader.get(), kVKIDMLErrorDamagedPart), 0);
    EXPECT_FALSE(result.reader->storyParts().empty());
    if (haveUnzip) {
      EXPECT_EQ(result.reader->dataRec->spreadCount, countEntries(package, "spreads"));
      EXPECT_EQ(result.reader->dataRec->masterSpreadCount, countEntries(package, "masterspreads"));
      EXPECT_EQ(result.reader->dataRec->progressCounts[0], countEntries(package, "stories"));
      // The XMP buffer: metadata.xml after its declaration line, and a zero.
      const std::string metadata =
          ardix::testing::toolOutput("unzip -p '" + package.string() + "' META-INF/metadata.xml");
      const size_t declarationEnd = metadata.find("?>");
      ASSERT_NE(declarationEnd, std::string::npos);
      // The kept buffer starts behind the XML declaration and the line ends that follow it, so the
      // expected text is cut at the same place before the closing zero is added.
      size_t start = declarationEnd + 2;
      while (start < metadata.size() && (metadata[start] == '\r' || metadata[start] == '\n'))
        ++start;
      const VKData *xmp = result.reader->dataRec->xmpMetadata;
      ASSERT_NE(xmp, nullptr);
      EXPECT_EQ(std::string(reinterpret_cast<const char *>(xmp->bytes()), xmp->length()),
                metadata.substr(start) + '\0');
    }
  }
}

}  // namespace
