#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"

#include "Utilities/MyException.h"

namespace ConfigurableWindow {

SelectedEntryWindow::SelectedEntryWindow(wxWindow* parent, ConfigurableWindow* configurableWindow,
                                         ViewConfigurator* configurator, bool isForSearch)
    : NormalSizer(this, configurator, parent, nullptr, DbId(DbId::NEW_ID), SizerElement::NormalSizer, true),
      m_configurableWindow(configurableWindow), m_isForSearch(isForSearch)
{
}

void SelectedEntryWindow::Build(const DbId& windowEntry, const Buffer& configuration)
{
    Create(windowEntry, DbId(DbId::NEW_ID), configuration);
    ReconfigureSizer(false);
    ConfigureTabOrder();
}

void SelectedEntryWindow::GenerateHtml(const WindowId&, HtmlGeneratorGeneratedData_t&) {}

bool SelectedEntryWindow::TableIsCurrentlyAvailable(const RelationPath&, const TableId&)
{
    return true;
}

ConfigurableWindowTypeAccess& SelectedEntryWindow::GetTypeAccessor(const TableId&)
{
    throw MyException("SelectedEntryWindow", "GetTypeAccessor", "Not supported");
}

void SelectedEntryWindow::Reconfigure()
{
    ReconfigureSizer(false);
    if (wxBoxSizer* box = GetBoxSizer())
        box->Layout();
    ConfigureTabOrder();
}

void SelectedEntryWindow::ConfigureTabOrder()
{
    TabOrderTable_t table(79, 1.0f);
    ConfigureTabOrder(table);
}

}  // namespace ConfigurableWindow
