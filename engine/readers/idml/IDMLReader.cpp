/*
 * Reads an IDML package into the document record, one part after another in a fixed order. The
 * reader is both the document being filled and the token source, so the helper readers built on it
 * share its current part, token, failure state and dataRec. openFile has to succeed before read
 * finds a package; prepareToRead counts the parts for the progress total. Package parts go through
 * readPart, which opens the part, runs a member function on it, merges in failures and closes it;
 * a non-zero status ends the read. readPartFromBytes runs the same part readers on a block of
 * memory.
 */
#include "engine/readers/idml/IDMLReader.h"

#include "engine/readers/idml/IDMLFontsReader.h"
#include "engine/readers/idml/IDMLGraphicReader.h"
#include "engine/readers/idml/IDMLPreferencesReader.h"
#include "engine/readers/idml/IDMLSpreadsReader.h"
#include "engine/readers/idml/IDMLStoriesReader.h"
#include "engine/readers/idml/IDMLStylesReader.h"

#include <cstdio>
#include <cstring>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/foundation/strings/VKMultilingualTable.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/defaults/VKDocumentLanguages.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/swatches/VKStockColor.h"
#include "engine/readers/idml/IDMLDesignmapSupport.h"
#include "engine/readers/idml/IDMLStyleSupport.h"

namespace vkReader {

namespace {

// Gives the text that finishPart passes to failRead. The switch has no default label, so compilers
// that check enum switches can point out a new failure kind without a text.
const char *failureText(IDMLPartFailure failure) {
  switch (failure) {
    case IDMLPartFailure::readError:
      return "damaged compressed data";
    case IDMLPartFailure::crcMismatch:
      return "CRC mismatch";
    case IDMLPartFailure::entryLimit:
      return "decompressed bytes per entry limit";
    case IDMLPartFailure::packageLimit:
      return "decompressed bytes per package limit";
    case IDMLPartFailure::none:
      break;
  }
  return "";
}

}  // namespace

IDMLReader *IDMLReader::create(VKFilePath *path, VKAppPreferences *preferences) {
  return new IDMLReader(path, preferences);
}

// Opens nothing: the path is kept for openFile. The times are copied from dataRec, so the
// VKDocument base has to be constructed, with its file times set, before this body runs.
IDMLReader::IDMLReader(VKFilePath *path, VKAppPreferences *preferences)
    : VKDocument(path, preferences, kVKDocumentTypeIDML),
      IDMLElementReader(this),
      sourcePath_(path) {
  // Both creation-time fields, and both modification-time fields, hold the
  // file's times.
  dataRec->creationTime = dataRec->fileCreationTime;
  dataRec->modificationTime = dataRec->fileModificationTime;
}

IDMLReader::~IDMLReader() { closeFile(); }

// Closes an earlier package first, so the reader can be opened again. A null or empty stream falls
// back to the path given at construction.
int32_t IDMLReader::openFile(VKInputStream *stream) {
  closeFile();
  fileMgr_ = new IDMLFileMgr(this, stream);
  attachSource(fileMgr_);
  // The loaded source is read where it is; the path only without one.
  if (stream != nullptr && stream->length() > 0) return fileMgr_->openPackageFromStream();
  return fileMgr_->openPackage(sourcePath_);
}

// The element reader is detached before the manager is released; the other order would leave it
// pointing at an object that may be gone. Repeated calls are harmless to the state, since the
// pointer is null after the first.
void IDMLReader::closeFile() {
  attachSource(nullptr);
  VKReleaseAndNull(&fileMgr_);
}

VKObject *IDMLReader::fileManager() { return fileMgr_; }

// Changes nothing here. read calls it after the document defaults are set and before the
// languages, so values set at this point would replace the defaults and could still be overwritten
// by the parts.
void IDMLReader::adjustDefaults() {}

// Fills in the part counts and the progress total ahead of read. Without an open package it
// reports a fixed total of 20 and leaves the counts alone.
int64_t IDMLReader::prepareToRead() {
  if (fileMgr_ == nullptr || !fileMgr_->hasPackage()) {
    dataRec->progressTotal = 20;
    return 20;
  }
  fileMgr_->countParts();
  fileMgr_->closePart();
  // The flag is cleared after counting so that read starts on its first part without an
  // end-of-data mark.
  fileMgr_->endOfData = false;
  dataRec->masterSpreadCount = fileMgr_->masterSpreadParts;
  dataRec->spreadCount = fileMgr_->spreadParts;
  dataRec->pageCount = 0;
  dataRec->progressCounts[0] = fileMgr_->storyParts;
  dataRec->progressCounts[1] = 0;
  dataRec->progressCounts[2] = 0;
  // Spreads weigh double and master spreads are not counted: 3 spreads and 4 stories give 6 + 2 +
  // 4 = 12. The cast comes before the multiplication, so the doubling is done in 64 bits.
  dataRec->progressTotal =
      2 * static_cast<int64_t>(fileMgr_->spreadParts) + 2 + fileMgr_->storyParts;
  dataRec->progressDone = 0;
  return dataRec->progressTotal;
}

// Sets up defaults, then reads the parts over them, so what the package says wins over the
// default. A non-zero stepProgress means cancelled. When a part fails, its status is returned at
// once and finishReading does not run, which leaves the record partly filled.
int32_t IDMLReader::read() {
  if (stepProgress()) return kVKStatusCancelled;
  // Without an open package there is nothing to read.
  if (fileMgr_ == nullptr || !fileMgr_->hasPackage()) return kVKStatusNoFileManager;

  prepareFonts();
  VKInitDocumentDefaults(dataRec);
  adjustDefaults();
  VKInitDocumentLanguages(dataRec, 0);
  VKBuildStockColors(dataRec);
  if (stepProgress()) return kVKStatusCancelled;

  char text[kVKCStringBufferSize];
  VKLocalizedCString(&kVKLocalizedReadingIDML, text);
  reportProgressText(text);

  // Both hold results of an earlier read; without clearing them a second read could pick up old
  // default style names or part lists.
  designmap_.reset();
  for (std::string &name : defaultObjectStyleNames_) name.clear();
  int32_t status = readMimetype();
  // The order matters. designmap.xml comes first because the layers, and the story and spread
  // names that later steps loop over, depend on it. Resources come before the stories and spreads
  // that use them, and master spreads before the spreads that apply them. 512 is the status for a
  // missing designmap.xml.
  if (status == 0) status = readPart("designmap.xml", 512, &IDMLReader::readDesignmap);
  if (status == 0) status = readResources();
  if (status == 0) status = readStories();
  if (status == 0) status = readXMLParts();
  if (status == 0) status = readMetadata();
  if (status == 0) status = readMasterSpreads();
  if (status == 0) status = readSpreads();
  if (status != 0) return status;

  finishReading();
  if (stepProgress()) status = kVKStatusCancelled;
  return status;
}

// Merges three sources of trouble: the package layer, the recorded failure and the part reader's
// own result. A recorded failure wins, so a part that parsed with 0 but turned out to have a CRC
// mismatch still fails.
int32_t IDMLReader::finishPart(int32_t result) {
  if (fileMgr_ != nullptr && fileMgr_->failure() != IDMLPartFailure::none) {
    failRead(failureText(fileMgr_->failure()));
  }
  if (failureStatus() != 0) return failureStatus();
  return result;
}

// Tells a missing part from a damaged one. If openPart fails with a package failure recorded, the
// read fails even for an optional part; with none recorded, the part counts as missing and gives
// missingCode, or a warning and 0 when optional.
int32_t IDMLReader::readPart(const char *name, int32_t missingCode, PartReader reader,
                             bool optional) {
  beginPart(name);
  if (fileMgr_ == nullptr || fileMgr_->openPart(name) != 0) {
    if (fileMgr_ != nullptr && fileMgr_->failure() != IDMLPartFailure::none) return finishPart(-3);
    if (!optional) return missingCode;
    VKAddDocumentError(this, kVKDocumentErrorRead, kVKDocumentErrorWarn, kVKIDMLErrorMissingPart,
                       name);
    return 0;
  }
  int32_t result = (this->*reader)();
  // The failure is collected before closePart, while the manager still has this part open.
  result = finishPart(result);
  fileMgr_->closePart();
  return result;
}

// Picks the part reader by name and runs it on bytes in memory, with the same failure handling as
// readPart. A name that fits neither the table nor one of the three folders returns -3.
int32_t IDMLReader::readPartFromBytes(const char *partName, const uint8_t *bytes, size_t count) {
  struct Row {
    const char *name;
    PartReader reader;
  };
  static const Row kRows[] = {
      {"mimetype", &IDMLReader::checkMimetype},
      {"designmap.xml", &IDMLReader::readDesignmap},
      {"META-INF/metadata.xml", &IDMLReader::readMetadataText},
      {"Resources/Fonts.xml", &IDMLReader::readFontsPart},
      {"Resources/Graphic.xml", &IDMLReader::readGraphicPart},
      {"Resources/Preferences.xml", &IDMLReader::readPreferencesPart},
      {"Resources/Styles.xml", &IDMLReader::readStylesPart},
      {"XML/Tags.xml", &IDMLReader::readTagsPart},
      {"XML/BackingStory.xml", &IDMLReader::readBackingStory},
  };
  startMemoryPart(partName, bytes, count);
  PartReader reader = nullptr;
  // The comparison uses currentPart, so startMemoryPart has to come first to set it.
  for (const Row &row : kRows) {
    if (currentPart() == row.name) reader = row.reader;
  }
  if (reader == nullptr && currentPart().rfind("Stories/", 0) == 0)
    reader = &IDMLReader::readStoryPart;
  if (reader == nullptr && currentPart().rfind("MasterSpreads/", 0) == 0)
    reader = &IDMLReader::readMasterSpreadPart;
  // rfind with position 0 tests for a prefix, so "MasterSpreads/x.xml" does not match "Spreads/"
  // and the order of these two tests is free.
  if (reader == nullptr && currentPart().rfind("Spreads/", 0) == 0)
    reader = &IDMLReader::readSpreadPart;
  if (reader == nullptr) return -3;
  int32_t result = (this->*reader)();
  result = finishPart(result);
  fileMgr_->closePart();
  return result;
}

// Makes a manager without a stream if none exists; it stays attached for later parts until
// closeFile.
void IDMLReader::startMemoryPart(const char *partName, const uint8_t *bytes, size_t count) {
  if (fileMgr_ == nullptr) {
    fileMgr_ = new IDMLFileMgr(this, nullptr);
    attachSource(fileMgr_);
  }
  beginPart(partName);
  // finishPart prefers a recorded failure over the reader's result, so one left by an earlier part
  // would make this part fail too.
  clearFailure();
  fileMgr_->openMemoryPart(bytes, count);
}

int32_t IDMLReader::readMimetype() { return readPart("mimetype", 256, &IDMLReader::checkMimetype); }

// The first line has to equal the MIME type exactly. A wrong type and a missing part both give
// 256, so the status alone does not tell them apart.
int32_t IDMLReader::checkMimetype() {
  readLine();
  return tokenText() == kVKIDMLMimeType ? 0 : 256;
}

// Statuses 769 to 772 say which resource was missing. All four parts are required, and the first
// problem stops the rest.
int32_t IDMLReader::readResources() {
  int32_t status = readPart("Resources/Fonts.xml", 769, &IDMLReader::readFontsPart);
  if (status != 0) return status;
  status = readPart("Resources/Graphic.xml", 770, &IDMLReader::readGraphicPart);
  if (status != 0) return status;
  // Runs after the whole graphic part. This is a new helper object, so it can work only from what
  // the first one left in the reader or the document, not from the first one's own members.
  IDMLGraphicReader(*this).resolveColorGroups();
  status = readPart("Resources/Preferences.xml", 771, &IDMLReader::readPreferencesPart);
  if (status != 0) return status;
  return readPart("Resources/Styles.xml", 772, &IDMLReader::readStylesPart);
}

// The XML structure and metadata parts carry no layout or text: packages
// made by other tools often leave them out, and refusing such a package
// would lose a document that otherwise reads whole. A missing one is kept
// as a warning in the document's error list and the read goes on.
int32_t IDMLReader::readXMLParts() {
  // With optional set, a missing part comes back as 0 with a warning, so 1793 is not returned;
  // damage still stops the read.
  const int32_t status = readPart("XML/Tags.xml", 1793, &IDMLReader::readTagsPart, true);
  if (status != 0) return status;
  return readPart("XML/BackingStory.xml", 1794, &IDMLReader::readBackingStory, true);
}

int32_t IDMLReader::readMetadata() {
  return readPart("META-INF/metadata.xml", 2050, &IDMLReader::readMetadataText, true);
}

// Copies the metadata into dataRec byte for byte instead of parsing it. Tokens are used only to
// get past the start of the part and an XML declaration. If no content is found it returns 0 and
// leaves any earlier metadata in place.
int32_t IDMLReader::readMetadataText() {
  int32_t result = 0;
  bool started = false;
  while (!started) {
    readToken(kTokenName);
    if (tokenText().empty() || tokenText() == "/Document") return 0;
    if (tokenText() == "<") {
      started = true;
    } else if (tokenText() != ">") {
      readLine();
    }
  }
  readToken(kTokenName);
  if (tokenText() == "/Document") return 0;
  if (tokenText() == "?") {
    readToken(kTokenName);
    if (tokenText() == "xml") result = readXMLDeclaration();
  }
  skipWhitespace(true);

  // Every remaining byte, and a closing zero. The copy grows within the
  // captured-bytes limit, never past it.
  const int64_t limit = fileMgr_->limits().capturedBytes;
  std::string bytes;
  bytes.reserve(4096);
  for (;;) {
    // A zero byte ends the copy, whether it marks the end of the data or stands in the data
    // itself.
    const uint8_t byte = nextChar();
    if (byte == 0) break;
    // One byte is held back for the closing zero. With a limit of 4096, 4095 bytes are accepted
    // and the next one fails the read.
    if (static_cast<int64_t>(bytes.size()) + 1 >= limit) {
      failRead("captured bytes limit");
      return -3;
    }
    if (bytes.size() == bytes.capacity()) {
      // Capacity doubles but is cut to the limit, so a buffer of 4096 under a limit of 6000 grows
      // to 6000 and not to 8192.
      bytes.reserve(static_cast<size_t>(
          std::min<int64_t>(static_cast<int64_t>(bytes.capacity()) * 2, limit)));
    }
    bytes.push_back(static_cast<char>(byte));
  }
  // nextChar can also stop because of a package failure, which looks like the end of the data.
  // Checking here keeps a truncated copy from replacing the existing metadata.
  if (fileMgr_->failure() != IDMLPartFailure::none || failureStatus() != 0) return -3;
  // The extra byte for the closing zero is not written here; it depends on VKData supplying it as
  // zero.
  VKData *buffer = new VKData(1, static_cast<int64_t>(bytes.size()) + 1, 0, 64, true);
  if (!bytes.empty()) std::memcpy(buffer->bytes(), bytes.data(), bytes.size());
  VKReleaseAndNull(&dataRec->xmpMetadata);
  dataRec->xmpMetadata = buffer;
  return result;
}

// The helper lives for this one call, as in the other part readers that build one, so whatever it
// must keep has to be stored through the reader.
int32_t IDMLReader::readFontsPart() { return IDMLFontsReader(*this).readPart(); }

int32_t IDMLReader::readGraphicPart() { return IDMLGraphicReader(*this).readPart(); }

int32_t IDMLReader::readPreferencesPart() {
  return IDMLPreferencesReader(*this).readPreferencesPart();
}

// The object styles that PageItemDefault names for new graphic frames, text
// frames and grids; a name without a style leaves the group's own.
void IDMLReader::resolveDefaultObjectStyles() {
  auto *group = dynamic_cast<VKStylesGroup *>(dataRec->objectStyleGroup);
  if (group == nullptr) return;
  // The order of the slots has to match the indexes of defaultObjectStyleNames_: 0 for graphic
  // frames, 1 for text frames, 2 for grids.
  int32_t *slots[] = {&group->record.defaultStyleID, &group->record.defaultTextFrameStyleID,
                      &group->record.defaultGridStyleID};
  for (int kind = 0; kind < 3; ++kind) {
    std::string_view text = designmap::withoutIDPrefix(defaultObjectStyleNames_[kind]);
    if (text.empty()) continue;
    // 12 is the length of "ObjectStyle/", so "ObjectStyle/Frame" becomes "Frame". The ID prefix is
    // stripped on both sides of this step because it can stand before the type word or before the
    // name.
    if (text.rfind("ObjectStyle/", 0) == 0) text.remove_prefix(12);
    text = designmap::withoutIDPrefix(text);
    const VKStyle *style = styles::findStyleByName(group, std::string(text).c_str());
    // A style whose Self is 0 has no usable number, so the slot keeps its value.
    if (style != nullptr && style->record.Self != 0) *slots[kind] = style->record.Self;
  }
}

int32_t IDMLReader::readStylesPart() {
  const int32_t status = IDMLStylesReader(*this).readStylesPart();
  // Default names can be matched only once the styles exist. This runs even after a failed read,
  // whose status is still returned unchanged.
  resolveDefaultObjectStyles();
  return status;
}

int32_t IDMLReader::readDesignmap() { return designmap_.readDesignmap(); }

int32_t IDMLReader::readStoryPart() { return IDMLStoriesReader(*this).readStoryPart(); }

int32_t IDMLReader::readTagsPart() { return IDMLStoriesReader(*this).readTagsPart(); }

int32_t IDMLReader::readBackingStory() { return IDMLStoriesReader(*this).readBackingStory(); }

int32_t IDMLReader::readStories() {
  if (storyParts().empty()) return 0;
  if (dataRec->stories == nullptr) {
    dataRec->stories = new VKBinaryDict(static_cast<int64_t>(storyParts().size()), 64);
  }
  // Goes from the last story to the first; with 3 parts the indexes are 2, 1, 0. The test comes
  // before the decrement, so the unsigned index does not wrap inside the loop. An empty name costs
  // a progress step but opens nothing.
  for (size_t index = storyParts().size(); index-- > 0;) {
    if (stepProgress()) return kVKStatusCancelled;
    const std::string &name = storyParts()[index];
    if (name.empty()) continue;
    const int32_t status = readPart(name.c_str(), 1536, &IDMLReader::readStoryPart);
    if (status != 0) return status;
  }
  return 0;
}

int32_t IDMLReader::readMasterSpreads() {
  // A package without master spreads reads: its pages apply no master.
  return readSpreadParts(masterSpreadParts(), true);
}

int32_t IDMLReader::readSpreads() { return readSpreadParts(spreadParts(), false); }

// Shared by both kinds of spread, which differ in the target dictionary, the missing code and the
// progress steps. Having none is fine for masters (0) but an error for spreads (-1).
int32_t IDMLReader::readSpreadParts(const std::vector<std::string> &names, bool master) {
  VKBinaryDict **slot = master ? &dataRec->masterSpreads : &dataRec->spreads;
  if (*slot == nullptr) *slot = new VKBinaryDict();
  if (names.empty()) return master ? 0 : -1;
  // Layers come from designmap.xml; a package without any gets one, so that
  // its items have a place.
  if (dataRec->layers == nullptr || dataRec->layers->count() == 0) VKAddDefaultLayer(this);
  int32_t result = -1;
  const int count = static_cast<int>(names.size());
  for (int index = 0; index < count; ++index) {
    // Only ordinary spreads report progress, in line with prepareToRead, whose total leaves
    // masters out.
    if (!master) {
      if (stepProgress()) return kVKStatusCancelled;
      char text[96];
      std::snprintf(text, sizeof text, "Reading Page Spread (%d of %d)...", index + 1, count);
      reportProgressText(text);
    }
    const std::string &name = names[static_cast<size_t>(index)];
    if (name.empty()) continue;
    result = readPart(name.c_str(), master ? 1024 : 1280,
                      master ? &IDMLReader::readMasterSpreadPart : &IDMLReader::readSpreadPart);
    if (result != 0) return result;
  }
  // result is still -1 if every name was empty. That is accepted for masters and returned as an
  // error for spreads.
  return master && result == -1 ? 0 : result;
}

int32_t IDMLReader::readSpreadPart() { return IDMLSpreadsReader(*this).readSpreadPart(); }

int32_t IDMLReader::readMasterSpreadPart() {
  return IDMLSpreadsReader(*this).readMasterSpreadPart();
}

}  // namespace vkReader
