#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <stdlib.h>

#include "tests/Utilities/TestFolders.h"

namespace SoapTest {

// Certificates made with the openssl command line in a private temporary folder: a CA
// ("ca.pem"), an unrelated CA ("other.pem"), and server certificates with their keys, signed
// by the CA unless asked otherwise: "server" for localhost and 127.0.0.1, "wronghost" for another host
// name, "expired" (for localhost, ended in 2020), "unknown" (for localhost, signed by the
// unrelated CA). Non-copyable.
class TestCertificates {
public:
    TestCertificates()
    {
        m_folder = testfolders::Make("soap-certificates").string();
        if (m_folder.empty())
            throw std::runtime_error("no temporary folder");
        const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes";
        Run("openssl req -x509 " + key + " -keyout ca.key -out ca.pem -days 2 -subj /CN=SoapTestCA");
        Run("openssl req -x509 " + key + " -keyout other.key -out other.pem -days 2 -subj /CN=OtherCA");
        Run("printf 'subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\\n' > localhost.ext");
        Run("printf 'subjectAltName=DNS:elsewhere.test\\n' > elsewhere.ext");
        Run("openssl req " + key + " -keyout server.key -out server.csr -subj /CN=localhost");
        Run("openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile localhost.ext -out server.pem");
        Run("openssl req " + key + " -keyout wronghost.key -out wronghost.csr -subj /CN=elsewhere.test");
        Run("openssl x509 -req -in wronghost.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile elsewhere.ext -out wronghost.pem");
        Run("cp server.key unknown.key && openssl x509 -req -in server.csr -CA other.pem -CAkey other.key -CAcreateserial -days 2 -extfile localhost.ext -out unknown.pem");
        Run("cp server.key expired.key && touch index.txt && echo 01 > serial && printf '"
            "[ca]\\ndefault_ca=test\\n[test]\\ndatabase=index.txt\\nnew_certs_dir=.\\nserial=serial\\n"
            "default_md=sha256\\npolicy=any\\nunique_subject=no\\n[any]\\ncommonName=supplied\\n' > ca.cnf && "
            "openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -in server.csr -out expired.pem "
            "-startdate 20200101000000Z -enddate 20200102000000Z -extfile localhost.ext");
    }
    ~TestCertificates() { std::filesystem::remove_all(m_folder); }
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    std::string File(const std::string& name) const { return m_folder + "/" + name; }

private:
    void Run(const std::string& command) const
    {
        if (std::system(("cd '" + m_folder + "' && " + command + " > /dev/null 2>&1").c_str()) != 0)
            throw std::runtime_error("failed: " + command);
    }
    std::string m_folder;
};

}  // namespace SoapTest
