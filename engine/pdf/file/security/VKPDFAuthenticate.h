#pragma once

// Unlocking an encrypted document when it is opened: the empty password,
// then the remembered one, then the passwords the user gives.

#include <cstdint>

struct VKPDFEncryption;

// The texts of the password question.
constexpr const char *kVKPDFPasswordPromptText = "Please provide the Password to continue";
constexpr const char *kVKPDFPasswordProtectedMessage = "The PDF is Password Protected!";
constexpr const char *kVKPDFInvalidPasswordMessage = "Invalid Password!";

// The message of the question after attempt failed tries.
const char *VKPDFPasswordPromptMessage(int32_t attempt);
// 1 when a file key was derived, 0 when the user cancelled (or no password
// provider is set). A password that opens the file as user password is
// remembered for later documents.
int32_t VKPDFAuthenticate(VKPDFEncryption *encryption);
// Empties buffer (kVKPDFPasswordSize bytes) and asks the record's password
// provider: 1 for "Continue" (buffer then holds the password), 0 for
// "Cancel" or without a provider.
int32_t VKPDFAskPassword(VKPDFEncryption *encryption, char *buffer, int32_t attempt);
