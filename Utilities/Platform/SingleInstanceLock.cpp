#include "Utilities/Platform/SingleInstanceLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "Utilities/Platform/PrivateTemporaryFolder.h"

namespace Platform {

SingleInstanceLock::SingleInstanceLock(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        m_error = "Invalid instance name";
        return;
    }
    std::string folder;
    if (!GetPrivateTemporaryFolder("Tulvo-", folder, m_error))
        return;
    const std::string path = folder + "/" + name + ".lock";
    const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        m_error = "Unable to open " + path + " : " + std::strerror(errno);
        return;
    }
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(descriptor);
        if (error == EWOULDBLOCK)
            m_heldElsewhere = true;
        else
            m_error = "Unable to lock " + path + " : " + std::strerror(error);
        return;
    }
    m_descriptor = descriptor;
}

SingleInstanceLock::~SingleInstanceLock()
{
    Release();
}

void SingleInstanceLock::Release()
{
    if (m_descriptor < 0)
        return;
    close(m_descriptor);
    m_descriptor = -1;
}

}  // namespace Platform
