/*
 * Implements what the input formats share: setting up and releasing the data record, the
 * document's paths, and the flow of progress and cancellation. The constructor makes the record
 * and copies the source file's size and times into it; prepareToRead turns the spread counts into
 * a progress total, and stepProgress then advances towards that total and reports a percentage to
 * the observers. Several operations are plain defaults for a format's reader to override. Most
 * members work through dataRec, which points into documentData and is valid only as long as that
 * object lives.
 */
#include "engine/model/VKDocument.h"

#include <limits>
#include <optional>
#include <string>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/settings/VKAppPreferences.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKAttributeTypeTables.h"
#include "engine/model/VKProgressPortal.h"
#include "engine/model/VKReadingObserver.h"
#include "platform/MainBundle.h"

bool VKIsInDesignDocumentType(uint32_t type) {
  return type == kVKDocumentTypeInDesign || type == kVKDocumentTypeIDML;
}

bool VKIsAdobeDocumentType(uint32_t type) {
  return VKIsInDesignDocumentType(type) || type == kVKDocumentTypeIllustrator ||
         type == kVKDocumentTypePhotoshop || type == kVKDocumentTypePhotoshopLarge;
}

namespace {

// Counts outside the 32-bit range are clamped instead of wrapping: a negative one becomes 0 and a
// too large one becomes the maximum.
int32_t countAsInt32(int64_t count) {
  if (count > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return count < 0 ? 0 : static_cast<int32_t>(count);
}

// done / total as a whole percentage, rounded and capped at 100; 0 without a
// total.
uint16_t progressPercent(int64_t done, int64_t total) {
  if (total <= 0 || done <= 0) return 0;
  // Adding 0.5 before the cast rounds to the nearest whole number: 1 of 6 is 16.67, then 17.17,
  // which is cut to 17. Dividing as doubles also keeps large counts from overflowing.
  const double percent = static_cast<double>(done) / static_cast<double>(total) * 100.0 + 0.5;
  if (percent >= 100.0) return 100;
  return static_cast<uint16_t>(percent);
}

void replaceString(VKString **member, const char *text) {
  // The member is cleared first, so a null text leaves it null. The text must not be the member's
  // own characters, since the old string is released before the new one is made.
  VKReleaseAndNull(member);
  if (text != nullptr) *member = new VKString(text);
}

}  // namespace

namespace vkReader {

VKDocument::VKDocument(VKFilePath *path, VKAppPreferences *preferences, uint32_t documentType) {
  // The attribute type tables exist before any reader of this document
  // looks an attribute up.
  VKInitAttributeTypeTables();
  documentData = new VKDocumentData();
  dataRec = documentData->record();
  dataRec->nextObjectID = kVKFirstObjectID;
  setApplicationInfo();

  dataRec->documentType = documentType;
  if (path != nullptr) {
    // This single retain covers both filePath_ and the record's sourcePath, which holds the same
    // pointer without a reference of its own.
    path->retain();
    filePath_ = path;
    dataRec->sourcePath = path;
    const uint64_t size = path->fileSize(false);
    dataRec->fileSize = size > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                            ? std::numeric_limits<int64_t>::max()
                            : static_cast<int64_t>(size);
    dataRec->fileCreationTime = path->creationFileTime();
    dataRec->fileModificationTime = path->modificationFileTime();
  }
  if (preferences != nullptr) {
    preferences->retain();
    this->preferences = preferences;
  } else {
    this->preferences = VKAppPreferences::create(VKPreferencesDomain().c_str(), kVKLibraryName);
  }
}

VKDocument::~VKDocument() {
  VKReleaseAndNull(&progressPortal);
  VKReleaseAndNull(&filePath_);
  VKReleaseAndNull(&sourceFilePath_);
  // Inside a destructor this call runs the version of this class, not a derived reader's override.
  // It needs dataRec, so it has to come before documentData is released.
  releaseDocumentData();
  VKReleaseAndNull(&preferences);
  VKReleaseAndNull(&documentData);
  dataRec = nullptr;
}

void VKDocument::setFilePath(VKFilePath *path) {
  if (path == filePath_) return;
  if (path != nullptr) path->retain();
  // The first rename moves the old path to sourceFilePath_, since the record still points at it.
  // Opened as A and saved as B, then C, the document keeps A there and releases B at the second
  // call.
  if (filePath_ != nullptr && dataRec != nullptr && dataRec->sourcePath == filePath_ &&
      sourceFilePath_ == nullptr) {
    sourceFilePath_ = filePath_;
  } else {
    VKReleaseAndNull(&filePath_);
  }
  filePath_ = path;
}

int32_t VKDocument::openFile(VKInputStream *) { return kVKStatusNotSupported; }

void VKDocument::closeFile() {}

VKObject *VKDocument::fileManager() { return nullptr; }

void VKDocument::adjustDefaults() {}

int32_t VKDocument::read() { return 0; }

void VKDocument::releaseDocumentData() {
  // The flag falls before the objects are released, so a facade that checks it is turned away
  // before the record's contents go.
  dataAlive_->store(false);
  VKReleaseDocumentDataObjects(dataRec);
  VKObjCRelease(autoreleasedObject);
  // Clearing the pointer keeps the destructor's own call from releasing the object again after an
  // earlier explicit release.
  autoreleasedObject = nullptr;
}

int32_t VKDocument::extractLowResPreviews(VKFilePath *) { return 0; }

int32_t VKDocument::collectImages() { return 0; }

bool VKDocument::stepProgress() {
  bool stop = false;
  if (progressPortal != nullptr) {
    // A cancel already requested ends the step before the portal is told that a unit is done.
    if (progressPortal->cancelRequested()) return true;
    if (!portalStepsSuppressed) stop = progressPortal->stepDone();
  }
  if (isCancelled()) return true;
  ++dataRec->progressDone;
  reportProgress(progressPercent(dataRec->progressDone, dataRec->progressTotal));
  // A stop asked for by stepDone is returned only here, so that unit is still counted and
  // reported, whereas a cancelled one is not.
  return stop;
}

bool VKDocument::isCancelled() {
  if (progressPortal != nullptr && progressPortal->cancelRequested()) return true;
  if (conversionObserver != nullptr && conversionObserver->readingShouldStop()) return true;
  return previewObserver != nullptr && previewObserver->readingShouldStop();
}

int64_t VKDocument::prepareToRead() {
  // A list that does not exist leaves its count as it was.
  if (dataRec->masterSpreads != nullptr) {
    dataRec->masterSpreadCount = countAsInt32(dataRec->masterSpreads->count());
  }
  if (dataRec->spreads != nullptr) dataRec->spreadCount = countAsInt32(dataRec->spreads->count());
  dataRec->pageCount = 1;
  for (int32_t &count : dataRec->progressCounts) count = 0;
  // Three spreads, for example, give a total of 8.
  dataRec->progressTotal = 2 * static_cast<int64_t>(dataRec->spreadCount) + 2;
  return dataRec->progressTotal;
}

void VKDocument::notifyPortal(int32_t count, int32_t value) {
  if (progressPortal != nullptr) progressPortal->announceSteps(count, value);
}

// The call is virtual, so a reader that overrides only prepareToRead gets its own total here too.
int64_t VKDocument::prepare() { return prepareToRead(); }

void VKDocument::notifyPortalWithData(void *data) {
  if (progressPortal != nullptr && data != nullptr) progressPortal->receiveData(data);
}

void VKDocument::setApplicationName(const char *name) {
  replaceString(&dataRec->applicationName, name);
}

void VKDocument::setApplicationVersion(const char *version) {
  replaceString(&dataRec->applicationVersion, version);
}

void VKDocument::setApplicationInfo() {
  // A value the platform does not know leaves the record's current name or version untouched.
  if (const std::optional<std::string> name = ardix::platform::MainBundleValue("CFBundleName")) {
    setApplicationName(name->c_str());
  }
  if (const std::optional<std::string> version =
          ardix::platform::MainBundleValue("CFBundleVersion")) {
    setApplicationVersion(version->c_str());
  }
}

void VKDocument::reportProgress(uint16_t percent) {
  if (previewObserver != nullptr) previewObserver->readingProgress(percent);
  if (conversionObserver != nullptr) conversionObserver->readingProgress(percent);
}

void VKDocument::reportProgressText(const char *text) {
  if (previewObserver != nullptr) previewObserver->readingProgressText(text);
  if (conversionObserver != nullptr) conversionObserver->readingProgressText(text);
}

}  // namespace vkReader
