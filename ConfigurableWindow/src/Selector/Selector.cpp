// The selector interface and the process-wide registry of selector kinds.

#include "ConfigurableWindow/src/Selector/Selector.h"

#include <vector>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Selector/BooleanSelector.h"
#include "ConfigurableWindow/src/Selector/ConfigParameterSelector.h"
#include "ConfigurableWindow/src/Selector/DateSelector.h"
#include "ConfigurableWindow/src/Selector/DefaultSelector.h"
#include "ConfigurableWindow/src/Selector/DeviceSelector.h"
#include "ConfigurableWindow/src/Selector/LocalGlobalSelector.h"
#include "ConfigurableWindow/src/Selector/TableSelector.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "Utilities/MyDictionary.h"
#include "Utilities/MyException.h"
#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

// These numbers are repeated as plain integers in kBuiltInKinds and are what a row's selector type
// is matched against. A row of type -3 is opened as a DateSelector only while both places say -3;
// a type that is not registered falls back to the default kind.
const SelectorType Selector::DEFAULT_SELECTOR_ID = SelectorType::From(0);
const SelectorType Selector::LOCAL_SELECTOR_ID = SelectorType::From(-1);
const SelectorType Selector::GLOBAL_SELECTOR_ID = SelectorType::From(-2);
const SelectorType Selector::DATE_SELECTOR_ID = SelectorType::From(-3);
const SelectorType Selector::TABLE_SELECTOR_ID = SelectorType::From(-4);
const SelectorType Selector::BOOLEAN_SELECTOR_ID = SelectorType::From(-5);
const SelectorType Selector::CONFIG_PARAMETER_SELECTOR_ID = SelectorType::From(-6);
const SelectorType Selector::DEVICE_SELECTOR_ID = SelectorType::From(-7);

namespace {

// Key under which GetInstance obtains the one Builder.
const uint32_t kBuilderId = MyStaticInitialisator::GetUniqueIdentifier();
const char* const kClassName = "Selector";

// The built-in kinds in their registration order.
struct BuiltInKind {
    int32_t type;
    const char* name;
    Selector::Instanciator_t instanciator;
    Selector::CreationFunction_t creationFunction;
    // May be null: GenerateHtml then writes an "unknown" object, for instance
    // {"type":"unknown--3"} for the date kind, whose type is -3.
    Selector::HtmlGenerator_t htmlGenerator;
};
// The order here is the order of the list GetAvailableSelectors returns, with kinds registered
// later at the end.
const BuiltInKind kBuiltInKinds[] = {
    {0, "Selecteur par defaut", &DefaultSelector::Instanciate, &DefaultSelector::CreateNew, &DefaultSelector::HtmlGenerator},
    {-1, "Selecteur local", &LocalGlobalSelector::InstanciateLocal, &LocalGlobalSelector::CreateNewLocal, nullptr},
    {-2, "Selecteur global", &LocalGlobalSelector::InstanciateGlobal, &LocalGlobalSelector::CreateNewGlobal,
     nullptr},
    {-3, "Selecteur par date", &DateSelector::Instanciate, &DateSelector::CreateNew, nullptr},
    {-4, "Selecteur par table", &TableSelector::Instanciate, &TableSelector::CreateNew, &TableSelector::HtmlGenerator},
    {-5, "Selecteur par booleen", &BooleanSelector::Instanciate, &BooleanSelector::CreateNew, nullptr},
    {-6, "Selecteur par parametre de configuration", &ConfigParameterSelector::Instanciate,
     &ConfigParameterSelector::CreateNew,
     &ConfigParameterSelector::HtmlGenerator},
    {-7, "Selecteur de peripherique", &DeviceSelector::Instanciate, &DeviceSelector::CreateNew,
     &DeviceSelector::HtmlGenerator},
};

// The selector rows that one walk down a chain of selections is inside, outermost first: a
// chain whose stored selections lead back to a selector on it would otherwise never end.
// GUI thread only.
using Walk_t = std::vector<DbId>;
// Each operation has its own walk, so a selector that is being prepared can also be described or
// selected without being taken for a loop.
Walk_t& Selecting()
{
    static Walk_t walk;
    return walk;
}
Walk_t& Suppressing()
{
    static Walk_t walk;
    return walk;
}
Walk_t& Describing()
{
    static Walk_t walk;
    return walk;
}
Walk_t& Preparing()
{
    static Walk_t walk;
    return walk;
}

// Joins `walk` for the life of the object with the synchronised identity of selector row
// `id` (chained selections carry only that part). Ids that name no stored row take no part.
class OnWalk {
public:
    // Ends in one of three states: not taking part, joined, or looping. With A leading to B and B
    // back to A, the walk holds A and B when A comes again; the third object finds A, reports a
    // loop and adds nothing.
    OnWalk(Walk_t& walk, const DbId& id) : m_walk(walk)
    {
        if (!Selector::IsStoredId(id))
            return;
        // The lookup completes the id it is given, so it works on a copy and not on the caller's
        // id.
        DbId identity(id);
        try {
            ConfigurableWindowSelectorAccess::GetConfigurableWindowSelectorFK(identity);
        } catch (const MyException&) {
            return;  // no such row: whoever reads it raises
        }
        // Fixed values replace the parts that are not synchronised. Otherwise a fully completed id
        // and a chained id of the same row would compare as different, and the loop would go
        // unnoticed.
        const DbId synchronised(false, DbId::NEW_ID, 0, identity.GetBackupVersion(), identity.GetClientID(),
                                identity.GetLocalId());
        for (const DbId& on : m_walk) {
            if (on == synchronised) {
                m_loops = true;
                return;
            }
        }
        m_walk.push_back(synchronised);
        m_joined = true;
    }
    // A copy would pop the same entry a second time.
    OnWalk(const OnWalk&) = delete;
    OnWalk& operator=(const OnWalk&) = delete;
    ~OnWalk()
    {
        // An object that found a loop must not pop, as the last entry belongs to an outer one.
        // Popping the end is right because these objects are locals, destroyed in reverse order,
        // also when an exception passes.
        if (m_joined)
            m_walk.pop_back();
    }

    // The selector is already on the walk.
    bool Loops() const { return m_loops; }

private:
    Walk_t& m_walk;
    bool m_joined = false;
    bool m_loops = false;
};

// Only reports; the caller picks its own way out of the loop.
void LogLoop(const char* what, const DbId& id, const WindowId& windowId)
{
    MyException::Log(kClassName, MyException::ERROR,
                     MyString("The selections of window %d lead back to selector %s: %s", windowId.Val(),
                              id.Marshall().GetCString(), what));
}

}  // namespace

HtmlGeneratorSelectorGeneratorData_t::HtmlGeneratorSelectorGeneratorData_t()
    : windowId(WindowId::From(0)), selectorType(Selector::DEFAULT_SELECTOR_ID), selectorId(DbId::NEW_ID),
      data(100u)
{
}

HtmlGeneratorSelectorGeneratorData_t::HtmlGeneratorSelectorGeneratorData_t(const WindowId& windowId,
                                                                           const SelectorType& selectorType,
                                                                           const DbId& selectorId)
    : windowId(windowId), selectorType(selectorType), selectorId(selectorId), data(100u)
{
}

// Keeps the kinds twice: the array preserves names and order for listing, the dictionary finds a
// kind's functions by type. Register is the one place that fills both.
class Selector::Builder {
public:
    struct Entry_t {
        Instanciator_t instanciator;
        CreationFunction_t creationFunction;
        HtmlGenerator_t htmlGenerator;
    };

    Builder() : selectors(50u)
    {
        // The built-in kinds go in during construction, so they exist before RegisterInstanciator
        // can add another, and a later registration under one of their types raises.
        for (const BuiltInKind& kind : kBuiltInKinds) {
            Register(TranslatedString(kind.name), SelectorType::From(kind.type), kind.instanciator,
                     kind.creationFunction, kind.htmlGenerator);
        }
    }
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    void Register(const MyString& name, const SelectorType& type, Instanciator_t instanciator,
                  CreationFunction_t creationFunction, HtmlGenerator_t htmlGenerator)
    {
        // A known type raises here and changes nothing.
        entries.Insert(type, Entry_t{instanciator, creationFunction, htmlGenerator});
        selectors.AddElement(SelectorEntry_t{type, name});
    }

    // The kind's entry, or the default kind's when `type` is unknown or has no such function.
    template <class F>
    F Function(const SelectorType& type, F Entry_t::*function) const
    {
        // `function` is a pointer to a member that names the wanted column of the entry. An
        // unregistered type, or a null in that column, leads to the default kind's function below,
        // so the result is null only if that one is null too.
        if (const auto* entry = entries.Find(type); entry != nullptr && entry->value.*function != nullptr)
            return entry->value.*function;
        return entries.Get(DEFAULT_SELECTOR_ID).*function;
    }

    MyArray<SelectorEntry_t> selectors;
    MyDictionary<SelectorType, Entry_t> entries;
};

Selector::Builder& Selector::GetInstance()
{
    return MyStaticInitialisator::GetContainer<Builder>(kBuilderId, "Selector::Builder");
}

// With NEW_ID the selector takes no part in loop detection. Instanciate puts the real id in
// afterwards; selectors the creation functions build directly keep NEW_ID.
Selector::Selector(const WindowId& windowId) : windowId(windowId), selectorId(DbId::NEW_ID) {}

Selector::~Selector() = default;

void Selector::RegisterInstanciator(const MyString& name, const SelectorType& type, Instanciator_t instanciator,
                                    CreationFunction_t creationFunction, HtmlGenerator_t htmlGenerator)
{
    GetInstance().Register(name, type, instanciator, creationFunction, htmlGenerator);
}

MyArray<Selector::SelectorEntry_t> Selector::GetAvailableSelectors()
{
    return GetInstance().selectors;
}

MyString Selector::GetSelectorTypeName(const SelectorType& type)
{
    const MyArray<SelectorEntry_t>& selectors = GetInstance().selectors;
    for (uint32_t i = 0; i < selectors.GetSize(); ++i) {
        if (selectors.GetElement(i).type == type)
            return selectors.GetElement(i).name;
    }
    // Agrees with Function, which treats an unregistered type as the default kind.
    return TranslatedString("Defaut");
}

Selector* Selector::Instanciate(ConfigurableWindow* window, const SelectorType& type, const DbId& selectorId,
                                const WindowId& windowId)
{
    const Builder& builder = GetInstance();
    // Without a stored row the type is ignored: type -3 with a new id gives a DefaultSelector,
    // which accepts such an id, whereas other kinds open the row they are given.
    const Instanciator_t instanciator = Selector::IsStoredId(selectorId)
                                            ? builder.Function(type, &Builder::Entry_t::instanciator)
                                            : builder.entries.Get(DEFAULT_SELECTOR_ID).instanciator;
    Selector* selector = instanciator(window, selectorId, windowId);
    // The kinds' constructors pass only the window id to the base, so the selector id is set here.
    // SelectWindowEntry and PrepareSwitches need it to recognise loops. The caller owns the
    // returned object.
    selector->selectorId = selectorId;
    return selector;
}

bool Selector::CreateNew(wxWindow* parent, const SelectorType& type, const WindowId& windowId, DbId& selectorId)
{
    const CreationFunction_t create = GetInstance().Function(type, &Builder::Entry_t::creationFunction);
    if (create == nullptr) {
        // Tells the caller that no row was made, instead of leaving its id as it was.
        selectorId = DbId(DbId::INVALID_ID);
        return false;
    }
    return create(parent, selectorId, windowId);
}

void Selector::Edit(wxWindow* parent, const DbId& selectorId, const WindowId& windowId, bool readOnly,
                    DbId& editedId)
{
    (void)readOnly;
    const bool stored = Selector::IsStoredId(selectorId);
    ConfigurableWindowSelectorAccess row(stored ? selectorId : DbId(DbId::NEW_ID));
    if (stored) {
        editedId = selectorId;
    } else {
        row.SetWindowId(windowId);
        // The new row has to be saved before its id is read, since that id is then used to open
        // the selector. The row stays whatever OnEdit returns, because its result is not used.
        row.Save(true);
        editedId = row.GetConfigurableWindowSelectorID();
    }
    const std::unique_ptr<Selector> selector(Instanciate(nullptr, row.GetSelectorType(), editedId, windowId));
    selector->OnEdit(parent);
}

void Selector::Suppress(const DbId& selectorId, const WindowId& windowId)
{
    if (!Selector::IsStoredId(selectorId))
        return;
    // Gives the kind to instantiate, and has to be read before OnSuppress, which may remove the
    // row.
    const ConfigurableWindowSelectorAccess row(selectorId);
    // Must last until OnSuppress returns, because a chained selection that leads back here is
    // recognised by this entry.
    const OnWalk walk(Suppressing(), selectorId);
    if (walk.Loops()) {
        LogLoop("not suppressed twice", selectorId, windowId);
        return;
    }
    const std::unique_ptr<Selector> selector(Instanciate(nullptr, row.GetSelectorType(), selectorId, windowId));
    selector->OnSuppress();
}

void Selector::GenerateHtml(const HtmlGeneratorSelectorGeneratorData_t& data, HtmlGeneratorGeneratedData_t& generated)
{
    const OnWalk walk(Describing(), data.selectorId);
    if (walk.Loops()) {
        LogLoop("described as null", data.selectorId, data.windowId);
        generated.json << "null";
        return;
    }
    // Remembered to tell whether the generator wrote anything; the default kind, for one, writes
    // nothing without a stored row.
    const uint32_t before = generated.json.Size();
    // Looks the entry up directly and not through Function, whose fallback would describe an
    // unregistered kind as if it were a default selector.
    const auto* entry = GetInstance().entries.Find(data.selectorType);
    if (entry != nullptr && entry->value.htmlGenerator != nullptr)
        entry->value.htmlGenerator(data, generated);
    else
        generated.json.Append("{\"type\":\"unknown-%d\"}", data.selectorType.Val());
    // Where the selector describes nothing, the description still needs a value.
    if (generated.json.Size() == before)
        generated.json << "null";
}

DbId Selector::SelectWindowEntry(ConfigurableWindow& window)
{
    // Dropped first, so that if creating the new handler raises, the read-only and change checks
    // do not go on using the previous choice.
    handler.reset();
    // Covers GetTarget as well as CreateHandler, since following the target is what can lead to
    // further selectors.
    const OnWalk walk(Selecting(), selectorId);
    if (walk.Loops()) {
        LogLoop("the empty selection is used", selectorId, windowId);
        handler = std::make_unique<SelectorSelection::Handler>(SelectorSelection::Data_t().Serialise());
    } else {
        handler.reset(CreateHandler(window));
    }
    // The selectors read ahead are offered only once PrepareSwitches has run to its end; otherwise
    // null is passed in place of the list.
    const DbId entry = handler->GetTarget(window, windowId, keepsChain ? &chained : nullptr);
    ConfigurableWindowWindowEntryAccess::GetConfigurableWindowWindowEntryFK(entry);
    return entry;
}

// A kind that does not override this, such as the default or device kind here, reports no
// selections, so PrepareSwitches keeps an empty chain for it.
void Selector::Prepare(std::vector<Buffer>&) {}

void Selector::PrepareSwitches(ConfigurableWindow& window)
{
    // Both are reset before anything can return or raise, so neither an old list nor a half-built
    // one is offered to GetTarget.
    chained.clear();
    keepsChain = false;
    const OnWalk walk(Preparing(), selectorId);
    if (walk.Loops())
        return;
    // Completed here once, so that the walk of each selection looks nothing up.
    if (IsStoredId(selectorId))
        ConfigurableWindowSelectorAccess::GetConfigurableWindowSelectorFK(selectorId);
    std::vector<Buffer> selections;
    Prepare(selections);
    for (const Buffer& one : selections) {
        const SelectorSelection::Data_t selection(one);
        // Skips selections that do not lead to a selector, those whose id lacks its synchronised
        // key, and those already kept: if the then and else selections name the same selector, it
        // is made once.
        if (selection.targetKind != SelectorSelection::Data_t::SELECTOR_TARGET || !selection.targetId.HasDbSyncFK() ||
            SelectorSelection::FindKept(chained, selection.targetSelectorType, selection.targetId) != nullptr)
            continue;
        try {
            std::shared_ptr<Selector> made(Instanciate(&window, selection.targetSelectorType, selection.targetId,
                                                       windowId));
            // Goes down the chain before the selector is kept, so one that raises here is left out
            // of the list. In a loop from A to B to A, the second A returns at once with no chain
            // of its own.
            made->PrepareSwitches(window);
            chained.push_back(SelectorSelection::KeptSelector_t{selection.targetSelectorType, selection.targetId, made});
        } catch (const MyException& e) {
            // One unreadable selector is logged and skipped, and the remaining selections are
            // still prepared.
            MyException::Log(kClassName, MyException::ERROR,
                             MyString("A chained selector of window type %d could not be read ahead: %s",
                                      static_cast<int>(windowId.Val()), e.GetDescription().GetCString()));
        }
    }
    keepsChain = true;
}

bool Selector::CheckChangeTarget(ConfigurableWindow& window, const RelationPath& path, const TableId& table,
                                 const DbStorageType& storage, const SubTableId& subTable,
                                 const SubTableIndex& subTableIndex)
{
    // The selector's own fields come first, as a change there can alter which selection is taken;
    // the handler then checks the selection in use. Before the first SelectWindowEntry there is no
    // handler and the answer rests on the first check.
    if (OnCheckChangeTarget(window, path, table, storage, subTable, subTableIndex))
        return true;
    return handler != nullptr && handler->CheckChangeTarget(window, path, table, storage, subTable, subTableIndex);
}

bool Selector::GetReadOnlyStatus(bool inherited) const
{
    // Until a selection has been made, the inherited status passes through unchanged.
    return handler != nullptr ? handler->GetReadOnlyStatus(inherited) : inherited;
}

}  // namespace ConfigurableWindow
