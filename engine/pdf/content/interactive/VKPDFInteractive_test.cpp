#include "engine/pdf/content/interactive/VKPDFInteractive.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/interpreter/testing/VKPDFInterpreterTesting.h"
#include "engine/pdf/reconstruct/reading/VKPDFReadingSteps.h"

namespace {

using ardix::testing::onePageFile;
using ardix::testing::OpenedDocument;

// A one-page document (the page is object 3) read as the driver reads it:
// page records, outline and names, forms, then the page with its
// annotations.
struct ReadDocument {
  explicit ReadDocument(const std::string &file, bool allGatesOff = false)
      : document(std::make_unique<OpenedDocument>(file)) {
    context = document->document->context();
    VKPDFApplyImportDefaults(context);
    if (allGatesOff) {
      VKPDFImportSettings &settings = context->content->importSettings;
      settings.importHyperlinks = settings.importBookmarks = settings.importForms = 0;
      settings.importAnnotations = settings.keepAnnotations = 0;
    }
    VKPDFBuildPageRecords(context);
    VKPDFMeasurePages(context);
    VKPDFReadOutlinesAndNames(context);
    VKPDFReadAcroForms(context);
    if (!context->pages.empty()) {
      page = &context->pages[0];
      VKPDFReadPage(context, page);
    }
  }
  std::vector<VKPDFAnnotation> &annotations() {
    static std::vector<VKPDFAnnotation> none;
    std::vector<VKPDFAnnotation> *list = VKPDFAnnotationList(context);
    return list != nullptr ? *list : none;
  }
  std::vector<std::pair<int32_t, int32_t>> errors() const { return document->errors(); }

  std::unique_ptr<OpenedDocument> document;
  VKPDFContext *context = nullptr;
  VKPDFPage *page = nullptr;
};

// A page whose /Annots is [10 0 R] and object 10 is the annotation body.
std::string annotationFile(const std::string &body, const std::vector<std::string> &more = {}) {
  std::vector<std::string> objects = {body};
  objects.insert(objects.end(), more.begin(), more.end());
  return onePageFile("", "/Annots [10 0 R]", objects);
}

TEST(VKPDFAnnotations, ReferencesAreReadOnceAndInlineDictionariesAllKept) {
  ReadDocument twice(
      onePageFile("", "/Annots [10 0 R 10 0 R]", {"<< /Subtype /Text /Rect [1 2 3 4] >>"}));
  ASSERT_EQ(twice.annotations().size(), 1u);
  EXPECT_EQ(twice.annotations()[0].objectRef.number, 10);
  EXPECT_EQ(twice.annotations()[0].kind, kVKPDFAnnotText);

  ReadDocument inlined(onePageFile("",
                                   "/Annots [<< /Subtype /Square /Rect [0 0 10 10] >> << /Subtype "
                                   "/Square /Rect [0 0 10 10] >>]"));
  ASSERT_EQ(inlined.annotations().size(), 2u);
  EXPECT_EQ(inlined.annotations()[0].objectRef.number, 0);
  EXPECT_EQ(inlined.annotations()[1].kind, kVKPDFAnnotSquare);

  // An /Annots array given by reference, with a null entry.
  ReadDocument referenced(
      onePageFile("", "/Annots 10 0 R",
                  {"[11 0 R null 12 0 R]", "<< /Subtype /Link /Rect [0 0 5 5] >>",
                   "<< /Subtype /Popup /Rect [0 0 5 5] >>"}));
  ASSERT_EQ(referenced.annotations().size(), 2u);
  EXPECT_EQ(referenced.annotations()[1].kind, kVKPDFAnnotPopup);
}

TEST(VKPDFAnnotations, KeyValuesAsTable) {
  struct Case {
    const char *body;
    void (*check)(const VKPDFAnnotation &);
  };
  const Case cases[] = {
      {"<< /C [] >>", [](const VKPDFAnnotation &a) { EXPECT_EQ(a.colorCount, 0); }},
      {"<< /C [0.123 0.456 0.789] >>",
       [](const VKPDFAnnotation &a) {
         EXPECT_EQ(a.colorCount, 3);
         EXPECT_DOUBLE_EQ(a.color[0], 0.12);
         EXPECT_DOUBLE_EQ(a.color[1], 0.46);
         EXPECT_DOUBLE_EQ(a.color[2], 0.79);
       }},
      {"<< /C [1 0 0 0 1] >>", [](const VKPDFAnnotation &a) { EXPECT_EQ(a.colorCount, 4); }},
      {"<< /Rect [1 2 3 4] >>", [](const VKPDFAnnotation &a) { EXPECT_EQ(a.colorCount, 3); }},
      {"<< /Subtype /Watermark >>",
       [](const VKPDFAnnotation &a) { EXPECT_EQ(a.kind, kVKPDFAnnotWatermark); }},
      {"<< /Subtype /Unheard >>", [](const VKPDFAnnotation &a) { EXPECT_EQ(a.kind, 0); }},
      {"<< /H /P >>",
       [](const VKPDFAnnotation &a) { EXPECT_EQ((a.flags >> kVKPDFAnnotHighlightShift) & 7, 4u); }},
      {"<< /H /T >>",
       [](const VKPDFAnnotation &a) { EXPECT_EQ((a.flags >> kVKPDFAnnotHighlightShift) & 7, 4u); }},
      {"<< /H 2 /Contents (next) >>",
       [](const VKPDFAnnotation &a) {
         EXPECT_EQ((a.flags >> kVKPDFAnnotHighlightShift) & 7, 0u);
         EXPECT_EQ(a.contents, u"next");
       }},
      {"<< /L [10 20 110 120] >>",
       [](const VKPDFAnnotation &a) {
         EXPECT_EQ(a.line.left, 10);
         EXPECT_EQ(a.line.top, 20);
         EXPECT_EQ(a.line.right, 110);
         EXPECT_EQ(a.line.bottom, 120);
       }},
      {"<< /Subtype /Link /A << /S /JavaScript /JS (app.alert\\(1\\)) >> >>",
       [](const VKPDFAnnotation &a) {
         EXPECT_EQ(a.kind, kVKPDFAnnotJavaScript);
         EXPECT_EQ(a.actionKind, kVKPDFAnnotJavaScript);
       }},
      {"<< /A << /S /JavaScript >> /Subtype /Link >>",
       [](const VKPDFAnnotation &a) { EXPECT_EQ(a.kind, kVKPDFAnnotLink); }},
      {"<< /Subtype /Link /A << /S /URI /URI (http://a.example/) /URI (http://b.example/) >> >>",
       [](const VKPDFAnnotation &a) {
         EXPECT_EQ(a.uri, u"http://a.example/");
         EXPECT_EQ(a.actionKind, kVKPDFActionURI);
       }},
      {"<< /A << /S /Named /N /PF >> >>",
       [](const VKPDFAnnotation &a) { EXPECT_EQ(a.namedAction, 8); }},
      {"<< /A << /S /Named /N /SinglePage >> >>",
       [](const VKPDFAnnotation &a) {
         EXPECT_EQ(a.namedAction, 9);
         EXPECT_EQ(a.viewCommand, 8);
       }},
      {"<< /A << /S /Launch /F (run.sh) >> >>",
       [](const VKPDFAnnotation &a) {
         EXPECT_EQ(a.actionKind, kVKPDFActionLaunch);
         EXPECT_EQ(a.fileName, u"run.sh");
       }},
      {"<< /T (first) /T (second) /Contents <FEFF00480069> >>",
       [](const VKPDFAnnotation &a) {
         EXPECT_EQ(a.title, u"first");
         EXPECT_EQ(a.contents, u"Hi");
       }},
      {"<< /Subtype /Highlight /QuadPoints [10 40 50 40 10 20 50 20] /IRT 7 0 R /Popup 8 0 R >>",
       [](const VKPDFAnnotation &a) {
         ASSERT_EQ(a.quadPaths.size(), 1u);
         EXPECT_EQ(a.quadPaths[0].left, 10);
         EXPECT_EQ(a.quadPaths[0].bottom, 40);
         EXPECT_EQ(a.inReplyTo, 7);
         EXPECT_EQ(a.popupObject, 8);
       }},
      {"<< /InkList [[1 2 3 4] [5 6]] /Vertices [1 2 3 4 5 6] >>",
       [](const VKPDFAnnotation &a) {
         ASSERT_EQ(a.inkList.size(), 2u);
         EXPECT_EQ(a.inkList[0].size(), 2u);
         EXPECT_EQ(a.inkList[1][0].y, 6);
         EXPECT_EQ(a.vertices.size(), 3u);
       }},
      {"<< /BS << /W 3 /S /D /D [2 1] >> /Border [0 0 5] >>",
       [](const VKPDFAnnotation &a) {
         EXPECT_EQ(a.borderStyle, 1);
         EXPECT_EQ(a.borderWidth, 5);
       }},
      // A private value holding ")" and escapes is skipped as one string.
      {"<< /AAPL:AKAnnotationObject (a\\) (b) c) /Contents (after) >>",
       [](const VKPDFAnnotation &a) { EXPECT_EQ(a.contents, u"after"); }},
  };
  for (const Case &test : cases) {
    ReadDocument read(annotationFile(test.body));
    ASSERT_EQ(read.annotations().size(), 1u) << test.body;
    SCOPED_TRACE(test.body);
    test.check(read.annotations()[0]);
  }
}

TEST(VKPDFAnnotations, AllGatesOffReadNothing) {
  ReadDocument read(annotationFile("<< /Subtype /Text /Rect [1 2 3 4] >>"), true);
  EXPECT_EQ(VKPDFAnnotationList(read.context), nullptr);
  ReadDocument inlined(onePageFile("", "/Annots [<< /Subtype /Text >>]"), true);
  EXPECT_EQ(VKPDFAnnotationList(inlined.context), nullptr);
}

TEST(VKPDFDestinations, ExplicitArraysAndNamedDestinations) {
  struct Case {
    const char *dest;
    int32_t fitKind;
    VKRect position;
    int32_t page;
  };
  const Case cases[] = {
      {"[3 0 R /XYZ null null null]", kVKPDFFitXYZ, {0, 0, 0, 0}, 1},
      {"[3 0 R /XYZ 72 700 0]", kVKPDFFitXYZ, {700, 72, 0, 0}, 1},
      {"[3 0 R /FitR 10 20 300 400]", kVKPDFFitR, {400, 10, 20, 300}, 1},
      {"[3 0 R /FitH 500]", kVKPDFFitH, {500, 0, 0, 0}, 1},
      {"[0 /Fit]", kVKPDFFit, {0, 0, 0, 0}, 0},
  };
  for (const Case &test : cases) {
    ReadDocument read(annotationFile(std::string("<< /Subtype /Link /Rect [0 0 9 9] /Dest ") +
                                     test.dest + " >>"));
    ASSERT_EQ(read.annotations().size(), 1u) << test.dest;
    const VKPDFDestination &destination = read.annotations()[0].destination;
    EXPECT_EQ(destination.fitKind, test.fitKind) << test.dest;
    EXPECT_TRUE(VKRectEqual(&destination.position, &test.position)) << test.dest;
    EXPECT_EQ(destination.pageNumber, test.page) << test.dest;
    EXPECT_EQ(destination.zoom, 0) << test.dest;
    // An explicit destination with a page joins the list once.
    const std::vector<VKPDFDestination> *list = VKPDFDestinationList(read.context);
    EXPECT_EQ(list != nullptr ? list->size() : 0u, test.page != 0 ? 1u : 0u) << test.dest;
  }

  // Name tree: a leaf by /D dictionary, one by bare array, one inline; an
  // indirect /Names array contributes nothing; a kid names itself.
  ReadDocument tree(onePageFile(
      "", "/Annots [10 0 R]",
      {"<< /Subtype /Link /Rect [0 0 9 9] /Dest (byArray) >>", "<< /Dests 12 0 R >>",
       "<< /Kids [13 0 R 14 0 R 12 0 R] >>",
       "<< /Limits [(a) (z)] /Names [(byDict) 15 0 R (byArray) 16 0 R (inline) [3 0 R /Fit]] >>",
       "<< /Names 17 0 R /Kids [14 0 R] >>", "<< /D [3 0 R /FitV 5] >>", "[3 0 R /XYZ 1 2 3]",
       "[(ignored) 16 0 R]"},
      "/Names 11 0 R"));
  const std::vector<VKPDFDestination> *names = VKPDFDestinationList(tree.context);
  ASSERT_NE(names, nullptr);
  std::vector<std::u16string> found;
  for (const VKPDFDestination &destination : *names) {
    found.push_back(destination.name);
    if (!destination.name.empty()) {
      EXPECT_EQ(destination.pageNumber, 1);
    }
  }
  EXPECT_EQ(found, (std::vector<std::u16string>{u"byDict", u"byArray", u"inline"}));
  VKPDFAnnotation &link = tree.annotations()[0];
  EXPECT_EQ(VKPDFResolveAnnotationDestination(tree.context, &link), 1);
  EXPECT_EQ(link.destination.fitKind, kVKPDFFitXYZ);
  EXPECT_EQ(link.destination.pageNumber, 1);

  // Old-style catalog /Dests, read when a name first asks for it.
  ReadDocument old(onePageFile(
      "", "/Annots [10 0 R]",
      {"<< /Subtype /Link /Rect [0 0 9 9] /Dest /intro >>", "<< /intro [3 0 R /Fit] >>"},
      "/Dests 11 0 R"));
  VKPDFAnnotation &named = old.annotations()[0];
  EXPECT_EQ(named.destination.name, u"intro");
  EXPECT_EQ(VKPDFResolveAnnotationDestination(old.context, &named), 1);
  EXPECT_EQ(named.destination.fitKind, kVKPDFFit);
  EXPECT_EQ(named.destination.pageNumber, 1);
}

TEST(VKPDFOutlines, NumbersPreOrderWithDepthsColoursAndActions) {
  // Root 10: A (11), B (12) with B1 (14), B2 (15), C (13).
  ReadDocument read(onePageFile(
      "", "",
      {"<< /Type /Outlines /First 11 0 R /Last 13 0 R /Count 5 >>",
       "<< /Title (A) /Parent 10 0 R /Next 12 0 R /Dest [3 0 R /Fit] /C [1 0 0] >>",
       "<< /Title (B) /Parent 10 0 R /Prev 11 0 R /Next 13 0 R /First 14 0 R /Last 15 0 R /C "
       "[0.25] >>",
       "<< /Title (C) /Parent 10 0 R /Prev 12 0 R /A << /S /URI /URI (http://c.example/) >> >>",
       "<< /Title (B1) /Parent 12 0 R /Next 15 0 R /Dest /chapter12 >>",
       "<< /Title (B2) /Parent 12 0 R /Prev 14 0 R /Next 11 0 R >>"},
      "/Outlines 10 0 R"));
  const std::vector<VKPDFOutlineItem> *items = VKPDFOutlineItems(read.context);
  ASSERT_NE(items, nullptr);
  ASSERT_EQ(items->size(), 5u);
  struct Expected {
    int32_t number;
    int32_t order;
    int32_t depth;
  };
  for (const Expected &expected : {Expected{11, 0, 0}, Expected{12, 1, 0}, Expected{14, 2, 1},
                                   Expected{15, 3, 1}, Expected{13, 4, 0}}) {
    const VKPDFOutlineItem *item = VKPDFFindOutlineItem(read.context, expected.number);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->order, expected.order) << expected.number;
    EXPECT_EQ(item->depth, expected.depth) << expected.number;
  }
  const VKPDFOutlineItem *a = VKPDFFindOutlineItem(read.context, 11);
  EXPECT_EQ(a->color[0], 0);
  EXPECT_EQ(a->color[1], 1);
  EXPECT_EQ(a->color[2], 1);
  EXPECT_EQ(a->color[3], 0);
  const VKPDFOutlineItem *b = VKPDFFindOutlineItem(read.context, 12);
  EXPECT_DOUBLE_EQ(b->color[3], 0.75);
  const VKPDFOutlineItem *c = VKPDFFindOutlineItem(read.context, 13);
  EXPECT_EQ(c->destination.name, u"http://c.example/");
  EXPECT_EQ(c->actionType, 0);
  // A name that matches no destination gets no page from its digits.
  VKPDFOutlineItem *b1 = VKPDFFindOutlineItem(read.context, 14);
  EXPECT_EQ(VKPDFResolveOutlineDestination(read.context, b1), 0);
  EXPECT_EQ(b1->destination.pageNumber, 0);
  EXPECT_EQ(VKPDFOutlineParent(read.context, b1), b);
}

TEST(VKPDFForms, WidgetsInheritFromTheirFieldAndAppearanceStatesDraw) {
  // Check box 11 with widgets 12 and 13 (13 on the page only through the
  // field); a text field 14 that is its own widget.
  const std::string file = onePageFile(
      "", "/Annots [12 0 R 13 0 R 14 0 R]",
      {"<< /Fields [11 0 R 14 0 R 11 0 R] /SigFlags 3 >>",
       "<< /FT /Btn /T (agree) /V /Yes /Ff 4 /Kids [12 0 R 13 0 R] >>",
       "<< /Subtype /Widget /Parent 11 0 R /Rect [10 10 20 20] /AS /Yes "
       "/AP << /N << /Yes 15 0 R /Off 16 0 R >> /D 16 0 R >> >>",
       "<< /Subtype /Widget /Parent 11 0 R /Rect [30 10 40 20] /TU (own) >>",
       "<< /FT /Tx /Subtype /Widget /T (name) /V (Ann) /Rect [50 10 90 20] >>",
       "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 13 >>\nstream\n0 0 10 10 re "
       "f\nendstream",
       "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 0 >>\nstream\n\nendstream"},
      "/AcroForm 10 0 R");
  ReadDocument read(file);
  const std::vector<VKPDFAnnotation> *fields = VKPDFFormFields(read.context);
  ASSERT_NE(fields, nullptr);
  EXPECT_EQ(fields->size(), 2u);
  ASSERT_EQ(read.annotations().size(), 3u);
  for (int32_t index : {0, 1}) {
    const VKPDFAnnotation &widget = read.annotations()[static_cast<size_t>(index)];
    EXPECT_EQ(widget.fieldType, kVKPDFFieldButton);
    EXPECT_EQ(widget.fieldFlags, 4);
    EXPECT_EQ(widget.value, u"Yes");
    EXPECT_EQ(widget.inheritedName, u"agree");
  }
  // The field has no /TU: the widget keeps its own.
  EXPECT_EQ(read.annotations()[1].tooltip, u"own");
  EXPECT_EQ(read.annotations()[2].fieldType, kVKPDFFieldText);
  EXPECT_EQ(read.annotations()[2].value, u"Ann");

  VKPDFAnnotation &box = read.annotations()[0];
  ASSERT_EQ(box.appearances.size(), 2u);
  EXPECT_EQ(box.appearances[0].kind, 1);
  ASSERT_EQ(box.appearances[0].states.size(), 2u);
  EXPECT_EQ(box.appearances[0].states[1].stateName, u"Off");
  EXPECT_EQ(box.appearances[1].kind, 3);
  const int64_t before = VKPDFPageObjectCount(read.page->objects);
  VKPDFDrawAnnotationAppearance(read.context, read.page, &box);
  EXPECT_NE(box.flags & kVKPDFAnnotStateOn, 0u);
  const VKPDFPageObject *records = VKPDFPageObjects(read.page->objects);
  const int64_t after = VKPDFPageObjectCount(read.page->objects);
  ASSERT_GE(after - before, 4);
  EXPECT_EQ(records[before].kind, kVKPDFObjectAppearanceStart);
  EXPECT_EQ(records[before + 1].kind, kVKPDFObjectAnnotationFrame);
  EXPECT_EQ(records[after - 1].kind, kVKPDFObjectAppearanceEnd);
  for (int64_t index = before + 1; index < after - 1; ++index)
    EXPECT_EQ(records[index].annotationId, 12);
  EXPECT_EQ(box.appearances[0].states[0].drawId + 1, box.appearances[0].states[1].drawId);
}

TEST(VKPDFForms, StateOffLeavesTheFlagClearAndTextWithoutAppearanceStillFrames) {
  ReadDocument read(onePageFile(
      "", "/Annots [10 0 R 12 0 R]",
      {"<< /Subtype /Widget /V /Off /Rect [0 0 9 9] /AP << /N << /Yes 11 0 R >> >> >>",
       "<< /Type /XObject /Subtype /Form /BBox [0 0 9 9] /Length 0 >>\nstream\n\nendstream",
       "<< /Subtype /Text /Rect [20 20 30 30] >>"}));
  ASSERT_EQ(read.annotations().size(), 2u);
  VKPDFDrawAnnotationAppearance(read.context, read.page, &read.annotations()[0]);
  EXPECT_EQ(read.annotations()[0].flags & kVKPDFAnnotStateOn, 0u);
  const int64_t before = VKPDFPageObjectCount(read.page->objects);
  VKPDFDrawAnnotationAppearance(read.context, read.page, &read.annotations()[1]);
  const VKPDFPageObject *records = VKPDFPageObjects(read.page->objects);
  ASSERT_EQ(VKPDFPageObjectCount(read.page->objects) - before, 3);
  EXPECT_EQ(records[before + 1].kind, kVKPDFObjectAnnotationFrame);
}

// Appearances land on their rectangle however their box is given: at the
// origin (as most writers give it), already the rectangle in page space, or
// turned by a /Matrix. The frame is the rectangle in page space (the page
// is 200 x 100, y growing downwards), and each drawing lies inside it as a
// viewer shows it.
TEST(VKPDFForms, AppearancesAreDrawnOnTheirRectangleWhereverTheirBoxLies) {
  const auto form = [](const std::string &entries, const std::string &content) {
    return "<< /Type /XObject /Subtype /Form " + entries + " /Length " +
           std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
  };
  ReadDocument read(
      onePageFile("", "/Annots [10 0 R 12 0 R 14 0 R]",
                  {"<< /Subtype /Square /Rect [100 10 160 30] /AP << /N 11 0 R >> >>",
                   form("/BBox [0 0 60 20]", "1 1 58 18 re S"),
                   "<< /Subtype /Square /Rect [20 40 80 60] /AP << /N 13 0 R >> >>",
                   form("/BBox [20 40 80 60]", "21 41 58 18 re S"),
                   "<< /Subtype /Circle /Rect [120 50 180 70] /AP << /N 15 0 R >> >>",
                   form("/BBox [0 0 20 60] /Matrix [0 1 -1 0 60 0]", "1 1 18 58 re S")}));
  ASSERT_EQ(read.annotations().size(), 3u);
  struct Case {
    VKRect frame;  // top, left, bottom, right
  };
  const Case cases[] = {{{70, 100, 90, 160}}, {{40, 20, 60, 80}}, {{30, 120, 50, 180}}};
  for (size_t index = 0; index < std::size(cases); ++index) {
    SCOPED_TRACE(index);
    const int64_t before = VKPDFPageObjectCount(read.page->objects);
    VKPDFDrawAnnotationAppearance(read.context, read.page, &read.annotations()[index]);
    const VKPDFPageObject *records = VKPDFPageObjects(read.page->objects);
    const int64_t after = VKPDFPageObjectCount(read.page->objects);
    ASSERT_GE(after - before, 4);
    const VKRect &frame = records[before + 1].bounds;
    const VKRect &expected = cases[index].frame;
    EXPECT_EQ(records[before + 1].kind, kVKPDFObjectAnnotationFrame);
    EXPECT_NEAR(frame.top, expected.top, 0.01);
    EXPECT_NEAR(frame.left, expected.left, 0.01);
    EXPECT_NEAR(frame.bottom, expected.bottom, 0.01);
    EXPECT_NEAR(frame.right, expected.right, 0.01);
    int drawings = 0;
    for (int64_t at = before + 2; at < after - 1; ++at) {
      const VKPDFPageObject &record = records[at];
      if ((record.kind & 0x8000) != 0 || record.kind == kVKPDFObjectEmpty) continue;
      ++drawings;
      // The drawn rectangle is one point inside the frame.
      EXPECT_NEAR(record.bounds.top, expected.top + 1, 0.01);
      EXPECT_NEAR(record.bounds.left, expected.left + 1, 0.01);
      EXPECT_NEAR(record.bounds.bottom, expected.bottom - 1, 0.01);
      EXPECT_NEAR(record.bounds.right, expected.right - 1, 0.01);
    }
    EXPECT_EQ(drawings, 1);
  }
}
// The drawing records of each widget drawn into the page, in page order:
// what lies between an appearance start and end record, without what was
// taken out.
std::vector<std::vector<VKPDFPageObject>> widgetDrawings(const VKPDFPage *page) {
  std::vector<std::vector<VKPDFPageObject>> result;
  const VKPDFPageObject *records = VKPDFPageObjects(page->objects);
  bool inside = false;
  for (int64_t index = 0; index < VKPDFPageObjectCount(page->objects); ++index) {
    const VKPDFPageObject &record = records[index];
    if (record.kind == kVKPDFObjectPageEnd) break;
    if (record.kind == kVKPDFObjectAppearanceStart) {
      result.emplace_back();
      inside = true;
    } else if (record.kind == kVKPDFObjectAppearanceEnd) {
      inside = false;
    } else if (inside && (record.kind & 0x8000) == 0 && record.kind != kVKPDFObjectEmpty) {
      result.back().push_back(record);
    }
  }
  return result;
}

std::u16string codesOf(const VKPDFPageObject &record) {
  std::u16string result;
  if (record.kind != kVKPDFObjectText || record.text.glyphs == nullptr) return result;
  const auto *first = reinterpret_cast<const VKPDFCharacterRecord *>(record.text.glyphs->bytes());
  for (int64_t index = 0; index < record.text.glyphs->count(); ++index) result += first[index].code;
  return result;
}

TEST(VKPDFForms, ShownWidgetsDrawTheStateTheyShowAndTextFieldsTheirValue) {
  // A page 200 x 100. Widgets: a check box with a script, showing /Yes
  // (the /Off and /D appearances are not drawn); a hidden field; a text field whose
  // appearance is empty (its value is drawn with its /DA, whose drawing
  // operator is left out); a password field; a text field whose appearance
  // draws its value already; a push button whose caption the page draws.
  const std::string fieldForm =
      "<< /Type /XObject /Subtype /Form /BBox [0 0 60 20] "
      "/Resources << /Font << /F1 20 0 R >> >> /Length 11 >>\nstream\n/Tx BMC EMC\nendstream";
  const std::string drawnValue = "BT /F1 9 Tf 2 5 Td (Zed) Tj ET";
  const std::string caption = "BT /F1 9 Tf 2 5 Td (Go) Tj ET 0 0 60 20 re S";
  const std::string file = onePageFile(
      "BT /F1 9 Tf 21.5 45.5 Td (Go) Tj ET",
      "/Resources << /Font << /F1 20 0 R >> >> /Annots [11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 21 0 R]",
      {"<< /Fields [11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 21 0 R] /DA (/F1 9 Tf 0 g) >>",
       "<< /Subtype /Widget /FT /Btn /T (box) /V /Yes /AS /Yes /Rect [10 10 20 20] /A << /S "
       "/JavaScript /JS (1) >> "
       "/AP << /N << /Yes 16 0 R /Off 17 0 R >> /D 17 0 R >> >>",
       "<< /Subtype /Widget /FT /Tx /T (hidden) /F 2 /V (Gone) /Rect [30 10 90 30] /AP << /N 18 0 "
       "R >> >>",
       "<< /Subtype /Widget /FT /Tx /T (name) /V (Ann \\(B\\)) /DA (0 0 1 rg 0 0 m 9 9 l S /F1 0 "
       "Tf) "
       "/Rect [100 10 160 30] /AP << /N 18 0 R >> >>",
       "<< /Subtype /Widget /FT /Tx /T (pin) /Ff 8192 /V (1234) /Rect [100 40 160 60] /AP << /N 18 "
       "0 R >> >>",
       "<< /Subtype /Widget /FT /Tx /T (set) /V (Zed) /Rect [100 70 160 90] /AP << /N 19 0 R >> >>",
       "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 28 >>\nstream\n0 0 10 10 re f "
       "30 30 5 5 re f\nendstream",
       "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 12 >>\nstream\n1 1 8 8 re "
       "S\nendstream",
       fieldForm,
       "<< /Type /XObject /Subtype /Form /BBox [0 0 60 20] /Resources << /Font << /F1 20 0 R >> >> "
       "/Length " +
           std::to_string(drawnValue.size()) + " >>\nstream\n" + drawnValue + "\nendstream",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
       "<< /Subtype /Widget /FT /Btn /Ff 65536 /T (go) /Rect [20 40 80 60] /AP << /N 22 0 R >> >>",
       "<< /Type /XObject /Subtype /Form /BBox [0 0 60 20] /Resources << /Font << /F1 20 0 R >> >> "
       "/Length " +
           std::to_string(caption.size()) + " >>\nstream\n" + caption + "\nendstream"},
      "/AcroForm 10 0 R");
  ReadDocument read(file);
  ASSERT_EQ(read.annotations().size(), 6u);
  const std::vector<std::vector<VKPDFPageObject>> drawn = widgetDrawings(read.page);
  // Five widgets shown, the hidden one not.
  ASSERT_EQ(drawn.size(), 5u);

  // The check box: the filled square of /Yes alone, on the widget's place
  // (page space grows downwards); what /Yes fills outside its box is not
  // shown.
  ASSERT_EQ(drawn[0].size(), 1u);
  const VKPDFPageObject &square = drawn[0][0];
  EXPECT_NE(square.paint.flags & kVKPDFPaintFill, 0u);
  EXPECT_EQ(square.paint.flags & kVKPDFPaintStroke, 0u);
  EXPECT_NEAR(square.bounds.left, 10, 0.01);
  EXPECT_NEAR(square.bounds.right, 20, 0.01);
  EXPECT_NEAR(square.bounds.top, 80, 0.01);
  EXPECT_NEAR(square.bounds.bottom, 90, 0.01);
  EXPECT_EQ(square.objectFlags & kVKPDFObjectFlagAnnotation, 0u);

  // The text field's value, escapes read, and nothing else: the line its
  // /DA tried to stroke is not drawn.
  std::vector<std::u16string> texts;
  for (const VKPDFPageObject &record : drawn[1]) {
    EXPECT_EQ(record.kind, kVKPDFObjectText);
    texts.push_back(codesOf(record));
  }
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], u"Ann (B)");
  EXPECT_GE(drawn[1][0].bounds.left, 100);
  EXPECT_LE(drawn[1][0].bounds.right, 160.5);

  // A password's value is never drawn.
  for (const VKPDFPageObject &record : drawn[2]) EXPECT_NE(record.kind, kVKPDFObjectText);
  // A value the appearance draws is drawn once.
  ASSERT_EQ(drawn[3].size(), 1u);
  EXPECT_EQ(codesOf(drawn[3][0]), u"Zed");
  // A button's caption that the page's content draws at its place already
  // is not drawn again; its border is.
  ASSERT_EQ(drawn[4].size(), 1u);
  EXPECT_EQ(drawn[4][0].kind, kVKPDFObjectRectangle);
}

TEST(VKPDFForms, LinksPolygonsAndFieldsWithoutAppearanceDrawWhatAViewerShows) {
  // A page 200 x 100 (page space grows downwards: y = 100 - PDF y).
  const std::string triangle = "0 0 m 20 0 l 10 10 l f";
  ReadDocument read(onePageFile(
      "", "/Annots [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R 18 0 R]",
      {"<< /Subtype /Link /Rect [10 10 60 30] /Border [0 0 2] /C [1 0 0] >>",
       "<< /Subtype /Link /Rect [10 40 60 50] /BS << /W 1 /S /U >> /C [0 0 1] >>",
       "<< /Subtype /Link /Rect [70 10 90 30] /Border [0 0 0] /C [1 0 0] >>",
       "<< /Subtype /Link /Rect [70 40 90 50] /C [] >>",
       "<< /Subtype /PolyLine /Rect [99 9 191 51] /Vertices [100 10 150 50 190 10] /C [0 1 0] >>",
       "<< /Subtype /Polygon /Rect [100 60 120 70] /AP << /N 17 0 R >> >>",
       "<< /Subtype /Polygon /F 32 /Rect [130 60 150 70] /AP << /N 17 0 R >> >>",
       "<< /Type /XObject /Subtype /Form /BBox [0 0 20 10] /Length " +
           std::to_string(triangle.size()) + " >>\nstream\n" + triangle + "\nendstream",
       "<< /Subtype /Widget /FT /Tx /Rect [160 10 190 30] /BS << /W 1 >> /MK << /BC [1 0 0] /BG [0 "
       "0 1] >> >>"}));
  ASSERT_EQ(read.annotations().size(), 8u);
  const std::vector<std::vector<VKPDFPageObject>> drawn = widgetDrawings(read.page);
  // No border without width or colour; nothing of an annotation not viewed.
  ASSERT_EQ(drawn.size(), 5u);
  for (size_t index = 0; index < 4; ++index) ASSERT_EQ(drawn[index].size(), 1u);

  struct Expected {
    bool filled;
    VKRect bounds;  // top, left, bottom, right
  };
  const Expected expected[] = {
      // The border inside the link's rectangle, half its width in.
      {false, {71, 11, 89, 59}},
      // The underline along the bottom.
      {false, {59.5, 10, 59.5, 60}},
      // The polyline through its vertices.
      {false, {50, 100, 90, 190}},
      // The polygon's appearance.
      {true, {30, 100, 40, 120}},
  };
  for (size_t index = 0; index < std::size(expected); ++index) {
    const VKPDFPageObject &record = drawn[index][0];
    SCOPED_TRACE(index);
    EXPECT_EQ((record.paint.flags & kVKPDFPaintFill) != 0, expected[index].filled);
    EXPECT_EQ((record.paint.flags & kVKPDFPaintStroke) != 0, !expected[index].filled);
    EXPECT_NEAR(record.bounds.top, expected[index].bounds.top, 0.01);
    EXPECT_NEAR(record.bounds.left, expected[index].bounds.left, 0.01);
    EXPECT_NEAR(record.bounds.bottom, expected[index].bounds.bottom, 0.01);
    EXPECT_NEAR(record.bounds.right, expected[index].bounds.right, 0.01);
  }
  EXPECT_NEAR(drawn[0][0].lineWidth, 2, 0.01);
  // A field without appearance: its background, then its border.
  ASSERT_EQ(drawn[4].size(), 2u);
  EXPECT_NE(drawn[4][0].paint.flags & kVKPDFPaintFill, 0u);
  EXPECT_NEAR(drawn[4][0].bounds.left, 160, 0.01);
  EXPECT_NEAR(drawn[4][0].bounds.bottom, 90, 0.01);
  EXPECT_NE(drawn[4][1].paint.flags & kVKPDFPaintStroke, 0u);
  EXPECT_EQ(drawn[4][1].paint.flags & kVKPDFPaintFill, 0u);
}

TEST(VKPDFForms, ValuesAreAlignedEncodedThroughTheirFontAndDrawnWithoutAppearance) {
  // A page 200 x 100; fields 60 wide whose empty appearances leave the
  // value to the viewer, and fields without appearance, whose font is the
  // AcroForm's /DR one or none. Helvetica at 10 pt: "AB" is 13.34 wide, the
  // room inside the 2-pt padding 56.
  const std::string emptyForm =
      "<< /Type /XObject /Subtype /Form /BBox [0 0 60 20] "
      "/Resources << /Font << /F1 17 0 R >> >> /Length 11 >>\nstream\n/Tx BMC EMC\nendstream";
  const std::string file = onePageFile(
      "", "/Annots [11 0 R 12 0 R 13 0 R 14 0 R 15 0 R]",
      {"<< /Fields [11 0 R 12 0 R 13 0 R 14 0 R 15 0 R] /DA (/F1 10 Tf 0 g) /DR << /Font << /F2 17 "
       "0 R >> >> >>",
       "<< /Subtype /Widget /FT /Tx /T (centre) /Q 1 /V (AB) /Rect [10 10 70 30] /AP << /N 16 0 R "
       ">> >>",
       "<< /Subtype /Widget /FT /Tx /T (right) /Q 2 /V (AB) /Rect [10 40 70 60] /AP << /N 16 0 R "
       ">> >>",
       "<< /Subtype /Widget /FT /Tx /T (euro) /V (\\376\\377\\040\\254\\000u\\004\\024\\000o) "
       "/Rect [10 70 70 90] /AP << /N 16 0 R >> >>",
       "<< /Subtype /Widget /FT /Tx /T (plain) /Q 2 /DA (/F2 10 Tf 0 g) /V (AB) /Rect [100 10 160 "
       "30] >>",
       "<< /Subtype /Widget /FT /Tx /T (unknown) /DA (/F9 10 Tf 0 g) /V (AB) /Rect [100 40 160 60] "
       ">>",
       emptyForm,
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"},
      "/AcroForm 10 0 R");
  ReadDocument read(file);
  ASSERT_EQ(read.annotations().size(), 5u);
  const std::vector<std::vector<VKPDFPageObject>> drawn = widgetDrawings(read.page);
  ASSERT_EQ(drawn.size(), 5u);
  for (const std::vector<VKPDFPageObject> &widget : drawn) {
    ASSERT_EQ(widget.size(), 1u);
    EXPECT_EQ(widget[0].kind, kVKPDFObjectText);
  }
  // Centred and right aligned inside the padding.
  EXPECT_EQ(codesOf(drawn[0][0]), u"AB");
  EXPECT_NEAR(drawn[0][0].text.origin.x, 10 + 2 + (56 - 13.34) / 2, 0.05);
  EXPECT_NEAR(drawn[1][0].text.origin.x, 10 + 2 + 56 - 13.34, 0.05);
  // The euro sign is code 128 of the font's WinAnsi encoding; the Cyrillic
  // letter, which the font cannot show, is left out.
  EXPECT_EQ(codesOf(drawn[2][0]), std::u16string(u"\u0080uo"));
  EXPECT_NEAR(drawn[2][0].text.origin.x, 12, 0.05);
  // Without appearance: right aligned in the field's rectangle, in the
  // /DR font.
  EXPECT_EQ(codesOf(drawn[3][0]), u"AB");
  EXPECT_NEAR(drawn[3][0].text.origin.x, 100 + 2 + 56 - 13.34, 0.05);
  // A font found nowhere: the value still shows, its characters as codes.
  EXPECT_EQ(codesOf(drawn[4][0]), u"AB");
  EXPECT_NEAR(drawn[4][0].text.origin.x, 102, 0.05);
}

TEST(VKPDFInteractiveHostile, DamagedDefaultAppearancesDrawNoMoreThanTheValue) {
  // Sizes no page holds, operators out of place, strings and dictionaries
  // where the text state belongs, two fonts, no font at all.
  struct Case {
    const char *appearance;
    bool drawn;
  };
  const Case cases[] = {{"/F1 1e308 Tf", true},
                        {"/F1 -5 Tf 0 g", true},
                        {"q 0 0 500 500 re f Q /F1 9 Tf", true},
                        {"/F1 9 Tf 0 g /F1 8 Tf", true},
                        {"(x) [1 2] << /F1 >> Tf", false},
                        {"Tf Tf /F1", false},
                        {"", false}};
  for (const Case &test : cases) {
    SCOPED_TRACE(test.appearance);
    const std::string form =
        "<< /Type /XObject /Subtype /Form /BBox [0 0 60 20] "
        "/Resources << /Font << /F1 12 0 R >> >> /Length 0 >>\nstream\n\nendstream";
    ReadDocument read(
        onePageFile("", "/Annots [10 0 R]",
                    {std::string("<< /Subtype /Widget /FT /Tx /V (Val\\)ue) /DA (") +
                         test.appearance + ") /Rect [10 10 70 30] /AP << /N 11 0 R >> >>",
                     form, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
    const std::vector<std::vector<VKPDFPageObject>> drawn = widgetDrawings(read.page);
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].size(), test.drawn ? 1u : 0u);
    if (test.drawn) {
      EXPECT_EQ(drawn[0][0].kind, kVKPDFObjectText);
      EXPECT_EQ(codesOf(drawn[0][0]), u"Val)ue");
    }
  }
}

TEST(VKPDFInteractiveHostile, LoopsAndFloodsEndCleanly) {
  // A name tree whose kids contain themselves, an outline whose /Next comes
  // back, and a /D chain that loops.
  ReadDocument loops(onePageFile(
      "", "/Annots [15 0 R]",
      {"<< /Kids [10 0 R 11 0 R] >>", "<< /Kids [10 0 R 11 0 R] /Names [(x) [3 0 R /Fit]] >>",
       "<< /Dests 10 0 R >>", "<< /First 14 0 R >>",
       "<< /Title (loop) /Parent 13 0 R /Next 14 0 R /First 14 0 R >>",
       "<< /Subtype /Link /Rect [0 0 9 9] /Dest 16 0 R >>", "<< /D 16 0 R >>"},
      "/Names 12 0 R /Outlines 13 0 R"));
  ASSERT_NE(VKPDFOutlineItems(loops.context), nullptr);
  EXPECT_EQ(VKPDFOutlineItems(loops.context)->size(), 1u);
  EXPECT_EQ(loops.annotations().size(), 1u);
  ASSERT_NE(VKPDFDestinationList(loops.context), nullptr);
  EXPECT_EQ(VKPDFDestinationList(loops.context)->front().name, u"x");

  // 100,000 entries of /Annots.
  std::string many = "/Annots [";
  for (int index = 0; index < 100000; ++index) many += "10 0 R ";
  many += "]";
  ReadDocument flood(onePageFile("", many, {"<< /Subtype /Text >>"}));
  EXPECT_EQ(flood.annotations().size(), 1u);
  bool floodWarned = false;
  for (const auto &[level, id] : flood.errors())
    floodWarned = floodWarned || id == kVKPDFErrorCorruptData;
  EXPECT_TRUE(floodWarned);

  // An unterminated private string value ends the read, nothing more.
  ReadDocument open(annotationFile("<< /Subtype /Text /AAPL:AKAnnotationObject (never closed >>"));
  EXPECT_LE(open.annotations().size(), 1u);

  // Annotations reading annotations: deep nesting stops with the warning.
  std::vector<std::string> chain;
  for (int index = 0; index < 40; ++index)
    chain.push_back("<< /Subtype /Text /AAPL:AKPDFAnnotationDictionary " +
                    std::to_string(11 + index) + " 0 R >>");
  chain.push_back("<< /Subtype /Text >>");
  ReadDocument deep(onePageFile("", "/Annots [10 0 R]", chain));
  EXPECT_EQ(deep.annotations().size(), 1u);
  bool warned = false;
  for (const auto &[level, id] : deep.errors()) warned = warned || id == kVKPDFErrorCorruptData;
  EXPECT_TRUE(warned);
}

}  // namespace
