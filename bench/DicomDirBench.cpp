// The DICOMDIR reader beside dcmtk's own reading of the same directory, in the same run:
//   DicomDirToXml run on a directory of one series of 100,000 images (XML file written);
//   dcmtk's DcmDicomDir loading that file and walking its record tree, reading every
//   attribute as text.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdicdir.h>
#include <dcmtk/dcmdata/dcdirrec.h>
#include <dcmtk/dcmdata/dcelem.h>
#include <dcmtk/oflog/oflog.h>

#include "bench/BenchSupport.h"
#include "tests/ConfigurableWindow/Bridges/DicomDirFixture.h"

// One DICOMDIR file is written on first use and read by both benchmarks, which ask for its path
// before their loops so that making it is not timed. The first starts the reader program as a
// child process in each iteration, so its time includes process start and the XML output. The
// second loads the file inside this process and visits the records with an explicit stack.
extern char** environ;

namespace {

constexpr int kImages = 100000;

// The run's private temporary folder.
std::string Folder() {
    static BenchFolders folders("kyl-dicom-bench", false);
    return folders.Root().string();
}

// One patient, study and series holding kImages image records, each with its file id and
// instance number.
const std::string& Directory() {
    static const std::string path = [] {
        using testsupport::DicomRecord_t;
        // The second value is the index of the parent record in this list, -1 for none. These
        // three must stay first and in this order, because every image names the series as parent
        // 2.
        std::vector<DicomRecord_t> records = {{"PATIENT", -1, "", {{{0x0010, 0x0010}, "FICTIF^BENCH"}, {{0x0010, 0x0020}, "B1"}}},
                                              {"STUDY", 0, "", {{{0x0020, 0x0010}, "1"}}},
                                              {"SERIES", 1, "", {{{0x0008, 0x0060}, "OT"}, {{0x0008, 0x103E}, "Bench"}}}};
        for (int i = 0; i < kImages; ++i)
            records.push_back({"IMAGE", 2, "IMAGES\\IM" + std::to_string(i), {{{0x0020, 0x0013}, std::to_string(i + 1)}}});
        const std::string file = Folder() + "/DICOMDIR";
        testsupport::WriteDicomDir(file, records);
        return file;
    }();
    return path;
}

void ReaderDicomDirToXml(benchmark::State& state) {
    const std::string output = Folder() + "/out.xml";
    std::vector<std::string> argv = {KYL_DICOMDIR_READER, Directory(), output};
    std::vector<char*> pointers;
    // The pointers refer into the strings of argv, which must not change while they are in use.
    // The closing null marks the end of the list for posix_spawn.
    for (std::string& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    for (auto _ : state) {
        pid_t child = 0;
        int status = 0;
        // The tests stop at the first failure, so waitpid runs only if a child was started. A
        // child ended by a signal counts as failed too.
        if (::posix_spawn(&child, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0 ||
            ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the reader failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kImages);
}
// Wall-clock time is used because the work happens in the child, whose processor time is not
// counted as this process's own.
BENCHMARK(ReaderDicomDirToXml)->Unit(benchmark::kMillisecond)->UseRealTime();

void RawDcmtkLoadAndWalk(benchmark::State& state) {
    // Keeps log output below the fatal level out of the measured time.
    OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
    const std::string& path = Directory();
    size_t texts = 0;
    for (auto _ : state) {
        DcmDicomDir directory(path.c_str());
        if (directory.error().bad()) {
            state.SkipWithError("dcmtk could not read the directory");
            break;
        }
        // The two vectors form one stack and grow and shrink together: a record being walked, and
        // the child of it visited last. A null there makes nextSub return the first child.
        std::vector<DcmDirectoryRecord*> open = {&directory.getRootRecord()};
        std::vector<DcmDirectoryRecord*> previous = {nullptr};
        while (!open.empty()) {
            DcmDirectoryRecord* record = open.back()->nextSub(previous.back());
            if (record == nullptr) {
                open.pop_back();
                previous.pop_back();
                continue;
            }
            // Has to be noted before the push below, which makes the record itself the top of the
            // stack.
            previous.back() = record;
            for (DcmObject* object = record->nextInContainer(nullptr); object != nullptr;
                 object = record->nextInContainer(object)) {
                OFString value;
                // Objects that are not elements, or that give no text, are passed over.
                if (auto* element = dynamic_cast<DcmElement*>(object); element != nullptr && element->getOFStringArray(value).good())
                    texts += value.size();
            }
            open.push_back(record);
            previous.push_back(nullptr);
        }
    }
    benchmark::DoNotOptimize(texts);
    state.SetItemsProcessed(state.iterations() * kImages);
}
BENCHMARK(RawDcmtkLoadAndWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
