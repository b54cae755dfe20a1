/*
 * Passes on the password prompt texts of the PDF authentication code unchanged.
 */
#include "bridge/facade/DSPasswordQuestion.h"

#include "engine/pdf/file/security/VKPDFAuthenticate.h"

const char *DSPasswordPromptMessage(int32_t attempt) { return VKPDFPasswordPromptMessage(attempt); }

const char *DSPasswordPromptText() { return kVKPDFPasswordPromptText; }
