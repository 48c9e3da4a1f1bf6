#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyException.h"
#include "Utilities/MyStaticInitialisator.h"

// A private temporary root for one benchmark run: the per-user folders point into it and the
// singleton registry lives as long as this object; with a data directory, "<root>/data" is also
// made and set as the setting "Data_Dir". Everything goes again, registry first, at the end.
class BenchFolders {
public:
    // The root is "<system temporary folder>/<prefix>.XXXXXX"; the run is aborted when it
    // cannot be made.
    BenchFolders(const std::string& prefix, bool withDataDir)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + ".XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        m_root = pattern;
        for (const char* variable : {"KYL_HOME", "TMPDIR", "XDG_RUNTIME_DIR"}) {
            std::filesystem::create_directories(m_root / variable);
            std::filesystem::permissions(m_root / variable, std::filesystem::perms::owner_all);
            setenv(variable, (m_root / variable).c_str(), 1);
        }
        if (withDataDir) {
            m_data = m_root / "data";
            std::filesystem::create_directories(m_data);
        }
        m_registry = std::make_unique<MyStaticInitialisator>();
        if (withDataDir) {
            ConfigurationManager::WriteString("General", "Data_Dir", MyString("%s", m_data.c_str()));
        }
    }
    ~BenchFolders()
    {
        m_registry.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    BenchFolders(const BenchFolders&) = delete;
    BenchFolders& operator=(const BenchFolders&) = delete;

    const std::filesystem::path& Root() const { return m_root; }
    // Empty without a data directory.
    const std::filesystem::path& DataDir() const { return m_data; }

private:
    std::filesystem::path m_root;
    std::filesystem::path m_data;
    std::unique_ptr<MyStaticInitialisator> m_registry;
};

// The one `Setting` of the run (the data a benchmark program writes before it measures), made
// at the first call; a construction that raises ends the run with its description. A private
// constructor befriends this function.
template <class Setting>
Setting& RunSetting()
{
    try {
        static Setting setting;
        return setting;
    } catch (const MyException& e) {
        std::fprintf(stderr, "%s\n", e.GetDescription().GetCString());
        std::abort();
    }
}

// The folders of the whole run, with a data directory: made under `prefix` at the first call,
// the same ones at every later call, gone at the end of the run.
inline BenchFolders& RunFolders(const std::string& prefix)
{
    static BenchFolders folders(prefix, true);
    return folders;
}

// Runs `lookup(k)` once per iteration, k walking the keys 0 to keys - 1 in a scattered order
// (steps of 7919, a prime, so that neighbouring iterations hit distant rows), reports the rows
// the look-ups return as the rate "rows" and returns their total.
template <class Lookup>
int64_t RunScatteredLookups(benchmark::State& state, int keys, const Lookup& lookup)
{
    int64_t rows = 0;
    int k = 0;
    for (auto _ : state) {
        k = (k + 7919) % keys;
        rows += lookup(k);
    }
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
    return rows;
}
