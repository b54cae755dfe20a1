#pragma once

// Test helpers: an output stream that keeps what it is given in memory and
// can fail on demand, a writer on a fresh document record, and an XML check
// by an independent parser.

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/foundation/io/VKOutputStream.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/model/VKDocument.h"

namespace ardix::testing {

inline bool contains(const std::string &text, const std::string &piece) {
  return text.find(piece) != std::string::npos;
}

// The attribute names of the first start tag of the text, in order; a blank,
// "=" or ">" inside a quoted value does not count.
inline std::vector<std::string> attributeNames(const std::string &text) {
  std::vector<std::string> names;
  bool quoted = false;
  size_t nameStart = std::string::npos;
  for (size_t index = 0; index < text.size(); ++index) {
    const char c = text[index];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '>') break;
    if (c == ' ') nameStart = index + 1;
    if (c == '=' && nameStart != std::string::npos) {
      names.push_back(text.substr(nameStart, index - nameStart));
      nameStart = std::string::npos;
    }
  }
  return names;
}

// The start tag of the first element whose tag holds the marker (an
// attribute such as Self="u12"); empty when none does.
inline std::string startTag(const std::string &part, const std::string &marker) {
  const size_t at = part.find(marker);
  if (at == std::string::npos) return {};
  const size_t begin = part.rfind('<', at);
  if (begin == std::string::npos) return {};
  return part.substr(begin, part.find('>', at) - begin + 1);
}

class CapturingOutputStream : public VKOutputStream {
 public:
  int write(const void *bytes, int64_t n) override {
    ++writeCount;
    if (failingWrite == writeCount) return kFailure;
    captured.append(static_cast<const char *>(bytes), static_cast<size_t>(n));
    return 0;
  }

  static constexpr int kFailure = 1;
  std::string captured;
  int writeCount = 0;
  int failingWrite = 0;  // the number of the write that fails; 0 for none

 protected:
  ~CapturingOutputStream() override = default;
};

// An empty engine document of no format.
class EmptyDocument : public vkReader::VKDocument {
 public:
  EmptyDocument() : VKDocument(nullptr, nullptr, kVKDocumentTypePDF) {}

 protected:
  ~EmptyDocument() override = default;
};

// A writer on an empty document whose entry stream keeps its output.
struct WriterWithStream {
  explicit WriterWithStream(int32_t targetVersion = 0) {
    writer = VKRef<IDMLWriter>::adopt(new IDMLWriter(document.get(), targetVersion, nullptr));
    stream = new CapturingOutputStream();
    writer->output.open(VKRef<VKOutputStream>::adopt(stream));
  }

  VKDocumentDataRec *record() { return document->dataRec; }

  // Flushes and gives everything written so far.
  const std::string &output() {
    writer->flush();
    return stream->captured;
  }

  VKRef<vkReader::VKDocument> document = VKRef<vkReader::VKDocument>::adopt(new EmptyDocument());
  VKRef<IDMLWriter> writer;
  CapturingOutputStream *stream;  // owned by the writer
};

// The parsed document of an XML text, or null when it is not well-formed.
inline xmlDocPtr parseXML(const std::string &text) {
  return xmlReadMemory(text.data(), static_cast<int>(text.size()), "test.xml", nullptr,
                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

// The value of attribute name of the root element, as a parser reads it;
// nothing when the text is not well-formed.
inline std::optional<std::string> parsedRootAttribute(const std::string &text, const char *name) {
  xmlDocPtr document = parseXML(text);
  if (document == nullptr) return std::nullopt;
  xmlChar *value =
      xmlGetProp(xmlDocGetRootElement(document), reinterpret_cast<const xmlChar *>(name));
  std::string result = value ? reinterpret_cast<const char *>(value) : "";
  xmlFree(value);
  xmlFreeDoc(document);
  return result;
}

}  // namespace ardix::testing
