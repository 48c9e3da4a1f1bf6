#pragma once

// Shared by the crypto, zip and system-utility test programs: a real temporary folder per
// test, a registry and a private temporary folder for the whole program, and small helpers
// to run the reference tools (openssl, zip, unzip) on files the tests made.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Utilities/Buffer.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/MyString.h"

namespace testsupport {

// A new empty folder under the system's temporary folder, removed with all its content.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kyl-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    // The program's form of a file in this folder (plain ASCII names only).
    MyFileSystemAccess::FileName_t File(const std::string& name) const {
        return MyFileSystemAccess::FileName_t{MyString("%s", name.c_str()), MyString("%s", m_path.c_str())};
    }

private:
    std::string m_path;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Buffer ToBuffer(const std::string& bytes) {
    Buffer buffer(static_cast<uint32_t>(bytes.size() + 1));
    if (!bytes.empty())
        buffer.PushPod(static_cast<uint32_t>(bytes.size()), bytes.data());
    return buffer;
}

inline std::string ToBytes(const Buffer& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.GetDataPtr()), buffer.GetSize());
}

// A path in single quotes for the shell commands of the tests (paths they made themselves).
inline std::string Quoted(const std::string& path) {
    std::string quoted = "'";
    for (char c : path)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a reference tool through the shell; its exit status, and its standard output
// (standard error joined) in `output` when given.
inline int RunTool(const std::string& command, std::string* output = nullptr) {
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    std::string text;
    char chunk[4096];
    size_t count;
    while ((count = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        text.append(chunk, count);
    const int status = ::pclose(pipe);
    if (output != nullptr)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The singleton registry the file-system layer needs, and a private temporary folder of
// this program's own, so that the layer's start-up cleanup touches nothing else.
class RegistryEnvironment : public testing::Environment {
public:
    void SetUp() override {
        m_runtime = std::make_unique<TemporaryFolder>();
        ::setenv("XDG_RUNTIME_DIR", m_runtime->Path().c_str(), 1);
        m_registry = std::make_unique<MyStaticInitialisator>();
    }
    void TearDown() override {
        m_registry.reset();
        m_runtime.reset();
    }

private:
    std::unique_ptr<TemporaryFolder> m_runtime;
    std::unique_ptr<MyStaticInitialisator> m_registry;
};

}  // namespace testsupport

// Registers the environment once per test program; include in exactly one source.
#define KYL_TEST_REGISTRY_ENVIRONMENT()                                                            \
    static testing::Environment* const kylRegistryEnvironment =                                    \
        testing::AddGlobalTestEnvironment(new testsupport::RegistryEnvironment)
