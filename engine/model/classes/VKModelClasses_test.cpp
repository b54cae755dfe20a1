// Every model class outside the text model: its construction defaults and
// the release of each owned member exactly once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "engine/model/classes/VKAnchoredObjectSetting.h"
#include "engine/model/classes/VKAssignments.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKColumnData.h"
#include "engine/model/classes/VKCompositeFont.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKFile.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/classes/VKGraphicLayer.h"
#include "engine/model/classes/VKGridDataInformation.h"
#include "engine/model/classes/VKInk.h"
#include "engine/model/classes/VKInteractiveElements.h"
#include "engine/model/classes/VKLayoutSupport.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/model/classes/VKMedia.h"
#include "engine/model/classes/VKMetadataAndXML.h"
#include "engine/model/classes/VKObjectExportOptions.h"
#include "engine/model/classes/VKPDFComment.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKPreflight.h"
#include "engine/model/classes/VKPrintPreference.h"
#include "engine/model/classes/VKPropertyTree.h"
#include "engine/model/classes/VKQRCode.h"
#include "engine/model/classes/VKSection.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/model/classes/VKText2Image.h"
#include "engine/model/classes/VKTextFramePreference.h"
#include "testing/Tracked.h"

namespace {

using ardix::testing::Tracked;

// Adds one to the caller's counter when it is destroyed, so the counter must outlive the object.
// MemberFiller puts it into members held through VKPlatformRef, which cannot take the Tracked
// objects used for VKRef members.
class TrackedPlatformObject final : public VKPlatformObject {
 public:
  explicit TrackedPlatformObject(int *destroyed) : destroyed_(destroyed) {}
  ~TrackedPlatformObject() override { ++*destroyed_; }

 private:
  int *destroyed_;
};

// Puts a counting object into each owned member it is given.
struct MemberFiller {
  // Counts the members set, one for each array element, and is compared with the hand-counted
  // number a test expects.
  int filled = 0;
  // Raised by the tracked objects themselves through the address they are given, so the filler
  // must stay where it is until the last of them has gone.
  int destroyed = 0;

  // The new object is adopted, not retained, so the member is its only holder and letting go of
  // the member is what destroys it. A member that already held an object would drop that one here.
  template <typename T>
  void operator()(VKRef<T> &member) {
    // The branch is picked at compile time, so only the constructor call that suits T is compiled:
    // VKString and VKData are given arguments here, while other classes are made from the counter
    // alone.
    if constexpr (std::is_same_v<T, VKString>) {
      member = VKRef<T>::adopt(new Tracked<VKString>(&destroyed, "member"));
    } else if constexpr (std::is_same_v<T, VKData>) {
      member = VKRef<T>::adopt(new Tracked<VKData>(&destroyed, 1, 0, 0, 0, true));
    } else {
      member = VKRef<T>::adopt(new Tracked<T>(&destroyed));
    }
    ++filled;
  }
  // Platform objects are set through reset and not through adopt, hence an overload of their own.
  // They count in filled and destroyed just as the VKRef members do.
  void operator()(VKPlatformRef &member) {
    member.reset(new TrackedPlatformObject(&destroyed));
    ++filled;
  }
  // Sends each element back through the overload for its type, so a field such as members[2] adds
  // 2 to filled. The counts the tests expect are therefore numbers of references, not of fields.
  template <typename Member, std::size_t count>
  void operator()(Member (&members)[count]) {
    for (Member &member : members) (*this)(member);
  }
  // Fills the arguments from left to right. Each one is passed on alone, and for a single argument
  // the overloads above are the better match, which is what ends the recursion. An argument must
  // therefore be a VKRef, a VKPlatformRef or an array of these; another type would come straight
  // back here.
  template <typename... Members>
  void operator()(Members &...members) {
    ((*this)(members), ...);
  }
};

// An object of class T made in zeroed memory, so that a byte comparison of
// its record sees only what the constructor wrote (padding stays 0).
template <typename T>
class ZeroAllocated final : public T {
 public:
  // A new expression for this class finds this operator before the global one, so the constructor
  // runs on memory that calloc has cleared.
  static void *operator new(std::size_t size) { return std::calloc(1, size); }
  // Must stay paired with the calloc above. The destructor is virtual, so deleting the object
  // through a pointer to a base class still picks this operator and the memory goes back through
  // free.
  static void operator delete(void *memory) { std::free(memory); }

 protected:
  ~ZeroAllocated() override = default;
};

// Compares bytes and not fields, so padding counts as well: a value with padding must lie in
// memory that was cleared before it was built. A double of -0.0 does not pass, as its sign bit is
// set.
template <typename Value>
bool isAllZero(const Value &value) {
  const auto *bytes = reinterpret_cast<const unsigned char *>(&value);
  return std::all_of(bytes, bytes + sizeof(Value), [](unsigned char byte) { return byte == 0; });
}

// The caller gets the object's first reference and gives it back with release(); the protected
// destructor rules out a plain delete.
template <typename T>
T *newInZeroedMemory() {
  return new ZeroAllocated<T>;
}

// Passes only if construction writes nothing but zero bytes into the record, so its references
// start null, its numbers at 0 and any group behind a pointer unmade. A class with some other
// default needs its own test, as VKColorData and VKFontFamily have below.
template <typename T>
void expectZeroRecord(const char *name) {
  T *object = newInZeroedMemory<T>();
  EXPECT_TRUE(isAllZero(object->record)) << name;
  // A new object has one holder, and so the single release() below is enough to destroy it.
  EXPECT_EQ(object->retainCount(), 1) << name;
  object->release();
}

// Fills every owned member of a new T and releases it: each member must go
// exactly once (a second release would be a use after free, a missing one a
// leak and a short count).
template <typename T, typename Fill>
void expectOwnsEachOnce(const char *name, int expectedMembers, Fill fill) {
  // Plain new is enough here, because this check counts destructions and never looks at the
  // record's bytes.
  T *object = new T();
  MemberFiller filler;
  fill(object->record, filler);
  // Compared before the release, because the last check alone would still pass if the lambda left
  // a member out: filled and destroyed would both be one short. When a record gains an owned
  // member, both the lambda and the number have to change.
  EXPECT_EQ(filler.filled, expectedMembers) << name;
  // The record holds the only reference to each tracked object, so destroyed can rise by the full
  // count only if destroying the object lets go of every filled member.
  object->release();
  EXPECT_EQ(filler.destroyed, filler.filled) << name;
}

// VKMasterOverride and VKControlledPageItem hold only integers, so they are checked for zero here
// and have no ownership check below.
TEST(VKModelClasses, LayoutClassesStartZeroAndReleaseEachMember) {
  expectZeroRecord<VKFile>("VKFile");
  expectZeroRecord<VKDocLayout>("VKDocLayout");
  expectZeroRecord<VKDocLayer>("VKDocLayer");
  expectZeroRecord<VKSpreadLayer>("VKSpreadLayer");
  expectZeroRecord<VKSpread>("VKSpread");
  expectZeroRecord<VKColumnData>("VKColumnData");
  expectZeroRecord<VKSection>("VKSection");
  expectZeroRecord<VKMasterOverride>("VKMasterOverride");
  expectZeroRecord<VKNamedGrid>("VKNamedGrid");
  expectZeroRecord<VKGridDataInformation>("VKGridDataInformation");
  expectZeroRecord<VKControlledPageItem>("VKControlledPageItem");

  expectOwnsEachOnce<VKFile>(
      "VKFile", 7, [](VKFileRec &r, MemberFiller &f) { f(r.location, r.names, r.seventhName); });
  expectOwnsEachOnce<VKDocLayout>("VKDocLayout", 1,
                                  [](VKDocLayoutRec &r, MemberFiller &f) { f(r.items); });
  expectOwnsEachOnce<VKDocLayer>(
      "VKDocLayer", 2, [](VKDocLayerRec &r, MemberFiller &f) { f(r.Name, r.attachment); });
  expectOwnsEachOnce<VKSpreadLayer>("VKSpreadLayer", 1,
                                    [](VKSpreadLayerRec &r, MemberFiller &f) { f(r.items); });
  // Fourteen arguments fill 19 members, because array arguments count once for each element. The
  // members of the embedded grid information and dynamic target are part of the spread's record,
  // so they have to go with the spread too.
  expectOwnsEachOnce<VKSpread>("VKSpread", 19, [](VKSpreadRec &r, MemberFiller &f) {
    f(r.Name, r.pageLayer, r.itemLayers, r.guideLayers, r.NamePrefix, r.BaseName, r.TabOrder);
    f(r.layoutGridDataInformation.FontStyle, r.layoutGridDataInformation.AppliedFont,
      r.dynamicTarget.attributes);
    f(r.firstBuffer, r.secondBuffer, r.members, r.list);
  });
  expectOwnsEachOnce<VKColumnData>(
      "VKColumnData", 1, [](VKColumnDataRec &r, MemberFiller &f) { f(r.ColumnsPositions); });
  expectOwnsEachOnce<VKSection>("VKSection", 4, [](VKSectionRec &r, MemberFiller &f) {
    f(r.AlternateLayout, r.Name, r.Marker, r.SectionPrefix);
  });
  expectOwnsEachOnce<VKNamedGrid>("VKNamedGrid", 3, [](VKNamedGridRec &r, MemberFiller &f) {
    f(r.Name, r.attachment, r.gridDataInformation);
  });
  expectOwnsEachOnce<VKGridDataInformation>(
      "VKGridDataInformation", 2,
      [](VKGridDataInformationRec &r, MemberFiller &f) { f(r.FontStyle, r.AppliedFont); });
}

// These fields belong to the object and not to its record, so the zero check of VKSpread's record
// does not reach them. They could not pass it either: the transform starts as the identity and
// each extra id at -1.
TEST(VKModelClasses, SpreadTrailingMembersHaveTheirDefaults) {
  auto *spread = new VKSpread();
  EXPECT_TRUE(VKMatrixIsIdentity(&spread->extraTransform));
  EXPECT_TRUE(VKRectIsZero(&spread->extraBounds));
  for (int32_t id : spread->extraIDs) EXPECT_EQ(id, -1);
  spread->release();
}

// VKPageItem is not among these classes. Its constructor takes an argument, which the helpers do
// not pass, and its record starts with a pointer to itself, so it has tests of its own further
// down.
TEST(VKModelClasses, PageItemClassesStartZeroAndReleaseEachMember) {
  expectZeroRecord<VKPicBox>("VKPicBox");
  expectZeroRecord<VKPath>("VKPath");
  expectZeroRecord<VKShape>("VKShape");
  expectZeroRecord<VKTextFrameOptions>("VKTextFrameOptions");
  expectZeroRecord<VKAnchoredObjectSetting>("VKAnchoredObjectSetting");
  expectZeroRecord<VKAnchorBox>("VKAnchorBox");
  expectZeroRecord<VKEPSText>("VKEPSText");
  expectZeroRecord<VKLinkFileInfo>("VKLinkFileInfo");
  expectZeroRecord<VKMedia>("VKMedia");
  expectZeroRecord<VKMediaContent>("VKMediaContent");
  expectZeroRecord<VKGraphicLayer>("VKGraphicLayer");
  expectZeroRecord<VKGraphicLayerOption>("VKGraphicLayerOption");
  expectZeroRecord<VKQRCode>("VKQRCode");
  expectZeroRecord<VKObjectExportOptions>("VKObjectExportOptions");
  expectZeroRecord<VKCustomStroke>("VKCustomStroke");

  // 31 members, the file record (7), the image description (11) and the
  // location of the second file record.
  expectOwnsEachOnce<VKPicBox>(
      "VKPicBox", 31 + 7 + kVKImageInfoMemberCount + 1, [](VKPicBoxRec &r, MemberFiller &f) {
        // The embedded file record gives the same seven members as a VKFile on its own, and the
        // image description gives 11, so the expected total is 31 + 7 + 11 + 1 = 50.
        f(r.Name, r.file.location, r.file.names, r.file.seventhName, r.link, r.imageData,
          r.imageInfo.members);
        f(r.Space, r.member, r.embeddedData, r.secondMember, r.attributes, r.native->attributes,
          r.fitting->name);
        f(r.fitting->member, r.textWrap.wrapPath, r.contour->ContourPathName,
          r.profile->profileName, r.profile->profileData);
        f(r.buffer, r.thirdMember, r.list, r.appliedObjectStyleName, r.secondBuffer,
          r.graphicLayerOption, r.media);
        // Only the location of the second file record is filled, which is why that record adds 1
        // to the expected count and not 7.
        f(r.mediaContent, r.mediaMembers, r.mediaText, r.qrCode, r.strings, r.lastString,
          r.secondFile->location);
        f(r.lastList);
      });
  expectOwnsEachOnce<VKPath>("VKPath", 1, [](VKPathRec &r, MemberFiller &f) { f(r.points); });
  expectOwnsEachOnce<VKShape>("VKShape", 1, [](VKShapeRec &r, MemberFiller &f) { f(r.paths); });
  expectOwnsEachOnce<VKAnchorBox>("VKAnchorBox", 1,
                                  [](VKAnchorBoxRec &r, MemberFiller &f) { f(r.item); });
  expectOwnsEachOnce<VKEPSText>("VKEPSText", 3,
                                [](VKEPSTextRec &r, MemberFiller &f) { f(r.data, r.texts); });
  // The two arrays hold two references each and there are seven strings, so 2 + 2 + 7 = 11. The
  // remaining fields of the record are plain numbers and own nothing.
  expectOwnsEachOnce<VKLinkFileInfo>(
      "VKLinkFileInfo", 11, [](VKLinkFileInfoRec &r, MemberFiller &f) {
        f(r.members, r.moreMembers, r.LinkResourceURI, r.LinkResourceFormat, r.LinkImportStamp);
        f(r.LinkImportModificationTime, r.LinkImportTime, r.LinkExportTime, r.LinkResourceSize);
      });
  expectOwnsEachOnce<VKMedia>("VKMedia", 5, [](VKMediaRec &r, MemberFiller &f) {
    f(r.poster, r.Name, r.Description, r.ControllerSkin, r.attachment);
  });
  expectOwnsEachOnce<VKMediaContent>("VKMediaContent", 2,
                                     [](VKMediaContentRec &r, MemberFiller &f) { f(r.members); });
  expectOwnsEachOnce<VKGraphicLayer>("VKGraphicLayer", 1,
                                     [](VKGraphicLayerRec &r, MemberFiller &f) { f(r.Name); });
  expectOwnsEachOnce<VKGraphicLayerOption>(
      "VKGraphicLayerOption", 1,
      [](VKGraphicLayerOptionRec &r, MemberFiller &f) { f(r.graphicLayers); });
  // Each argument here is a single member: 8 in the first call, 8 in the second and 5 in the third
  // make 21.
  expectOwnsEachOnce<VKQRCode>("VKQRCode", 21, [](VKQRCodeRec &r, MemberFiller &f) {
    f(r.CellNumber, r.TextMessage, r.EmailAddress, r.Subject, r.Body, r.PlainText, r.UrlLink,
      r.FirstName);
    f(r.LastName, r.JobTitle, r.Phone, r.CellPhone, r.Email, r.Website, r.Organisation,
      r.StreetAddress);
    f(r.City, r.PostalCode, r.Country, r.extraText, r.AdrState);
  });
  expectOwnsEachOnce<VKObjectExportOptions>(
      "VKObjectExportOptions", 7, [](VKObjectExportOptionsRec &r, MemberFiller &f) {
        f(r.CustomAltText, r.altTexts, r.CustomActualText, r.actualTexts);
        f(r.settings);
      });
  expectOwnsEachOnce<VKCustomStroke>("VKCustomStroke", 2,
                                     [](VKCustomStrokeRec &r, MemberFiller &f) { f(r.members); });
}

// Covers an item in two stages: the record as the constructor leaves it, then the drawing state,
// which does not exist until something asks for it.
TEST(VKModelClasses, NewPageItemHasItsDrawingDefaults) {
  auto *item = new VKPageItem(nullptr);
  const VKPageItemRec &record = item->record;
  // The record points back at itself, so its bytes are never all zero, and the fields are checked
  // one by one instead.
  EXPECT_EQ(record.self, &item->record);
  EXPECT_EQ(record.Self, 0);
  EXPECT_EQ(record.itemKind, 0);
  EXPECT_EQ(record.itemFlags, 0u);
  EXPECT_FALSE(record.attributes);
  EXPECT_FALSE(record.dashes);
  // read() gives the cleared value of a group that was never written, so looking at the setup does
  // not make it.
  const VKPageItemSetupRec &setup = record.setup.read();
  // The record's matrices start as all zeros and not as the identity, unlike the matrices of the
  // drawing state checked further down. Code that multiplies by one of them has to know which kind
  // it holds.
  for (const VKMatrix *matrix :
       {&record.ItemTransform, &setup.MasterPageTransform, &setup.pageTransform,
        &setup.contentTransform, &setup.secondTransform, &setup.transforms[0], &setup.transforms[1],
        &record.groupTransform.read().matrix}) {
    EXPECT_TRUE(isAllZero(*matrix));
  }

  // Nothing of the drawing state exists until it is asked for.
  EXPECT_FALSE(item->hasDrawingState());
  // The IfMade getters answer null while there is no drawing state and do not make one, so they
  // suit code that only wants to know what is already there.
  EXPECT_EQ(item->drawCacheIfMade(), nullptr);
  EXPECT_EQ(item->appearanceIfMade(), nullptr);
  // The counter is shared by all items, and other tests in the same run raise it too, so only the
  // difference from this value means anything.
  const int64_t made = VKPageItem::drawingStatesMade();
  // The first call makes the state. Later calls must give the same object, which the address
  // comparison below checks, since callers keep references into it.
  const VKItemAppearance &appearance = item->appearance();
  EXPECT_TRUE(item->hasDrawingState());
  EXPECT_EQ(VKPageItem::drawingStatesMade(), made + 1);
  EXPECT_EQ(item->appearanceIfMade(), &appearance);
  EXPECT_EQ(appearance.stroke.miterLimit, 4.0);
  EXPECT_EQ(appearance.stroke.flatness, 0.6);
  EXPECT_EQ(appearance.stroke.flags, 0u);
  EXPECT_FALSE(item->drawCache().appearanceResolved);
  // These matrices start as the identity, so drawing with a fresh state moves and scales nothing.
  for (const VKMatrix *matrix :
       {&appearance.rotationMatrix, &appearance.itemMatrix, &appearance.framePathMatrix}) {
    EXPECT_TRUE(VKMatrixIsIdentity(matrix));
  }
  EXPECT_FALSE(appearance.framePath);
  // item->record is not const, so this arrow makes the story link in order to read it. The check
  // is about what a newly made link holds, not about whether the link exists.
  EXPECT_FALSE(item->record.storyLink->platformText);
  item->release();
}

// Stroke values given before the drawing state exists reach it when it is
// made, and go straight into it afterwards; a const reader makes it too.
TEST(VKModelClasses, StrokeValuesGivenBeforeTheDrawingStateReachIt) {
  struct Case {
    const char *name;
    double miterLimit;  // 0: none given
    double weight;      // with closedKind; weight 0: no scan
    bool closedKind;
    bool madeFirst;
    uint32_t expectedFlags;
  };
  // The first row calls neither setter and so expects the defaults: limit 4, weight 0 and no
  // flags. In the third row the scan comes before the state exists, so 2.5 and the closed flag
  // have to be kept somewhere until the state is made.
  const Case cases[] = {
      {"nothing given", 0, 0, false, false, 0},
      {"limit kept", 10, 0, false, false, 0},
      {"scan of a closed kind kept", 0, 2.5, true, false, kVKStrokeClosedKind},
      {"scan of an open kind kept", 0, 2.5, false, false, 0},
      {"both given after it was made", 10, 2.5, true, true, kVKStrokeClosedKind},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    auto *item = new VKPageItem(nullptr);
    // Calling appearance() makes the state, so in this row the setters below write into an
    // existing state and not into values kept for later.
    if (test.madeFirst) item->appearance().stroke.flags = kVKStrokeClosedKind;
    if (test.miterLimit != 0) item->setStrokeMiterLimit(test.miterLimit);
    if (test.weight != 0) item->setScannedStroke(test.weight, test.closedKind);
    // The setters must not make the state themselves: at this point it exists only if the row
    // asked for it first.
    EXPECT_EQ(item->hasDrawingState(), test.madeFirst);
    // The pointer to const picks the const overload of appearance(), which has to make the state
    // and apply the kept values just as the other one does.
    const VKPageItem *reader = item;
    const VKStrokeState &stroke = reader->appearance().stroke;
    // A limit that was not given falls back to 4.0. The weight needs no such case, because its
    // default of 0 is also the table's value for no scan.
    EXPECT_EQ(stroke.miterLimit, test.miterLimit != 0 ? test.miterLimit : 4.0);
    EXPECT_EQ(stroke.weight, test.weight);
    EXPECT_EQ(stroke.flags, test.expectedFlags);
    item->release();
  }
  // A later scan of an open kind clears the closed flag a view had set.
  auto *item = new VKPageItem(nullptr);
  // The closed flag and the end cap share one word of flags, with the end cap stored as a number
  // shifted into place, here 2.
  item->appearance().stroke.flags = kVKStrokeClosedKind | (2u << kVKStrokeEndCapShift);
  item->setScannedStroke(1, false);
  // The scan may clear only its own bit. With the closed flag gone, what remains must be exactly
  // the end cap's 2, so a setter that overwrote the whole word would fail here.
  EXPECT_EQ(item->appearance().stroke.flags, 2u << kVKStrokeEndCapShift);
  item->release();
}

// A released drawing state is made again with the stroke values given
// before and after the first one was made; what views had set goes with it.
TEST(VKModelClasses, ADrawingStateMadeAgainKeepsTheGivenStrokeValues) {
  auto *item = new VKPageItem(nullptr);
  // Given before the state exists, then replaced by 9 after it was made, so the value expected at
  // the end shows that the later call is remembered too.
  item->setStrokeMiterLimit(7);
  // Stands for what a view sets directly: the state is made here, and these bits go into it
  // without passing through a setter.
  item->appearance().stroke.flags = kVKStrokeClosedKind | (2u << kVKStrokeEndCapShift);
  item->setScannedStroke(2.5, true);
  item->setStrokeMiterLimit(9);
  // Set to true so that finding it false again after the release shows the cache to be a new one.
  item->drawCache().appearanceResolved = true;
  // References taken from appearance() or drawCache() before this call no longer point at a live
  // state, which is why stroke is fetched afresh below.
  item->releaseDrawingState();
  EXPECT_FALSE(item->hasDrawingState());
  const VKStrokeState &stroke = item->appearance().stroke;
  EXPECT_EQ(stroke.miterLimit, 9.0);
  EXPECT_EQ(stroke.weight, 2.5);
  // The closed flag is back because the scan reported a closed kind. The end cap bits were written
  // straight into the old state, so they are not made again.
  EXPECT_EQ(stroke.flags, kVKStrokeClosedKind);
  EXPECT_FALSE(item->drawCache().appearanceResolved);
  item->release();
}

// The groups few items fill start absent and read as cleared; a copied group
// is the copy's own, not the same group.
TEST(VKModelClasses, PageItemGroupsAreMadeOnWriteAndCopiedDeeply) {
  auto *item = new VKPageItem(nullptr);
  VKPageItemRec &record = item->record;
  EXPECT_FALSE(record.extras.made());
  EXPECT_FALSE(record.gridData.made());
  // On a const record the arrow calls read(), which makes nothing; on the record itself it calls
  // get(), which makes the group. Reads that must leave a group absent therefore go through this
  // reference.
  const VKPageItemRec &reader = record;
  EXPECT_TRUE(VKRectIsEmpty(&reader.extras->frameBounds));
  EXPECT_EQ(reader.gridData->gridCode, 0);
  EXPECT_FALSE(record.extras.made()) << "reading makes nothing";

  // The first write makes the group. The rectangle's third value is its bottom, so the checks
  // below look for 3.
  record.extras->frameBounds = VKRect{1, 2, 3, 4};
  record.extras->lastMembers[0] = VKRef<VKObject>::adopt(new VKArray());
  record.gridData->gridCode = 3;
  ASSERT_TRUE(record.extras.made());

  // Copying a lazy part makes a new group from the old one, so the two addresses must differ while
  // the values agree.
  VKLazyPart<VKPageItemExtrasRec> copy = record.extras;
  VKLazyPart<VKPageItemGridRec> gridCopy = record.gridData;
  ASSERT_TRUE(copy.made());
  EXPECT_NE(&copy.read(), &record.extras.read());
  EXPECT_NE(&gridCopy.read(), &record.gridData.read());
  EXPECT_EQ(copy->frameBounds.bottom, 3);
  EXPECT_EQ(gridCopy->gridCode, 3);
  // The copy goes one level deep: the group is separate, but a reference inside it still names the
  // same array, which both groups now hold.
  EXPECT_EQ(copy->lastMembers[0].get(), record.extras->lastMembers[0].get());
  // Writing to the copies must leave the record at 3 and 3, which it could not do if the groups
  // were shared.
  copy->frameBounds.bottom = 9;
  gridCopy->gridCode = 1;
  EXPECT_EQ(record.extras->frameBounds.bottom, 3);
  EXPECT_EQ(record.gridData->gridCode, 3);

  VKLazyPart<VKPageItemExtrasRec> assigned;
  // Assigning to a part that was never made gives it a group of its own too, so it reads 9 from
  // the copy at a different address.
  assigned = copy;
  EXPECT_EQ(assigned->frameBounds.bottom, 9);
  EXPECT_NE(&assigned.read(), &copy.read());
  // Assigning an empty part takes the group away again, and made() goes back to false.
  assigned = VKLazyPart<VKPageItemExtrasRec>();
  EXPECT_FALSE(assigned.made());
  item->release();
}

// A shared group is held once for all its holders: copies and assignments
// share it, a move hands it over, a write gives the writer its own copy
// (unless it holds the group alone) and the last holder lets it go, its
// members with it.
TEST(VKModelClasses, SharedGroupsAreHeldOnceAndLetGoByTheirLastHolder) {
  using Fitting = VKSharedPart<VKPicBoxFittingRecord>;
  // Serves as a gauge for the whole test: its retain count is one for the test itself plus one for
  // each separate block whose fitting record refers to it.
  auto *member = new VKArray();
  VKPicBoxFittingRecord value;
  value.code = 25;
  // Retained and not adopted, because the test keeps its own reference in order to read the count
  // until the end.
  value.member = VKRef<VKObject>::retain(member);
  Fitting first = Fitting::of(value);
  // value held the member as well, so the count was 3 after of() had copied it. Clearing value
  // leaves the test's reference and the block's.
  value = VKPicBoxFittingRecord();
  EXPECT_EQ(member->retainCount(), 2) << "the test's and the group's";

  Fitting copy = first;
  Fitting assigned;
  assigned = copy;
  Fitting &alias = assigned;
  // Assigns the part to itself through another name. The operator retains before it drops, so the
  // block's holders go from 3 to 4 and back to 3; dropping first could free a block held by this
  // part alone.
  assigned = alias;
  EXPECT_TRUE(first.sharesWith(copy));
  EXPECT_TRUE(first.sharesWith(assigned));
  EXPECT_EQ(member->retainCount(), 2);

  // A move hands the pointer over without touching the holder count: the block still has three
  // holders, now first, assigned and moved.
  Fitting moved = std::move(copy);
  EXPECT_FALSE(copy.made());  // NOLINT(bugprone-use-after-move): moved from reads cleared
  EXPECT_EQ(copy.read().code, 0);
  EXPECT_TRUE(moved.sharesWith(first));

  // The non-const arrow finds three holders, so it copies the block before the write. The copy of
  // the fitting record retains the member, which takes its count from 2 to 3.
  assigned->code = 7;
  EXPECT_FALSE(assigned.sharesWith(first));
  EXPECT_EQ(first.read().code, 25);
  EXPECT_EQ(assigned.read().code, 7);
  EXPECT_EQ(member->retainCount(), 3) << "the writer's copy holds the member too";
  const VKPicBoxFittingRecord *own = &assigned.read();
  // assigned is now the only holder of its block, so get() returns that block as it is and the
  // address stays the same.
  assigned->code = 8;
  EXPECT_EQ(&assigned.read(), own) << "a sole holder writes in place";

  // The original block goes from two holders to one, so it survives along with its reference to
  // the member.
  first = Fitting();
  EXPECT_EQ(member->retainCount(), 3) << "the moved holder still has the group";
  // The last holder of the original block lets it go, and deleting the block releases the member
  // once: 3 becomes 2. Clearing assigned next does the same for the second block and leaves only
  // the test's own reference.
  moved = Fitting();
  EXPECT_EQ(member->retainCount(), 2);
  assigned = Fitting();
  EXPECT_EQ(member->retainCount(), 1);
  member->release();
}

// A frame's links to its story and to its text path are made on first
// write, so reading the links of an item that shows no text makes nothing;
// neighbouring frames name the path link by its TextPath's id once it has
// one, and the frame's own link by the item's id.
TEST(VKModelClasses, TextLinksAreMadeOnWriteAndNamedByTheirTarget) {
  auto *item = new VKPageItem(nullptr);
  VKPageItemRec &record = item->record;
  record.Self = 0x40;
  // Reads go through a const reference, because the arrow on the record itself would make the
  // links and the made() checks below would fail.
  const VKPageItemRec &reader = record;
  EXPECT_EQ(reader.storyLink->ParentStory, 0);
  EXPECT_EQ(reader.secondTextLink->textPathCount, 0);
  EXPECT_EQ(VKTextLinkTargetID(record, record.storyLink.read()), 0x40);
  EXPECT_EQ(VKTextLinkTargetID(record, record.secondTextLink.read()), 0x40) << "no text path yet";
  EXPECT_FALSE(record.storyLink.made());
  EXPECT_FALSE(record.secondTextLink.made());

  // Despite its name, this field is what names the path link's target: while it is 0 the answer is
  // the item's own id, 0x40, and once it is 0x41 the answer is 0x41.
  record.secondTextLink->textPathCount = 0x41;
  record.secondTextLink->textValues[4] = 2;
  EXPECT_FALSE(record.storyLink.made()) << "the path's values leave the story link alone";
  EXPECT_EQ(VKTextLinkTargetID(record, record.secondTextLink.read()), 0x41);
  EXPECT_EQ(VKTextLinkTargetID(record, record.storyLink.read()), 0x40);
  // The story's id does not name the frame's link: with ParentStory at 7 the target is still the
  // item's id, 0x40.
  record.storyLink->ParentStory = 7;
  EXPECT_EQ(VKTextLinkTargetID(record, record.storyLink.read()), 0x40);
  item->release();
}

// Follows the steps of expectOwnsEachOnce by hand, because VKPageItem needs a constructor argument
// and also owns objects outside its record, in the drawing state.
TEST(VKModelClasses, PageItemReleasesEveryOwnedMemberOnce) {
  auto *item = new VKPageItem(nullptr);
  MemberFiller f;
  VKPageItemRec &r = item->record;
  // r is not const, so reaching through a lazily made group such as gridData or extras makes it.
  // The release then has to destroy the groups as well as the members inside them.
  f(r.pathShape, r.rare->member, r.rare->columnData, r.rare->anchoredObjectSetting,
    r.textWrap->wrapPath, r.contour->ContourPathName);
  f(r.gridData->grid.FontStyle, r.gridData->grid.AppliedFont, r.storyLink->platformText,
    r.storyLink->data);
  f(r.secondTextLink->platformText, r.secondTextLink->data, r.graphicContent, r.link,
    r.rare->epsText, r.rare->contentList);
  f(r.native->secondList, r.rare->buffer, r.rare->appliedObjectStyleName, r.attributes, r.dashes,
    r.rare->appliedTrapPresetName);
  f(r.native->thirdList, r.OverrideList, r.rare->OverriddenPageItemProps,
    r.rare->objectExportOptions, r.Name, r.rare->StoryTitle, r.label);
  f(r.childItems, r.groupMembers, r.native->fourthList, r.native->secondBuffer, r.native->fifthList,
    r.native->secondMember, r.dynamicTarget->attributes, r.native->thirdBuffer);
  f(r.native->thirdMember, r.extras->frameMember, r.extras->fourthMember, r.extras->fourthBuffer,
    r.extras->buffers, r.extras->fifthMember, r.extras->fifthBuffer);
  f(r.extras->lastMembers, r.rare->strings, r.extras->sixthBuffer, r.rare->pageBoxes,
    r.rare->behaviorLists, r.rare->animationSetting);
  // Asking for the cache makes the drawing state; without that there would be no cached objects to
  // fill and their release would go unchecked.
  VKItemDrawCache &c = item->drawCache();
  f(c.boxView, c.fillColor, c.fillGradientColor, c.strokeColor, c.strokeGradientColor, c.gapColor);
  f(c.gapGradientColor, c.columnRuleColor, c.columnRuleGradientColor, c.image, c.dropShadowView);
  for (VKShadowState &shadow : item->appearance().shadows) f(shadow.color);
  // 54 record members, two platform texts, eleven cached objects and four
  // shadow colours.
  EXPECT_EQ(f.filled, 54 + 2 + 11 + 4);
  item->release();
  // All 71 tracked objects have to go with the item, whether they sat in the record, in a group
  // behind a pointer or in the drawing state.
  EXPECT_EQ(f.destroyed, f.filled);
}

// A colour does not start all zero, so its four other defaults are checked by name first and the
// rest of the record by bytes afterwards.
TEST(VKModelClasses, ColourClassesHaveTheirDefaultsAndReleaseEachMember) {
  auto *color = newInZeroedMemory<VKColorData>();
  EXPECT_EQ(color->record.tint, 100.0);
  EXPECT_EQ(color->record.alpha, 100.0);
  EXPECT_EQ(color->record.angle, 45.0);
  EXPECT_EQ(color->record.auxID, -1);
  // Clears exactly the fields just checked, so any byte still set belongs to a field with an
  // unexpected default. A new non-zero default has to be added both to the checks above and here.
  color->record.tint = color->record.alpha = color->record.angle = 0;
  color->record.auxID = 0;
  EXPECT_TRUE(isAllZero(color->record)) << "every other VKColorData field is zero";
  color->release();

  expectZeroRecord<VKInk>("VKInk");
  expectZeroRecord<VKColorGroup>("VKColorGroup");
  expectZeroRecord<VKGradientStop>("VKGradientStop");
  expectZeroRecord<VKMixedInkInfo>("VKMixedInkInfo");
  expectZeroRecord<VKTrapPreset>("VKTrapPreset");
  expectZeroRecord<VKTableGradient>("VKTableGradient");

  expectOwnsEachOnce<VKColorData>("VKColorData", 10, [](VKColorDataRec &r, MemberFiller &f) {
    f(r.Self, r.Name, r.tintName, r.mixedInks, r.inkList, r.nativeData, r.gradientStops,
      r.BaseColor);
    f(r.spotColorKey, r.label);
  });
  expectOwnsEachOnce<VKInk>("VKInk", 4, [](VKInkRec &r, MemberFiller &f) {
    f(r.selfText, r.Name, r.AliasInkName, r.attachment);
  });
  expectOwnsEachOnce<VKColorGroup>("VKColorGroup", 3, [](VKColorGroupRec &r, MemberFiller &f) {
    f(r.Name, r.swatchReferences, r.swatchItems);
  });
  expectOwnsEachOnce<VKGradientStop>("VKGradientStop", 1,
                                     [](VKGradientStopRec &r, MemberFiller &f) { f(r.StopColor); });
  expectOwnsEachOnce<VKTrapPreset>("VKTrapPreset", 1,
                                   [](VKTrapPresetRec &r, MemberFiller &f) { f(r.Name); });
}

TEST(VKModelClasses, FontClassesHaveTheirTypeCodesAndReleaseEachMember) {
  auto *family = newInZeroedMemory<VKFontFamily>();
  EXPECT_EQ(family->record.fontType, kVKFontTypeUnknown);
  EXPECT_EQ(family->record.fontInformation.fontType, 27);
  // Works as for VKColorData: the type codes are checked, then cleared, and the rest of the record
  // must be zero. The code is stored twice, in the record and in its fontInformation, so both have
  // to be cleared.
  family->record.fontType = family->record.fontInformation.fontType = 0;
  EXPECT_TRUE(isAllZero(family->record));
  family->release();

  auto *font = newInZeroedMemory<VKFontStyle>();
  EXPECT_EQ(font->record.FontType, 27);
  EXPECT_EQ(font->record.fontInformation.fontType, 27);
  font->record.FontType = font->record.fontInformation.fontType = 0;
  EXPECT_TRUE(isAllZero(font->record));
  font->release();

  expectZeroRecord<VKFontStyleName>("VKFontStyleName");
  expectZeroRecord<VKCompositeFont>("VKCompositeFont");
  expectZeroRecord<VKCompositeFontEntry>("VKCompositeFontEntry");
  expectZeroRecord<VKGlyph>("VKGlyph");

  expectOwnsEachOnce<VKFontFamily>("VKFontFamily", 19, [](VKFontFamilyRec &r, MemberFiller &f) {
    f(r.Name, r.strings, r.fonts, r.list, r.fontInformation.systemName, r.fontInformation.names,
      r.buffer);
    f(r.lastString);
  });
  // Thirteen arguments fill 22 members, the difference coming from arrays. The embedded
  // fontInformation owns its names itself, for a font style as for a family.
  expectOwnsEachOnce<VKFontStyle>("VKFontStyle", 22, [](VKFontStyleRec &r, MemberFiller &f) {
    f(r.FontFamily, r.Name, r.PostScriptName, r.FontStyleName, r.FullName, r.FullNameNative);
    f(r.FontStyleNameNative, r.PlatformName, r.Version, r.TypekitID, r.fontInformation.systemName);
    f(r.fontInformation.names, r.lastString);
  });
  expectOwnsEachOnce<VKFontStyleName>(
      "VKFontStyleName", 2,
      [](VKFontStyleNameRec &r, MemberFiller &f) { f(r.familyPart, r.stylePart); });
  expectOwnsEachOnce<VKCompositeFont>(
      "VKCompositeFont", 6,
      [](VKCompositeFontRec &r, MemberFiller &f) { f(r.Name, r.entries, r.members); });
  expectOwnsEachOnce<VKCompositeFontEntry>(
      "VKCompositeFontEntry", 5, [](VKCompositeFontEntryRec &r, MemberFiller &f) {
        f(r.Name, r.AppliedFont, r.FontStyle, r.CustomCharacters, r.attachment);
      });
  expectOwnsEachOnce<VKGlyph>("VKGlyph", 1, [](VKGlyphRec &r, MemberFiller &f) { f(r.content); });
}

TEST(VKModelClasses, FamilyFollowsTheFirstFontThatGivesAType) {
  struct Case {
    int32_t firstType;
    int32_t secondType;
    int32_t expected;
  };
  // With 5 then 7 the family keeps 5, as the first font has already given a type. With 27 then 9
  // it takes 9, because 27 counts as no type given, and with 27 twice it stays at 27.
  for (const Case &c : {Case{5, 7, 5}, Case{27, 27, 27}, Case{27, 9, 9}}) {
    auto *family = new VKFontFamily();
    for (int32_t type : {c.firstType, c.secondType}) {
      auto *font = new VKFontStyle();
      font->record.FontType = type;
      // Only the font of type 7 has a writing script. It comes second in its row, so the family
      // must end with script 3 although its type stays 5: the two values are taken over
      // separately.
      font->record.WritingScript = type == 7 ? 3 : 0;
      VKFontFamilyAddFont(family, font);
      // One reference is the test's and one the family's, so the release below leaves the family
      // as the font's only holder.
      EXPECT_EQ(font->retainCount(), 2);
      font->release();
    }
    EXPECT_EQ(family->record.fontType, c.expected);
    EXPECT_EQ(family->record.fonts->count(), 2);
    EXPECT_EQ(family->record.writingScript, c.secondType == 7 ? 3 : 0);
    EXPECT_EQ(family->record.flags & kVKFontFamilyHasTypekitFont, 0u);
    family->release();
  }
}

TEST(VKModelClasses, TypekitFontMarksItsFamily) {
  auto *family = new VKFontFamily();
  auto *font = new VKFontStyle();
  // The id has to be in place before the font is added, because adding it is the step that looks
  // at the id and marks both records.
  font->record.TypekitID = VKRef<VKString>::adopt(new VKString("abc"));
  VKFontFamilyAddFont(family, font);
  // Adding the font changes the font as well as the family: each has its source set in its record
  // and again in its fontInformation, and the family also gets the flag.
  EXPECT_EQ(font->record.fontSource, kVKFontSourceTypekit);
  EXPECT_EQ(font->record.fontInformation.fontSource, 4);
  EXPECT_NE(family->record.flags & kVKFontFamilyHasTypekitFont, 0u);
  EXPECT_EQ(family->record.fontSource, 4);
  EXPECT_EQ(family->record.fontInformation.fontSource, 4);
  font->release();
  family->release();
}

// Gathers the classes whose records start all zero and need no test of their own. A class with no
// owned members, such as VKXMLMap with its four integers, appears only among the zero checks.
TEST(VKModelClasses, RemainingClassesStartZeroAndReleaseEachMember) {
  expectZeroRecord<VKBehaviorList>("VKBehaviorList");
  expectZeroRecord<VKBehaviorListData>("VKBehaviorListData");
  expectZeroRecord<VKAnimationSetting>("VKAnimationSetting");
  expectZeroRecord<VKAnimationType>("VKAnimationType");
  expectZeroRecord<VKAnimationData>("VKAnimationData");
  expectZeroRecord<VKAnimationDataPath>("VKAnimationDataPath");
  expectZeroRecord<VKTimingTarget>("VKTimingTarget");
  expectZeroRecord<VKMotionPreset>("VKMotionPreset");
  expectZeroRecord<VKAppearanceHierarchyNodeData>("VKAppearanceHierarchyNodeData");
  expectZeroRecord<VKNavigationPoint>("VKNavigationPoint");
  expectZeroRecord<VKPreflightProfile>("VKPreflightProfile");
  expectZeroRecord<VKPreflightRuleInstance>("VKPreflightRuleInstance");
  expectZeroRecord<VKPreflightRuleDataObject>("VKPreflightRuleDataObject");
  expectZeroRecord<VKAssignedStory>("VKAssignedStory");
  expectZeroRecord<VKAssignment>("VKAssignment");
  expectZeroRecord<VKArticle>("VKArticle");
  expectZeroRecord<VKDocUser>("VKDocUser");
  expectZeroRecord<VKMetadata>("VKMetadata");
  expectZeroRecord<VKXMLTag>("VKXMLTag");
  expectZeroRecord<VKXMLMap>("VKXMLMap");
  expectZeroRecord<VKProperty>("VKProperty");
  expectZeroRecord<VKPropertyAttribute>("VKPropertyAttribute");
  expectZeroRecord<VKProfile>("VKProfile");
  expectZeroRecord<VKPDFComment>("VKPDFComment");
  expectZeroRecord<VKPDFCommentReply>("VKPDFCommentReply");
  expectZeroRecord<VKPDFCommentTextDestination>("VKPDFCommentTextDestination");
  expectZeroRecord<VKPDFCommentPageItemDestination>("VKPDFCommentPageItemDestination");
  expectZeroRecord<VKPDFCommentPageDestination>("VKPDFCommentPageDestination");
  expectZeroRecord<VKPrintPreference>("VKPrintPreference");
  expectZeroRecord<VKPrintBookletOption>("VKPrintBookletOption");
  expectZeroRecord<VKText2Image>("VKText2Image");
  expectZeroRecord<VKText2ImageMarker>("VKText2ImageMarker");

  expectOwnsEachOnce<VKBehaviorList>("VKBehaviorList", 1,
                                     [](VKBehaviorListRec &r, MemberFiller &f) { f(r.behaviors); });
  expectOwnsEachOnce<VKBehaviorListData>(
      "VKBehaviorListData", 2, [](VKBehaviorListDataRec &r, MemberFiller &f) { f(r.members); });
  expectOwnsEachOnce<VKAnimationSetting>(
      "VKAnimationSetting", 4, [](VKAnimationSettingRec &r, MemberFiller &f) { f(r.members); });
  expectOwnsEachOnce<VKAnimationType>("VKAnimationType", 3,
                                      [](VKAnimationTypeRec &r, MemberFiller &f) { f(r.members); });
  expectOwnsEachOnce<VKTimingTarget>("VKTimingTarget", 1,
                                     [](VKTimingTargetRec &r, MemberFiller &f) { f(r.member); });
  expectOwnsEachOnce<VKMotionPreset>(
      "VKMotionPreset", 3,
      [](VKMotionPresetRec &r, MemberFiller &f) { f(r.Name, r.Contents, r.member); });
  expectOwnsEachOnce<VKAppearanceHierarchyNodeData>(
      "VKAppearanceHierarchyNodeData", 1,
      [](VKAppearanceHierarchyNodeDataRec &r, MemberFiller &f) { f(r.member); });
  expectOwnsEachOnce<VKNavigationPoint>(
      "VKNavigationPoint", 1, [](VKNavigationPointRec &r, MemberFiller &f) { f(r.Name); });
  expectOwnsEachOnce<VKPreflightProfile>(
      "VKPreflightProfile", 3,
      [](VKPreflightProfileRec &r, MemberFiller &f) { f(r.Name, r.Description, r.rules); });
  expectOwnsEachOnce<VKPreflightRuleInstance>("VKPreflightRuleInstance", 5,
                                              [](VKPreflightRuleInstanceRec &r, MemberFiller &f) {
                                                f(r.Name, r.Id, r.Description, r.members);
                                              });
  expectOwnsEachOnce<VKPreflightRuleDataObject>(
      "VKPreflightRuleDataObject", 2,
      [](VKPreflightRuleDataObjectRec &r, MemberFiller &f) { f(r.Name, r.DataValue); });
  expectOwnsEachOnce<VKAssignedStory>(
      "VKAssignedStory", 2, [](VKAssignedStoryRec &r, MemberFiller &f) { f(r.FilePath, r.Name); });
  expectOwnsEachOnce<VKAssignment>("VKAssignment", 4, [](VKAssignmentRec &r, MemberFiller &f) {
    f(r.Name, r.UserName, r.FilePath, r.stories);
  });
  expectOwnsEachOnce<VKArticle>("VKArticle", 2,
                                [](VKArticleRec &r, MemberFiller &f) { f(r.Name, r.members); });
  expectOwnsEachOnce<VKDocUser>("VKDocUser", 1,
                                [](VKDocUserRec &r, MemberFiller &f) { f(r.UserName); });
  expectOwnsEachOnce<VKMetadata>("VKMetadata", 2,
                                 [](VKMetadataRec &r, MemberFiller &f) { f(r.members); });
  expectOwnsEachOnce<VKXMLTag>("VKXMLTag", 1, [](VKXMLTagRec &r, MemberFiller &f) { f(r.Name); });
  expectOwnsEachOnce<VKProperty>("VKProperty", 4, [](VKPropertyRec &r, MemberFiller &f) {
    f(r.Name, r.value, r.attributes, r.children);
  });
  expectOwnsEachOnce<VKPropertyAttribute>(
      "VKPropertyAttribute", 2,
      [](VKPropertyAttributeRec &r, MemberFiller &f) { f(r.name, r.value); });
  // A profile keeps its name in members[0], so its two references are filled as one array and
  // count as 2.
  expectOwnsEachOnce<VKProfile>("VKProfile", 2,
                                [](VKProfileRec &r, MemberFiller &f) { f(r.members); });
  expectOwnsEachOnce<VKPDFComment>("VKPDFComment", 5, [](VKPDFCommentRec &r, MemberFiller &f) {
    f(r.reviewer, r.filePath, r.content, r.pathGeometry, r.replies);
  });
  expectOwnsEachOnce<VKPDFCommentReply>(
      "VKPDFCommentReply", 2,
      [](VKPDFCommentReplyRec &r, MemberFiller &f) { f(r.reviewer, r.content); });
  // Two arguments give 22 members, because strings is an array and each of its elements counts.
  expectOwnsEachOnce<VKPrintPreference>(
      "VKPrintPreference", 22,
      [](VKPrintPreferenceRec &r, MemberFiller &f) { f(r.PrintFile, r.strings); });
  expectOwnsEachOnce<VKPrintBookletOption>(
      "VKPrintBookletOption", 1,
      [](VKPrintBookletOptionRec &r, MemberFiller &f) { f(r.PageRange); });
  expectOwnsEachOnce<VKText2Image>("VKText2Image", 1,
                                   [](VKText2ImageRec &r, MemberFiller &f) { f(r.settings); });
  expectOwnsEachOnce<VKText2ImageMarker>(
      "VKText2ImageMarker", 1, [](VKText2ImageMarkerRec &r, MemberFiller &f) { f(r.marker); });
}

// Both layers are new and so hold the same values, yet they must not be equal: isEqual compares
// the objects themselves and not their records.
TEST(VKModelClasses, EqualityIsIdentity) {
  auto *first = new VKDocLayer();
  auto *second = new VKDocLayer();
  EXPECT_TRUE(first->isEqual(first));
  EXPECT_FALSE(first->isEqual(second));
  first->release();
  second->release();
}

TEST(VKModelClasses, CommentTypeFollowsTheAnnotationIntent) {
  struct Case {
    int32_t baseType;
    const char *intent;
    int32_t expected;
  };
  // An intent changes the type only together with the right base type: "Callout" turns 8 into 15
  // but leaves 19 alone, and "LineDimension" leaves 10 as it is. Types 5 and 6 are the exception
  // to keeping the base type: "Replace" turns 6 into 5, and 5 with no intent becomes 6.
  for (const Case &c :
       {Case{8, "Callout", 15}, Case{8, "Typewritten Text", 7}, Case{8, "Text Box", 8},
        Case{8, nullptr, 8}, Case{10, "LineArrow", 14}, Case{10, "LineDimension", 10},
        Case{13, "PolygonCloud", 18}, Case{13, nullptr, 13}, Case{6, "Replace", 5},
        Case{6, nullptr, 6}, Case{5, nullptr, 6}, Case{19, "Callout", 19}}) {
    // The message puts "(none)" for a null intent, because a null character pointer must not be
    // streamed.
    EXPECT_EQ(VKPDFCommentTypeForIntent(c.baseType, c.intent), c.expected)
        << c.baseType << " " << (c.intent ? c.intent : "(none)");
  }
}

TEST(VKModelClasses, ReleaseHelpersEmptyTheirRecords) {
  // These records stand on their own and not inside a model object, so here the helper function
  // and not an object's release lets go of the members.
  VKFileRec file;
  MemberFiller f;
  f(file.location, file.names, file.seventhName);
  VKReleaseFileRecord(&file);
  EXPECT_EQ(f.destroyed, 7);
  // The helper must also leave the references empty, so that the record's own destructor finds
  // nothing to release a second time. It runs after f is gone, and a tracked object still held
  // then would write to a counter that no longer exists.
  EXPECT_FALSE(file.location);

  VKImageInfo info;
  // The same filler is used again, so destroyed carries on from 7 and has to reach 7 + 11 = 18
  // after the next release.
  f(info.members);
  VKReleaseImageInfo(&info);
  EXPECT_EQ(f.destroyed, 7 + kVKImageInfoMemberCount);
  // Both helpers accept null and do nothing, so callers need not test the pointer first.
  VKReleaseImageInfo(nullptr);
  VKReleaseFileRecord(nullptr);
}

}  // namespace
