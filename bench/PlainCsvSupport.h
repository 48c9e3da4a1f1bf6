#pragma once

// The direct counterpart of the CSV generator's file: cells written through a plain stream,
// and whole files read back to compare them.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "Utilities/MyString.h"

namespace plaincsv {

// One cell: the text in double quotes, each double quote inside doubled.
inline void WriteCell(std::ofstream& out, const MyString& value)
{
    out.put('"');
    const char* text = value.GetCString();
    if (std::memchr(text, '"', value.Size()) == nullptr) {
        out.write(text, value.Size());
    } else {
        for (uint32_t i = 0; i < value.Size(); ++i) {
            if (text[i] == '"')
                out.put('"');
            out.put(text[i]);
        }
    }
    out.put('"');
}

inline std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace plaincsv
