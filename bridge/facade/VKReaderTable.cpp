/*
 * Holds the reader descriptors in two lists: the built-in rows, made once on first use, and the
 * rows put in place for a scope. VKReaderDescriptors joins them into a fresh vector, and the
 * lookup by type walks that copy. The scoped class adds and removes its row under a mutex and
 * moves the generation on each time.
 */
#include "bridge/facade/VKReaderTable.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "engine/images/ImageReaderDescriptor.h"
#include "engine/pdf/file/document/VKPDFPhotoshopPieceHook.h"
#include "engine/pdf/reconstruct/reading/VKPDFReaderDescriptor.h"
#include "engine/readers/affinity/AffinityReaderDescriptor.h"
#include "engine/readers/idml/IDMLReaderDescriptor.h"
#include "engine/readers/illustrator/IllustratorReaderDescriptor.h"
#include "engine/readers/indesign/InDesignReaderDescriptor.h"
#include "engine/readers/photoshop/PhotoshopPDFPieceData.h"
#include "engine/readers/photoshop/PhotoshopReaderDescriptor.h"
#include "engine/readers/photoshop/PhotoshopTIFF.h"
#include "engine/readers/publisher/PublisherReaderDescriptor.h"
#include "engine/readers/quark/QuarkReaderDescriptor.h"

namespace {

const std::vector<const VKReaderDescriptor *> &builtInRows() {
  // A function-local static is initialised once even with several threads calling, so the
  // Photoshop hooks are also set once, before the first caller gets the table.
  static const std::vector<const VKReaderDescriptor *> table = [] {
    // PDFs saved by Photoshop give their layers to the Photoshop reader;
    // TIFF headers and layers and placed Photoshop headers come from it too.
    VKPDFSetPhotoshopPieceReader(&VKPDFReadPhotoshopPieceData);
    VKInstallPhotoshopServices();
    // One row per format, in probe order.
    return std::vector<const VKReaderDescriptor *>{
        &VKInDesignReaderDescriptor(),  &VKQuarkReaderDescriptor(),
        &VKPDFReaderDescriptor(),       &VKIllustratorReaderDescriptor(),
        &VKPhotoshopReaderDescriptor(), &VKImageReaderDescriptor(&VKReadTIFFPhotoshopLayers),
        &VKIDMLReaderDescriptor(),      &VKAffinityReaderDescriptor(),
        &VKPublisherReaderDescriptor(),
    };
  }();
  return table;
}

// Guards gPlaced; the built-in table does not change after it is made and needs no lock.
std::mutex gPlacedMutex;
// The rows put in place, the latest last.
std::vector<const VKReaderDescriptor *> gPlaced;
std::atomic<uint64_t> gGeneration{0};

}  // namespace

std::vector<const VKReaderDescriptor *> VKReaderDescriptors() {
  // Fetched before locking, so that a first-time build does not run under the mutex.
  const auto &builtIn = builtInRows();
  std::lock_guard lock(gPlacedMutex);
  // Reversed, so with A and then B put in place the order is B, A, built-in rows.
  std::vector<const VKReaderDescriptor *> rows(gPlaced.rbegin(), gPlaced.rend());
  rows.insert(rows.end(), builtIn.begin(), builtIn.end());
  return rows;
}

// A result that comes from a scoped row points into its VKScopedReaderDescriptor and must not be
// used after that scope ends.
const VKReaderDescriptor *VKReaderDescriptorFor(uint32_t documentType) {
  for (const VKReaderDescriptor *descriptor : VKReaderDescriptors()) {
    const auto &types = descriptor->documentTypes;
    if (std::find(types.begin(), types.end(), documentType) != types.end()) return descriptor;
  }
  return nullptr;
}

VKScopedReaderDescriptor::VKScopedReaderDescriptor(VKReaderDescriptor descriptor)
    : descriptor_(std::move(descriptor)) {
  builtInRows();
  std::lock_guard lock(gPlacedMutex);
  // The table keeps the member's address, which stays valid because the class cannot be copied or
  // moved.
  gPlaced.push_back(&descriptor_);
  ++gGeneration;
}

VKScopedReaderDescriptor::~VKScopedReaderDescriptor() {
  std::lock_guard lock(gPlacedMutex);
  // Removal goes by address rather than position, so scopes may end in any order.
  gPlaced.erase(std::remove(gPlaced.begin(), gPlaced.end(), &descriptor_), gPlaced.end());
  // Counting up here too means a scope that came and went leaves 2 more than before, not the old
  // value.
  ++gGeneration;
}

uint64_t VKReaderTableGeneration() { return gGeneration.load(); }
