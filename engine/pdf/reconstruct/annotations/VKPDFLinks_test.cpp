/*
 * Checks address recognition, the import setting, the URI filter, hyperlink naming and the
 * decoding of document-encoded text. Most of the work rests on OneLine, which opens a one-page
 * document, gives it a text frame with a story and builds a matching line record by hand. Its
 * link() runs the whole text through VKPDFLinkURLsInRun, after which the tests read the sources
 * and destinations stored in the document. A new OneLine brings a new document, so neither
 * hyperlinks nor the name counter carry over between subjects.
 */
#include "engine/pdf/reconstruct/annotations/VKPDFLinks.h"
#include "engine/pdf/reconstruct/annotations/VKPDFNavigation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/navigation/VKHyperlinkDestination.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/model/text/VKStory.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/interactive/VKPDFInteractive.h"
#include "engine/pdf/content/interpreter/testing/VKPDFInterpreterTesting.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/reading/VKPDFReadingSteps.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"

namespace {

using ardix::testing::onePageFile;
using ardix::testing::OpenedDocument;

// A text frame whose story holds one line of text, with the line's
// character records.
struct OneLine {
  // The story gets the text plus a closing "\r", while the line has records for the text alone, so
  // length() leaves the paragraph end out. The zeroed line has textOffset and leadingCharacters 0,
  // which makes record indices equal to story positions.
  explicit OneLine(const std::u16string &text) : opened(onePageFile("")) {
    context = opened.document->context();
    VKPDFApplyImportDefaults(context);
    frame = VKRef<VKPageItem>::adopt(new VKPageItem(opened.document->dataRec));
    frame->record.itemKind = kVKPageItemTextFrame;
    frame->record.Self = 0x500;
    auto units = VKRef<VKData>::adopt(new VKData(sizeof(char16_t), 0, 64, 64, false));
    std::u16string withEnd = text + u"\r";
    std::memcpy(units->appendElements(static_cast<int64_t>(withEnd.size()), false), withEnd.data(),
                withEnd.size() * sizeof(char16_t));
    units->retain();
    story = VKAddFrameStory(opened.document->dataRec, frame.get(), units.get());
    line = {};
    line.characters = new VKData(sizeof(VKPDFTextChar), 0, 64, 64, true);
    for (char16_t code : text) {
      // The pointer is used before the next append, which may move the elements.
      auto *character = static_cast<VKPDFTextChar *>(line.characters->appendElements(1, true));
      character->code = code;
      character->advance = 6;
    }
  }
  // The line holds a plain pointer to its characters, so the fixture has to release them itself.
  ~OneLine() { VKReleaseAndNull(&line.characters); }

  int32_t link() {
    return VKPDFLinkURLsInRun(context, frame.get(), &line, 0, static_cast<int32_t>(length()));
  }
  int64_t length() const { return line.characters->count(); }
  // The URL of the last hyperlink made; empty when none.
  std::string lastURL() const {
    // The destination array may be absent until a first hyperlink is made, hence the null test
    // before the count.
    const VKArray *destinations = opened.document->dataRec->hyperlinkDestinations;
    if (destinations == nullptr || destinations->count() == 0) return {};
    const auto *destination = static_cast<const VKHyperlinkDestination *>(
        destinations->objectAtIndex(destinations->count() - 1));
    return destination->record.DestinationURL->cString();
  }

  // Declared before the frame so that it is destroyed after it: the frame was built on this
  // document's data.
  OpenedDocument opened;
  VKPDFContext *context = nullptr;
  VKRef<VKPageItem> frame;
  VKStory *story = nullptr;
  VKPDFTextLine line;
};

// The status is 0 for a link and for no match alike, so the stored URL is what tells the cases
// apart. The inputs cover a full URL, text before a scheme, a mail address, trailing punctuation,
// a run that is too short, digits in the ending and text without a dot.
TEST(VKPDFLinks, WebAddressesInARunBecomeURLHyperlinks) {
  const struct {
    const char16_t *run;
    const char *url;  // empty: no hyperlink
  } cases[] = {
      {u"https://example.org/a?b=1", "https://example.org/a?b=1"},
      {u"see https://example.org", "https://example.org"},
      {u"mail@example.com", "http://example.com"},
      {u"example.com,", "http://example.com"},
      {u"wiki.de!", "http://wiki.de"},
      {u"ab", ""},
      {u"host.c0m", ""},
      {u"1.234", ""},
      {u"plain words", ""},
  };
  for (const auto &test : cases) {
    OneLine subject(test.run);
    SCOPED_TRACE(subject.length());
    SCOPED_TRACE(test.url);
    const int32_t status = subject.link();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(subject.lastURL(), test.url);
    // Read after linking, since the array may not exist beforehand; each case has its own
    // document, so source 0 is the one just made.
    const VKArray *sources = subject.opened.document->dataRec->hyperlinkSources;
    if (*test.url != 0) {
      ASSERT_NE(sources, nullptr);
      // The whole run is the link's text.
      const auto *source = static_cast<const VKHyperlinkSource *>(sources->objectAtIndex(0));
      EXPECT_EQ(source->record.start, 0);
      // The end is the run's length even where the URL is shorter: "example.com," links 12
      // characters, though its address leaves out the comma.
      EXPECT_EQ(source->record.end, subject.length());
      EXPECT_EQ(source->record.sourceStory, subject.story->record.Self);
      EXPECT_EQ(source->record.origin, 1);
      EXPECT_EQ(source->record.useCount, 1);
    }
  }
}

TEST(VKPDFLinks, NothingIsLinkedWithTheSettingOff) {
  OneLine subject(u"https://example.org");
  // Switched off after the fixture applied the import defaults, which would otherwise set it
  // again. The text is one that is linked with the defaults, so the missing source array is due to
  // the setting.
  subject.context->content->importSettings.importHyperlinks = 0;
  EXPECT_EQ(subject.link(), 0);
  EXPECT_EQ(subject.opened.document->dataRec->hyperlinkSources, nullptr);
}

TEST(VKPDFLinks, UnsafeURIsAndHyperlinkNames) {
  // Mixed case and a leading blank are included because the check is meant to see through both.
  for (const char *uri : {"javascript:alert(1)", " JavaScript:x", "file:///etc/passwd", "FILE:x"}) {
    VKUniStr1024 text;
    VKUniStrSetCString(&text, uri);
    EXPECT_TRUE(VKPDFIsUnsafeLinkURI(&text)) << uri;
  }
  for (const char *uri : {"http://a", "https://a", "mailto:a@b.c", "#page"}) {
    VKUniStr1024 text;
    VKUniStrSetCString(&text, uri);
    EXPECT_FALSE(VKPDFIsUnsafeLinkURI(&text)) << uri;
  }
  OneLine subject(u"x");
  char names[3][32];
  int32_t number = 0;
  for (int index = 0; index < 3; ++index) {
    // The counter is moved to 122 before the third name, so that it becomes 123 and shows that two
    // digits are a minimum, not a limit. The first two names count up from a new document's
    // counter.
    subject.context->reconstruction->hyperlinkCounter =
        index == 2 ? 122 : subject.context->reconstruction->hyperlinkCounter;
    VKUniStr1024 name;
    VKPDFNextHyperlinkName(subject.context, &name, &number);
    VKUniStrToUTF8(&name, names[index]);
  }
  EXPECT_STREQ(names[0], "Hyperlink01");
  EXPECT_STREQ(names[1], "Hyperlink02");
  EXPECT_STREQ(names[2], "Hyperlink123");
  EXPECT_EQ(number, 123);
}

TEST(VKPDFLinks, DocEncodedTextGetsItsCharacters) {
  // Codes 0x90, 0x80 and 0x18 take their PDFDocEncoding meanings: right quote, bullet and breve.
  // U+00E9 and the U+2019 already in the input must come through unchanged.
  EXPECT_EQ(VKPDFDocEncodedText(u"d\u0090une \u0080 \u0018 \u00e9 \u2019"),
            u"d\u2019une \u2022 \u02d8 \u00e9 \u2019");
}

}  // namespace
