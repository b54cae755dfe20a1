// File specifications read from the dictionaries of a small PDF: strings,
// inline and referenced dictionaries, a /F that is itself a dictionary or a
// reference, the "/Filespec" key, and loops of references.

#include "engine/pdf/content/objects/VKPDFFileSpecification.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/strings/VKUniStr.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

using ardix::testing::OpenedContext;
using ardix::testing::PDFBuilder;

std::string utf8(const std::u16string &name) {
  VKUniStr1024 text;
  VKUniStrSetChars(&text, name.data(), static_cast<int64_t>(name.size()));
  char buffer[kVKCStringBufferSize];
  VKUniStrToUTF8(&text, buffer);
  return buffer;
}

TEST(VKPDFFileSpecification, StringsDictionariesAndReferences) {
  PDFBuilder builder;
  builder.addObject(1, "<< /Type /Catalog >>");
  builder.addObject(11, "(linked.tif)");
  builder.addObject(12, "<< /Type /Filespec /F 11 0 R >>");
  builder.addObject(13, "<< /Type /Filespec /F 12 0 R /UF 14 0 R >>");
  builder.addObject(14, "<FEFF00750066002E00740069006600>");
  builder.addObject(15, "<< /F 15 0 R >>");
  builder.addObject(16, "<< /F 17 0 R >>");
  builder.addObject(17, "<< /F 16 0 R /DOS (dos.tif) >>");
  struct Case {
    const char *value;
    const char *name;
    int32_t reference;
  };
  const Case cases[] = {
      // A colon-separated path is named by its POSIX form.
      {"(Disk:Folder:a.tif)", "/Volumes/Disk/Folder/a.tif", 0},
      {"<612E746966>", "a.tif", 0},
      {"<< /Type /Filespec /F (f.tif) /UF (uf.tif) >>", "uf.tif", 0},
      {"<< /Type /Filespec /F (f.tif) /Mac (mac.tif) >>", "f.tif", 0},
      {"<< /Unix (unix.tif) >>", "unix.tif", 0},
      // /F holding a further dictionary or a reference.
      {"<< /Type /Filespec /F << /F (inner.tif) >> >>", "inner.tif", 0},
      {"<< /F 11 0 R >>", "linked.tif", 0},
      // The specification's reference is kept; its /F is one more
      // reference away.
      {"12 0 R", "linked.tif", 12},
      {"13 0 R", "uf.tif", 13},
      // "/Filespec" followed by "/F": the value after it is the name.
      {"<< /Filespec /F (spec.tif) >>", "spec.tif", 0},
      {"<< /Filespec /EF << /F 3 0 R >> /F (after.tif) >>", "after.tif", 0},
      // Loops of references end; a name found beside them still counts.
      {"15 0 R", "", 15},
      {"16 0 R", "dos.tif", 16},
      {"[(a.tif)]", "", 0},
      {"/Name", "", 0},
      {"99 0 R", "", 99},
  };
  int32_t number = 20;
  for (const Case &entry : cases)
    builder.addObject(number++, std::string("<< /FS ") + entry.value + " /N 7 >>");
  builder.endRevision();
  OpenedContext opened(builder.text());
  ASSERT_EQ(opened.status, 0);
  number = 20;
  for (const Case &entry : cases) {
    VKPDFObjectRef ref;
    ref.number = number++;
    VKPDFFileSpecification specification;
    int32_t after = 0;
    VKPDFWalkDictionary(&opened.context, &ref, [&](VKPDFContext *walking) {
      if (VKPDFTokenIs(walking, "/FS")) {
        specification = VKPDFReadFileSpec(walking);
      } else if (VKPDFTokenIs(walking, "/N")) {
        after = VKPDFReadIntegerValue(walking);
      } else {
        VKPDFSkipValue(walking);
      }
      return true;
    });
    EXPECT_EQ(utf8(specification.name), entry.name) << entry.value;
    EXPECT_EQ(specification.objectRef.number, entry.reference) << entry.value;
    EXPECT_EQ(specification.objectRef.stream, nullptr) << entry.value;
    // The reader stands after the value: the next key is read.
    EXPECT_EQ(after, 7) << entry.value;
  }
  EXPECT_EQ(opened.context.referenceStack, nullptr);
}

TEST(VKPDFFileSpecification, TruncatedValuesEnd) {
  for (const char *tail : {"<< /F << /F (a", "<< /F 12 0", "(open", "<< /Filespec"}) {
    PDFBuilder builder;
    builder.addObject(1, "<< /Type /Catalog >>");
    builder.addObject(12, "<< /F (x.tif) >>");
    builder.endRevision();
    std::string bytes = builder.text() + "20 0 obj\n<< /FS " + tail;
    OpenedContext opened(bytes);
    VKPDFObjectRef ref;
    ref.number = 20;
    VKPDFWalkDictionary(&opened.context, &ref, [&](VKPDFContext *walking) {
      if (VKPDFTokenIs(walking, "/FS")) {
        VKPDFReadFileSpec(walking);
      } else {
        VKPDFSkipValue(walking);
      }
      return true;
    });
    SUCCEED() << tail;
  }
}

}  // namespace
