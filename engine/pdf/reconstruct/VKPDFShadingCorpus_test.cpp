// Gradient frames of sample PDFs against `mutool trace` and `qpdf --json`:
// one gradient-filled frame per fill_shade element of the page, each
// frame's angle the direction of the trace's axis; and the stops of every
// shading the page uses computed from the shading and function
// dictionaries qpdf prints.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fonts_colours/colours/VKDocumentSwatches.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/pdf/content/colour/VKPDFColorList.h"
#include "engine/pdf/content/colour/VKPDFShading.h"
#include "engine/pdf/content/interpreter/VKPDFGradient.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionTesting.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

using ardix::testing::OpenedDocument;
using nlohmann::json;

constexpr double kPi = 3.14159265358979323846;

// The page number counts from 1 and goes unchanged both to mutool and to the reader, so the two
// look at the same page.
struct Sample {
  const char *name;
  int32_t page;
};

// A sample that isn't on disk is passed over, but the ones present must together yield at least
// one linear frame and one comparable shading, or the closing expectations fail.
const Sample kSamples[] = {
    {"pdf/pdfjs-S2.pdf", 1},
    {"pdf/pdfjs-issue13372.pdf", 1},
    {"pdf/pdfjs-tracemonkey.pdf", 11},
};

// Binary mode keeps the bytes as they are, which PDF needs because its cross-reference offsets
// count bytes. A file that can't be opened gives an empty string.
std::string fileBytes(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Reads the numbers of one quoted attribute from a line of the trace: name "start" on a line
// holding start="10 20" gives {10, 20}. A missing attribute gives an empty list, so callers check
// the size before indexing.
std::vector<double> numbers(const std::string &line, const std::string &name) {
  std::vector<double> values;
  // The leading space makes the whole attribute name match, not the tail of a longer one.
  const std::string key = " " + name + "=\"";
  const size_t start = line.find(key);
  if (start == std::string::npos) return values;
  const size_t from = start + key.size();
  std::istringstream text(line.substr(from, line.find('"', from) - from));
  double value;
  while (text >> value) values.push_back(value);
  return values;
}

// A fill_shade of the trace: linear or not, and for a linear one the
// direction of its axis on the page, in degrees counter-clockwise.
struct TracedShade {
  bool linear = false;
  double angle = 0;
};

// Works line by line, so an element's attributes are looked for on the line that opens it. Each
// unmasked fill_shade adds one entry in trace order, linear or not, because the test pairs entries
// with frames by index.
std::vector<TracedShade> tracedShades(const std::filesystem::path &pdf, int32_t page) {
  std::vector<TracedShade> shades;
  std::istringstream lines(
      ardix::testing::toolOutput("mutool trace '" + pdf.string() + "' " + std::to_string(page)));
  std::string line;
  // The clips in force, true for an image mask: a shading painted through
  // an image mask is a picture, not a gradient frame.
  std::vector<bool> clips;
  while (std::getline(lines, line)) {
    if (line.find("<clip_") != std::string::npos) {
      // Other kinds of clip are pushed too, as false, so that each pop_clip removes the entry of
      // the clip it closes.
      clips.push_back(line.find("<clip_image_mask") != std::string::npos);
    } else if (line.find("<pop_clip") != std::string::npos && !clips.empty()) {
      clips.pop_back();
    }
    bool masked = false;
    // An image mask at any depth hides the shading, not only the innermost clip.
    for (bool mask : clips) masked = masked || mask;
    if (line.find("<fill_shade") == std::string::npos || masked) continue;
    TracedShade shade;
    shade.linear = line.find("type=\"linear\"") != std::string::npos;
    const std::vector<double> transform = numbers(line, "transform");
    const std::vector<double> start = numbers(line, "start");
    const std::vector<double> end = numbers(line, "end");
    if (shade.linear && transform.size() == 6 && start.size() == 2 && end.size() == 2) {
      // Only the axis's direction matters, so the transform's last two numbers, the translation,
      // are left out: they would cancel between start and end.
      const double dx = end[0] - start[0];
      const double dy = end[1] - start[1];
      // The transform is a b c d e f, giving x = a dx + c dy and y = b dx + d dy. With "0 -1 1 0 0
      // 0" and an axis of (100, 0) this is (0, -100), which points up the page: 90 degrees once y
      // is negated.
      const double x = transform[0] * dx + transform[2] * dy;
      const double y = transform[1] * dx + transform[3] * dy;
      // The trace's y grows downwards.
      shade.angle = std::atan2(-y, x) * 180 / kPi;
    } else {
      // A linear shade lacking any of the three attributes has no usable angle. It still counts as
      // a frame, but its angle isn't compared.
      shade.linear = false;
    }
    shades.push_back(shade);
  }
  return shades;
}

// The gradient-filled frames of a spread in drawing order.
void collectGradientFrames(const VKDocumentDataRec *data, const VKArray *items,
                           std::vector<const VKPageItemRec *> *frames) {
  for (int64_t index = 0; items != nullptr && index < items->count(); ++index) {
    auto *item = static_cast<VKPageItem *>(items->objectAtIndex(index));
    if (item == nullptr) continue;
    const VKColorData *fill = VKFindColorByID(data, item->record.FillColor);
    const VKColorData *stroke = VKFindColorByID(data, item->record.StrokeColor);
    // A gradient on the fill or on the stroke qualifies, and an item with both is still added
    // once.
    const bool gradient =
        (fill != nullptr && (fill->record.flags & kVKColorRecordGradient) != 0) ||
        (stroke != nullptr && (stroke->record.flags & kVKColorRecordGradient) != 0);
    // The item goes in before its children and group members, which gives the order the trace's
    // shades are matched against. The pointers refer to records inside the document and are valid
    // only while it lives.
    if (gradient) frames->push_back(&item->record);
    collectGradientFrames(data, item->record.childItems.get(), frames);
    collectGradientFrames(data, item->record.groupMembers.get(), frames);
  }
}

// Walks the spread's layers in array order and gathers from each into one list. A spread without
// layers gives an empty list.
std::vector<const VKPageItemRec *> gradientFrames(const VKDocumentDataRec *data,
                                                  const VKSpread *spread) {
  std::vector<const VKPageItemRec *> frames;
  const VKArray *layers = spread->record.itemLayers.get();
  for (int64_t layerIndex = 0; layers != nullptr && layerIndex < layers->count(); ++layerIndex) {
    auto *layer = static_cast<VKSpreadLayer *>(layers->objectAtIndex(layerIndex));
    if (layer != nullptr) collectGradientFrames(data, layer->record.items.get(), &frames);
  }
  return frames;
}

// The smaller angle between two directions, from 0 to 180, so that directions either side of the
// wrap compare as close: 350 and 10 differ by 340, which becomes 20.
double angleDifference(double a, double b) {
  double difference = std::fmod(std::fabs(a - b), 360.0);
  return difference > 180 ? 360 - difference : difference;
}

// What a stop should be.
struct ExpectedStop {
  // Position along the axis, from 0 to 1.
  double location;
  // Measured on the same 0 to 1 scale as location, not as a fraction of the gap to the next stop.
  // The last stop has no next one and keeps 0.5.
  double midpoint;
  std::vector<double> rgb;  // 0 ... 1
};

// The objects of qpdf's JSON output.
class QpdfObjects {
 public:
  explicit QpdfObjects(const std::filesystem::path &pdf) : pdf_(pdf) {
    // Parsing without exceptions means that unusable output leaves objects_ null. Every lookup
    // then returns null and no shading is compared, which the final count in the test reports.
    json document = json::parse(ardix::testing::toolOutput("qpdf --json '" + pdf.string() + "'"),
                                nullptr, false);
    // The second element of the "qpdf" array maps keys such as "obj:12 0 R" to objects.
    if (!document.is_discarded()) objects_ = document["qpdf"][1];
  }

  // The dictionary of an object (a stream's dictionary); null when absent.
  json dictionary(int number) const {
    // Only generation 0 is looked up, matching the " 0 R" ending that resolve() tests for.
    const std::string key = "obj:" + std::to_string(number) + " 0 R";
    if (!objects_.contains(key)) return nullptr;
    const json &object = objects_[key];
    if (object.contains("value")) return object["value"];
    if (object.contains("stream")) return object["stream"]["dict"];
    return nullptr;
  }
  // A value that may be a reference ("12 0 R").
  json resolve(const json &value) const {
    // Names are strings in this JSON as well, so only a string ending in " 0 R" is followed.
    // Conversion stops at the first space, so "12 0 R" gives 12. One level is resolved; any other
    // value comes back unchanged.
    if (value.is_string()) {
      const std::string text = value.get<std::string>();
      if (text.size() > 4 && text.compare(text.size() - 4, 4, " 0 R") == 0)
        return dictionary(std::atoi(text.c_str()));
    }
    return value;
  }
  static int numberOf(const json &value) {
    return value.is_string() ? std::atoi(value.get<std::string>().c_str()) : 0;
  }
  // Runs qpdf anew on each call and returns the stream's bytes with its filters undone.
  std::string streamData(int number) const {
    return ardix::testing::toolOutput("qpdf --show-object=" + std::to_string(number) +
                                      " --filtered-stream-data '" + pdf_.string() + "'");
  }

 private:
  std::filesystem::path pdf_;
  json objects_;
};

std::vector<double> doubles(const json &array) {
  std::vector<double> values;
  if (!array.is_array()) return values;
  // An entry that isn't a number becomes 0 instead of being dropped, so later entries keep their
  // index.
  for (const json &value : array) values.push_back(value.is_number() ? value.get<double>() : 0);
  return values;
}

// The end colours of a function: /C0 and /C1 of an exponential function,
// the first and last sample of a sampled one (8 bits per sample), the
// first sub-function's start and the last one's end of a stitching one.
bool endColours(const QpdfObjects &objects, const json &reference, std::vector<double> *c0,
                std::vector<double> *c1, double *exponent) {
  // The unresolved reference is still needed below, since a sampled function's data is fetched by
  // object number.
  const json function = objects.resolve(reference);
  if (!function.is_object()) return false;
  const int type = function.value("/FunctionType", -1);
  if (type == 2) {
    *c0 = function.contains("/C0") ? doubles(function["/C0"]) : std::vector<double>{0};
    *c1 = function.contains("/C1") ? doubles(function["/C1"]) : std::vector<double>{1};
    *exponent = function.value("/N", 1.0);
    return true;
  }
  if (type == 0 && function.value("/BitsPerSample", 0) == 8) {
    // /Range holds a low and a high per output, so six numbers mean three colour components.
    const size_t outputs = doubles(function["/Range"]).size() / 2;
    const std::string data = objects.streamData(QpdfObjects::numberOf(reference));
    if (outputs == 0 || data.size() < outputs) return false;
    c0->clear();
    c1->clear();
    // The first sample is the first bytes of the data and the last sample its final ones: with 3
    // outputs and 768 bytes, c1 comes from bytes 765 to 767. A byte of 255 becomes 1.
    for (size_t index = 0; index < outputs; ++index) {
      c0->push_back(static_cast<uint8_t>(data[index]) / 255.0);
      c1->push_back(static_cast<uint8_t>(data[data.size() - outputs + index]) / 255.0);
    }
    *exponent = 0;
    // An exponent of 0 tells the caller that there is no power curve, and the midpoint is then
    // 0.5.
    return true;
  }
  return false;
}

// The stops the gradient of an RGB axial shading should have, for the
// function forms the samples use.
bool expectedStops(const QpdfObjects &objects, const json &shading,
                   std::vector<ExpectedStop> *stops) {
  const json function = objects.resolve(shading["/Function"]);
  if (!function.is_object()) return false;
  std::vector<double> c0, c1;
  double exponent = 1;
  if (function.value("/FunctionType", -1) == 3) {
    const json &subs = function["/Functions"];
    const std::vector<double> encode = doubles(function["/Encode"]);
    if (!subs.is_array() || subs.empty()) return false;
    // One sub-function has no inner bound, so it gives two stops, just as a plain function does.
    if (subs.size() == 1) {
      if (!endColours(objects, subs[0], &c0, &c1, &exponent)) return false;
    } else {
      // A stop per sub-function at its bound, and one at 1; midpoints from
      // the exponents, between a stop and the next.
      const std::vector<double> bounds = doubles(function["/Bounds"]);
      for (size_t index = 0; index < subs.size(); ++index) {
        std::vector<double> start, end;
        double n = 1;
        // Stops already added stay in the list on failure, so a caller must discard it when false
        // is returned.
        if (!endColours(objects, subs[index], &start, &end, &n)) return false;
        // An /Encode pair starting with 1 runs the sub-function backwards, so its start and end
        // colours change places.
        const bool fromEnd = index < encode.size() / 2 && encode[index * 2] == 1;
        // /Bounds has one entry fewer than there are sub-functions: with bounds {0.4}, the two
        // sub-functions start at 0 and 0.4.
        const double location = index == 0 ? 0 : bounds[index - 1];
        // The colour is halfway where t to the power n is 0.5, so t is 0.5 to the power 1/n: 0.5
        // for n = 1, about 0.707 for n = 2. At this point the midpoint is a fraction of the gap,
        // since the next stop isn't known yet.
        stops->push_back({location, n != 0 ? std::pow(0.5, 1 / n) : 0.5, fromEnd ? end : start});
        if (index + 1 == subs.size()) stops->push_back({1.0, 0.5, fromEnd ? start : end});
      }
      // Turns each fraction into a place on the axis. Stops at 0, 0.4 and 1 with fractions of 0.5
      // get midpoints 0.2 and 0.7; the last stop is left alone.
      for (size_t index = 0; index + 1 < stops->size(); ++index) {
        ExpectedStop &stop = (*stops)[index];
        stop.midpoint =
            stop.location + stop.midpoint * ((*stops)[index + 1].location - stop.location);
      }
      return true;
    }
  } else if (!endColours(objects, shading["/Function"], &c0, &c1, &exponent)) {
    return false;
  }
  // The gap here runs from 0 to 1, so the fraction is already the location.
  stops->push_back({0, exponent != 0 ? std::pow(0.5, 1 / exponent) : 0.5, c0});
  stops->push_back({1, 0.5, c1});
  return true;
}

TEST(VKPDFShadingCorpus, GradientFramesMatchMutoolTraceAndQpdf) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  if (std::system("mutool -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "mutool is not installed";
  if (std::system("qpdf --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf is not installed";
  int32_t comparedFrames = 0;
  int32_t comparedShadings = 0;
  for (const Sample &sample : kSamples) {
    const std::filesystem::path pdf = ardix::testing::corpusFile(sample.name);
    if (!std::filesystem::exists(pdf)) continue;
    const std::string where = std::string(sample.name) + " page " + std::to_string(sample.page);
    const std::vector<TracedShade> traced = tracedShades(pdf, sample.page);

    OpenedDocument opened(fileBytes(pdf));
    vkReader::VKPDFDocument *reader = opened.document;
    VKPDFContext *context = reader->context();
    // The page range has to be set before prepareToRead() and read(), so that just the sample's
    // page is read.
    context->firstPage = sample.page;
    context->lastPage = sample.page;
    reader->prepareToRead();
    ASSERT_EQ(reader->read(), 0) << where;
    const std::vector<VKSpread *> spreads = ardix::testing::documentSpreads(reader->dataRec);
    ASSERT_FALSE(spreads.empty()) << where;
    const std::vector<const VKPageItemRec *> frames =
        gradientFrames(reader->dataRec, spreads.back());
    // A differing count is reported without stopping the test; the loop below then compares as
    // many pairs as both lists have.
    EXPECT_EQ(frames.size(), traced.size()) << where;
    for (size_t index = 0; index < frames.size() && index < traced.size(); ++index) {
      if (!traced[index].linear) continue;
      EXPECT_LE(angleDifference(frames[index]->gradient->gradientAngle, traced[index].angle), 1.0)
          << where << " frame " << index << ": " << frames[index]->gradient->gradientAngle
          << " against " << traced[index].angle;
      ++comparedFrames;
    }

    // The stops of every cached shading, and of the shading of every
    // cached shading pattern.
    const QpdfObjects objects(pdf);
    std::vector<std::pair<int32_t, const VKPDFShading *>> shadings;
    for (int64_t index = 0; index < VKPDFCachedResourceCount(context, kVKPDFResourceShading);
         ++index) {
      const auto *shading = static_cast<const VKPDFShading *>(
          VKPDFCachedResourceAt(context, kVKPDFResourceShading, index));
      shadings.emplace_back(shading->header.objectRef.number, shading);
    }
    for (int64_t index = 0; index < VKPDFCachedResourceCount(context, kVKPDFResourcePattern);
         ++index) {
      const auto *pattern = static_cast<const VKPDFPattern *>(
          VKPDFCachedResourceAt(context, kVKPDFResourcePattern, index));
      // Pattern type 2 is a shading pattern in PDF; a tiling pattern has no shading to compare.
      if (VKPDFPatternType(pattern) == 2)
        shadings.emplace_back(pattern->shading.header.objectRef.number, &pattern->shading);
    }
    for (const auto &[number, shading] : shadings) {
      // The object number links the reader's shading to qpdf's dictionary. Shadings that aren't
      // axial (type 2), or whose function has a form not covered above, are passed over and not
      // counted.
      const json dictionary = objects.dictionary(number);
      std::vector<ExpectedStop> expected;
      if (!dictionary.is_object() || dictionary.value("/ShadingType", 0) != 2 ||
          !expectedStops(objects, dictionary, &expected))
        continue;
      const std::string which = where + " shading " + std::to_string(number);
      int64_t count = 0;
      const VKPDFGradientStop *stops =
          VKPDFGradientStops(VKPDFGradientOf(shading->gradient), &count);
      // Must stop the test on a mismatch, because the loop indexes expected by the reader's count.
      ASSERT_EQ(count, static_cast<int64_t>(expected.size())) << which;
      for (int64_t stop = 0; stop < count; ++stop) {
        EXPECT_NEAR(stops[stop].location, expected[stop].location, 1e-6)
            << which << " stop " << stop;
        EXPECT_NEAR(stops[stop].midpoint, expected[stop].midpoint, 1e-4)
            << which << " stop " << stop;
        const VKPDFColorEntry *entry = VKPDFColorListEntry(context, stops[stop].colorIndex);
        ASSERT_NE(entry, nullptr) << which;
        ASSERT_EQ(expected[stop].rgb.size(), 3u) << which;
        // A listed colour may stand for a tint of another; the colour list
        // matches tints within 1 %.
        const double tint = stops[stop].tint;
        // An untinted colour may be off by one step of 8 bits.
        const double tolerance = tint < 1 ? 0.01 : 1.0 / 255;
        for (int component = 0; component < 3; ++component) {
          // A tint mixes the listed colour with white: at tint 0.5 a component of 0 becomes 0.5,
          // while 65535 stays 1. At tint 1 the colour is used as listed.
          const double value = 1 - tint * (1 - entry->rgb[component] / 65535.0);
          EXPECT_NEAR(value, expected[stop].rgb[component], tolerance)
              << which << " stop " << stop << " component " << component;
        }
      }
      ++comparedShadings;
    }
  }
  // Without these two, the test would pass when every sample was absent or every shading passed
  // over.
  EXPECT_GT(comparedFrames, 0);
  EXPECT_GT(comparedShadings, 0);
}

}  // namespace
