#pragma once

// Writes Resources/Graphic.xml (colours, tints, gradients, inks, mixed inks,
// stroke styles) and the colour groups and colour settings of the designmap,
// and answers the names by which every other part refers to colours, swatches
// and inks. Touches the shared context and its own table of colour reference
// names.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/idml_writer/output/IDMLPartWriter.h"

class VKArray;
class VKData;
struct VKPicBoxProfileRecord;
class VKColorData;
class VKInk;

class IDMLSwatchWriter : public IDMLPartWriter {
 public:
  explicit IDMLSwatchWriter(IDMLWriterContext &context) : IDMLPartWriter(context) {}

  // Colours, swatches and inks by text. colorReferenceName gives "Color/...",
  // "Tint/...", "Gradient/...", "MixedInk/...", "PastedSmoothShade/..." or
  // "Swatch/None"; colorName
  // the swatch name alone. An unnamed colour is named by its id, and an id
  // of 0 then takes a fresh object id.
  VKColorData *findColor(int32_t colorID);
  std::string colorName(int32_t colorID, uint32_t flags);
  std::string tintReferenceName(const VKColorData *tint);
  std::string colorReferenceName(int32_t colorID);
  // The same text, kept by the writer until its next call.
  const std::string &keptColorReferenceName(int32_t colorID);
  VKInk *findInk(int32_t inkID);
  std::string inkName(int32_t inkID, uint32_t flags);
  int32_t writeGraphicXML();
  // Graphic.xml.
  // Gives a converted document the process swatches "C=100 M=0 Y=0 K=0" and
  // the others, made from its colours named Cyan, Magenta and Yellow.
  void addDefaultProcessColors();
  // Whether Graphic.xml, written now, would rename colours (see
  // addDefaultProcessColors): parts written before it would name them
  // otherwise.
  bool renamesProcessColors();
  int32_t writeColors();
  int32_t writeTints();
  // Ends a swatch element: empty, or holding the swatch's label in its
  // properties.
  void closeSwatchElement(const char *element, const VKArray *label);
  int32_t writeNoneSwatch();
  int32_t writeGradients();
  int32_t writePastedSmoothShade(int32_t colorID);
  // The document's two smooth-shade swatch ids (the first is the constant
  // shade), and whether a swatch is one of them: such a swatch is written as
  // a PastedSmoothShade and referenced as one, never as a Color.
  int32_t smoothShadeID(int which) const;
  bool isPastedSmoothShade(const VKColorData *color) const;
  int32_t writeSwatchColorGroupReference(const VKColorData *color);
  // The Self of a swatch within its colour group; the reference of
  // writeSwatchColorGroupReference uses the same text.
  std::string colorGroupSwatchSelf(int32_t groupID, int32_t index);
  int32_t writeInks();
  int32_t writeMixedInk(const VKColorData *color, const VKArray *inks, bool group);
  int32_t writeMixedInkGroups();
  int32_t writeMixedInks();
  int32_t writeStrokeStyles();
  // Gives every colour of the dictionary one reference text that no other
  // colour has; colorReferenceName answers from it afterwards.
  void prepareColorReferenceNames();
  // The reference of a colour by its own record, before names are made
  // unique.
  std::string computedColorReferenceName(int32_t colorID);
  // Colour settings of the Document element and the colour groups.
  int32_t writeColorSettingsAttributes();
  int32_t writeColorGroups();
  // The bytes of a placed graphic's embedded colour profile: those the
  // profile record holds, null when it holds none. No reader keeps a
  // profile's bytes, so this is null for every document read; a record that
  // does carry them gets them back, since dropping bytes the model holds
  // would lose them.
  VKData *embeddedProfileData(const VKPicBoxProfileRecord &profile) const;
  // @@MEMBERS@@

 private:
  // The reference text of every colour of the dictionary, by colour id;
  // made by prepareColorReferenceNames.
  std::unordered_map<int32_t, std::string> colorReferenceNames;
  bool colorReferenceNamesReady = false;
  std::string computedReferenceName_;
};
