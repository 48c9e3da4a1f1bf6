#pragma once

#include <initializer_list>
#include <string>
#include <vector>

struct evp_pkey_st;
struct x509_st;

namespace SyncTest {

// A fresh key (EC P-256) and a self-signed certificate for it, made when the test runs.
// `dnsNames` and `ipAddresses` become the certificate's subject alternative names.
// Raises std::runtime_error when OpenSSL refuses. Non-copyable.
class TestCertificate {
public:
    TestCertificate(const std::string& commonName, const std::vector<std::string>& dnsNames,
                    const std::vector<std::string>& ipAddresses);
    ~TestCertificate();
    TestCertificate(const TestCertificate&) = delete;
    TestCertificate& operator=(const TestCertificate&) = delete;

    x509_st* Certificate() const { return m_certificate; }
    evp_pkey_st* Key() const { return m_key; }
    // The certificate in PEM form.
    std::string Pem() const;

private:
    evp_pkey_st* m_key = nullptr;
    x509_st* m_certificate = nullptr;
};

// Writes the certificates, in PEM form, as the trust file `path`.
void WriteTrustFile(const std::string& path, std::initializer_list<const TestCertificate*> certificates);

}  // namespace SyncTest
