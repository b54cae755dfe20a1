/*
 * Checks the colour-space readers, and the function readers they share records with, by building
 * small PDF documents in memory and comparing the records that come back. A test lists object
 * bodies by number; SpaceReading turns them into a document, opens it and reads a chosen object
 * into a newly reset record, which it frees at the end. Tests that call a reader directly reset
 * and free their own record and fill in beforehand the fields an enclosing read would have set.
 * The tests of kept profiles and lookup streams depend on order: one context serves the whole
 * test, so an earlier read decides whether a later one finds kept data. Expected values are 16-bit
 * components, where 65535 is full.
 */
#include "engine/pdf/content/colour/VKPDFColorSpaceReaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/colour/VKPDFColorList.h"
#include "engine/pdf/content/colour/VKPDFColorSpace.h"
#include "engine/pdf/content/colour/VKPDFFunctionReaders.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"

namespace {

using ardix::testing::OpenedContext;
using ardix::testing::PDFBuilder;

// Builds a stream body whose /Length counts the data alone, without the line break before
// endstream: five data bytes give /Length 5. Data holding zero bytes must come as a std::string
// made with an explicit length, or it ends at the first zero.
std::string streamObject(const std::string &dictionary, const std::string &data) {
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

// A document of the given objects (object 1 is the catalog) whose colour
// spaces are read from their object numbers.
class SpaceReading {
 public:
  // The objects must not use number 1, which make() gives to the catalog; the tests count from 10.
  explicit SpaceReading(const std::map<int, std::string> &objects) : opened_(make(objects)) {}
  // The body of a destructor runs before the members are destroyed, so the records are freed while
  // the opened document still exists.
  ~SpaceReading() {
    for (VKPDFColorSpace &space : spaces_) VKPDFColorSpaceFree(&space);
  }

  // The space of the object (an array, a name or an attribute object).
  VKPDFColorSpace &object(int number) {
    // A hostile object read before may have run into the end of the input.
    opened_.context.errorCode = 0;
    // The record is new for each call, because readers add to what a record already holds and a
    // reused one would mix two spaces.
    VKPDFColorSpace &space = fresh();
    VKPDFObjectRef ref;
    ref.number = number;
    VKPDFReadColorSpaceObject(&opened_.context, &ref, &space);
    return space;
  }
  // The value of the object read by VKPDFReadColorSpace.
  VKPDFColorSpace &value(int number) {
    // The reference is pushed first because VKPDFReadColorSpace reads from the token position, not
    // from a reference. Unlike object(), this leaves errorCode as an earlier read set it.
    VKPDFColorSpace &space = fresh();
    VKPDFObjectRef ref;
    ref.number = number;
    if (VKPDFPushReference(&opened_.context, &ref)) VKPDFReadColorSpace(&opened_.context, &space);
    VKPDFPopReference(&opened_.context, &ref);
    return space;
  }
  VKPDFContext *context() { return &opened_.context; }

 private:
  // Writes the whole document as one revision. The map hands over its objects in ascending number
  // order, after the catalog.
  static std::string make(const std::map<int, std::string> &objects) {
    PDFBuilder builder;
    builder.addObject(1, "<< /Type /Catalog >>");
    for (const auto &[number, body] : objects) builder.addObject(number, body);
    builder.endRevision();
    return builder.text();
  }
  // Adds a record and resets it before any reader sees it. The returned reference stays valid
  // while later records are added, since emplace_back on a deque does not move its elements; tests
  // rely on this when they compare an earlier space with a later one.
  VKPDFColorSpace &fresh() {
    spaces_.emplace_back();
    VKPDFColorSpaceReset(&spaces_.back());
    return spaces_.back();
  }

  OpenedContext opened_;
  std::deque<VKPDFColorSpace> spaces_;
};

std::string nameOf(const VKPDFColorEntry &color) {
  char text[kVKCStringBufferSize];
  VKPDFColorEntryNameUTF8(&color, text);
  return text;
}

// Views the sample bytes as an array of VKPDFSample. Neither the pointer nor the index is checked,
// so the space must have samples and the index must be below their count.
const VKPDFSample &entry(const VKPDFColorSpace &space, int index) {
  return reinterpret_cast<const VKPDFSample *>(space.function.samples->bytes())[index];
}

// Compares the four slots in order. RGB entries fill the first three and leave the fourth zero;
// CMYK entries use all four.
void expectSlots(const VKPDFSample &sample, uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
  EXPECT_EQ(sample.slots[0], a);
  EXPECT_EQ(sample.slots[1], b);
  EXPECT_EQ(sample.slots[2], c);
  EXPECT_EQ(sample.slots[3], d);
}

TEST(VKPDFColorSpaceReaders, ReadsIndexedLookupTables) {
  SpaceReading reading(
      {{10, "[/Indexed /DeviceRGB 2 <FF0000 00FF00 0000FF>]"},
       {11, "[/Indexed /DeviceGray 1 <00 FF>]"},
       {12, "[/Indexed /DeviceRGB 300 <FF00>]"},
       {13, "[/Indexed /DeviceRGB 1 14 0 R]"},
       {14, streamObject("", "\x10\x20\x30\x40\x50")},
       {15, "[/Indexed /DeviceCMYK 1 (\\001\\002\\003\\004\\005\\006\\007\\010)]"}});
  // The size of an Indexed space is its highest index, not its number of entries: three colours
  // give 2. A byte of FF becomes 65535.
  const VKPDFColorSpace &rgb = reading.object(10);
  EXPECT_EQ(rgb.family, kVKPDFModelRGB);
  ASSERT_NE(rgb.function.samples, nullptr);
  EXPECT_EQ(rgb.function.size, 2);
  expectSlots(entry(rgb, 0), 65535, 0, 0, 0);
  expectSlots(entry(rgb, 1), 0, 65535, 0, 0);
  expectSlots(entry(rgb, 2), 0, 0, 65535, 0);

  // Grey from a lookup string is held as black in the fourth slot, so the scale turns round: 00
  // gives 65535 and FF gives 0.
  const VKPDFColorSpace &gray = reading.object(11);
  expectSlots(entry(gray, 0), 0, 0, 0, 65535);
  expectSlots(entry(gray, 1), 0, 0, 0, 0);

  // The highest index is limited to 255 and a short string leaves the rest
  // of the table zero.
  const VKPDFColorSpace &cut = reading.object(12);
  // The string <FF00> has two bytes where one RGB entry takes three, so even entry 0 is incomplete
  // and stays zero.
  EXPECT_EQ(cut.function.size, 255);
  EXPECT_EQ(cut.function.samples->count(), 256);
  expectSlots(entry(cut, 0), 0, 0, 0, 0);
  expectSlots(entry(cut, 255), 0, 0, 0, 0);

  // A lookup stream that ends early keeps the entries read in full.
  const VKPDFColorSpace &stream = reading.object(13);
  // Five bytes hold one full RGB entry and two bytes over, so the highest index falls from 1 to 0.
  // Each byte is widened by repeating it: 0x10 becomes 0x1010, which is 0x10 * 257.
  EXPECT_EQ(stream.function.size, 0);
  expectSlots(entry(stream, 0), 0x1010, 0x2020, 0x3030, 0);

  // The doubled backslashes leave octal escapes for the PDF string parser, which yields the bytes
  // 1 to 8. Entry 1 is the second group of four, 5 to 8.
  const VKPDFColorSpace &cmyk = reading.object(15);
  expectSlots(entry(cmyk, 1), 5 * 257, 6 * 257, 7 * 257, 8 * 257);
}

TEST(VKPDFColorSpaceReaders, ReadsSeparationsAndDeviceN) {
  SpaceReading reading(
      {{10,
        "[/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.5 "
        "1 0] /N 1 >>]"},
       {11, "[/Separation /Spot 12 0 R 13 0 R]"},
       {12, "/DeviceCMYK"},
       {13, streamObject("/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1 0 1]",
                         "{ dup 0.2 mul exch 0 exch 0 }")},
       {14, "[/DeviceN [/Cyan /Spot#20Orange] /DeviceCMYK 15 0 R]"},
       {15, streamObject("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1]", "{ 0 0 }")},
       {16, "[/Separation /Spot /DeviceCMYK 17 0 R]"},
       {17, streamObject("/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1 0 1]",
                         "{ 0.5 sqrt 0 0 0 }")}});
  // The colour of a Separation is its tint transform at full tint, here /C1. The fraction is cut,
  // not rounded: 0.5 * 65535 is 32767.5 and gives 32767.
  const VKPDFColorSpace &direct = reading.object(10);
  EXPECT_NE(direct.color.flags & kVKPDFColorSpotColorant, 0);
  EXPECT_EQ(nameOf(direct.color), "Spot");
  EXPECT_EQ(direct.color.model, kVKPDFModelCMYK);
  // A device-name alternate keeps the Separation family.
  EXPECT_EQ(direct.family, kVKPDFFamilySeparation);
  EXPECT_EQ(direct.innerFamily, kVKPDFModelCMYK);
  EXPECT_EQ(direct.color.cmyk[1], 32767);
  EXPECT_EQ(direct.color.cmyk[2], 65535);
  EXPECT_EQ(direct.function.hasEndpoints, 1);

  // By reference: one input of 1 gives (0.2, 0, 1, 0) from the program.
  const VKPDFColorSpace &referenced = reading.object(11);
  EXPECT_EQ(referenced.family, kVKPDFFamilySeparation);
  EXPECT_EQ(referenced.innerFamily, kVKPDFModelCMYK);
  // The stack for the input 1 goes 1 1, then 1 0.2 after mul, 0.2 1 after exch, 0.2 0 1 after the
  // next pair, and 0.2 0 1 0 at the end. Cyan is then 0.2 * 65535 = 13107.
  ASSERT_NE(referenced.function.program, nullptr);
  EXPECT_EQ(referenced.color.cmyk[0], 13107);
  EXPECT_EQ(referenced.color.cmyk[1], 0);
  EXPECT_EQ(referenced.color.cmyk[2], 65535);
  EXPECT_EQ(referenced.color.cmyk[3], 0);

  // Both inks get a record in array order, a process name such as Cyan included, and the #20 in a
  // PDF name is decoded to a space. The program adds two zeros to its two inputs to reach the four
  // outputs of its range.
  const VKPDFColorSpace &deviceN = reading.object(14);
  EXPECT_EQ(deviceN.family, kVKPDFFamilyDeviceN);
  EXPECT_EQ(deviceN.colorantCount, 2);
  ASSERT_EQ(VKPDFColorSpaceColorantRecords(&deviceN), 2);
  EXPECT_EQ(nameOf(VKPDFColorSpaceColorant(&deviceN, 0)->color), "Cyan");
  EXPECT_EQ(nameOf(VKPDFColorSpaceColorant(&deviceN, 1)->color), "Spot Orange");

  const VKPDFColorSpace &sqrt = reading.object(16);
  // The input stays at the bottom of the stack.
  EXPECT_EQ(sqrt.color.cmyk[0], 65535);
  // The program leaves five values, 1 0.7071 0 0 0, for four outputs, and they are taken from the
  // bottom: cyan is the input itself and magenta is 0.7071 * 65535, cut to 46340.
  EXPECT_EQ(sqrt.color.cmyk[1], 46340);
}

TEST(VKPDFColorSpaceReaders, ReadsICCBasedAndCalibratedSpaces) {
  SpaceReading reading({{10, "[/ICCBased 11 0 R]"},
                        {11, streamObject("/N 3", std::string(4, '\0'))},
                        {12, "[/ICCBased 13 0 R]"},
                        {13, streamObject("/Alternate /Lab /N 3", "")},
                        {14, "[/ICCBased 15 0 R]"},
                        {15, streamObject("/N 2", std::string("\x7f\xff\xff\xff", 4))},
                        {16, "[/Lab]"},
                        {17, "[/CalRGB << /WhitePoint [0.9505 1 1.089] /Gamma [2.2 2.2 2.2] >>]"},
                        {18, "<< /CS0 /DeviceCMYK >>"},
                        {19, "<< /CS" + std::string(80, 'x') + " /DeviceRGB >>"}});
  // The model comes from /N and the ICC marks are set even though no profile is kept.
  const VKPDFColorSpace &rgb = reading.object(10);
  EXPECT_EQ(rgb.color.model, kVKPDFModelRGB);
  EXPECT_EQ(rgb.iccBased, 1);
  EXPECT_NE(rgb.color.flags & kVKPDFColorFromICC, 0);
  EXPECT_EQ(rgb.iccProfile, nullptr);
  EXPECT_EQ(reading.object(12).color.model, kVKPDFModelLab);
  // An /N of 2 matches no grey, RGB or CMYK component count; the space ends up as CMYK. In the
  // space before it, /Alternate /Lab decides the model over /N 3.
  const VKPDFColorSpace &two = reading.object(14);
  EXPECT_EQ(two.color.model, kVKPDFModelCMYK);
  EXPECT_EQ(two.iccProfile, nullptr);
  // A Lab array without its dictionary still gets a usable colour, with a lightness of 100.
  const VKPDFColorSpace &lab = reading.object(16);
  EXPECT_EQ(lab.color.model, kVKPDFModelLab);
  EXPECT_EQ(lab.color.lab[0], 100);
  const VKPDFColorSpace &calibrated = reading.object(17);
  EXPECT_EQ(calibrated.innerFamily, kVKPDFFamilyCalRGB);
  EXPECT_DOUBLE_EQ(calibrated.whitePoint[2], 1.089);
  EXPECT_DOUBLE_EQ(calibrated.gamma[1], 2.2);
  // Object 18 is a dictionary of /CS entries, so the key becomes the record's name and the value
  // its space. The long key of object 19 has 82 characters, of which 63 are kept.
  const VKPDFColorSpace &named = reading.value(18);
  EXPECT_EQ(named.color.model, kVKPDFModelCMYK);
  EXPECT_STREQ(named.header.name, "CS0");
  // A key longer than the name field is cut to it.
  EXPECT_EQ(std::string(reading.value(19).header.name), "CS" + std::string(61, 'x'));
}

// A signed profile whose one tag describes it as the text; its size field
// holds its length.
std::string describedProfile(const std::string &text) {
  // Four bytes, highest first, as ICC profiles store their numbers.
  auto u32 = [](uint32_t value) {
    std::string bytes;
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(value >> shift));
    return bytes;
  };
  // The text description type: its signature, four zero bytes, the length counting the closing
  // zero, then the text with that zero. "Gray Gamma 2.2" has 14 characters, so the length is 15
  // and the tag 27 bytes.
  const std::string tag =
      "desc" + u32(0) + u32(static_cast<uint32_t>(text.size() + 1)) + text + '\0';
  // The header is 128 bytes with the "acsp" signature at byte 36. The tag table follows with a
  // count and one 12-byte entry, which puts the tag data at 128 + 4 + 12 = 144.
  std::string bytes(128, '\0');
  bytes.replace(36, 4, "acsp");
  bytes += u32(1) + "desc" + u32(144) + u32(static_cast<uint32_t>(tag.size())) + tag;
  // The size is written last, when the total is known: 144 + 27 = 171 bytes for the text used
  // below.
  bytes.replace(0, 4, u32(static_cast<uint32_t>(bytes.size())));
  return bytes;
}

// Copies the bytes out, so the result can be compared after the space or the kept profiles have
// gone. A space without a profile gives an empty string.
std::string profileBytes(const VKPDFColorSpace &space) {
  if (space.iccProfile == nullptr) return {};
  return std::string(reinterpret_cast<const char *>(space.iccProfile->bytes()),
                     static_cast<size_t>(space.iccProfile->length()));
}

TEST(VKPDFColorSpaceReaders, ReadsEachProfileStreamOnce) {
  const std::string profile = describedProfile("Gray Gamma 2.2");
  // The length is a separate object so that the end of the test can hold that object open while
  // the stream is read.
  const std::string lengthFirst = "<< /N 1 /Length 21 0 R >>\nstream\n" + profile + "\nendstream";
  SpaceReading reading({{10, "[/ICCBased 20 0 R]"},
                        {11, "[/ICCBased 20 0 R]"},
                        {12, "[/Indexed [/ICCBased 20 0 R] 1 <00FF>]"},
                        {13, "[/ICCBased 22 0 R]"},
                        {20, lengthFirst},
                        {21, std::to_string(profile.size())},
                        {22, streamObject("/N 3 /Alternate /DeviceRGB", profile)}});
  // Set before the first read, so that every read in this test runs with embedded profiles turned
  // on.
  reading.context()->content->importSettings.embeddedProfiles = 1;
  const VKPDFColorSpace &first = reading.object(10);
  ASSERT_NE(first.iccProfile, nullptr);
  EXPECT_EQ(profileBytes(first), profile);
  EXPECT_EQ(first.color.model, kVKPDFModelGray);
  EXPECT_EQ(first.iccDescribed, 1);
  // Other spaces naming the stream get the same profile without reading it.
  for (int number : {11, 12}) {
    const VKPDFColorSpace &again = reading.object(number);
    // Compares pointers, not contents: equal bytes from a second read would not pass.
    EXPECT_EQ(again.iccProfile, first.iccProfile) << number;
    EXPECT_EQ(again.color.model, kVKPDFModelGray) << number;
    EXPECT_EQ(again.iccComponents, 1) << number;
    EXPECT_EQ(again.iccDescribed, 1) << number;
    EXPECT_EQ(std::u16string(again.iccDescription.units, again.iccDescription.count),
              std::u16string(first.iccDescription.units, first.iccDescription.count))
        << number;
  }
  EXPECT_EQ(reading.object(12).family, kVKPDFFamilyIndexed);
  // A kept profile leaves the profile's object current, as a read does
  // (an Indexed lookup string after it is decrypted with that object's key).
  for (int round = 0; round < 2; ++round) {
    // Object 99 does not exist in the document, so finding 20 afterwards proves that the reader
    // itself set the current object.
    reading.context()->currentObject = VKPDFObjectRef();
    reading.context()->currentObject.number = 99;
    VKPDFObjectRef ref;
    ref.number = 20;
    VKPDFColorSpace space;
    VKPDFColorSpaceReset(&space);
    VKPDFReadICCProfile(reading.context(), &ref, &space);
    EXPECT_EQ(reading.context()->currentObject.number, 20) << round;
    EXPECT_EQ(reading.context()->currentObject.generation, 0) << round;
    VKPDFColorSpaceFree(&space);
  }
  // A profile with an alternate space is read each time.
  const VKPDFColorSpace &alternate = reading.object(13);
  EXPECT_EQ(profileBytes(alternate), profile);
  // The first space still holds its profile, so a different address means a second object and not
  // reused memory.
  EXPECT_NE(reading.object(13).iccProfile, alternate.iccProfile);
  EXPECT_EQ(reading.object(13).iccAlternateModel, kVKPDFModelRGB);
  // Where the stream's length object is being read already, the stream
  // reads as it would without the kept profile.
  auto readInsideLength = [&] {
    // With object 21 already pushed, the stream's /Length 21 0 R leads back to an object that is
    // being read, which changes what the stream gives. The record is read in that state and its
    // bytes are copied out.
    VKPDFObjectRef outer;
    outer.number = 21;
    VKPDFPushReference(reading.context(), &outer);
    const VKPDFColorSpace &inside = reading.object(11);
    VKPDFPopReference(reading.context(), &outer);
    return profileBytes(inside);
  };
  const std::string kept = readInsideLength();
  // Dropping the kept profiles forces the second call to read the stream. The two results must
  // agree, and the last check makes sure that neither is simply the full profile kept from before.
  reading.context()->content->iccProfiles.clear();
  EXPECT_EQ(kept, readInsideLength());
  EXPECT_NE(kept, profile);
}

// Flattens the table to four numbers per entry, so that two tables compare in one step, lengths
// included. A space without samples gives an empty list.
std::vector<uint16_t> lookupSlots(const VKPDFColorSpace &space) {
  std::vector<uint16_t> slots;
  if (space.function.samples == nullptr) return slots;
  for (int64_t index = 0; index < space.function.samples->count(); ++index) {
    const VKPDFSample &sample = entry(space, static_cast<int>(index));
    slots.insert(slots.end(), sample.slots, sample.slots + 4);
  }
  return slots;
}

// Spaces naming one lookup stream get the tables a fresh read of the stream
// gives them: a space wanting more bytes than a read took reads the stream
// again, one wanting fewer, or more than the stream holds, is given them.
TEST(VKPDFColorSpaceReaders, ReadsEachIndexedLookupStreamOnce) {
  SpaceReading reading({{10, "[/Indexed /DeviceRGB 0 30 0 R]"},
                        {11, "[/Indexed /DeviceRGB 1 30 0 R]"},
                        {12, "[/Indexed /DeviceRGB 3 30 0 R]"},
                        {13, "[/Indexed /DeviceGray 3 30 0 R]"},
                        {14, "[/Indexed /DeviceCMYK 0 30 0 R]"},
                        {30, "<< /Length 31 0 R >>\nstream\n\x10\x20\x30\x40\x50\x60\nendstream"},
                        {31, "6"}});
  VKPDFKnownIndexedLookups &known = reading.context()->content->indexedLookups;
  // The stream has 6 bytes. RGB with highest index 0 wants 3 of them and with index 1 all 6; index
  // 3 wants 12 and is cut to two entries, so its highest index becomes 1. Grey with index 3 and
  // CMYK with index 0 want 4 each.
  const struct {
    int number;
    int32_t highest;
  } cases[] = {{10, 0}, {11, 1}, {12, 1}, {12, 1}, {13, 3}, {14, 0}, {11, 1}};
  for (const auto &test : cases) {
    // This read meets whatever the previous case left, since that case's second read filled the
    // store again. The order of the cases therefore matters: 11 after 10 wants more than was asked
    // for before, while 13 after 12 wants less.
    const VKPDFColorSpace &kept = reading.object(test.number);
    known.clear();
    const VKPDFColorSpace &fresh = reading.object(test.number);
    EXPECT_EQ(kept.function.size, test.highest) << test.number;
    EXPECT_EQ(kept.function.size, fresh.function.size) << test.number;
    EXPECT_EQ(lookupSlots(kept), lookupSlots(fresh)) << test.number;
    EXPECT_EQ(kept.color.model, fresh.color.model) << test.number;
  }
  // The lookups are kept by stream object, so five different spaces share one entry.
  EXPECT_EQ(known.byObject.size(), 1u);
  // The whole stream was read once: every later space is given its bytes.
  reading.object(12);
  // Space 12 asks for 12 bytes and meets the end of the stream after 6, which is what sets the
  // ended mark.
  const VKPDFKnownIndexedLookup &lookup = known.byObject.begin()->second;
  EXPECT_TRUE(lookup.ended);
  EXPECT_EQ(lookup.bytes, (std::vector<uint8_t>{0x10, 0x20, 0x30, 0x40, 0x50, 0x60}));
  expectSlots(entry(reading.object(13), 3), 0, 0, 0, 0x40 * 257);
  // A kept lookup leaves its object current, as a read does.
  for (int round = 0; round < 2; ++round) {
    // The first round really reads the stream and the second is served from what that round kept;
    // both must leave the same state.
    if (round == 0) known.clear();
    reading.context()->currentObject = VKPDFObjectRef();
    reading.context()->currentObject.number = 99;
    VKPDFObjectRef ref;
    ref.number = 30;
    VKPDFColorSpace space;
    VKPDFColorSpaceReset(&space);
    // The reader is called on its own here, so the family, the base model and the highest index,
    // normally set while reading the array, have to be in place. They say how many bytes an entry
    // takes and how many entries are wanted.
    space.family = kVKPDFFamilyIndexed;
    space.color.model = kVKPDFModelRGB;
    space.function.size = 1;
    VKPDFReadIndexedLookup(reading.context(), &ref, &space);
    EXPECT_EQ(reading.context()->currentObject.number, 30) << round;
    EXPECT_EQ(lookupSlots(space), lookupSlots(reading.object(11))) << round;
    VKPDFColorSpaceFree(&space);
  }
  // Where the stream's length object is being read already, the stream
  // reads as it would without the kept lookup.
  auto readInsideLength = [&] {
    VKPDFObjectRef outer;
    outer.number = 31;
    VKPDFPushReference(reading.context(), &outer);
    const VKPDFColorSpace &inside = reading.object(11);
    VKPDFPopReference(reading.context(), &outer);
    // The size is returned with the table, because a stream that ends early changes both.
    return std::make_pair(inside.function.size, lookupSlots(inside));
  };
  const auto kept = readInsideLength();
  known.clear();
  EXPECT_EQ(kept, readInsideLength());
}

TEST(VKPDFColorSpaceReaders, MakesDeviceSpacesFromNames) {
  VKPDFColorSpace space;
  VKPDFColorSpaceReset(&space);
  // An unknown name must leave the reset record alone, so its family is still 0.
  EXPECT_FALSE(VKPDFColorSpaceFromName("CS0", &space));
  EXPECT_EQ(space.family, 0);
  ASSERT_TRUE(VKPDFColorSpaceFromName("DeviceRGB", &space));
  EXPECT_EQ(space.family, kVKPDFModelRGB);
  EXPECT_EQ(space.color.rgb[0], 65535);
  // The record is not reset between the two names, so the grey space has to replace the RGB model.
  // The short form also sets an inner family, here CalGray.
  ASSERT_TRUE(VKPDFColorSpaceFromName("G", &space));
  EXPECT_EQ(space.color.model, kVKPDFModelGray);
  EXPECT_EQ(space.innerFamily, kVKPDFFamilyCalGray);
}

TEST(VKPDFColorSpaceReaders, ReadsSampledTintTransforms) {
  SpaceReading reading(
      {{10, "[/Separation /All /DeviceRGB 11 0 R]"},
       {11, streamObject(
                "/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [2] /BitsPerSample 8",
                std::string("\xff\xff\xff\x00\x00\x00", 6))},
       {12, "[/Separation /Orange /DeviceCMYK 13 0 R]"},
       {13,
        streamObject(
            "/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1 0 1] /Size [2] /BitsPerSample 16",
            std::string("\0\0\0\0\0\0\0\0\0\0\x80\x00\xff\xff\0\0", 16))},
       {14, "[/Separation /Gray /DeviceGray 15 0 R]"},
       {15,
        streamObject("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size 1000000000 /BitsPerSample 8",
                     std::string("\xff\x80", 2))}});
  const VKPDFColorSpace &all = reading.object(10);
  // The colourant name All stands for every ink, so the colour becomes the registration swatch and
  // takes its name instead.
  EXPECT_EQ(all.color.swatchId, kVKPDFSwatchRegistration);
  EXPECT_EQ(nameOf(all.color), "[Registration]");
  // The second sample is bytes 8 to 15, 0000 8000 FFFF 0000, and gives the colour at full tint.
  // The table holds one entry more than /Size: 3 for 2.
  const VKPDFColorSpace &orange = reading.object(12);
  EXPECT_EQ(orange.color.cmyk[1], 0x8000);
  EXPECT_EQ(orange.color.cmyk[2], 0xffff);
  EXPECT_EQ(orange.function.samples->count(), 3);
  // A size beyond the data ends with the data; a grey output of 0x80 is
  // about half black.
  const VKPDFColorSpace &gray = reading.object(14);
  // Of the declared thousand million samples only two exist, and the last one, 0x80, sets the
  // colour. Widened it is 0x8080, and the ink is the rest, 0x7F7F. The table is bounded by
  // kVKPDFMaxFunctionSamples and not by the declared size.
  EXPECT_EQ(gray.color.cmyk[3], 65535 - 0x8080);
  EXPECT_EQ(gray.function.samples->count(), kVKPDFMaxFunctionSamples + 1);
}

// The end colours and size a sampled shading function of RGB outputs
// gives, read sample by sample from its bytes: c0 from the first sample,
// c1 from the last complete one, and a size cut to one below the first
// incomplete sample after the first.
struct SampledEnds {
  // An empty colour list means that not even the first sample was complete, which differs from a
  // colour of zeros.
  int32_t size = 0;
  std::vector<uint16_t> c0, c1;
  bool operator==(const SampledEnds &) const = default;
};

// Works the expected result out a bit at a time with no read window, so it shares no buffering
// with the reader it checks.
SampledEnds sampledEndsOf(const std::string &data, int32_t width, int32_t outputs, int32_t size) {
  uint64_t position = 0;
  const uint64_t end = 8 * static_cast<uint64_t>(data.size());
  const auto read = [&](uint64_t *value) {
    // A value that would cross the end is refused whole, and the position stays where it was.
    if (position + static_cast<uint64_t>(width) > end) return false;
    *value = 0;
    // Bits are taken highest first and run on across bytes without padding, so a 12-bit value may
    // begin in the middle of a byte.
    for (int32_t bit = 0; bit < width; ++bit, ++position)
      *value = *value << 1 | ((static_cast<uint8_t>(data[position / 8]) >> (7 - position % 8)) & 1);
    return true;
  };
  const uint64_t maximum = (uint64_t{1} << width) - 1;
  const auto colour = [&](const std::vector<uint64_t> &bits) {
    // Scales each value to 16 bits, cutting the fraction: a 2-bit value of 2 gives 2 * 65535 / 3 =
    // 43690. With one output the other two components stay zero.
    std::vector<uint16_t> rgb = {0, 0, 0};
    for (int32_t output = 0; output < outputs && output < 3; ++output)
      rgb[output] = static_cast<uint16_t>(bits[output] * 65535 / maximum);
    return rgb;
  };
  SampledEnds ends;
  ends.size = size;
  std::vector<uint64_t> last;
  for (int32_t index = 0; index < std::min(size, kVKPDFMaxFunctionSamples); ++index) {
    std::vector<uint64_t> bits(static_cast<size_t>(outputs));
    bool complete = true;
    for (int32_t output = 0; output < outputs && complete; ++output) complete = read(&bits[output]);
    if (!complete) {
      // With three 8-bit outputs, seven samples and 20 bytes, samples 0 to 5 are complete and
      // sample 6 is not, so the size becomes 5. If sample 0 itself is incomplete, the declared
      // size stays.
      if (index > 0) ends.size = index - 1;
      break;
    }
    if (index == 0) ends.c0 = colour(bits);
    last = bits;
  }
  if (!last.empty()) ends.c1 = colour(last);
  return ends;
}

// Every sample width, one and three outputs, sizes of one, a few and many
// samples, and data ending before, within and after the samples; the
// largest run over many refills of the read window.
TEST(VKPDFFunctionReaders, ShadingFunctionSamplesGiveTheirFirstAndLastCompleteColours) {
  // The slow index / 251 term keeps the bytes from repeating every 256, so data taken from a wrong
  // multiple of 256 would show up as a wrong colour.
  std::string pattern;
  for (int index = 0; index < 300000; ++index)
    pattern.push_back(static_cast<char>((index * 37 + index / 251) & 0xFF));
  struct Case {
    int32_t width, outputs, size;
    size_t bytes;
  };
  std::vector<Case> cases;
  for (int32_t width : {1, 2, 4, 8, 12, 16, 24, 32}) {
    for (int32_t outputs : {1, 3}) {
      // The bytes that seven samples need, rounded up: 12 bits and three outputs make 252 bits, so
      // 32 bytes.
      const size_t whole = (static_cast<size_t>(width) * outputs * 7 + 7) / 8;
      for (size_t bytes : {size_t{0}, size_t{1}, size_t{3}, whole - 1, whole, whole + 2})
        cases.push_back({width, outputs, 7, bytes});
      cases.push_back({width, outputs, 1, whole});
    }
  }
  // 40000 samples of 6 bytes fill 240000 exactly. 123457 bytes end one byte into a sample, and
  // 300000 bytes hold 100000 of the million samples declared.
  cases.push_back({16, 3, 40000, 240000});
  cases.push_back({16, 3, 40000, 123457});
  cases.push_back({8, 3, 1000000, 300000});
  std::map<int, std::string> objects;
  for (size_t index = 0; index < cases.size(); ++index) {
    const Case &test = cases[index];
    const std::string range = test.outputs == 1 ? "[0 1]" : "[0 1 0 1 0 1]";
    objects[static_cast<int>(10 + index)] = streamObject(
        "/FunctionType 0 /Domain [0 1] /Range " + range + " /Size [" + std::to_string(test.size) +
            "] /BitsPerSample " + std::to_string(test.width),
        pattern.substr(0, test.bytes));
  }
  SpaceReading reading(objects);
  for (size_t index = 0; index < cases.size(); ++index) {
    const Case &test = cases[index];
    // The loop bypasses object(), which would clear the error, so a case whose data ends early
    // must not affect the next.
    reading.context()->errorCode = 0;
    VKPDFColorSpace space;
    VKPDFColorSpaceReset(&space);
    space.color.model = kVKPDFModelRGB;
    VKPDFObjectRef ref;
    ref.number = static_cast<int32_t>(10 + index);
    VKPDFReadShadingFunction(reading.context(), &ref, &space);
    SampledEnds read;
    read.size = space.function.size;
    const SampledEnds expected =
        sampledEndsOf(pattern.substr(0, test.bytes), test.width, test.outputs, test.size);
    // Where no complete sample is expected, the colours are left out of the comparison and the
    // sizes alone are compared.
    if (!expected.c0.empty()) read.c0.assign(space.function.c0.rgb, space.function.c0.rgb + 3);
    if (!expected.c1.empty()) read.c1.assign(space.function.c1.rgb, space.function.c1.rgb + 3);
    EXPECT_EQ(read, expected) << "width " << test.width << ", outputs " << test.outputs << ", size "
                              << test.size << ", bytes " << test.bytes;
    VKPDFColorSpaceFree(&space);
  }
}

TEST(VKPDFFunctionReaders, ReadsShadingFunctionEndColours) {
  SpaceReading reading(
      {{10, streamObject(
                "/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [2] /BitsPerSample 8",
                std::string("\xff\x00\x00\x00\x00\xff", 6))},
       {11, "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>"},
       {12,
        "<< /FunctionType 3 /Domain [0 1] /Functions [11 0 R << /FunctionType 2 /C0 [0 1 0] /C1 [1 "
        "1 1] /N 1 >> 11 0 R] /Bounds [0.3 0.6] /Encode [0 1 0 1 0 1] >>"},
       {13, "<< /FunctionType 2 /Domain [0 1] /C1 [0.5] /N 1 >>"}});
  VKPDFColorSpace space;
  VKPDFColorSpaceReset(&space);
  space.color.model = kVKPDFModelRGB;
  VKPDFObjectRef ref;
  ref.number = 10;
  VKPDFReadShadingFunction(reading.context(), &ref, &space);
  EXPECT_EQ(space.function.c0.rgb[0], 65535);
  EXPECT_EQ(space.function.c0.rgb[2], 0);
  EXPECT_EQ(space.function.c1.rgb[0], 0);
  EXPECT_EQ(space.function.c1.rgb[2], 65535);
  VKPDFColorSpaceFree(&space);

  VKPDFColorSpaceReset(&space);
  space.color.model = kVKPDFModelRGB;
  ref.number = 11;
  VKPDFReadShadingFunction(reading.context(), &ref, &space);
  EXPECT_EQ(space.function.c0.rgb[0], 65535);
  // The RGB end colour is also given in CMYK: pure red has full magenta and no cyan.
  EXPECT_EQ(space.function.c0.cmyk[1], 65535);
  EXPECT_EQ(space.function.c0.cmyk[0], 0);
  VKPDFColorSpaceFree(&space);

  VKPDFColorSpaceReset(&space);
  space.color.model = kVKPDFModelRGB;
  ref.number = 12;
  VKPDFReadShadingFunction(reading.context(), &ref, &space);
  ASSERT_NE(space.function.subFunctions, nullptr);
  // The stitching function mixes referenced and direct parts, with one bound fewer than parts. Its
  // end colour is that of the last part, the blue /C1 of object 11.
  EXPECT_EQ(space.function.subFunctions->count(), 3);
  EXPECT_EQ(space.function.boundsCount, 2);
  EXPECT_EQ(space.function.c1.rgb[2], 65535);
  VKPDFColorSpaceFree(&space);

  // A grey level is black ink at 1 - the level, not a tint of the grey
  // space's white.
  VKPDFColorSpaceReset(&space);
  space.color.model = kVKPDFModelGray;
  ref.number = 13;
  VKPDFReadShadingFunction(reading.context(), &ref, &space);
  // The level 0.5 is cut to 32767 before it is turned round, so the black is 32768.
  EXPECT_EQ(space.function.c1.cmyk[3], 65535 - 32767);
  EXPECT_EQ(space.function.c1.cmyk[0], 0);
  EXPECT_DOUBLE_EQ(space.function.c1.tint, 1.0);
  VKPDFColorSpaceFree(&space);

  // One number in a Separation space is a tint of its ink.
  VKPDFColorSpaceReset(&space);
  space.color.model = kVKPDFModelCMYK;
  // The spot mark is what makes the single number a tint here; the same object 13 was read as a
  // grey level above.
  space.color.flags |= kVKPDFColorSpotColorant;
  ref.number = 13;
  VKPDFReadShadingFunction(reading.context(), &ref, &space);
  EXPECT_DOUBLE_EQ(space.function.c1.tint, VKNormalizeTint(32767 / 65535.0));
  VKPDFColorSpaceFree(&space);
}

}  // namespace

namespace {

TEST(VKPDFColorSpaceReaders, SurvivesHostileValues) {
  // 2000 arrays opened and never closed, to test that nesting is bounded.
  std::string deep;
  for (int level = 0; level < 2000; ++level) deep += "[/Indexed ";
  std::string names = "[/DeviceN [";
  for (int index = 0; index < 400; ++index) names += "/C" + std::to_string(index) + " ";
  names +=
      "] /DeviceCMYK << /FunctionType 4 >> << /Colorants << /C1 [/Separation /C1 /DeviceGray 12 0 "
      "R] >> >>]";
  SpaceReading reading(
      {{10, deep},
       {11, "[/Indexed 11 0 R 1 <00>]"},
       {12, "[/Separation /X 12 0 R 12 0 R]"},
       {13, names},
       {14, "[/Separation /Y /DeviceCMYK 15 0 R]"},
       {15, streamObject("/FunctionType 4", "{ { { 1 } if")},
       {16, "[/ICCBased 17 0 R]"},
       {17, "<< /N 3 /Length 999999999 >>\nstream\n\0\0\0\x30"},
       {18, "[/Separation /Z /DeviceGray << /FunctionType 0 /Size 4 /Range [0 1] >>]"}});
  // These three have no expected values: what is tested is that the read comes back, from the deep
  // nesting, from a base that names its own array, and from an alternate and tint transform that
  // do the same.
  reading.object(10);
  reading.object(11);
  reading.object(12);
  const VKPDFColorSpace &many = reading.object(13);
  // Of the 400 names listed, 256 are counted.
  EXPECT_EQ(many.colorantCount, 256);
  const VKPDFColorSpace &cut = reading.object(14);
  // The braces of the program do not balance, so no program is kept, while the space itself is
  // still returned.
  EXPECT_EQ(cut.function.program, nullptr);
  EXPECT_EQ(reading.object(16).iccProfile, nullptr);
  reading.object(18);
}

}  // namespace
