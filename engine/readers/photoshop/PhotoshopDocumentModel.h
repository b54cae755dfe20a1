#pragma once

// Turning a read Photoshop document into the model: one spread with one
// page of the image's size, one graphic frame per layer (or one for the
// whole image), the document's image description, bleed and spot-colour
// swatches; and the pieces it is made of: layer frames, the fonts and
// colours of type layers, their stories.

#include <cstdint>
#include <optional>
#include <string>

class VKColorData;
class VKPageItem;
struct PhotoshopLayerRec;
struct PhotoshopTextColor;

namespace vkReader {
class VKDocument;
class PhotoshopReader;
}  // namespace vkReader

// Builds the model of a Photoshop reader whose read succeeded (any other
// document is left alone). With textLayersAsText, type layers become text
// frames holding their text; otherwise (every caller of the application)
// pictures of their pixels. The reader must not be read again afterwards:
// its images and descriptions move into the model. 0.
int32_t VKBuildImageDocumentModel(vkReader::VKDocument *document, int32_t textLayersAsText);

// The graphic frame of one layer (null: of the whole image) on the active
// layer of the current spread, with the layer's bounds in points, centred
// on the page vertically; null without a current spread or a spread layer
// for the active layer.
VKPageItem *VKAddLayerFrame(vkReader::PhotoshopReader *reader, const PhotoshopLayerRec *layer);

// Enters the fonts of every type layer into the document's font families
// at the sizes of its style runs, and turns the runs' fill colours into used
// swatches (the colour records receive the swatch ids).
void VKRegisterTextLayerFontsAndColors(vkReader::PhotoshopReader *reader);

// The swatch named after the colour's values ("R=255 G=0 B=0", "C=0 M=0
// Y=0 K=100", "L=50 a=0 b=0"): the document's swatch of that name, else a
// new process swatch (a stock CMYK name takes the stock swatch's id). Held
// by the document's swatches; never null for a document with a record.
VKColorData *VKSwatchForTextColor(vkReader::PhotoshopReader *reader,
                                  const PhotoshopTextColor *color);

// Makes the frame a text frame holding the layer's text and a carriage
// return, with the layer's paragraph and character runs. Nothing for a null
// layer or frame or a layer without text.
void VKBuildTextLayerStory(vkReader::PhotoshopReader *reader, PhotoshopLayerRec *layer,
                           VKPageItem *frame);

// The interface language code the measurement units of new image documents
// follow (0 English, 1 French, 3 German, 4 Italian, 5 Dutch, 7 Swedish, 8
// Spanish, 9 Danish, 12 Norwegian Bokmål; 0 for any other language or
// none), from the primary subtag of a language tag such as "fr-FR".
int32_t PhotoshopLanguageCodeForTag(const std::optional<std::string> &tag);
// The code of the user's preferred interface language, determined on first
// use and kept for the run.
int32_t PhotoshopInterfaceLanguageCode();
// Forgets the kept code (tests change the language between builds).
void PhotoshopResetInterfaceLanguageCode();
