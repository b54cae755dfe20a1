// mbed TLS's cryptography functions that the program calls, forwarded to the
// library opened on the first call: only encrypted PDFs need them, and other
// runs no longer load the library at start. A function called anywhere in the
// program gets its line below; the link names any that lacks one.

#include <mbedtls/aes.h>
#include <mbedtls/arc4.h>
#include <mbedtls/md5.h>
#include <mbedtls/platform_util.h>
#include <mbedtls/sha256.h>
#include <mbedtls/sha512.h>
#include <string.h>

#include "platform/ForwardedFunction.h"

ARDIX_FORWARDING_LIBRARY(cryptoLibrary, ARDIX_MBEDCRYPTO_LIBRARY)

#define ARDIX_CRYPTO_FUNCTION(Result, name, parameters, arguments) \
  ARDIX_FORWARDED_FUNCTION(cryptoLibrary(), Result, name, parameters, arguments)

ARDIX_CRYPTO_FUNCTION(int, mbedtls_aes_crypt_cbc,
                      (mbedtls_aes_context * ctx, int mode, size_t length, unsigned char *iv,
                       const unsigned char *input, unsigned char *output),
                      (ctx, mode, length, iv, input, output))
ARDIX_CRYPTO_FUNCTION(int, mbedtls_aes_crypt_ecb,
                      (mbedtls_aes_context * ctx, int mode, const unsigned char *input,
                       unsigned char *output),
                      (ctx, mode, input, output))
ARDIX_CRYPTO_FUNCTION(void, mbedtls_aes_free, (mbedtls_aes_context * ctx), (ctx))
ARDIX_CRYPTO_FUNCTION(void, mbedtls_aes_init, (mbedtls_aes_context * ctx), (ctx))
ARDIX_CRYPTO_FUNCTION(int, mbedtls_aes_setkey_dec,
                      (mbedtls_aes_context * ctx, const unsigned char *key, unsigned int keybits),
                      (ctx, key, keybits))
ARDIX_CRYPTO_FUNCTION(int, mbedtls_aes_setkey_enc,
                      (mbedtls_aes_context * ctx, const unsigned char *key, unsigned int keybits),
                      (ctx, key, keybits))
ARDIX_CRYPTO_FUNCTION(int, mbedtls_arc4_crypt,
                      (mbedtls_arc4_context * ctx, size_t length, const unsigned char *input,
                       unsigned char *output),
                      (ctx, length, input, output))
ARDIX_CRYPTO_FUNCTION(void, mbedtls_arc4_free, (mbedtls_arc4_context * ctx), (ctx))
ARDIX_CRYPTO_FUNCTION(void, mbedtls_arc4_init, (mbedtls_arc4_context * ctx), (ctx))
ARDIX_CRYPTO_FUNCTION(void, mbedtls_arc4_setup,
                      (mbedtls_arc4_context * ctx, const unsigned char *key, unsigned int keylen),
                      (ctx, key, keylen))
ARDIX_CRYPTO_FUNCTION(int, mbedtls_md5_finish_ret,
                      (mbedtls_md5_context * ctx, unsigned char *output), (ctx, output))
ARDIX_CRYPTO_FUNCTION(void, mbedtls_md5_free, (mbedtls_md5_context * ctx), (ctx))
ARDIX_CRYPTO_FUNCTION(void, mbedtls_md5_init, (mbedtls_md5_context * ctx), (ctx))
ARDIX_CRYPTO_FUNCTION(int, mbedtls_md5_starts_ret, (mbedtls_md5_context * ctx), (ctx))
ARDIX_CRYPTO_FUNCTION(int, mbedtls_md5_update_ret,
                      (mbedtls_md5_context * ctx, const unsigned char *input, size_t ilen),
                      (ctx, input, ilen))
// Clearing secrets needs nothing of the library, and every PDF's reader
// clears its (unused) keys when it closes: done here, a file that is not
// encrypted never loads the library. explicit_bzero is, like the library's
// own, a clearing the compiler may not leave out.
extern "C" __attribute__((visibility("hidden"))) void mbedtls_platform_zeroize(void *buf,
                                                                               size_t len) {
  if (len > 0) explicit_bzero(buf, len);
}
ARDIX_CRYPTO_FUNCTION(int, mbedtls_sha256_finish_ret,
                      (mbedtls_sha256_context * ctx, unsigned char *output), (ctx, output))
ARDIX_CRYPTO_FUNCTION(void, mbedtls_sha256_free, (mbedtls_sha256_context * ctx), (ctx))
ARDIX_CRYPTO_FUNCTION(void, mbedtls_sha256_init, (mbedtls_sha256_context * ctx), (ctx))
ARDIX_CRYPTO_FUNCTION(int, mbedtls_sha256_ret,
                      (const unsigned char *input, size_t ilen, unsigned char *output, int is224),
                      (input, ilen, output, is224))
ARDIX_CRYPTO_FUNCTION(int, mbedtls_sha256_starts_ret, (mbedtls_sha256_context * ctx, int is224),
                      (ctx, is224))
ARDIX_CRYPTO_FUNCTION(int, mbedtls_sha256_update_ret,
                      (mbedtls_sha256_context * ctx, const unsigned char *input, size_t ilen),
                      (ctx, input, ilen))
ARDIX_CRYPTO_FUNCTION(int, mbedtls_sha512_finish_ret,
                      (mbedtls_sha512_context * ctx, unsigned char *output), (ctx, output))
ARDIX_CRYPTO_FUNCTION(void, mbedtls_sha512_free, (mbedtls_sha512_context * ctx), (ctx))
ARDIX_CRYPTO_FUNCTION(void, mbedtls_sha512_init, (mbedtls_sha512_context * ctx), (ctx))
ARDIX_CRYPTO_FUNCTION(int, mbedtls_sha512_starts_ret, (mbedtls_sha512_context * ctx, int is384),
                      (ctx, is384))
ARDIX_CRYPTO_FUNCTION(int, mbedtls_sha512_update_ret,
                      (mbedtls_sha512_context * ctx, const unsigned char *input, size_t ilen),
                      (ctx, input, ilen))

#undef ARDIX_CRYPTO_FUNCTION
