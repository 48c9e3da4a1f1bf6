/*
 * Defines three box-family sizer kinds whose constructors forward nearly everything to
 * ToolkitBoxSizer and differ in the arguments they give the toolkit sizer. Each kind also has a
 * static HtmlGenerator, which works from stored data without a live sizer. Two kinds delegate to
 * BaseBoxSizer with their own type name, while the wrapping kind writes only a placeholder.
 */
#include "ConfigurableWindow/src/Element/Sizer/BoxSizers.h"

#include "ConfigurableWindow/src/Element/Sizer/ChildDescriptions.h"

namespace ConfigurableWindow {

BoxSizer::BoxSizer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
                   SizerElement* parent, const DbId& id, SizerType type, bool unused, const Buffer& configuration,
                   const DbId& windowEntry)
    : ToolkitBoxSizer(window, configurator, parentWindow, parent, id, type, configuration, windowEntry, wxVERTICAL)
{
    (void)unused;
}

void BoxSizer::HtmlGenerator(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated)
{
    BaseBoxSizer::HtmlGenerator(data, generated, MyString("box_sizer"), false);
}

// The first flag stretches the last item of each line over the space left there, and the second
// drops spacers that would begin a line after a wrap.
WrapSizer::WrapSizer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
                     SizerElement* parent, const DbId& id, SizerType type, bool unused, const Buffer& configuration,
                     const DbId& windowEntry)
    : ToolkitBoxSizer(window, configurator, parentWindow, parent, id, type, configuration, windowEntry, wxVERTICAL,
                      wxEXTEND_LAST_ON_EACH_LINE | wxREMOVE_LEADING_SPACES)
{
    (void)unused;
}

void WrapSizer::HtmlGenerator(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated)
{
    DescribeAsNotSupported(data, generated, "WrapSizer");
}

StaticBoxSizer::StaticBoxSizer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
                               SizerElement* parent, const DbId& id, SizerType type, bool unused,
                               const Buffer& configuration, const DbId& windowEntry)
    : ToolkitBoxSizer(window, configurator, parentWindow, parent, id, type, configuration, windowEntry, wxVERTICAL,
                      parentWindow, wxString())
{
    (void)unused;
    // The box is created with an empty title, which is filled in here, once the bases that supply
    // GetName() are constructed.
    GetStaticBox()->SetLabel(wxString(GetName()));
}

void StaticBoxSizer::HtmlGenerator(const HtmlGeneratorSizerElementData_t& data,
                                   HtmlGeneratorGeneratedData_t& generated)
{
    BaseBoxSizer::HtmlGenerator(data, generated, MyString("static_box_sizer"), true);
}

void StaticBoxSizer::OnNameChanged(const MyString& name)
{
    // Keeps the title equal to the name after construction; no new layout is requested here.
    GetStaticBox()->SetLabel(wxString(name));
}

}  // namespace ConfigurableWindow
