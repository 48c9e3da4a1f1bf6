#pragma once

#include "ConfigurableWindow/src/Element/Sizer/NormalSizer.h"

class ConfigurableWindowTypeAccess;

namespace ConfigurableWindow {

class HtmlGeneratorGeneratedData_t;

// The panel that shows one view of a window type and the root element of that view's tree.
// This form holds what the element tree asks of its window; the operations are virtual so that
// hosts and tests can derive. Build is separate from construction so that a derived window's
// answers already hold while the tree is built. GUI thread only.
class SelectedEntryWindow : public NormalSizer {
public:
    // `configurableWindow` and `configurator` are not owned (either may be null).
    SelectedEntryWindow(wxWindow* parent, ConfigurableWindow* configurableWindow, ViewConfigurator* configurator,
                        bool isForSearch = false);
    ~SelectedEntryWindow() override = default;

    // Builds the tree of the window entry (its top-level rows are those without parent sizer)
    // from its record, lays it out once and orders the tab chain.
    void Build(const DbId& windowEntry, const Buffer& configuration);

    // Appends the JSON and HTML descriptions of window type `windowId`, read from its stored
    // definition; builds no element. This form appends nothing.
    static void GenerateHtml(const WindowId& windowId, HtmlGeneratorGeneratedData_t& generated);

    virtual ConfigurableWindow* GetConfigurableWindow() { return m_configurableWindow; }
    virtual bool GetIsForSearch() const { return m_isForSearch; }
    // Whether the window currently has a record of that table; always true in this form.
    virtual bool TableIsCurrentlyAvailable(const RelationPath& path, const TableId& table);
    // Raises MyException ("SelectedEntryWindow", "GetTypeAccessor", "Not supported") in this form.
    virtual ConfigurableWindowTypeAccess& GetTypeAccessor(const TableId& table);
    virtual TableId GetMainTableId() const { return Configuration::INVALID_TABLE_ID; }

    // The registry's answers to the designer's questions about the kinds that may be added.
    virtual MyArray<ConfigurableWindow::SpecialGuiElementEntry_t> GetRegisteredSpecialEntriesForTable(const TableId& table)
    {
        return ConfigurableWindow::GetRegisteredSpecialEntriesForTable(table);
    }
    virtual MyArray<ConfigurableWindow::SizerElementEntry_t> GetAllRegisteredSizerEntries()
    {
        return ConfigurableWindow::GetAllRegisteredSizerEntries();
    }
    virtual MyArray<ConfigurableWindow::NormalGuiEntry_t> GetRegisteredNormalEntriesForFieldType(const FieldType& type,
                                                                                                bool forSearch)
    {
        return ConfigurableWindow::GetRegisteredNormalEntriesForFieldType(type, forSearch);
    }

    // Re-lays the whole window, then orders the tab chain again.
    virtual void Reconfigure();
    virtual void ConfigureTabOrder();
    using NormalSizer::ConfigureTabOrder;

    // The rows queued for deletion at the next save of the definition.
    virtual void AppendSizerElementForDeletion(const DbId& id) { m_deletedSizers.AddElement(id); }
    virtual void AppendNormalGuiElementForDeletion(const DbId& id) { m_deletedEntries.AddElement(id); }
    virtual void AppendSpecialGuiElementForDeletion(const DbId& id) { m_deletedSpecials.AddElement(id); }
    virtual void AppendTableLinkElementForDeletion(const DbId& id) { m_deletedLinks.AddElement(id); }
    const MyArray<DbId>& GetSizersForDeletion() const { return m_deletedSizers; }
    const MyArray<DbId>& GetNormalGuiElementsForDeletion() const { return m_deletedEntries; }
    const MyArray<DbId>& GetSpecialGuiElementsForDeletion() const { return m_deletedSpecials; }
    const MyArray<DbId>& GetTableLinkElementsForDeletion() const { return m_deletedLinks; }

private:
    ConfigurableWindow* m_configurableWindow;
    bool m_isForSearch;
    MyArray<DbId> m_deletedSizers;
    MyArray<DbId> m_deletedEntries;
    MyArray<DbId> m_deletedSpecials;
    MyArray<DbId> m_deletedLinks;
};

}  // namespace ConfigurableWindow
