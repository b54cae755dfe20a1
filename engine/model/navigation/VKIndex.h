#pragma once

// The index of a document: its topics (a tree of topics with their texts),
// cross-references between topics, markers in stories, and the header and
// sort settings of the generated index. Kept in the document's indexTopics
// dictionary and its index option members.

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

// An Index element with its topics.
struct VKTopicIndexRec {
  int32_t Self = 0;
  VKRef<VKArray> topics;  // VKTopics
};

class VKTopicIndex : public VKModelObject<VKTopicIndexRec> {
 protected:
  ~VKTopicIndex() override = default;
};

// A Topic as a node of the topic tree.
struct VKTopicRec {
  int32_t Self = 0;
  int32_t level = 0;
  int32_t values[2] = {};
  VKRef<VKArray> subTopics;  // VKTopics
  VKRef<VKArray> texts;      // VKTopicStrs
};

class VKTopic : public VKModelObject<VKTopicRec> {
 protected:
  ~VKTopic() override = default;
};

// A Topic with its texts.
struct VKTopicStrRec {
  int32_t values[2] = {};
  VKRef<VKString> Self;
  VKRef<VKString> Name;
  VKRef<VKString> SortOrder;
  VKRef<VKObject> readerObjects[3];
};

class VKTopicStr : public VKModelObject<VKTopicStrRec> {
 protected:
  ~VKTopicStr() override = default;
};

struct VKIndexXRefIDRec {
  int32_t id = 0;
};

class VKIndexXRefID : public VKModelObject<VKIndexXRefIDRec> {
 protected:
  ~VKIndexXRefID() override = default;
};

// A CrossReference between topics.
struct VKIndexXRefRec {
  int32_t Self = 0;
  int32_t ReferencedTopic = 0;
  int32_t CrossReferenceType = 0;
  VKRef<VKString> CustomTypeString;
};

class VKIndexXRef : public VKModelObject<VKIndexXRefRec> {
 protected:
  ~VKIndexXRef() override = default;
};

// An index marker in a story (IDML PageReference). The IDML reader keeps it
// in its story's pageReferences with a zero-width marker (U+EF11) at its
// anchor position.
struct VKTextIndexAnchorRec {
  int32_t Self = 0;
  int32_t topic = 0;
  int32_t anchorPosition = 0;  // the story's text length when read
  int32_t PageReferenceType = 0;
  int32_t PageNumberStyleOverride = 0;  // character style id, 0 for none
  // PageReferenceLimit: a paragraph style id (ToNextUseOfStyle) or a count
  // (ForNextNParagraphs, ForNextNPages).
  int32_t limitStyle = 0;
  int32_t limitCount = 0;
};

class VKTextIndexAnchor : public VKModelObject<VKTextIndexAnchorRec> {
 protected:
  ~VKTextIndexAnchor() override = default;
};

struct VKIndexTextStoryRec {
  int32_t values[4] = {};
};

class VKIndexTextStory : public VKModelObject<VKIndexTextStoryRec> {
 protected:
  ~VKIndexTextStory() override = default;
};

struct VKIndexInstanceRec {
  int32_t values[2] = {};
  VKRef<VKObject> members[2];
};

class VKIndexInstance : public VKModelObject<VKIndexInstanceRec> {
 protected:
  ~VKIndexInstance() override = default;
};

// The levels of an IndexHeaderSetting: the setting, its groups and their
// section headers.
struct VKIndexHeaderSettingRec {
  VKRef<VKString> HeaderSetName;
  VKRef<VKString> HeaderSetLanguage;
  int32_t IndexHeaderSetHandler = 0;
  int32_t IndexHeaderSetGroupValue = 0;
  int32_t IndexHeaderSetGroupOptionValue = 0;
  VKRef<VKArray> groups;  // VKIndexHeaderGroups
};

class VKIndexHeaderSetting : public VKModelObject<VKIndexHeaderSettingRec> {
 protected:
  ~VKIndexHeaderSetting() override = default;
};

struct VKIndexHeaderGroupRec {
  int32_t IndexHeaderGroupType = 0;
  VKRef<VKString> InternalName;
  VKRef<VKString> UIString;
  VKRef<VKString> DocumentString;
  int32_t Visibility = 0;
  VKRef<VKArray> SectionHeaderArray;  // VKIndexSectionHeaders
};

class VKIndexHeaderGroup : public VKModelObject<VKIndexHeaderGroupRec> {
 protected:
  ~VKIndexHeaderGroup() override = default;
};

struct VKIndexSectionHeaderRec {
  int32_t SectionHeaderType = 0;
  VKRef<VKString> SortingHeaderString;
  VKRef<VKString> UIString;
  VKRef<VKString> DocumentString;
};

class VKIndexSectionHeader : public VKModelObject<VKIndexSectionHeaderRec> {
 protected:
  ~VKIndexSectionHeader() override = default;
};

// An IndexingSortOption.
struct VKIndexSortOptionRec {
  VKRef<VKString> Self;
  VKRef<VKString> Name;
  int32_t Include = 0;
  int32_t Priority = 0;
  int32_t HeaderType = 0;
};

class VKIndexSortOption : public VKModelObject<VKIndexSortOptionRec> {
 protected:
  ~VKIndexSortOption() override = default;
};
