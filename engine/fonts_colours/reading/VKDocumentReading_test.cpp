/*
 * Tests the reading steps that a VKDocument offers its readers: opening, preparing the counters,
 * stepping progress, cancelling, finishing and releasing the data. Small readers derived from
 * VKDocument stand in for real formats, while recording observers and a portal note what the
 * document sends them and answer its questions about stopping. previewRead drives a reader through
 * openFile, prepareToRead and read, and the tests then compare the reader's dataRec with what the
 * observers recorded. Documents, streams and paths are reference counted, so the tests create them
 * with new and give them up with release(). The observers are plain locals that must outlive the
 * document's use of them.
 */
#include "engine/model/VKDocument.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/VKProgressPortal.h"
#include "engine/model/VKReadingObserver.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKSpread.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"

namespace {

using vkReader::VKDocument;

// The preview driver's status when a reader cannot open its file.
constexpr int32_t kOpenFailed = -25;

// Stands in for the preview side of a read. The counters and the cancel flag are atomic because
// one test reads and sets them while another thread is reading; the two vectors are not, so look
// at them only when no read is running.
class RecordingPreviewDelegate : public VKReadingObserver {
 public:
  void readingProgress(uint16_t percent) override {
    percents.push_back(percent);
    // Counted after the percentage is stored, so a thread that sees updates above 0 knows the
    // first report has arrived.
    ++updates;
  }
  // Builds a std::string from the text, so the recorded entry does not depend on the caller's
  // buffer staying alive.
  void readingProgressText(const char *text) override { texts.emplace_back(text); }
  bool readingShouldStop() override {
    // Counts the question as well as answering it, which lets a test tell "asked and said no" from
    // "not asked at all".
    ++cancelQuestions;
    return cancelling.load();
  }
  void cancelPreview() { cancelling.store(true); }

  std::vector<uint16_t> percents;
  std::vector<std::string> texts;
  std::atomic<int> updates{0};
  std::atomic<int> cancelQuestions{0};
  std::atomic<bool> cancelling{false};
};

// The conversion side's twin of the preview recorder. It is a separate type so that a test can
// attach both to one document and see which of them was asked or told. Its percentages are kept as
// uint32_t, so comparisons with the preview's uint16_t values need a converted vector.
class RecordingConversionDelegate : public VKReadingObserver {
 public:
  void readingProgress(uint16_t percent) override {
    percents.push_back(percent);
    ++updates;
  }
  void readingProgressText(const char *text) override { texts.emplace_back(text); }
  bool readingShouldStop() override {
    ++cancelQuestions;
    return cancelling.load();
  }
  void cancelConversion() { cancelling.store(true); }

  std::vector<uint32_t> percents;
  std::vector<std::string> texts;
  std::atomic<int> updates{0};
  std::atomic<int> cancelQuestions{0};
  std::atomic<bool> cancelling{false};
};

// A portal with two separate ways to stop a step: cancel answers the question put before the step
// is counted, stopAfterStep the one put after it. Create it with new when it is given to a
// document, which releases it.
class TestPortal : public VKProgressPortal {
 public:
  void announceSteps(int64_t count, int64_t value) override {
    announcedCount = count;
    announcedValue = value;
  }
  bool stepDone() override {
    ++stepDoneCalls;
    return stopAfterStep;
  }
  bool cancelRequested() override { return cancel; }
  void receiveData(void *data) override { received = data; }

  bool cancel = false;
  bool stopAfterStep = false;
  int stepDoneCalls = 0;
  int64_t announcedCount = 0;
  int64_t announcedValue = 0;
  // Holds the bare pointer as it was passed; the portal neither reads nor frees what it points to.
  void *received = nullptr;
};

// Any engine object to fill the model's lists with.
class ModelObject : public VKObject {};

// A reader of a small made-up format: a little-endian count of spreads,
// then the id of each spread. openFile builds the spreads under the
// source's ids; read steps once to start, twice per spread, and adds one
// layer with a fresh id.
class SpreadListReader : public VKDocument {
 public:
  explicit SpreadListReader(VKFilePath *path = nullptr)
      : VKDocument(path, nullptr, kVKDocumentTypeAffinityPublisher) {}

  int32_t openFile(VKInputStream *stream) override {
    const uint32_t count = stream->readUInt32();
    // Refuses large counts before anything is built. The result is not 0, so previewRead gives
    // kOpenFailed and does not call read.
    if (count > 64) return -1;
    dataRec->spreads = new VKBinaryDict();
    for (uint32_t index = 0; index < count; ++index) {
      const auto spreadID = static_cast<int32_t>(stream->readUInt32());
      // Marks the source's ids as used before read asks for fresh ones. Without this the built-in
      // defaults and the new layer could be given an id that a spread already has.
      VKMarkObjectIDUsed(dataRec, spreadID);
      addObject<VKSpread>(dataRec->spreads, spreadID);
    }
    // Takes the reader's own reference, because the test releases its reference separately. The
    // destructor gives this one back.
    stream->retain();
    stream_ = stream;
    return 0;
  }

  // Returns early with a status on cancel or without a stream, and so skips finishReading and
  // leaves loaded false. With n spreads it makes 1 + 2n steps, one fewer than the 2n + 2 that
  // prepareToRead plans: 5 of 6 for two spreads.
  int32_t read() override {
    ++readCalls;
    if (stepProgress()) return kVKStatusCancelled;
    startReading(true);
    // openFile sets stream_ and the spreads list together, so this check also keeps the next line
    // from using a null list when openFile was not called.
    if (stream_ == nullptr) return kVKStatusNoFileManager;
    const int64_t spreadCount = dataRec->spreads->count();
    for (int64_t spread = 0; spread < spreadCount; ++spread) {
      reportProgressText("Reading Spread...");
      // Two steps for one spread. If the first is cancelled, || skips the second, so nothing more
      // is counted.
      if (stepProgress() || stepProgress()) return kVKStatusCancelled;
    }
    dataRec->layers = new VKBinaryDict();
    // Has to follow startReading, which creates the built-in objects: they take the first fresh
    // ids and the layer takes the next one.
    addObject<VKDocLayer>(dataRec->layers, VKNextObjectID(dataRec));
    finishReading();
    return 0;
  }

  int readCalls = 0;

 protected:
  ~SpreadListReader() override { VKReleaseAndNull(&stream_); }

 private:
  template <typename ModelClass>
  static void addObject(VKBinaryDict *dictionary, int32_t objectID) {
    auto *object = new ModelClass();
    dictionary->setObjectForKey(object, objectID, 0, 0);
    // Drops the reference that came with new, leaving the dictionary to keep the object alive.
    object->release();
  }

  VKInputStream *stream_ = nullptr;
};

// Opens nothing: the base openFile is used.
class PlainReader : public VKDocument {
 public:
  PlainReader() : VKDocument(nullptr, nullptr, kVKDocumentTypePDF) {}

  // Counts the call and passes it on to the base, so a test can prove that a failed open did not
  // lead to a read.
  int32_t read() override {
    ++readCalls;
    return VKDocument::read();
  }

  int readCalls = 0;
};

// Reads one unit, waits until the test has sent its cancel from another
// thread, then reads up to 100 more units.
class InterruptedReader : public VKDocument {
 public:
  explicit InterruptedReader(const std::atomic<bool> *cancelSent)
      : VKDocument(nullptr, nullptr, kVKDocumentTypePDF), cancelSent_(cancelSent) {}

  int32_t openFile(VKInputStream *) override { return 0; }
  int32_t read() override {
    startReading(true);
    // This first step's report is the signal the test waits for before it cancels. It must come
    // before the wait below, or both threads would wait for each other.
    if (stepProgress()) return kVKStatusCancelled;
    while (!cancelSent_->load()) std::this_thread::yield();
    // The limit makes the read end with 0 if the cancel goes unnoticed, so the test fails on the
    // status instead of hanging.
    for (int unit = 0; unit < 100; ++unit) {
      if (stepProgress()) return kVKStatusCancelled;
    }
    finishReading();
    return 0;
  }

 private:
  const std::atomic<bool> *cancelSent_;
};

// The preview driver's calling order, reduced to the reading.
int32_t previewRead(VKDocument *document, VKInputStream *stream, VKReadingObserver *delegate) {
  // Set before opening, so the observer is in place for the whole run. The document gets a bare
  // pointer; the caller keeps the delegate alive.
  document->previewObserver = delegate;
  if (document->openFile(stream) != 0) return kOpenFailed;
  // Must come after openFile, because the progress total is worked out from the spreads that
  // openFile put in the record. It must also come before read: while the total is 0, each step
  // reports 0 percent.
  document->prepareToRead();
  return document->read();
}

// Builds the input that SpreadListReader::openFile expects: the number of ids, then the ids, each
// as four bytes with the lowest first. For example, 4097 (0x1001) becomes 01 10 00 00. The caller
// owns the returned stream and releases it.
VKInputStream *spreadListStream(const std::vector<uint32_t> &ids) {
  std::vector<uint8_t> bytes;
  auto put = [&bytes](uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<uint8_t>(value >> shift));
  };
  put(static_cast<uint32_t>(ids.size()));
  for (uint32_t id : ids) put(id);
  return new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0x4949);
}

// GoogleTest builds a new fixture for each test, so each one gets its own configurationHome, which
// lasts until the test body has ended.
class DocumentReadingTest : public ::testing::Test {
 protected:
  ardix::testing::ScopedConfigurationHome configurationHome;
};

TEST_F(DocumentReadingTest, ANewDocumentHasAnEmptyRecordAndTheApplicationInfo) {
  auto *document = new PlainReader();
  const VKDocumentDataRec *rec = document->dataRec;
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec, document->documentData->record());
  EXPECT_EQ(rec->nextObjectID, 4096u);
  EXPECT_EQ(rec->documentType, kVKDocumentTypePDF);
  // The lists start as null pointers, not as empty containers, so code that walks a new record has
  // to check for null first.
  EXPECT_EQ(rec->usedObjectIDs, nullptr);
  EXPECT_EQ(rec->spreads, nullptr);
  EXPECT_EQ(rec->errors, nullptr);
  EXPECT_EQ(rec->progressTotal, 0);
  EXPECT_STREQ(rec->applicationName->cString(), "Ardix");
  ASSERT_NE(rec->applicationVersion, nullptr);
  EXPECT_EQ(document->filePath(), nullptr);
  EXPECT_NE(document->preferences, nullptr);
  EXPECT_EQ(document->progressPortal, nullptr);
  EXPECT_TRUE(document->checkUnknownGlyphs);
  EXPECT_EQ(document->usageCollectionMask, 0u);
  EXPECT_EQ(document->byteOrder, 0x4949);
  EXPECT_FALSE(document->loaded);
  for (const vkReader::VKDocumentOption &option : document->options) {
    EXPECT_EQ(option.value, nullptr);
    EXPECT_TRUE(option.flag);
  }
  document->release();
}

TEST_F(DocumentReadingTest, TheConstructorCopiesTheSourceFileSizeAndTimes) {
  const std::filesystem::path source = ardix::testing::corpusFile("pdf/camelot-foo.pdf");
  ARDIX_REQUIRE_SHARED(source);
  auto *path = new VKFilePath(source.string(), false, false);
  auto *document = new SpreadListReader(path);

  EXPECT_EQ(document->filePath(), path);
  EXPECT_EQ(document->dataRec->sourcePath, path);
  EXPECT_EQ(document->dataRec->fileSize, static_cast<int64_t>(std::filesystem::file_size(source)));
  EXPECT_EQ(document->dataRec->fileModificationTime, path->modificationFileTime());
  EXPECT_NE(document->dataRec->fileModificationTime, 0u);
  EXPECT_EQ(document->dataRec->fileCreationTime, path->creationFileTime());

  // Gives up the test's reference while the document is still in use; the path must stay readable
  // through the document's own reference.
  path->release();
  EXPECT_STREQ(document->filePath()->UTF8String(), source.string().c_str());
  document->release();
}

TEST_F(DocumentReadingTest, AReadInThePreviewDriversOrderFillsTheModelAndEndsLoaded) {
  RecordingPreviewDelegate delegate;
  // The ids are out of order on purpose: the next fresh id must be 4098, one above the highest
  // used, whichever comes last.
  VKInputStream *stream = spreadListStream({4097, 4096});
  auto *document = new SpreadListReader();

  EXPECT_EQ(previewRead(document, stream, &delegate), 0);

  const VKDocumentDataRec *rec = document->dataRec;
  EXPECT_EQ(rec->spreadCount, 2);
  // Post-processing counts the pages of the spreads, which have none.
  EXPECT_EQ(rec->pageCount, 0);
  EXPECT_EQ(rec->progressTotal, 6);
  EXPECT_EQ(rec->progressDone, 5);
  // Five steps of a total of 6, rounded to the nearest percent: 1/6 is 16.7 and gives 17, 5/6 is
  // 83.3 and gives 83. A complete read of this format therefore ends below 100.
  EXPECT_EQ(delegate.percents, (std::vector<uint16_t>{17, 33, 50, 67, 83}));
  EXPECT_EQ(delegate.texts, (std::vector<std::string>{"Reading Spread...", "Reading Spread..."}));
  // The source used 4097 and 4096, so fresh ids start at 4098: the built-in
  // objects of the new-document defaults take the first, the layer the next.
  ASSERT_NE(rec->layers, nullptr);
  EXPECT_EQ(rec->builtInIDs[0], 4098);
  EXPECT_EQ(rec->layers->keyAtIndex(0), rec->nextObjectID - 1);
  EXPECT_NE(rec->characterStyleGroup, nullptr);
  EXPECT_TRUE(document->loaded);

  document->release();
  stream->release();
}

TEST_F(DocumentReadingTest, AReaderThatCannotOpenItsFileIsNotRead) {
  RecordingPreviewDelegate delegate;
  VKInputStream *stream = spreadListStream({});
  auto *document = new PlainReader();

  EXPECT_EQ(document->openFile(stream), -1);
  EXPECT_EQ(previewRead(document, stream, &delegate), kOpenFailed);
  EXPECT_EQ(document->readCalls, 0);
  // prepareToRead gives a total of 2 even without spreads, so a total of 0 shows that the failed
  // open stopped the run before that step.
  EXPECT_EQ(document->dataRec->progressTotal, 0);
  EXPECT_FALSE(document->loaded);

  document->release();
  stream->release();
}

// Leaves out openFile, so the reader has neither a stream nor a spreads list. The read starts, as
// readCalls shows, and ends with the status for a missing stream without being marked as loaded.
TEST_F(DocumentReadingTest, ReadingWithoutAStreamGivesMinus8) {
  auto *document = new SpreadListReader();
  document->prepareToRead();
  EXPECT_EQ(document->read(), kVKStatusNoFileManager);
  EXPECT_EQ(document->readCalls, 1);
  EXPECT_FALSE(document->loaded);
  document->release();
}

TEST_F(DocumentReadingTest, PrepareToReadCountsSpreadsAndResetsTheCounters) {
  auto *document = new PlainReader();
  VKDocumentDataRec *rec = document->dataRec;
  // Stale values from an earlier run, which preparing has to overwrite.
  rec->pageCount = 9;
  rec->progressCounts[1] = 4;
  // The total is two steps for each spread plus 2. Without a spreads list that leaves 2, and with
  // the three spreads added below it is 3 * 2 + 2 = 8.
  EXPECT_EQ(document->prepareToRead(), 2);
  EXPECT_EQ(rec->pageCount, 1);
  EXPECT_EQ(rec->progressCounts[1], 0);

  rec->masterSpreads = new VKBinaryDict();
  rec->spreads = new VKBinaryDict();
  for (int32_t id = 1; id <= 3; ++id) {
    auto *spread = new ModelObject();
    rec->spreads->setObjectForKey(spread, id, 0, 0);
    // The first spread is in both lists. It raises masterSpreadCount to 1 but adds nothing to the
    // progress total.
    if (id == 1) rec->masterSpreads->setObjectForKey(spread, id, 0, 0);
    spread->release();
  }
  EXPECT_EQ(document->prepare(), 8);
  EXPECT_EQ(rec->spreadCount, 3);
  EXPECT_EQ(rec->masterSpreadCount, 1);
  EXPECT_EQ(document->masterSpreads(), rec->masterSpreads);
  EXPECT_EQ(document->spreads(), rec->spreads);
  document->release();
}

// Covers the edges of the percentage: 2 of 3 rounds up to 67, 1 of 8 is 12.5 and gives 13, steps
// beyond the total stay at 100, and a total of zero or below reports 0 instead of dividing by it.
TEST_F(DocumentReadingTest, StepsReportRoundedPercentagesCappedAt100) {
  struct Case {
    int64_t total;
    int steps;
    std::vector<uint16_t> expected;
  };
  const Case cases[] = {
      {10, 12, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100, 100}},
      {3, 3, {33, 67, 100}},
      {8, 1, {13}},
      {0, 2, {0, 0}},
      {-4, 1, {0}},
  };
  for (const Case &testCase : cases) {
    RecordingPreviewDelegate preview;
    RecordingConversionDelegate conversion;
    auto *document = new PlainReader();
    document->previewObserver = &preview;
    document->conversionObserver = &conversion;
    document->dataRec->progressTotal = testCase.total;
    for (int step = 0; step < testCase.steps; ++step) EXPECT_FALSE(document->stepProgress());
    EXPECT_EQ(preview.percents, testCase.expected) << "total " << testCase.total;
    EXPECT_EQ(conversion.percents,
              std::vector<uint32_t>(testCase.expected.begin(), testCase.expected.end()));
    // The cap applies to the reported percentage alone; the counter runs on, to 12 for a total of
    // 10.
    EXPECT_EQ(document->dataRec->progressDone, testCase.steps);
    document->release();
  }
}

TEST_F(DocumentReadingTest, ProgressGoesNowhereWithoutDelegatesAndTextsReachBoth) {
  auto *document = new PlainReader();
  document->dataRec->progressTotal = 2;
  EXPECT_FALSE(document->stepProgress());
  document->reportProgressText("nobody listens");

  RecordingPreviewDelegate preview;
  RecordingConversionDelegate conversion;
  document->previewObserver = &preview;
  document->conversionObserver = &conversion;
  document->reportProgressText("Reading Page (1 of 2)...");
  // Sends a percentage directly, without counting a step. It is the one value the observers hold,
  // since the step made before they were attached is not reported to them later.
  document->reportProgress(40);
  EXPECT_EQ(preview.texts, std::vector<std::string>{"Reading Page (1 of 2)..."});
  EXPECT_EQ(conversion.texts, std::vector<std::string>{"Reading Page (1 of 2)..."});
  EXPECT_EQ(preview.percents, std::vector<uint16_t>{40});
  EXPECT_EQ(conversion.percents, std::vector<uint32_t>{40});
  document->release();
}

TEST_F(DocumentReadingTest, ThePortalStopsBeforeOrAfterAStep) {
  RecordingPreviewDelegate delegate;
  auto *document = new PlainReader();
  auto *portal = new TestPortal();
  document->progressPortal = portal;
  document->previewObserver = &delegate;
  document->dataRec->progressTotal = 4;

  // A cancel seen before the step leaves no trace: nothing is counted, no percentage is sent and
  // stepDone is not called.
  portal->cancel = true;
  EXPECT_TRUE(document->stepProgress());
  EXPECT_EQ(document->dataRec->progressDone, 0);
  EXPECT_TRUE(delegate.percents.empty());
  EXPECT_EQ(portal->stepDoneCalls, 0);

  portal->cancel = false;
  // Here the stop comes from stepDone, after the work is counted, so the step is recorded and 1 of
  // 4 is reported as 25 before stepProgress returns true.
  portal->stopAfterStep = true;
  EXPECT_TRUE(document->stepProgress());
  EXPECT_EQ(document->dataRec->progressDone, 1);
  EXPECT_EQ(delegate.percents, std::vector<uint16_t>{25});

  // With the portal's steps suppressed, stepDone is not called. stopAfterStep is still true, yet
  // the step goes on and stepDoneCalls stays at 1.
  document->portalStepsSuppressed = true;
  EXPECT_FALSE(document->stepProgress());
  EXPECT_EQ(portal->stepDoneCalls, 1);

  document->notifyPortal(7, 20);
  EXPECT_EQ(portal->announcedCount, 7);
  EXPECT_EQ(portal->announcedValue, 20);
  int payload = 0;
  document->notifyPortalWithData(nullptr);
  EXPECT_EQ(portal->received, nullptr);
  document->notifyPortalWithData(&payload);
  EXPECT_EQ(portal->received, &payload);

  // The document owns the portal and releases it.
  document->release();
}

// The first yes ends the questioning. previewQuestions shows this: it is 0 when the portal or the
// conversion has already cancelled, and 1 when the question gets as far as an attached preview.
TEST_F(DocumentReadingTest, CancellationAsksThePortalThenTheConversionThenThePreview) {
  struct Case {
    bool withPortal;
    bool portalCancels;
    bool withConversion;
    bool conversionCancels;
    bool withPreview;
    bool previewCancels;
    bool expected;
    int previewQuestions;
  };
  const Case cases[] = {
      {false, false, false, false, false, false, false, 0},
      {true, true, true, false, true, false, true, 0},
      {true, false, false, false, true, true, true, 1},
      {false, false, true, true, true, false, true, 0},
      {false, false, true, false, true, true, true, 1},
      {false, false, true, false, true, false, false, 1},
      {false, false, false, false, true, true, true, 1},
      {false, false, true, true, false, false, true, 0},
  };
  int caseNumber = 0;
  for (const Case &testCase : cases) {
    RecordingPreviewDelegate preview;
    RecordingConversionDelegate conversion;
    preview.cancelling = testCase.previewCancels;
    conversion.cancelling = testCase.conversionCancels;
    auto *document = new PlainReader();
    if (testCase.withPortal) {
      auto *portal = new TestPortal();
      portal->cancel = testCase.portalCancels;
      document->progressPortal = portal;
    }
    if (testCase.withConversion) document->conversionObserver = &conversion;
    if (testCase.withPreview) document->previewObserver = &preview;

    EXPECT_EQ(document->isCancelled(), testCase.expected) << "case " << caseNumber;
    EXPECT_EQ(preview.cancelQuestions.load(), testCase.previewQuestions) << "case " << caseNumber;
    document->release();
    ++caseNumber;
  }
}

// Runs once with the cancel sent through the preview and once through the conversion. The preview
// is attached both times, because its update counter tells the test that the read has begun.
TEST_F(DocumentReadingTest, ACancelFromAnotherThreadStopsARunningRead) {
  for (bool throughConversion : {false, true}) {
    RecordingPreviewDelegate preview;
    RecordingConversionDelegate conversion;
    std::atomic<bool> cancelSent{false};
    auto *document = new InterruptedReader(&cancelSent);
    if (throughConversion) document->conversionObserver = &conversion;

    int32_t status = 0;
    // The stream can be null because InterruptedReader's openFile ignores it. The lambda writes to
    // locals of this loop, so the thread must be joined before they are read or go out of scope.
    std::thread reading([&] { status = previewRead(document, nullptr, &preview); });
    while (preview.updates.load() == 0) std::this_thread::yield();
    if (throughConversion) {
      conversion.cancelConversion();
    } else {
      preview.cancelPreview();
    }
    // Sent after the cancel itself, so once the reader leaves its wait, its next step is certain
    // to see the cancel. That makes progressDone exactly 1.
    cancelSent.store(true);
    reading.join();

    EXPECT_EQ(status, kVKStatusCancelled) << "through conversion " << throughConversion;
    EXPECT_EQ(document->dataRec->progressDone, 1);
    EXPECT_FALSE(document->loaded);
    document->release();
  }
}

TEST_F(DocumentReadingTest, ApplicationNameAndVersionAreReplaced) {
  auto *document = new PlainReader();
  document->setApplicationName("Velk");
  document->setApplicationVersion("7.2");
  EXPECT_STREQ(document->dataRec->applicationName->cString(), "Velk");
  EXPECT_STREQ(document->dataRec->applicationVersion->cString(), "7.2");
  // A null version clears the field instead of leaving the old string in place.
  document->setApplicationVersion(nullptr);
  EXPECT_EQ(document->dataRec->applicationVersion, nullptr);
  document->setFileVersion(1792);
  EXPECT_EQ(document->fileVersion, 1792);
  document->release();
}

// Fills lists, strings inside nested option records and the id bookkeeping, then checks that
// releasing sets them to null. The record itself stays valid, which is why rec can still be read
// afterwards and the release can be repeated.
TEST_F(DocumentReadingTest, ReleasingTheDataEmptiesEveryListAndKeepsTheRecord) {
  auto *document = new PlainReader();
  VKDocumentDataRec *rec = document->dataRec;
  rec->spreads = new VKBinaryDict();
  rec->images = new VKArray();
  rec->usedSwatchIDs = new VKData(4, 0, 8, 8, false);
  rec->domVersion = new VKString("20.0");
  rec->footnoteOption.separatorText = new VKString("\t");
  rec->ePubExportPreference.Javascripts = new VKArray();
  rec->watermarkPreference.WatermarkText = new VKString("DRAFT");
  rec->attachedObject = new ModelObject();
  VKMarkObjectIDUsed(rec, 5000);

  document->releaseDocumentData();
  EXPECT_EQ(rec->spreads, nullptr);
  EXPECT_EQ(rec->images, nullptr);
  EXPECT_EQ(rec->usedSwatchIDs, nullptr);
  EXPECT_EQ(rec->domVersion, nullptr);
  EXPECT_EQ(rec->applicationName, nullptr);
  EXPECT_EQ(rec->footnoteOption.separatorText, nullptr);
  EXPECT_EQ(rec->ePubExportPreference.Javascripts, nullptr);
  EXPECT_EQ(rec->watermarkPreference.WatermarkText, nullptr);
  EXPECT_EQ(rec->usedObjectIDs, nullptr);
  // The attached object goes with the data object itself.
  EXPECT_NE(rec->attachedObject, nullptr);

  // A second release finds nothing to do.
  document->releaseDocumentData();
  document->release();
}

// The default character attributes are released only if the document flag says they were set; the
// transparency records are emptied either way.
TEST_F(DocumentReadingTest, DefaultTextRecordsAreReleasedOnlyOnceTheyWereSet) {
  for (bool textDefaultsSet : {false, true}) {
    auto *document = new PlainReader();
    VKDocumentDataRec *rec = document->dataRec;
    rec->defaultCharAttribs.fontStyleName = VKRef<VKString>::adopt(new VKString("Bold"));
    rec->defaultTransparency.groups[kVKTransparencyObject].gradientFeather.gradientStops =
        VKRef<VKData>::adopt(new VKData(8, 0, 4, 4, false));
    // Both records now refer to the same gradient stops, so each has to let go of its own
    // reference.
    rec->pageItemTransparency = rec->defaultTransparency;
    if (textDefaultsSet) rec->documentFlags |= kVKDocumentFlagDefaultTextAttributesSet;

    document->releaseDocumentData();
    // The name must survive exactly when the flag was not set, so the two sides of the comparison
    // are opposites.
    EXPECT_EQ(rec->defaultCharAttribs.fontStyleName.get() != nullptr, !textDefaultsSet);
    EXPECT_FALSE(rec->defaultTransparency.groups[0].gradientFeather.gradientStops);
    EXPECT_FALSE(rec->pageItemTransparency.groups[0].gradientFeather.gradientStops);
    document->release();
  }
}

// Needs no fixture, since both functions look at nothing but the type value. The InDesign types
// are a subset of the Adobe ones: Illustrator and Photoshop count as Adobe but not as InDesign,
// and 0 counts as neither.
TEST(DocumentTypeTest, InDesignAndAdobeTypes) {
  struct Case {
    uint32_t type;
    bool inDesign;
    bool adobe;
  };
  const Case cases[] = {
      {kVKDocumentTypeInDesign, true, true},
      {kVKDocumentTypeIDML, true, true},
      {kVKDocumentTypeQuarkXPress, false, false},
      {kVKDocumentTypeIllustrator, false, true},
      {kVKDocumentTypePDF, false, false},
      {kVKDocumentTypePhotoshop, false, true},
      {kVKDocumentTypePhotoshopLarge, false, true},
      {kVKDocumentTypeTIFF, false, false},
      {0, false, false},
  };
  for (const Case &testCase : cases) {
    EXPECT_EQ(VKIsInDesignDocumentType(testCase.type), testCase.inDesign) << testCase.type;
    EXPECT_EQ(VKIsAdobeDocumentType(testCase.type), testCase.adobe) << testCase.type;
  }
}

}  // namespace
