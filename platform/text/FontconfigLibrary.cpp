// fontconfig's functions that the program calls, forwarded to the library
// opened on the first call: a run whose font questions the stored answers
// all answer (most conversions) then never loads fontconfig, nor the XML
// parser it brings. A fontconfig function called anywhere in the program
// gets its line below; the link names any that lacks one.

#include "platform/text/FontconfigLibrary.h"

#include <dlfcn.h>

#include <cstdarg>

#include <fontconfig/fcfreetype.h>
#include <fontconfig/fontconfig.h>

#include "platform/ForwardedFunction.h"

// Gives the program its own definitions of the fontconfig functions it calls, so callers use the
// ordinary fontconfig header and names while each call goes through the shared object that
// fontconfigLibrary() returns. Each forwarding line states a signature twice, once as typed
// parameters and once as the bare names passed on, so the two lists must agree in number and
// order. A function without parameters has (void) and (). The variadic FcObjectSetBuild is written
// by hand on top of its forwarded va_list form, and FontconfigLibraryFile asks the same shared
// object which file the functions come from.
ARDIX_FORWARDING_LIBRARY(fontconfigLibrary, ARDIX_FONTCONFIG_LIBRARY)

#define ARDIX_FONTCONFIG_FUNCTION(Result, name, parameters, arguments) \
  ARDIX_FORWARDED_FUNCTION(fontconfigLibrary(), Result, name, parameters, arguments)

ARDIX_FONTCONFIG_FUNCTION(void, FcPatternDestroy, (FcPattern * p), (p))
ARDIX_FONTCONFIG_FUNCTION(FcPattern *, FcPatternCreate, (void), ())
ARDIX_FONTCONFIG_FUNCTION(void, FcPatternReference, (FcPattern * p), (p))
ARDIX_FONTCONFIG_FUNCTION(FcBool, FcPatternAddString,
                          (FcPattern * p, const char *object, const FcChar8 *s), (p, object, s))
ARDIX_FONTCONFIG_FUNCTION(FcBool, FcPatternAddInteger, (FcPattern * p, const char *object, int i),
                          (p, object, i))
ARDIX_FONTCONFIG_FUNCTION(FcBool, FcPatternAddCharSet,
                          (FcPattern * p, const char *object, const FcCharSet *c), (p, object, c))
ARDIX_FONTCONFIG_FUNCTION(FcResult, FcPatternGet,
                          (const FcPattern *p, const char *object, int id, FcValue *v),
                          (p, object, id, v))
ARDIX_FONTCONFIG_FUNCTION(FcResult, FcPatternGetWithBinding,
                          (const FcPattern *p, const char *object, int id, FcValue *v,
                           FcValueBinding *b),
                          (p, object, id, v, b))
ARDIX_FONTCONFIG_FUNCTION(FcResult, FcPatternGetString,
                          (const FcPattern *p, const char *object, int n, FcChar8 **s),
                          (p, object, n, s))
ARDIX_FONTCONFIG_FUNCTION(FcResult, FcPatternGetInteger,
                          (const FcPattern *p, const char *object, int n, int *i),
                          (p, object, n, i))
ARDIX_FONTCONFIG_FUNCTION(FcResult, FcPatternGetDouble,
                          (const FcPattern *p, const char *object, int n, double *d),
                          (p, object, n, d))
ARDIX_FONTCONFIG_FUNCTION(FcResult, FcPatternGetBool,
                          (const FcPattern *p, const char *object, int n, FcBool *b),
                          (p, object, n, b))
ARDIX_FONTCONFIG_FUNCTION(FcResult, FcPatternGetCharSet,
                          (const FcPattern *p, const char *object, int n, FcCharSet **c),
                          (p, object, n, c))
ARDIX_FONTCONFIG_FUNCTION(void, FcDefaultSubstitute, (FcPattern * pattern), (pattern))
ARDIX_FONTCONFIG_FUNCTION(FcObjectSet *, FcObjectSetVaBuild, (const char *first, va_list va),
                          (first, va))
ARDIX_FONTCONFIG_FUNCTION(void, FcObjectSetDestroy, (FcObjectSet * os), (os))
ARDIX_FONTCONFIG_FUNCTION(FcFontSet *, FcFontSetCreate, (void), ())
ARDIX_FONTCONFIG_FUNCTION(FcBool, FcFontSetAdd, (FcFontSet * s, FcPattern *font), (s, font))
ARDIX_FONTCONFIG_FUNCTION(void, FcFontSetDestroy, (FcFontSet * s), (s))
ARDIX_FONTCONFIG_FUNCTION(FcFontSet *, FcFontSetList,
                          (FcConfig * config, FcFontSet **sets, int nsets, FcPattern *p,
                           FcObjectSet *os),
                          (config, sets, nsets, p, os))
ARDIX_FONTCONFIG_FUNCTION(FcFontSet *, FcFontList,
                          (FcConfig * config, FcPattern *p, FcObjectSet *os), (config, p, os))
ARDIX_FONTCONFIG_FUNCTION(FcPattern *, FcFontMatch,
                          (FcConfig * config, FcPattern *p, FcResult *result), (config, p, result))
ARDIX_FONTCONFIG_FUNCTION(FcFontSet *, FcFontSort,
                          (FcConfig * config, FcPattern *p, FcBool trim, FcCharSet **csp,
                           FcResult *result),
                          (config, p, trim, csp, result))
ARDIX_FONTCONFIG_FUNCTION(FcPattern *, FcFontRenderPrepare,
                          (FcConfig * config, FcPattern *pat, FcPattern *font), (config, pat, font))
ARDIX_FONTCONFIG_FUNCTION(FcCharSet *, FcCharSetCreate, (void), ())
ARDIX_FONTCONFIG_FUNCTION(FcBool, FcCharSetAddChar, (FcCharSet * fcs, FcChar32 ucs4), (fcs, ucs4))
ARDIX_FONTCONFIG_FUNCTION(FcBool, FcCharSetHasChar, (const FcCharSet *fcs, FcChar32 ucs4),
                          (fcs, ucs4))
ARDIX_FONTCONFIG_FUNCTION(void, FcCharSetDestroy, (FcCharSet * fcs), (fcs))
ARDIX_FONTCONFIG_FUNCTION(FcConfig *, FcConfigCreate, (void), ())
ARDIX_FONTCONFIG_FUNCTION(FcConfig *, FcConfigReference, (FcConfig * config), (config))
ARDIX_FONTCONFIG_FUNCTION(void, FcConfigDestroy, (FcConfig * config), (config))
ARDIX_FONTCONFIG_FUNCTION(FcBool, FcConfigSetCurrent, (FcConfig * config), (config))
ARDIX_FONTCONFIG_FUNCTION(FcBool, FcConfigSubstitute,
                          (FcConfig * config, FcPattern *p, FcMatchKind kind), (config, p, kind))
ARDIX_FONTCONFIG_FUNCTION(FcFontSet *, FcConfigGetFonts, (FcConfig * config, FcSetName set),
                          (config, set))
ARDIX_FONTCONFIG_FUNCTION(FcStrList *, FcConfigGetConfigFiles, (FcConfig * config), (config))
ARDIX_FONTCONFIG_FUNCTION(FcStrList *, FcConfigGetConfigDirs, (FcConfig * config), (config))
ARDIX_FONTCONFIG_FUNCTION(FcStrList *, FcConfigGetFontDirs, (FcConfig * config), (config))
ARDIX_FONTCONFIG_FUNCTION(FcChar8 *, FcStrListNext, (FcStrList * list), (list))
ARDIX_FONTCONFIG_FUNCTION(void, FcStrListDone, (FcStrList * list), (list))
ARDIX_FONTCONFIG_FUNCTION(FcBool, FcInitBringUptoDate, (void), ())
ARDIX_FONTCONFIG_FUNCTION(int, FcGetVersion, (void), ())
ARDIX_FONTCONFIG_FUNCTION(unsigned int, FcFreeTypeQueryAll,
                          (const FcChar8 *file, unsigned int id, FcBlanks *blanks, int *count,
                           FcFontSet *set),
                          (file, id, blanks, count, set))

#undef ARDIX_FONTCONFIG_FUNCTION

// The one function with a variable argument list, built on its va_list form.
extern "C" __attribute__((visibility("hidden"))) FcObjectSet *FcObjectSetBuild(const char *first,
                                                                               ...) {
  // C has no way to hand a "..." list on to another function as it stands, so the arguments travel
  // as a va_list. The hidden visibility keeps this definition inside the binary it is linked into:
  // other shared libraries that call FcObjectSetBuild still reach fontconfig's own.
  va_list arguments;
  va_start(arguments, first);
  // The names are read until a null pointer, so callers must end the list with one, as in
  // FcObjectSetBuild(FC_FAMILY, FC_FILE, nullptr). Without it the reading runs on past the
  // arguments given.
  FcObjectSet *set = FcObjectSetVaBuild(first, arguments);
  // The call above has consumed the list, whose only permitted use now is va_end, and that has to
  // happen in this same function before it returns. The set is therefore held in a variable; the
  // caller owns it and releases it with FcObjectSetDestroy.
  va_end(arguments);
  return set;
}

namespace ardix::platform {

// Finds the file by taking the address of one function inside the library and asking the dynamic
// loader which object contains that address. The answer thus names the library really in use, not
// one guessed from a search path. An empty result means that the function could not be bound or
// that no absolute path is known for it.
std::optional<std::string> FontconfigLibraryFile() {
  Dl_info found{};
  void *function = nullptr;
  // The address has to come from bind: writing &FcGetVersion here would name the forwarding
  // function defined above, and dladdr would then report the binary holding this code instead of
  // fontconfig. FcGetVersion is only looked up, not called.
  if (!fontconfigLibrary().bind(function, "FcGetVersion")) return std::nullopt;
  // dladdr returns 0 on failure, unlike the many C calls for which 0 is success. The order of the
  // tests matters, since the name may be read only once it is known to be non-null. A path such as
  // /usr/lib/libfontconfig.so.1 passes; a bare libfontconfig.so.1 or an empty name does not, as it
  // would not locate the file by itself.
  if (::dladdr(function, &found) == 0 || found.dli_fname == nullptr || found.dli_fname[0] != '/')
    return std::nullopt;
  // The characters belong to the dynamic loader, so the caller gets a copy that does not depend on
  // the library staying loaded.
  return std::string(found.dli_fname);
}

}  // namespace ardix::platform
