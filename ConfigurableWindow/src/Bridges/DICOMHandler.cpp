/*
 * Finds mounted optical discs that carry a DICOMDIR, lists their image series and converts single
 * images to JPEG, leaving the DICOM decoding to two external programs. Both scans go through
 * LoadDICOM, which has the reader program write XML to a temporary file, parses that file and
 * removes it. The disc scan feeds it the optical mount points; the image scan takes a folder from
 * its caller. Failures in LoadDICOM travel as exceptions and stop in the scans, which return what
 * they have gathered. The path of the mount table is the only state kept between calls.
 */
#include "ConfigurableWindow/src/Bridges/DICOMHandler.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "Utilities/CodePage.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/Platform/ProcessLauncher.h"
#include "Utilities/Platform/SystemPath.h"
#include "Utilities/Xml/MyTiXmlAccess.h"

namespace {

std::mutex mountTableLock;
std::string mountTable = "/proc/self/mounts";

// The configured command as an argument array: a text starting with a double quote is a
// command line (its own quoting and options); any other text is the program's path itself.
std::vector<std::string> CommandOf(const MyString& setting) {
    const std::string command = Platform::ToSystemPath(setting);
    // Without a leading quote, blanks belong to the path: /opt/my tools/reader stays one argument
    // instead of becoming a program and an option.
    if (!command.empty() && command[0] == '"')
        return Platform::SplitCommandLine(command);
    // An empty setting gives one empty element here, which RunTool has to test for besides an
    // empty array.
    return {command};
}

// Returns the tool's result, or -1 without starting anything when the setting names no program. A
// setting that cannot be read raises instead, so callers that own a temporary file must be ready
// for both.
int RunTool(const MyString& setting, const MyString& first, const MyString& second) {
    std::vector<std::string> argv = CommandOf(ConfigurationManager::ReadString("General", setting));
    if (argv.empty() || argv[0].empty())
        return -1;
    argv.push_back(Platform::ToSystemPath(first));
    argv.push_back(Platform::ToSystemPath(second));
    return Platform::RunProcess(argv, nullptr, Platform::EventPumpOfThisThread());
}

// Used while LoadDICOM handles another exception: a removal error that got out of here would
// replace the one about to be rethrown.
void RemoveQuietly(const MyFileSystemAccess::FileName_t& file) {
    try {
        if (MyFileSystemAccess::FileExists(file))
            MyFileSystemAccess::SuppressFile(file);
    } catch (const MyException&) {
        // Logged when raised; the folder's own cleanup takes what is left.
    }
}

// A text of the reader's document in the program's 8-bit form.
MyString TextOf(const char* text, bool utf8) {
    std::string bytes;
    // When the conversion fails, the bytes are taken over unchanged below, so a badly encoded name
    // is still shown in some form. The "%s" keeps percent signs in the text from being read as a
    // format.
    if (utf8 && CodePage::FromUtf8(text, bytes))
        return MyString("%s", bytes.c_str());
    return MyString("%s", text);
}

bool IsUtf8Document(const TiXmlDocument& document) {
    // The first declaration decides. A document without one counts as not UTF-8, and TextOf then
    // leaves its texts as they are.
    for (const TiXmlNode* node = document.FirstChild(); node != nullptr; node = node->NextSibling())
        if (const TiXmlDeclaration* declaration = node->ToDeclaration()) {
            MyString encoding("%s", declaration->Encoding());
            return encoding.ToLower() == "utf-8" || encoding == "utf8";
        }
    return false;
}

// A file id that stays inside the disc's folder: relative, without "..".
bool IsInsideFolder(const MyString& id) {
    const char* text = id.GetCString();
    if (text[0] == '/' || text[0] == '\\' || (id.Size() >= 2 && text[1] == ':'))
        return false;
    std::string component;
    // The closing zero is handled like a separator, so the last component is checked too: "A/.."
    // is refused, while "A..B/C" passes because only a whole component equal to ".." counts. Both
    // slashes separate, whichever one the reader wrote.
    for (const char* c = text;; ++c) {
        if (*c == '/' || *c == '\\' || *c == '\0') {
            if (component == "..")
                return false;
            component.clear();
            if (*c == '\0')
                return true;
        } else {
            component += *c;
        }
    }
}

// The DICOMDIR in `folder`, whatever the case of its name; empty when there is none.
MyString FindDicomDir(const MyString& folder) {
    const MyArray<MyString> files = MyFileSystemAccess::ListFiles(folder);
    for (uint32_t i = 0; i < files.GetSize(); ++i) {
        MyString name = files.GetElement(i);
        // Upper-cases a copy, so that the name is returned as the disc spells it; a case-sensitive
        // file system would not find another spelling. The first match wins.
        if (MyString(name).ToUpper() == "DICOMDIR")
            return name;
    }
    return MyString();
}

// Mount points of optical file systems, in table order. Fields are separated by blanks, and
// blanks inside a field are written as octal escapes ("\040").
std::vector<MyString> OpticalMountPoints() {
    std::string path;
    {
        // Only the path is copied under the lock, so reading the table does not hold up a thread
        // that sets another path.
        std::lock_guard<std::mutex> lock(mountTableLock);
        path = mountTable;
    }
    std::vector<MyString> points;
    std::ifstream table(path);
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string device, point, type;
        // Lines with fewer than three fields are skipped along with the other file systems. A
        // table that cannot be opened gives no lines, hence an empty list.
        if (!(fields >> device >> point >> type) || (type != "iso9660" && type != "udf"))
            continue;
        std::string decoded;
        for (size_t i = 0; i < point.size(); ++i) {
            // Checks the bound as well, so a backslash near the end of the field is never read
            // past; without three octal digits after it, it is copied as it stands.
            const auto octal = [&](size_t k) { return k < point.size() && point[k] >= '0' && point[k] <= '7'; };
            if (point[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
                // For "/media/My\040Disc" the digits "040" are 32 in octal, a blank. The index
                // then moves on by 3, and the loop's own step passes the fourth character, so
                // decoding resumes at "D".
                decoded += static_cast<char>(std::stoi(point.substr(i + 1, 3), nullptr, 8));
                i += 3;
            } else {
                decoded += point[i];
            }
        }
        MyString converted;
        // A mount point that the program's 8-bit text cannot hold is left out, since no later call
        // could name it.
        if (Platform::FromSystemPath(decoded, converted))
            points.push_back(converted);
    }
    return points;
}

}  // namespace

void DICOMHandler::SetMountTableForTests(const MyString& path) {
    std::lock_guard<std::mutex> lock(mountTableLock);
    mountTable = path.IsEmpty() ? "/proc/self/mounts" : Platform::ToSystemPath(path);
}

std::unique_ptr<TiXmlDocument> DICOMHandler::LoadDICOM(const MyString& folder) {
    const MyFileSystemAccess::FileName_t xml = MyFileSystemAccess::GetTemporaryFileName("xml");
    MyString name = FindDicomDir(folder);
    // Without a match the reader is still run, on the plain name, so a folder lacking the file
    // ends in the same errors as an unreadable one.
    if (name.IsEmpty())
        name = "DICOMDIR";
    int result;
    try {
        result = RunTool("DICOMDIR_Reader", MyFileSystemAccess::GetFullName(name, folder),
                         MyFileSystemAccess::GetFullName(xml));
    } catch (...) {
        // RunTool raises when the setting is missing, for example; the temporary file must go
        // before the error moves on.
        RemoveQuietly(xml);
        throw;
    }
    // Only a negative result means that the command did not run. A positive exit status goes on to
    // the parsing check: a reader that ends with 2 and writes nothing is reported there.
    if (result < 0) {
        RemoveQuietly(xml);
        throw InternalError("LoadDICOM", MyString("DICOMHandler::LoadDICOM : problem while executing command (%d)", result));
    }
    auto document = std::make_unique<TiXmlDocument>();
    const bool loaded = MyTiXmlAccess::LoadFile(*document, MyFileSystemAccess::GetFullName(xml));
    // Removed before the outcome is examined, so the error below leaves no file behind. The
    // document is already in memory.
    RemoveQuietly(xml);
    if (!loaded || document->RootElement() == nullptr)
        throw InternalError("LoadDICOM", MyString("DICOMHandler::LoadDICOM : problem while parsing xml file (%d)", 0));
    return document;
}

MyArray<DICOMHandler::MediaResult_t> DICOMHandler::ScanMediasForDICOMFiles(MediaType_t type) {
    MyArray<MediaResult_t> discs;
    if (type != MEDIA_OPTICAL)
        return discs;
    for (const MyString& root : OpticalMountPoints()) {
        // The handlers sit inside the loop, so a disc that fails is dropped and the next one is
        // still scanned.
        try {
            // LoadDICOM would start the reader even without a DICOMDIR; this test spares ordinary
            // data discs that run.
            if (FindDicomDir(root).IsEmpty())
                continue;
            const std::unique_ptr<TiXmlDocument> document = LoadDICOM(root);
            const TiXmlElement* record = MyTiXmlAccess::GetFirstChild(document->RootElement(), "record");
            // The reader writes group and element numbers in decimal: 16 and 16 are hexadecimal
            // 0010 and 0010, the DICOM attribute Patient's Name.
            const TiXmlElement* group = MyTiXmlAccess::GetFirstChild(record, "group", "groupid", "16");
            const TiXmlElement* tag = MyTiXmlAccess::GetFirstChild(group, "tag", "tagid", "16");
            if (tag == nullptr || tag->GetText() == nullptr)
                continue;
            const MyString name = TextOf(tag->GetText(), IsUtf8Document(*document));
            discs.AddElement(MediaResult_t{root, MyString("%s (%s)", root.GetCString(), name.GetCString())});
        } catch (const MyException& error) {
            error.AddDebugInformation("DICOMHandler::ScanMediasForDICOMFiles -> media was probably bad -> do not propagate error");
        } catch (...) {
        }
    }
    return discs;
}

MyArray<DICOMHandler::ImagesList_t> DICOMHandler::ScanMediasForImages(const MyString& folder) {
    MyArray<ImagesList_t> list;
    // The handlers enclose the whole loop, unlike in the disc scan: an error ends the scan, and
    // the list keeps the series added before it.
    try {
        const std::unique_ptr<TiXmlDocument> document = LoadDICOM(folder);
        const bool utf8 = IsUtf8Document(*document);
        const MyArray<const TiXmlElement*> series =
            MyTiXmlAccess::GetAllMathingNodes(document->RootElement(), "record", "type", "SERIES", false);
        for (uint32_t s = 0; s < series.GetSize(); ++s) {
            ImagesList_t entry;
            // Stays when the series has no group 8 or that group has no description tag.
            entry.seriesDescription = "N/A";
            const MyArray<const TiXmlElement*> groups =
                MyTiXmlAccess::GetAllMathingNodes(series.GetElement(s), "group", "groupid", "8", false);
            if (groups.GetSize() > 0) {
                const MyArray<const TiXmlElement*> tags =
                    MyTiXmlAccess::GetAllMathingNodes(groups.GetElement(0), "tag", "tagid", "4158", false);
                // 4158 is hexadecimal 103E, so with group 8 this is attribute (0008,103E), Series
                // Description. A tag that is present but has no text raises, which ends the scan
                // at this series.
                if (tags.GetSize() > 0) {
                    if (tags.GetElement(0)->GetText() == nullptr)
                        throw InternalError("ScanMediasForImages", "group_names has no text");
                    entry.seriesDescription = TextOf(tags.GetElement(0)->GetText(), utf8);
                }
            }
            const MyArray<const TiXmlElement*> images =
                MyTiXmlAccess::GetAllMathingNodes(series.GetElement(s), "record", "type", "IMAGE", false);
            for (uint32_t i = 0; i < images.GetSize(); ++i) {
                const TiXmlElement* file = MyTiXmlAccess::GetFirstChild(images.GetElement(i), "file");
                if (file == nullptr || file->GetText() == nullptr || file->GetText()[0] == '\0')
                    continue;
                const MyString id = TextOf(file->GetText(), utf8);
                // The id comes from the disc and is about to be appended to the folder; one such
                // as "../x" would name a file elsewhere, so only that image is skipped.
                if (!IsInsideFolder(id))
                    continue;
                entry.images.AddElement(MyFileSystemAccess::GetFileName(
                    MyString("%s%s%s", folder.GetCString(), MyFileSystemAccess::GetFileSeparator().GetCString(), id.GetCString())));
            }
            // Added only once complete, and also when no image of it could be used, so callers may
            // meet a series with an empty image list.
            list.AddElement(entry);
        }
    } catch (const MyException& error) {
        error.AddDebugInformation("DICOMHandler::ScanMediasForImages -> media was probably bad -> do not propagate error");
    } catch (...) {
    }
    return list;
}

MyFileSystemAccess::FileName_t DICOMHandler::GetJPegImage(const MyFileSystemAccess::FileName_t& image) {
    // Declared outside the try block so that the cleanup after the handlers still knows which file
    // to remove.
    MyFileSystemAccess::FileName_t jpeg;
    try {
        jpeg = MyFileSystemAccess::GetTemporaryFileName("jpg");
        const int result = RunTool("DICOMDIR_converted", MyFileSystemAccess::GetFullName(image),
                                   MyFileSystemAccess::GetFullName(jpeg));
        std::error_code error;
        // On failure file_size returns the largest unsigned value, which passes the test for more
        // than 0; the error code, set by then, is what rejects a missing file.
        if (result == 0 && std::filesystem::file_size(Platform::ToSystemPath(MyFileSystemAccess::GetFullName(jpeg)), error) > 0 && !error)
            return jpeg;
    } catch (const MyException&) {
        // Logged when raised; the caller gets no image.
    } catch (...) {
    }
    // The name is empty when creating the temporary file itself failed, and there is nothing to
    // remove.
    if (!jpeg.name.IsEmpty())
        RemoveQuietly(jpeg);
    return MyFileSystemAccess::FileName_t();
}
