#pragma once

// The document-level lists: dictionary and linked options, style mappings,
// text variables, sections, labels, users, assignments, articles, bullets,
// metadata, data merge, motion presets, languages and linguistics, the
// link-resource map, mojikumi and kinsoku tables, numbering lists,
// conditions, PDF comments, preflight profiles and text-to-image markers.
// It writes the data record's lists and the context's list extras, and owns
// the languages, link-resource map and text-to-image markers it read.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocument.h"
#include "engine/readers/indesign/IDItemRecords.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDPacket.h"
#include "engine/readers/indesign/IDReadContext.h"
#include "engine/readers/indesign/InDesignFileMgr.h"

class VKArray;

namespace vkReader {

class IDLinkReader;
class IDObjectAccess;
class IDPathReader;
class IDTextRangeReader;

class IDDocumentListReader {
 public:
  IDDocumentListReader(IDReadContext &context, IDLinkReader &links, IDObjectAccess &objects,
                       IDPathReader &paths, IDTextRangeReader &textRanges)
      : context_(context),
        links_(links),
        objects_(objects),
        paths_(paths),
        textRanges_(textRanges) {}
  IDDocumentListReader(const IDDocumentListReader &) = delete;
  IDDocumentListReader &operator=(const IDDocumentListReader &) = delete;

  // By object id and by image id; null until a document lists them. Kept
  // by the reader rather than in the document data: only the placed-graphics
  // reader asks for a prompt, while the document is read, and no writer or
  // view uses the lists afterwards.
  VKBinaryDict *text2ImageMarkers() const { return text2ImageMarkers_.get(); }
  VKBinaryDict *text2ImageEntries() const { return text2ImageEntries_.get(); }
  void readText2ImageMarkers();
  // The prompt of an image (the caller's), or null.
  VKString *text2ImagePrompt(int32_t imageId);
  // Dictionary, linked options, style mappings, text variables, sections.
  void readDictionaryPreference();
  void readLinkedStoryOption();
  void readLinkedPageItemOption();
  void readStyleMappings();
  void readTextVariables();
  void readSections();
  // Labels, users, assignments, articles and bullets.
  void readDocumentLabels();
  void readDocumentUsers();
  void readAssignments();
  void readArticles();
  void readBulletsAndNumbering();
  // The XMP packet of the container's metadata block, data merge, motion
  // presets.
  void readMetadataPacket();
  void readDataMerge();
  void readMotionPresets();
  void readPDFComments();
  void readPreflightProfiles();
  // Languages, linguistic settings and the document lists.
  void readLanguages();
  void readLinguistics();
  void readLinkResourceMap();
  void readMojikumiTables();
  void readKinsokuTables();
  void readNumberingLists();
  void readConditions();
  // The id of the document's entry in its language list; 0 without one.
  int32_t documentLanguage() const { return documentLanguage_; }
  // The LinkedStoryOption bits of the resources object's packet 138514
  // (bit 0 present); 0 without the packet.
  uint8_t linkedStoryOptionBits();

 private:
  IDReadContext &context_;
  IDLinkReader &links_;
  IDObjectAccess &objects_;
  IDPathReader &paths_;
  IDTextRangeReader &textRanges_;
  VKRef<VKBinaryDict> text2ImageMarkers_;
  VKRef<VKBinaryDict> text2ImageEntries_;
  bool languagesRead_ = false;
  bool linguisticsRead_ = false;
  int32_t documentLanguage_ = 0;
};

}  // namespace vkReader
