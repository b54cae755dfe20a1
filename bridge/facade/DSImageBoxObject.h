#pragma once

// The facade of one picture box of a read document: a page item of the
// document's image dictionary that holds a placed image (a linked file, an
// embedded image or a cloud-library asset). It answers the picture's names,
// path, link status, page, frame, file type, colour mode, scales,
// resolution, size, channels, provenance, colour profile, blend mode and
// frame stroke; it relinks the picture, groups the boxes that show one file,
// opens the placed file as a document, gives the image and writes its data
// to a file.
//
// Texts and the frame are made on first use and kept; only setURL forgets
// the kept path. Without the item or its picture every answer is neutral.
// A stored text that is not UTF-8 (a name from an old file in its own code
// page) still names the picture, its bad bytes shown as U+FFFD: a list of
// images would otherwise show the picture without any name.
//
// Where the picture keeps what is read here (VKPicBoxRec):
//   link path              file.location (may begin "file:")
//   cloud asset name       file.names[1]
//   link texts A and B     file.names[3] (generated-image name), file.names[4]
//   AI prompt              file.seventhName
//   picture name           Name
//   link record            link (else the item's link); its name is the last
//                          component of its LinkResourceURI
//   embedded-data marker   values[4]
//   sizes on disk / noted  fileSize / secondSize
//   override profile       profile.profileName
//   profile name           the description's profile description text

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/facade/DSDocumentObject.h"
#include "bridge/facade/DSObject.h"
#include "bridge/facade/DSPictureProperties.h"
#include "platform/imageio/BitmapImage.h"

class DSDocumentController;
class DSPageObject;
class VKPageItem;
struct VKPicBoxRec;
struct VKStrokeState;

// Picture flag bits the facade reads (VKPicBoxRec::flags).
enum DSPictureFlag : uint32_t {
  kDSPictureFileFound = 1u << 0,
  kDSPictureVisible = 1u << 4,
  kDSPictureNonprinting = 1u << 5,
  kDSPictureEmbeddedKinds =
      (1u << 7) | (1u << 8) | (1u << 16) | (1u << 18) | (1u << 19) | (1u << 26),
  kDSPictureEmbeddedData = 1u << 8,
  kDSPictureSingleImage = 1u << 23,
  kDSPictureProfileOverride = 1u << 27,
};

// The image type of a four-character file type code (PNGf 28, TIFF 37 ...);
// 0 for codes not listed.
int32_t DSImageTypeForFileType(uint32_t fileType);

class DSImageBoxObject : public DSObject, public DSBoxObject, public DSFileObject {
 public:
  static VKRef<DSImageBoxObject> create(uint32_t id, DSDocumentObject *document);

  std::optional<std::string> title() const override;
  bool isUsed() const override { return vkPicBoxRec() != nullptr; }
  DSObject *document() override { return documentObject(); }
  DSDocumentObject *documentObject() const { return link_ ? link_->document : nullptr; }

  // The page item (found by id in the image dictionary, then kept), its
  // picture and its stroke state; null once the document's data is gone.
  VKPageItem *vkPageItem() const;
  VKPicBoxRec *vkPicBoxRec() const;
  const VKStrokeState *vkGraphicsStrokeRecPtr() const;

  // Names and path.
  std::optional<std::string> fileName() const override;
  std::optional<std::string> name() const;
  std::optional<std::string> filePath() const;
  std::optional<std::string> masterPageStr() const;

  // Placement.
  DSPageObject *page() const;
  int32_t pageNumber() const;
  bool usedInMaster() const;
  VKCGRect frame() const override;

  // 0 linked and found, 3 missing, 4 embedded, 5 no picture or no link; 1
  // and 2 (cloud files) do not occur here.
  int32_t status() const;
  bool fileExists() const override;
  bool isMissing() const;
  bool isEmbedded() const;
  bool nonPrinting() const;
  bool hidden() const;

  int64_t size() const;
  // The placed image's own properties, as long-lived as the facade.
  const DSPictureProperties &picture() const { return picture_; }
  double opacity() const;
  int32_t hasContentCredentials() const;
  int32_t usesGenerativeAI() const;
  bool hasAIPromptStr() const;
  std::optional<std::string> getAIPromptStr() const;
  bool iccProfileOverride() const;
  std::optional<std::string> iccProfileStr() const;
  int32_t transparencyBlendMode() const;
  int32_t boxTagId() const;
  int32_t frameType() const;
  double frameWeight() const;

  // A "file://" URL of filePath; none without a path.
  std::optional<std::string> url() const;
  // Links the picture to the file a "file:" URL or a plain path names: the
  // path, the found flag, a new link record and the image placed again when
  // the file exists. The kept path and the document's image counts are
  // forgotten; the kept names stay. False without a picture or a path.
  bool setURL(const std::string &url) override;
  bool updateWithImageURLs(const std::vector<std::string> &) { return false; }
  bool updateWithDirectoryPaths(const std::vector<std::string> &) { return false; }
  bool isCCImage() const;
  // Cloud-synchronised files do not exist here.
  bool isCloudImage() const { return false; }
  std::optional<std::string> cloudStatus() const { return std::nullopt; }
  template <typename Completion>
  bool beginCloudDownload(Completion &&) {
    return false;
  }

  // The image boxes of the document that show the same file (self
  // included), one shared list; a box without a path is its own only
  // sibling. The list and the placed file's document facade below are made
  // once and read only through these two calls: they have no plain setters,
  // since every sibling shares the one list, and a list set on one box from
  // outside would leave the others answering a different one.
  std::vector<DSImageBoxObject *> siblings();
  // The placed file read as a document, kept with this facade; null when
  // it does not read. It is read through a document controller, the road of
  // a document opened in a window, rather than wrapped as the unread reader
  // createVkDocument makes: a facade over a document not yet read would
  // answer every count and property from an empty record. Only a regular
  // file is opened, since a FIFO or a device would block.
  DSDocumentObject *getAsDocumentObject();
  // The item's image, else the linked file decoded; none when neither.
  std::optional<ardix::platform::BitmapImage> image() const;
  // Writes the picture's image data beside path, named after its last
  // component (the extension follows the format): exportType a file type
  // code (0 keeps the data's format, as embedded pictures always do).
  // Written to a temporary file first, so a failed write leaves nothing;
  // a file already there is never replaced: the copy takes the next free
  // name ("name-2.ext", ...), since the chosen folder may hold the user's
  // own files.
  bool extractToURL(const std::string &url, uint32_t exportType);

 protected:
  DSImageBoxObject(uint32_t id, DSDocumentObject *document);
  ~DSImageBoxObject() override;

 private:
  // The shared sibling list.
  struct Siblings {
    std::vector<DSImageBoxObject *> boxes;  // borrowed: the document caches them
  };

  std::shared_ptr<DSDocumentLink> link_;
  mutable VKPageItem *pageItem_ = nullptr;  // borrowed
  mutable VKCGRect frame_{};
  mutable std::optional<std::string> fileName_;
  mutable std::optional<std::string> name_;
  mutable std::optional<std::string> filePath_;
  mutable std::optional<std::string> masterPageStr_;
  mutable std::optional<std::string> iccProfileStr_;
  mutable std::optional<std::string> aiPromptStr_;
  mutable int32_t blendMode_ = 16;
  mutable int32_t boxTagId_ = -1;
  std::shared_ptr<Siblings> siblings_;
  VKRef<DSDocumentController> linkedController_;
  bool linkedTried_ = false;
  DSPictureProperties picture_{*this};
};
