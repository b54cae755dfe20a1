// OpenJPEG's functions that the program calls, forwarded to the library
// opened on the first call: only JPEG 2000 pictures need them, and other runs
// no longer load the library at start. A function called anywhere in the
// program gets its line below; the link names any that lacks one.

// The header marks its functions as exported unless the library is linked
// statically; the program's own definitions below are hidden, as a static
// library's are.
#define OPJ_STATIC
#include <openjpeg.h>
#undef OPJ_STATIC

#include "platform/ForwardedFunction.h"

ARDIX_FORWARDING_LIBRARY(openJPEGLibrary, ARDIX_OPENJPEG_LIBRARY)

#define ARDIX_OPENJPEG_FUNCTION(Result, name, parameters, arguments) \
  ARDIX_FORWARDED_FUNCTION(openJPEGLibrary(), Result, name, parameters, arguments)

ARDIX_OPENJPEG_FUNCTION(opj_codec_t *, opj_create_decompress, (OPJ_CODEC_FORMAT format), (format))
ARDIX_OPENJPEG_FUNCTION(OPJ_BOOL, opj_decode,
                        (opj_codec_t * p_decompressor, opj_stream_t *p_stream,
                         opj_image_t *p_image),
                        (p_decompressor, p_stream, p_image))
ARDIX_OPENJPEG_FUNCTION(void, opj_destroy_codec, (opj_codec_t * p_codec), (p_codec))
ARDIX_OPENJPEG_FUNCTION(OPJ_BOOL, opj_end_decompress,
                        (opj_codec_t * p_codec, opj_stream_t *p_stream), (p_codec, p_stream))
ARDIX_OPENJPEG_FUNCTION(void, opj_image_destroy, (opj_image_t * image), (image))
ARDIX_OPENJPEG_FUNCTION(OPJ_BOOL, opj_read_header,
                        (opj_stream_t * p_stream, opj_codec_t *p_codec, opj_image_t **p_image),
                        (p_stream, p_codec, p_image))
ARDIX_OPENJPEG_FUNCTION(void, opj_set_default_decoder_parameters, (opj_dparameters_t * parameters),
                        (parameters))
ARDIX_OPENJPEG_FUNCTION(OPJ_BOOL, opj_set_error_handler,
                        (opj_codec_t * p_codec, opj_msg_callback p_callback, void *p_user_data),
                        (p_codec, p_callback, p_user_data))
ARDIX_OPENJPEG_FUNCTION(OPJ_BOOL, opj_set_info_handler,
                        (opj_codec_t * p_codec, opj_msg_callback p_callback, void *p_user_data),
                        (p_codec, p_callback, p_user_data))
ARDIX_OPENJPEG_FUNCTION(OPJ_BOOL, opj_set_warning_handler,
                        (opj_codec_t * p_codec, opj_msg_callback p_callback, void *p_user_data),
                        (p_codec, p_callback, p_user_data))
ARDIX_OPENJPEG_FUNCTION(OPJ_BOOL, opj_setup_decoder,
                        (opj_codec_t * p_codec, opj_dparameters_t *parameters),
                        (p_codec, parameters))
ARDIX_OPENJPEG_FUNCTION(opj_stream_t *, opj_stream_create,
                        (OPJ_SIZE_T p_buffer_size, OPJ_BOOL p_is_input),
                        (p_buffer_size, p_is_input))
ARDIX_OPENJPEG_FUNCTION(void, opj_stream_destroy, (opj_stream_t * p_stream), (p_stream))
ARDIX_OPENJPEG_FUNCTION(void, opj_stream_set_read_function,
                        (opj_stream_t * p_stream, opj_stream_read_fn p_function),
                        (p_stream, p_function))
ARDIX_OPENJPEG_FUNCTION(void, opj_stream_set_seek_function,
                        (opj_stream_t * p_stream, opj_stream_seek_fn p_function),
                        (p_stream, p_function))
ARDIX_OPENJPEG_FUNCTION(void, opj_stream_set_skip_function,
                        (opj_stream_t * p_stream, opj_stream_skip_fn p_function),
                        (p_stream, p_function))
ARDIX_OPENJPEG_FUNCTION(void, opj_stream_set_user_data,
                        (opj_stream_t * p_stream, void *p_data,
                         opj_stream_free_user_data_fn p_function),
                        (p_stream, p_data, p_function))
ARDIX_OPENJPEG_FUNCTION(void, opj_stream_set_user_data_length,
                        (opj_stream_t * p_stream, OPJ_UINT64 data_length), (p_stream, data_length))

#undef ARDIX_OPENJPEG_FUNCTION
