// giflib's functions that the program calls, forwarded to the library opened
// on the first call: only GIF images read or written need it, and other runs
// no longer load it at start. A function called anywhere in the program gets
// its line below; the link names any that lacks one.

#include <cstddef>

#include <gif_lib.h>

#include "platform/ForwardedFunction.h"

// Each wrapper below reaches giflib through the one object this accessor keeps as a function-local
// static, so a GifFileType made by DGifOpen is handed on to functions of the same opened library.
// The object is built on the first call of the accessor, and C++ lets only one thread build it
// while others wait. For example, a first DGifOpen builds it and looks up "DGifOpen"; a first
// DGifCloseFile then finds it built and looks up only its own name; a second DGifOpen uses its
// stored address and does not come here at all. This line must stay above the wrappers, whose
// bodies name gifLibrary().
ARDIX_FORWARDING_LIBRARY(gifLibrary, ARDIX_GIF_LIBRARY)

#define ARDIX_GIF_FUNCTION(Result, name, parameters, arguments) \
  ARDIX_FORWARDED_FUNCTION(gifLibrary(), Result, name, parameters, arguments)

ARDIX_GIF_FUNCTION(GifFileType *, DGifOpen, (void *userPtr, InputFunc readFunc, int *Error),
                   (userPtr, readFunc, Error))
ARDIX_GIF_FUNCTION(int, DGifCloseFile, (GifFileType * GifFile, int *ErrorCode),
                   (GifFile, ErrorCode))
ARDIX_GIF_FUNCTION(int, DGifGetRecordType, (GifFileType * GifFile, GifRecordType *GifType),
                   (GifFile, GifType))
ARDIX_GIF_FUNCTION(int, DGifGetImageDesc, (GifFileType * GifFile), (GifFile))
ARDIX_GIF_FUNCTION(int, DGifGetLine, (GifFileType * GifFile, GifPixelType *GifLine, int GifLineLen),
                   (GifFile, GifLine, GifLineLen))
ARDIX_GIF_FUNCTION(int, DGifGetExtension,
                   (GifFileType * GifFile, int *GifExtCode, GifByteType **GifExtension),
                   (GifFile, GifExtCode, GifExtension))
ARDIX_GIF_FUNCTION(int, DGifGetExtensionNext, (GifFileType * GifFile, GifByteType **GifExtension),
                   (GifFile, GifExtension))
ARDIX_GIF_FUNCTION(int, DGifExtensionToGCB,
                   (const size_t GifExtensionLength, const GifByteType *GifExtension,
                    GraphicsControlBlock *GCB),
                   (GifExtensionLength, GifExtension, GCB))
ARDIX_GIF_FUNCTION(GifFileType *, EGifOpen, (void *userPtr, OutputFunc writeFunc, int *Error),
                   (userPtr, writeFunc, Error))
ARDIX_GIF_FUNCTION(int, EGifCloseFile, (GifFileType * GifFile, int *ErrorCode),
                   (GifFile, ErrorCode))
ARDIX_GIF_FUNCTION(int, EGifPutScreenDesc,
                   (GifFileType * GifFile, const int GifWidth, const int GifHeight,
                    const int GifColorRes, const int GifBackGround,
                    const ColorMapObject *GifColorMap),
                   (GifFile, GifWidth, GifHeight, GifColorRes, GifBackGround, GifColorMap))
ARDIX_GIF_FUNCTION(int, EGifPutImageDesc,
                   (GifFileType * GifFile, const int GifLeft, const int GifTop, const int GifWidth,
                    const int GifHeight, const bool GifInterlace,
                    const ColorMapObject *GifColorMap),
                   (GifFile, GifLeft, GifTop, GifWidth, GifHeight, GifInterlace, GifColorMap))
ARDIX_GIF_FUNCTION(int, EGifPutLine, (GifFileType * GifFile, GifPixelType *GifLine, int GifLineLen),
                   (GifFile, GifLine, GifLineLen))
ARDIX_GIF_FUNCTION(int, EGifPutExtension,
                   (GifFileType * GifFile, const int GifExtCode, const int GifExtLen,
                    const void *GifExtension),
                   (GifFile, GifExtCode, GifExtLen, GifExtension))
ARDIX_GIF_FUNCTION(size_t, EGifGCBToExtension,
                   (const GraphicsControlBlock *GCB, GifByteType *GifExtension),
                   (GCB, GifExtension))
ARDIX_GIF_FUNCTION(ColorMapObject *, GifMakeMapObject,
                   (int ColorCount, const GifColorType *ColorMap), (ColorCount, ColorMap))
ARDIX_GIF_FUNCTION(void, GifFreeMapObject, (ColorMapObject * Object), (Object))

#undef ARDIX_GIF_FUNCTION
