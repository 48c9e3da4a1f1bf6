#pragma once

// What the field entries' tests stand on: a real "Tulvo.db3" made by the packaged script,
// holding the card table (table 3) whose type has a field of every kind (the table field with
// a value list) and one stored card; two window types on it, an ordinary one and a search one,
// each with one view whose top-level entries a test adds through the facades; the window
// opened through ConfigurableWindow::GetInstance in a host frame under the test command's X
// server, on the stored card or on a new one.
//
// EntryWorld holds all of it whatever the mode; EntryTest is the local fixture, and the remote
// program puts the same world on the PostgreSQL test cluster. A kind's tests are a
// "<Kind>Test.cpp" file of this folder (FieldEntryTests takes every such file); its search
// cases that both engines must agree on join SearchEqualityCases.h.
//
// A test adds its entries, then opens:
//   AddEntry(kOrdinary, CW::NormalGuiElement::TextType, kName, Blob("Nom", section));
//   CW::ConfigurableWindow* window = Open(kOrdinary, card);
//   auto* entry = Only<CW::TextEntry>();

#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/spinctrl.h>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Element/ConfigurableStringConfiguration.h"
#include "ConfigurableWindow/src/Element/Element.h"
#include "ConfigurableWindow/src/Element/Gui/NormalGuiElement.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/TopLevelWindow/TopLevelWindowTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace entrytest {

namespace CW = ConfigurableWindow;

// A string configuration of one constant text.
inline MyArray<CW::ConfigurableStringConfiguration::Entry_t> Constant(const char* text)
{
    MyArray<CW::ConfigurableStringConfiguration::Entry_t> entries(50u);
    entries.AddElement(CW::ConfigurableStringConfiguration::Entry_t::OfText(MyString("%s", text)));
    return entries;
}
using CW::Configuration;

inline const CW::TableId kCards = CW::TableId::From(3);
inline const CW::TableId kOtherTable = CW::TableId::From(4);  // a table no window handles
inline const CW::WindowId kOrdinary = CW::WindowId::From(60);
inline const CW::WindowId kSearch = CW::WindowId::From(61);

// One field of the card table.
struct Slot {
    CW::DbStorageType bank;
    int32_t subTable;
    uint32_t index;
    CW::FieldType type;
    const char* label;

    CW::SubTableId Sub() const { return CW::SubTableId::From(subTable); }
    CW::SubTableIndex Index() const { return CW::SubTableIndex::From(index); }
    CW::FieldType Type() const { return type; }
};

// The card table's fields, one per field kind. Text bank, sub-table 0:
inline const Slot kName{Configuration::TextStorageType, 0, 0, Configuration::TextFieldType, "Nom"};
inline const Slot kNotes{Configuration::TextStorageType, 0, 1, Configuration::MultilineTextFieldType, "Notes"};
inline const Slot kEMail{Configuration::TextStorageType, 0, 2, Configuration::EMailFieldType, "Courriel"};
inline const Slot kPhone{Configuration::TextStorageType, 0, 3, Configuration::PhoneFieldType, "Telephone"};
inline const Slot kFax{Configuration::TextStorageType, 0, 4, Configuration::FaxFieldType, "Fax"};
inline const Slot kInteger{Configuration::TextStorageType, 0, 5, Configuration::IntegerFieldType, "Nombre"};
inline const Slot kFloat{Configuration::TextStorageType, 0, 6, Configuration::FloatFieldType, "Decimal"};
inline const Slot kFormatted{Configuration::TextStorageType, 0, 7, Configuration::FormattedTextFieldType, "Formate"};
inline const Slot kBool{Configuration::TextStorageType, 0, 8, Configuration::BoolFieldType, "Actif"};
inline const Slot kDate{Configuration::TextStorageType, 0, 9, Configuration::DateFieldType, "Date"};
// Text bank, sub-table 1:
inline const Slot kOptionalDate{Configuration::TextStorageType, 1, 0, Configuration::OptionalDateFieldType,
                                "Date optionnelle"};
inline const Slot kHour{Configuration::TextStorageType, 1, 1, Configuration::TimeFieldType, "Heure"};
inline const Slot kBits{Configuration::TextStorageType, 1, 2, Configuration::BitwiseBoolFieltType, "Options"};
// A text field the type marks unused, and a slot in a sub-table the type does not have.
inline const Slot kUnused{Configuration::TextStorageType, 1, 3, Configuration::TextFieldType, "Inutilise"};
inline const Slot kBeyond{Configuration::TextStorageType, 2, 0, Configuration::TextFieldType, "Hors"};
// The other banks:
inline const Slot kCity{Configuration::PhoneticTextStorageType, 0, 0, Configuration::PhoneticTextFieldType, "Ville"};
inline const Slot kSex{Configuration::TableStorageType, 0, 0, Configuration::TableFieldType, "Sexe"};
inline const Slot kPhoto{Configuration::BufferStorageType, 0, 0, Configuration::ImageFieldType, "Photo"};

// Every used slot, in the order above.
const std::vector<Slot>& AllSlots();

inline std::string S(const MyString& text)
{
    return std::string(text.GetCString(), text.Size());
}

// The field address of `slot` in the card table (from the main table).
Configuration::FieldEntry_t FieldOf(const Slot& slot, const CW::RelationPath& path = CW::RelationPath());

// A DisplayData blob: the common record named `name` (label on the left, the rest at the
// defaults), then `section`.
Buffer Blob(const char* name, const Buffer& section = Buffer(100u), uint32_t readWriteStatus = 0);

// `whole` without its last `drop` bytes.
Buffer Cut(const Buffer& whole, uint32_t drop);

// The common element record of the definition row `row` as its description's JSON gives it.
std::string ElementJson(const DbId& row);

// The criteria of `slot` in `bank` (a bank of the criteria's search tree), each as
// "<type> <value>", in order.
std::vector<std::string> CriteriaOf(const CW::SearchCriterions::BankCriterions_t& bank, const Slot& slot);

// A check box click as the toolkit sends it: the box takes `value`, then its event.
void Click(wxCheckBox& box, bool value);
// A spin control change by the user as the toolkit reports it: the control takes `value`
// (within its range), then its event.
void Spin(wxSpinCtrl& control, int value);

using HostFrame = toplevelwindowtest::RecordingFrame;

// A window type named `name` on `table` whose default selector shows the view `shown`.
void StoreWindowType(const CW::WindowId& window, const char* name, bool forSearch, const DbId& shown,
                     const CW::TableId& table = kCards);

// The card table, its window types and the host frame, stored and made through the facades
// of the mode in force; the local fixture below and the remote programs stand on it.
class EntryWorld {
public:
    // Stores the card table's type, the value list, the card and the two window types, and
    // makes the host frame. The database (local or remote) must be in place.
    void StartWorld();
    // Closes the opened window and destroys the frame.
    void StopWorld();


    // A field entry of `type` on `slot` in the view of `window`, shown after the entries added
    // before, on the card table unless `table` says otherwise, at the top level unless `parent`
    // names a sizer row of the view. Returns the definition row's id.
    DbId AddEntry(const CW::WindowId& window, const CW::NormalEntryType& type, const Slot& slot, const Buffer& blob,
                  const CW::TableId& table = kCards, const DbId& parent = DbId(DbId::NEW_ID));
    // Opens `window` on `record` (DbId::NEW_ID: a new card) in the host frame, shown; the
    // window opened before is destroyed first. Null when the window could not be built.
    CW::ConfigurableWindow* Open(const CW::WindowId& window, const DbId& record);
    // Destroys the opened window (its destructor saves quietly, as a host's close would).
    void Close();

    // The entries of class T in the opened window, in creation order.
    template <class T>
    std::vector<T*> All() const
    {
        return opened != nullptr ? guitest::All<T>(opened) : std::vector<T*>();
    }
    // The one entry of class T in the opened window; fails the test (null) unless there is
    // exactly one.
    template <class T>
    T* Only() const
    {
        const std::vector<T*> found = All<T>();
        EXPECT_EQ(found.size(), 1u);
        return found.size() == 1 ? found.front() : nullptr;
    }
    // Hosts the windows opened from now on in a read-only frame (the opened one is closed).
    void UseReadOnlyHost()
    {
        Close();
        delete frame;
        frame = new HostFrame(true);
        frame->SetSize(wxSize(800, 900));
    }
    // The entry of class T named `name` in the opened window; null when there is none.
    template <class T>
    T* Named(const char* name) const
    {
        for (T* entry : All<T>())
            if (S(entry->GetName()) == name)
                return entry;
        return nullptr;
    }

    // The opened window's record access on the card.
    ConfigurableWindowDataAccess& Record();
    // The stored text of `slot` of `card` (the database's, not a record access's).
    std::string StoredText(const Slot& slot, const DbId& card);
    // The criteria that the opened (search) window's elements give.
    CW::SearchCriterions Criteria();
    // Ids of the cards that the criteria of the opened search window find, ascending.
    std::vector<int32_t> Found();
    // What the criteria of the opened search window find: the stored texts of `slot` of the
    // cards found, sorted.
    std::vector<std::string> FoundTexts(const Slot& slot);
    // A new stored card with the given texts (text banks) and no other value; for a value-list
    // field the text names the entry ("Femme", "Homme", "<Autre & co>"; any other: none).
    DbId StoreCard(const std::vector<std::pair<Slot, std::string>>& texts);

    // What `generator` writes for the definition row `row` (its stored DisplayData) on the
    // description state `global`, which keeps counting inputs across calls.
    struct Description {
        std::string json, html, label;
        bool hasLabel = false;
    };
    static Description DescribeEntry(CW::ConfigurableWindow::GuiHtmlGenerator_t generator, const DbId& row,
                                     CW::HtmlGeneratorGlobalData_t& global);

    // The value list of kSex, in display order: "Femme", "Homme", "<Autre & co>".
    DbId female, male, other;
    // The stored card: "Dupont", "ligne 1\nligne 2", "dupont@example.org", "02 123 45 67",
    // "02 765 43 21", "42", "3.5", "" (formatted), "1", "2024-03-05", "2024-01-02",
    // "09:05:07", "9", city "Bruxelles", sex male, no photo.
    DbId card;
    DbId ordinaryView, searchView;
    HostFrame* frame = nullptr;
    CW::ConfigurableWindow* opened = nullptr;

private:
    int32_t nextOrder = 0;
};

// The local fixture: a fresh "Tulvo.db3" from the packaged script per test.
class EntryTest : public FacadeTest, protected EntryWorld {
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        UseRemoteDatabase = 0;
        StartWorld();
    }
    void TearDown() override
    {
        StopWorld();
        FacadeTest::TearDown();
    }
};

}  // namespace entrytest
