// Decodes every stream of the sample PDF files whose filters the chain
// decodes fully and compares the result with qpdf's decoding: once from the
// raw bytes qpdf gives, once through the document's own cross-reference
// data, stream dictionaries and stream opening.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/pdf/file/codecs/VKPDFDecoderTesting.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFOpenFile.h"
#include "engine/pdf/file/syntax/VKPDFFilterChain.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFStreamAccess.h"
#include "engine/pdf/file/syntax/VKPDFStreamObjectTesting.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"

namespace {

using ardix::testing::DecodeThroughChain;
using ardix::testing::ReadStreamObject;
using ardix::testing::TemporaryDirectory;
using nlohmann::json;

std::string ContentsOf(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The qpdf command that writes the objects of pdf to prefix.json, stream
// data in files named after prefix; decodeLevel "none" keeps the raw data.
std::string QPDFCommand(const std::filesystem::path &pdf, const std::filesystem::path &prefix,
                        const char *decodeLevel) {
  return "qpdf --json=2 --json-key=qpdf --json-stream-data=file --decode-level=" +
         std::string(decodeLevel) + " --json-stream-prefix='" + prefix.string() + "' '" +
         pdf.string() + "' '" + prefix.string() + ".json' 2>/dev/null";
}

// The objects qpdf wrote to prefix.json; null when it wrote none.
json QPDFObjects(const std::filesystem::path &prefix) {
  json document = json::parse(ContentsOf(prefix.string() + ".json"), nullptr, false);
  if (!document.is_object() || !document["qpdf"].is_array() || document["qpdf"].size() < 2) {
    return json();
  }
  return document["qpdf"][1];
}

// Fills the stream's filter kinds and parameters from a stream dictionary;
// false when the stream is not one the chain decodes fully.
bool SetUpFilters(const json &dictionary, VKPDFStream *stream) {
  if (!dictionary.contains("/Filter")) return false;
  json filters = dictionary["/Filter"];
  if (filters.is_string()) filters = json::array({filters});
  if (!filters.is_array() || filters.empty()) return false;
  for (const json &name : filters) {
    if (!name.is_string()) return false;
    int32_t kind = VKPDFFilterKindNamed(name.get<std::string>().c_str());
    if (kind != kVKPDFFilterFlate && kind != kVKPDFFilterLZW && kind != kVKPDFFilterASCII85 &&
        kind != kVKPDFFilterASCIIHex && kind != kVKPDFFilterRunLength) {
      return false;
    }
    VKPDFStreamAddFilter(stream, kind);
  }
  json parameters = dictionary.value("/DecodeParms", json());
  if (parameters.is_object()) parameters = json::array({parameters});
  if (parameters.is_array()) {
    for (const json &entry : parameters) {
      if (entry.is_null()) continue;
      // Parameters given by reference are not looked up here.
      if (!entry.is_object()) return false;
      if (entry.value("/Predictor", 1) > 1) return false;
      if (entry.contains("/EarlyChange")) stream->parameters.earlyChange = entry["/EarlyChange"];
    }
  } else if (!parameters.is_null()) {
    return false;
  }
  return true;
}

// A stream that qpdf decodes fully with the filters the chain has: its raw
// and its decoded bytes as qpdf wrote them, and the stream record set up
// from qpdf's view of its dictionary.
struct ComparableStream {
  VKPDFDecodeParameters parameters;
  std::string key;  // "obj:N G R"
  int32_t number = 0;
  int32_t generation = 0;
  std::filesystem::path rawFile;
  std::filesystem::path decodedFile;
};

// Calls compare(file, its comparable streams) for every sound sample file.
template <typename Compare>
void ForEachSampleFile(Compare compare) {
  for (const std::filesystem::path &pdf : ardix::testing::soundSamplePDFs()) {
    TemporaryDirectory folder;
    // Raw and decoded data, both at once.
    std::string commands = QPDFCommand(pdf, folder.path() / "raw", "none") + " & " +
                           QPDFCommand(pdf, folder.path() / "decoded", "specialized") + "; wait";
    if (std::system(commands.c_str()) != 0) continue;
    json rawObjects = QPDFObjects(folder.path() / "raw");
    json decodedObjects = QPDFObjects(folder.path() / "decoded");
    if (!rawObjects.is_object() || !decodedObjects.is_object()) continue;
    std::vector<ComparableStream> streams;
    for (const auto &[key, object] : rawObjects.items()) {
      if (!object.contains("stream") || !decodedObjects.contains(key)) continue;
      const json &rawStream = object["stream"];
      const json &decodedStream = decodedObjects[key].value("stream", json());
      VKPDFStream stream;
      VKPDFStreamInit(&stream);
      if (!SetUpFilters(rawStream["dict"], &stream)) continue;
      // Streams qpdf could not decode keep their filters.
      if (!decodedStream.is_object() || decodedStream["dict"].contains("/Filter")) continue;
      ComparableStream comparable;
      comparable.parameters = stream.parameters;
      comparable.key = key;
      std::sscanf(key.c_str(), "obj:%d %d R", &comparable.number, &comparable.generation);
      comparable.rawFile = rawStream.value("datafile", "");
      comparable.decodedFile = decodedStream.value("datafile", "");
      streams.push_back(comparable);
    }
    compare(pdf, streams);
  }
}

// Comparisons made, by filter kind.
class ComparisonCounts {
 public:
  void count(const VKPDFDecodeParameters &parameters) {
    for (uint8_t kind : parameters.filterKinds) {
      if (kind != kVKPDFFilterNone) ++counts_[kind];
    }
  }
  // Every decoder met real data.
  void expectEveryDecoderCompared() {
    for (int32_t kind : {kVKPDFFilterFlate, kVKPDFFilterLZW, kVKPDFFilterASCII85,
                         kVKPDFFilterASCIIHex, kVKPDFFilterRunLength}) {
      EXPECT_GT(counts_[kind], 0) << "filter kind " << kind;
    }
  }

 private:
  std::map<int32_t, int> counts_;
};

bool QPDFIsMissing() { return std::system("qpdf --version >/dev/null 2>&1") != 0; }

// Each stream is decoded twice: from qpdf's raw bytes through the chain
// alone, and through the document (cross-reference data, stream dictionary,
// stream opening).
TEST(VKPDFFilterChainCorpus, DecodesLikeQPDF) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  if (QPDFIsMissing()) GTEST_SKIP() << "qpdf is not installed";
  ComparisonCounts counts;
  ForEachSampleFile([&](const std::filesystem::path &pdf, const auto &streams) {
    std::string bytes = ContentsOf(pdf);
    VKPDFContext context;
    VKPDFContextInit(&context, nullptr, reinterpret_cast<const uint8_t *>(bytes.data()),
                     static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(VKPDFOpenFile(&context), 0) << pdf;
    for (const ComparableStream &comparable : streams) {
      std::string expected = ContentsOf(comparable.decodedFile);
      VKPDFStream stream;
      VKPDFStreamInit(&stream);
      stream.parameters = comparable.parameters;
      std::string decoded = DecodeThroughChain(&stream, ContentsOf(comparable.rawFile));
      EXPECT_TRUE(decoded == expected) << pdf << " " << comparable.key << " from raw bytes";

      VKPDFObjectRef ref;
      ref.number = comparable.number;
      ref.generation = comparable.generation;
      decoded.clear();
      bool found =
          VKPDFPushReference(&context, &ref) != 0 && ReadStreamObject(&context, ref, &decoded);
      VKPDFPopReference(&context, &ref);
      EXPECT_TRUE(found) << pdf << " " << comparable.key;
      EXPECT_TRUE(decoded == expected) << pdf << " " << comparable.key << ": " << decoded.size()
                                       << " bytes, qpdf " << expected.size();
      counts.count(comparable.parameters);
    }
    VKPDFContextRelease(&context);
  });
  counts.expectEveryDecoderCompared();
}

}  // namespace
