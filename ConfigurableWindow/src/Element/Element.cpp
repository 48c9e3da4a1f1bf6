/*
 * Reads, writes, edits and runs the configuration record shared by the nodes of an element tree.
 * LoadConfiguration fills the record from a stored blob and passes the rest of that blob to the
 * concrete element's hook, and SaveConfiguration writes both back in the same order. The trigger
 * methods read the record's scripts at each call and run them around the virtual hooks on a
 * borrowed Lua manager. GetParameters and SetParameter are tied together by row position alone, so
 * a row added to one needs its place in the other and in GetNbCommonParameters.
 */
#include "ConfigurableWindow/src/Element/Element.h"

#include <wx/window.h>

#include "ConfigurableWindow/src/Lua/LuaManager.h"
#include "ConfigurableWindow/src/Lua/LuaSearchCriterionModule.h"
#include "ConfigurableWindow/src/Lua/LuaWindowHandles.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

namespace {

// Version words of the stored forms of the common record, oldest first.
constexpr uint32_t kVersionByteStatus = 0x7A6A30F;
constexpr uint32_t kVersionWordStatus = 0x7A6A310;
constexpr uint32_t kVersionValueScripts = 0x6E6560;
constexpr uint32_t kVersionEntryScripts = 0xC6523;
constexpr uint32_t kVersionMinSize = 0xDEBAD;
constexpr uint32_t kVersionSearchScript = 0x7BF606;
// The newest form is the word SaveConfiguration writes, so it has to stay the last rank here.
constexpr uint32_t kVersionCreationScripts = Element::CONFIGURATION_VERSION;

// The rank of a version word in the list above, or -1.
int FormRank(uint32_t version)
{
    // The position in this table is the rank that ParseElementConfiguration compares with, so a
    // new form goes at the end. For example kVersionMinSize has rank 4, and a record of rank 4 or
    // more holds the minimum sizes.
    static const uint32_t kForms[] = {kVersionByteStatus, kVersionWordStatus, kVersionValueScripts,
                                      kVersionEntryScripts, kVersionMinSize, kVersionSearchScript,
                                      kVersionCreationScripts};
    // The bound is the number of entries in kForms and must grow with it.
    for (int i = 0; i < 7; ++i) {
        if (kForms[i] == version)
            return i;
    }
    return -1;
}

// Every reader of a stored element form opens it here: the rank of its version word, or -1.
// The empty form (an element never configured, the main window's view) is -1 without a read,
// since a failed read raises and every raise is logged.
int OpenForm(const Buffer& buffer)
{
    if (buffer.GetRemainingReadSize() == 0)
        return -1;
    uint32_t version = 0;
    buffer >> version;
    return FormRank(version);
}

// Names the variable that OnTriggerElementChange puts in front of the value-change scripts; the
// two texts must agree.
const char* const kValueChangeHelp =
    "-- in_element_edition : boolean indicating if element is currently changing the value of element\n\n";
// Names the variable that GetSearchCriterions puts in front of the search script.
const char* const kSearchHelp = "-- search_criterions_id : id of the search criterions\n\n";

// The index of the first choice equal to `text` (case-sensitive), else 0.
uint32_t ChoiceIndex(const MyArray<wxString>& choices, const MyString& text)
{
    for (uint32_t i = 0; i < choices.GetSize(); ++i) {
        if (MyString(choices.GetElement(i)) == text)
            return i;
    }
    // An unknown text thus selects the first choice: no label for a label position, inherited for
    // a read/write status.
    return 0;
}

}  // namespace

Element::Element(SelectedEntryWindow* window, ViewConfigurator* viewConfigurator, SizerElement* parent,
                 bool canHaveGuiChildren, bool canHaveSizerChildrenWithWindow, bool canHaveSizerChildrenWithSizer,
                 bool defaultExtendable, const DbId& handledId, Type_t type, bool hasLabelPosition,
                 uint32_t defaultMargin)
    : window(window), viewConfigurator(viewConfigurator), canHaveGuiChildren(canHaveGuiChildren),
      canHaveSizerChildrenWithWindow(canHaveSizerChildrenWithWindow),
      canHaveSizerChildrenWithSizer(canHaveSizerChildrenWithSizer), defaultExtendable(defaultExtendable),
      defaultMargin(defaultMargin), hasLabelPosition(hasLabelPosition), nodeData(nullptr), handledId(handledId),
      type(type), inElementEdition(false)
{
    // The node receives `this` while the derived part is not yet constructed, so AddNode must not
    // call the element's pure virtual methods. The record still holds its plain defaults here;
    // LoadConfiguration fills it later.
    if (viewConfigurator != nullptr) {
        const Element* parentElement = parent;
        nodeData = viewConfigurator->AddNode(parentElement != nullptr ? parentElement->nodeData : nullptr, this);
    }
}

// A memberwise copy: the new element points to the same design node and has the same handled id,
// and no node is added for it.
Element::Element(const Element& other) = default;

Element::~Element()
{
    // Scripts may still hold a handle on this element: it must resolve to nothing from now on.
    ElementModule::Forget(this);
}

Element* Element::GetElementById(Type_t kind, const DbId& id)
{
    if (type == kind && handledId == id)
        return this;
    // The base hook returns null, which ends the search at an element that does not override it.
    return OnGetChildElementById(kind, id);
}

Element* Element::OnGetChildElementById(Type_t kind, const DbId& id)
{
    (void)kind;
    (void)id;
    return nullptr;
}

bool Element::OnHasSelectorToChange(const RelationPath&, TableId, DbStorageType, SubTableId, SubTableIndex)
{
    return false;
}

bool Element::GetTableEntry(const TableId&, DbId&)
{
    // The id passed in is left untouched when the answer is false.
    return false;
}

void Element::OnActionTriggered(const ActionHandlerId&, const Buffer&) {}

void Element::AutoSelectDisplayedElement(const TableId&, DbId&) {}

void Element::GetMultipleSelection(const TableId&, MyArray<DbId>&) const {}

void Element::AppendSearchResultFilter(const TableId&, const TableId&, const RelationPath&, const DbId&) {}

Buffer Element::UserAction(const Buffer& request)
{
    (void)request;
    // An empty answer; 100 is the capacity, not the size.
    return Buffer(100u);
}

// --- scripts ----------------------------------------------------------------------------------

void Element::RunScript(const MyString& script)
{
    if (script.IsEmpty())
        return;
    // The helper lives until the end of the function, so the manager stays borrowed while the
    // script runs.
    LuaManager::PoolHelper helper;
    helper.GetManager().TriggerScript(window->GetConfigurableWindow(), this, GetWindowPtrForParent(), script,
                                      Callback<MyString>());
}

void Element::CreationPre()
{
    RunScript(configuration.pre_creation_script);
    OnCreationPre();
}

void Element::CreationPost()
{
    // Here too the script comes first, so the post-creation script runs before the element's own
    // OnCreationPost.
    RunScript(configuration.post_creation_script);
    OnCreationPost();
}

void Element::OnTriggerChangeEntry(const RelationPath& path, TableId table)
{
    RunScript(configuration.pre_entry_change_script);
    ChangeEntry(path, table);
    // Not reached when ChangeEntry raises.
    RunScript(configuration.post_entry_change_script);
}

void Element::OnTriggerElementChange(const RelationPath& path, TableId table, DbStorageType storage,
                                     SubTableId subTable, SubTableIndex index)
{
    // The emptiness test is needed here because the text with its prefix is never empty, so
    // RunScript's own test would not stop it.
    if (!configuration.pre_value_change_script.IsEmpty()) {
        // The script receives the flag as a first line, such as "in_element_edition = true", so
        // its own first line becomes the second of the chunk. It is passed as an argument of the
        // format, which leaves percent signs inside it alone.
        RunScript(MyString("in_element_edition = %s\n%s", inElementEdition ? "true" : "false",
                           configuration.pre_value_change_script.GetCString()));
    }
    OnElementChanged(path, table, storage, subTable, index);
    // The flag is read again after the hook, so the post script sees its value at that moment,
    // which may differ from what the pre script saw.
    if (!configuration.post_value_change_script.IsEmpty()) {
        RunScript(MyString("in_element_edition = %s\n%s", inElementEdition ? "true" : "false",
                           configuration.post_value_change_script.GetCString()));
    }
}

void Element::GetSearchCriterions(SearchCriterions& criterions, const RelationPath& path)
{
    if (configuration.search_criteria_script.IsEmpty()) {
        OnGetSearchCriterions(criterions, path);
        return;
    }
    // RunScript is not used here: the criterions are registered in this manager's state, and the
    // script that uses their id must run in that same state.
    LuaManager::PoolHelper helper;
    LuaManager& manager = helper.GetManager();
    const int32_t id = SearchCriterionModule::PushSearchCriterions(manager.GetState(), criterions);
    manager.TriggerScript(window->GetConfigurableWindow(), this, GetWindowPtrForParent(),
                          MyString("search_criterions_id = %d\n%s", id, configuration.search_criteria_script.GetCString()),
                          Callback<MyString>());
}

// --- the stored record ------------------------------------------------------------------------

Element::ElementConfiguration_t Element::ParseElementConfiguration(const Buffer& buffer)
{
    bool ok = false;
    // For callers that accept the default record; they cannot tell it from a stored one.
    return ParseElementConfiguration(buffer, ok);
}

Element::ElementConfiguration_t Element::ParseElementConfiguration(const Buffer& buffer, bool& ok)
{
    ok = false;
    ElementConfiguration_t record;
    try {
        // Reading starts at the buffer's current position, which must be the start of the record.
        const int rank = OpenForm(buffer);
        if (rank >= 0) {
            record.name.Deserialise(buffer);
            buffer >> record.extendable;
            buffer >> record.nb_cols >> record.nb_rows >> record.margin;
            uint32_t labelPosition = 0;
            buffer >> labelPosition;
            // The number is not checked against the enumeration; GetParameters copes with one
            // outside its list.
            record.label_position = static_cast<LabelPosition_t>(labelPosition);
            if (rank == 0) {
                uint8_t status = 0;
                buffer >> status;
                // The oldest form holds a mere flag: zero becomes READ_WRITE_INHERITED and
                // anything else READ_ONLY.
                record.read_write_status = status != 0 ? 1 : 0;
            } else {
                buffer >> record.read_write_status;
            }
            // Each later form adds fields before the tab order, which stays last in every form. A
            // record of rank 3, for example, gives the four change scripts and then the tab order,
            // while the minimum sizes stay at -1 and the search and creation scripts stay empty.
            if (rank >= 2) {
                record.pre_value_change_script.Deserialise(buffer);
                record.post_value_change_script.Deserialise(buffer);
            }
            if (rank >= 3) {
                record.pre_entry_change_script.Deserialise(buffer);
                record.post_entry_change_script.Deserialise(buffer);
            }
            if (rank >= 4)
                buffer >> record.min_width >> record.min_height;
            if (rank >= 5)
                record.search_criteria_script.Deserialise(buffer);
            if (rank >= 6) {
                record.pre_creation_script.Deserialise(buffer);
                record.post_creation_script.Deserialise(buffer);
            }
            buffer >> record.tab_order;
            // Set only after the last read, so a record that breaks off midway counts as
            // unreadable.
            ok = true;
            return record;
        }
    } catch (const Buffer::InvalidIndex&) {
    } catch (const DeserialiseError&) {
    }
    // Leaves nothing for a later reader to take as the kind's block. A fresh record is returned,
    // so fields read before the failure are dropped.
    buffer.SetSeekPosition(buffer.GetSize());
    return ElementConfiguration_t();
}

MyString Element::ExtractNameFromConfiguration(const Buffer& buffer)
{
    try {
        // The name directly follows the version word in every form, so nothing beyond it is read.
        // A blob cut off after the name still gives its name here, although
        // ParseElementConfiguration rejects it.
        if (OpenForm(buffer) < 0)
            return MyString();
        MyString name;
        name.Deserialise(buffer);
        return name;
    } catch (const MyException&) {
        return MyString();
    }
}

void Element::LoadConfiguration(const Buffer& buffer)
{
    bool ok = false;
    configuration = ParseElementConfiguration(buffer, ok);
    if (ok) {
        // The read position now stands just behind the tab order, where the kind's block begins.
        OnLoadConfiguration(buffer);
    } else {
        // The hook runs before the four assignments below, so during this call the record still
        // holds the plain defaults of its structure.
        OnLoadConfiguration(Buffer(100u));
        configuration.name = GetDefaultName();
        configuration.extendable = defaultExtendable;
        configuration.margin = defaultMargin;
        // Differs from the structure's own default, which is NO_LABEL.
        configuration.label_position = LABEL_LEFT;
    }
    ReloadConfiguratorName();
    // A side at -1 sets no minimum: 200 and -1 limit the width only. With both at -1 the window's
    // minimum size is not touched. Zero counts as a set value.
    if (configuration.min_width >= 0 || configuration.min_height >= 0) {
        if (wxWindow* own = GetWindowPtrForParent())
            own->SetMinSize(wxSize(configuration.min_width, configuration.min_height));
    }
}

Buffer Element::SaveConfiguration()
{
    Buffer buffer(100u);
    // The order and widths below must match what ParseElementConfiguration reads for the highest
    // rank. A new field needs a new version word and rank, and a place before the tab order;
    // otherwise blobs already stored would be misread.
    buffer << CONFIGURATION_VERSION;
    configuration.name.Serialise(buffer);
    buffer << configuration.extendable;
    buffer << configuration.nb_cols << configuration.nb_rows << configuration.margin;
    buffer << static_cast<uint32_t>(configuration.label_position) << configuration.read_write_status;
    configuration.pre_value_change_script.Serialise(buffer);
    configuration.post_value_change_script.Serialise(buffer);
    configuration.pre_entry_change_script.Serialise(buffer);
    configuration.post_entry_change_script.Serialise(buffer);
    buffer << configuration.min_width << configuration.min_height;
    configuration.search_criteria_script.Serialise(buffer);
    configuration.pre_creation_script.Serialise(buffer);
    configuration.post_creation_script.Serialise(buffer);
    buffer << configuration.tab_order;
    // The kind's block has to come last, since loading hands over whatever follows the common
    // record.
    OnSaveConfiguration(buffer);
    return buffer;
}

void Element::ReloadConfiguratorName()
{
    if (viewConfigurator != nullptr)
        viewConfigurator->ReloadElemenName(this, configuration.name);
}

// --- parameters -------------------------------------------------------------------------------

MyArray<wxString> Element::GetLabelPositionChoices()
{
    // The position in the list is the stored LabelPosition_t value, so the order is fixed.
    // SetParameter finds the value again by comparing the translated texts.
    MyArray<wxString> choices;
    choices.AddElement(wxString(TranslatedString("Pas de label")));
    choices.AddElement(wxString(TranslatedString("Gauche")));
    choices.AddElement(wxString(TranslatedString("Au dessus")));
    return choices;
}

MyArray<wxString> Element::GetReadWriteChoices()
{
    // The position in the list is the stored status: 0 inherited, 1 read-only, 2 read-write.
    MyArray<wxString> choices;
    choices.AddElement(wxString("Herite"));
    choices.AddElement(wxString("Lecture seule"));
    choices.AddElement(wxString("Lecture/Ecriture"));
    return choices;
}

MyArray<ViewConfigurator::ParameterEntry_t> Element::GetParameters()
{
    using Row = ViewConfigurator::ParameterEntry_t;
    // A stored position or status outside the lists shows the first choice; the stored value
    // stays until the row is edited.
    auto chosen = [](const MyArray<wxString>& choices, uint32_t index) {
        return MyString(choices.GetElement(index < choices.GetSize() ? index : 0));
    };
    MyArray<Row> rows(50);
    // The row's position is the index SetParameter receives: 0 to 6 for the rows up to the minimum
    // height, then 7 for the label position if there is one, with the later rows moving up by one.
    rows.AddElement(Row::Text(TranslatedString("Nom :"), configuration.name));
    rows.AddElement(Row::Boolean(TranslatedString("Extensible :"), configuration.extendable));
    rows.AddElement(Row::Number(TranslatedString("Nb Colonnes :"), static_cast<int32_t>(configuration.nb_cols), 1, 10));
    rows.AddElement(Row::Number(TranslatedString("Nb Rangees :"), static_cast<int32_t>(configuration.nb_rows), 1, 10));
    rows.AddElement(Row::Number(TranslatedString("Marge :"), static_cast<int32_t>(configuration.margin), 0, 50));
    rows.AddElement(Row::Number(TranslatedString("Largeur min :"), configuration.min_width, -1, 5000));
    rows.AddElement(Row::Number(TranslatedString("Hauteur min :"), configuration.min_height, -1, 5000));
    if (hasLabelPosition) {
        const MyArray<wxString> choices = GetLabelPositionChoices();
        rows.AddElement(Row::Choice(TranslatedString("Position legende :"), choices,
                                    chosen(choices, static_cast<uint32_t>(configuration.label_position))));
    }
    const MyArray<wxString> statuses = GetReadWriteChoices();
    rows.AddElement(Row::Choice(TranslatedString("Lecture seule :"), statuses, chosen(statuses, configuration.read_write_status)));
    rows.AddElement(Row::Number(TranslatedString("Ordre de tabultation :"), static_cast<int32_t>(configuration.tab_order), 1, 10000));
    // A null window is tolerated here, and the script rows then carry a null script window.
    ConfigurableWindow* scriptWindow = window != nullptr ? window->GetConfigurableWindow() : nullptr;
    wxWindow* own = GetWindowPtrForParent();
    auto script = [&](const char* text, const MyString& value, const char* help) {
        rows.AddElement(Row::LuaScript(TranslatedString(text), value, MyString(help), scriptWindow, this, own));
    };
    // The seven script rows must keep the order of the `scripts` array in SetParameter.
    script("Scripts : changement de valeur - Pre", configuration.pre_value_change_script, kValueChangeHelp);
    script("Scripts : changement de valeur - Post", configuration.post_value_change_script, kValueChangeHelp);
    script("Scripts : changement d'element affiche - Pre", configuration.pre_entry_change_script, "");
    script("Scripts : changement d'element affiche - Post", configuration.post_entry_change_script, "");
    script("Scripts : ajout de parametres de recherche - remplacement", configuration.search_criteria_script,
           kSearchHelp);
    script("Scripts : creation - pre", configuration.pre_creation_script, "");
    script("Scripts : creation - post", configuration.post_creation_script, "");
    // The kind's rows come after the common ones, so its first row reaches OnSetParameter as index
    // 0.
    OnAppendParameters(rows);
    return rows;
}

void Element::SetParameter(uint32_t index, const ViewConfigurator::ParameterValue_t& value)
{
    // Counted down through the common rows: the first one the index reaches zero on applies.
    uint32_t i = index;
    // The lines after a call still use this element, so Reconfigure must leave it alive.
    auto reconfigure = [this] { window->Reconfigure(); };
    if (i == 0) {
        configuration.name = value.text;
        OnNameChanged(configuration.name);
        ReloadConfiguratorName();
        reconfigure();
    } else if (i == 1) {
        configuration.extendable = value.flag;
        reconfigure();
    } else if (i >= 2 && i <= 6) {
        switch (i) {
        case 2: configuration.nb_cols = static_cast<uint32_t>(value.number); break;
        case 3: configuration.nb_rows = static_cast<uint32_t>(value.number); break;
        case 4: configuration.margin = static_cast<uint32_t>(value.number); break;
        case 5: configuration.min_width = value.number; break;
        default: configuration.min_height = value.number; break;
        }
        reconfigure();
    } else {
        // From here `i` counts from the first row after the minimum height. Index 9 gives 2: with
        // a label position it drops to 1, the tab order; without one it stays 2, the first script.
        i -= 7;
        // Without this flag a label position edit, which leaves `i` at 0, would also be applied as
        // a read/write status.
        bool done = false;
        if (hasLabelPosition) {
            if (i == 0) {
                configuration.label_position = static_cast<LabelPosition_t>(ChoiceIndex(GetLabelPositionChoices(), value.text));
                reconfigure();
                done = true;
            } else {
                --i;
            }
        }
        if (!done) {
            if (i == 0) {
                configuration.read_write_status = ChoiceIndex(GetReadWriteChoices(), value.text);
                window->CheckReadOnly(false);
            } else if (i == 1) {
                configuration.tab_order = static_cast<uint32_t>(value.number);
                reconfigure();
            } else if (i >= 2 && i <= 8) {
                // No reconfiguration is needed, as the triggers read the script from the record
                // each time they run.
                MyString* scripts[] = {&configuration.pre_value_change_script, &configuration.post_value_change_script,
                                       &configuration.pre_entry_change_script, &configuration.post_entry_change_script,
                                       &configuration.search_criteria_script, &configuration.pre_creation_script,
                                       &configuration.post_creation_script};
                *scripts[i - 2] = value.script;
            }
        }
    }
    // The hook is called for common rows too, with a wrapped index: row 3 of 17 gives 4294967282.
    // A kind must therefore ignore indexes beyond its own rows. The named variable is needed
    // because the hook takes the index by reference and may change it.
    uint32_t own = index - GetNbCommonParameters();
    OnSetParameter(own, value);
}

}  // namespace ConfigurableWindow
