/*
 * Carries out the program's file and folder operations with POSIX calls and runs registered hooks
 * around them. Names come as a name and folder pair, are joined with a slash and are converted to
 * system form for the call. Saving, copying, deleting and folder creation trigger pre-hooks, do
 * the work, then trigger post-hooks, which are skipped when the work raises. Existence tests go
 * through the listings, so hooks that filter a listing also decide what exists. Hooks and the lock
 * on temporary names live in the Builder, whereas the counter that numbers temporary files is kept
 * here behind its own mutex.
 */
#include "Utilities/MyFileSystemAccess.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/Platform/FolderCleanup.h"
#include "Utilities/Platform/NamedCounter.h"
#include "Utilities/Platform/PrivateTemporaryFolder.h"
#include "Utilities/Platform/SystemPath.h"

const uint32_t MyFileSystemAccess::Builder::id = MyStaticInitialisator::GetUniqueIdentifier();

namespace {

constexpr const char* TEMPORARY_FOLDER_PREFIX = "Tulvo-";
// The name of the counter shared by the program's processes ("%s_temp_dir").
constexpr const char* TEMPORARY_COUNTER_NAME = "Tulvo_temp_dir";
// The most that one read asks for: CopyContent takes a chunk of this size, LoadFile a smaller one
// when the file is small.
constexpr size_t LOAD_CHUNK_SIZE = 1048576;
// Names already taken on disk (by a process that fell back to its own numbers) are
// skipped; this many in a row means something else is wrong.
constexpr int MAXIMUM_TAKEN_NAMES = 100000;

// Opened by the first Builder and held until the process ends (or, when the temporary
// folder changes between registries, replaced by the new folder's).
std::mutex g_counterLock;
// Read and replaced under g_counterLock. Null means that no shared counter could be opened, and
// GetTemporaryFileName then keeps its local number.
std::unique_ptr<Platform::NamedCounter> g_temporaryNameCounter;
// Used when the shared counter is missing or refuses. A number is drawn here on each attempt, even
// if the shared one then replaces it, so gaps are normal.
std::atomic<int32_t> g_localTemporaryNumber{1};
std::atomic<bool> g_skipTemporaryCleanup{false};

std::string Os(const MyString& path)
{
    return Platform::ToSystemPath(path);
}

// A system text (a path or a message naming one) as program text; bytes that do not convert
// are kept as they are, which is good enough for a message.
MyString FromSystem(const std::string& text)
{
    // The fallback passes the text as an argument of "%s" rather than as the format, so a percent
    // sign in a path is not taken for a conversion.
    MyString converted;
    if (!Platform::FromSystemPath(text, converted))
        converted = MyString("%s", text.c_str());
    return converted;
}

bool IsSingleComponent(const MyString& name)
{
    // Keeps a name inside the folder it will be joined to: "a/b", "..", "." and the empty text are
    // refused, while "report.txt" passes.
    return !name.IsEmpty() && !name.Contains('/') && name != "." && name != "..";
}

bool IsSymbolicLink(const MyString& path)
{
    // lstat looks at the entry itself, where stat would follow the link and report its target. A
    // path that does not exist gives false.
    struct stat info;
    return lstat(Os(path).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Copies `from` over `to` and gives `to` the permissions of `from`. False on any failure,
// and when both name the same file (truncating it would lose its content).
bool CopyContent(const std::string& from, const std::string& to)
{
    const int source = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return false;
    struct stat sourceInfo;
    // Opening a folder for reading succeeds, so folders have to be refused here.
    if (fstat(source, &sourceInfo) != 0 || S_ISDIR(sourceInfo.st_mode)) {
        close(source);
        return false;
    }
    // O_TRUNC is left out on purpose: the content may go only after the two files have been
    // compared below. Mode 0600 keeps a new target private until the source's permissions are
    // applied at the end.
    const int target = open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (target < 0) {
        close(source);
        return false;
    }
    struct stat targetInfo;
    // The order matters: ftruncate comes last, so it runs only once the device and inode numbers
    // have shown two different files.
    bool ok = fstat(target, &targetInfo) == 0 &&
              !(targetInfo.st_dev == sourceInfo.st_dev && targetInfo.st_ino == sourceInfo.st_ino) &&
              ftruncate(target, 0) == 0;
    std::vector<char> chunk(ok ? LOAD_CHUNK_SIZE : 0);
    while (ok) {
        const ssize_t got = read(source, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Zero is the end of the file and means success; a negative count is a read error.
            ok = got == 0;
            break;
        }
        // A write may take fewer bytes than offered: if 400 of 1000 are taken, the next round
        // starts at byte 400 and offers 600.
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = write(target, chunk.data() + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            ok = put > 0;
            done += put > 0 ? put : 0;
        }
    }
    // The mask keeps the permission, set-id and sticky bits and drops the file type. This follows
    // the writing because a write can clear the set-id bits.
    ok = ok && fchmod(target, sourceInfo.st_mode & 07777) == 0;
    // close stands before ok in the test so that the target is closed even after a failure, and a
    // failed close makes the copy fail.
    ok = close(target) == 0 && ok;
    close(source);
    return ok;
}

}  // namespace

// --- the process-wide state ---------------------------------------------------------------

MyFileSystemAccess::Builder::Builder() : temporaryNameLock(1)
{
    // No failure here may keep the hooks from working: without a temporary folder or a
    // counter, numbers come from the local counter and nothing is cleaned.
    std::string folder;
    std::string error;
    if (!Platform::GetPrivateTemporaryFolder(TEMPORARY_FOLDER_PREFIX, folder, error))
        return;
    // Held from the test to the replacement, so two Builders cannot both open a counter, nor can a
    // name be drawn while it is swapped.
    std::lock_guard<std::mutex> guard(g_counterLock);
    if (g_temporaryNameCounter != nullptr && g_temporaryNameCounter->GetFolder() == folder)
        return;  // this process holds it already: as for a second handle, no cleanup
    const bool skipCleanup = g_skipTemporaryCleanup.load();
    // The callback holds the folder text by reference, so it must not run after this constructor
    // has returned.
    auto counter = std::make_unique<Platform::NamedCounter>(
        folder, TEMPORARY_COUNTER_NAME, [&folder, skipCleanup]() {
            if (!skipCleanup)
                Platform::EmptyFolder(folder);
        });
    // A counter that did not open is dropped and an earlier one stays in use. On success the
    // assignment destroys the earlier counter, after the new one is open.
    if (counter->IsOpen())
        g_temporaryNameCounter = std::move(counter);
}

MyFileSystemAccess::Builder& MyFileSystemAccess::GetBuilder()
{
    return MyStaticInitialisator::GetContainer<Builder>(Builder::id, "MyFileSystemAccess::Builder");
}

void MyFileSystemAccess::Trigger(CallbackHandler Builder::*handler, void* data)
{
    // The lock is recursive because a hook may itself save or list files and come back here on the
    // same thread. It stays held while the hooks run, so hooks of different threads run one after
    // the other, and a hook must not wait for a thread that needs a hook too.
    Builder& builder = GetBuilder();
    std::lock_guard<std::recursive_mutex> guard(builder.hooksLock);
    (builder.*handler).TriggerCallbacks(data, true);
}

void MyFileSystemAccess::Register(CallbackHandler Builder::*handler, Hook_t hook, void* userData)
{
    Builder& builder = GetBuilder();
    std::lock_guard<std::recursive_mutex> guard(builder.hooksLock);
    (builder.*handler).RegisterCallback(hook, userData);
}

// --- paths and names ----------------------------------------------------------------------

MyString MyFileSystemAccess::GetFileSeparator()
{
    return MyString("/");
}

MyFileSystemAccess::FileName_t MyFileSystemAccess::GetFileName(const MyString& text)
{
    // Splits at the last separator of either kind: "C:\a/b" gives the path "C:\a" and the name
    // "b". Without a separator the whole text is the name and the path stays empty.
    const std::string_view view(text.GetCString());
    const size_t backslash = view.rfind('\\');
    const size_t slash = view.rfind('/');
    size_t last = std::string_view::npos;
    // npos is the largest possible position, so the two are compared only when both were found;
    // otherwise the one that exists is taken, or npos when neither does.
    if (backslash != std::string_view::npos && slash != std::string_view::npos)
        last = backslash > slash ? backslash : slash;
    else
        last = backslash != std::string_view::npos ? backslash : slash;

    FileName_t result;
    if (last == std::string_view::npos) {
        result.name = text;
        return result;
    }
    result.path = MyString("%s", std::string(view.substr(0, last)).c_str());
    result.name = MyString("%s", std::string(view.substr(last + 1)).c_str());
    return result;
}

MyString MyFileSystemAccess::GetFullName(const FileName_t& file)
{
    // The slash is added whatever the path ends with: "/tmp/" and "a.txt" give "/tmp//a.txt",
    // which NormalizeFileName reduces to one slash.
    return MyString("%s%s%s", file.path.GetCString(), "/", file.name.GetCString());
}

MyString MyFileSystemAccess::GetFullName(const MyString& name, const MyString& path)
{
    return GetFullName(FileName_t{name, path});
}

MyString MyFileSystemAccess::NormalizeFileName(const MyString& text)
{
    // Works on the text alone, apart from asking for the current directory. With "/home" as
    // current directory, "a\b//c/" becomes "/home/a/b/c". Components "." and ".." and links are
    // not resolved, and the empty text gives the current directory.
    std::string path(text.GetCString());
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    if (path.empty() || path[0] != '/')
        path = std::string(GetCurrentDirectoryW().GetCString()) + "/" + path;
    std::string collapsed;
    collapsed.reserve(path.size());
    for (const char c : path) {
        if (c == '/' && !collapsed.empty() && collapsed.back() == '/')
            continue;
        collapsed.push_back(c);
    }
    // The size test keeps the root: "/" must not shrink to the empty text.
    while (collapsed.size() > 1 && collapsed.back() == '/')
        collapsed.pop_back();
    return MyString("%s", collapsed.c_str());
}

MyString MyFileSystemAccess::NormalizeFileName(const FileName_t& file)
{
    return NormalizeFileName(GetFullName(file));
}

bool MyFileSystemAccess::CompareFilePath(const FileName_t& a, const FileName_t& b)
{
    // Compares normalised texts, not files: two paths that reach one file through a link count as
    // different.
    return NormalizeFileName(a) == NormalizeFileName(b);
}

MyString MyFileSystemAccess::GetCurrentDirectoryW()
{
    // ERANGE means the buffer was too small, so it is doubled and the call repeated. Any other
    // error, such as a current directory that has been deleted, gives the empty text.
    std::vector<char> buffer(PATH_MAX);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return MyString();
        buffer.resize(buffer.size() * 2);
    }
    return FromSystem(buffer.data());
}

void MyFileSystemAccess::ChangeCurrentDirectory(const MyString& path)
{
    // The current directory belongs to the whole process, so this changes how relative names
    // resolve on every thread.
    if (chdir(Os(path).c_str()) != 0)
        throw InternalError("ChangeCurrentDirectory",
                            MyString("Unable to change current directory : %s", path.GetCString()));
}

MyString MyFileSystemAccess::GetFullPath(const MyString& path)
{
    // Only the empty path is replaced; a relative path comes back as it stands.
    return path.IsEmpty() ? GetCurrentDirectoryW() : path;
}

// --- listings and existence tests ---------------------------------------------------------

MyArray<MyString> MyFileSystemAccess::List(const MyString& path, bool directories)
{
    MyArray<MyString> result(50);
    const std::string folder = Os(path);
    // A folder that cannot be opened lists as empty, so a caller cannot tell it from one without
    // entries, and the existence tests answer false.
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return result;
    // The entries are read in full before any hook runs: a hook may change the folder.
    std::vector<MyString> names;
    while (const dirent* entry = readdir(dir)) {
        // Leaves out "." and "..", but also every other name starting with a dot. The ".~" partial
        // files of SaveFileFrom rely on this to stay out of listings.
        if (entry->d_name[0] == '.')
            continue;
        bool isDirectory = entry->d_type == DT_DIR;
        // Some file systems report no type (DT_UNKNOWN), so these entries need a stat as links do.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            // Links count as what they point to; a dangling one as a file, so it can be
            // deleted like one.
            struct stat info;
            const std::string full = folder + "/" + entry->d_name;
            isDirectory = stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        // A name that does not convert to program text is left out, as no caller could hand it
        // back.
        MyString name;
        if (isDirectory == directories && Platform::FromSystemPath(entry->d_name, name))
            names.push_back(name);
    }
    closedir(dir);

    // Each hook sees one entry, with the folder as the caller spelled it, and the entry reaches
    // the result only if keep is true afterwards.
    for (const MyString& name : names) {
        ListHookData_t data;
        data.entry = FileName_t{name, path};
        Trigger(directories ? &Builder::directoryList : &Builder::fileList, &data);
        if (data.keep)
            result.AddElement(name);
    }
    return result;
}

MyArray<MyString> MyFileSystemAccess::ListFiles(const MyString& path)
{
    return List(path, false);
}

MyArray<MyString> MyFileSystemAccess::ListDirectories(const MyString& path)
{
    return List(path, true);
}

bool MyFileSystemAccess::IsFile(const FileName_t& file)
{
    // One test costs a listing of the whole folder with its hooks. A file is missing here if a
    // hook filtered it or if its name starts with a dot.
    const MyArray<MyString> files = ListFiles(file.path);
    for (uint32_t i = 0; i < files.GetSize(); ++i) {
        if (files.GetElement(i) == file.name)
            return true;
    }
    return false;
}

bool MyFileSystemAccess::IsFile(const MyString& name, const MyString& path)
{
    return IsFile(FileName_t{name, path});
}

bool MyFileSystemAccess::FileExists(const FileName_t& file)
{
    return IsFile(file);
}

bool MyFileSystemAccess::FileExists(const MyString& name, const MyString& path)
{
    return IsFile(FileName_t{name, path});
}

bool MyFileSystemAccess::IsDirectory(const FileName_t& folder)
{
    // Same rule as for files, with the folder hooks; a link to a folder counts as a folder.
    const MyArray<MyString> folders = ListDirectories(folder.path);
    for (uint32_t i = 0; i < folders.GetSize(); ++i) {
        if (folders.GetElement(i) == folder.name)
            return true;
    }
    return false;
}

bool MyFileSystemAccess::IsDirectory(const MyString& name, const MyString& path)
{
    return IsDirectory(FileName_t{name, path});
}

bool MyFileSystemAccess::DirectoryExists(const FileName_t& folder)
{
    return IsDirectory(folder);
}

bool MyFileSystemAccess::DirectoryExists(const MyString& name, const MyString& path)
{
    return IsDirectory(FileName_t{name, path});
}

// --- files --------------------------------------------------------------------------------

Buffer MyFileSystemAccess::LoadFile(const FileName_t& file)
{
    const MyString full = GetFullName(file);
    const int fd = open(Os(full).c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    // A folder opens without error for reading and is refused here. Past this test an open
    // descriptor has a filled info, which the size below depends on.
    if (fd >= 0 && (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))) {
        close(fd);
        throw InternalError("LoadFile", MyString("Unable to open the file %s", full.GetCString()));
    }
    if (fd < 0)
        throw InternalError("LoadFile", MyString("Unable to open the file %s", full.GetCString()));

    // The chunk follows the file's size (a file may still grow while it is read): a small file
    // is read without zeroing a chunk of the largest size first.
    const size_t expected = info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0;
    Buffer content(100);
    // One byte more than the size lets a single read take the whole file. A file of 10 bytes gets
    // a chunk of 4096, one of 5000 gets 5001, and one of 3000000 gets 1048576. The loop ends on a
    // read of zero bytes, not on the size.
    std::vector<char> chunk(std::clamp<size_t>(expected + 1, 4096, LOAD_CHUNK_SIZE));
    for (;;) {
        const ssize_t got = read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR)
            continue;
        // A buffer counts its bytes in 32 bits.
        if (got < 0 || static_cast<uint64_t>(content.GetSize()) + static_cast<uint64_t>(got) > UINT32_MAX) {
            close(fd);
            throw InternalError("LoadFile", MyString("Unable to read the file %s", full.GetCString()));
        }
        if (got == 0)
            break;
        content.PushPod(static_cast<uint32_t>(got), chunk.data());
    }
    close(fd);
    return content;
}

Buffer MyFileSystemAccess::LoadFile(const MyString& name, const MyString& path)
{
    return LoadFile(FileName_t{name, path});
}

void MyFileSystemAccess::SaveFile(const Buffer& data, const FileName_t& file)
{
    // The hooks receive a copy: what one changes in it reaches later hooks of this call, but not
    // the name of the file written.
    FileName_t hookData = file;
    Trigger(&Builder::fileCreationPre, &hookData);

    const MyString full = GetFullName(file);
    // The old content is gone as soon as this succeeds, so a write that fails later leaves a short
    // file; SaveFileFrom keeps the old file in that case.
    const int fd = open(Os(full).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw InternalError("SaveFile", MyString("Unable to create the file %s", full.GetCString()));
    uint32_t written = 0;
    while (written < data.GetSize()) {
        const ssize_t put = write(fd, data.GetDataPtr() + written, data.GetSize() - written);
        if (put < 0 && errno == EINTR)
            continue;
        // Leaves the loop with written below the buffer size, which raises below once the
        // descriptor is closed.
        if (put <= 0)
            break;
        written += static_cast<uint32_t>(put);
    }
    // A failed close may mean the bytes never reached the disk.
    const bool closed = close(fd) == 0;
    if (written < data.GetSize() || !closed)
        throw InternalError("SaveFile",
                            MyString("Unable to write the file (nb_bytes_written : %d, buffer size : %d)",
                                     static_cast<int>(written), static_cast<int>(data.GetSize())));

    Trigger(&Builder::fileCreationPost, &hookData);
}

void MyFileSystemAccess::SaveFileFrom(const FileName_t& file, const ChunkSource_t& source)
{
    FileName_t hookData = file;
    Trigger(&Builder::fileCreationPre, &hookData);

    const MyString full = GetFullName(file);
    const std::string target = Os(full);
    const std::string folder = Os(file.path);
    std::string partial;
    int fd = -1;
    // Only a name already taken is worth another attempt; any other error would come back the
    // same, so it stops the loop.
    for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        static std::atomic<unsigned> counter{0};
        // The partial file lies in the target's own folder because rename cannot cross file
        // systems. Process 42 with counter 7 writes ".~42.7.part"; the counter is shared by all
        // threads, so two saves at once get different names.
        partial = folder + "/.~" + std::to_string(getpid()) + "." + std::to_string(counter++) + ".part";
        fd = open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw InternalError("SaveFile", MyString("Unable to create the file %s", full.GetCString()));
    bool written = true;
    int failure = 0;
    try {
        // Not filled in advance: a restore calls this once per file, most of them small.
        constexpr size_t kChunk = 65536;
        const auto chunk = std::make_unique_for_overwrite<uint8_t[]>(kChunk);
        // The source fills at most kChunk bytes and returns how many; zero ends the file, so zero
        // at the first call makes an empty file.
        for (size_t count = source(chunk.get(), kChunk); count > 0 && written; count = source(chunk.get(), kChunk)) {
            for (size_t done = 0; done < count && written;) {
                const ssize_t put = write(fd, chunk.get() + done, count - done);
                if (put < 0 && errno == EINTR)
                    continue;
                written = put > 0;
                // Set after a successful write too, but read only when written is false.
                failure = put < 0 ? errno : ENOSPC;  // a write of nothing: no room left
                done += written ? static_cast<size_t>(put) : 0;
            }
        }
    } catch (...) {
        // The source may raise. The partial file is then removed and the target keeps its former
        // content, since nothing has been renamed yet.
        close(fd);
        unlink(partial.c_str());
        throw;
    }
    // The descriptor is closed in any case, but its error counts only if the writing went well, so
    // the first failure is the one reported.
    if (close(fd) != 0 && written) {
        written = false;
        failure = errno;
    }
    // rename replaces the target in one step: another process opening it finds either the old file
    // or the complete new one.
    if (written && rename(partial.c_str(), target.c_str()) != 0) {
        written = false;
        failure = errno;
    }
    if (!written) {
        // The error was saved in failure before this call, which may overwrite errno.
        unlink(partial.c_str());
        // An exhausted disk quota (EDQUOT) is reported like a full disk.
        if (failure == ENOSPC || failure == EDQUOT)
            throw NoSpace("SaveFile", MyString("Unable to write the file %s : the disk is full", full.GetCString()));
        throw InternalError("SaveFile", MyString("Unable to write the file %s", full.GetCString()));
    }
    Trigger(&Builder::fileCreationPost, &hookData);
}

void MyFileSystemAccess::SaveFile(const Buffer& data, const MyString& name, const MyString& path)
{
    SaveFile(data, FileName_t{name, path});
}

void MyFileSystemAccess::CopyFileW(const FileName_t& from, const FileName_t& to)
{
    // The hooks are told of the file being created, not of the source.
    FileName_t hookData = to;
    Trigger(&Builder::fileCreationPre, &hookData);
    const MyString fromName = GetFullName(from);
    const MyString toName = GetFullName(to);
    // Copying a file onto itself ends here as a failure too, with the content untouched.
    if (!CopyContent(Os(fromName), Os(toName)))
        throw InternalError("CopyFile", MyString("Unable to copy the file %s to %s",
                                                 fromName.GetCString(), toName.GetCString()));
    Trigger(&Builder::fileCreationPost, &hookData);
}

void MyFileSystemAccess::CopyFileW(const MyString& from, const MyString& to)
{
    CopyFileW(GetFileName(from), GetFileName(to));
}

void MyFileSystemAccess::SuppressFile(const FileName_t& file)
{
    FileName_t hookData = file;
    Trigger(&Builder::fileDeletionPre, &hookData);
    const MyString full = GetFullName(file);
    // unlink removes a link itself and leaves its target alone. A missing file raises, by which
    // time the pre-hooks have already run.
    if (unlink(Os(full).c_str()) != 0)
        throw InternalError("SuppressFile",
                            MyString("Unable to delete file %s (result : %d)", full.GetCString(), 0));
    Trigger(&Builder::fileDeletionPost, &hookData);
}

void MyFileSystemAccess::SuppressFile(const MyString& name, const MyString& path)
{
    SuppressFile(FileName_t{name, path});
}

// --- folders ------------------------------------------------------------------------------

void MyFileSystemAccess::CreateDirectoryW(const FileName_t& folder)
{
    if (IsDirectory(folder))
        throw InvalidArgument("CreateDirectory",
                              MyString("path : %s, diectory %s : File already exists",
                                       folder.path.GetCString(), folder.name.GetCString()),
                              2);
    FileName_t hookData = folder;
    // If one of these hooks makes the folder, the call ends quietly below and the post-hooks do
    // not run.
    Trigger(&Builder::directoryCreationPre, &hookData);
    // An empty path means the current directory here; joined directly, the name would land under
    // the root.
    const MyString target = MyString("%s%s%s", GetFullPath(folder.path).GetCString(), "/",
                                     folder.name.GetCString());
    // A pre-hook may have made it.
    if (IsDirectory(folder))
        return;
    // Makes one level only: a missing parent raises, as does a file that already has the name.
    if (mkdir(Os(target).c_str(), 0777) != 0)
        throw InvalidArgument("CreateDirectory",
                              MyString("path %s, directory %s : invalid path",
                                       folder.path.GetCString(), folder.name.GetCString()),
                              2);
    Trigger(&Builder::directoryCreationPost, &hookData);
}

void MyFileSystemAccess::CreateDirectoryW(const MyString& name, const MyString& path)
{
    CreateDirectoryW(FileName_t{name, path});
}

void MyFileSystemAccess::RemoveDirectoryW(const FileName_t& folder)
{
    // Without a path the name stands alone and resolves against the current directory; GetFullName
    // would put a slash before it and address the root.
    const MyString own = folder.path.IsEmpty()
                             ? folder.name
                             : MyString("%s%s%s", folder.path.GetCString(), "/", folder.name.GetCString());
    FileName_t hookData = folder;

    // A link to a folder is removed itself: its target is not ours to empty.
    if (!IsSymbolicLink(own)) {
        // The content goes first because rmdir accepts only an empty folder. Every entry is
        // removed by its own call and so runs its own deletion hooks.
        const MyArray<MyString> files = ListFiles(own);
        for (uint32_t i = 0; i < files.GetSize(); ++i)
            SuppressFile(FileName_t{files.GetElement(i), own});
        const MyArray<MyString> folders = ListDirectories(own);
        for (uint32_t i = 0; i < folders.GetSize(); ++i) {
            const FileName_t child{folders.GetElement(i), own};
            // ListDirectories reports a link to a folder as a folder, so it is sorted out here and
            // deleted like a file, with the file hooks.
            if (IsSymbolicLink(MyString("%s/%s", own.GetCString(), child.name.GetCString())))
                SuppressFile(child);
            else
                RemoveDirectoryW(child);
        }
    }

    // Runs after the content is gone: a hook that needs the files must act on their own deletion
    // hooks.
    Trigger(&Builder::directoryDeletionPre, &hookData);
    const std::string target = Os(own);
    // An entry that the listings left out, such as a dot file or one filtered by a hook, is still
    // there and makes rmdir fail.
    const int result = IsSymbolicLink(own) ? unlink(target.c_str()) : rmdir(target.c_str());
    if (result != 0)
        throw InternalError("RemoveDirectory",
                            MyString("Unable to remove directory %s", own.GetCString()));
    Trigger(&Builder::directoryDeletionPost, &hookData);
}

void MyFileSystemAccess::RemoveDirectoryW(const MyString& name, const MyString& path)
{
    RemoveDirectoryW(FileName_t{name, path});
}

// --- temporary files ----------------------------------------------------------------------

MyString MyFileSystemAccess::GetTemporaryDirectory()
{
    std::string folder;
    std::string error;
    if (!Platform::GetPrivateTemporaryFolder(TEMPORARY_FOLDER_PREFIX, folder, error))
        throw InternalError("GetTemporaryDirectory", FromSystem(error));
    MyString result;
    // Raises instead of returning an approximate text, because callers build file names on the
    // result.
    if (!Platform::FromSystemPath(folder, result))
        throw InternalError("GetTemporaryDirectory",
                            MyString("The temporary directory %s cannot be named", folder.c_str()));
    return result;
}

MyFileSystemAccess::FileName_t MyFileSystemAccess::GetTemporaryFile(const MyString& name)
{
    if (!IsSingleComponent(name))
        throw InternalError("GetTemporaryFile",
                            MyString("Invalid temporary file name %s", name.GetCString()));
    FileName_t result{name, GetTemporaryDirectory()};
    const MyString full = GetFullName(result);
    const std::string target = Os(full);
    // An existing entry is replaced by a new private file rather than opened: whatever it
    // is (a link included) is unlinked, not written through.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The result is not looked at: having nothing to remove is the usual case, and a removal
        // that failed shows up in the creation that follows.
        unlink(target.c_str());
        const int fd = Platform::CreatePrivateFile(target);
        if (fd >= 0) {
            close(fd);
            return result;
        }
        // EEXIST means that the entry is still there or came back after the unlink, which is worth
        // another of the three attempts; other errors are final.
        if (errno != EEXIST)
            break;
    }
    throw InternalError("GetTemporaryFile", MyString("Unable to create the file %s", full.GetCString()));
}

MyFileSystemAccess::FileName_t MyFileSystemAccess::GetTemporaryFileName(const MyString& extension)
{
    // The extension becomes the end of the file name, where a slash would lead out of the
    // temporary folder.
    if (extension.Contains('/'))
        throw InternalError("GetTemporaryFileName",
                            MyString("Invalid extension %s", extension.GetCString()));
    FileName_t result{MyString(), GetTemporaryDirectory()};
    Builder& builder = GetBuilder();
    // Taken after the two calls above, so nothing needs releasing if they raise. No guard object
    // releases it: every way out from here on must do so.
    builder.temporaryNameLock.Get(0);
    try {
        // Listed once, before the loop; names that appear later are caught by the creation below.
        const MyArray<MyString> listed = ListFiles(result.path);
        int taken = 0;
        for (;;) {
            int32_t number = g_localTemporaryNumber.fetch_add(1);
            {
                std::lock_guard<std::mutex> guard(g_counterLock);
                uint32_t previous = 0;
                // The shared counter hands back its value from before the increase: with 7 and the
                // extension "pdf" the name is "Document_7.pdf". If it refuses, the local number
                // stands.
                if (g_temporaryNameCounter != nullptr && g_temporaryNameCounter->Increase(previous))
                    number = static_cast<int32_t>(previous);
            }
            const MyString name("Document_%" PRId32 ".%s", number, extension.GetCString());
            bool listedAlready = false;
            for (uint32_t i = 0; i < listed.GetSize() && !listedAlready; ++i)
                listedAlready = listed.GetElement(i).Compare(name, false) == MyString::EQUAL;
            // Costs no disk access and does not count towards MAXIMUM_TAKEN_NAMES.
            if (listedAlready)
                continue;

            const MyString full = GetFullName(FileName_t{name, result.path});
            // Creating the empty file claims the name, so the caller gets one that exists already
            // and has only to fill it.
            const int fd = Platform::CreatePrivateFile(Os(full));
            if (fd >= 0) {
                close(fd);
                result.name = name;
                break;
            }
            // taken grows only on EEXIST, because any other error raises before the increment is
            // reached.
            if (errno != EEXIST || ++taken >= MAXIMUM_TAKEN_NAMES)
                throw InternalError("GetTemporaryFileName",
                                    MyString("Unable to create the file %s", full.GetCString()));
        }
    } catch (...) {
        builder.temporaryNameLock.Release();
        throw;
    }
    builder.temporaryNameLock.Release();
    return result;
}

void MyFileSystemAccess::SkipTempDirCleanup()
{
    // The flag is read when a Builder is constructed, so this must be called before the first
    // operation that needs one; a later call does not bring back what was cleaned.
    g_skipTemporaryCleanup.store(true);
}

// --- hook registration --------------------------------------------------------------------

void MyFileSystemAccess::RegisterFileCreationPreHook(Hook_t hook, void* userData)
{
    // Creation and deletion hooks get a pointer to a FileName_t that lives in the triggering call,
    // so a hook must copy what it wants to keep.
    Register(&Builder::fileCreationPre, hook, userData);
}

void MyFileSystemAccess::RegisterFileCreationPostHook(Hook_t hook, void* userData)
{
    // Runs for saves and copies once the file is closed, so a hook can open and read it.
    Register(&Builder::fileCreationPost, hook, userData);
}

void MyFileSystemAccess::RegisterDirectoryCreationPreHook(Hook_t hook, void* userData)
{
    Register(&Builder::directoryCreationPre, hook, userData);
}

void MyFileSystemAccess::RegisterDirectoryCreationPostHook(Hook_t hook, void* userData)
{
    Register(&Builder::directoryCreationPost, hook, userData);
}

void MyFileSystemAccess::RegisterFileDeletionPreHook(Hook_t hook, void* userData)
{
    Register(&Builder::fileDeletionPre, hook, userData);
}

void MyFileSystemAccess::RegisterFileDeletionPostHook(Hook_t hook, void* userData)
{
    Register(&Builder::fileDeletionPost, hook, userData);
}

void MyFileSystemAccess::RegisterDirectoryDeletionPreHook(Hook_t hook, void* userData)
{
    Register(&Builder::directoryDeletionPre, hook, userData);
}

void MyFileSystemAccess::RegisterDirectoryDeletionPostHook(Hook_t hook, void* userData)
{
    Register(&Builder::directoryDeletionPost, hook, userData);
}

void MyFileSystemAccess::RegisterFileListHook(Hook_t hook, void* userData)
{
    // List hooks get a ListHookData_t. They also run for existence tests and folder removal, and a
    // hook that lists files itself is entered again, so it must limit its own recursion.
    Register(&Builder::fileList, hook, userData);
}

void MyFileSystemAccess::RegisterDirectoryListHook(Hook_t hook, void* userData)
{
    Register(&Builder::directoryList, hook, userData);
}
