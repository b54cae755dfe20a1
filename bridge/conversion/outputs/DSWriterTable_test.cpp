#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bridge/conversion/DSConversionController.h"
#include "bridge/conversion/outputs/DSStoryEncodings.h"
#include "bridge/conversion/outputs/DSWriterDescriptor.h"
#include "bridge/conversion/outputs/VKExportKinds.h"

namespace {

// Every word that names an output names one, and the rows agree with the
// exporter's kinds and the extensions the conversion reports.
TEST(WriterTable, EachWordNamesOneOutput) {
  std::set<int32_t> types;
  std::set<std::string> toolWords, panes, storyIdentifiers;
  for (const DSWriterDescriptor &writer : DSWriterDescriptors()) {
    SCOPED_TRACE(writer.name);
    EXPECT_TRUE(types.insert(writer.type).second);
    EXPECT_EQ(DSWriterFor(writer.type), &writer);
    ASSERT_NE(writer.write, nullptr);
    EXPECT_EQ(DSConversionController::fileExtensionForConversionType(writer.type),
              writer.extension);
    for (const std::string &word : writer.toolNames) EXPECT_TRUE(toolWords.insert(word).second);
    if (writer.paneTitle != nullptr) EXPECT_TRUE(panes.insert(writer.paneTitle).second);
    if (writer.storiesIdentifier != nullptr)
      EXPECT_TRUE(storyIdentifiers.insert(writer.storiesIdentifier).second);
    EXPECT_NE(writer.automationSetting, nullptr);
    EXPECT_FALSE(writer.drawsPages() && writer.storyText);
    // The story-text outputs, and only they, have an encoding.
    const DSStoryEncoding *encoding = DSStoryEncodingFor(writer.type);
    EXPECT_EQ(encoding != nullptr, writer.storyText);
    if (encoding != nullptr) EXPECT_EQ(encoding->type, writer.type);
    if (writer.drawsPages()) {
      // The exporter's files carry the output's extension, or its short
      // form (".tif", ".jpg").
      const std::string kindExtension = VKExportKindRowFor(writer.exportKind).extension;
      EXPECT_EQ(std::string(writer.extension).rfind(kindExtension.substr(1, 3), 0), 0u)
          << kindExtension;
    }
  }
  EXPECT_EQ(types.size(), 13u);
  // The values that name no output have no row.
  for (int32_t type : {2, 3, 8, 9, 10, 18, -1}) EXPECT_EQ(DSWriterFor(type), nullptr) << type;
  EXPECT_EQ(DSConversionController::fileExtensionForConversionType(static_cast<ConversionType>(9)),
            "Unknown");
}

// An export beside its source goes into "<base>_<extension>", the one file
// in it is "<base>.<extension>"; the three text outputs share "txt".
TEST(WriterTable, ExportFoldersAreNamedAfterTheSourceAndTheExtension) {
  const struct {
    int32_t type;
    const char *folder;
    const char *file;
  } cases[] = {
      {ConversionTypeIDML, "Flyer 2_idml", "Flyer 2.idml"},
      {ConversionTypeJPEG, "Flyer 2_jpg", "Flyer 2.jpg"},
      {ConversionTypeTIFF, "Flyer 2_tiff", "Flyer 2.tiff"},
      {ConversionTypeTextUTF16, "Flyer 2_txt", "Flyer 2.txt"},
      {ConversionTypeWord, "Flyer 2_docx", "Flyer 2.docx"},
  };
  for (const auto &entry : cases) {
    SCOPED_TRACE(entry.folder);
    ASSERT_NE(DSWriterFor(entry.type), nullptr);
    EXPECT_EQ(DSWriterFor(entry.type)->folderName("Flyer 2"), entry.folder);
    EXPECT_EQ(DSWriterFor(entry.type)->fileName("Flyer 2"), entry.file);
    EXPECT_EQ(DSWriterFolderName(entry.type, "Flyer 2"), entry.folder);
  }
  EXPECT_EQ(DSWriterFolderName(9, "Flyer 2"), std::nullopt);
}

TEST(WriterTable, AKindNoRowNamesIsWrittenAsTIFF) {
  EXPECT_EQ(&VKExportKindRowFor(99), &VKExportKindRowFor(kVKExportTIFF));
  EXPECT_FALSE(VKExportKindRowFor(kVKExportPDF).usesResolution);
  EXPECT_FALSE(VKExportKindRowFor(kVKExportGIF).usesResolution);
  EXPECT_TRUE(VKExportKindRowFor(kVKExportPNG).usesResolution);
}

}  // namespace
