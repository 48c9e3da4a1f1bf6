// Writes the packaged creation script of the local cache: the script head (the schema
// statements and their additions), then the rows file as it stands.
// Usage: TulvoSchemaScriptWriter ROWS_FILE OUTPUT_FILE
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "ConfigurableWindow/src/Database/TulvoSchemaStatements.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " ROWS_FILE OUTPUT_FILE\n";
        return 2;
    }
    std::ifstream rowsFile(argv[1], std::ios::binary);
    if (!rowsFile) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream rows;
    rows << rowsFile.rdbuf();

    // Written beside the target and renamed, so a failed build leaves no partial script.
    const std::string temporary = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << TulvoSchemaScriptHead();
        out << rows.str();
        out.flush();
        if (!out) {
            std::cerr << "cannot write " << temporary << "\n";
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0) {
        std::cerr << "cannot rename " << temporary << " to " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
