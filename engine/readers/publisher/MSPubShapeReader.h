#pragma once

// The boxes of Publisher page objects and their drawing shapes: frames,
// outlines of preset shapes and vertex lists, gradient stops and WordArt.

#include <cstdint>

class EscherShape;
class VKArray;
class MSP_VKBox;
class PubPageObject;
class VKData;
class PubText;
class MSP_VKStyle;
class MSPubReader;

class MSPubShapeReader {
 public:
  explicit MSPubShapeReader(MSPubReader &reader) : reader_(reader) {}

  // The box of a page object and its drawing shape (count 1); the members
  // of a group take its rotation and frame.
  MSP_VKBox *readShape(PubPageObject *object, EscherShape *shape, const double *parentRotation,
                       const double *parentFrame);
  // Turns the frame a quarter for angles of 45 to 135 and 225 to 315.
  static void turnFrameQuarter(MSP_VKBox *box, double angle);
  // Outlines of preset shape types and of vertex lists.
  static void buildPresetOutline(MSP_VKBox *box, int32_t shapeType, const double *parentFrame);
  static void buildVertexOutline(MSP_VKBox *box, const VKData *vertices, const VKData *segments,
                                 double geometryWidth, double geometryHeight,
                                 const double *parentFrame);
  // The stop colours of a gradient-stops property (count 1).
  VKArray *readGradientStops(const VKData *bytes);
  // The side s a WordArt frame's text is sized by: the smaller side of the
  // frame, halved for the turned text types; its font size is 72 x s / 2.
  static double wordArtSide(const double frame[4], int32_t shapeType);
  static double wordArtSize(const double frame[4], int32_t shapeType);
  // The WordArt story of a box: the text in the style, scaled to the frame,
  // handed to the delegate; nothing for empty text.
  void makeWordArtText(MSP_VKBox *box, MSP_VKStyle *style, const PubText *text, double side);

 private:
  MSPubReader &reader_;
};
