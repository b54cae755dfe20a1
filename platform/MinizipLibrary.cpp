// minizip's functions that the program calls, forwarded to the library opened
// on the first call: only IDML packages read back need it, and other runs no
// longer load it at start. A function called anywhere in the program gets its
// line below; the link names any that lacks one.

#include <minizip/unzip.h>

#include "platform/ForwardedFunction.h"

ARDIX_FORWARDING_LIBRARY(minizipLibrary, ARDIX_MINIZIP_LIBRARY)

#define ARDIX_MINIZIP_FUNCTION(Result, name, parameters, arguments) \
  ARDIX_FORWARDED_FUNCTION(minizipLibrary(), Result, name, parameters, arguments)

ARDIX_MINIZIP_FUNCTION(unzFile, unzOpen64, (const void *path), (path))
ARDIX_MINIZIP_FUNCTION(unzFile, unzOpen2_64,
                       (const void *path, zlib_filefunc64_def *pzlib_filefunc_def),
                       (path, pzlib_filefunc_def))
ARDIX_MINIZIP_FUNCTION(int, unzClose, (unzFile file), (file))
ARDIX_MINIZIP_FUNCTION(int, unzGetGlobalInfo64, (unzFile file, unz_global_info64 *pglobal_info),
                       (file, pglobal_info))
ARDIX_MINIZIP_FUNCTION(int, unzGoToFirstFile, (unzFile file), (file))
ARDIX_MINIZIP_FUNCTION(int, unzGoToNextFile, (unzFile file), (file))
ARDIX_MINIZIP_FUNCTION(int, unzGetFilePos64, (unzFile file, unz64_file_pos *file_pos),
                       (file, file_pos))
ARDIX_MINIZIP_FUNCTION(int, unzGoToFilePos64, (unzFile file, const unz64_file_pos *file_pos),
                       (file, file_pos))
ARDIX_MINIZIP_FUNCTION(int, unzGetCurrentFileInfo64,
                       (unzFile file, unz_file_info64 *pfile_info, char *szFileName,
                        uLong fileNameBufferSize, void *extraField, uLong extraFieldBufferSize,
                        char *szComment, uLong commentBufferSize),
                       (file, pfile_info, szFileName, fileNameBufferSize, extraField,
                        extraFieldBufferSize, szComment, commentBufferSize))
ARDIX_MINIZIP_FUNCTION(int, unzOpenCurrentFile, (unzFile file), (file))
ARDIX_MINIZIP_FUNCTION(int, unzReadCurrentFile, (unzFile file, voidp buf, unsigned len),
                       (file, buf, len))
ARDIX_MINIZIP_FUNCTION(int, unzCloseCurrentFile, (unzFile file), (file))

#undef ARDIX_MINIZIP_FUNCTION
