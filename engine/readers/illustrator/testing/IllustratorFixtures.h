/*
 * Builds small Illustrator PDFs in memory and opens a reader on them. IllustratorPDF turns blocks
 * and options into the bytes of a file, and ReadFile wraps such bytes in a stream and creates the
 * reader from it. A test then calls read and looks at the result through body, nativeContentRead
 * or the reader itself. CancellingPortal is a progress portal that ends a read after a chosen
 * number of steps.
 */
#pragma once

// Illustrator files for the tests: a one-page PDF whose piece dictionary
// holds the given private-data blocks, and a reader over such a file.

#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/model/VKProgressPortal.h"
#include "engine/pdf/file/document/VKPDFPrivateData.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/readers/illustrator/IllustratorReader.h"

namespace ardix::testing {

struct Block {
  std::string key;              // "/AIPrivateData1"
  std::string data;             // the stream's bytes
  // Starts with a space, because it is appended directly to the digits of /Length.
  std::string dictionaryExtra;  // e.g. " /Filter /FlateDecode"
};

struct FixtureOptions {
  bool pieceInfo = true;
  // Moves /PieceInfo from the catalog to the page; without pieceInfo it has no effect.
  bool onPage = false;
  bool metaData = true;
};

// The page's content and resources in place of the text line, and further
// objects (numbered from 50 by the caller).
struct PageContent {
  // Empty content or resources each fall back to their default on their own, so content that uses
  // /F1 with custom resources needs that font defined there.
  std::string content;
  std::string resources;
  // Blocks are numbered from 8, so up to 42 of them (8 to 49) stay clear of objects that start at
  // 50.
  std::vector<std::pair<int, std::string>> objects;
};

// A one-page PDF with "Hello Illustrator" on its page and the blocks in an
// Illustrator piece dictionary of the catalog or the page.
inline std::string IllustratorPDF(const std::vector<Block> &blocks, FixtureOptions options = {},
                                  const PageContent &page = {}) {
  PDFBuilder builder;
  // Without pieceInfo only the reference is left out; objects 5 to 7 and the blocks are still
  // written, but nothing leads to them from the catalog or the page.
  const std::string piece = options.pieceInfo ? " /PieceInfo << /Illustrator 5 0 R >>" : "";
  builder.addObject(
      1, "<< /Type /Catalog /Pages 2 0 R" + (options.onPage ? std::string() : piece) + " >>");
  builder.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.addObject(
      3,
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R"
      " /Resources " +
          (page.resources.empty()
               ? std::string(
                     "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>")
               : page.resources) +
          (options.onPage ? piece : std::string()) + " >>");
  const std::string content = page.content.empty()
                                  ? std::string("BT /F1 12 Tf 72 200 Td (Hello Illustrator) Tj ET")
                                  : page.content;
  // /Length counts the content alone, not the line end added before endstream: "abc" gives 3.
  builder.addObject(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                           "\nendstream");
  builder.addObject(5, "<< /LastModified (D:20200101) /Private 6 0 R >>");
  // /NumBlock is the size of the vector whatever the keys say, so a test can pass keys that skip
  // or repeat a number.
  std::string privateDictionary =
      "<< /NumBlock " + std::to_string(blocks.size()) + " /CreatorVersion 24";
  if (options.metaData) privateDictionary += " /AIMetaData 7 0 R";
  int number = 8;
  for (const Block &block : blocks)
    privateDictionary += " " + block.key + " " + std::to_string(number++) + " 0 R";
  builder.addObject(6, privateDictionary + " >>");
  const std::string meta = "%!PS-Adobe-3.0\n%%Creator: (Meta)\n";
  builder.addObject(
      7, "<< /Length " + std::to_string(meta.size()) + " >>\nstream\n" + meta + "\nendstream");
  // Restarts at the same number as the loop that wrote the references; both walk the blocks in the
  // same order, so the second block is object 9 in both.
  number = 8;
  for (const Block &block : blocks) {
    // The data is written as given, so a block with a filter in dictionaryExtra must already be
    // encoded; /Length is its encoded size.
    builder.addObject(number++, "<< /Length " + std::to_string(block.data.size()) +
                                    block.dictionaryExtra + " >>\nstream\n" + block.data +
                                    "\nendstream");
  }
  for (const auto &[objectNumber, text] : page.objects) builder.addObject(objectNumber, text);
  builder.endRevision();
  return builder.text();
}

// Stops the read once the document has counted a number of steps.
class CancellingPortal : public VKProgressPortal {
 public:
  explicit CancellingPortal(int64_t steps) : steps_(steps) {}
  void announceSteps(int64_t, int64_t) override {}
  // With 3 steps the calls return false, false, true, and later calls stay true. A count of 0 or
  // less gives true on the first call.
  bool stepDone() override { return --steps_ <= 0; }
  bool cancelRequested() override { return false; }
  void receiveData(void *) override {}

 private:
  int64_t steps_;
};

// Holds the stream, path and reader of one test file and releases them in the destructor, the
// reader before the path and stream it was created from.
struct ReadFile {
  explicit ReadFile(const std::string &bytes, const std::string &path = "art.ai",
                    bool vectorArt = false) {
    stream = new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0x4949);
    filePath = new VKFilePath(path, false, false);
    reader = vkReader::IllustratorReader::create(filePath, stream, nullptr);
    // Set here, after create and before read can run, so that the choice is in place when reading
    // starts.
    reader->privateData->vectorArtEnabled = vectorArt ? 1 : 0;
  }
  ~ReadFile() {
    reader->release();
    filePath->release();
    stream->release();
  }
  int32_t read() {
    reader->prepareToRead();
    return reader->read();
  }
  // Built from pointer and length, so zero bytes in the text are kept. An empty string stands both
  // for no body text and for an empty one.
  std::string body() const {
    const VKData *text = reader->bodyText;
    return text == nullptr
               ? std::string()
               : std::string(reinterpret_cast<const char *>(text->bytes()), text->length());
  }
  bool nativeContentRead() const {
    return (reader->context()->readingOptions & kVKPDFReadingNativeContent) != 0;
  }

  VKInputStream *stream;
  VKFilePath *filePath;
  vkReader::IllustratorReader *reader;
};

}  // namespace ardix::testing
