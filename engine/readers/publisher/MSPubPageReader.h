#pragma once

// The drawings and pages of a Publisher file: the Escher streams, the page
// content pass that places drawing shapes, the page and page-object
// readers, margins and the geometry helpers.

#include <cstdint>

class EscherShape;
class MSP_VKBox;
class VKArray;
class PubPageObject;
struct VKPoint;
class MSPubReader;

class MSPubPageReader {
 public:
  explicit MSPubPageReader(MSPubReader &reader) : reader_(reader) {}

  void readEscherStreams();
  void readPages();
  // Places every drawing shape with an anchor (and, recursively, the
  // members of groups): its Contents chunk or table anchoring and its frame
  // in inches, relative to its page or to its group's origin.
  void placeDrawingShapes(VKArray *shapes);
  // Page i of the page chunk list as kind 0 (master), 1 (document) or 2
  // (objects anchored in text, kept in the object table).
  void readPage(int32_t index, int32_t kind);
  // The page object of a chunk (count 1) and its drawing shape (lent);
  // null for a chunk without an offset. The stream position is kept.
  PubPageObject *readPageObject(int32_t chunkNumber, EscherShape **shape);
  // Gives the box the object's table, when it has one, and links the box to
  // the story the object's text key names, which holds the table's text.
  void attachTable(const PubPageObject *object, MSP_VKBox *box);
  // The shape of the list or of a group below it placed on the chunk.
  EscherShape *findShapeForObject(VKArray *shapes, int32_t chunkNumber, int32_t *position);
  void readMarginGuides(int32_t chunkNumber);
  int32_t readMarginList(int32_t count);
  // Turns (x, y) by the angle (degrees) about the centre.
  static void rotatePoint(double *x, double *y, double angle, double cx, double cy);
  // Exchanges x with y and width with height.
  static void swapRectAxes(double rect[4]);
  // Grows (min x, min y, max x, max y) to hold the point.
  static void extendBounds(VKPoint point, double bounds[4]);

 private:
  MSPubReader &reader_;
};
