#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/MyString.h"

// What a facade's generated test cases tell about it (see generate_facade.py, facade-test).
template <class Facade>
struct FacadeClass;

// Reaches a facade's class-wide statics, which only the class and its builder use.
template <class Facade>
struct FacadePeer : Facade {
    static bool& Deactivated() { return Facade::temporarily_deactivate_callback; }
    static int32_t TableNumber() { return Facade::TableId; }
    static int32_t BuilderTableNumber() { return Facade::GetBuilder().GetTableNumber(); }
};

// Collects the notification records a facade hands to a listener; `user` is the recorder.
template <class Record>
struct FacadeRecorder {
    std::vector<Record> records;

    static void Receive(void* data, void* user)
    {
        static_cast<FacadeRecorder*>(user)->records.push_back(*static_cast<const Record*>(data));
    }
    std::vector<uint32_t> Kinds() const
    {
        std::vector<uint32_t> kinds;
        for (const Record& record : records)
            kinds.push_back(record.Kind);
        return kinds;
    }
    void Clear() { records.clear(); }
};

inline std::string Text(const MyString& text)
{
    return std::string(text.GetCString(), text.Size());
}

inline ConfigurableWindow::TableId Table(int32_t n)
{
    return ConfigurableWindow::TableId::From(n);
}
