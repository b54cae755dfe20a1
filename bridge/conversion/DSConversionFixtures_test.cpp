// Conversions of small PDFs made here: the layers the optional content
// names, in the order it names them; the layer that takes full-page scans
// under recognised text; where items land on their page; and that every
// painted path, in groups, forms and clips, becomes an item.

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/conversion/DSConversionController.h"
#include "bridge/conversion/testing/CorpusConversion.h"
#include "bridge/conversion/testing/RecordingConversionDelegate.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ToolOutput.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::attribute;
using ardix::testing::quoted;
using ardix::testing::RecordingConversionDelegate;
using ardix::testing::TemporaryDirectory;
using ardix::testing::TerminalCallback;
using ardix::testing::toolOutput;

// The strings are pasted into the file as they stand: content as the page's stream, resources
// inside its resource dictionary, catalogExtra inside the catalog, and producer between the
// brackets of a PDF string, where an unbalanced bracket or a backslash would change the file.
struct PageFile {
  std::string content;
  std::string resources;
  std::string catalogExtra;
  std::string producer;
};

// A one-page 200 x 100 file; objects 10, 11 ... follow the page's objects.
std::string pdfFile(const PageFile &page, const std::vector<std::string> &extraObjects) {
  // Objects 1 to 5 are fixed, and the numbers from 10 up belong to the caller. extraObjects[0] is
  // object 10 and extraObjects[1] object 11, so the order of the list must agree with the
  // references written in the page's resources and catalog.
  ardix::testing::PDFBuilder pdf;
  pdf.addObject(1, "<< /Type /Catalog /Pages 2 0 R " + page.catalogExtra + " >>");
  pdf.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.addObject(3,
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
                "/Resources << " +
                    page.resources + " >> >>");
  // The length counts the content alone. The line break before endstream is not part of the
  // stream's data, so an empty content gives a length of 0.
  pdf.addObject(4, "<< /Length " + std::to_string(page.content.size()) + " >>\nstream\n" +
                       page.content + "\nendstream");
  pdf.addObject(5, "<< /Producer (" + page.producer + ") >>");
  for (size_t index = 0; index < extraObjects.size(); ++index) {
    pdf.addObject(10 + static_cast<int>(index), extraObjects[index]);
  }
  // The trailer has to name object 5 as the Info dictionary, or a reader would not find the
  // Producer that the scan test depends on.
  pdf.endRevision("/Info 5 0 R");
  return pdf.text();
}

// The values are kept as the attributes' text. self is the identifier that a page item's ItemLayer
// repeats, so comparing the two tells which layer an item is on.
struct Layer {
  std::string self;
  std::string name;
  std::string visible;
};

// Converts the file and returns the designmap's layers in order; the
// unpacked package stays in folder/unpacked. With checkPackage the package
// passes the whole-package checks (schemas and references).
std::vector<Layer> convertedLayers(const TemporaryDirectory &folder, const std::string &file,
                                   bool checkPackage = false) {
  const fs::path source = folder.path() / "Fixture.pdf";
  // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
  // before the controller opens it.
  std::ofstream(source, std::ios::binary) << file;
  RecordingConversionDelegate delegate;
  // The controller gets a plain pointer to the delegate. The delegate is declared first and so
  // destroyed last, which keeps that pointer valid for the controller's whole life.
  auto controller = VKRef<DSConversionController>::adopt(new DSConversionController(
      source.string(), folder.path().string(), ConversionTypeIDML, {}, &delegate));
  controller->prepareConversion();
  controller->dispose();
  // Anything but a single Finished message yields an empty list, so callers see a failed
  // conversion as missing layers. The size is tested again before the first element is read
  // because EXPECT_EQ does not leave the function.
  EXPECT_EQ(delegate.terminals.size(), 1u);
  if (delegate.terminals.size() != 1 || delegate.terminals[0].kind != TerminalCallback::Finished)
    return {};
  const fs::path package = delegate.terminals[0].destination;
  if (checkPackage) {
    const std::vector<std::string> problems = ardix::testing::packageProblems(package);
    // The text after << is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();
  }
  const fs::path unpacked = folder.path() / "unpacked";
  // With -o unzip overwrites without asking; a question would leave the test waiting for an
  // answer. The helpers below read the spreads from this folder, so they must run after this
  // function.
  toolOutput("unzip -q -o " + quoted(package) + " -d " + quoted(unpacked));
  const std::string designmap = ardix::testing::fileText(unpacked / "designmap.xml");
  std::vector<Layer> layers;
  // The space after the element's name keeps longer names that begin the same way from matching.
  // Each hit is cut off before its closing bracket, so attributes of nested elements cannot be
  // taken for the layer's own.
  for (size_t at = designmap.find("<Layer "); at != std::string::npos;
       at = designmap.find("<Layer ", at + 1)) {
    const std::string element = designmap.substr(at, designmap.find('>', at) - at);
    layers.push_back(
        {attribute(element, "Self"), attribute(element, "Name"), attribute(element, "Visible")});
  }
  return layers;
}

// The ItemLayer of every page item of the given element in the spreads.
std::vector<std::string> itemLayers(const TemporaryDirectory &folder, const std::string &element) {
  std::vector<std::string> layers;
  // A directory is listed in no fixed order, so the result suits counting, or a file with a single
  // match, but not comparing positions across spreads. Being a text search, it also finds items
  // nested in groups or frames.
  for (const auto &entry : fs::directory_iterator(folder.path() / "unpacked" / "Spreads")) {
    const std::string spread = ardix::testing::fileText(entry.path());
    for (size_t at = spread.find("<" + element + " "); at != std::string::npos;
         at = spread.find("<" + element + " ", at + 1)) {
      layers.push_back(attribute(spread.substr(at, spread.find('>', at) - at), "ItemLayer"));
    }
  }
  return layers;
}

// The page paints on oc1, oc2 and oc1 again, while the catalog lists object 10 before 11 and turns
// 11 off. The expected result is therefore a visible Text layer followed by a hidden Images layer,
// with no third layer for the page itself.
TEST(DSConversionFixtures, OptionalContentNamesTheLayersInItsOrder) {
  TemporaryDirectory folder;
  PageFile page;
  page.content =
      "/OC /oc1 BDC 0 0 10 10 re f EMC /OC /oc2 BDC 20 0 10 10 re f EMC /OC /oc1 BDC 40 0 10 10 re "
      "f EMC";
  page.resources = "/Properties << /oc1 10 0 R /oc2 11 0 R >>";
  page.catalogExtra = "/OCProperties << /OCGs [10 0 R 11 0 R] /D << /OFF [11 0 R] >> >>";
  page.producer = "Layered writer";
  const std::vector<Layer> layers = convertedLayers(
      folder, pdfFile(page, {"<< /Type /OCG /Name (Text) >>", "<< /Type /OCG /Name (Images) >>"}),
      true);
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[0].name, "Text");
  EXPECT_EQ(layers[0].visible, "true");
  EXPECT_EQ(layers[1].name, "Images");
  EXPECT_EQ(layers[1].visible, "false");
  // The same name seen twice is one layer: two rectangles on "Text".
  std::vector<std::string> onLayers = itemLayers(folder, "Rectangle");
  EXPECT_EQ(std::count(onLayers.begin(), onLayers.end(), layers[0].self), 2);
  // Content of a group that is switched off must still be converted: its rectangle is expected on
  // the hidden layer, not dropped.
  EXPECT_EQ(std::count(onLayers.begin(), onLayers.end(), layers[1].self), 1);
}

TEST(DSConversionFixtures, AFullPageScanUnderRecognisedTextGoesOnTheOCRLayerFirst) {
  // Four by four grey samples of 8 bits need 16 bytes, which is the length of the digits and
  // letters used as data. The sample values themselves play no part in the test.
  const std::string image =
      "<< /Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceGray "
      "/BitsPerComponent 8 /Length 16 >>\nstream\n0123456789abcdef\nendstream";
  const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  struct Case {
    const char *producer;
    const char *text;
    bool onOCRLayer;
  };
  // The second and third cases each change one condition of the first, the text or the producer,
  // so a failure shows which condition was ignored. Text mode 3 (3 Tr) draws neither fill nor
  // stroke, as recognised text laid over a scan does.
  const Case cases[] = {
      {"ABBYY FineReader 11", "BT 3 Tr /F1 12 Tf 10 50 Td (Scanned words) Tj ET", true},
      // Without recognised text, or from a producer that does not scan, the
      // scan stays on the document's own layer.
      {"ABBYY FineReader 11", "", false},
      {"Layered writer", "BT 3 Tr /F1 12 Tf 10 50 Td (Scanned words) Tj ET", false},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(std::string(test.producer) + " / " + test.text);
    // A fresh folder for each case keeps the spreads unpacked by the previous case out of
    // itemLayers.
    TemporaryDirectory folder;
    PageFile page;
    // An image fills the unit square, so the matrix 200 0 0 100 0 0 stretches it over the whole
    // 200 x 100 page. The text follows the image and is painted after it.
    page.content = std::string("q 200 0 0 100 0 0 cm /Im0 Do Q ") + test.text;
    page.resources = "/XObject << /Im0 10 0 R >> /Font << /F1 11 0 R >>";
    page.producer = test.producer;
    const std::vector<Layer> layers = convertedLayers(folder, pdfFile(page, {image, font}));
    // This also stops at a conversion that did not finish, before layers[0] is read.
    ASSERT_FALSE(layers.empty());
    const std::vector<std::string> imageLayers = itemLayers(folder, "Rectangle");
    // The image is looked up through the Rectangle that frames it, and the page paints nothing
    // else that should become one.
    ASSERT_EQ(imageLayers.size(), 1u);
    if (test.onOCRLayer) {
      EXPECT_EQ(layers[0].name, "OCR Images");
      EXPECT_EQ(imageLayers[0], layers[0].self);
    } else {
      for (const Layer &layer : layers) EXPECT_NE(layer.name, "OCR Images");
    }
  }
}

// The numbers of an attribute's value.
std::vector<double> numbers(const std::string &text) {
  // Reading stops at the first token that is not a number, and a missing attribute's empty text
  // gives an empty list. Callers check the count before they index.
  std::vector<double> values;
  std::istringstream stream(text);
  for (double value = 0; stream >> value;) values.push_back(value);
  return values;
}

// The first element of that name in the first spread: its ItemTransform's
// translation and the least x and y of its anchors.
struct Placed {
  // left and top start far above any coordinate on the page, so the first anchor replaces them; an
  // item without anchors keeps 1e9 and fails a position check. They are measured in the item's own
  // coordinates, before tx and ty are added.
  double tx = 0, ty = 0, left = 1e9, top = 1e9;
};

Placed firstPlaced(const TemporaryDirectory &folder, const std::string &element) {
  Placed placed;
  for (const auto &entry : fs::directory_iterator(folder.path() / "unpacked" / "Spreads")) {
    const std::string spread = ardix::testing::fileText(entry.path());
    const size_t at = spread.find("<" + element + " ");
    if (at == std::string::npos) continue;
    // The last two of the six matrix numbers are the translation. Adding them to an anchor gives
    // its place on the spread only when the other four neither turn nor scale the item.
    const std::vector<double> transform =
        numbers(attribute(spread.substr(at, spread.find('>', at) - at), "ItemTransform"));
    if (transform.size() == 6) {
      placed.tx = transform[4];
      placed.ty = transform[5];
    }
    const size_t end = spread.find("</" + element + ">", at);
    // npos is the largest size_t, so a search that finds nothing ends the loop even if the closing
    // tag was not found either.
    for (size_t anchor = spread.find("Anchor=\"", at); anchor < end;
         anchor = spread.find("Anchor=\"", anchor + 1)) {
      // The 8 skips the characters of Anchor=" so that the text starts at the first digit of x and
      // runs to the closing quote.
      const std::vector<double> point =
          numbers(spread.substr(anchor + 8, spread.find('"', anchor + 8) - anchor - 8));
      if (point.size() != 2) continue;
      placed.left = std::min(placed.left, point[0]);
      placed.top = std::min(placed.top, point[1]);
    }
  }
  return placed;
}

TEST(DSConversionFixtures, ItemsSitOnTheirPageWhereThePDFDrawsThem) {
  TemporaryDirectory folder;
  PageFile page;
  // A rectangle 20 points from the page's left edge and 60 from its top,
  // and a line of text starting 100 points in.
  page.content = "0 0 1 rg 20 10 60 30 re f BT /F1 12 Tf 100 50 Td (Words) Tj ET";
  page.resources = "/Font << /F1 10 0 R >>";
  page.producer = "Layered writer";
  convertedLayers(folder,
                  pdfFile(page, {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
  // Of the page only tx and ty are used. Items are placed in the spread's coordinates, so the
  // page's own translation is added to each expected position.
  const Placed pagePlace = firstPlaced(folder, "Page");
  const Placed rectangle = firstPlaced(folder, "Rectangle");
  EXPECT_NEAR(rectangle.tx + rectangle.left, pagePlace.tx + 20, 0.01);
  // PDF measures up from the bottom and the package down from the top: the rectangle reaches from
  // 10 to 40 on a page 100 high, so its top edge is 100 - 40 = 60 below the page's top.
  EXPECT_NEAR(rectangle.ty + rectangle.top, pagePlace.ty + 60, 0.01);
  const Placed text = firstPlaced(folder, "TextFrame");
  // The wider tolerance allows the frame's edge to differ a little from the point where the first
  // glyph starts.
  EXPECT_NEAR(text.tx + text.left, pagePlace.tx + 100, 3);
}

// The attribute of the first element of that name in the first spread.
std::vector<double> firstAttribute(const TemporaryDirectory &folder, const std::string &element,
                                   const std::string &name) {
  // The result is empty when no spread holds the element or the attribute has no numbers, so the
  // caller has to check the size first.
  for (const auto &entry : fs::directory_iterator(folder.path() / "unpacked" / "Spreads")) {
    const std::string spread = ardix::testing::fileText(entry.path());
    const size_t at = spread.find("<" + element + " ");
    if (at != std::string::npos)
      return numbers(attribute(spread.substr(at, spread.find('>', at) - at), name));
  }
  return {};
}

TEST(DSConversionFixtures, ATurnedImageFillsItsPlaceOnThePage) {
  TemporaryDirectory folder;
  PageFile page;
  // 40 x 20 samples turned a quarter: 80 points across from x 70 and 40
  // points high from 50 points below the page's top.
  page.content = "q 0 40 -80 0 150 10 cm /Im0 Do Q";
  page.resources = "/XObject << /Im0 10 0 R >>";
  page.producer = "Layered writer";
  // 40 x 20 pixels of three 8-bit components make 2400 bytes, one even grey. Only the placement is
  // tested.
  std::string samples(40 * 20 * 3, '\x80');
  convertedLayers(folder, pdfFile(page, {"<< /Type /XObject /Subtype /Image /Width 40 /Height 20 "
                                         "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Length " +
                                         std::to_string(samples.size()) + " >>\nstream\n" +
                                         samples + "\nendstream"}));
  const std::vector<double> pageTransform = firstAttribute(folder, "Page", "ItemTransform");
  const std::vector<double> frame = firstAttribute(folder, "Rectangle", "ItemTransform");
  const std::vector<double> picture = firstAttribute(folder, "Image", "ItemTransform");
  std::vector<double> bounds;
  // The order of the sides fixes the indices used below: 0 left, 1 top, 2 right, 3 bottom. A
  // missing side is left out and would shift the others, which the check for four values catches.
  for (const char *side : {"Left", "Top", "Right", "Bottom"}) {
    const std::vector<double> value = firstAttribute(folder, "GraphicBounds", side);
    if (!value.empty()) bounds.push_back(value[0]);
  }
  ASSERT_EQ(pageTransform.size(), 6u);
  ASSERT_EQ(frame.size(), 6u);
  ASSERT_EQ(picture.size(), 6u);
  ASSERT_EQ(bounds.size(), 4u);
  // A matrix a b c d e f takes a point to (ax + cy + e, bx + dy + f), the convention PDF uses too.
  const auto apply = [](const std::vector<double> &m, double x, double y) {
    return std::pair<double, double>{m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]};
  };
  // After a quarter turn the picture's left top corner is no longer the left top on the page, so
  // all four corners are transformed and the extremes taken.
  double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
  for (const auto &[x, y] : {std::pair{bounds[0], bounds[1]}, std::pair{bounds[2], bounds[1]},
                             std::pair{bounds[0], bounds[3]}, std::pair{bounds[2], bounds[3]}}) {
    // The order matters: the picture's matrix leads into the frame's coordinates, the frame's into
    // the spread's, and taking off the page's translation gives a place on the page.
    const auto [innerX, innerY] = apply(picture, x, y);
    const auto [spreadX, spreadY] = apply(frame, innerX, innerY);
    left = std::min(left, spreadX - pageTransform[4]);
    right = std::max(right, spreadX - pageTransform[4]);
    top = std::min(top, spreadY - pageTransform[5]);
    bottom = std::max(bottom, spreadY - pageTransform[5]);
  }
  // The drawing matrix gives x = 150 - 80v and y = 10 + 40u for u and v from 0 to 1. That is 70 to
  // 150 across and 10 to 50 up, or 50 to 90 down from the top of the page.
  EXPECT_NEAR(left, 70, 0.5);
  EXPECT_NEAR(right, 150, 0.5);
  EXPECT_NEAR(top, 50, 0.5);
  EXPECT_NEAR(bottom, 90, 0.5);
}

// A converted page item: its element, fill and stroke as colour values, and
// its bounds on the page, and those bounds cut by the frames that hold it.
struct PaintedItem {
  // fill and stroke are empty for an item without that paint. The plain bounds start inside out so
  // that the first anchor sets them, and shown bounds with left beyond right mean that nothing of
  // the item is visible.
  std::string element;
  std::vector<double> fill, stroke;
  double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
  double shownLeft = -1e9, shownTop = -1e9, shownRight = 1e9, shownBottom = 1e9;
};

using ItemMatrix = std::vector<double>;

// A point goes through inner first and then outer, and swapping them gives another result. With
// inner a move by 5 and outer a scaling by 2, the origin lands at 5 x 2 = 10; the other way round
// it lands at 5. Both lists must hold six numbers.
ItemMatrix composedTransform(const ItemMatrix &inner, const ItemMatrix &outer) {
  return {inner[0] * outer[0] + inner[1] * outer[2],
          inner[0] * outer[1] + inner[1] * outer[3],
          inner[2] * outer[0] + inner[3] * outer[2],
          inner[2] * outer[1] + inner[3] * outer[3],
          inner[4] * outer[0] + inner[5] * outer[2] + outer[4],
          inner[4] * outer[1] + inner[5] * outer[3] + outer[5]};
}

std::string xmlAttributeText(xmlNodePtr node, const char *name) {
  // xmlGetProp returns a copy that the caller owns, so it is freed here once the string has taken
  // its text. An absent attribute becomes empty text, which numbers turns into an empty list.
  xmlChar *value = xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
  if (value == nullptr) return {};
  std::string text = reinterpret_cast<const char *>(value);
  xmlFree(value);
  return text;
}

// libxml2 keeps a namespace prefix apart from the node's name, so an element is matched by its
// local name whatever its prefix.
bool isElement(xmlNodePtr node, const char *name) {
  return node->type == XML_ELEMENT_NODE &&
         xmlStrcmp(node->name, reinterpret_cast<const xmlChar *>(name)) == 0;
}

// Reads an unpacked package into a flat list of painted items. The colours are loaded first
// because the walk resolves each item's references through them, and positions become relative to
// the page only after the walk has met the Page element. One page position is kept, so this suits
// packages with a single page.
class PaintedItems {
 public:
  explicit PaintedItems(const fs::path &unpacked) {
    const std::string graphic = ardix::testing::fileText(unpacked / "Resources" / "Graphic.xml");
    for (size_t at = graphic.find("<Color "); at != std::string::npos;
         at = graphic.find("<Color ", at + 1)) {
      const std::string element = graphic.substr(at, graphic.find('>', at) - at);
      colors_[attribute(element, "Self")] = numbers(attribute(element, "ColorValue"));
    }
    // An item that refers to no swatch gets an empty colour value, which cannot equal any colour
    // the tests ask for.
    colors_["Swatch/None"] = {};
    for (const auto &entry : fs::directory_iterator(unpacked / "Spreads")) {
      xmlDocPtr document = xmlReadFile(entry.path().c_str(), nullptr, XML_PARSE_NONET);
      // A spread that cannot be parsed adds no items, which then shows as a wrong count in the
      // test.
      if (document == nullptr) continue;
      // The walk starts with the identity matrix and a window so large that it cuts nothing. The
      // document can be freed afterwards because the items hold their own copies of names and
      // numbers.
      walk(xmlDocGetRootElement(document), {1, 0, 0, 1, 0, 0}, {-1e9, -1e9, 1e9, 1e9});
      xmlFreeDoc(document);
    }
    // This waits until all spreads are walked, since the page's translation is known only once its
    // element has been passed.
    for (PaintedItem &item : items_) {
      item.left -= pageX_, item.right -= pageX_, item.shownLeft -= pageX_;
      item.shownRight -= pageX_;
      item.top -= pageY_, item.bottom -= pageY_, item.shownTop -= pageY_;
      item.shownBottom -= pageY_;
    }
  }
  const std::vector<PaintedItem> &items() const { return items_; }

 private:
  // Items are added in document order, a frame before what it holds. outer leads from the parent's
  // coordinates to the spread's, and shown is the visible window as left, top, right, bottom.
  void walk(xmlNodePtr node, const ItemMatrix &outer, std::array<double, 4> shown) {
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
      if (child->type != XML_ELEMENT_NODE) continue;
      ItemMatrix transform = numbers(xmlAttributeText(child, "ItemTransform"));
      // An element without a usable ItemTransform counts as unmoved, so composing it leaves the
      // parent's matrix as it is.
      if (transform.size() != 6) transform = {1, 0, 0, 1, 0, 0};
      transform = composedTransform(transform, outer);
      if (isElement(child, "Page")) {
        pageX_ = transform[4];
        pageY_ = transform[5];
        continue;
      }
      const bool painted = isElement(child, "Rectangle") || isElement(child, "Polygon") ||
                           isElement(child, "Oval") || isElement(child, "GraphicLine");
      if (!painted) {
        // Only groups and spreads hand their own matrix down. Wrappers without one pass on the
        // parent's, and none of these narrows the visible window.
        walk(child, isElement(child, "Group") || isElement(child, "Spread") ? transform : outer,
             shown);
        continue;
      }
      PaintedItem item;
      item.element = reinterpret_cast<const char *>(child->name);
      // Looking up an unknown name adds an empty entry, so a reference to a colour that is not
      // defined reads like no colour at all.
      item.fill = colors_[xmlAttributeText(child, "FillColor")];
      item.stroke = colors_[xmlAttributeText(child, "StrokeColor")];
      // The bounds must be gathered before the next lines cut them by the window. A fill from 50
      // to 80 in a frame shown from 60 to 90 keeps its bounds but is shown from 60 to 80.
      anchors(child, transform, item);
      item.shownLeft = std::max(shown[0], item.left);
      item.shownTop = std::max(shown[1], item.top);
      item.shownRight = std::min(shown[2], item.right);
      item.shownBottom = std::min(shown[3], item.bottom);
      items_.push_back(item);
      // A frame cuts what it holds to its own bounds.
      walk(child, transform, {item.shownLeft, item.shownTop, item.shownRight, item.shownBottom});
    }
  }

  // The item's own anchors, not those of the items it holds.
  static void anchors(xmlNodePtr node, const ItemMatrix &transform, PaintedItem &item) {
    // Only the elements that lead to the item's own path are entered, so a nested Rectangle's
    // points stay out. Curve handles are ignored, which makes the bounds exact for the
    // straight-edged shapes drawn here.
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
      if (child->type != XML_ELEMENT_NODE) continue;
      if (isElement(child, "PathPointType")) {
        const std::vector<double> point = numbers(xmlAttributeText(child, "Anchor"));
        if (point.size() != 2) continue;
        const double x = transform[0] * point[0] + transform[2] * point[1] + transform[4];
        const double y = transform[1] * point[0] + transform[3] * point[1] + transform[5];
        item.left = std::min(item.left, x), item.right = std::max(item.right, x);
        item.top = std::min(item.top, y), item.bottom = std::max(item.bottom, y);
      } else if (isElement(child, "Properties") || isElement(child, "PathGeometry") ||
                 isElement(child, "GeometryPathType") || isElement(child, "PathPointArray")) {
        anchors(child, transform, item);
      }
    }
  }

  // Maps a colour's Self to the numbers of its ColorValue.
  std::map<std::string, std::vector<double>> colors_;
  std::vector<PaintedItem> items_;
  // The page's translation on the spread, zero until the walk meets a Page.
  double pageX_ = 0, pageY_ = 0;
};

TEST(DSConversionFixtures, EveryPaintedPathInGroupsFormsAndClipsBecomesAnItem) {
  TemporaryDirectory folder;
  PageFile page;
  // (a) A logo of 40 small triangles in a transparency-group form, placed
  // 10 points in and 20 below the page's top.
  std::string logo = "0 0 1 rg ";
  // Eight columns and five rows, 5 points apart: index 39 gives x = 35 and y = 20, a triangle from
  // 35 to 39 and 20 to 24, still inside the form's 40 x 25 box.
  for (int index = 0; index < 40; ++index) {
    const int x = (index % 8) * 5, y = (index / 8) * 5;
    logo += std::to_string(x) + " " + std::to_string(y) + " m " + std::to_string(x + 4) + " " +
            std::to_string(y) + " l " + std::to_string(x + 2) + " " + std::to_string(y + 4) +
            " l h f ";
  }
  // (b) Green fills clipped to 60..90 across and 50..80 up: two cut by the
  // clip, one inside it.
  const std::string clipped =
      "q 60 50 30 30 re W n 0 0.6 0 rg 50 55 30 10 re f 70 45 10 40 re f 65 70 5 5 re f Q ";
  // (c) A red stamp turned 30 degrees, drawn by a form.
  const std::string stamp = "1 0 0 RG 2 w 0 0 40 15 re S";
  // (d) A grey box stroked round a two-by-two table of words.
  const std::string table =
      "0.3 G 1 w 10 5 80 30 re S BT /F1 7 Tf 15 24 Td (Name) Tj 40 0 Td (Value) Tj -40 -12 Td "
      "(Alpha) Tj 40 0 Td (12) Tj ET";
  // The logo's box, 25 high, is moved up by 55 and so spans 55 to 80, which is 20 to 45 below the
  // top of the page. The q and Q round each part keep its matrix and clip from reaching the next
  // one.
  page.content = "q 1 0 0 1 10 55 cm /Fm0 Do Q " + clipped +
                 "q 0.866025 0.5 -0.5 0.866025 120 55 cm /Fm1 Do Q " + table;
  page.resources = "/XObject << /Fm0 10 0 R /Fm1 11 0 R >> /Font << /F1 12 0 R >>";
  page.producer = "Layered writer";
  // The box is the form's clip, so it has to leave room for strokes: the stamp's starts at -2
  // because half of its 2-point line lies outside the path.
  const auto form = [](const std::string &box, const std::string &content,
                       const std::string &extra) {
    return "<< /Type /XObject /Subtype /Form /BBox [" + box + "] " + extra + " /Length " +
           std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
  };
  convertedLayers(folder,
                  pdfFile(page, {form("0 0 40 25", logo, "/Group << /S /Transparency >>"),
                                 form("-2 -2 42 17", stamp, ""),
                                 "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}),
                  true);
  const PaintedItems painted(folder.path() / "unpacked");
  const std::vector<PaintedItem> &items = painted.items();
  // The numbers are compared exactly, which works because these components come out whole: 0.6 of
  // 255 is 153. Matches keep their order in the document.
  const auto withFill = [&](const std::vector<double> &fill) {
    std::vector<PaintedItem> found;
    for (const PaintedItem &item : items)
      if (item.fill == fill) found.push_back(item);
    return found;
  };
  const auto withStroke = [&](const std::vector<double> &stroke) {
    std::vector<PaintedItem> found;
    for (const PaintedItem &item : items)
      if (item.stroke == stroke) found.push_back(item);
    return found;
  };
  // (a) Every triangle of the logo is an item of its own in its place.
  const std::vector<PaintedItem> triangles = withFill({0, 0, 255});
  ASSERT_EQ(triangles.size(), 40u);
  for (const PaintedItem &triangle : triangles) {
    // The uncut bounds show that no triangle was scaled or merged with its neighbour; the shown
    // bounds then place each one inside the logo's box.
    EXPECT_NEAR(triangle.right - triangle.left, 4, 0.01);
    EXPECT_NEAR(triangle.bottom - triangle.top, 4, 0.01);
    EXPECT_GE(triangle.shownLeft, 10 - 0.01);
    EXPECT_LE(triangle.shownRight, 50 + 0.01);
    EXPECT_GE(triangle.shownTop, 20 - 0.01);
    EXPECT_LE(triangle.shownBottom, 45 + 0.01);
    EXPECT_LT(triangle.shownLeft, triangle.shownRight);
  }
  // (b) The clipped fills are kept, each shown only inside the clip.
  const std::vector<PaintedItem> fills = withFill({0, 153, 0});
  ASSERT_EQ(fills.size(), 3u);
  // The clip spans 60 to 90 across and 20 to 50 down from the top. The first fill, 50 to 80 by 35
  // to 45, loses its left 10 points; the second, 70 to 80 by 15 to 55, loses 5 at either end; the
  // third lies inside and stays whole.
  const double shown[3][4] = {{60, 35, 80, 45}, {70, 20, 80, 50}, {65, 25, 70, 30}};
  // Matching by index requires the items to follow the order in which the page paints them.
  for (size_t index = 0; index < fills.size(); ++index) {
    SCOPED_TRACE(index);
    EXPECT_NEAR(fills[index].shownLeft, shown[index][0], 0.01);
    EXPECT_NEAR(fills[index].shownTop, shown[index][1], 0.01);
    EXPECT_NEAR(fills[index].shownRight, shown[index][2], 0.01);
    EXPECT_NEAR(fills[index].shownBottom, shown[index][3], 0.01);
  }
  // (c) The stamp is kept, turned as the form draws it.
  const std::vector<PaintedItem> stamps = withStroke({255, 0, 0});
  ASSERT_EQ(stamps.size(), 1u);
  // The turned corners are about (120, 55), (154.64, 75), (147.14, 87.99) and (112.5, 67.99). The
  // highest, 87.99, gives a top of 100 - 87.99 = 12.01. Anchors lie on the path itself, so the
  // line's width adds nothing.
  EXPECT_NEAR(stamps[0].left, 112.5, 0.05);
  EXPECT_NEAR(stamps[0].top, 12.01, 0.05);
  EXPECT_NEAR(stamps[0].right, 154.64, 0.05);
  EXPECT_NEAR(stamps[0].bottom, 45, 0.05);
  EXPECT_LT(stamps[0].shownLeft, stamps[0].shownRight);
  EXPECT_LT(stamps[0].shownTop, stamps[0].shownBottom);
  // (d) The box round the table is kept, with its grey stroke.
  const std::vector<PaintedItem> boxes = withStroke({0, 0, 0, 100});
  ASSERT_EQ(boxes.size(), 1u);
  // The box is drawn from 5 to 35 up the page, which is 65 to 95 down from its top. Only this
  // rectangle has the stroke, as the table's words are text and not painted paths.
  EXPECT_NEAR(boxes[0].left, 10, 0.01);
  EXPECT_NEAR(boxes[0].top, 65, 0.01);
  EXPECT_NEAR(boxes[0].right, 90, 0.01);
  EXPECT_NEAR(boxes[0].bottom, 95, 0.01);
}

}  // namespace
