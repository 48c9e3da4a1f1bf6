/*
 * Implements a sizer element that only occupies space: a tiny window for the live view and a bare
 * div with a small JSON object for the description. Instanciator builds it from a stored row,
 * while HtmlGenerator works from the row's configuration without creating a window. The child
 * operations all end in Refuse, which throws.
 */
#include "ConfigurableWindow/src/Element/Sizer/Spacer.h"

#include <new>

#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "Utilities/MyException.h"

namespace ConfigurableWindow {

namespace {

[[noreturn]] void Refuse(const char* function)
{
    throw MyException("ConfigurableWindow::Spacer", function, "Should never be called");
}

}  // namespace

Spacer::Spacer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
               SizerElement* parent, const DbId& id, bool unused, const Buffer& configuration, SizerType type)
    : wxWindow(parentWindow, wxID_ANY, wxDefaultPosition, wxSize(1, 1), 0, wxPanelNameStr),
      SizerElement(window, configurator, parent, id, false, false, false, type)
{
    (void)unused;
    // Called from the body, once both bases are complete, so virtual calls made on the way reach
    // Spacer's own overrides.
    LoadConfiguration(configuration);
}

// `parent` must not be null, as its window becomes the spacer's parent. The nothrow form covers
// allocation only: an exception from the constructor still reaches the caller.
SizerElement* Spacer::Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                                   const Row_t& row, SizerType type)
{
    return new (std::nothrow)
        Spacer(window, configurator, parent->GetWindowPtrForChildren(), parent, row.Id, false, row.DisplayData, type);
}

void Spacer::HtmlGenerator(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated)
{
    // Must come first: the JSON below is written from this parsed record.
    generated.elementConfiguration = Element::ParseElementConfiguration(data.configuration);
    generated.json.Append("{\"type\":\"spacer\",\"element\":%s,\"config\":{},\"children\":[]}",
                          HtmlGeneratorGeneratedData_t::ConvertToJson(generated.elementConfiguration).GetCString());
    generated.html << "<div/>";
}

void Spacer::AddChild(SizerElement*, bool)
{
    Refuse("AddChild");
}

void Spacer::AddChild(GuiElement*, bool)
{
    Refuse("AddChild");
}

void Spacer::RemoveChild(SizerElement*, bool)
{
    Refuse("RemoveChild");
}

void Spacer::RemoveChild(GuiElement*, bool)
{
    Refuse("RemoveChild");
}

void Spacer::OnMoveChildUp(Element*)
{
    Refuse("OnMoveChildUp");
}

}  // namespace ConfigurableWindow
