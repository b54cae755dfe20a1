// The graphic content of frames (Image, EPS, PDF, PICT, WMF, SVG,
// ImportedPage, Movie, Sound), their links and picture options, and the
// resolution of a link: the linked file is placed when it is a readable
// regular file within the size limit, and a labelled placeholder of the
// graphic's size stands in when no image data exists.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/images/VKPlaceholderImage.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/images/VKPlaceImageFromStream.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFileTypes.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/attributes/VKTransparencySettings.h"
#include "engine/model/classes/VKGraphicLayer.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/model/classes/VKMedia.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKPropertyTree.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/enumerations/VKEnumNormalizers.h"
#include "engine/readers/idml/IDMLDesignmapSupport.h"
#include "engine/readers/idml/IDMLElementReader.h"
#include "engine/readers/idml/IDMLPageItemReader.h"

namespace vkReader {

using designmap::indexIn;
using designmap::withoutIDPrefix;

namespace {

// Fallback for resolveGraphicLink: a link whose path suggests no file type is recorded as this
// one, so after a full resolution of a non-empty URI the type is not 0.
constexpr uint32_t kFileTypeTIFF = 0x54494646;  // 'TIFF'
// Starting status in resolveGraphicLink, and what openLinkedFile returns for each refusal and
// failed read. It leads to embedded data or a placeholder, and is not passed on as a read error.
constexpr int32_t kStatusNoImage = -8;
// Picture flags the writer reads: media content and a media poster.
constexpr uint32_t kPictureMedia = 1u << 15;
constexpr uint32_t kPicturePoster = 1u << 16;
// A bit of the page item's itemFlags, unlike the two picture flags above, which belong to the
// picture record.
constexpr uint64_t kItemHasPoster = 1ull << 6;
// Positions in VKPicBoxRec::values.
constexpr int kImageStatus = 0;
constexpr int kPDFPageNumber = 3;
// Set to -1 together with the image status when base64 Contents are decoded. A placeholder sets
// the status to 0 and leaves this slot alone.
constexpr int kEmbeddedMarker = 4;
// The largest side of a placeholder, in pixels.
constexpr int32_t kPlaceholderLimit = 4096;

// Writes the bit both ways, so an attribute that reads false also clears a bit that was set
// before, for instance by a record initialiser.
void setFlag(uint32_t *flags, uint32_t bit, bool on) {
  if (on) {
    *flags |= bit;
  } else {
    *flags &= ~bit;
  }
}

// A null property or one without a name matches nothing, so callers may test without checking
// first.
bool isNamed(const VKProperty *property, const char *name) {
  return property != nullptr && property->record.Name &&
         std::strcmp(property->record.Name->cString(), name) == 0;
}

// A placeholder side from a length in points: rounded, at least 1 and at
// most the limit; 0 for a length that is not a finite positive number.
int32_t placeholderSide(double length) {
  // NaN and infinity are turned away before the arithmetic, since casting them to an integer is
  // undefined.
  if (!std::isfinite(length)) return 0;
  // Adding one half and truncating rounds to the nearest pixel: 12.5 becomes 13 and 12.4 becomes
  // 12, while 0.4 becomes 0.9 and falls under the test for 1, giving 0.
  const double rounded = length + 0.5;
  if (rounded < 1) return 0;
  // The limit is compared as a double, before the cast, so a length such as 1e12 gives 4096 and
  // never overflows int32_t.
  return rounded >= kPlaceholderLimit ? kPlaceholderLimit : static_cast<int32_t>(rounded);
}

}  // namespace

// Returns the item's picture box, creating it on first use. The item keeps ownership and the
// pointer is borrowed. An existing box is reused, which is how a movie and the poster image inside
// it come to share one record.
VKPicBox *IDMLPageItemReader::pictureBoxOf(VKPageItem *item) {
  VKPageItemRec &record = item->record;
  record.itemFlags |= kVKPageItemPictureContainer;
  if (!record.graphicContent) record.graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
  VKPicBoxRec &picture = record.graphicContent->record;
  // Runs on each call, also over a box that an earlier content element has filled. Flags that must
  // hold after a second call have to be set again, as readMedia does for its poster.
  VKInitPicBoxRecord(data_, &picture);
  // Created here so that the schema fallback in readGraphic and readMedia can store into the
  // dictionary without a null check.
  if (!picture.attributes) picture.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  return record.graphicContent.get();
}

// Handles the attributes that graphics and media have in common. True means the name was
// recognised, even if its value was unusable and nothing was stored; false sends the caller on to
// its ignore list and the schema.
bool IDMLPageItemReader::readPictureAttribute(VKPicBoxRec *picture, const std::string &name) {
  if (name == "ItemTransform") {
    double values[6] = {1, 0, 0, 1, 0, 0};
    // All six numbers must parse. With five or fewer the picture keeps the transform it had,
    // rather than a half-filled matrix.
    if (in_.tokenAsDoubles(values, 6) == 6) {
      picture->ItemTransform =
          VKMatrix{values[0], values[1], values[2], values[3], values[4], values[5]};
    }
  } else if (name == "HorizontalLayoutConstraints") {
    readLayoutConstraints(&picture->HorizontalLayoutConstraints);
  } else if (name == "VerticalLayoutConstraints") {
    readLayoutConstraints(&picture->VerticalLayoutConstraints);
  } else if (name == "Locked") {
    setFlag(&picture->flags, kVKPicBoxLocked, in_.tokenIsTrue());
  } else if (name == "Visible") {
    setFlag(&picture->flags, kVKPicBoxVisible, in_.tokenIsTrue());
  } else if (name == "AppliedObjectStyle") {
    // The style name is handed over for filling, while the ID replaces the record's value when it
    // is positive. An unresolved style therefore leaves the previous ID in place.
    const int32_t id = appliedObjectStyle(&picture->appliedObjectStyleName);
    if (id > 0) picture->AppliedObjectStyle = id;
  } else {
    return false;
  }
  return true;
}

// Reads one graphic element into the item's picture box and then resolves its link. The status
// returned is that of the parsing alone: a missing or undecodable linked file does not make the
// read fail.
int32_t IDMLPageItemReader::readGraphic(VKPageItem *item, const std::string &elementName) {
  VKPicBox *box = pictureBoxOf(item);
  VKPicBoxRec &picture = box->record;
  // The "Image" entries serve every element name passed in, so EPS, PDF and the other kinds share
  // one attribute schema.
  const VKIDMLSchemaEntry *entries = designmap::schemaEntriesNamed("Image");
  const int32_t status = in_.readNamedChild([&] {
    return in_.readElementItems(
        elementName.c_str(), [&](const std::string &name, bool isChild) -> int32_t {
          if (isChild) return readGraphicChild(item, name);
          if (name == "Self") {
            picture.Self = in_.tokenAsObjectID(nullptr);
            // The ID from the package is registered with the document data. resolveGraphicLink
            // draws a new ID if Self is still 0 when it makes a placeholder.
            VKMarkObjectIDUsed(data_, picture.Self);
          } else if (name == "Space") {
            picture.Space = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
          } else if (name == "ActualPpi") {
            double values[2] = {};
            // Both resolutions are needed, otherwise the old ones stay. Fractions are dropped, so
            // "299.7 300" stores 299 and 300, and a value that is not finite becomes 72.
            if (in_.tokenAsDoubles(values, 2) == 2) {
              picture.imageInfo.horizontalResolution =
                  std::isfinite(values[0]) ? std::trunc(values[0]) : 72;
              picture.imageInfo.verticalResolution =
                  std::isfinite(values[1]) ? std::trunc(values[1]) : 72;
            }
          } else if (name == "ImageRenderingIntent") {
            // The position of the word in this list is what gets converted, so the order of the
            // names is significant. The same holds for the other indexIn lists here.
            picture.ImageRenderingIntent = VKRenderingIntentFromIndex(
                indexIn(in_.tokenText(), {"UseColorSettings", "Perceptual", "Saturation",
                                          "RelativeColorimetric", "AbsoluteColorimetric"}));
          } else if (name == "ImageTypeName") {
            // The format name is needed just for the lookup; the local reference releases it at
            // the end of the branch and the picture keeps the type code.
            VKRef<VKString> format = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
            picture.imageType = VKFileTypeForFormatName(format.get());
          } else if (name == "Name") {
            picture.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
          } else if (name == "OverriddenPageItemProps") {
            picture.OverriddenPageItemProps = VKRef<VKData>::adopt(in_.tokenAsIntListIfAny());
          } else if (readPictureAttribute(&picture, name)) {
          } else {
            // These names are dropped before the schema lookup, so they cannot reach the
            // attributes dictionary even if the schema has an entry for them.
            for (const char *ignored :
                 {"EffectivePpi", "LocalDisplaySetting", "LinkResourceId",
                  "ParentInterfaceChangeCount", "TargetInterfaceChangeCount",
                  "LastUpdatedInterfaceChangeCount", "LinkedSourceTableId", "ItemLayer"}) {
              if (name == ignored) return 0;
            }
            // Whatever is left is stored generically when the schema knows the name. A name
            // without an entry is passed over and the read goes on.
            if (const VKIDMLSchemaEntry *entry = VKIDMLSchemaEntryByName(entries, name.c_str())) {
              in_.setAttributeFromToken(picture.attributes.get(), entry, nullptr);
            }
          }
          return 0;
        });
  });
  // Must follow the whole element: the link, the graphic bounds and any embedded Contents come
  // from children, and the resolution needs all three to choose between file, embedded data and
  // placeholder.
  resolveGraphicLink(item, true);
  return status;
}

// Reads a child element of a graphic or of a media element. The picture box must exist already,
// since it is dereferenced unchecked; both callers obtain it through pictureBoxOf before they
// start reading.
int32_t IDMLPageItemReader::readGraphicChild(VKPageItem *item, const std::string &name) {
  VKPicBoxRec &picture = item->record.graphicContent->record;
  if (name == "Properties") {
    return in_.readPropertiesBlock("Image", [&](VKBinaryDict *block) {
      for (int64_t index = 0; index < block->count(); ++index) {
        auto *property = dynamic_cast<VKProperty *>(block->objectAtIndex(index));
        // Entries of the block that are not properties, or that have no name, are skipped without
        // ending the loop.
        if (property == nullptr || !property->record.Name) continue;
        if (isNamed(property, "Profile") && property->record.value) {
          // The profile is stored by its bare name, with the ID prefix taken off first.
          const std::string profile(withoutIDPrefix(property->record.value->cString()));
          picture.profile->profileName = VKRef<VKString>::adopt(new VKString(profile.c_str()));
        } else if (isNamed(property, "GraphicBounds")) {
          // Starts from the present rectangle, so a side that is not given keeps its value. With
          // 0, 0, 100, 50 as left, top, right and bottom, a lone Right of 200 gives 0, 0, 200, 50.
          VKRect bounds = picture.rectangle;
          const VKArray *attributes = property->record.attributes.get();
          for (int64_t at = 0; attributes != nullptr && at < attributes->count(); ++at) {
            auto *attribute = static_cast<VKPropertyAttribute *>(attributes->objectAtIndex(at));
            // An attribute lacking its name or value ends the scan. The sides read up to then are
            // still stored below.
            if (attribute == nullptr || !attribute->record.name || !attribute->record.value) break;
            // The text becomes the reader's current token so that it goes through the same number
            // parsing as ordinary attributes. This replaces the token that was current before.
            in_.setToken(attribute->record.value->cString());
            const double value = in_.tokenAsDouble();
            const char *side = attribute->record.name->cString();
            if (std::strcmp(side, "Left") == 0)
              bounds.left = value;
            else if (std::strcmp(side, "Top") == 0)
              bounds.top = value;
            else if (std::strcmp(side, "Right") == 0)
              bounds.right = value;
            else if (std::strcmp(side, "Bottom") == 0)
              bounds.bottom = value;
          }
          picture.rectangle = bounds;
        } else if (isNamed(property, "PathGeometry")) {
          // The new geometry object passes to the picture. PathGeometry and ClippingPathGeometry
          // go to two separate members, so neither overwrites the other.
          picture.member =
              VKRef<VKObject>::adopt(readPathGeometry(property->record.children.get()));
        } else if (isNamed(property, "ClippingPathGeometry")) {
          picture.secondMember =
              VKRef<VKObject>::adopt(readPathGeometry(property->record.children.get()));
        } else if (isNamed(property, "Contents") && property->record.value) {
          const VKString *text = property->record.value.get();
          // Contents are the image file itself in base64. The decoded data belong to the picture,
          // and resolveGraphicLink keeps them when the linked file cannot be placed.
          VKData *data = in_.decodeBase64(text->cString(), text->length());
          picture.imageData = VKRef<VKData>::adopt(data);
          // Marks the data as embedded. A placeholder gets 0 in the status slot instead, which
          // keeps the two apart.
          picture.values[kImageStatus] = -1;
          picture.values[kEmbeddedMarker] = -1;
          picture.values[1] = 0;
        }
      }
    });
  }
  if (name == "TransparencySetting") {
    // The settings are parsed into a local copy of the document defaults that disappears on
    // return. The element is consumed properly, but the picture keeps nothing from it.
    VKTransparencySettings scratch = data_->defaultTransparency;
    return in_.readEffectSettings(&scratch.groups[0]);
  }
  if (name == "TextWrapPreference")
    return in_.readTextWrapPreference(&picture.textWrap, &picture.contour.get());
  if (name == "MetadataPacketPreference") {
    picture.metadataPacket =
        VKRef<VKData>::adopt(in_.readMetadataPacket("MetadataPacketPreference"));
    // The packet reader returns an object and not a status, so a failure has to be asked for
    // separately. The Link branch below does the same.
    return in_.failureStatus();
  }
  if (name == "Link") {
    // Adopts the link that readLink allocates. If an element has a second Link, it replaces the
    // first.
    picture.link = VKRef<VKLinkFileInfo>::adopt(readLink());
    return in_.failureStatus();
  }
  if (name == "ClippingPathSettings") return readClippingPathSettings(&picture);
  if (name == "ImageIOPreference") return readImageIOPreference(&picture);
  if (name == "PDFAttribute") return readPDFAttribute(item);
  if (name == "GraphicLayerOption") return readGraphicLayerOption(item);
  return IDMLElementReader::kItemNotHandled;
}

// Reads a Movie or a Sound. The picture record holds what every graphic has and its media record
// holds the playback settings; the flow otherwise follows readGraphic, with the link resolved at
// the end.
int32_t IDMLPageItemReader::readMedia(VKPageItem *item, const std::string &elementName) {
  VKPicBox *box = pictureBoxOf(item);
  VKPicBoxRec &picture = box->record;
  picture.flags |= kPictureMedia;
  if (!picture.media) picture.media = VKRef<VKMedia>::adopt(new VKMedia());
  VKMediaRec &media = picture.media->record;
  // Any name other than Movie is read as a sound. Attributes that belong to one kind are tested
  // together with this flag, and for the other kind they fall through to the ignore list and the
  // schema.
  const bool movie = elementName == "Movie";
  const VKIDMLSchemaEntry *entries = designmap::schemaEntriesNamed(elementName.c_str());
  const int32_t status = in_.readNamedChild([&] {
    return in_.readElementItems(
        elementName.c_str(), [&](const std::string &name, bool isChild) -> int32_t {
          if (isChild) {
            if (name == "Image") {
              // The poster is read into the same picture box as the media, so its Self, Name and
              // Link land in the same fields. Its own link is resolved inside this call, before
              // the media's.
              readGraphic(item, name);
              VKPicBoxRec &poster = item->record.graphicContent->record;
              // The media flag is set a second time because readGraphic has run the box
              // initialiser over this record again.
              poster.flags |= kPictureMedia | kPicturePoster;
              item->record.itemFlags |= kItemHasPoster;
              // A poster without an image marks the graphic unplaced now,
              // even when the media's own link later gives it a
              // placeholder.
              if (!VKPictureHasImageData(poster))
                item->record.itemFlags |= kVKPageItemPictureUnplaced;
              // The result of readGraphic is not used; the reader's own failure state tells
              // whether parsing may continue.
              return in_.failureStatus();
            }
            return readGraphicChild(item, name);
          }
          if (name == "Self") {
            picture.Self = in_.tokenAsObjectID(nullptr);
            VKMarkObjectIDUsed(data_, picture.Self);
          } else if (name == "Name") {
            // A movie's name goes to the media record but a sound's name to the picture record, so
            // code looking for the name has to know the kind.
            if (movie) {
              media.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
            } else {
              picture.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
            }
          } else if (name == "FilePath") {
            picture.mediaText = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
          } else if (name == "PlayOnPageTurn") {
            media.PlayOnPageTurn = in_.tokenIsTrue() ? 1 : 0;
          } else if (movie && name == "Description") {
            media.Description = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
          } else if (movie && name == "ControllerSkin") {
            media.ControllerSkin = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
          } else if (movie && name == "FloatingWindowSize") {
            // Whatever position indexIn returns is shifted by 9, so a reader of this field has to
            // subtract 9 to get back to the list.
            media.floatingWindowSize =
                indexIn(in_.tokenText(), {"OneFifth", "OneFourth", "OneHalf", "Full", "Double",
                                          "Triple", "Quadruple", "Max"}) +
                9;
          } else if (movie && name == "FloatingWindowPosition") {
            media.values[0] = indexIn(
                in_.tokenText(), {"UpperLeft", "UpperMiddle", "UpperRight", "CenterLeft", "Center",
                                  "CenterRight", "LowerLeft", "LowerMiddle", "LowerRight"});
          } else if (movie && name == "FloatingWindow") {
            media.FloatingWindow = in_.tokenIsTrue() ? 1 : 0;
          } else if (movie && name == "ShowController") {
            media.ShowController = in_.tokenIsTrue() ? 1 : 0;
          } else if (movie && name == "CustomPoster") {
            media.CustomPoster = in_.tokenIsTrue() ? 1 : 0;
          } else if (movie && name == "ShowControls") {
            // ShowControls is bit 1 of the media flags and EmbedInPDF bit 0. ShowController above
            // is a different attribute with a field of its own.
            setFlag(&media.flags, 1u << 1, in_.tokenIsTrue());
          } else if (name == "EmbedInPDF") {
            setFlag(&media.flags, 1u << 0, in_.tokenIsTrue());
          } else if (movie && name == "MovieLoop") {
            setFlag(&media.flags, kVKMediaMovieLoop, in_.tokenIsTrue());
          } else if (movie && name == "PlayMode") {
            media.playMode = indexIn(in_.tokenText(), {"Once", "StayOpen", "RepeatPlay"});
          } else if (!movie && name == "DoNotPrintPoster") {
            setFlag(&media.flags, kVKMediaDoNotPrintPoster, in_.tokenIsTrue());
          } else if (!movie && name == "StopOnPageTurn") {
            setFlag(&media.flags, kVKMediaStopOnPageTurn, in_.tokenIsTrue());
          } else if (!movie && name == "SoundLoop") {
            setFlag(&media.flags, kVKMediaSoundLoop, in_.tokenIsTrue());
          } else if (readPictureAttribute(&picture, name)) {
          } else {
            // Differs from the list in readGraphic: OverriddenPageItemProps is dropped for media,
            // whereas a graphic stores it.
            for (const char *ignored :
                 {"URL", "IntrinsicBounds", "CanChoosePosters", "PosterAvailable", "ItemLayer",
                  "OverriddenPageItemProps", "LinkResourceId", "ParentInterfaceChangeCount",
                  "TargetInterfaceChangeCount", "LastUpdatedInterfaceChangeCount",
                  "LinkedSourceTableId", "LocalDisplaySetting"}) {
              if (name == ignored) return 0;
            }
            if (const VKIDMLSchemaEntry *entry = VKIDMLSchemaEntryByName(entries, name.c_str())) {
              in_.setAttributeFromToken(picture.attributes.get(), entry, nullptr);
            }
          }
          return 0;
        });
  });
  // The partial resolution leaves the link's kind, file type, times and sizes as they were read.
  // The file is still tried, and a placeholder still made if there is no image data.
  resolveGraphicLink(item, false);
  return status;
}

// Reads a linked file into bytes and returns 0 when at least one byte arrived. size receives the
// length reported when the file was opened, which can exceed bytes->size() if the file shrank
// meanwhile.
int32_t IDMLPageItemReader::openLinkedFile(const char *path, std::string *bytes, int64_t *size) {
  const VKIDMLReadLimits limits = in_.readLimits();
  // With link probing switched off no file is opened, and the caller goes on to embedded data or a
  // placeholder.
  if (!limits.probeLinks || path == nullptr || *path == 0) return kStatusNoImage;
  // Opened without waiting (a FIFO or a device never blocks the read), and
  // read only when it is a regular file within the size limit.
  const int descriptor = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) return kStatusNoImage;
  struct stat status = {};
  int32_t result = kStatusNoImage;
  // The checks use the open descriptor, not the path, so they describe the very file that is read
  // even if the path is replaced in between. Empty files and files above the limit are refused
  // before any memory is reserved.
  if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
      status.st_size <= limits.linkedFileBytes) {
    *size = status.st_size;
    bytes->resize(static_cast<size_t>(status.st_size));
    size_t done = 0;
    while (done < bytes->size()) {
      const ssize_t count = ::read(descriptor, bytes->data() + done, bytes->size() - done);
      // A read interrupted by a signal has transferred nothing and is simply repeated.
      if (count < 0 && errno == EINTR) continue;
      // Zero means the file ended early, a negative count an error; either way the bytes already
      // read are kept. A file of 1000 bytes cut to 600 gives 600, then 0, and still counts as
      // success.
      if (count <= 0) break;
      done += static_cast<size_t>(count);
    }
    bytes->resize(done);
    result = done > 0 ? 0 : kStatusNoImage;
  }
  ::close(descriptor);
  return result;
}

// Tries the linked file first, then embedded data, then a placeholder, and records the outcome in
// the picture. full is true for graphics and also fills in the link's own file details. Without a
// picture, a link or a URI nothing is placed, not even a placeholder.
void IDMLPageItemReader::resolveGraphicLink(VKPageItem *item, bool full) {
  VKPageItemRec &record = item->record;
  if (!record.graphicContent) return;
  VKPicBoxRec &picture = record.graphicContent->record;
  if (!picture.link) return;
  VKLinkFileInfoRec &link = picture.link->record;
  // Set ahead of the URI test, so a graphic's link gets its kind even when it names no file.
  if (full) link.linkKind = 1;
  if (!link.LinkResourceURI || link.LinkResourceURI->length() == 0) return;

  int32_t status = kStatusNoImage;
  const std::string uri = link.LinkResourceURI->cString();
  // The location keeps the URI as it was read, scheme included; the stripping below works on a
  // separate copy.
  picture.file.location = VKRef<VKString>::adopt(new VKString(uri.c_str()));
  if (full) {
    // The type is judged from the path text alone, so it is set even when the file does not exist.
    link.fileType = VKFileTypeFromPathString(uri.c_str());
    if (link.fileType == 0) link.fileType = kFileTypeTIFF;
    link.flag = static_cast<int32_t>(picture.flags & 1u);
  }
  std::string path = uri;
  if (path.rfind("file:", 0) == 0) path.erase(0, 5);
  // "file:///x" and "file:/x" both name /x.
  while (path.size() > 1 && path[0] == '/' && path[1] == '/') path.erase(0, 1);

  struct stat information = {};
  // True for anything stat can reach, directories included. Whether it is a readable regular file
  // is decided later in openLinkedFile.
  const bool exists = !path.empty() && ::stat(path.c_str(), &information) == 0;
  if (exists && full) {
    const auto filePath = VKRef<VKFilePath>::adopt(new VKFilePath(path, false, false));
    // Size 0 stands for "not a regular file" as well as for an empty one, and the steps below then
    // leave the recorded sizes and the stamp alone.
    const int64_t size =
        S_ISREG(information.st_mode) ? static_cast<int64_t>(information.st_size) : 0;
    link.times[kVKLinkCreationTime] = static_cast<int64_t>(filePath->creationFileTime());
    link.times[kVKLinkModificationTime] = static_cast<int64_t>(filePath->modificationFileTime());
    // The file's size is its data alone: files here have no resource fork.
    if (size != 0) {
      picture.fileSize = size;
      link.resourceSize = static_cast<uint64_t>(size);
    }
    // The creation time is also kept on the picture, where the branch below can find it if a later
    // file reports none. A time of 0 does not erase the earlier value.
    if (link.times[kVKLinkCreationTime] != 0)
      picture.value = static_cast<uint64_t>(link.times[kVKLinkCreationTime]);
    const bool noStamp = !link.LinkImportStamp || link.LinkImportStamp->length() == 0;
    // A stamp read from the package is never replaced. Without one, the modification time and size
    // make a substitute, and both must be known.
    if (noStamp && size != 0 && link.times[kVKLinkModificationTime] != 0) {
      char text[64];
      // The longest result is 46 characters: "file ", two numbers of up to 20 digits and a space.
      // With the terminator it fits the 64-byte buffer.
      std::snprintf(text, sizeof text, "file %llu %llu",
                    static_cast<unsigned long long>(link.times[kVKLinkModificationTime]),
                    static_cast<unsigned long long>(size));
      link.LinkImportStamp = VKRef<VKString>::adopt(new VKString(text));
    } else if (link.times[kVKLinkCreationTime] == 0 && picture.value != 0) {
      // A file system that keeps no creation time: the link takes the
      // picture's, an earlier content element's file time. It is kept in
      // file-time ticks already, so it needs no conversion from seconds.
      link.times[kVKLinkCreationTime] = static_cast<int64_t>(picture.value);
      // Both times are taken from the same source, so a modification time just read from the file
      // is replaced as well.
      link.times[kVKLinkModificationTime] = static_cast<int64_t>(picture.value);
    }
    // Overrides the RenditionData that readLink took from the element, once the file is known to
    // exist.
    link.RenditionData = 1;
  }
  if (exists) {
    std::string bytes;
    int64_t size = 0;
    if (openLinkedFile(path.c_str(), &bytes, &size) == 0) {
      // The stream covers the bytes really read, not the size reported at opening. The buffer is
      // declared outside this block, so it outlives the stream.
      auto stream = VKRef<VKInputStream>::adopt(
          new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0));
      // Embedded data stay when the file does not decode.
      VKRef<VKData> embedded = picture.imageData;
      // The extra reference taken above keeps the embedded data alive if placing the file changes
      // picture.imageData, so that the next line can put them back after a failure.
      status = VKPlaceImageFromStream(data_, item, stream.get(), false);
      if (status != 0 && embedded) picture.imageData = embedded;
    }
  }
  if (status == 0 && VKPictureHasImageData(picture)) return;
  // Embedded Contents stay the picture's data when the file cannot be had:
  // they are the image itself, and a labelled placeholder in their place
  // would lose it from the views and from every package written.
  if (VKPictureHasImageData(picture)) return;
  // The graphic's own bounds are preferred; the frame's bounds stand in when the element gave none
  // or they are empty.
  const VKRect rect =
      VKRectIsEmpty(&picture.rectangle) ? record.geometricBounds : picture.rectangle;
  // One pixel per point, each side limited by itself: 612.3 by 792 gives 612 by 792, but 8000 by
  // 1000 gives 4096 by 1000, so proportions change once a side passes the limit.
  const int32_t width = placeholderSide(rect.right - rect.left);
  const int32_t height = placeholderSide(rect.bottom - rect.top);
  // Without a usable size no placeholder is made and the picture stays without image data.
  if (width < 1 || height < 1) return;
  VKUniStr1024 label = {};
  auto text = VKRef<VKString>::adopt(new VKString(uri.c_str()));
  text->getUniStr(&label);
  // The label is the URI text, and its count is held to 1024 so that drawing it cannot run past
  // the label's characters.
  if (label.count > 1024) label.count = 1024;
  picture.imageData = VKRef<VKData>::adopt(VKMakeLinkPlaceholderImage(width, height, &label));
  if (picture.imageData) {
    picture.values[kImageStatus] = 0;
    // A picture that now shows something needs an object ID. The one from the package is kept; a
    // new one is drawn when the element gave none.
    if (picture.Self == 0) picture.Self = VKNextObjectID(data_);
  }
}

// Returns a new link that the caller must adopt, never null. After a failed read it holds whatever
// was read so far, and the caller has to ask the reader for the failure status.
VKLinkFileInfo *IDMLPageItemReader::readLink() {
  auto *link = new VKLinkFileInfo();
  VKLinkFileInfoRec &record = link->record;
  // Defaults go in before any attribute is read, so an absent attribute keeps its default.
  VKInitLinkFileInfoRecord(data_, &record);
  in_.readNamedChild([&] {
    return in_.readElementItems("Link", [&](const std::string &name, bool isChild) -> int32_t {
      if (isChild) return IDMLElementReader::kItemNotHandled;
      // The index of a name is its bit number in the flags: CanEmbed is at index 3 and sets 1 <<
      // 3, which is 8. Reordering the names would change the meaning of stored flags.
      static const char *const kFlagNames[] = {
          "LinkResourceModified", "LinkObjectModified", "ShowInUI", "CanEmbed",
          "CanUnembed",           "CanPackage"};
      for (uint32_t bit = 0; bit < 6; ++bit) {
        if (name == kFlagNames[bit]) {
          setFlag(&record.flags, 1u << bit, in_.tokenIsTrue());
          return 0;
        }
      }
      if (name == "Self") {
        record.Self = in_.tokenAsObjectID(nullptr);
      } else if (name == "LinkResourceURI") {
        // Percent escapes are undone here, once: "My%20Photo.tif" becomes "My Photo.tif".
        // resolveGraphicLink uses the result directly as a path and does no decoding of its own.
        VKString *uri = in_.tokenAsPlainString(0);
        VKPercentDecode(uri);
        record.LinkResourceURI = VKRef<VKString>::adopt(uri);
      } else if (name == "LinkResourceFormat") {
        record.LinkResourceFormat = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
      } else if (name == "StoredState") {
        record.StoredState = indexIn(in_.tokenText(), {"None", "Cached", "Contained", "Embedded",
                                                       "Normal", "Use Document Default"});
      } else if (name == "LinkClassID") {
        record.LinkClassID = in_.tokenAsInt();
      } else if (name == "LinkClientID") {
        record.LinkClientID = in_.tokenAsInt();
      } else if (name == "ImportPolicy") {
        record.ImportPolicy = indexIn(in_.tokenText(), {"NoAutoImport", "ImportOnModify"});
      } else if (name == "ExportPolicy") {
        record.ExportPolicy = indexIn(
            in_.tokenText(), {"NoAutoExport", "ExportOnModify", "ExportOnClose", "ExportOnSave"});
      } else if (name == "LinkImportStamp") {
        // If this is present and not empty, resolveGraphicLink does not build a stamp from the
        // file.
        record.LinkImportStamp = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
      } else if (name == "LinkImportModificationTime") {
        record.LinkImportModificationTime = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
      } else if (name == "LinkImportTime") {
        record.LinkImportTime = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
      } else if (name == "LinkExportTime") {
        record.LinkExportTime = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
      } else if (name == "LinkResourceSize") {
        // Kept as the text of the package. The numeric resourceSize is a separate field, set from
        // the file on disk.
        record.LinkResourceSize = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
      } else if (name == "RenditionData") {
        record.RenditionData = indexIn(in_.tokenText(), {"FPO", "Actual"});
      }
      return 0;
    });
  });
  return link;
}

// Reads the clipping settings into the picture's fitting record, whose general-purpose slots take
// the attributes. Code that uses them must agree with the assignments below.
int32_t IDMLPageItemReader::readClippingPathSettings(VKPicBoxRec *picture) {
  VKPicBoxFittingRecord &clip = picture->fitting.get();
  // Set before reading, so an element without a single attribute still counts as present.
  clip.values[1] = 1;  // present
  return in_.readElementItems(
      "ClippingPathSettings", [&](const std::string &name, bool isChild) -> int32_t {
        // A Properties block is read through with no callback, which consumes it without storing
        // anything here.
        if (isChild)
          return name == "Properties" ? in_.readPropertiesBlock("ClippingPathSettings", nullptr)
                                      : IDMLElementReader::kItemNotHandled;
        static const char *const kFlagNames[] = {"InvertPath", "IncludeInsideEdges",
                                                 "RestrictToFrame", "UseHighResolutionImage"};
        // As in readLink, the list position gives the bit: RestrictToFrame is at index 2 and sets
        // 4.
        for (uint32_t bit = 0; bit < 4; ++bit) {
          if (name == kFlagNames[bit]) {
            setFlag(&clip.flags, 1u << bit, in_.tokenIsTrue());
            return 0;
          }
        }
        if (name == "ClippingType") {
          clip.values[0] = indexIn(in_.tokenText(), {"None", "DetectEdges", "AlphaChannel",
                                                     "PhotoshopPath", "UserModifiedPath"});
        } else if (name == "Threshold") {
          clip.code = in_.tokenAsInt();
        } else if (name == "Tolerance") {
          // Tolerance and InsetFrame share one array, in slots 0 and 1.
          clip.factors[0] = in_.tokenAsDouble();
        } else if (name == "InsetFrame") {
          clip.factors[1] = in_.tokenAsDouble();
        } else if (name == "AppliedPathName") {
          clip.name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "Index") {
          clip.ids[2] = in_.tokenAsInt();
        }
        return 0;
      });
}

// Fills slots 0 and 1 of layerValues; readPDFAttribute uses slots 2 and 3 of the same array, so
// the two elements do not disturb each other.
int32_t IDMLPageItemReader::readImageIOPreference(VKPicBoxRec *picture) {
  return in_.readElementItems(
      "ImageIOPreference", [&](const std::string &name, bool isChild) -> int32_t {
        if (isChild) return IDMLElementReader::kItemNotHandled;
        if (name == "ApplyPhotoshopClippingPath") {
          picture->layerValues[0] = in_.tokenIsTrue() ? 1 : 0;
        } else if (name == "AllowAutoEmbedding") {
          picture->layerValues[1] = in_.tokenIsTrue() ? 1 : 0;
        } else if (name == "AlphaChannelName") {
          picture->strings[0] = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        }
        return 0;
      });
}

int32_t IDMLPageItemReader::readPDFAttribute(VKPageItem *item) {
  // Without a picture box the element is still consumed whole (nothing is
  // kept), so that its attributes are not taken for the enclosing element's.
  if (!item->record.graphicContent) return in_.skipElement();
  VKPicBoxRec &picture = item->record.graphicContent->record;
  return in_.readElementItems(
      "PDFAttribute", [&](const std::string &name, bool isChild) -> int32_t {
        if (isChild)
          return name == "Properties" ? in_.readPropertiesBlock("PDFAttribute", nullptr)
                                      : IDMLElementReader::kItemNotHandled;
        if (name == "PageNumber") {
          // Pages count from 1, so a page number of 0 or below is raised to 1.
          picture.values[kPDFPageNumber] = std::max(in_.tokenAsInt(), 1);
        } else if (name == "PDFCrop") {
          picture.layerValues[2] =
              indexIn(in_.tokenText(), {"CropContentVisibleLayers", "Crop", "CropArt", "CropPDF",
                                        "CropTrim", "CropBleed", "CropMedia",
                                        "CropContentAllLayers", "CropContent", "CropSlug"});
        } else if (name == "TransparentBackground") {
          picture.layerValues[3] = in_.tokenIsTrue() ? 1 : 0;
        }
        return 0;
      });
}

// Collects the layer options of a placed file. The option object is created once per picture, so a
// repeated element adds to the existing one.
int32_t IDMLPageItemReader::readGraphicLayerOption(VKPageItem *item) {
  if (!item->record.graphicContent) return in_.skipElement();
  VKPicBoxRec &picture = item->record.graphicContent->record;
  if (!picture.graphicLayerOption)
    picture.graphicLayerOption = VKRef<VKGraphicLayerOption>::adopt(new VKGraphicLayerOption());
  VKGraphicLayerOptionRec &option = picture.graphicLayerOption->record;
  return in_.readElementItems(
      "GraphicLayerOption", [&](const std::string &name, bool isChild) -> int32_t {
        if (isChild) {
          if (name == "Properties") return in_.readPropertiesBlock("GraphicLayerOption", nullptr);
          // The nested reader takes the item, not the option, and finds the option created above
          // through the picture.
          if (name == "GraphicLayer") return readGraphicLayer(item);
          return IDMLElementReader::kItemNotHandled;
        }
        if (name == "UpdateLinkOption") {
          option.UpdateLinkOption =
              indexIn(in_.tokenText(), {"Unknown", "ApplicationSettings", "KeepOverrides"});
        }
        return 0;
      });
}

// Appends one layer to the picture's list, in the order of the elements. It creates the option
// object and the list itself if they are missing, so it does not depend on readGraphicLayerOption
// having run.
int32_t IDMLPageItemReader::readGraphicLayer(VKPageItem *item) {
  if (!item->record.graphicContent) return in_.skipElement();
  VKPicBoxRec &picture = item->record.graphicContent->record;
  if (!picture.graphicLayerOption)
    picture.graphicLayerOption = VKRef<VKGraphicLayerOption>::adopt(new VKGraphicLayerOption());
  VKGraphicLayerOptionRec &option = picture.graphicLayerOption->record;
  if (!option.graphicLayers) option.graphicLayers = VKRef<VKArray>::adopt(new VKArray(0, 2));
  auto layer = VKRef<VKGraphicLayer>::adopt(new VKGraphicLayer());
  // Added before its attributes are read: if reading fails, the list still holds the layer with
  // the values read so far. The local reference keeps it alive meanwhile.
  option.graphicLayers->addObject(layer.get());
  VKGraphicLayerRec &record = layer->record;
  return in_.readNamedChild([&] {
    return in_.readElementItems(
        "GraphicLayer", [&](const std::string &name, bool isChild) -> int32_t {
          // Children are reported as not handled, a nested GraphicLayer among them, so this reader
          // builds a flat list.
          if (isChild) return IDMLElementReader::kItemNotHandled;
          // Bit numbers again follow the order: Locked is at index 5 and sets 32, PrintState at
          // index 11 sets 2048. Each of the three Has bits comes directly before the state it
          // belongs to.
          static const char *const kFlagNames[] = {
              "OriginalVisibility", "CurrentVisibility", "SeparatorLayer",
              "AdjustmentLayer",    "FXLayer",           "Locked",
              "HasViewState",       "ViewState",         "HasExportState",
              "ExportState",        "HasPrintState",     "PrintState"};
          for (uint32_t bit = 0; bit < 12; ++bit) {
            if (name == kFlagNames[bit]) {
              setFlag(&record.flags, 1u << bit, in_.tokenIsTrue());
              return 0;
            }
          }
          if (name == "Name") {
            record.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
          } else if (name == "Id") {
            record.Id = in_.tokenAsInt();
          }
          return 0;
        });
  });
}

}  // namespace vkReader
