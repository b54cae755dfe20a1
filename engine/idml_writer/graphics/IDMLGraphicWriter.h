#pragma once

// Writes the placed graphic of a frame (Image, EPS, PDF, PICT, WMF,
// ImportedPage, Movie, Sound or HtmlItem) with its attributes, clipping,
// layer options, link and QR code, extracting pictures into files beside the
// package where asked. Touches the shared context (its image files and
// output folder), the attribute names by schema and the last link time.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/idml_writer/output/IDMLPartWriter.h"

class IDMLSwatchWriter;
class IDMLValueWriter;
class IDMLTransparencyWriter;
class IDMLFrameSettingWriter;
class IDMLPackageEntries;

class VKData;
class VKLinkFileInfo;
struct VKIDMLSchemaEntry;
struct VKPicBoxRec;
struct VKPageItemRec;
struct VKPlannedImage;

class IDMLGraphicWriter : public IDMLPartWriter {
 public:
  IDMLGraphicWriter(IDMLWriterContext &context, IDMLSwatchWriter &swatches, IDMLValueWriter &values,
                    IDMLTransparencyWriter &transparency, IDMLFrameSettingWriter &frames,
                    IDMLPackageEntries &package)
      : IDMLPartWriter(context),
        swatchWriter(swatches),
        valueWriter(values),
        transparencyWriter(transparency),
        frameWriter(frames),
        packageEntries(package) {}

  // The element of a frame's placed graphic (Image, EPS, PDF, PICT, WMF,
  // ImportedPage, Movie, Sound or HtmlItem) with its properties, link and
  // options. For a PDF source, or when the settings ask for it, the
  // picture's bytes are first extracted into "Extracted Images" beside the
  // package and the element is linked to that file; without a file the
  // bytes are embedded as Contents.
  int32_t writeGraphicClipAndProfile(VKPageItemRec *item);
  // True when embedded pictures go into files of their own (a damaged
  // InDesign source).
  bool suppressPictureEmbedding() const;
  // Adds the item's picture when writeGraphicClipAndProfile extracts it.
  void planPictureImage(const VKPageItemRec *item, std::vector<VKPlannedImage> *plan);
  // Contents (or Poster) with the bytes in Base64; -7 for empty data or data
  // beginning with a zero byte, 0 otherwise (nothing for null).
  int32_t writeGraphicContents(VKData *data, bool profile, bool poster);
  int32_t writeClippingPathSettings(const VKPicBoxRec *graphic);
  int32_t writeGraphicLayerOption(const VKPicBoxRec *graphic);
  // The navigation points of a movie's media settings, at the current depth.
  int32_t writeNavigationPoints(const VKPicBoxRec &graphic);
  int32_t writePDFAttribute(const VKPicBoxRec &graphic, int32_t level);
  // The attributes of the graphic element of the kind, then ">".
  int32_t writeGraphicAttributes(VKPageItemRec *item, int32_t kind);
  int32_t writeImportedPageAttributes(VKPageItemRec *item);
  int32_t writeMovieAttributes(VKPageItemRec *item);
  int32_t writeSoundAttributes(VKPageItemRec *item);
  int32_t writeHtmlItemAttributes(VKPageItemRec *item);
  // The attributes from OverriddenPageItemProps to Visible that movies and
  // sounds share, then ">".
  int32_t writeMediaPlacementAttributes(VKPicBoxRec &graphic);
  // "ObjectStyle/" and the graphic's object style, or "[None]".
  std::string graphicObjectStyleReference(const VKPicBoxRec &graphic);
  // One empty Link element at the current depth. filePathHolder is the
  // graphic's file path (a VKString) or null; a replacement path names the
  // linked file in place of the link's own URI. A link without id gets one.
  int32_t writeLink(VKLinkFileInfo *link, VKObject *filePathHolder, VKObject *graphic,
                    VKString *replacementPath);
  // The QR-code element of a graphic that holds one.
  int32_t writeQRCode(const VKPicBoxRec *graphic);
  int32_t qrCodeSwatchReference(int32_t colorID, std::string *output);
  // The last link time formatted (a file time, or 0 for now) by the second
  // it names: links mostly share a second, and formatting a date is costly.
  const std::string &linkTimeText(uint64_t fileTime);
  // @@MEMBERS@@

  // The parts it writes through.
  IDMLSwatchWriter &swatchWriter;
  IDMLValueWriter &valueWriter;
  IDMLTransparencyWriter &transparencyWriter;
  IDMLFrameSettingWriter &frameWriter;
  IDMLPackageEntries &packageEntries;

  // An attribute of a graphic element's schema and the code of what writes
  // it, worked out from its name once.
  struct GraphicAttribute {
    const char *name;
    int32_t writer;
  };
  // The attributes of a graphic element's schema, each name once, in order.
  std::unordered_map<const VKIDMLSchemaEntry *, std::vector<GraphicAttribute>> graphicAttributes;

 private:
  int64_t linkTimeSeconds = 0;
  bool linkTimeKept = false;
  std::string linkTime;
};
