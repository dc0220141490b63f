// Options of an extraction run; the password is wiped when they go away.
#include "extract/extract_options.h"

#include "crypt/secure_wipe.h"

ExtractOptions::~ExtractOptions() { SecureWipe(password, sizeof password); }
