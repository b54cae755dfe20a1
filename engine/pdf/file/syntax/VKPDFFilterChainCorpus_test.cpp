// Decodes every stream of the sample PDF files whose filters the chain
// decodes fully and compares the result with qpdf's decoding of the same raw
// bytes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <nlohmann/json.hpp>

#include "engine/pdf/file/syntax/VKPDFDecoderTesting.h"
#include "engine/pdf/file/syntax/VKPDFFilterChain.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"

namespace {

using ardix::testing::ChunkedSource;
using ardix::testing::TemporaryDirectory;
using nlohmann::json;

std::string ContentsOf(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The sample PDF files that are neither encrypted nor damaged on purpose.
std::vector<std::string> SoundSamplePDFs() {
  std::vector<std::string> paths;
  std::ifstream manifest(ardix::testing::corpusFile("MANIFEST.tsv"));
  std::string line;
  while (std::getline(manifest, line)) {
    if (line.rfind("pdf/", 0) != 0) continue;
    if (line.find("ENCRYPTED") != std::string::npos ||
        line.find("MALFORMED") != std::string::npos || line.find("FUZZED") != std::string::npos) {
      continue;
    }
    paths.push_back(line.substr(0, line.find('\t')));
  }
  return paths;
}

// The objects of a file as qpdf writes them, stream data in files named
// after prefix; decodeLevel "none" keeps the raw data.
json QPDFObjects(const std::filesystem::path &pdf, const std::filesystem::path &prefix,
                 const char *decodeLevel) {
  std::filesystem::path output = prefix.string() + ".json";
  std::string command = "qpdf --json=2 --json-key=qpdf --json-stream-data=file --decode-level=" +
                        std::string(decodeLevel) + " --json-stream-prefix='" + prefix.string() +
                        "' '" + pdf.string() + "' '" + output.string() + "' 2>/dev/null";
  int status = std::system(command.c_str());
  // Exit status 3 reports warnings only.
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3)) return json();
  json document = json::parse(ContentsOf(output), nullptr, false);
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

std::string DecodeThroughChain(VKPDFStream *stream, const std::string &raw) {
  uint8_t window[kVKPDFBlockSize + 2];
  int64_t windowPosition = kVKPDFBlockSize;
  VKPDFOpenFilterChain(stream, std::make_unique<ChunkedSource>(raw, kVKPDFBlockSize), window,
                       kVKPDFBlockSize, &windowPosition, static_cast<int64_t>(raw.size()));
  std::string decoded;
  while (VKPDFReadFilteredBlock(stream) == 0) {
    decoded.append(reinterpret_cast<const char *>(window + windowPosition),
                   static_cast<size_t>(kVKPDFBlockSize - windowPosition));
  }
  VKPDFFreeFilterChain(stream);
  return decoded;
}

TEST(VKPDFFilterChainCorpus, DecodesLikeQPDF) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  if (std::system("qpdf --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf is not installed";
  std::map<int32_t, int> comparedByKind;
  for (const std::string &relativePath : SoundSamplePDFs()) {
    std::filesystem::path pdf = ardix::testing::corpusFile(relativePath);
    TemporaryDirectory folder;
    json rawObjects = QPDFObjects(pdf, folder.path() / "raw", "none");
    json decodedObjects = QPDFObjects(pdf, folder.path() / "decoded", "specialized");
    if (!rawObjects.is_object() || !decodedObjects.is_object()) continue;
    for (const auto &[key, object] : rawObjects.items()) {
      if (!object.contains("stream") || !decodedObjects.contains(key)) continue;
      const json &rawStream = object["stream"];
      const json &decodedStream = decodedObjects[key].value("stream", json());
      VKPDFStream stream;
      VKPDFStreamInit(&stream);
      if (!SetUpFilters(rawStream["dict"], &stream)) continue;
      // Streams qpdf could not decode keep their filters.
      if (!decodedStream.is_object() || decodedStream["dict"].contains("/Filter")) continue;
      std::string raw = ContentsOf(rawStream.value("datafile", ""));
      std::string expected = ContentsOf(decodedStream.value("datafile", ""));
      std::string decoded = DecodeThroughChain(&stream, raw);
      EXPECT_TRUE(decoded == expected) << relativePath << " " << key << ": " << decoded.size()
                                       << " bytes decoded, qpdf " << expected.size();
      for (uint8_t kind : stream.parameters.filterKinds) {
        if (kind != kVKPDFFilterNone) ++comparedByKind[kind];
      }
    }
  }
  // Every decoder met real data.
  for (int32_t kind : {kVKPDFFilterFlate, kVKPDFFilterLZW, kVKPDFFilterASCII85,
                       kVKPDFFilterASCIIHex, kVKPDFFilterRunLength}) {
    EXPECT_GT(comparedByKind[kind], 0) << "filter kind " << kind;
  }
}

}  // namespace
