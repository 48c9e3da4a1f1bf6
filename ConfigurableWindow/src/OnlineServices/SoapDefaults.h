#pragma once

// What the generated call stubs use of the settings: the text of a default endpoint or of a
// default SOAPAction. Kept apart from SoapSettings.h so the generated code needs nothing more.
namespace KylSoap {

// The value of the setting named by `key` ("CLIENT_HOST", "PUBLIC_HOST", "ADMIN_HOST",
// "COMMON_NAMESPACE", "LOCAL_ACTION_BASE") followed by `suffix`. The text stays valid for the
// life of the process. Thread-safe.
const char* GetDefaultText(const char* key, const char* suffix);

}  // namespace KylSoap
