#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"

namespace {

using ardix::testing::OpenedContext;
using ardix::testing::PDFBuilder;

// Object 10 holds `body`; the walk starts with the reference pushed, before
// the object's first token.
struct Walk {
  explicit Walk(const std::string &body) : opened(make(body)) {
    ref.number = 10;
    found = VKPDFPushReference(&opened.context, &ref) != 0;
  }
  ~Walk() { VKPDFPopReference(&opened.context, &ref); }

  static std::string make(const std::string &body) {
    PDFBuilder builder;
    builder.addObject(1, "<< /Type /Catalog >>");
    builder.addObject(10, body);
    builder.endRevision();
    return builder.text();
  }
  std::string token() const {
    std::string text;
    for (uint32_t index = 0; index < opened.context.token.count; ++index) {
      text.push_back(static_cast<char>(opened.context.token.units[index]));
    }
    return text;
  }
  // Walks with shape, leaving at the first level; onKey notes each token
  // with its depth ("/A@1") and ends the walk at "/Stop".
  std::vector<std::string> run(const VKPDFWalkShape &shape) {
    std::vector<std::string> seen;
    VKPDFWalkTokens(&opened.context, shape, VKPDFLeaveFirstLevel,
                    [&](VKPDFContext *, int32_t *depth) {
                      seen.push_back(token() + "@" + std::to_string(*depth));
                      return token() != "/Stop";
                    });
    return seen;
  }
  VKPDFContext *context() { return &opened.context; }

  OpenedContext opened;
  VKPDFObjectRef ref;
  bool found = false;
};

using Tokens = std::vector<std::string>;

TEST(VKPDFWalkTokens, HandsOnlyKeysToOnKeyUnlessTheShapeSaysOtherwise) {
  struct Case {
    const char *name;
    const char *body;
    VKPDFWalkShape shape;
    Tokens expected;
  };
  VKPDFWalkShape withComments;
  withComments.skipsComments = false;
  VKPDFWalkShape throughEndobj;
  throughEndobj.endsAtEndobj = false;
  const Case cases[] = {
      {"nesting and comments",
       "<< /A 1 %note\n /B << /C 2 >> /D >> /After",
       {},
       {"/A@1", "1@1", "/B@1", "/C@2", "2@2", "/D@1"}},
      {"a key ends the walk", "<< /A /Stop /B >>", {}, {"/A@1", "/Stop@1"}},
      {"comments to onKey", "<< /A %note\n >>", withComments, {"/A@1", "%note@1"}},
      {"endobj ends", "<< /A endobj /Stop >>", {}, {"/A@1"}},
      {"endobj to onKey", "<< /A endobj /Stop >>", throughEndobj, {"/A@1", "endobj@1", "/Stop@1"}},
  };
  for (const Case &test : cases) {
    Walk walk(test.body);
    ASSERT_TRUE(walk.found) << test.name;
    EXPECT_EQ(walk.run(test.shape), test.expected) << test.name;
  }
}

TEST(VKPDFWalkTokens, StartsAtTheCurrentTokenOrTheNextOne) {
  // readFirst off: the current token ("<<" here) is the walk's first.
  Walk current("<< /A 1 >> /After");
  ASSERT_TRUE(current.found);
  VKPDFNextToken(current.context());
  VKPDFWalkShape shape;
  shape.readFirst = false;
  EXPECT_EQ(current.run(shape), (Tokens{"/A@1", "1@1"}));
  EXPECT_EQ(current.token(), ">>");

  // Already inside the dictionary: the walk starts one level deep.
  Walk inside("<< /A << /B >> /C >> /After");
  ASSERT_TRUE(inside.found);
  VKPDFNextToken(inside.context());
  VKPDFWalkShape nested;
  nested.depth = 1;
  EXPECT_EQ(inside.run(nested), (Tokens{"/A@1", "/B@2", "/C@1"}));
  EXPECT_EQ(inside.token(), ">>");
}

TEST(VKPDFWalkTokens, KeepsTheTokenAKeyReadAhead) {
  // A key that read the token after its value hands it back: the walk sees
  // it without reading on.
  Walk walk("<< /Ahead /B /C >>");
  ASSERT_TRUE(walk.found);
  bool pending = false;
  VKPDFWalkShape shape;
  shape.keepsToken = &pending;
  Tokens seen;
  VKPDFWalkTokens(walk.context(), shape, VKPDFLeaveFirstLevel,
                  [&](VKPDFContext *context, int32_t *) {
                    seen.push_back(walk.token());
                    if (walk.token() == "/Ahead") {
                      VKPDFNextToken(context);
                      pending = true;
                    }
                    return true;
                  });
  EXPECT_EQ(seen, (Tokens{"/Ahead", "/B", "/C"}));
  EXPECT_FALSE(pending);
}

TEST(VKPDFWalkTokens, ReadsOnceMoreBeforeTheEndTestWhenAsked) {
  // The page object's walk reads the token after the one that closes it
  // only when the closing token does not end it; at the closing ">>" both
  // orders stop on it.
  for (bool readsBefore : {false, true}) {
    Walk walk("<< /A 1 >> /After");
    ASSERT_TRUE(walk.found);
    VKPDFNextToken(walk.context());
    VKPDFNextToken(walk.context());
    VKPDFWalkShape shape;
    shape.readFirst = false;
    shape.depth = 1;
    shape.readsBeforeEndTest = readsBefore;
    EXPECT_EQ(walk.run(shape), (Tokens{"/A@1", "1@1"})) << readsBefore;
    EXPECT_EQ(walk.token(), ">>") << readsBefore;
  }
}

}  // namespace
