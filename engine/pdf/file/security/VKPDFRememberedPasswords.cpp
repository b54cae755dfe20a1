#include "engine/pdf/file/security/VKPDFRememberedPasswords.h"

#include <cstring>
#include <mutex>

#include <mbedtls/platform_util.h>

#include "engine/pdf/file/security/VKPDFEncryption.h"

namespace {

std::mutex gPasswordsMutex;
char gRememberedPassword[kVKPDFPasswordSize] = {};
char gRememberedOwnerPassword[kVKPDFPasswordSize] = {};

void copyWhenSet(char *destination, const char *source) {
  if (source[0] == 0) return;
  memcpy(destination, source, kVKPDFPasswordSize);
  destination[kVKPDFPasswordSize - 1] = 0;
}

}  // namespace

void VKPDFRecallPasswords(VKPDFEncryption *encryption) {
  std::lock_guard<std::mutex> lock(gPasswordsMutex);
  copyWhenSet(encryption->rememberedPassword, gRememberedPassword);
  copyWhenSet(encryption->rememberedOwnerPassword, gRememberedOwnerPassword);
}

void VKPDFRememberPasswords(const VKPDFEncryption *encryption) {
  std::lock_guard<std::mutex> lock(gPasswordsMutex);
  copyWhenSet(gRememberedPassword, encryption->rememberedPassword);
  copyWhenSet(gRememberedOwnerPassword, encryption->rememberedOwnerPassword);
}

void VKPDFForgetPasswords() {
  std::lock_guard<std::mutex> lock(gPasswordsMutex);
  mbedtls_platform_zeroize(gRememberedPassword, sizeof gRememberedPassword);
  mbedtls_platform_zeroize(gRememberedOwnerPassword, sizeof gRememberedOwnerPassword);
}
