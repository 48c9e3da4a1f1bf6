#pragma once

// The names the run's designer gives and its user sees; shared by the steps and the checks.
namespace e2e::names {

// Table A, its fields.
inline constexpr const char* kPatients = "Patient";
inline constexpr const char* kName = "Nom";              // phonetic text, keeps its history
inline constexpr const char* kBirth = "Naissance";       // date
inline constexpr const char* kWeight = "Poids";          // number
inline constexpr const char* kGroup = "Groupe";          // value list
inline constexpr const char* kGroupValues[] = {"Groupe A", "Groupe B", "Groupe O"};

// Table B, its field, the relation (each patient has one partner doctor).
inline constexpr const char* kDoctors = "Medecin";
inline constexpr const char* kDoctorName = "NomMedecin";
inline constexpr const char* kAttending = "Medecin traitant";

// The records of start 2: the names typed, the phonetically equal but differently spelt
// search text, the name after the edit.
inline constexpr const char* kDoctor = "Lambert";
inline constexpr const char* kPatientNames[] = {"Dupont", "Martin", "Bernard"};
inline constexpr const char* kSearchText = "Dupond";
inline constexpr const char* kEditedName = "Dupontel";

// The test plug-in's "Modules" command, which writes the patients to a workbook, and its id.
inline constexpr const char* kExportCommand = "Exporter les patients";
inline constexpr int kExportPluginId = 5501;

}  // namespace e2e::names
