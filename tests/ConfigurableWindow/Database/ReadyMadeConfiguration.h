#pragma once

// Empties the tables of the ready-made configuration in a cache made by the packaged script (the
// shipped table-link field row stays), for tests and benchmarks that store their own rows there.
inline constexpr const char* kRemoveReadyMadeConfiguration =
    "DELETE FROM ConfigurableWindowTableType; DELETE FROM ConfigurableWindowTableTypeText; "
    "DELETE FROM ConfigurableWindowRelationType; DELETE FROM ConfigurableWindowWindowType; "
    "DELETE FROM ConfigurableWindowWindowEntry; DELETE FROM ConfigurableWindowGUISizer";
