#pragma once

#include <functional>

#include "Utilities/Buffer.h"
#include "Utilities/MyString.h"

class wxWindow;

// RSASSA-PKCS1-v1_5 signatures over SHA-1 (RFC 8017), made and checked by OpenSSL. Keys
// are PEM text in a Buffer, read from memory only: a private key is never written to a
// file. Signatures are the raw bytes, as long as the key's modulus. Nothing raises; every
// failure is the result false.
class Rsa {
public:
    Rsa() = delete;

    // Asked for the pass phrase of a protected private key, with the parent window given to
    // ComputeSignature (may be null). True with the text in `passPhrase` when the user gave
    // one; false when the user cancelled. Called on the thread that signs.
    using PassPhraseSource = std::function<bool(wxWindow* parent, MyString& passPhrase)>;

    // True exactly when `signature` (all of its bytes) is a valid signature of `data`'s bytes
    // under `publicKey`, an RSA key in the PEM block "PUBLIC KEY" (SubjectPublicKeyInfo).
    static bool CheckSignature(const Buffer& publicKey, const Buffer& data, const Buffer& signature);

    // Signs `data`'s bytes with `privateKey`, an RSA private key in any PEM form OpenSSL reads
    // ("RSA PRIVATE KEY", "PRIVATE KEY", "ENCRYPTED PRIVATE KEY"...). On success `signature`
    // becomes exactly the signature bytes and the result is true; otherwise `signature` is
    // unchanged. A protected key asks the installed pass-phrase source; with none, or when it
    // cancels or gives a pass phrase that is wrong or does not fit OpenSSL's area, the key
    // cannot be read. May show a modal dialog: call it on the GUI thread for protected keys.
    static bool ComputeSignature(const Buffer& privateKey, const Buffer& data, Buffer& signature,
                                 wxWindow* parent = nullptr);

    // Installs the source of pass phrases and returns the previous one. None is installed at
    // first; the application installs the password dialog (RsaPassPhraseDialog.h) at start-up.
    static PassPhraseSource SetPassPhraseSource(PassPhraseSource source);

private:
    static void Initialise();
    // OpenSSL's pem_password_cb. `userData` is the parent window. Returns the pass phrase's
    // length after copying it with its zero into `buffer`, or 0 when there is none or it is
    // not shorter than `size`.
    static int SslPasswordCallback(char* buffer, int size, int rwflag, void* userData);
};
