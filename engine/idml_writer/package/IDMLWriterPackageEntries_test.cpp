/*
 * The tests drive single part writers of IDMLWriter, without its whole write call, and compare the
 * exact bytes that come out. The fixture connects a writer to an archive and a package stream; its
 * parts are read back with byte offsets and with unzip, so the ZIP code is not checked against
 * itself. The metadata tests use a captured stream and follow the XMP packet's begin marker and
 * id, which the writer keeps from one packet and repeats around a stored one. The rest cover loose
 * files without an archive and the numbering of pages over spreads.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKOutputStream.h"
#include "engine/foundation/zip/VKZipArchive.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ToolOutput.h"

namespace {

using ardix::testing::EmptyDocument;
using ardix::testing::parseXML;
using ardix::testing::TemporaryDirectory;
using ardix::testing::WriterWithStream;

constexpr const char *kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// What a package without a usable XMP packet holds in META-INF/metadata.xml.
const std::string kEmptyMetadata =
    std::string(kDeclaration) +
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>\n";
constexpr const char *kMediaType = "application/vnd.adobe.indesign-idml-package";

std::string readFile(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  // The empty braces make an end-of-stream iterator, so the whole file is read. A file that cannot
  // be opened gives an empty string, not an error.
  return std::string(std::istreambuf_iterator<char>(file), {});
}

uint16_t readUInt16(const std::string &bytes, size_t offset) {
  // ZIP numbers have their low byte first: 2B 00 reads as 43. The casts to uint8_t keep a byte of
  // 0x80 or more from being sign-extended into the upper bits, and the shift binds before the OR.
  // The caller makes sure that offset + 1 is inside the string.
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) |
                               static_cast<uint8_t>(bytes[offset + 1]) << 8);
}

uint32_t readUInt32(const std::string &bytes, size_t offset) {
  // The upper half is widened before the shift, so that its top bit does not land in the sign bit
  // of an int.
  return readUInt16(bytes, offset) | static_cast<uint32_t>(readUInt16(bytes, offset + 2)) << 16;
}

// The bytes of one entry of a package, read by an independent tool.
std::string unzipEntry(const std::string &package, const char *entry) {
  // unzip -p sends the entry's bytes alone to standard output. The quotes keep a path with spaces
  // in one piece, so the path must not hold a single quote itself.
  return ardix::testing::toolOutput("unzip -p '" + package + "' '" + entry + "'");
}

// Members are destroyed in reverse order: the writer goes first, while the document it was made
// with and the temporary folder still exist.
class PackageEntriesTest : public ::testing::Test {
 protected:
  // The tests call the part writers directly, so the output folder, archive and stream are set
  // here by hand. A failed ASSERT in SetUp makes gtest skip the test body, so no test runs without
  // a stream.
  void SetUp() override {
    packagePath = folder.path().string() + "/Test.idml";
    VKRef<VKFilePath> path =
        VKRef<VKFilePath>::adopt(new VKFilePath(packagePath.c_str(), false, false));
    writer->context.outputFolder =
        VKRef<VKFilePath>::adopt(new VKFilePath(folder.path().string().c_str(), true, false));
    writer->archive = VKRef<VKZipArchive>::adopt(new VKZipArchive());
    writer->packageStream = VKRef<VKOutputStream>::adopt(path->openOutputStream());
    ASSERT_TRUE(writer->packageStream);
    // The archive is given a bare pointer; the reference in packageStream keeps the stream alive
    // until the package is closed.
    writer->archive->setOutputStream(writer->packageStream.get());
  }

  // Must come before the package is read back: a ZIP ends with its central directory, which unzip
  // needs to find the entries.
  int closePackage() { return writer->archive->close(); }

  TemporaryDirectory folder;
  std::string packagePath;
  VKRef<vkReader::VKDocument> document = VKRef<vkReader::VKDocument>::adopt(new EmptyDocument());
  VKRef<IDMLWriter> writer = VKRef<IDMLWriter>::adopt(new IDMLWriter(document.get(), 0, nullptr));
};

TEST_F(PackageEntriesTest, MimetypeIsTheFirstStoredEntry) {
  ASSERT_EQ(writer->writeMimetype(), 0);
  ASSERT_EQ(writer->writeMetaInf(), 0);
  ASSERT_EQ(writer->writeResources(), 0);
  ASSERT_EQ(writer->writeTags(), 0);
  // The parts share one output, so each has to leave it closed for the next.
  EXPECT_FALSE(writer->output.isOpen());
  ASSERT_EQ(closePackage(), 0);

  std::string package = readFile(packagePath);
  // A local file header has 30 fixed bytes, followed by the 8 letters of the name and the 43 bytes
  // of the media type. Stopping here on a shorter file keeps the reads at fixed offsets below
  // inside the string.
  ASSERT_GT(package.size(), 30u + 8u + 43u);
  EXPECT_EQ(readUInt32(package, 0), 0x04034b50u);
  EXPECT_EQ(readUInt16(package, 8), 0);  // stored
  // Offsets 18 and 22 hold the compressed and the plain size. They are equal because the entry is
  // stored, and they stand in the header itself, not in a descriptor after the data.
  EXPECT_EQ(readUInt32(package, 18), 43u);
  EXPECT_EQ(readUInt32(package, 22), 43u);
  ASSERT_EQ(readUInt16(package, 26), 8);
  EXPECT_EQ(package.substr(30, 8), "mimetype");
  // The data begins after the name and an extra field, whose length is at offset 28; without an
  // extra field that is byte 38.
  size_t data = 30 + 8 + readUInt16(package, 28);
  EXPECT_EQ(package.substr(data, 43), kMediaType);

  EXPECT_EQ(unzipEntry(packagePath, "mimetype"), kMediaType);
  const std::string metadata = unzipEntry(packagePath, "META-INF/metadata.xml");
  EXPECT_EQ(metadata, kEmptyMetadata);
  xmlDocPtr metadataDocument = parseXML(metadata);
  EXPECT_NE(metadataDocument, nullptr);
  // xmlFreeDoc accepts null, so a failed parse is reported above and the test can go on.
  xmlFreeDoc(metadataDocument);
  std::string tags = unzipEntry(packagePath, "XML/Tags.xml");
  EXPECT_NE(tags.find("<XMLTag Self=\"XMLTag/Root\" Name=\"Root\">"), std::string::npos);
  EXPECT_NE(tags.find("<TagColor type=\"enumeration\">LightBlue</TagColor>"), std::string::npos);
  EXPECT_EQ(tags.back(), '>');
  xmlDocPtr document = parseXML(tags);
  EXPECT_NE(document, nullptr);
  xmlFreeDoc(document);
  const std::string styles = unzipEntry(packagePath, "Resources/Styles.xml");
  // The closing tag has 15 characters, so finding it 15 before the end shows that nothing follows
  // it, not even a line feed.
  EXPECT_EQ(styles.rfind("</idPkg:Styles>"), styles.size() - 15);
}

// The fixture's archive and stream are still in place here, so the missing folder alone is enough
// for the refusal.
TEST_F(PackageEntriesTest, WithoutOutputFolderNothingIsWritten) {
  writer->context.outputFolder = VKRef<VKFilePath>();
  EXPECT_EQ(writer->writeMimetype(), kIDMLStatusNoOutput);
  EXPECT_EQ(writer->writeMetaInf(), kIDMLStatusNoOutput);
}

// With an output folder but no archive, each part becomes a file of its own under that folder. The
// test does not make the XML subfolder; writing the tags has to. The files are read at once, with
// no closing call in between.
TEST(IDMLWriterPackageEntries, LooseFilesWithoutArchive) {
  TemporaryDirectory folder;
  VKRef<vkReader::VKDocument> document = VKRef<vkReader::VKDocument>::adopt(new EmptyDocument());
  VKRef<IDMLWriter> writer = VKRef<IDMLWriter>::adopt(new IDMLWriter(document.get(), 0, nullptr));
  writer->context.outputFolder =
      VKRef<VKFilePath>::adopt(new VKFilePath(folder.path().string().c_str(), true, false));
  EXPECT_EQ(writer->writeMimetype(), 0);
  EXPECT_EQ(writer->writeTags(), 0);
  EXPECT_EQ(readFile(folder.path().string() + "/mimetype"), kMediaType);
  EXPECT_EQ(readFile(folder.path().string() + "/XML/Tags.xml").substr(0, 20),
            std::string(kDeclaration).substr(0, 20));
}

// Checks for exactly one recorded error, so a repeated report fails as well. An ASSERT in here
// leaves this helper, not the test that called it.
void expectCorruptMetadataError(const VKDocumentDataRec *record) {
  ASSERT_NE(record->errors, nullptr);
  ASSERT_EQ(record->errors->count(), 1);
  auto *error = static_cast<vkReader::VKDocumentError *>(record->errors->objectAtIndex(0));
  EXPECT_EQ(error->errorID, 18);
  EXPECT_EQ(error->level, vkReader::kVKDocumentErrorWarn);
}

VKRef<VKData> makePacket(const std::string &text) {
  // The length is passed on, so packets with zero bytes in them arrive whole.
  return VKRef<VKData>::adopt(new VKData(text.data(), static_cast<int64_t>(text.size())));
}

const std::string kPacketStart =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
// The root element is left open; each test adds the end tag and whatever follows it.
const std::string kPacketBody = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF/>";
// Forty spaces are more than the 32 bytes at the end of a packet that are not searched, so an end
// tag before them is found.
const std::string kFiller(40, ' ');

TEST(IDMLWriterMetadata, PacketEndsWithAReadOnlyEnd) {
  WriterWithStream fixture;
  std::string packet =
      kPacketStart + kPacketBody + "</x:xmpmeta>\n" + kFiller + "\n<?xpacket end=\"w\"?>";
  VKRef<VKData> data = makePacket(packet);
  // A value left from earlier, to show that the packet's own marker replaces it.
  fixture.writer->xmpMarker = 0x11;
  EXPECT_EQ(fixture.writer->writeMetadataContent(data.get()), 0);
  // What follows the line feed after the end tag, here the filler and the writable end, is
  // dropped, and a read-only end takes its place.
  EXPECT_EQ(fixture.output(),
            kDeclaration + kPacketStart + kPacketBody + "</x:xmpmeta>\n<?xpacket end=\"r\"?>");
  // The marker's bytes are gathered with the first one highest: EF, BB, BF become 0xEFBBBF.
  EXPECT_EQ(fixture.writer->xmpMarker, 0xEFBBBFu);
  EXPECT_STREQ(fixture.writer->xmpPacketID, "W5M0MpCehiHzreSzNTczkc9d");
  // The document's own packet is left as it was.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(data->bytes()), data->length()), packet);
}

TEST(IDMLWriterMetadata, PacketsThatAreNotWritten) {
  {
    // The end tag within the last 32 bytes is not looked at.
    WriterWithStream fixture;
    // The end tag takes 12 bytes, the line feed 1 and the spaces 10, so the tag starts 23 bytes
    // before the end and is missed.
    VKRef<VKData> data =
        makePacket(kPacketStart + kPacketBody + "</x:xmpmeta>\n" + std::string(10, ' '));
    fixture.writer->writeMetadataContent(data.get());
    EXPECT_EQ(fixture.output(), kEmptyMetadata);
  }
  {
    WriterWithStream fixture;
    fixture.writer->writeMetadataContent(nullptr);
    EXPECT_EQ(fixture.output(), kEmptyMetadata);
  }
  {
    WriterWithStream fixture;
    VKRef<VKData> empty = VKRef<VKData>::adopt(new VKData(1, 0, 0, 16, true));
    fixture.writer->writeMetadataContent(empty.get());
    EXPECT_EQ(fixture.output(), kEmptyMetadata);
    // This packet also leaves a warning in the document, besides giving the empty metadata.
    expectCorruptMetadataError(fixture.record());
  }
}

TEST(IDMLWriterMetadata, PacketIdIsKeptToThirtyOneCharacters) {
  WriterWithStream fixture;
  std::string id(40, 'i');
  // Single quotes around the attributes are read like double ones. The marker 'ab' gives 0x6162,
  // from 0x61 and 0x62.
  VKRef<VKData> data =
      makePacket("<?xpacket begin='ab' id='" + id + "'?>" + kPacketBody + "</x:xmpmeta>" + kFiller);
  fixture.writer->writeMetadataContent(data.get());
  EXPECT_EQ(fixture.writer->xmpPacketID, std::string(31, 'i'));
  EXPECT_EQ(fixture.writer->xmpMarker, 0x6162u);
  // No line feed after the end tag: the packet text goes out as it stands.
  EXPECT_EQ(fixture.output(),
            kDeclaration +
                std::string(reinterpret_cast<const char *>(data->bytes()), data->length() - 1));
}

TEST(IDMLWriterMetadata, StoredPacketRepeatsMarkerAndId) {
  WriterWithStream fixture;
  VKRef<VKData> packet = makePacket(kPacketStart + kPacketBody + "</x:xmpmeta>\n" + kFiller + "\n");
  fixture.writer->writeMetadataContent(packet.get());
  // Text still held by the writer goes out before the capture is cleared; otherwise it could turn
  // up in front of the preference compared below.
  fixture.writer->flush();
  fixture.stream->captured.clear();

  std::string body = "<x:xmpmeta>A ]]> B</x:xmpmeta>\n";
  // The first 10 bytes of a stored packet are not part of its text and do not appear in the
  // output.
  VKRef<VKData> stored = makePacket(std::string(10, '\0') + body);
  fixture.writer->depth = 1;
  fixture.writer->writeMetadataPacketPreference(stored.get());
  const std::string &text = fixture.output();
  // The begin line repeats the marker and id kept from the packet written before. A CDATA section
  // ends at the first ]]>, so the one in the text is split: the section closes after its two
  // brackets and a new one opens before the >. The tabs count up from the depth of 1 set above.
  EXPECT_EQ(text,
            "\t<MetadataPacketPreference>\n"
            "\t\t<Properties>\n"
            "\t\t\t<Contents><![CDATA[<?xpacket begin=\"\xEF\xBB\xBF\" "
            "id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
            "<x:xmpmeta>A ]]]]><![CDATA[> B</x:xmpmeta>\n"
            "<?xpacket end=\"r\"?>]]></Contents>\n"
            "\t\t</Properties>\n"
            "\t</MetadataPacketPreference>\n");
  // The elements opened for the preference are all closed again, so the next one would be indented
  // correctly.
  EXPECT_EQ(fixture.writer->depth, 1);
  xmlDocPtr document = parseXML(text);
  ASSERT_NE(document, nullptr);
  xmlChar *content = xmlNodeGetContent(xmlDocGetRootElement(document));
  // A parser joins the two CDATA sections, which gives the original text back.
  EXPECT_NE(std::string(reinterpret_cast<const char *>(content)).find("A ]]> B"),
            std::string::npos);
  // xmlNodeGetContent returns a copy that the caller has to free, apart from the document.
  xmlFree(content);
  xmlFreeDoc(document);
}

TEST(IDMLWriterMetadata, StoredPacketsThatAreLeftOut) {
  WriterWithStream fixture;
  VKRef<VKData> shortPacket = makePacket(std::string(10, '\0'));
  // The literal is split because a hex escape takes every hex digit after it: \x01b would be the
  // one character 0x1B. XML 1.0 does not allow the character 0x01, not even in CDATA.
  VKRef<VKData> controlBytes = makePacket(std::string(10, '\0') +
                                          "a\x01"
                                          "b");
  fixture.writer->writeMetadataPacketPreference(nullptr);
  fixture.writer->writeMetadataPacketPreference(shortPacket.get());
  fixture.writer->writeMetadataPacketPreference(controlBytes.get());
  EXPECT_EQ(fixture.output(), "");
  // Exactly one of the three calls leaves a warning; the others pass in silence.
  expectCorruptMetadataError(fixture.record());
}

TEST(IDMLWriterPageNumbers, PagesCountOverAllSpreads) {
  WriterWithStream fixture;
  VKDocumentDataRec *record = fixture.record();
  // The record has no spreads yet, which gives 0 for no page.
  EXPECT_EQ(fixture.writer->spreadWriter->pageIDForNumber(1), 0);
  record->spreads = new VKBinaryDict();
  int32_t nextID = 500;
  // Spread one holds two pages, spread two an empty position and a page.
  for (int32_t spreadIndex = 0; spreadIndex < 2; ++spreadIndex) {
    auto *spread = new VKSpread();
    spread->record.pageLayer = VKRef<VKSpreadLayer>::adopt(new VKSpreadLayer());
    spread->record.pageLayer->record.items = VKRef<VKArray>::adopt(new VKArray());
    VKArray *pages = spread->record.pageLayer->record.items.get();
    for (int32_t position = 0; position < 2; ++position) {
      if (spreadIndex == 1 && position == 0) {
        // Adds a position without a page, so lookups meet a null among the items.
        pages->extendCount(1);
        continue;
      }
      auto *page = new VKPageItem(record);
      page->record.Self = nextID++;
      pages->addObject(page);
      // The list holds the page from here on, so the reference from new is given up; the spread is
      // handled the same way below.
      page->release();
    }
    record->spreads->setObjectForKey(spread, 100 + spreadIndex, 0, 0);
    spread->release();
  }
  EXPECT_EQ(fixture.writer->spreadWriter->pageIDForNumber(1), 500);
  EXPECT_EQ(fixture.writer->spreadWriter->pageIDForNumber(2), 501);
  // Numbers 1 and 2 are the first spread's pages. Number 3 falls on the empty position and gives
  // the page after it, 502, which number 4 gives as well. Number 5 is past the end and gives 0.
  EXPECT_EQ(fixture.writer->spreadWriter->pageIDForNumber(3), 502);
  EXPECT_EQ(fixture.writer->spreadWriter->pageIDForNumber(4), 502);
  EXPECT_EQ(fixture.writer->spreadWriter->pageIDForNumber(5), 0);
}

TEST(IDMLWriterMetadata, BeginMarkerText) {
  WriterWithStream fixture;
  char marker[8];
  fixture.writer->xmpMarker = 0;
  fixture.writer->xmpBeginMarker(marker);
  // A marker of 0 stands for no marker seen, and the UTF-8 byte order mark is used instead.
  EXPECT_STREQ(marker, "\xEF\xBB\xBF");
  fixture.writer->xmpMarker = 0x00410042;
  fixture.writer->xmpBeginMarker(marker);
  // The bytes from the top are 00 41 00 42. The leading zero is passed over, and the text ends at
  // the next zero, before the 42.
  EXPECT_STREQ(marker, "A");
}

}  // namespace
