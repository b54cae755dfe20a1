#pragma once

// The reader of Affinity Publisher documents (document type 5). Its file
// manager yields the document data: a run of tagged values. The reader cuts
// the run into entries (one per tag, with the position and length of its
// value), groups the entries into sections (the document section, then one
// per master or spread), reads the file's identity values, walks each
// section into a spread record (the object tree walk) and builds spreads,
// pages, page items, swatches and stories from the records.
//
// Statuses: 0 done, -2 cancelled, -3 structure not as expected (the first
// section is not a document section), -8 not this format or a kind that is
// not read (AsAr, PrfP, AfBk); openFile answers 1 on failure.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocument.h"
#include "engine/model/classes/VKShape.h"
#include "engine/readers/affinity/AFPModelBuilder.h"
#include "engine/readers/affinity/AFPRecords.h"
#include "engine/readers/affinity/VKAFPFileMgr.h"

class VKAppPreferences;
class VKColorData;
class VKFilePath;
class VKPageItem;
struct VKPageItemRec;

// The version code (major x 256 + minor) of an Affinity file format number:
// 6 to 9 are 1.7 to 1.10, any other 2.0.
int32_t VKAffinityVersionForFormat(int32_t format);

namespace vkReader {

class AFPReader : public VKDocument {
 public:
  struct Entry {
    int32_t index = 0;
    uint32_t tag = 0;
    int64_t start = 0;  // offset of the tag in the data
    int64_t size = 0;   // byte length of the value after the tag
  };
  struct Section {
    uint8_t marker[3] = {};
    int32_t first = 0;
    int32_t last = 0;
  };

  static AFPReader *create(VKFilePath *path, VKAppPreferences *preferences);

  int32_t openFile(VKInputStream *stream) override;
  void closeFile() override;
  VKObject *fileManager() override { return fileManager_; }
  void adjustDefaults() override { updatePointScale(); }
  int32_t read() override;
  int64_t prepareToRead() override;

  void updatePointScale();
  void setMeasurementUnits(int32_t code);
  bool sectionEnded();
  int32_t buildEntryList();
  int32_t buildSections();
  int32_t readFileInfo();
  // The current entry's length-prefixed text, one trailing zero dropped.
  VKString *stringFromEntry();
  int32_t readClipFile();
  int32_t readAsArFile();
  int32_t readPrfPFile();
  int32_t readAfBkFile();

  // The object tree walk.
  int32_t readSpreadSections();
  int32_t readSection(AFPSpreadRecord *record);
  static void releaseSectionRecord(AFPSpreadRecord *record);
  static void releaseItemRecord(AFPItemRecord *item);
  static void addCharacterAttributes(AFPTextRecord *text, const AFPCharacterAttributes &attributes);
  static void addParagraphAttributes(AFPTextRecord *text, const AFPParagraphAttributes &attributes);

  // The current entry's curve data into the item's shape: 0, or -1 when it
  // holds no usable path.
  int32_t readCurveData(AFPItemRecord *item);

  // What the read found, for the tests and the tools.
  const std::vector<Entry> &entries() const { return entries_; }
  const std::vector<Section> &sections() const { return sections_; }
  const std::vector<AFPSpreadRecord> &masterList() const { return masterList_; }
  const std::vector<AFPSpreadRecord> &spreadList() const { return spreadList_; }
  const AFPSpreadRecord &documentRecord() const { return documentRecord_; }
  AFPFileMgr *affinityFileManager() const { return fileManager_; }
  VKData *documentData() const { return data_; }
  double resolution() const { return resolution_; }
  double pointScale() const { return pointScale_; }
  int32_t major() const { return major_; }
  int32_t minor() const { return minor_; }
  int32_t masterCount() const { return masterCount_; }
  int32_t spreadCount() const { return spreadCount_; }
  const VKString *productName() const { return productName_.get(); }
  uint8_t settingsPPTy() const { return settingsPPTy_; }
  uint8_t settingsDDRF() const { return settingsDDRF_; }

  // Test hooks: the entry list and the walk position.
  void setCurrentEntry(int32_t index) { currentEntry_ = index; }
  void setCurrentSection(int32_t index) { currentSection_ = index; }

 protected:
  AFPReader(VKFilePath *path, VKAppPreferences *preferences);
  ~AFPReader() override;

 private:
  // The payload of an entry: pointer and size, both 0 when empty.
  const uint8_t *payload(const Entry &entry) const;
  const Entry *current() const;
  const Entry *entryAt(int64_t index) const;
  const Section *section(int32_t index) const;
  // Copies count bytes of the entry's payload from offset, zeros past its end.
  void copyPayload(const Entry &entry, int64_t offset, void *destination, int64_t count) const;
  uint8_t payloadByte(const Entry &entry, int64_t offset) const;
  int32_t payloadInt32(const Entry &entry, int64_t offset) const;
  double payloadDouble(const Entry &entry, int64_t offset) const;
  VKString *stringFromPayload(const Entry &entry) const;
  void finishSpecial();
  void appendRecord(std::vector<AFPSpreadRecord> *list);
  // Closing rule of the walk: the open item is complete when the next tag is
  // EmbN, ImgN, TxtA or TxtF, or a colour was given.
  static bool itemComplete(const AFPItemRecord &item, uint32_t nextTag);

  int32_t endOfData_ = 0;
  int16_t versionMajor_ = 0;
  int16_t versionMinor_ = 0;
  VKRef<VKString> productName_;
  VKRef<VKString> platformName_;
  VKRef<VKString> dateText_;
  int32_t major_ = 0;
  int32_t minor_ = 0;
  int32_t build_ = 0;
  int32_t revision_ = 0;
  int32_t masterEntryIndex_ = 0;
  int32_t xmpEntryIndex_ = 0;
  double resolution_ = 300;
  double pointScale_ = 0.24;
  int32_t unitsKind_ = 0;
  int32_t masterCount_ = 0;
  int32_t spreadCount_ = 0;
  AFPSpreadRecord documentRecord_;
  uint8_t settingsPPTy_ = 1;
  uint8_t settingsDDRF_ = 4;
  std::vector<AFPSpreadRecord> masterList_;
  std::vector<AFPSpreadRecord> spreadList_;
  VKFilePath *sourcePath_ = nullptr;   // not retained
  AFPFileMgr *fileManager_ = nullptr;  // owned
  VKInputStream *openedStream_ = nullptr;
  VKData *data_ = nullptr;  // borrowed from the file manager
  std::vector<Entry> entries_;
  int32_t currentEntry_ = -1;
  std::vector<Section> sections_;
  int32_t currentSection_ = -1;
  // Entries walked so far in this read: the walks of sections that go on
  // into the next ones walk some entries again, up to a bound.
  int64_t walkedEntries_ = 0;
  // Spreads, pages, page items, swatches and stories from the records.
  AFPModelBuilder builder_{*this, pointScale_};
};

}  // namespace vkReader
