// Spread parts made while the document is still read: each is written with
// the state the package would give it, held compressed until the package
// reaches the spreads, and the spread's items go at once, so that reading a
// long document does not hold every page's items. The parts of the stories
// that stand in one of the spread's frames and name nothing made later are
// made with it, and their text, runs and frames go too.

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>

#include "engine/export/VKExtractDocumentImages.h"
#include "engine/export/VKImageFileSession.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/zip/VKZipOutputStream.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/graphics/IDMLSwatchWriter.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/idml_writer/stories/IDMLStoryWriter.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/classes/VKWrittenSpreads.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryFinishing.h"

namespace {

// What a story written ahead no longer needs: its text, runs and segment
// lists. Its Self and flags stay for the parts that name it.
void releaseStoryContent(VKDocumentDataRec *document, VKStory *story) {
  VKStoryRec &record = story->record;
  record.text = VKRef<VKData>();
  record.paragraphRuns = VKRef<VKArray>();
  record.characterRuns = VKRef<VKArray>();
  VKReturnWholeStorySegments(document, story);
  record.packedSegments = VKRef<VKData>();
}

// The parts of a spread and its stories are queued for compression without
// a wake each (the reading waits while they are made): the workers are
// woken once the spread's parts are all queued.
class CompressionWakes {
 public:
  explicit CompressionWakes(const VKRef<VKZipArchive> &compression) : compression_(compression) {}
  CompressionWakes(const CompressionWakes &) = delete;
  CompressionWakes &operator=(const CompressionWakes &) = delete;
  ~CompressionWakes() {
    if (compression_) compression_->wakeForHeldEntries();
  }

 private:
  const VKRef<VKZipArchive> &compression_;
};

}  // namespace

bool IDMLWriter::writeSpreadAhead(VKSpread *spread) {
  if (!canWriteAhead(spread)) return false;
  // A spread without a part has nothing to make.
  if (!IDMLSpreadWriter::spreadHasPart(spread)) return true;
  if (!beginWritingAhead()) return false;
  const CompressionWakes wakes(context.heldPartCompression);

  const std::string name =
      std::string("Spreads/") + spreadWriter->partFileName("Spread", spread->record.Self);
  IDMLWriterContext::HeldPart part;
  const bool held = holdPartAhead(
      name, [this, spread] { return spreadWriter->writeSpread(spread); }, &part);
  context.heldSpreadParts[spread] = std::move(part);
  if (held) {
    writeSpreadStoriesAhead(spread);
  } else {
    // A part that failed fails the package in its turn, as writing it there
    // would have; nothing after it is made ahead.
    spreadsAheadStopped = true;
  }
  // The lists of items by kind would keep the items: the package drops them
  // before its parts anyway.
  VKReleaseItemKindLists(documentData);
  VKReleaseWrittenSpreadItems(spread);
  return !spreadsAheadStopped;
}

bool IDMLWriter::writeStoriesAhead(VKSpread *spread) {
  if (!canWriteAhead(spread)) return false;
  if (!IDMLSpreadWriter::spreadHasPart(spread)) return true;
  if (!beginWritingAhead()) return false;
  const CompressionWakes wakes(context.heldPartCompression);
  // The spread keeps its items for its own part, which the package writes.
  writeSpreadStoriesAhead(spread);
  return !spreadsAheadStopped;
}

bool IDMLWriter::canWriteAhead(const VKSpread *spread) const {
  return !spreadsAheadStopped && context.releaseWrittenSpreads && context.outputFolder &&
         !context.output.isOpen() && spread != nullptr;
}

bool IDMLWriter::beginWritingAhead() {
  // The colours made since the last spread: Graphic.xml would rename some
  // that the part may name, and the colour references the package gives
  // the earlier ones stay as they are.
  const int64_t swatchCount =
      documentData != nullptr && documentData->swatches ? documentData->swatches->count() : 0;
  if (swatchCount != aheadSwatchCount && swatchWriter->renamesProcessColors()) {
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
  if (swatchCount != aheadSwatchCount) {
    swatchWriter->prepareColorReferenceNames();
    aheadSwatchCount = swatchCount;
  }
  return true;
}

bool IDMLWriter::holdPartAhead(const std::string &name, const std::function<int32_t()> &content,
                               IDMLWriterContext::HeldPart *part) {
  VKRef<VKZipHeldEntryStream> stream = VKRef<VKZipHeldEntryStream>::adopt(
      new VKZipHeldEntryStream(name.c_str(), kVKZipMethodDeflated));
  output.open(VKRef<VKOutputStream>::retain(stream.get()));
  context.writingAhead = true;
  int32_t status = content();
  context.writingAhead = false;
  if (status == 0) status = flush();
  output.release();

  int keeping = 0;
  part->entry = VKRef<VKZipEntry>::adopt(stream->finish(&keeping));
  if (status == 0 && keeping == 0 && part->entry) {
    if (!context.heldPartCompression) {
      context.heldPartCompression = VKRef<VKZipArchive>::adopt(new VKZipArchive());
      context.heldPartCompression->setCompressionThreads(VKZipArchive::defaultCompressionThreads());
    }
    // Woken for when the spread's parts are queued (CompressionWakes).
    part->compressed = context.heldPartCompression->compressHeldEntry(part->entry.get(), false);
    return true;
  }
  std::promise<int> failed;
  failed.set_value(status != 0 ? status : keeping != 0 ? keeping : kIDMLStatusNoOutput);
  part->compressed = failed.get_future();
  return false;
}

void IDMLWriter::writeSpreadStoriesAhead(VKSpread *spread) {
  const VKBinaryDict *stories = documentData != nullptr ? documentData->stories : nullptr;
  // Ranges of the spread's stories sharing attributes or a style share
  // their written bytes; the next page read may change what they name, so
  // nothing is kept past the spread.
  struct KeptRangeBytes {
    IDMLStoryWriter &writer;
    explicit KeptRangeBytes(IDMLStoryWriter &writer) : writer(writer) {
      writer.keepRangeBytes(true);
    }
    ~KeptRangeBytes() { writer.keepRangeBytes(false); }
  } keptRangeBytes(*storyWriter);
  const VKArray *layers = spread->record.itemLayers.get();
  for (int64_t layerIndex = 0; stories != nullptr && layers != nullptr &&
                               layerIndex < layers->count() && !spreadsAheadStopped;
       ++layerIndex) {
    const auto *layer = static_cast<const VKSpreadLayer *>(layers->objectAtIndex(layerIndex));
    const VKArray *items = layer != nullptr ? layer->record.items.get() : nullptr;
    for (int64_t index = 0; items != nullptr && index < items->count(); ++index) {
      const auto *item = static_cast<const VKPageItem *>(items->objectAtIndex(index));
      if (item == nullptr || item->record.itemKind != kVKPageItemTextFrame ||
          (item->record.itemFlags & kVKPageItemTextOnPath) || !item->record.storyLink.made()) {
        continue;
      }
      auto *story =
          dynamic_cast<VKStory *>(stories->objectForKey(item->record.storyLink.read().ParentStory));
      if (story == nullptr || context.heldStoryParts.contains(story) ||
          !storyWriter->storyStandsAlone(story)) {
        continue;
      }
      VKFinishStory(documentData, story);
      const std::string name =
          std::string("Stories/") + spreadWriter->partFileName("Story", story->record.Self);
      IDMLWriterContext::HeldPart part;
      const bool held = holdPartAhead(
          name, [this, story] { return storyWriter->writeStory(story); }, &part);
      context.heldStoryParts[story] = std::move(part);
      if (!held) {
        spreadsAheadStopped = true;
        return;
      }
      // The part holds the story's content now; the package's later parts
      // read only its Self and flags, and its frames may go with the
      // spread's other items.
      releaseStoryContent(documentData, story);
      story->record.storyFlags |= kVKStoryWrittenAhead;
    }
  }
}

void IDMLWriter::restoreAheadSelves() {
  // The package has reached its spreads: the files of their pictures are
  // written as it writes them.
  context.filesExtractedAhead.clear();
  madeOutputFolderAhead = false;
  // A Self a part before the spreads wrote as well: the package would have
  // given the spread's element another one.
  context.writtenSelves.absorb(aheadSelves, &context.duplicateSelf);
}

int32_t IDMLWriter::addHeldPart(IDMLWriterContext::HeldPart *part) {
  VKZipEntry *entry = part->entry.get();
  if (!archive || entry == nullptr) {
    // The workers are done with the entry before it may go.
    if (part->compressed.valid()) part->compressed.wait();
    return kIDMLStatusNoOutput;
  }
  // The archive takes over a reference of its own once it accepts the entry.
  entry->retain();
  if (archive->addHeldEntry(entry, std::move(part->compressed)) != 0) {
    entry->release();
    return kIDMLStatusNoOutput;
  }
  return 0;
}

void IDMLWriter::dropHeldParts() {
  // The workers may still be compressing an entry: it stays until they are
  // done.
  for (auto &[spread, part] : context.heldSpreadParts) {
    if (part.compressed.valid()) part.compressed.wait();
  }
  for (auto &[story, part] : context.heldStoryParts) {
    if (part.compressed.valid()) part.compressed.wait();
  }
  context.heldSpreadParts.clear();
  context.heldStoryParts.clear();
  context.heldPartCompression = VKRef<VKZipArchive>();
}

void IDMLWriter::discardSpreadsAhead() {
  dropHeldParts();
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
