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

// The smallest application with a one-to-many list: the README's patient (kName, kBirth),
// each patient's consultations, listed on the patient's window, their add button opening the
// consultation's window.
inline constexpr const char* kConsultations = "Consultation";
inline constexpr const char* kReason = "Motif";                  // text
inline constexpr const char* kConsultationList = "Consultations";  // the relation, from the patient
inline constexpr const char* kConsultedBy = "Patient consulte";    // the relation, from the consultation
inline constexpr const char* kConsultationWindow = "Fiche consultation";
// A small window of the patient (name, birth), shown in a window container of the
// consultation's window: the consultation's parent record.
inline constexpr const char* kConsultedPatientWindow = "Patient consulte";

// The records of start 2: the names typed, the phonetically equal but differently spelt
// search text, the name after the edit.
inline constexpr const char* kDoctor = "Lambert";
inline constexpr const char* kPatientNames[] = {"Dupont", "Martin", "Bernard"};
inline constexpr const char* kSearchText = "Dupond";
inline constexpr const char* kEditedName = "Dupontel";

// The windows the designer makes, as the window list shows them.
inline constexpr const char* kPatientWindow = "Fiche patient";      // record window on A
inline constexpr const char* kPatientSearch = "Recherche patient";  // search window on A
inline constexpr const char* kDoctorWindow = "Fiche medecin";       // record window on B
inline constexpr const char* kDoctorSearch = "Recherche medecin";   // search window on B
// The window holding the tabbed search: its entries pair a search window with a record window.
inline constexpr const char* kStationWindow = "Accueil";
inline constexpr const char* kStationTitle = "Accueil";
inline constexpr const char* kPatientsEntry = "Patients";
inline constexpr const char* kDoctorsEntry = "Medecins";

// The buttons of the record windows.
inline constexpr const char* kHistoryButton = "Historique";
inline constexpr const char* kSaveButton = "Enregistrer";
// The README's patient's window with a button more, a script ending the program as scripts may;
// the search list's row menu entry copying its row's record.
inline constexpr const char* kQuitButton = "Quitter";
inline constexpr const char* kQuitScript = "os.exit()";
inline constexpr const char* kCopyButton = "Copier";
// A record window's button making a new record in it, and its button leaving it (a cancel).
inline constexpr const char* kNewButton = "Nouveau";
inline constexpr const char* kCancelButton = "Annuler";

// The main window's menu and its entry opening the station.
inline constexpr const char* kMenu = "Cabinet";
inline constexpr const char* kMenuEntry = "Patients";

// The run's plug-in: its "Modules" command, which writes the patients to a workbook, and the
// user its users' directory names.
inline constexpr const char* kExportCommand = "Exporter les patients";
inline constexpr const char* kUser = "Docteur Essai";

// The files the user's start writes in the start's output folder: the CSV element's list and
// the plug-in's workbook.
inline constexpr const char* kCsvFile = "patients.csv";
inline constexpr const char* kWorkbookFile = "patients.xlsx";

}  // namespace e2e::names
