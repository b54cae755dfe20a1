#pragma once

// The engine document of QuarkXPress projects (document type 4). The bridge
// makes it with create, then calls openFile, prepareToRead and read: read
// fixes the defaults the header gives, builds the stock colours and, from
// format 1536, the layout list and the story index. Pages, items, text and
// styles are built afterwards by the format passes of the post-processing.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/VKDocument.h"
#include "engine/readers/quark/QuarkFileMgr.h"

class VKAppPreferences;
class VKFilePath;
class VKInputStream;

namespace vkReader {

// The text of the document error a project gets when its records are
// enciphered and no usable cipher table is installed.
inline constexpr const char *kQuarkUnsupportedEncryptionText = "Unsupported Encryption Type";

class QuarkDocument : public VKDocument {
 public:
  // A new unread document (count 1); path and preferences may be null.
  static QuarkDocument *create(VKFilePath *path, VKAppPreferences *preferences);

  int32_t openFile(VKInputStream *stream) override;
  void closeFile() override;
  VKObject *fileManager() override { return fileManager_; }
  QuarkFileMgr *quarkFileManager() const { return fileManager_; }
  void adjustDefaults() override;
  // 0; -8 for a format version outside 768 .. 5120; -9 when the records are
  // enciphered and no usable cipher table is installed; -3 when the file's
  // key index is not valid.
  int32_t read() override;
  int64_t prepareToRead() override;

  // Marks layout index as chosen (a negative index chooses the first).
  void selectLayout(int32_t index);
  std::vector<std::string> layoutNames() const;
  int32_t currentLayout() const;
  // The two header values the later reads keep in the file manager.
  void copySetupToFileMgr();

  // Page size in points of two 16.16 values; A4 or US Letter (by the
  // interface language) when either is not positive.
  static void standardPageSize(int32_t widthFixed, int32_t heightFixed, double *width, double *height);
  double leadingValue(double leading) const;
  int32_t strokeTypeForLineStyle(int32_t code) const;
  uint16_t strokeTypeForFrameStyle(int32_t code) const;

  int32_t helveticaFontId = 0;
  int32_t timesFontId = 0;
  VKFilePath *sourcePath = nullptr;  // not retained

 protected:
  QuarkDocument(VKFilePath *path, VKAppPreferences *preferences);
  ~QuarkDocument() override;

 private:
  QuarkFileMgr *fileManager_ = nullptr;  // owned
};

// The model's measurement-unit code of a QuarkXPress unit code.
int32_t VKQuarkMeasurementUnits(int32_t code);

// True when the interface language asks for US Letter paper.
bool VKQuarkUsesLetterPaper();

}  // namespace vkReader
