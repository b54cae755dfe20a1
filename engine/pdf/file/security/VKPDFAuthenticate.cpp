/*
 * Tries passwords against an encrypted document until one yields a file key or no further answer
 * comes. The empty password goes first and opens the file without a question; after it comes the
 * remembered user password or, without one, the provider's first answer. Each candidate takes the
 * user test and then, if still needed, the owner test. Those tests store the file key in the
 * encryption record and rely on a key length settled beforehand.
 */
#include "engine/pdf/file/security/VKPDFAuthenticate.h"

#include <cstring>

#include <mbedtls/platform_util.h>

#include "engine/pdf/file/security/VKPDFEncryption.h"
#include "engine/pdf/file/security/VKPDFPasswordCheck.h"

namespace {

// Copies at most the buffer's length minus two bytes and clears the rest, so
// that nothing of a longer earlier password stays behind.
void copyPassword(char *destination, const char *source) {
  // Of the 1026 bytes at most 1024 are copied, and indexes 0 to 1024 are cleared first, so a zero
  // byte always follows the text.
  const size_t length = strnlen(source, kVKPDFPasswordSize - 2);
  memset(destination, 0, kVKPDFPasswordSize - 1);
  memcpy(destination, source, length);
}

}  // namespace

const char *VKPDFPasswordPromptMessage(int32_t attempt) {
  return attempt == 0 ? kVKPDFPasswordProtectedMessage : kVKPDFInvalidPasswordMessage;
}

int32_t VKPDFAskPassword(VKPDFEncryption *encryption, char *buffer, int32_t attempt) {
  mbedtls_platform_zeroize(buffer, kVKPDFPasswordSize);
  if (!encryption->passwordProvider) return 0;
  if (!encryption->passwordProvider(attempt, buffer, kVKPDFPasswordSize - 2)) {
    mbedtls_platform_zeroize(buffer, kVKPDFPasswordSize);
    return 0;
  }
  // Ends the text at index 1024 even if the provider filled its whole capacity of 1024 bytes.
  buffer[kVKPDFPasswordSize - 2] = 0;
  return 1;
}

int32_t VKPDFAuthenticate(VKPDFEncryption *encryption) {
  if (VKPDFCheckUserPassword(encryption, "") != 0) return 1;
  encryption->passwordRequired = 1;

  char candidate[kVKPDFPasswordSize];
  bool remembered = encryption->rememberedPassword[0] != 0;
  int32_t attempt = 0;
  if (remembered) {
    copyPassword(candidate, encryption->rememberedPassword);
  } else if (VKPDFAskPassword(encryption, candidate, attempt) == 0) {
    return 0;
  }
  int32_t result = 0;
  while (true) {
    const int32_t userResult = VKPDFCheckUserPassword(encryption, candidate);
    if ((userResult & kVKPDFUserPassword) != 0) {
      copyPassword(encryption->rememberedPassword, candidate);
      result = 1;
      break;
    }
    // Plain owner matches appear here from revision 6 on, where one call tests both roles.
    if (userResult == kVKPDFOwnerPassword) {
      copyPassword(encryption->rememberedOwnerPassword, candidate);
      result = 1;
      break;
    }
    // Up to revision 5 the user test says nothing about the owner role, so the candidate needs
    // this second test.
    if (VKPDFCheckOwnerPassword(encryption, candidate) == kVKPDFOwnerPassword) {
      result = 1;
      break;
    }
    // A remembered password that does not fit is not the user's failed try.
    if (!remembered) ++attempt;
    // From now on candidates come from the user. After a wrong remembered password the first
    // question still carries attempt 0; the next failure makes it 1.
    remembered = false;
    if (VKPDFAskPassword(encryption, candidate, attempt) == 0) break;
  }
  mbedtls_platform_zeroize(candidate, sizeof candidate);
  return result;
}
