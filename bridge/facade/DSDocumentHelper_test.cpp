/*
 * Exercises the document facade from recognition of a file to the finishing step after its read,
 * checking exact type numbers, versions and status codes. Small files written into temporary
 * folders cover signatures, file names and refusals, while real documents from the shared corpus
 * cover readers that must parse something. A test that reads a document goes through a fixed
 * sequence: open a stream, create the reader, then openFile, prepareToRead where used, read, and
 * postProcessDocument. The last part checks the reader table against the document types and checks
 * the stages at which DSReadDocument stops.
 */
#include "bridge/facade/DSDocumentHelper.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bridge/facade/DSDocumentReading.h"
#include "bridge/facade/VKReaderTable.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentTypes.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"

namespace {

namespace fs = std::filesystem;
using Candidates = std::vector<DSDocumentTypeVersion>;

// One file to write and the complete list recognition must give for it. The order of expected
// matters, because consumers take the first candidate they accept.
struct RecognitionCase {
  const char *name;
  std::string bytes;
  Candidates expected;
};

// Each case becomes a real file, since recognition depends on the name's ending as well as on the
// bytes.
TEST(DSDocumentHelperTest, RecognitionBySignatureAndName) {
  const std::string pdf17 = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  // The same eight bytes serve a.PUB and a.doc, so only the ending differs: the first gives type
  // 24, the second an empty list.
  const std::string compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  // Pushes the PDF signature to offset 1000, where type 7 is still found but type 6 no longer is.
  // At offset 1020, where the four signature bytes end exactly at 1024, nothing is recognised.
  const std::string padding(1000, ' ');
  std::string indesign(37, '\0');
  // Each replacement is as long as the span it overwrites, so the string stays 37 bytes long and
  // the offsets set below keep their meaning. The 7 at offset 29 and the 5 at offset 33 match the
  // {7, 5} expected for a.indd.
  indesign.replace(0, 4, "\x06\x06\xED\xF5");
  indesign.replace(16, 8, "DOCUMENT");
  indesign[24] = 1;
  indesign[29] = 7;
  indesign[33] = 5;
  // Several cases share bytes and differ only in name. The PDF bytes give 7 before 6 as a.pdf but
  // 6 before 7 as a.AI, and FF D8 FF E0 gives 14, 11 or 12 for .jps, .jpeg and .JP2. Upper-case
  // endings must count like lower-case ones. Contents holding a zero byte are built with an
  // explicit length, as a plain literal would be cut short there.
  const RecognitionCase cases[] = {
      {"a.indd", indesign, {{2, {7, 5}}}},
      {"a.pdf", pdf17, {{7, {1, 7}}, {6, {0, 0}}}},
      {"a.AI", pdf17, {{6, {0, 0}}, {7, {1, 7}}}},
      {"a.ait", pdf17, {{6, {0, 0}}, {7, {1, 7}}}},
      {"late.pdf", padding + "%PDF-1.4\n", {{7, {1, 4}}}},
      {"two.pdf", padding + "%PDF-2.0\n", {{7, {2, 0}}}},
      {"nodash.pdf", "%PDF 1.4\n", {{7, {0, 0}}, {6, {0, 0}}}},
      {"toolate.pdf", std::string(1020, ' ') + "%PDF-1.4\n", {}},
      // The signature must be followed by a byte that was read.
      {"short.pdf", "%PDF", {{6, {0, 0}}}},
      {"a.jps", "\xFF\xD8\xFF\xE0", {{14, {0, 0}}}},
      {"a.jpeg", "\xFF\xD8\xFF\xE0", {{11, {0, 0}}}},
      {"a.JP2", "\xFF\xD8\xFF\xE0", {{12, {0, 0}}}},
      // JPEG 2000 by its content; ".jpf" names the JPX type.
      {"b.jp2", std::string("\0\0\0\x0CjP  \r\n\x87\n", 12), {{12, {0, 0}}}},
      {"b.jpf", std::string("\0\0\0\x0CjP  \r\n\x87\n", 12), {{13, {0, 0}}}},
      {"b.j2k", "\xFF\x4F\xFF\x51", {{12, {0, 0}}}},
      {"a.tif", std::string("II*\0", 4), {{10, {0, 0}}}},
      {"b.tif", std::string("MM\0*", 4), {{10, {0, 0}}}},
      {"a.png", "\x89PNG\r\n", {{16, {0, 0}}}},
      {"a.gif", "GIF89a", {{17, {0, 0}}}},
      {"a.bmp", "BM....", {{18, {0, 0}}}},
      {"a.PUB", compound, {{24, {0, 0}}}},
      {"a.doc", compound, {}},
      {"empty.pdf", "", {}},
      {"words.txt", "some words", {}},
  };
  ardix::testing::TemporaryDirectory folder;
  for (const RecognitionCase &recognition : cases) {
    SCOPED_TRACE(recognition.name);
    const fs::path path = folder.path() / recognition.name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before recognition opens it. Binary mode keeps the bytes exactly as listed.
    std::ofstream(path, std::ios::binary) << recognition.bytes;
    const auto candidates = DSDocumentHelper::recognizeDoc(path.string());
    // An unrecognised file still has a value, an empty list, as for words.txt; an absent value
    // means the file could not be opened. The assertion also guards the dereference below.
    ASSERT_TRUE(candidates.has_value());
    EXPECT_EQ(*candidates, recognition.expected);
  }
  EXPECT_FALSE(DSDocumentHelper::recognizeDoc((folder.path() / "missing.pdf").string()));
  // A FIFO is not opened (that would wait for a writer), nor a folder.
  const fs::path fifo = folder.path() / "pipe.pdf";
  // Must stop the test on failure: without the FIFO the next check would still pass, because a
  // missing file also gives an absent result.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(DSDocumentHelper::recognizeDoc(fifo.string()));
  EXPECT_FALSE(DSDocumentHelper::recognizeDoc(folder.path().string()));
}

// A file recognised again answers as the file now is: by its name's
// ending, when the same file is named otherwise, and by its content, when
// it was rewritten in place with the same size and modification time.
TEST(DSDocumentHelperTest, RecognisingAgainFollowsTheNameAndTheContent) {
  ardix::testing::TemporaryDirectory folder;
  const fs::path jpeg = folder.path() / "photo.jpeg";
  const fs::path stereo = folder.path() / "photo.jps";
  std::ofstream(jpeg, std::ios::binary) << "\xFF\xD8\xFF\xE0";
  // A hard link gives one file two names, so device, inode, size and times are identical and only
  // the ending can tell the two answers apart.
  fs::create_hard_link(jpeg, stereo);
  const Candidates asJPEG{{11, {0, 0}}};
  const Candidates asStereo{{14, {0, 0}}};
  const Candidates asTIFF{{10, {0, 0}}};
  // Alternating the names over two rounds makes each second answer follow one given for the same
  // file under its other name. An answer remembered for the file alone would show up here.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(DSDocumentHelper::recognizeDoc(jpeg.string()), asJPEG);
    EXPECT_EQ(DSDocumentHelper::recognizeDoc(stereo.string()), asStereo);
  }
  EXPECT_EQ(DSDocumentHelper::recognizeDoc(jpeg.string()), asJPEG);

  struct stat before = {};
  ASSERT_EQ(::stat(jpeg.c_str(), &before), 0);
  // Truncating rewrites the same inode, and the new content is four bytes long like the old, so
  // neither the inode nor the size reveals the change.
  std::ofstream(jpeg, std::ios::binary | std::ios::trunc) << std::string("II*\0", 4);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  // Puts back the access and modification times saved before the rewrite. The inode's change time
  // cannot be set this way and still moves forward.
  ASSERT_EQ(::utimensat(AT_FDCWD, jpeg.c_str(), times, 0), 0);
  EXPECT_EQ(DSDocumentHelper::recognizeDoc(jpeg.string()), asTIFF);
  // The other name reaches the rewritten bytes too, and its .jps ending does not turn TIFF content
  // into type 14.
  EXPECT_EQ(DSDocumentHelper::recognizeDoc(stereo.string()), asTIFF);
  // Removes one name only; the file lives on under the other. The path that was recognised before
  // must now give an absent result.
  fs::remove(jpeg);
  EXPECT_FALSE(DSDocumentHelper::recognizeDoc(jpeg.string()));
}

TEST(DSDocumentHelperTest, IDMLPackagesAreRecognised) {
  const auto package = ardix::testing::corpusFile("idml/simpleidml-4-pages.idml");
  ARDIX_REQUIRE_SHARED(package);
  const auto candidates = DSDocumentHelper::recognizeDoc(package.string());
  ASSERT_TRUE(candidates);
  // Only InDesign's 7.5 code is remapped; IDML keeps 7 and 80.
  const DSDocumentTypeVersion expected{kVKDocumentTypeIDML, {7, 80}};
  // Compares the whole list, so a second candidate for the package would fail the test as well.
  EXPECT_EQ(*candidates, std::vector<DSDocumentTypeVersion>{expected});
}

// The same code means different things by type. 1872 is 7 * 256 + 80, which type 3 splits into {7,
// 80} while type 2 answers {7, 5}. For type 7 the code is decimal, 170 giving {1, 7}, and a code
// of 1 gives {0, 0}. Type 8 keeps 768 whole, and type 5 splits 513 as 2 * 256 + 1.
TEST(DSDocumentHelperTest, FileVersionsByKind) {
  EXPECT_EQ(DSDocumentHelper::fileVersionForCode(2, 1872), (FileVersion{7, 5}));
  EXPECT_EQ(DSDocumentHelper::fileVersionForCode(3, 1872), (FileVersion{7, 80}));
  EXPECT_EQ(DSDocumentHelper::fileVersionForCode(7, 170), (FileVersion{1, 7}));
  EXPECT_EQ(DSDocumentHelper::fileVersionForCode(7, 1), (FileVersion{0, 0}));
  EXPECT_EQ(DSDocumentHelper::fileVersionForCode(8, 768), (FileVersion{768, 0}));
  EXPECT_EQ(DSDocumentHelper::fileVersionForCode(5, 513), (FileVersion{2, 1}));
}

TEST(DSDocumentHelperTest, ReadersByDocumentType) {
  const fs::path pdf = ardix::testing::corpusFile("pdf/pdfjs-tracemonkey.pdf");
  ARDIX_REQUIRE_SHARED(pdf);
  auto path = VKRef<VKFilePath>::adopt(new VKFilePath(pdf.string(), false, false));
  // Declared before the readers so that it is destroyed after them: the PDF reader reads from this
  // stream and does not keep it alive.
  auto stream = VKRef<VKInputStream>::adopt(path->openInputStream());
  ASSERT_TRUE(stream);
  ASSERT_TRUE(stream->loadIntoMemory());
  auto reader = VKRef<vkReader::VKDocument>::adopt(
      DSDocumentHelper::createReader(kVKDocumentTypePDF, path.get(), stream.get(), nullptr));
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->dataRec->documentType, static_cast<uint32_t>(kVKDocumentTypePDF));
  // Passes no stream, which must not prevent creation, because this reader opens its file later,
  // in openFile.
  auto indesign = VKRef<vkReader::VKDocument>::adopt(
      DSDocumentHelper::createReader(kVKDocumentTypeInDesign, path.get(), nullptr, nullptr));
  ASSERT_TRUE(indesign);
  EXPECT_EQ(indesign->dataRec->documentType, static_cast<uint32_t>(kVKDocumentTypeInDesign));
  auto jpeg = VKRef<vkReader::VKDocument>::adopt(
      DSDocumentHelper::createReader(kVKDocumentTypeJPEG, path.get(), stream.get(), nullptr));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->dataRec->documentType, static_cast<uint32_t>(kVKDocumentTypeJPEG));
  EXPECT_EQ(jpeg->dataRec->singleImage, 1);
  // Having no reader is separate from being unknown to the finishing step: types 0 and 19 get null
  // here, yet postProcessDocument answers 0 for them, while type 1 gets -8 there.
  for (uint32_t type : {0u, 1u, 19u, 99u}) {
    EXPECT_EQ(DSDocumentHelper::createReader(type, path.get(), stream.get(), nullptr), nullptr)
        << type;
  }
  // A PDF is no Affinity Publisher container: its reader does not open it.
  auto affinity = VKRef<vkReader::VKDocument>::adopt(DSDocumentHelper::createReader(
      kVKDocumentTypeAffinityPublisher, path.get(), stream.get(), nullptr));
  ASSERT_TRUE(affinity);
  EXPECT_EQ(affinity->dataRec->documentType,
            static_cast<uint32_t>(kVKDocumentTypeAffinityPublisher));
  EXPECT_EQ(affinity->openFile(stream.get()), 1);
  auto illustrator = VKRef<vkReader::VKDocument>::adopt(DSDocumentHelper::createReader(
      kVKDocumentTypeIllustrator, path.get(), stream.get(), nullptr));
  EXPECT_TRUE(illustrator);
  // Both types get a reader whose record carries the same documentType, so the record does not
  // tell which of the two was asked for. A wrong file passes openFile here and fails only in read,
  // unlike with the Affinity Publisher and Publisher readers, which refuse it on opening.
  for (uint32_t type : {8u, 9u}) {
    auto photoshop = VKRef<vkReader::VKDocument>::adopt(
        DSDocumentHelper::createReader(type, path.get(), stream.get(), nullptr));
    ASSERT_TRUE(photoshop) << type;
    EXPECT_EQ(photoshop->dataRec->documentType, static_cast<uint32_t>(kVKDocumentTypePhotoshop));
    // A PDF has no Photoshop header.
    ASSERT_EQ(photoshop->openFile(stream.get()), 0);
    EXPECT_EQ(photoshop->read(), -8);
  }
  auto publisher = VKRef<vkReader::VKDocument>::adopt(
      DSDocumentHelper::createReader(kVKDocumentTypePublisher, path.get(), stream.get(), nullptr));
  ASSERT_TRUE(publisher);
  EXPECT_EQ(publisher->dataRec->documentType, static_cast<uint32_t>(kVKDocumentTypePublisher));
  // A PDF is no compound file: the Publisher reader refuses it.
  EXPECT_EQ(publisher->openFile(stream.get()), -1);
  auto idml = VKRef<vkReader::VKDocument>::adopt(
      DSDocumentHelper::createReader(kVKDocumentTypeIDML, path.get(), stream.get(), nullptr));
  ASSERT_TRUE(idml);
  EXPECT_EQ(idml->dataRec->documentType, static_cast<uint32_t>(kVKDocumentTypeIDML));
}

TEST(DSDocumentHelperTest, QuarkXPressProjects) {
  const fs::path project = ardix::testing::corpusFile("qxp/qxp40win-linked_texts.qxd");
  ARDIX_REQUIRE_SHARED(project);
  const auto candidates = DSDocumentHelper::recognizeDoc(project.string());
  ASSERT_TRUE(candidates.has_value());
  ASSERT_FALSE(candidates->empty());
  EXPECT_EQ(candidates->front().documentType, static_cast<uint32_t>(kVKDocumentTypeQuarkXPress));
  EXPECT_EQ(candidates->front().fileVersion, (FileVersion{4, 0}));

  auto path = VKRef<VKFilePath>::adopt(new VKFilePath(project.string(), false, false));
  auto stream = VKRef<VKInputStream>::adopt(path->openInputStream());
  ASSERT_TRUE(stream);
  auto reader = VKRef<vkReader::VKDocument>::adopt(DSDocumentHelper::createReader(
      kVKDocumentTypeQuarkXPress, path.get(), stream.get(), nullptr));
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->openFile(stream.get()), 0);
  reader->prepareToRead();
  ASSERT_EQ(reader->read(), 0);
  // 1024 is 4 * 256 + 0, the same version that recognition reported above as {4, 0}.
  EXPECT_EQ(reader->fileVersion, 1024);
  const auto names = DSDocumentHelper::layoutNames(kVKDocumentTypeQuarkXPress, reader.get());
  ASSERT_TRUE(names.has_value());
  EXPECT_EQ(names->size(), 1u);
  EXPECT_EQ(DSDocumentHelper::currentLayout(kVKDocumentTypeQuarkXPress, reader.get()), 0);
  // Comes before postProcessDocument because it chooses the layout that the finishing step builds.
  DSDocumentHelper::selectLayout(kVKDocumentTypeQuarkXPress, reader.get(), 0);
  // Version-4 projects read their records; their spreads are not built yet.
  EXPECT_EQ(DSDocumentHelper::postProcessDocument(kVKDocumentTypeQuarkXPress, reader.get()), 0);
  // A null error list counts as no errors.
  EXPECT_EQ(reader->dataRec->errors != nullptr ? reader->dataRec->errors->count() : 0, 0);
  reader->releaseDocumentData();
}

TEST(DSDocumentHelperTest, VersionThreeQuarkXPressProjectsBuild) {
  for (const char *name :
       {"qxp/qxp33mac-pages.qxd", "qxp/qxp33win-colors.qxd", "qxp/qxp33win-textboxes.qxd"}) {
    SCOPED_TRACE(name);
    const fs::path project = ardix::testing::corpusFile(name);
    ARDIX_REQUIRE_SHARED(project);
    const auto candidates = DSDocumentHelper::recognizeDoc(project.string());
    ASSERT_TRUE(candidates.has_value());
    ASSERT_FALSE(candidates->empty());
    const uint32_t type = candidates->front().documentType;
    ASSERT_EQ(type, static_cast<uint32_t>(kVKDocumentTypeQuarkXPress));
    auto path = VKRef<VKFilePath>::adopt(new VKFilePath(project.string(), false, false));
    auto stream = VKRef<VKInputStream>::adopt(path->openInputStream());
    auto reader = VKRef<vkReader::VKDocument>::adopt(
        DSDocumentHelper::createReader(type, path.get(), stream.get(), nullptr));
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->openFile(stream.get()), 0);
    reader->prepareToRead();
    ASSERT_EQ(reader->read(), 0);
    EXPECT_EQ(DSDocumentHelper::postProcessDocument(type, reader.get()), 0);
    // The repeated call is deliberate: finishing a document that is already built must succeed
    // again, and the checks below then look at the state after both calls.
    EXPECT_EQ(DSDocumentHelper::postProcessDocument(type, reader.get()), 0);
    // 816 is 3 * 256 + 48, so the high byte holds the major version 3.
    EXPECT_EQ(reader->fileVersion, 816);
    EXPECT_TRUE(reader->loaded);
    EXPECT_EQ(reader->dataRec->errors == nullptr ? 0 : reader->dataRec->errors->count(), 0);
    reader->releaseDocumentData();
  }
}

// Passing a null document separates three outcomes: 0 for types whose finishing step accepts it,
// -8 for types no row reads, and -7 for QuarkXPress, whose build needs a document.
TEST(DSDocumentHelperTest, PostProcessingAndLayoutsByDocumentType) {
  // Every type a row of the reader table reads finishes by its row; a type
  // none reads is not known.
  for (uint32_t type : {0u, 2u, 3u, 5u, 7u, 10u, 18u, 19u, 20u, 24u}) {
    EXPECT_EQ(DSDocumentHelper::postProcessDocument(type, nullptr), 0) << type;
  }
  for (uint32_t type : {1u, 21u, 22u, 23u, 25u, 1000u}) {
    EXPECT_EQ(DSDocumentHelper::postProcessDocument(type, nullptr), -8) << type;
  }
  EXPECT_EQ(DSDocumentHelper::postProcessDocument(kVKDocumentTypeQuarkXPress, nullptr), -7);
  EXPECT_FALSE(DSDocumentHelper::layoutNames(kVKDocumentTypePDF, nullptr));
}

// The reader table and the document-type table agree: each type is read by
// one descriptor, has its names, and every probe answers for a type its
// descriptor reads.
TEST(DSDocumentHelperTest, TheReaderTableAgreesWithTheDocumentTypes) {
  // Collects types across all descriptors, so a type listed twice is caught both within one row
  // and between two rows.
  std::vector<uint32_t> seen;
  for (const VKReaderDescriptor *descriptor : VKReaderDescriptors()) {
    SCOPED_TRACE(descriptor->name);
    ASSERT_NE(descriptor->make, nullptr);
    EXPECT_FALSE(descriptor->probes.empty());
    for (uint32_t type : descriptor->documentTypes) {
      EXPECT_NE(VKDocumentTypeRowFor(type), nullptr) << type;
      EXPECT_EQ(std::count(seen.begin(), seen.end(), type), 0) << type;
      seen.push_back(type);
      EXPECT_EQ(VKReaderDescriptorFor(type), descriptor);
    }
    for (const VKReaderProbe &probe : descriptor->probes) {
      // A candidate's type is later used to look up the row that makes its reader, so a probe
      // answering for another row's type would hand the file to the wrong reader.
      EXPECT_EQ(VKReaderDescriptorFor(probe.documentType), descriptor) << probe.documentType;
    }
  }
  // Types without a reader here have names but no descriptor.
  for (uint32_t type : {kVKDocumentTypeEPS, kVKDocumentTypeSVG, kVKDocumentTypeWMF}) {
    EXPECT_NE(VKDocumentTypeRowFor(type), nullptr);
    EXPECT_EQ(VKReaderDescriptorFor(type), nullptr);
  }
}

// The checks of the one reading hold on every road: a FIFO is never opened,
// a file above the size limit is never loaded, a file nobody recognises
// makes no reader.
TEST(DSDocumentHelperTest, TheReadingStopsBeforeOpeningWhatItMustNot) {
  ardix::testing::TemporaryDirectory folder;
  const fs::path fifo = folder.path() / "pipe.pdf";
  // A FIFO without a writer blocks whoever opens it for reading, so a reading that opened it would
  // hang this test instead of failing it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path pdf = folder.path() / "small.pdf";
  std::ofstream(pdf) << "%PDF-1.4\n%%EOF\n";
  const fs::path words = folder.path() / "words.txt";
  std::ofstream(words) << "some words";
  for (auto road : {DSDocumentHelper::DSReaderColumn::conversion,
                    DSDocumentHelper::DSReaderColumn::documentController,
                    DSDocumentHelper::DSReaderColumn::preview}) {
    SCOPED_TRACE(static_cast<int>(road));
    DSReadRequest request;
    request.road = road;
    request.path = fifo.string();
    EXPECT_EQ(DSReadDocument(request).stage, DSReadStage::notRegularFile);
    request.path = words.string();
    EXPECT_EQ(DSReadDocument(request).stage, DSReadStage::nothingRecognised);
    request.path = (folder.path() / "missing.pdf").string();
    EXPECT_EQ(DSReadDocument(request).stage, DSReadStage::notProbed);
    request.path = "";
    EXPECT_EQ(DSReadDocument(request).stage, DSReadStage::badPath);
    request.path = pdf.string();
    // The limit is set outside the request and stays in force after the call. The PDF written
    // above is 15 bytes long, so a limit of 8 rejects it; the default is restored at once for the
    // next round and for other tests.
    DSSetReadFileSizeLimit(8);
    const DSReadResult tooLarge = DSReadDocument(request);
    DSSetReadFileSizeLimit(kDSReadDefaultFileSizeLimit);
    EXPECT_EQ(tooLarge.stage, DSReadStage::tooLarge);
    EXPECT_FALSE(tooLarge.reader);
  }
}

}  // namespace
