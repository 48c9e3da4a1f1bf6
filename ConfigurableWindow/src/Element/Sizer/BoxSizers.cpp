#include "ConfigurableWindow/src/Element/Sizer/BoxSizers.h"

#include <new>

#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

namespace {

// The shared instanciator: null when the object cannot be allocated.
template <class Kind>
SizerElement* Instanciate(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                          const typename Kind::Row_t& row, SizerType type)
{
    return new (std::nothrow) Kind(window, configurator, parent->GetWindowPtrForChildren(), parent, row.Id, type, true,
                                   row.DisplayData, row.WindowEntryID);
}

}  // namespace

BoxSizer::BoxSizer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
                   SizerElement* parent, const DbId& id, SizerType type, bool unused, const Buffer& configuration,
                   const DbId& windowEntry)
    : ToolkitBoxSizer(window, configurator, parentWindow, parent, id, type, wxVERTICAL)
{
    (void)unused;
    if (parentWindow != nullptr) {
        LoadConfiguration(configuration);
        CreateChildren(parentWindow, windowEntry, handledId);
    }
}

SizerElement* BoxSizer::Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                     SizerElement* parent, const Row_t& row, SizerType type)
{
    return Instanciate<BoxSizer>(window, configurator, parent, row, type);
}

void BoxSizer::HtmlGenerator(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated)
{
    BaseBoxSizer::HtmlGenerator(data, generated, MyString("box_sizer"), false);
}

WrapSizer::WrapSizer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
                     SizerElement* parent, const DbId& id, SizerType type, bool unused, const Buffer& configuration,
                     const DbId& windowEntry)
    : ToolkitBoxSizer(window, configurator, parentWindow, parent, id, type, wxVERTICAL,
                      wxEXTEND_LAST_ON_EACH_LINE | wxREMOVE_LEADING_SPACES)
{
    (void)unused;
    if (parentWindow != nullptr) {
        LoadConfiguration(configuration);
        CreateChildren(parentWindow, windowEntry, handledId);
    }
}

SizerElement* WrapSizer::Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                      SizerElement* parent, const Row_t& row, SizerType type)
{
    return Instanciate<WrapSizer>(window, configurator, parent, row, type);
}

void WrapSizer::HtmlGenerator(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated)
{
    generated.elementConfiguration = Element::ParseElementConfiguration(data.configuration);
    generated.json.Append("{\"type\":\"not-supported-WrapSizer\",\"element\":%s,\"config\":{},\"children\":[]}",
                          HtmlGeneratorGeneratedData_t::ConvertToJson(generated.elementConfiguration).GetCString());
    generated.html << KYL_GET_TRANSLATION("<p>non-supporte</p>");
}

StaticBoxSizer::StaticBoxSizer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
                               SizerElement* parent, const DbId& id, SizerType type, bool unused,
                               const Buffer& configuration, const DbId& windowEntry)
    : ToolkitBoxSizer(window, configurator, parentWindow, parent, id, type, wxVERTICAL, parentWindow, wxString())
{
    (void)unused;
    LoadConfiguration(configuration);
    CreateChildren(parentWindow, windowEntry, handledId);
    GetStaticBox()->SetLabel(wxString(GetName()));
}

SizerElement* StaticBoxSizer::Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                           SizerElement* parent, const Row_t& row, SizerType type)
{
    return Instanciate<StaticBoxSizer>(window, configurator, parent, row, type);
}

void StaticBoxSizer::HtmlGenerator(const HtmlGeneratorSizerElementData_t& data,
                                   HtmlGeneratorGeneratedData_t& generated)
{
    BaseBoxSizer::HtmlGenerator(data, generated, MyString("static_box_sizer"), true);
}

void StaticBoxSizer::OnNameChanged(const MyString& name)
{
    GetStaticBox()->SetLabel(wxString(name));
}

}  // namespace ConfigurableWindow
