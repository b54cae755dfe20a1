#pragma once

// InCopy assignments (IDML Assignment, AssignedStory), articles (Article)
// and document users (DocumentUser).

#include <cstdint>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

struct VKAssignmentRec {
  int32_t Self = 0;
  VKRef<VKString> Name;
  VKRef<VKString> UserName;
  int32_t ExportOptions = 0;
  int32_t IncludeLinksWhenPackage = 0;
  VKRef<VKString> FilePath;
  int32_t value = 0;
  VKRef<VKObject> stories;  // VKBinaryDict of VKAssignedStories by id
  int32_t FrameColor = 0;   // stock colour id; 0 for none
  int32_t assignedStoryCount = 0;
};

class VKAssignment : public VKModelObject<VKAssignmentRec> {
 protected:
  ~VKAssignment() override = default;
};

struct VKAssignedStoryRec {
  int32_t Self = 0;
  int32_t StoryReference = 0;
  VKRef<VKString> FilePath;
  VKRef<VKString> Name;
  int32_t ExportOptions = 0;
  int32_t assignmentID = 0;
};

class VKAssignedStory : public VKModelObject<VKAssignedStoryRec> {
 protected:
  ~VKAssignedStory() override = default;
};

struct VKArticleRec {
  int32_t Self = 0;
  VKRef<VKString> Name;
  int32_t ArticleExportStatus = 0;
  VKRef<VKObject> members;  // VKData of page item ids
};

class VKArticle : public VKModelObject<VKArticleRec> {
 protected:
  ~VKArticle() override = default;
};

struct VKDocUserRec {
  VKRef<VKString> UserName;
  int32_t UserColor = 0;  // colour code from the user's Properties
};

class VKDocUser : public VKModelObject<VKDocUserRec> {
 protected:
  ~VKDocUser() override = default;
};
