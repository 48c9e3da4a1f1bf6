/*
 * Exercises DICOMHandler from its settings to its results: listing the series of a folder, finding
 * optical discs through a mount table, and converting an image to JPEG. The fixture writes the
 * reader and converter commands into the configuration, and each test either runs the real tools
 * or replaces them with small shell scripts whose output and exit status it chooses. Results are
 * flattened into standard types for comparison, and the temporary folder is searched for documents
 * left behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "ConfigurableWindow/src/Bridges/DICOMHandler.h"
#include "Utilities/ConfigurationManager.h"
#include "tests/ConfigurableWindow/Bridges/DicomDirFixture.h"
#include "tests/Utilities/FilesTestSupport.h"
#include "tests/Utilities/SystemTestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Quoted;
using testsupport::ReadBytes;
using testsupport::RunTool;
using testsupport::WriteBytes;

// The text goes through "%s" so that a percent sign in a path or command is not read as a format.
MyString DicomText(const std::string& text) { return MyString("%s", text.c_str()); }
std::string Str(const MyString& text) { return std::string(text.GetCString(), text.Size()); }

// A small 24-bit BMP of one colour (no patient data anywhere).
std::string Bitmap() {
    // Eight pixels of three bytes make 24 bytes a row, already a multiple of four, so the rows
    // need no padding.
    const int width = 8, height = 8, rowBytes = 24;
    std::string bmp = "BM";
    // Appends the low `bytes` bytes of `value`, lowest first, as BMP stores its numbers: 246 in
    // four bytes gives F6 00 00 00.
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    // The file header: the whole size, 54 + 24 * 8 = 246, and the offset of the pixels, 54, which
    // is this header's 14 bytes plus the 40 of the next.
    put(54 + rowBytes * height, 4), put(0, 4), put(54, 4);
    // The picture's header: its own size, 8 by 8 pixels, one plane, 24 bits a pixel, no
    // compression and 192 bytes of pixels.
    put(40, 4), put(width, 4), put(height, 4), put(1, 2), put(24, 2), put(0, 4), put(rowBytes * height, 4);
    put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
    for (int i = 0; i < width * height; ++i)
        bmp += "\x32\x64\xC8";
    return bmp;
}

// Comparable copy of one series of the handler's list, in the order the handler gave.
struct Series_t {
    std::string description;
    std::vector<std::string> images;  // full names
};

// Turns the handler's list into standard strings and joins each image's folder and name, so that
// one comparison checks series, order and paths.
std::vector<Series_t> Listing(const MyArray<DICOMHandler::ImagesList_t>& list) {
    std::vector<Series_t> result;
    for (uint32_t s = 0; s < list.GetSize(); ++s) {
        Series_t series{Str(list.GetElement(s).seriesDescription), {}};
        for (uint32_t i = 0; i < list.GetElement(s).images.GetSize(); ++i)
            series.images.push_back(Str(MyFileSystemAccess::GetFullName(list.GetElement(s).images.GetElement(i))));
        result.push_back(series);
    }
    return result;
}

// Lets the vectors of series be compared; PrintTo below makes gtest show their content when they
// differ.
bool operator==(const Series_t& a, const Series_t& b) { return a.description == b.description && a.images == b.images; }
void PrintTo(const Series_t& s, std::ostream* out) {
    *out << "{" << s.description << ":";
    for (const std::string& image : s.images)
        *out << " " << image;
    *out << "}";
}

class DICOMHandlerTest : public testing::Test {
protected:
    DICOMHandlerTest() {
        fs::create_directories(scratch.Work() + "/bin");
        // The default is the real reader; a test that wants a fake one calls SetReader or
        // FakeReader afterwards, which overwrites the entry.
        SetReader(KYL_DICOMDIR_READER);
        ConfigurationManager::WriteString("General", "DICOMDIR_converted", "\"/usr/bin/dcmj2pnm\" +oj");
    }
    // The mount table is set through a static function and would outlast this fixture, so the
    // setting is withdrawn here.
    ~DICOMHandlerTest() override { DICOMHandler::SetMountTableForTests(""); }

    void SetReader(const std::string& command) { ConfigurationManager::WriteString("General", "DICOMDIR_Reader", DicomText(command)); }

    // A shell script standing in for a tool; returns its path.
    std::string Script(const std::string& name, const std::string& body) {
        const std::string path = scratch.Work() + "/bin/" + name;
        WriteBytes(path, "#!/bin/sh\n" + body + "\n");
        ::chmod(path.c_str(), 0755);
        // The mode set above lets the file be started as a program. Calling this again with the
        // same name replaces the script, which the loops over cases rely on.
        return path;
    }
    // A reader that writes `xml` and exits with `status`.
    void FakeReader(const std::string& xml, int status = 0) {
        // The reader gets the directory's path as $1 and the file to write as $2. The quoted 'XML'
        // delimiter stops the shell from expanding anything in the text.
        SetReader(Script("reader", "cat > \"$2\" <<'XML'\n" + xml + "\nXML\nexit " + std::to_string(status)));
    }
    // A folder holding a file named DICOMDIR (the fake readers do not read it).
    std::string Disc(const std::string& name, const std::string& dicomdirName = "DICOMDIR") {
        // `dicomdirName` lets a test give the directory's file another case; the folder is
        // returned as a full path.
        const std::string folder = scratch.Work() + "/" + name;
        fs::create_directories(folder);
        WriteBytes(folder + "/" + dicomdirName, "not read by the fake readers");
        return folder;
    }
    void MountTable(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        // The file is written before the handler is pointed at it, and a second call replaces the
        // first table.
        WriteBytes(scratch.Work() + "/mounts", text);
        DICOMHandler::SetMountTableForTests(DicomText(scratch.Work() + "/mounts"));
    }
    // The documents left in the private temporary folder.
    std::vector<std::string> TemporaryDocuments() {
        // The "Document_" prefix picks out the files the handler makes for its tools, so an empty
        // answer means that it removed them all.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(scratch.TemporaryFolder()))
            if (entry.path().filename().string().rfind("Document_", 0) == 0)
                names.push_back(entry.path().filename().string());
        return names;
    }

    // As a member it exists before the constructor's body writes settings into it, and it goes
    // only after the destructor's body.
    ScratchEnvironment scratch;
};

// A disc made by dcmtk's own tools, read by our reader and converted by dcmtk's converter.
TEST_F(DICOMHandlerTest, ARealDirectoryIsListedLabelledAndConverted) {
    // Blanks and both kinds of quotes in the folder's name test the quoting on the way to the
    // tools.
    const std::string disc = scratch.Work() + "/disc \"one\" 'a'";
    fs::create_directories(disc + "/IMAGES");
    WriteBytes(scratch.Work() + "/in.bmp", Bitmap());
    const std::string in = Quoted(scratch.Work() + "/in.bmp");
    const std::string common = " -k Modality=OT -k StudyID=1";
    // The order matters: the second and third images take their series or study from the first,
    // the directory is built once all three exist, and the renaming comes last.
    const std::vector<std::string> commands = {
        "img2dcm -i BMP " + in + " IMAGES/IM0001" + common +
            " -k PatientName=FICTIF^TEST -k PatientID=T1 -k SeriesNumber=1 -k InstanceNumber=1",
        "img2dcm -i BMP " + in + " IMAGES/IM0002 --series-from IMAGES/IM0001 -k Modality=OT -k InstanceNumber=2",
        "img2dcm -i BMP " + in + " IMAGES/IM0003 --study-from IMAGES/IM0001" + common + " -k SeriesNumber=2 -k InstanceNumber=1",
        "dcmmkdir +r +I IMAGES",
        // As a disc may show them: other case for the folder and the directory's own name.
        "mv IMAGES images && mv DICOMDIR dicomdir",
    };
    for (const std::string& command : commands) {
        std::string output;
        ASSERT_EQ(RunTool("cd " + Quoted(disc) + " && " + command, &output), 0) << command << ": " << output;
    }

    // No image was given a series description, hence "N/A" twice. The directory names the folder
    // IMAGES, but the paths must carry the "images" found on the disc.
    EXPECT_EQ(Listing(DICOMHandler::ScanMediasForImages(DicomText(disc))),
              (std::vector<Series_t>{{"N/A", {disc + "/images/IM0001", disc + "/images/IM0002"}},
                                     {"N/A", {disc + "/images/IM0003"}}}));

    // A mount table writes a blank as \040, since blanks separate its fields; the handler has to
    // turn it back.
    std::string escaped;
    for (char c : disc)
        escaped += c == ' ' ? std::string("\\040") : std::string(1, c);
    // Only the second line should count: the first is no optical file system, and the folder of
    // the third has no directory file at its top.
    MountTable({"/dev/sda1 / ext4 rw,relatime 0 0", "/dev/sr0 " + escaped + " iso9660 ro 0 0",
                "/dev/sr1 " + scratch.Work() + " udf ro 0 0"});
    const MyArray<DICOMHandler::MediaResult_t> discs = DICOMHandler::ScanMediasForDICOMFiles(DICOMHandler::MEDIA_OPTICAL);
    ASSERT_EQ(discs.GetSize(), 1u);
    EXPECT_EQ(Str(discs.GetElement(0).rootFolder), disc);
    // The label is the folder followed by the patient's name, as given to img2dcm, in parentheses.
    EXPECT_EQ(Str(discs.GetElement(0).label), disc + " (FICTIF^TEST)");
    // The same mount table must give nothing for the media type of value 1.
    EXPECT_EQ(DICOMHandler::ScanMediasForDICOMFiles(static_cast<DICOMHandler::MediaType_t>(1)).GetSize(), 0u);

    // The name is given as it is on the disc after the renaming, with the folder in lower case.
    const MyFileSystemAccess::FileName_t jpeg =
        DICOMHandler::GetJPegImage(MyFileSystemAccess::FileName_t{"IM0001", DicomText(disc + "/images")});
    ASSERT_FALSE(jpeg.name.IsEmpty());
    EXPECT_EQ(Str(jpeg.path), scratch.TemporaryFolder());
    EXPECT_EQ(ReadBytes(Str(MyFileSystemAccess::GetFullName(jpeg))).substr(0, 3), "\xFF\xD8\xFF");
    // The JPEG is the only document left, so the files the earlier scans had the reader write are
    // gone.
    EXPECT_EQ(TemporaryDocuments(), std::vector<std::string>{Str(jpeg.name)});
}

// Directories our reader must survive, written with dcmtk: the listing keeps the sound part.
TEST_F(DICOMHandlerTest, HostileDirectoriesListTheirSoundSeries) {
    using testsupport::DicomRecord_t;
    const std::string disc = scratch.Work() + "/hostile";
    fs::create_directories(disc);
    // Group and element of the series description; the XML of the next test writes the same pair
    // in decimal, 8 and 4158.
    const std::pair<unsigned, unsigned> description{0x0008, 0x103E};
    struct Case {
        std::string what;
        // The second value of a record is the index of its parent in this vector, -1 for a record
        // at the top.
        std::vector<DicomRecord_t> records;
        std::vector<Series_t> expected;
    };
    std::vector<DicomRecord_t> deep = {{"PATIENT", -1, "", {}}, {"STUDY", 0, "", {}}};
    for (int level = 0; level < 15000; ++level) {
        // Each series hangs below the one before: level 0 has two records and takes index 1, the
        // study; level 1 has four and takes index 2, the series of level 0, skipping its image.
        const int parent = static_cast<int>(deep.size()) - (level == 0 ? 1 : 2);
        deep.push_back({"SERIES", parent, "", {}});
        // The index is computed before the image is added, so it is that of the series just
        // pushed.
        deep.push_back({"IMAGE", static_cast<int>(deep.size()) - 1, "IMG\\I" + std::to_string(level), {}});
    }
    // In the first case the misspelt type is no series, so its image BAD must not appear, and the
    // odd record below the sound series must not add I2 to it.
    const std::vector<Case> cases = {
        {"a record type with a byte above 0x7F beside a sound series",
         {{"PATIENT", -1, "", {}},
          {"STUDY", 0, "", {}},
          {"SERIE\xC9", 1, "", {}},
          {"IMAGE", 2, "IMG\\BAD", {}},
          {"SERIES", 1, "", {{description, "Sound"}}},
          {"IMAGE", 4, "IMG\\I1", {}},
          {"\xE9", 4, "IMG\\I2", {}}},
         {{"Sound", {disc + "/IMG/I1"}}}},
        // Below the image level nothing is read: 15,000 series nested in one another give the
        // first one with its image and the second, cut off, without any.
        {"series nested 15,000 deep", deep, {{"N/A", {disc + "/IMG/I0"}}, {"N/A", {}}}},
    };
    for (const Case& c : cases) {
        testsupport::WriteDicomDir(disc + "/DICOMDIR", c.records);
        EXPECT_EQ(Listing(DICOMHandler::ScanMediasForImages(DicomText(disc))), c.expected) << c.what;
    }
}

TEST_F(DICOMHandlerTest, TheReadersXmlGivesTheSeriesAndTheirImages) {
    const std::string disc = Disc("disc");
    struct Case {
        std::string what;
        std::string xml;
        int status;
        std::vector<Series_t> expected;
    };
    // The file is relative to the disc, so it is expected back as the disc's path followed by
    // /IMG/I1.
    const std::string image1 = "<record type=\"IMAGE\"><file>IMG/I1</file></record>";
    // Group 8 with tag 4158 is the only source of a description: a series with other tags is
    // listed as "N/A", and one without images is still listed. The accents arrive in UTF-8 and
    // come out as single bytes, C3 A9 becoming E9. Missing, empty, absolute or upward-leading file
    // names drop their image but not the series. Exit code 3 does not matter as long as the XML
    // loads.
    const std::vector<Case> cases = {
        {"descriptions and their absence",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DICOMDIR><record type=\"PATIENT\"><record type=\"STUDY\">"
         "<record type=\"SERIES\"><group groupid=\"8\"><tag tagid=\"4158\">Thorax \xC3\xA9t\xC3\xA9</tag></group>" + image1 +
             "<record type=\"IMAGE\"><file>IMG/I2</file></record></record>"
         "<record type=\"SERIES\"><group groupid=\"32\"><tag tagid=\"17\">2</tag></group>"
         "<record type=\"IMAGE\"><file>IMG/I3</file></record></record>"
         "<record type=\"SERIES\"><group groupid=\"8\"><tag tagid=\"96\">OT</tag></group></record>"
         "</record></record></DICOMDIR>",
         0,
         {{"Thorax \xE9t\xE9", {disc + "/IMG/I1", disc + "/IMG/I2"}}, {"N/A", {disc + "/IMG/I3"}}, {"N/A", {}}}},
        {"images without a usable file are left out",
         "<DICOMDIR><record type=\"SERIES\">"
         "<record type=\"IMAGE\"></record><record type=\"IMAGE\"><file></file></record>"
         "<record type=\"IMAGE\"><file>../../etc/passwd</file></record>"
         "<record type=\"IMAGE\"><file>/etc/passwd</file></record>"
         "<record type=\"IMAGE\"><file>IMG\\..\\..\\x</file></record>" + image1 + "</record></DICOMDIR>",
         0,
         {{"N/A", {disc + "/IMG/I1"}}}},
        {"a description tag without text ends the listing",
         "<DICOMDIR><record type=\"SERIES\">" + image1 + "</record>"
         "<record type=\"SERIES\"><group groupid=\"8\"><tag tagid=\"4158\"></tag></group>" + image1 + "</record>"
         "<record type=\"SERIES\">" + image1 + "</record></DICOMDIR>",
         0,
         {{"N/A", {disc + "/IMG/I1"}}}},
        {"a reader's positive exit code with good XML", "<DICOMDIR><record type=\"SERIES\">" + image1 + "</record></DICOMDIR>",
         3, {{"N/A", {disc + "/IMG/I1"}}}},
        {"XML that does not load", "<DICOMDIR><record type=\"SERIES\">", 0, {}},
        {"nothing written", "", 0, {}},
    };
    for (const Case& c : cases) {
        FakeReader(c.xml, c.status);
        EXPECT_EQ(Listing(DICOMHandler::ScanMediasForImages(DicomText(disc))), c.expected) << c.what;
    }
    // A reader that cannot be started gives an empty list, like one that writes nothing.
    SetReader(scratch.Work() + "/bin/no-such-reader");
    EXPECT_TRUE(Listing(DICOMHandler::ScanMediasForImages(DicomText(disc))).empty());
    // Checked once after all the cases, so neither the failing readers nor the broken XML may
    // leave a document behind.
    EXPECT_EQ(TemporaryDocuments(), std::vector<std::string>{});
}

TEST_F(DICOMHandlerTest, EachPathReachesTheToolsAsOneArgument) {
    const std::string disc = Disc("a \"disc\" with 'quotes' ; and blanks");
    const std::string record = scratch.Work() + "/arguments";
    // The program is quoted and followed by an option, so the directory moves to $2 and the output
    // to $3. The script records one argument a line, which would show a path split at its blanks
    // as extra lines.
    SetReader("\"" + Script("reader", "for a in \"$@\"; do echo \"$a\"; done > " + Quoted(record) +
                                          "\necho '<DICOMDIR/>' > \"$3\"") + "\" --option");
    DICOMHandler::ScanMediasForImages(DicomText(disc));
    const std::vector<std::string> arguments = Lines(ReadBytes(record));
    // ASSERT, because the three elements are indexed just below.
    ASSERT_EQ(arguments.size(), 3u);
    EXPECT_EQ(arguments[0], "--option");
    EXPECT_EQ(arguments[1], disc + "/DICOMDIR");
    EXPECT_TRUE(arguments[2].rfind(scratch.TemporaryFolder() + "/Document_", 0) == 0) << arguments[2];

    // This command has blanks in its path and no quotes around it, and must still be started as
    // one program.
    ConfigurationManager::WriteString("General", "DICOMDIR_converted",
                                      DicomText(Script("converter with blank", "for a in \"$@\"; do echo \"$a\"; done > " +
                                                                              Quoted(record) + "\necho jpeg > \"$2\"")));
    const MyFileSystemAccess::FileName_t jpeg = DICOMHandler::GetJPegImage(MyFileSystemAccess::FileName_t{"IM 1", DicomText(disc)});
    EXPECT_FALSE(jpeg.name.IsEmpty());
    // Exactly two arguments, the image and then the file to write; the second is also the name
    // returned to the caller.
    EXPECT_EQ(Lines(ReadBytes(record)), (std::vector<std::string>{disc + "/IM 1", Str(MyFileSystemAccess::GetFullName(jpeg))}));
}

TEST_F(DICOMHandlerTest, DiscsAreListedByThePatientOfTheirFirstRecord) {
    // One disc has its directory in lower case and the other in upper case; both must be found.
    const std::string good = Disc("good", "dicomdir");
    const std::string other = Disc("other");
    const std::string empty = scratch.Work() + "/empty";
    fs::create_directories(empty);
    // The third disc has no directory file. The last line shows the first folder again on a file
    // system that is not optical, so counting it would list that label twice.
    MountTable({"/dev/sr0 " + good + " iso9660 ro 0 0", "/dev/sr1 " + other + " udf ro 0 0",
                "/dev/sr2 " + empty + " iso9660 ro 0 0", "/dev/sdb1 " + good + " vfat rw 0 0"});
    struct Case {
        std::string what;
        std::string readerBody;  // per disc, by its folder name in $1
        std::vector<std::string> labels;
    };
    // Makes a piece of shell script that answers only when $1 lies in `folder`. Two of them joined
    // give each disc its own XML in a single reader.
    const auto xmlFor = [](const std::string& folder, const std::string& xml) {
        return "case \"$1\" in *" + folder + "/*) cat > \"$2\" <<'XML'\n" + xml + "\nXML\n;; esac";
    };
    // Group 16 with tag 16 in the first record holds the patient's name that goes into the label.
    const std::string patient = "<DICOMDIR><record><group groupid=\"16\"><tag tagid=\"16\">FICTIF^UN</tag></group></record></DICOMDIR>";
    // A disc whose name cannot be read is left out entirely rather than listed without one; it
    // does not keep the other disc from being listed.
    const std::vector<Case> cases = {
        {"both read", xmlFor("good", patient) + "\n" + xmlFor("other", patient), {good + " (FICTIF^UN)", other + " (FICTIF^UN)"}},
        {"no group 16 on the second",
         xmlFor("good", patient) + "\n" +
             xmlFor("other", "<DICOMDIR><record><group groupid=\"8\"><tag tagid=\"16\">X</tag></group></record></DICOMDIR>"),
         {good + " (FICTIF^UN)"}},
        {"no tag 16 and unreadable XML",
         xmlFor("good", "<DICOMDIR><record><group groupid=\"16\"><tag tagid=\"32\">X</tag></group></record></DICOMDIR>") +
             "\n" + xmlFor("other", "<DICOMDIR"),
         {}},
    };
    for (const Case& c : cases) {
        SetReader(Script("reader", c.readerBody));
        const MyArray<DICOMHandler::MediaResult_t> discs = DICOMHandler::ScanMediasForDICOMFiles(DICOMHandler::MEDIA_OPTICAL);
        std::vector<std::string> labels;
        for (uint32_t i = 0; i < discs.GetSize(); ++i)
            labels.push_back(Str(discs.GetElement(i).label));
        EXPECT_EQ(labels, c.labels) << c.what;
    }
    // Holds after readings that succeeded, lacked the name or gave broken XML alike.
    EXPECT_EQ(TemporaryDocuments(), std::vector<std::string>{});
}

TEST_F(DICOMHandlerTest, AConverterThatFailsGivesNoImageAndLeavesNoFile) {
    const std::string disc = Disc("disc");
    // Unlike the reader, the converter must exit with zero: c1 leaves some output, but its status
    // 1 rejects it. A zero status is not enough either, as c2 writes no image.
    const std::vector<std::pair<std::string, std::string>> converters = {
        {"exits non-zero", "\"" + Script("c1", "echo partial > \"$2\"; exit 1") + "\""},
        {"writes nothing", "\"" + Script("c2", "exit 0") + "\""},
        {"cannot be started", scratch.Work() + "/bin/no-such-converter"},
    };
    for (const auto& [what, command] : converters) {
        ConfigurationManager::WriteString("General", "DICOMDIR_converted", DicomText(command));
        const MyFileSystemAccess::FileName_t jpeg = DICOMHandler::GetJPegImage(MyFileSystemAccess::FileName_t{"IM1", DicomText(disc)});
        // A failure is told by an empty name and an empty path together.
        EXPECT_TRUE(jpeg.name.IsEmpty() && jpeg.path.IsEmpty()) << what;
        // Checked inside the loop, so that a leftover is reported with the converter that caused
        // it; c1's partial file must be deleted too.
        EXPECT_EQ(TemporaryDocuments(), std::vector<std::string>{}) << what;
    }
}

}  // namespace
