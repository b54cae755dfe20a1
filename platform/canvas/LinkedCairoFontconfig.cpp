// The fontconfig functions that cairo, where a program links it in, calls
// and the program itself does not (platform/text/FontconfigLibrary forwards
// the rest): forwarded to fontconfig opened on the first call, so that
// linking cairo does not load fontconfig and its XML parser at start-up.
// cairo calls them only for fonts it looks up itself, never for the faces
// the program hands it. The link names any that lacks a line here.

#include <fontconfig/fontconfig.h>
// (after fontconfig.h, which it needs)
#include <fontconfig/fcfreetype.h>

#include "platform/ForwardedFunction.h"

ARDIX_FORWARDING_LIBRARY(fontconfigLibrary, ARDIX_FONTCONFIG_LIBRARY)

#define ARDIX_FONTCONFIG_FUNCTION(Result, name, parameters, arguments) \
  ARDIX_FORWARDED_FUNCTION(fontconfigLibrary(), Result, name, parameters, arguments)

ARDIX_FONTCONFIG_FUNCTION(FcConfig *, FcConfigGetCurrent, (void), ())
ARDIX_FONTCONFIG_FUNCTION(FT_UInt, FcFreeTypeCharIndex, (FT_Face face, FcChar32 ucs4), (face, ucs4))
ARDIX_FONTCONFIG_FUNCTION(FcBool, FcPatternAddBool, (FcPattern * p, const char *object, FcBool b),
                          (p, object, b))
ARDIX_FONTCONFIG_FUNCTION(FcBool, FcPatternAddDouble, (FcPattern * p, const char *object, double d),
                          (p, object, d))
ARDIX_FONTCONFIG_FUNCTION(FcBool, FcPatternDel, (FcPattern * p, const char *object), (p, object))
ARDIX_FONTCONFIG_FUNCTION(FcPattern *, FcPatternDuplicate, (const FcPattern *p), (p))
ARDIX_FONTCONFIG_FUNCTION(FcResult, FcPatternGetFTFace,
                          (const FcPattern *p, const char *object, int n, FT_Face *f),
                          (p, object, n, f))
