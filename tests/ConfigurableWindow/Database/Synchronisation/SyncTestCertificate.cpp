#include "tests/ConfigurableWindow/Database/Synchronisation/SyncTestCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <stdexcept>

namespace SyncTest {

namespace {

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + what);
}

}  // namespace

TestCertificate::TestCertificate(const std::string& commonName, const std::vector<std::string>& dnsNames,
                                 const std::vector<std::string>& ipAddresses)
{
    m_key = EVP_EC_gen("P-256");
    Check(m_key != nullptr, "key");
    m_certificate = X509_new();
    Check(m_certificate != nullptr, "certificate");
    X509_set_version(m_certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(m_certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(m_certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(m_certificate), 86400);
    X509_set_pubkey(m_certificate, m_key);
    X509_NAME* name = X509_get_subject_name(m_certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    X509_set_issuer_name(m_certificate, name);

    std::string alternativeNames;
    for (const std::string& dns : dnsNames)
        alternativeNames += (alternativeNames.empty() ? "DNS:" : ",DNS:") + dns;
    for (const std::string& ip : ipAddresses)
        alternativeNames += (alternativeNames.empty() ? "IP:" : ",IP:") + ip;
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, m_certificate, m_certificate, nullptr, nullptr, 0);
    const std::pair<int, std::string> extensions[] = {
        {NID_basic_constraints, "critical,CA:TRUE"},
        {NID_subject_alt_name, alternativeNames},
    };
    for (const auto& [nid, value] : extensions) {
        if (value.empty())
            continue;
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
        Check(extension != nullptr, "extension");
        X509_add_ext(m_certificate, extension, -1);
        X509_EXTENSION_free(extension);
    }
    Check(X509_sign(m_certificate, m_key, EVP_sha256()) > 0, "signature");
}

TestCertificate::~TestCertificate()
{
    X509_free(m_certificate);
    EVP_PKEY_free(m_key);
}

std::string TestCertificate::Pem() const
{
    BIO* memory = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(memory, m_certificate);
    char* data = nullptr;
    const long size = BIO_get_mem_data(memory, &data);
    std::string pem(data, static_cast<size_t>(size));
    BIO_free(memory);
    return pem;
}

void WriteTrustFile(const std::string& path, std::initializer_list<const TestCertificate*> certificates)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    for (const TestCertificate* certificate : certificates)
        file << certificate->Pem();
    Check(static_cast<bool>(file), "trust file");
}

}  // namespace SyncTest
