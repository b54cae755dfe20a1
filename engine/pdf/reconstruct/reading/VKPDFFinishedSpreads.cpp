// Spreads handed over page by page: a converted page's spread is numbered
// already; what finishing the read still does to it (its stories linked to
// their frames, its items' usage marks) is done here, so that the caller
// can write the spread and let its items go before the next page is read.

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/fonts_colours/usage/VKUsageScan.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/postprocess/VKPostProcess.h"
#include "engine/model/text/VKStory.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"

namespace {

// True on the thread that writes a handed-over spread beside the reading.
thread_local bool writingSpreadBeside = false;

// A page's spread is handed over this many pages later: the files of its
// pictures, which workers make while the pages are read, are done by then,
// and writing the spread does not wait for them. The spreads still held
// when the pages end are written with the package.
constexpr int64_t kSpreadsKeptBehind = 4;

// The colour space of mixed inks, which finishing the read resolves before
// the usage of any item is marked.
constexpr int32_t kMixedInkSpace = 3;

bool hasItems(const VKSpread *spread) {
  const VKArray *layers = spread != nullptr ? spread->record.itemLayers.get() : nullptr;
  for (int64_t index = 0; layers != nullptr && index < layers->count(); ++index) {
    const auto *layer = static_cast<const VKSpreadLayer *>(layers->objectAtIndex(index));
    if (layer != nullptr && layer->record.items && layer->record.items->count() > 0) return true;
  }
  return false;
}

bool anyMasterHasItems(const VKDocumentDataRec &document) {
  const VKBinaryDict *masters = document.masterSpreads;
  for (int64_t index = 0; masters != nullptr && index < masters->count(); ++index) {
    if (hasItems(static_cast<const VKSpread *>(masters->objectAtIndex(index)))) return true;
  }
  return false;
}

bool anyMixedInk(const VKDocumentDataRec &document) {
  const VKBinaryDict *swatches = document.swatches;
  for (int64_t index = 0; swatches != nullptr && index < swatches->count(); ++index) {
    const auto *color = static_cast<const VKColorData *>(swatches->objectAtIndex(index));
    if (color != nullptr && color->record.Space == kMixedInkSpace) return true;
  }
  return false;
}

// Marks the usage of the spread's items as the scan that finishes the read
// does, without adding them to the document's lists of items by kind.
void markSpreadUsage(VKDocumentDataRec *document, VKSpread *spread) {
  const VKArray *layers = spread->record.itemLayers.get();
  for (int64_t layerIndex = 0; layers != nullptr && layerIndex < layers->count(); ++layerIndex) {
    const auto *layer = static_cast<const VKSpreadLayer *>(layers->objectAtIndex(layerIndex));
    if (layer != nullptr) VKCollectItemsUsage(document, layer->record.items.get());
  }
}

}  // namespace

namespace vkReader {

bool VKPDFDocument::sectionsFromPageLabels() const {
  return context_.pageLabels != nullptr && context_.pageLabels->count() > 0 &&
         context_.content != nullptr && context_.content->importSettings.importPageLabels != 0;
}

bool VKPDFDocument::spreadsFinishedEarly() {
  if (dataRec == nullptr) return false;
  const VKDocumentDataRec &document = *dataRec;
  // Sections made from page labels once every page is read number pages
  // and give them a layout of their own; the stories do not name them, so
  // they may still go early.
  if ((sectionsFromPageLabels() && !spreadStoriesFinished) || anyMasterHasItems(document))
    return false;
  // Swatches are only added while pages are read: the list is looked
  // through again only when it has grown.
  const int64_t swatchCount = document.swatches != nullptr ? document.swatches->count() : 0;
  if (swatchCount != swatchesChecked_) {
    if (anyMixedInk(document)) return false;
    swatchesChecked_ = swatchCount;
  }
  // A story threaded through frames of several pages is threaded once all
  // are read.
  const VKBinaryDict *stories = document.stories;
  for (; stories != nullptr && storiesChecked_ < stories->count(); ++storiesChecked_) {
    const auto *story = static_cast<const VKStory *>(stories->objectAtIndex(storiesChecked_));
    if (story != nullptr && story->record.frameChain && story->record.frameChain->count() > 1)
      return false;
  }
  return true;
}

// One spread at a time: the reader gives it, the thread finishes and writes
// it, and the reader takes the answer before it goes on with the model. The
// reader never writes a spread itself, not even one the thread has not
// begun when the reader comes for it: the thread was woken when the spread
// was given and takes the core the waiting reader gives up, so waiting
// costs about what writing would, and the writing keeps to its own thread.
class VKPDFDocument::SpreadWriter {
 public:
  SpreadWriter() {
    thread_ = std::thread([this] { run(); });
  }
  ~SpreadWriter() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  SpreadWriter(const SpreadWriter &) = delete;
  SpreadWriter &operator=(const SpreadWriter &) = delete;

  void give(std::function<bool()> write) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      write_ = std::move(write);
      state_ = State::kGiven;
    }
    given_ = true;
    changed_.notify_all();
  }
  // Whether a spread was given and its answer not taken yet (the reader's
  // own mark).
  bool busy() const { return given_; }
  // The answer of the writing given, once the thread has written it.
  bool take() {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [this] { return state_ == State::kWritten; });
    state_ = State::kIdle;
    given_ = false;
    return answer_;
  }

 private:
  enum class State { kIdle, kGiven, kWriting, kWritten };

  void run() {
    writingSpreadBeside = true;
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
      changed_.wait(guard, [this] { return stopping_ || state_ == State::kGiven; });
      if (stopping_) return;
      state_ = State::kWriting;
      guard.unlock();
      const bool answer = write_();
      guard.lock();
      answer_ = answer;
      state_ = State::kWritten;
      changed_.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable changed_;
  State state_ = State::kIdle;
  std::function<bool()> write_;
  bool answer_ = true;
  bool stopping_ = false;
  bool given_ = false;
  std::thread thread_;
};

void VKPDFDocument::SpreadWriterEnd::operator()(SpreadWriter *writer) const { delete writer; }

void VKPDFDocument::endSpreadWriting() {
  awaitSpreadWriting();
  spreadWriter_.reset();
}

void VKPDFDocument::awaitSpreadWriting() {
  if (writingSpreadBeside) return;
  if (spreadWriter_ != nullptr && spreadWriter_->busy()) {
    if (!spreadWriter_->take()) handOverStopped_ = true;
    context_.modelInUse = false;
    std::vector<std::function<void()>> owed;
    owed.swap(context_.modelChangesOwed);
    for (const std::function<void()> &change : owed) change();
  }
  // A page whose text is prepared ahead of its conversion makes its first
  // model changes before any other change its text steps make.
  beginPageAhead();
}

void VKPDFDocument::handOverFinishedSpreads() {
  awaitSpreadWriting();
  if (!spreadFinished || handOverStopped_ || dataRec == nullptr) return;
  VKBinaryDict *spreads = dataRec->spreads;
  while (spreads != nullptr && spreadsHandedOver_ + kSpreadsKeptBehind < spreads->count()) {
    // A spread handed over earlier in this call is written first.
    awaitSpreadWriting();
    if (handOverStopped_) return;
    if (!spreadsFinishedEarly()) {
      handOverStopped_ = true;
      return;
    }
    auto *spread = static_cast<VKSpread *>(spreads->objectAtIndex(spreadsHandedOver_));
    ++spreadsHandedOver_;
    if (spread == nullptr) continue;
    // What finishing the read does to the spread, then its writing (or its
    // stories').
    auto finishAndWrite = [this, spread, storiesOnly = sectionsFromPageLabels()] {
      VKLinkSpreadStories(dataRec, spread);
      markSpreadUsage(dataRec, spread);
      return storiesOnly ? spreadStoriesFinished(spread) : spreadFinished(spread);
    };
    if (writeSpreadsBeside && spreadWriter_ == nullptr) {
      try {
        spreadWriter_.reset(new SpreadWriter());
      } catch (const std::system_error &) {
        // No thread to be had: the spreads are written here.
        writeSpreadsBeside = false;
      }
    }
    if (writeSpreadsBeside) {
      spreadWriter_->give(finishAndWrite);
      context_.modelInUse = true;
      continue;
    }
    if (!finishAndWrite()) {
      handOverStopped_ = true;
      return;
    }
  }
}

}  // namespace vkReader
