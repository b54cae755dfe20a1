#pragma once

// The movie or sound of a media frame (IDML Movie, Sound) and its content,
// held by the frame's picture box.

#include <cstdint>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

enum VKMediaFlag : uint32_t {
  kVKMediaMovieLoop = 1u << 2,
  kVKMediaSoundLoop = 1u << 3,
  kVKMediaDoNotPrintPoster = 1u << 4,
  kVKMediaStopOnPageTurn = 1u << 5,
};

struct VKMediaRec {
  int32_t CustomPoster = 0;
  int32_t PlayOnPageTurn = 0;
  int32_t playMode = 0;  // not 0: repeated play
  int32_t ShowController = 0;
  int32_t FloatingWindow = 0;
  int32_t floatingWindowSize = 0;  // written minus 9 as FloatingWindowSize
  int32_t values[2] = {};
  int32_t hasPosition = 0;
  double floatingWindowPosition[2] = {};  // fractions of the page, x then y
  int32_t moreValues[2] = {};
  VKRef<VKObject> poster;
  VKRef<VKString> Name;  // empty: the name of the linked file
  VKRef<VKString> Description;
  VKRef<VKString> ControllerSkin;
  VKRef<VKObject> attachment;
  uint32_t flags = 0;  // VKMediaFlag bits
};

class VKMedia : public VKModelObject<VKMediaRec> {
 protected:
  ~VKMedia() override = default;
};

struct VKMediaContentRec {
  int32_t contentKind = 0;
  VKRef<VKObject> members[2];
  // The further values of an InDesign media content, kept as read: the
  // first group (a mode first, the content kind last), the value a movie or
  // sound content gives (as a double), the second group with its value and
  // double, the flag with its value and rectangle (top, left, bottom,
  // right), and the text kind with the values before each text.
  int32_t values[4] = {};
  double kindValue = 0;
  int32_t values2[4] = {};
  int32_t value2 = 0;
  double double2 = 0;
  int32_t flag = 0;
  int32_t flagValue = 0;
  double bounds[4] = {};
  int32_t textKind = 0;
  int32_t textValues[2] = {};
};

class VKMediaContent : public VKModelObject<VKMediaContentRec> {
 protected:
  ~VKMediaContent() override = default;
};
