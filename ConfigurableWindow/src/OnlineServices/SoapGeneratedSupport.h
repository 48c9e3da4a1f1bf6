#pragma once

// What the generated bindings call beyond the gSOAP runtime (the build inserts these calls,
// see FinishBinding.cmake). Kept apart from SoapSettings.h so the generated code needs
// nothing more.
struct soap;

namespace KylSoap {

// The value of the setting named by `key` ("CLIENT_HOST", "PUBLIC_HOST", "ADMIN_HOST",
// "COMMON_NAMESPACE", "LOCAL_ACTION_BASE") followed by `suffix`: a default endpoint or a
// default SOAPAction of a stub. The text stays valid for the life of the process.
// Thread-safe.
const char* GetDefaultText(const char* key, const char* suffix);

// Writes `text` as element content: the runtime's escaping ("&amp;", "&lt;", "&gt;",
// "&#xD;", ISO-8859-1 bytes as UTF-8), and a line feed as "&#xA;". Returns the context's
// error code.
int PutText(struct soap* soap, const char* text);

}  // namespace KylSoap
