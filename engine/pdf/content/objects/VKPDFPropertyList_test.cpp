/*
 * Builds small PDF texts in memory, reads one property-list dictionary from each and checks the
 * fields of the resulting record. Each test constructs a PropertiesFile, whose constructor builds
 * the text, opens it and runs the reader on object 10, so the test body only compares values.
 * Helper objects, such as the group a membership dictionary names, go into the same text under
 * their own numbers.
 */
#include "engine/pdf/content/objects/VKPDFPropertyList.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"

namespace {

using ardix::testing::OpenedContext;
using ardix::testing::PDFBuilder;

// Reads object 10, `body`, beside the objects in `others`.
struct PropertiesFile {
  PropertiesFile(const std::string &body,
                 std::initializer_list<std::pair<int, std::string>> others = {})
      : opened(make(body, others)) {
    // The file must open before the read means anything. EXPECT lets the constructor go on, so a
    // broken file also shows up as failed field checks.
    EXPECT_EQ(opened.status, 0);
    VKPDFObjectRef ref;
    ref.number = 10;
    VKPDFReadProperties(&opened.context, &ref, &properties);
    // The reader must leave no entry on the context's reference stack, also when it followed a
    // reference to another object.
    EXPECT_EQ(opened.context.referenceStack, nullptr);
  }
  // Runs before the members are destroyed, so the record's resources and colour space are released
  // while the context still exists.
  ~PropertiesFile() { VKPDFPropertiesRelease(&properties); }

  // Static because the constructor calls it while initialising the first member, before the object
  // is complete.
  static std::string make(const std::string &body,
                          std::initializer_list<std::pair<int, std::string>> others) {
    PDFBuilder builder;
    builder.addObject(1, "<< /Type /Catalog >>");
    for (const auto &[number, text] : others) builder.addObject(number, text);
    builder.addObject(10, body);
    builder.endRevision();
    return builder.text();
  }

  OpenedContext opened;
  VKPDFProperties properties;
};

TEST(VKPDFPropertyList, ReadsOptionalContentGroups) {
  PropertiesFile group(
      "<< /Type /OCG /Name (Layer 1) /Intent [/View /Design] /Usage << /Print << "
      "/PrintState /ON >> >> /MCID 12.7 >>");
  EXPECT_EQ(group.properties.propertiesKind, kVKPDFPropertiesOCG);
  EXPECT_EQ(VKUniStrCompareCString(&group.properties.groupName, "Layer 1"), 0);
  // A real number is cut to an integer, not rounded: 12.7 gives 12.
  EXPECT_EQ(group.properties.mcid, 12);

  // A membership dictionary takes the name of the group it names.
  PropertiesFile membership("<< /Type /OCMD /OCGs [5 0 R] /P /AnyOn >>",
                            {{5, "<< /Type /OCG /Name (Shadows) >>"}});
  EXPECT_EQ(membership.properties.propertiesKind, kVKPDFPropertiesOCMD);
  EXPECT_EQ(VKUniStrCompareCString(&membership.properties.groupName, "Shadows"), 0);
  EXPECT_EQ(membership.properties.visibility, 1);
}

TEST(VKPDFPropertyList, ReadsKindsAndTexts) {
  const std::pair<std::string, int32_t> kinds[] = {{"/MetaData", kVKPDFPropertiesMetadata},
                                                   {"/Metadata", kVKPDFPropertiesMetadata},
                                                   {"/PropertyList", kVKPDFPropertiesPropertyList},
                                                   {"/Other", 0}};
  for (const auto &[type, kind] : kinds) {
    PropertiesFile file("<< /Type " + type + " /Title (T) /Creator <FEFF0041> /Author (Ann) >>");
    EXPECT_EQ(file.properties.propertiesKind, kind) << type;
    EXPECT_EQ(VKUniStrCompareCString(&file.properties.title, "T"), 0);
    // The hex string is UTF-16BE with a byte order mark: FEFF, then 0041, which is "A".
    EXPECT_EQ(VKUniStrCompareCString(&file.properties.creator, "A"), 0);
    EXPECT_EQ(VKUniStrCompareCString(&file.properties.author, "Ann"), 0);
  }
}

TEST(VKPDFPropertyList, ReadsADropShadowStyle) {
  PropertiesFile file(
      "<< /Style << /Type /Style /Subtype /Shadow /Color [0.5 0 0 0.25 1] "
      "/ColorSpace /DeviceCMYK /Offset [3 -3 9] /Radius 2.5 /Nested << /A 1 >> >> "
      "/Resources << /Font << /F1 7 0 R >> >> /MCID 4 >>");
  const VKPDFProperties &properties = file.properties;
  EXPECT_EQ(properties.shadow, 1);
  // The count covers all five numbers of /Color, while styleColor has four slots; the count alone
  // is no bound for indexing the array.
  EXPECT_EQ(properties.styleColorCount, 5);
  // Components are scaled by 65535 and cut: 0.5 gives 32767.5, stored as 32767, and 0.25 gives
  // 16383.75, stored as 16383.
  EXPECT_EQ(properties.styleColor[0], 32767);
  EXPECT_EQ(properties.styleColor[1], 0);
  EXPECT_EQ(properties.styleColor[3], 16383);
  EXPECT_EQ(properties.styleOffsetX, 3);
  EXPECT_EQ(properties.styleOffsetY, -3);
  EXPECT_EQ(properties.styleRadius, 2.5);
  EXPECT_EQ(properties.styleColorSpace.color.model, kVKPDFModelCMYK);
  // /Resources and /MCID follow the style, so these checks also show that its nested dictionary
  // was skipped to the right end.
  ASSERT_NE(properties.header.resources, nullptr);
  EXPECT_NE(VKPDFResourceNamed(properties.header.resources->map(kVKPDFResourceFont), "F1"),
            nullptr);
  EXPECT_EQ(properties.mcid, 4);
}

TEST(VKPDFPropertyList, StopsAtTheStreamData) {
  // The data holds what would be keys; none of it is read.
  PropertiesFile file(
      "<< /Type /Metadata /Subtype /XML /Length 14 >>\nstream\n/MCID 99 /A 1\nendstream");
  EXPECT_EQ(file.properties.propertiesKind, kVKPDFPropertiesMetadata);
  EXPECT_EQ(file.properties.xmlSubtype, 1);
  EXPECT_EQ(file.properties.streamLength, 14);
  // Reading on into the data would have given 99.
  EXPECT_EQ(file.properties.mcid, 0);
}

}  // namespace
