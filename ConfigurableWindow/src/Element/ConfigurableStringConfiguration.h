#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "Utilities/Buffer.h"
#include "Utilities/MyString.h"

namespace ConfigurableWindow {

// The home of the entry record of configurable strings (texts put together at run time from
// constant texts, table fields and formulas) and of their list operations.
class ConfigurableStringConfiguration {
public:
    // One entry of a configurable string. A plain value copied deeply; every member is kept
    // whatever the kind, and the kind decides which one is read.
    struct Entry_t {
        static constexpr uint32_t CONSTANT_TEXT = 0;
        static constexpr uint32_t TABLE_FIELD = 1;
        static constexpr uint32_t FORMULA = 2;

        // An invalid field, an empty text and an empty formula buffer (capacity 100). Whoever
        // makes an entry sets its kind; it starts as a constant text.
        Entry_t();
        Entry_t(const Entry_t&) = default;
        Entry_t(Entry_t&&) = default;
        Entry_t& operator=(const Entry_t&) = default;
        Entry_t& operator=(Entry_t&&) = default;

        uint32_t kind;
        Configuration::FieldEntry_t field;  // kind 1
        MyString text;                      // kind 0 (and any unknown kind)
        Buffer formula;                     // kind 2: the formula record in its serialised form
    };

    ConfigurableStringConfiguration() = delete;
};

}  // namespace ConfigurableWindow
