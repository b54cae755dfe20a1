#pragma once

// Small PDF files made in tests, and reading them through a context or a
// document. Used by the tests only.

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFOpenFile.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"

namespace ardix::testing {

// Builds a file with a classic cross-reference table; updates append a new
// section whose trailer has /Prev.
class PDFBuilder {
 public:
  PDFBuilder() { text_ = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"; }

  void addObject(int number, const std::string &body, int generation = 0) {
    pending_[number] = {static_cast<long>(text_.size()), generation};
    text_ +=
        std::to_string(number) + " " + std::to_string(generation) + " obj\n" + body + "\nendobj\n";
  }

  // Ends the current revision with its table and trailer; extraTrailer is
  // added inside the trailer dictionary.
  void endRevision(const std::string &extraTrailer = "") {
    const long xref = static_cast<long>(text_.size());
    text_ += "xref\n";
    if (previousXRef_ < 0) {
      text_ += "0 1\n0000000000 65535 f \n";
    }
    for (const auto &[number, entry] : pending_) {
      char line[64];
      snprintf(line, sizeof line, "%d 1\n%010ld %05d n \n", number, entry.first, entry.second);
      text_ += line;
      size_ = std::max(size_, number + 1);
    }
    text_ += "trailer\n<< /Size " + std::to_string(size_) + " /Root 1 0 R";
    if (previousXRef_ >= 0) text_ += " /Prev " + std::to_string(previousXRef_);
    text_ += extraTrailer + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    pending_.clear();
    previousXRef_ = xref;
  }

  long lastXRef() const { return previousXRef_; }
  const std::string &text() const { return text_; }

 private:
  std::string text_;
  std::map<int, std::pair<long, int>> pending_;
  long previousXRef_ = -1;
  int size_ = 1;
};

// Replaces the number after the last "startxref" with value.
inline std::string withStartXRef(std::string text, long value) {
  const size_t keyword = text.rfind("startxref\n");
  const size_t start = keyword + 10;
  const size_t end = text.find('\n', start);
  return text.replace(start, end - start, std::to_string(value));
}

// Visits every object the cross-reference data and the recovery scan know
// (at most limit of them) and reads its value; the lexer must come back
// from each visit with an empty reference stack.
inline void readEveryObject(VKPDFContext *context, size_t limit) {
  std::vector<std::pair<int32_t, int32_t>> objects;
  for (const VKPDFXRefSection &section : context->xrefSections) {
    for (int32_t index = 0; index < section.count; ++index) {
      objects.emplace_back(section.firstObject + index, section.entries[index].generation);
    }
  }
  for (const VKPDFXRefStreamSection &section : context->xrefStreams) {
    for (const auto &[number, row] : section.objects) {
      objects.emplace_back(number,
                           row.type == kVKPDFXRefRowInFile ? static_cast<int32_t>(row.field3) : 0);
    }
  }
  if (objects.size() > limit) objects.resize(limit);
  for (const auto &[number, generation] : objects) {
    VKPDFObjectRef ref;
    ref.number = number;
    ref.generation = generation;
    if (VKPDFPushReference(context, &ref)) {
      VKPDFSkipObjectValue(context);
      VKPDFNextToken(context);
      VKPDFReadValueToken(context);
      VKPDFReadTextString(context, 0, 0);
    }
    VKPDFPopReference(context, &ref);
    context->errorCode = 0;
  }
}

// The string value of an object read through the lookup (units kept as
// bytes); "" when the object is not found.
inline std::string objectString(VKPDFContext *context, int32_t number) {
  VKPDFObjectRef ref;
  ref.number = number;
  std::string text;
  if (VKPDFPushReference(context, &ref)) {
    VKPDFReadTextString(context, 0, 0);
    for (uint32_t index = 0; index < context->token.count; ++index) {
      text.push_back(static_cast<char>(context->token.units[index]));
    }
  }
  VKPDFPopReference(context, &ref);
  return text;
}

// A context over bytes held by the caller, opened, with the content and
// reconstruction states attached so that any layer's readers can run on it.
struct OpenedContext {
  explicit OpenedContext(const std::string &bytes) : bytes(bytes) {
    VKPDFContextInit(&context, nullptr, reinterpret_cast<const uint8_t *>(this->bytes.data()),
                     static_cast<int64_t>(this->bytes.size()));
    status = VKPDFOpenFile(&context);
  }
  ~OpenedContext() { VKPDFContextRelease(&context); }

  std::string bytes;
  VKPDFReconstructionContext context;
  int32_t status = 0;
};

// A document over bytes in memory.
struct OpenedDocument {
  explicit OpenedDocument(const std::string &bytes) {
    stream = new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0x4949);
    document = new vkReader::VKPDFDocument(nullptr, stream, nullptr);
  }
  ~OpenedDocument() {
    document->release();
    stream->release();
  }
  // The errors the document's list holds, as (level, id) pairs.
  std::vector<std::pair<int32_t, int32_t>> errors() const {
    std::vector<std::pair<int32_t, int32_t>> result;
    VKArray *list = document->dataRec->errors;
    for (int64_t index = 0; list && index < list->count(); ++index) {
      auto *error = static_cast<vkReader::VKDocumentError *>(list->objectAtIndex(index));
      result.emplace_back(error->level, error->errorID);
    }
    return result;
  }

  VKInputStream *stream;
  vkReader::VKPDFDocument *document;
};

}  // namespace ardix::testing
