// A small archiver as any program on libzip writes one, with libzip's defaults: every file
// under FOLDER (the current one unless given) added from its file by its path relative to it,
// and nothing else (no comment, no extra field, libzip's own attributes and compression).
// Usage: KylTestLibzipArchiver ARCHIVE [FOLDER]

#include <cstdio>
#include <filesystem>
#include <string>

#include <zip.h>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
        return 2;
    const std::filesystem::path folder = argc == 3 ? argv[2] : ".";
    int error = 0;
    zip_t* archive = zip_open(argv[1], ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr)
        return 1;
    for (const auto& file : std::filesystem::recursive_directory_iterator(folder)) {
        if (!file.is_regular_file())
            continue;
        const std::string name = file.path().lexically_relative(folder).string();
        zip_source_t* source = zip_source_file(archive, file.path().c_str(), 0, -1);
        if (source == nullptr || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), zip_strerror(archive));
            zip_source_free(source);
            zip_discard(archive);
            return 1;
        }
    }
    return zip_close(archive) == 0 ? 0 : 1;
}
