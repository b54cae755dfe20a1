// The schema check the writer's tests rely on: parts of several schemas are
// validated in one run, and each fault is reported under its own part's
// schema, so that a sound part is never blamed and a faulty one never passes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/idml_writer/testing/SchemaValidation.h"

namespace {

const char *const kSoundStory =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<idPkg:Story xmlns:idPkg=\"http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging\" "
    "DOMVersion=\"20.0\"><Story Self=\"u1\"/></idPkg:Story>\n";

std::string withAttribute(std::string part, const std::string &attribute) {
  part.insert(part.find("<Story ") + 7, attribute + " ");
  return part;
}

TEST(SchemaValidation, EachFaultIsReportedUnderItsOwnPart) {
  if (!ardix::testing::canValidateSchemas()) GTEST_SKIP() << "jing or the IDML schemas are missing";
  const std::string faulty = withAttribute(kSoundStory, "Bogus=\"1\"");

  EXPECT_EQ(ardix::testing::schemaErrors({kSoundStory, kSoundStory}, "Stories/Story.rnc"), "");
  EXPECT_NE(ardix::testing::schemaErrors({kSoundStory, faulty}, "Stories/Story.rnc").find("Bogus"),
            std::string::npos);

  const auto messages =
      ardix::testing::schemaMessages({{"Stories/Story.rnc", {kSoundStory}},
                                      {"Stories/Story.rnc", {faulty, kSoundStory}},
                                      {"Stories/Story.rnc", {kSoundStory}}});
  ASSERT_TRUE(messages.has_value());
  ASSERT_EQ(messages->size(), 3u);
  EXPECT_EQ((*messages)[0], "");
  EXPECT_NE((*messages)[1].find("\"Bogus\" not allowed"), std::string::npos) << (*messages)[1];
  EXPECT_EQ((*messages)[2], "");

  // A schema that does not exist is a failure of the check, not a pass.
  EXPECT_FALSE(ardix::testing::schemaMessages({{"Stories/NoSuch.rnc", {kSoundStory}}}).has_value());
}

}  // namespace
