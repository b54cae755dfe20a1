#pragma once

// What the file manager of a QuarkXPress project reads and keeps beside its
// blocks: the reader flag bits, the stream-directory ids of format 1536 and
// later, layouts, story index entries, image blocks, picture links and
// item-tag entries, and the settings the header fixes. Plain data.

#include <cstdint>
#include <string>

#include "engine/foundation/strings/VKUniStr.h"

namespace vkReader {

// readerFlags bits.
enum : uint32_t {
  kQuarkHeaderRepaired = 1u << 0,
  kQuarkIndexTablesRead = 1u << 1,
  kQuarkLayoutsRead = 1u << 2,
  kQuarkDefaultsAdjusted = 1u << 3,
  kQuarkDesignGridBaseline = 1u << 4,
  kQuarkStoryIndexRead = 1u << 5,
  kQuarkPictureDataRead = 1u << 6,
  kQuarkItemTagsRead = 1u << 8,
  kQuarkMarkerXPRa = 1u << 10,
  kQuarkLibrary = 1u << 11,
  kQuarkVersionFlagged = 1u << 12,
  kQuarkRetryLinkPastEnd = 1u << 19,
  kQuarkStopAtBadLink = 1u << 25,
  kQuarkStoppedAtBadLink = 1u << 26,
};

// The layout id of the one implicit layout of older projects ("CODX").
constexpr int32_t kQuarkImplicitLayoutID = 0x58444F43;

// Stream-directory ids of the document-wide records of format 1536 and
// later: each names the first block (0-based) of its record chain.
enum : int32_t {
  kQuarkStreamVersionInfo = 2,
  kQuarkStreamFontList = 3,
  kQuarkStreamFontNames = 4,
  kQuarkStreamColors = 5,
  kQuarkStreamParaStyleSheets = 6,
  kQuarkStreamCharStyleSheets = 7,
  kQuarkStreamHJSets = 8,
  kQuarkStreamLists = 9,
  kQuarkStreamTabLists = 10,
  kQuarkStreamFormats = 11,
  // The style records of format 1792 and later.
  kQuarkStreamLineStyles = 18,
  kQuarkStreamBulletStyles = 28,
  kQuarkStreamOutlineStyles = 29,
  kQuarkStreamConditionalStyles = 30,
  kQuarkStreamFootnoteStyles = 39,
  kQuarkStreamFootnoteContainers = 40,
  kQuarkStreamFootnoteStories = 41,
  kQuarkStreamGridStyles = 42,
  kQuarkStreamDocumentXTension = 105,
};

// One layout of a project, as the layout list names it.
struct QuarkLayout {
  int32_t selected = 0;
  uint8_t layoutFlags = 0;
  int32_t layoutId = 0;
  std::string name;  // UTF-8
  // Starts of the layout's three block chains: 1-based block numbers from the
  // list, 0-based block indexes for the implicit layout.
  int32_t chainStarts[3] = {};
  // The layout list's numbers are 1-based; the implicit layout's and a
  // library's are 0-based block indexes.
  bool oneBasedBlocks = false;
  // Set by the XTension data of the layout.
  int32_t extensionFlag = 0;
  int32_t extensionValue = 0;
  uint8_t layoutByte = 0;
  int32_t unused[2] = {-1, -1};
};

struct QuarkStoryIndexEntry {
  int32_t storyValue = 0;
  int32_t storyId = 0;
  int32_t storyBlock = 0;   // first block of the story's own object
  int32_t recordBlock = 0;  // first block of its index record
};

// An object slot that holds image data, and its first block (1-based).
struct QuarkImageBlock {
  int32_t slot = 0;
  int32_t block = 0;
};

// One entry of the link table of format 2560 and later.
struct VKQuarkPictureLink {
  VKUniStr1024 path = {};
  int32_t objectIndex = 0;
  int32_t linkValue = 0;
};

// One 'ZOCQ' entry of the item-tag stream.
struct VKQuarkItemTagEntry {
  int32_t tag = 0;
  VKUniStr1024 name = {};
  int32_t value = 0;
  int32_t valueA = 0;
  int32_t valueB = 0;
  VKUniStr1024 path = {};
};

// The settings the header fixes, and the reader's state bits.
struct QuarkDocumentSettings {
  int32_t facingPages = 0;
  int32_t settingsFlag = 0;
  int32_t autoLeadingValue = 0;  // 16.16
  int32_t autoLeadingFlag = 0;
  uint16_t passFlags = 0;
  uint32_t readerFlags = 0;
};

}  // namespace vkReader
