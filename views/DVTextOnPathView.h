#pragma once

// The text an item carries along its outline: drawn character by character,
// each centred on a point of the path, lifted by its vertical alignment and
// turned along the path's direction.

#include <cstdint>
#include <vector>

#include "platform/canvas/Canvas.h"
#include "platform/text/AttributedString.h"
#include "views/DVTextView.h"
#include "views/VKItemPainting.h"

// A copy of the item's TextPath settings.
struct DVTextOnPathOptions {
  int32_t PathEffect = 0;     // 3 StairStepPathEffect
  int32_t TextAlignment = 0;  // 0 ascender, 1 descender, 2 centre, 3 baseline
  int32_t PathAlignment = 0;
  int32_t PathSpacing = 0;
  int32_t FlipPathEffect = 0;
  double StartBracket = 0;
  double EndBracket = 0;
};

inline constexpr int32_t kDVStairStepPathEffect = 3;
inline constexpr int32_t kDVAscenderTextAlignment = 0;
inline constexpr int32_t kDVDescenderTextAlignment = 1;
inline constexpr int32_t kDVCenterTextAlignment = 2;

// The copy of the item's text path record (textOnPathRec) is kept as its
// two parts, the id and the options; the flattened path (cgPathDataPtr) is a
// value owned by the record, with hasPathData standing for a non-null
// pointer.
struct DVTextOnPathRec {
  ardix::platform::AttributedString dvTextOnPathStr;
  int32_t textOnPathID = 0;
  DVTextOnPathOptions textOnPathOptionsRec;
  std::vector<VKPathElement> cgPathData;  // the flattened path
  bool hasPathData = false;
  double pathLen = 0;
  double pathOffsetX = 0;  // added to every path point
  double pathOffsetY = 0;
  bool recalcCGPath = false;
  // How far the text runs past the path's end (points, rounded up); the
  // characters there are not drawn.
  int32_t overflowPathLen = 0;
};

class DVTextOnPathView : public DVTextView {
 public:
  explicit DVTextOnPathView(const VKCGRect &frame) : DVTextView(frame) { setClipsToBounds(true); }
  int32_t getViewType() const override { return kDVViewTypeTextOnPath; }
  // Draws the text along the item's frame path into the box view's
  // coordinates.
  void drawTextOnPath(ardix::platform::Canvas &canvas, const VKCGRect &dirty);
  void disposeCGPathData();

  DVTextOnPathRec dvCGPathDataRec;

 protected:
  ~DVTextOnPathView() override;
};

// The character loop: nothing without text, with fewer than two path
// elements.
void VKDrawTextOnPath(ardix::platform::Canvas &canvas, DVTextOnPathRec &record);
// Sets and answers the record's pathLen.
double VKPathLength(DVTextOnPathRec &record);
// The point at the distance along the path; tangent receives the direction
// there (unchanged at the start and past the end).
ardix::platform::CanvasPoint VKPathPointAtDistance(const DVTextOnPathRec &record,
                                                   ardix::platform::CanvasPoint *tangent,
                                                   double distance);
double VKPathSegmentLength(const VKPathElement &element, ardix::platform::CanvasPoint current,
                           ardix::platform::CanvasPoint subpathStart);
ardix::platform::CanvasPoint VKPathSegmentPoint(const VKPathElement &element,
                                                ardix::platform::CanvasPoint *tangent,
                                                ardix::platform::CanvasPoint current,
                                                ardix::platform::CanvasPoint subpathStart,
                                                double t);
double VKPointDistance(ardix::platform::CanvasPoint a, ardix::platform::CanvasPoint b);
// Curve lengths as the sum of 32 chords.
double VKQuadCurveLength(ardix::platform::CanvasPoint p0, ardix::platform::CanvasPoint p1,
                         ardix::platform::CanvasPoint p2);
double VKCubicCurveLength(ardix::platform::CanvasPoint p0, ardix::platform::CanvasPoint p1,
                          ardix::platform::CanvasPoint p2, ardix::platform::CanvasPoint p3);
double VKQuadBezierCoordinate(double t, double p0, double p1, double p2);
double VKCubicBezierCoordinate(double t, double p0, double p1, double p2, double p3);
ardix::platform::CanvasPoint VKQuadBezierPoint(double t, ardix::platform::CanvasPoint p0,
                                               ardix::platform::CanvasPoint p1,
                                               ardix::platform::CanvasPoint p2);
ardix::platform::CanvasPoint VKCubicBezierPoint(double t, ardix::platform::CanvasPoint p0,
                                                ardix::platform::CanvasPoint p1,
                                                ardix::platform::CanvasPoint p2,
                                                ardix::platform::CanvasPoint p3);
ardix::platform::CanvasPoint VKLinePoint(double t, ardix::platform::CanvasPoint from,
                                         ardix::platform::CanvasPoint to);
