// Spread parts made while the document is still read: each is written with
// the state the package would give it, held compressed until the package
// reaches the spreads, and the spread's items go at once, so that reading a
// long document does not hold every page's items.

#include <filesystem>
#include <future>
#include <memory>
#include <set>
#include <string>

#include "engine/export/VKExtractDocumentImages.h"
#include "engine/export/VKImageFileSession.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/zip/VKZipOutputStream.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/graphics/IDMLSwatchWriter.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKWrittenSpreads.h"

bool IDMLWriter::writeSpreadAhead(VKSpread *spread) {
  if (spreadsAheadStopped || !context.releaseWrittenSpreads || !context.outputFolder ||
      context.output.isOpen() || spread == nullptr) {
    return false;
  }
  // A spread without a part has nothing to make.
  if (!IDMLSpreadWriter::spreadHasPart(spread)) return true;
  // Graphic.xml would rename colours the part may name.
  if (context.swatches->renamesProcessColors()) {
    spreadsAheadStopped = true;
    return false;
  }
  if (!spreadsAheadBegun) {
    if (!context.outputFolder->exists()) {
      context.outputFolder->createDirectory();
      if (!context.outputFolder->exists()) {
        spreadsAheadStopped = true;
        return false;
      }
      madeOutputFolderAhead = true;
    }
    VKResetExtractedImageCounter();
    context.writtenSelves.clear();
    context.duplicateSelf.clear();
    context.imageFiles =
        std::make_unique<VKImageFileSession>(VKImageFileSession::defaultThreadCount());
    spreadsAheadBegun = true;
  }
  // The colour references the package gives the colours made so far: a
  // colour made later does not change those of the earlier ones.
  const int64_t swatchCount =
      documentData != nullptr && documentData->swatches ? documentData->swatches->count() : 0;
  if (swatchCount != aheadSwatchCount) {
    context.swatches->prepareColorReferenceNames();
    aheadSwatchCount = swatchCount;
  }

  const std::string name =
      std::string("Spreads/") + context.spreads->partFileName("Spread", spread->record.Self);
  VKRef<VKZipHeldEntryStream> stream = VKRef<VKZipHeldEntryStream>::adopt(
      new VKZipHeldEntryStream(name.c_str(), kVKZipMethodDeflated));
  output.open(VKRef<VKOutputStream>::retain(stream.get()));
  context.writingAhead = true;
  int32_t status = context.spreads->writeSpread(spread);
  context.writingAhead = false;
  if (status == 0) status = flush();
  output.release();

  int keeping = 0;
  IDMLWriterContext::HeldSpreadPart part;
  part.entry = VKRef<VKZipEntry>::adopt(stream->finish(&keeping));
  if (status == 0 && keeping == 0 && part.entry) {
    if (!context.heldPartCompression) {
      context.heldPartCompression = VKRef<VKZipArchive>::adopt(new VKZipArchive());
      context.heldPartCompression->setCompressionThreads(VKZipArchive::defaultCompressionThreads());
    }
    part.compressed = context.heldPartCompression->compressHeldEntry(part.entry.get());
  } else {
    // A part that failed fails the package in its turn, as writing it there
    // would have; nothing after it is made ahead.
    std::promise<int> failed;
    failed.set_value(status != 0 ? status : keeping != 0 ? keeping : kIDMLStatusNoOutput);
    part.compressed = failed.get_future();
    spreadsAheadStopped = true;
  }
  context.heldSpreadParts[spread] = std::move(part);
  // The lists of items by kind would keep the items: the package drops them
  // before its parts anyway.
  VKReleaseItemKindLists(documentData);
  VKReleaseWrittenSpreadItems(spread);
  return !spreadsAheadStopped;
}

void IDMLWriter::restoreAheadSelves() {
  // The package has reached its spreads: the files of their pictures are
  // written as it writes them.
  context.filesExtractedAhead.clear();
  madeOutputFolderAhead = false;
  for (auto &self : aheadSelves) {
    // A Self a part before the spreads wrote as well: the package would
    // have given the spread's element another one.
    if (!context.writtenSelves.insert(self).second && context.duplicateSelf.empty()) {
      context.duplicateSelf = self;
    }
  }
  aheadSelves.clear();
}

void IDMLWriter::dropHeldSpreadParts() {
  // The workers may still be compressing an entry: it stays until they are
  // done.
  for (auto &[spread, part] : context.heldSpreadParts) {
    if (part.compressed.valid()) part.compressed.wait();
  }
  context.heldSpreadParts.clear();
  context.heldPartCompression = VKRef<VKZipArchive>();
}

void IDMLWriter::discardSpreadsAhead() {
  dropHeldSpreadParts();
  context.imageFiles.reset();
  std::set<std::filesystem::path> folders;
  for (const std::string &file : context.filesExtractedAhead) {
    VKRef<VKFilePath> path = VKRef<VKFilePath>::adopt(new VKFilePath(file, false, false));
    path->removeFile();
    folders.insert(std::filesystem::path(file).parent_path());
  }
  context.filesExtractedAhead.clear();
  // The folders the extraction made for them, when nothing else is there.
  std::error_code error;
  for (const std::filesystem::path &folder : folders) {
    if (std::filesystem::is_empty(folder, error)) std::filesystem::remove(folder, error);
  }
  if (madeOutputFolderAhead && context.outputFolder && context.outputFolder->UTF8String()) {
    const std::filesystem::path folder = context.outputFolder->UTF8String();
    if (std::filesystem::is_empty(folder, error)) std::filesystem::remove(folder, error);
  }
  madeOutputFolderAhead = false;
  spreadsAheadStopped = true;
}
