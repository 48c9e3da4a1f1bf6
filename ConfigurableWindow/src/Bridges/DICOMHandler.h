#pragma once

#include <cstdint>
#include <memory>

#include "Utilities/MyArray.h"
#include "Utilities/MyException.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyString.h"

class TiXmlDocument;

// Access to DICOM media through two external tools, whose commands are the settings
// "DICOMDIR_Reader" (DICOMDIR to XML) and "DICOMDIR_converted" (DICOM image to JPEG) of
// section "General". Each tool is run with the two paths of its call added as two arguments
// of their own (no shell, so any folder name arrives whole); a setting that starts with a
// double quote is read as a command line, otherwise it is the program itself. Stateless; every
// operation blocks its thread while a tool runs (the toolkit's events keep flowing on the GUI
// thread). The public operations never raise.
class DICOMHandler {
public:
    enum MediaType_t : int32_t {
        MEDIA_OPTICAL = 0,  // mounted CD and DVD file systems (iso9660, udf)
    };

    struct MediaResult_t {
        MyString rootFolder;  // the disc's mount point
        MyString label;       // "%s (%s)": the root folder and the patient's name
    };

    struct ImagesList_t {
        MyString seriesDescription;  // "N/A" when the series has none
        MyArray<MyFileSystemAccess::FileName_t> images;
    };

    // Class "DICOMHandler".
    class InternalError : public MyException {
    public:
        InternalError(const MyString& functionName, const MyString& description)
            : MyException("DICOMHandler", functionName, description) {}
    };

    DICOMHandler() = delete;

    // The mounted optical discs whose root holds a DICOMDIR (in any case), labelled with the
    // patient's name of the directory's first record, in mount-table order. Discs whose
    // directory cannot be read or has no such name are left out. Any media type but
    // MEDIA_OPTICAL gives an empty list.
    static MyArray<MediaResult_t> ScanMediasForDICOMFiles(MediaType_t type);

    // The image series of the DICOMDIR in `folder`, in document order, each with its image
    // files. Image ids that are absolute or hold ".." are left out (they would leave the
    // disc). On a failure the series completed so far are returned.
    static MyArray<ImagesList_t> ScanMediasForImages(const MyString& folder);

    // A new JPEG file of the private temporary folder converted from `image`; an empty
    // FileName_t, and no file, when the converter cannot run, fails (non-zero exit) or writes
    // nothing.
    static MyFileSystemAccess::FileName_t GetJPegImage(const MyFileSystemAccess::FileName_t& image);

    // Tests only: the mount table read instead of /proc/self/mounts (empty: that one again).
    static void SetMountTableForTests(const MyString& path);

private:
    // The reader's XML for the DICOMDIR in `folder`. Raises InternalError ("LoadDICOM",
    // "DICOMHandler::LoadDICOM : problem while executing command (%d)") when the reader
    // cannot run, ("LoadDICOM", "DICOMHandler::LoadDICOM : problem while parsing xml file
    // (%d)") when its output does not load, and the configuration's own errors when the
    // setting is missing. The XML file is removed in every case.
    static std::unique_ptr<TiXmlDocument> LoadDICOM(const MyString& folder);
};
