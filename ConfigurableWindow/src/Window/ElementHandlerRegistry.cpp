// The registry of element kinds of ConfigurableWindow: one process-wide Builder reached only
// through the class's static operations.

#include <vector>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Element/Element.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/Window/BuiltInElementKinds.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "Utilities/MyDictionary.h"
#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

namespace {

// Drawn once and kept constant, so that each GetInstance call asks for the same container.
const uint32_t kBuilderId = MyStaticInitialisator::GetUniqueIdentifier();

// Field types are keyed without their save-history flag.
FieldType Plain(const FieldType& type)
{
    // Registration and lookup both key through here, so a type carrying the flag and the same type
    // without it meet in one entry. Skipping it on either side would make flagged types miss their
    // kinds.
    return FieldType::FromRaw(type.ParsedVal());
}

// Looks `key` up in `dictionary`: its value, or null.
template <class K, class V>
V Lookup(const MyDictionary<K, V>& dictionary, const K& key)
{
    // An unknown key and a key registered with a null value give the same null, so callers can't
    // tell the two apart.
    const auto* entry = dictionary.Find(key);
    return entry != nullptr ? entry->value : nullptr;
}

}  // namespace

// Holds four families of kinds: normal, sizer, special and table link. Each family is spread over
// parallel dictionaries with the same keys, which one Register method fills together, so a kind
// found in one is also in its siblings. The static operations of ConfigurableWindow read these
// members directly.
class ConfigurableWindow::Builder {
public:
    // The built-in kinds, before any other registration can run.
    Builder()
    {
        // Calls the member Register methods, not the static handlers: those go through
        // GetInstance, which would be asked for this Builder while it is still being built.
        const BuiltInElementKinds& kinds = BuiltInElementKinds::Get();
        // The order of this list is the order in which built-in kinds are later offered for a
        // field type, ahead of kinds registered afterwards.
        for (const auto& kind : kinds.gui)
            RegisterNormal(kind.type, ToArray(kind.fieldTypes), ToArray(kind.searchFieldTypes), TranslatedString(kind.label),
                           kind.instanciator, kind.generator);
        for (const auto& kind : kinds.sizers)
            RegisterSizer(kind.type, TranslatedString(kind.label), kind.instanciator, kind.generator);
        for (const auto& kind : kinds.tableLinks)
            RegisterTableLink(kind.type, kind.instanciator, kind.generator);
        // Built-in specials carry no table list. One whose forAllTables is false can still be
        // instantiated by type, but GetRegisteredSpecialEntriesForTable doesn't offer it.
        for (const auto& kind : kinds.specials)
            RegisterSpecial(kind.type, MyArray<TableId>(), TranslatedString(kind.label), kind.instanciator, kind.generator,
                            kind.forAllTables);
    }
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    // Each registration raises at its first insert for a known kind and then changes nothing.
    void RegisterNormal(NormalEntryType type, const MyArray<FieldType>& fieldTypes,
                        const MyArray<FieldType>& searchFieldTypes, const MyString& label,
                        GuiInstanciator_t instanciator, GuiHtmlGenerator_t generator)
    {
        // This insert is the guard against duplicates, so it must stay ahead of the filing below.
        // Were the filing done first, a refused second registration would leave its kind listed
        // twice under its field types.
        guiInstanciators.Insert(type, instanciator);
        guiHtmlGenerators.Insert(type, generator);
        guiLabels.Insert(type, label);
        // Appends the kind to the list of each given field type. With A already holding {3},
        // filing kind 7 under A and B gives A {3, 7} and B {7}.
        auto file = [&type](MyDictionary<FieldType, MyArray<NormalEntryType>>& byType, const MyArray<FieldType>& types) {
            for (uint32_t i = 0; i < types.GetSize(); ++i) {
                const FieldType key = Plain(types.GetElement(i));
                // Insert raises on a known key, so the empty list is created only for the first
                // kind of a field type; later kinds append to it.
                if (!byType.Exists(key))
                    byType.Insert(key, MyArray<NormalEntryType>());
                byType.Get(key).AddElement(type);
            }
        };
        // The two indexes are independent: a kind may serve a field type in entry windows, in
        // searches, in both or, with empty lists, in neither.
        file(guiEntriesByFieldType, fieldTypes);
        file(searchGuiEntriesByFieldType, searchFieldTypes);
    }
    void RegisterSizer(SizerType type, const MyString& label, SizerInstanciator_t instanciator,
                       SizerHtmlGenerator_t generator)
    {
        // A null instanciator is accepted here, and GetSizerInstanciator then answers with the
        // box. The label is stored even so, which lets the kind appear in the list of sizers.
        sizerInstanciators.Insert(type, instanciator);
        sizerHtmlGenerators.Insert(type, generator);
        sizerLabels.Insert(type, label);
    }
    void RegisterSpecial(SpecialEntryType type, const MyArray<TableId>& tables, const MyString& label,
                         SpecialGuiInstanciator_t instanciator, SpecialGuiHtmlGenerator_t generator, bool forAllTables)
    {
        specialGuiInstanciators.Insert(type, instanciator);
        specialGuiHtmlGenerators.Insert(type, generator);
        specialGuiLabels.Insert(type, label);
        // The flag wins over `tables`, which is then ignored. Filing the kind in both places would
        // offer it twice, since GetRegisteredSpecialEntriesForTable joins the two lists.
        if (forAllTables) {
            specialEntriesForAllTables.AddElement(type);
            return;
        }
        // With an empty `tables` nothing is filed: the kind can be built by type but is offered
        // for no table.
        for (uint32_t i = 0; i < tables.GetSize(); ++i) {
            const TableId& table = tables.GetElement(i);
            if (!specialEntriesByTable.Exists(table))
                specialEntriesByTable.Insert(table, MyArray<SpecialEntryType>());
            specialEntriesByTable.Get(table).AddElement(type);
        }
    }
    void RegisterTableLink(TableLinkEntryType type, TableLinkInstanciator_t instanciator,
                           TableLinkHtmlGenerator_t generator)
    {
        // Table links have neither a label nor an index by field type or table; they are reached
        // by their type alone.
        tableLinkInstanciators.Insert(type, instanciator);
        tableLinkHtmlGenerators.Insert(type, generator);
    }

    MyDictionary<TableLinkEntryType, TableLinkInstanciator_t> tableLinkInstanciators;
    MyDictionary<SpecialEntryType, SpecialGuiInstanciator_t> specialGuiInstanciators;
    MyDictionary<NormalEntryType, GuiInstanciator_t> guiInstanciators;
    MyDictionary<SizerType, SizerInstanciator_t> sizerInstanciators;
    MyDictionary<TableLinkEntryType, TableLinkHtmlGenerator_t> tableLinkHtmlGenerators;
    MyDictionary<SpecialEntryType, SpecialGuiHtmlGenerator_t> specialGuiHtmlGenerators;
    MyDictionary<NormalEntryType, GuiHtmlGenerator_t> guiHtmlGenerators;
    MyDictionary<SizerType, SizerHtmlGenerator_t> sizerHtmlGenerators;
    // Keys here and in the search index must have passed through Plain. Each list keeps
    // registration order.
    MyDictionary<FieldType, MyArray<NormalEntryType>> guiEntriesByFieldType;
    MyDictionary<FieldType, MyArray<NormalEntryType>> searchGuiEntriesByFieldType;
    MyDictionary<TableId, MyArray<SpecialEntryType>> specialEntriesByTable;
    // Kept apart from specialEntriesByTable so that a kind for all tables also covers tables which
    // have no entry of their own there.
    MyArray<SpecialEntryType> specialEntriesForAllTables;
    MyDictionary<NormalEntryType, MyString> guiLabels;
    MyDictionary<SpecialEntryType, MyString> specialGuiLabels;
    MyDictionary<SizerType, MyString> sizerLabels;
    // Plain pointers that the registry never deletes. A window has to be taken out before it is
    // destroyed, because ReloadAll calls through each one.
    MyArray<ConfigurableWindow*> rootWindows;

private:
    template <class T>
    static MyArray<T> ToArray(const std::vector<T>& values)
    {
        MyArray<T> array;
        for (const T& value : values)
            array.AddElement(value);
        return array;
    }
};

ConfigurableWindow::Builder& ConfigurableWindow::GetInstance()
{
    // The reference leads to shared state, so a change made through it is seen by each later
    // caller.
    return MyStaticInitialisator::GetContainer<Builder>(kBuilderId, "ConfigurableWindow::Builder");
}

void ConfigurableWindow::RegisterNormalGuiHandler(NormalEntryType type, const MyArray<FieldType>& fieldTypes,
                                                  const MyArray<FieldType>& searchFieldTypes, const MyString& label,
                                                  GuiInstanciator_t instanciator, GuiHtmlGenerator_t generator)
{
    GetInstance().RegisterNormal(type, fieldTypes, searchFieldTypes, label, instanciator, generator);
}

void ConfigurableWindow::RegisterSizerHandler(SizerType type, const MyString& label, SizerInstanciator_t instanciator,
                                              SizerHtmlGenerator_t generator)
{
    GetInstance().RegisterSizer(type, label, instanciator, generator);
}

void ConfigurableWindow::RegisterSpecialGuiHandler(SpecialEntryType type, MyArray<TableId> tables,
                                                   const MyString& label, SpecialGuiInstanciator_t instanciator,
                                                   SpecialGuiHtmlGenerator_t generator, bool forAllTables)
{
    GetInstance().RegisterSpecial(type, tables, label, instanciator, generator, forAllTables);
}

void ConfigurableWindow::RegisterTableLinkHandler(TableLinkEntryType type, TableLinkInstanciator_t instanciator,
                                                  TableLinkHtmlGenerator_t generator)
{
    GetInstance().RegisterTableLink(type, instanciator, generator);
}

ConfigurableWindow::GuiInstanciator_t ConfigurableWindow::GetGuiInstanciator(NormalEntryType type)
{
    // Null for an unknown kind, with no fallback, so the caller has to test the result before
    // calling it.
    return Lookup(GetInstance().guiInstanciators, type);
}

ConfigurableWindow::SizerInstanciator_t ConfigurableWindow::GetSizerInstanciator(SizerType type)
{
    Builder& builder = GetInstance();
    // A kind whose class has not landed yet holds a null instanciator: built as a box too.
    const auto* entry = builder.sizerInstanciators.Find(type);
    // Two cases fall through to the box: a type that was never registered, and one registered with
    // a null instanciator. The fallback needs BoxSizer itself to be registered with a usable
    // instanciator.
    if (entry != nullptr && entry->value != nullptr)
        return entry->value;
    return builder.sizerInstanciators.Get(SizerElement::BoxSizer);
}

ConfigurableWindow::SpecialGuiInstanciator_t ConfigurableWindow::GetSpecialGuiInstanciator(SpecialEntryType type)
{
    return Lookup(GetInstance().specialGuiInstanciators, type);
}

ConfigurableWindow::TableLinkInstanciator_t ConfigurableWindow::GetTableLinkInstanciator(TableLinkEntryType type)
{
    return Lookup(GetInstance().tableLinkInstanciators, type);
}

ConfigurableWindow::GuiHtmlGenerator_t ConfigurableWindow::GetGuiHtmlGenerator(NormalEntryType type)
{
    return Lookup(GetInstance().guiHtmlGenerators, type);
}

ConfigurableWindow::SizerHtmlGenerator_t ConfigurableWindow::GetSizerHtmlGenerator(SizerType type)
{
    // Unlike GetSizerInstanciator this doesn't fall back to the box: an unknown type, or one with
    // a null generator, gives null.
    return Lookup(GetInstance().sizerHtmlGenerators, type);
}

ConfigurableWindow::SpecialGuiHtmlGenerator_t ConfigurableWindow::GetSpecialGuiHtmlGenerator(SpecialEntryType type)
{
    return Lookup(GetInstance().specialGuiHtmlGenerators, type);
}

ConfigurableWindow::TableLinkHtmlGenerator_t ConfigurableWindow::GetTableLinkHtmlGenerator(TableLinkEntryType type)
{
    return Lookup(GetInstance().tableLinkHtmlGenerators, type);
}

MyArray<ConfigurableWindow::NormalGuiEntry_t> ConfigurableWindow::GetRegisteredNormalEntriesForFieldType(
    const FieldType& type, bool forSearch)
{
    Builder& builder = GetInstance();
    // Both branches are dictionaries of the same type, so the reference binds to the Builder's own
    // index and nothing is copied.
    const auto& byType = forSearch ? builder.searchGuiEntriesByFieldType : builder.guiEntriesByFieldType;
    MyArray<NormalGuiEntry_t> entries;
    // A field type without kinds gives an empty array. The label lookup below relies on
    // RegisterNormal having stored a label before it filed the kind.
    if (const auto* kinds = byType.Find(Plain(type))) {
        for (uint32_t i = 0; i < kinds->value.GetSize(); ++i) {
            const NormalEntryType& kind = kinds->value.GetElement(i);
            entries.AddElement(NormalGuiEntry_t{builder.guiLabels.Get(kind), kind});
        }
    }
    return entries;
}

MyArray<ConfigurableWindow::SpecialGuiElementEntry_t> ConfigurableWindow::GetRegisteredSpecialEntriesForTable(
    const TableId& table)
{
    Builder& builder = GetInstance();
    MyArray<SpecialGuiElementEntry_t> entries;
    // Shared by both lists so that their entries are built alike, pairing each kind with its
    // label.
    auto add = [&](const MyArray<SpecialEntryType>& kinds) {
        for (uint32_t i = 0; i < kinds.GetSize(); ++i) {
            const SpecialEntryType& kind = kinds.GetElement(i);
            entries.AddElement(SpecialGuiElementEntry_t{builder.specialGuiLabels.Get(kind), kind});
        }
    };
    // Kinds filed for this table come first, then those for all tables. With {4} filed for the
    // table and {1, 2} for all, the result is 4, 1, 2; a table without an entry gets 1, 2.
    if (const auto* kinds = builder.specialEntriesByTable.Find(table))
        add(kinds->value);
    add(builder.specialEntriesForAllTables);
    return entries;
}

MyArray<ConfigurableWindow::SizerElementEntry_t> ConfigurableWindow::GetAllRegisteredSizerEntries()
{
    Builder& builder = GetInstance();
    // The instanciator dictionary supplies the keys, including kinds whose instanciator is null.
    // Its keys match those of sizerLabels because RegisterSizer fills both.
    const MyArray<SizerType> kinds = builder.sizerInstanciators.GetAllKeys();
    MyArray<SizerElementEntry_t> entries(kinds.GetSize());
    for (uint32_t i = 0; i < kinds.GetSize(); ++i)
        entries.AddElement(SizerElementEntry_t{builder.sizerLabels.Get(kinds.GetElement(i)), kinds.GetElement(i)});
    return entries;
}

MyArray<ConfigurableWindow::TypeEntry_t> ConfigurableWindow::GetAllTypes()
{
    // Window types are read through the access class on each call and don't involve the Builder.
    const auto rows = ConfigurableWindowWindowTypeAccess::GetAll();
    MyArray<TypeEntry_t> entries(rows.GetSize());
    for (uint32_t i = 0; i < rows.GetSize(); ++i)
        entries.AddElement(TypeEntry_t{rows.GetElement(i).WindowId, rows.GetElement(i).Name});
    return entries;
}

MyArray<ConfigurableWindow::WindowEntry_t> ConfigurableWindow::GetAllEntries(const WindowId& window)
{
    const auto rows = ConfigurableWindowWindowEntryAccess::GetByWindowId(window);
    MyArray<WindowEntry_t> entries(rows.GetSize());
    for (uint32_t i = 0; i < rows.GetSize(); ++i) {
        const auto& row = rows.GetElement(i);
        // The entry's name isn't a column of its own here: it is extracted from the row's
        // DisplayData.
        entries.AddElement(WindowEntry_t{row.Id, Element::ExtractNameFromConfiguration(row.DisplayData)});
    }
    return entries;
}

void ConfigurableWindow::AddRootWindow(ConfigurableWindow* window)
{
    // No check for duplicates: a window added twice is reloaded twice and needs two removals.
    GetInstance().rootWindows.AddElement(window);
}

void ConfigurableWindow::RemoveRootWindow(ConfigurableWindow* window)
{
    // Taken by reference, so that the removal acts on the shared array and not on a copy.
    MyArray<ConfigurableWindow*>& windows = GetInstance().rootWindows;
    for (uint32_t i = 0; i < windows.GetSize(); ++i) {
        if (windows.GetElement(i) == window) {
            windows.RemoveElement(i);
            // Stops at the first match, so one call undoes one AddRootWindow. A window that isn't
            // listed leaves the array unchanged.
            return;
        }
    }
}

void ConfigurableWindow::ReloadAll()
{
    // This is the live array and its size is read again on each turn, so a window added by a
    // Reload is reached in the same pass.
    const MyArray<ConfigurableWindow*>& windows = GetInstance().rootWindows;
    for (uint32_t i = 0; i < windows.GetSize(); ++i)
        windows.GetElement(i)->Reload();
}

}  // namespace ConfigurableWindow
