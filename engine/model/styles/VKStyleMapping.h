#pragma once

// How imported styles map to the document's (Word, RTF and Excel import
// preferences) and how object styles map to export tags.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

struct VKMSWordRTFStyleMapRec {
  VKRef<VKString> importedStyle;
  VKRef<VKString> documentStyle;
};

class VKMSWordRTFStyleMap : public VKModelObject<VKMSWordRTFStyleMapRec> {
 protected:
  ~VKMSWordRTFStyleMap() override = default;
};

// The sixteen values in the order the file holds them, and the style
// mappings (a VKArray of VKMSWordRTFStyleMap; null without any).
struct VKMSWordRTFImportPrefsRec {
  int32_t values[16] = {};
  VKRef<VKObject> styleMaps;
};

class VKMSWordRTFImportPrefs : public VKModelObject<VKMSWordRTFImportPrefsRec> {
 protected:
  ~VKMSWordRTFImportPrefs() override = default;
};

// Seven values in the order the file holds them and three texts
// (VKStrings) read between the sixth and the seventh.
struct VKExcelImportPrefsRec {
  int32_t values[8] = {};
  VKRef<VKObject> members[3];
};

class VKExcelImportPrefs : public VKModelObject<VKExcelImportPrefsRec> {
 protected:
  ~VKExcelImportPrefs() override = default;
};

struct VKStyleMappingDataRec {
  VKRef<VKString> sourceStyle;
  VKRef<VKString> mappedStyle;
  int32_t value = 0;  // the further value of an InDesign mapping, kept as read
};

class VKStyleMappingData : public VKModelObject<VKStyleMappingDataRec> {
 protected:
  ~VKStyleMappingData() override = default;
};

struct VKObjectStyleExportTagMapRec {
  VKRef<VKString> Self;
  VKRef<VKString> ExportType;
  VKRef<VKString> ExportTag;
  VKRef<VKString> ExportClass;
  VKRef<VKString> ExportAttributes;
  VKRef<VKObject> readerObjects[3];
};

class VKObjectStyleExportTagMap : public VKModelObject<VKObjectStyleExportTagMapRec> {
 protected:
  ~VKObjectStyleExportTagMap() override = default;
};

struct VKExportTagRec {
  VKRef<VKString> members[4];
};

class VKExportTag : public VKModelObject<VKExportTagRec> {
 protected:
  ~VKExportTag() override = default;
};
