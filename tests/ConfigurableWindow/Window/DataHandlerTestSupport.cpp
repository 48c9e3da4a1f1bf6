/*
 * Writes the stored data the handler tests run on and turns what a handler or window shows into
 * values a test can compare. StoreSchema sets up the tables and relations that the record and link
 * helpers then refer to by id. Records come before links, because a link is made from the ids
 * their saves gave back. The last helpers only read: they reduce an accessor, a handler's record
 * or a save's outcome to a string, a number or a bool.
 */
#include "tests/ConfigurableWindow/Window/DataHandlerTestSupport.h"

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "Utilities/MyException.h"

namespace handler_test {

void StoreSchema()
{
    const auto& C = Configuration::TextStorageType;
    // The third value is the index within a storage type, so it restarts at 0 for each one: text
    // runs 0 to 4, while "Ville", "Sexe" and "Photo" are each 0 in their own.
    const std::vector<ConfiguredTableTypes::Field> fields{
        {C, 0, 0, "Nom", Configuration::TextFieldType},
        {C, 0, 1, "Actif", Configuration::BoolFieldType},
        {C, 0, 2, "Date", Configuration::DateFieldType},
        {C, 0, 3, "Heure", Configuration::TimeFieldType},
        {C, 0, 4, "Quand", Configuration::DateTimeFieltType},
        {Configuration::PhoneticTextStorageType, 0, 0, "Ville", Configuration::PhoneticTextFieldType},
        {Configuration::TableStorageType, 0, 0, "Sexe", Configuration::TableFieldType},
        {Configuration::BufferStorageType, 0, 0, "Photo", Configuration::ImageFieldType},
    };
    const ConfiguredTableTypes::Layout layout{{0, 1}, {0, 1}, {0, 1}, {0, 1}};
    // Every table gets the same fields, so text 0/0 is "Nom" in each and StoredRecord and NameOf
    // work on any of them.
    ConfiguredTableTypes::Store(kPractice.Val(), "Cabinets", layout, fields);
    ConfiguredTableTypes::Store(kPatient.Val(), "Patients", layout, fields);
    ConfiguredTableTypes::Store(kConsultation.Val(), "Consultations", layout, fields);
    ConfiguredTableTypes::Store(kDoctor.Val(), "Medecins", layout, fields);
    ConfiguredTableTypes::Store(kOutside.Val(), "Autres", layout, fields);
    const auto relation = [](const RelationId& id, const TableId& from, const TableId& to) {
        ConfigurableWindowRelationTypeAccess row;
        row.SetRelationId(id);
        row.SetRelationType(TableRelation::OneToMany);
        row.SetTable1Id(from);
        row.SetTable2Id(to);
        row.Save(true);
    };
    // The "one" side goes first, as Table1; Link keeps the same order with parent and child.
    // kOutside is in no relation here.
    relation(kPracticePatients, kPractice, kPatient);
    relation(kPatientConsultations, kPatient, kConsultation);
    relation(kDoctorConsultations, kDoctor, kConsultation);
}

DbId StoredRecord(const TableId& table, const char* name)
{
    ConfigurableWindowDataAccess record(table, DbId(DbId::NEW_ID), false);
    record.SetTextEntries(MyString("%s", name), kSub, Index(0));
    record.Save(true, false);
    // Read after the save, since the accessor was opened on NEW_ID.
    return record.GetConfigurableWindowData();
}

DbId Link(const RelationId& relation, const DbId& parent, const DbId& child)
{
    ConfigurableWindowRelationDataAccess link;
    link.SetRelationId(relation);
    link.SetTable1(parent);
    link.SetTable2(child);
    link.Save(true);
    return link.GetConfigurableWindowRelationDataID();
}

LinkedConsultation StoreLinkedConsultation()
{
    LinkedConsultation records;
    records.practice = StoredRecord(kPractice, "Cabinet Sud");
    records.patient = StoredRecord(kPatient, "Dupont");
    records.doctor = StoredRecord(kDoctor, "Dr Martin");
    records.consultation = StoredRecord(kConsultation, "Visite 1");
    Link(kPracticePatients, records.practice, records.patient);
    Link(kPatientConsultations, records.patient, records.consultation);
    Link(kDoctorConsultations, records.doctor, records.consultation);
    return records;
}

std::string NameOf(ConfigurableWindowDataAccess& accessor)
{
    return S(accessor.GetTextEntries(kSub, Index(0)));
}

int32_t Shown(ConfigurableWindowDataHandler& handler, const RelationPath& path, const TableId& table)
{
    DbId id = handler.GetDataAccessor(path, table).GetConfigurableWindowData();
    // Both marker ids are answered before the lookup below, which is left for ids of stored
    // records.
    if (id == DbId::NEW_ID)
        return -1;
    if (id == DbId::INVALID_ID)
        return -2;
    return ConfigurableWindowTableDataAccess::GetConfigurableWindowTableDataID(id).GetId();
}

bool SaysItFailed(RecordingWindow& window, const std::function<bool()>& save, std::string* text)
{
    // Counted first so that earlier failures don't matter: with 2 already said, a refused save
    // must leave exactly 3.
    const size_t before = window.failuresSaid.size();
    bool saved = true;
    try {
        saved = save();
    } catch (const MyException& error) {
        ADD_FAILURE() << "raised " << error.GetDescription().GetCString();
        return false;
    }
    // A failed expectation doesn't stop the function, so the text is still handed over and the
    // return repeats the count check.
    EXPECT_EQ(window.failuresSaid.size(), before + 1) << "said other than once";
    if (text != nullptr && window.failuresSaid.size() > before)
        *text = window.failuresSaid.back();
    return !saved && window.failuresSaid.size() == before + 1;
}

}  // namespace handler_test
