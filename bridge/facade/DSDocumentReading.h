#pragma once

// The one reading of a source document that the conversion, the document
// controller and the preview drive: recognise, open, read, the format's
// steps after the read, the layout choice and post-processing. The checks
// every road needs live here: the path, regular files only (a FIFO or a
// device would block), the size limit, and cancellation. Each road says
// which readers serve it and what it adds between the steps, and turns the
// stage a reading stopped at into its own status.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge/facade/DSDocumentHelper.h"
#include "bridge/facade/DSDocumentTypeVersion.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/model/VKReaderDescriptor.h"

class VKInputStream;
namespace vkReader {
class VKDocument;
}

// The largest source a reading loads into memory (bytes); a larger one stops
// at DSReadStage::tooLarge. Process-wide; a program may lower it before it
// reads.
inline constexpr int64_t kDSReadDefaultFileSizeLimit = (int64_t{1} << 32) - 1;
int64_t DSReadFileSizeLimit();
void DSSetReadFileSizeLimit(int64_t bytes);

// Where a reading stopped.
enum class DSReadStage {
  done,               // read and post-processed
  deferred,           // waits for the layout choice; DSFinishRead ends it
  badPath,            // empty, holds a NUL, or no UTF-8 form
  notRegularFile,     // a FIFO, a device or a folder
  notProbed,          // recognition could not open the file
  nothingRecognised,  // no probe matched
  notChosen,          // the road accepted no candidate
  noStream,           // the source's stream did not open
  tooLarge,           // larger than DSReadFileSizeLimit
  noReader,           // no reader serves the road for the type
  openFailed,         // the reader's openFile failed
  readFailed,         // read, or the steps after it, failed (status)
  cancelled,          // asked to stop while reading
  layoutFailed,       // the layout choice failed (status)
  postProcessFailed,  // post-processing failed (status)
};

struct DSReadRequest {
  std::string path;
  DSDocumentHelper::DSReaderColumn road = DSDocumentHelper::DSReaderColumn::conversion;
  // Who is asked for a PDF password; null asks nobody.
  std::function<bool(int32_t attempt, char *password, size_t capacity)> passwordProvider;
  // Called with the candidates recognition found (at least one).
  std::function<void(const std::vector<DSDocumentTypeVersion> &candidates)> recognised;
  // Picks the candidate to read: the first one it accepts; null takes the
  // first candidate.
  std::function<bool(const DSDocumentTypeVersion &candidate)> accept;
  // Called with the candidate chosen, before its reader is made.
  std::function<void(const DSDocumentTypeVersion &candidate)> chosen;
  // Sets up the new reader before its file opens (delegates, options).
  std::function<void(vkReader::VKDocument *reader)> prepareReader;
  // Called once the reader has its file (opened, or given when made).
  std::function<void(vkReader::VKDocument *reader, VKInputStream *stream)> opened;
  // Called after prepareToRead, right before read.
  std::function<void(vkReader::VKDocument *reader)> beforeRead;
  // Called after a good read and the format's steps after it.
  std::function<void(vkReader::VKDocument *reader)> readDone;
  // What the format's steps after the read are told.
  bool preview = false;
  bool builtInPreview = false;
  // Chooses the layout of a document with two or more: 0 reads on, a
  // negative status stops the reading; kDSReadDeferLayout stops it to be
  // finished by DSFinishRead once the choice is made. Null keeps the
  // file's current layout.
  std::function<int64_t(vkReader::VKDocument *reader, const std::vector<std::string> &names)>
      chooseLayout;
  // closeFile after a good reading (the preview keeps the file open).
  bool closeFile = true;
};

// The chooseLayout answer that defers the rest of the reading.
inline constexpr int64_t kDSReadDeferLayout = 1;

struct DSReadResult {
  DSReadStage stage = DSReadStage::done;
  // The status of the step that failed (read, layout, post-processing).
  int64_t status = 0;
  // The candidate chosen; for notChosen, the last one asked about.
  DSDocumentTypeVersion candidate;
  VKRef<vkReader::VKDocument> reader;
  VKRef<VKInputStream> stream;
  VKRef<VKFilePath> path;
  // For openFailed: words a user can act on, when the reader knows them.
  std::optional<std::string> failureText;

  bool ok() const { return stage == DSReadStage::done; }
};

DSReadResult DSReadDocument(const DSReadRequest &request);
// Ends a reading that waited for the layout choice: post-processing and,
// when asked, closeFile; result.stage becomes done or postProcessFailed.
void DSFinishRead(const DSReadRequest &request, DSReadResult &result);
