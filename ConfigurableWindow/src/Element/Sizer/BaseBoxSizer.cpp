/*
 * Arranges child elements in a single toolkit line from one record: an orientation and two
 * parallel arrays, the indices of the stretching children and their proportions. Loading replaces
 * that record, the design-time parameters edit it, and ReconfigureSizer turns it into toolkit
 * items. OnAppendParameters and OnSetParameter have to agree on how the parameters are numbered.
 * The static HtmlGenerator needs no live sizer: it parses the same record from a buffer and
 * describes it as JSON and HTML.
 */
#include "ConfigurableWindow/src/Element/Sizer/BaseBoxSizer.h"

#include <wx/sizer.h>
#include <wx/window.h>

#include "ConfigurableWindow/src/Element/Gui/GuiElement.h"
#include "ConfigurableWindow/src/Element/Sizer/ChildDescriptions.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

BaseBoxSizer::BaseBoxSizer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
                           SizerElement* parent, const DbId& id, SizerType type, bool flag)
    : BaseSizer(window, configurator, parentWindow, parent, id, type, flag)
{
}

// Fills a local record and returns it only after the version and length checks, so a half-read
// record does not reach the caller. A failed check or one of the two caught exceptions falls
// through to the default at the end.
BaseBoxSizer::Configuration_t BaseBoxSizer::GetConfiguration(const Buffer& configuration)
{
    Configuration_t record;
    if (configuration.GetSize() != 0) {
        try {
            uint32_t version = 0;
            configuration >> version;
            if (version == CONFIGURATION_VERSION) {
                configuration >> record.orientation;
                record.flexible_rows.Deserialise(configuration);
                record.flexible_rows_prop.Deserialise(configuration);
                // The other methods use one position for both arrays, so two indices with a single
                // proportion cannot be accepted.
                if (record.flexible_rows.GetSize() == record.flexible_rows_prop.GetSize())
                    return record;
            }
        } catch (const Buffer::InvalidIndex&) {
        } catch (const DeserialiseError&) {
        }
    }
    return Configuration_t();
}

void BaseBoxSizer::OnLoadConfiguration(const Buffer& buffer)
{
    // Replaces the whole record but leaves the toolkit sizer as it is; the new values show once
    // ReconfigureSizer runs.
    box_configuration = GetConfiguration(buffer);
}

void BaseBoxSizer::OnSaveConfiguration(Buffer& buffer)
{
    // The order has to match the reads in GetConfiguration: version word, orientation, indices,
    // proportions.
    buffer << CONFIGURATION_VERSION << box_configuration.orientation;
    box_configuration.flexible_rows.Serialise(buffer);
    box_configuration.flexible_rows_prop.Serialise(buffer);
}

// The order of the rows is the numbering OnSetParameter decodes. With three children of which two
// stretch, row 0 is the orientation, rows 1 to 3 are the flags and rows 4 and 5 the proportions.
void BaseBoxSizer::OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters)
{
    using Row = ViewConfigurator::ParameterEntry_t;
    const Configuration_t& box = box_configuration;
    parameters.AddElement(Row::Boolean(TranslatedString("Horizontal"), box.orientation != 8));
    for (uint32_t i = 0; i < children.GetSize(); ++i) {
        parameters.AddElement(Row::Boolean(MyString(KYL_GET_TRANSLATION("Rangee %d : extensible :"), i + 1),
                                           box.flexible_rows.Exists(static_cast<int32_t>(i))));
    }
    // Holds positions in flexible_rows, ordered by the child index stored there. With indices {2,
    // 0} and proportions {5, 3} it is {1, 0}, so the rows read "Rangee 1" with 3, then "Rangee 3"
    // with 5.
    const MyArray<uint32_t> ascending = box.flexible_rows.SortingMatrix();
    for (uint32_t n = 0; n < ascending.GetSize(); ++n) {
        const uint32_t at = ascending.GetElement(n);
        parameters.AddElement(Row::Number(
            MyString(KYL_GET_TRANSLATION("Rangee %d : proportion :"), box.flexible_rows.GetElement(at) + 1),
            box.flexible_rows_prop.GetElement(at), 0, 10));
    }
}

// Peels off one group of parameters at a time by subtracting its size from `index`. With three
// children of which two stretch, 5 becomes 4, then 1, which selects the second proportion; 6 ends
// as 0, the first number after this sizer's own.
void BaseBoxSizer::OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value)
{
    Configuration_t& box = box_configuration;
    if (index == 0)
        box.orientation = value.flag ? 4 : 8;
    // For the orientation, index 0 wraps to the largest uint32_t, so neither range check below
    // matches. A child's flag wraps in the same way at the next subtraction.
    index -= 1;
    if (index < children.GetSize()) {
        const int32_t child = static_cast<int32_t>(index);
        if (value.flag) {
            // Switching on a child that already stretches keeps its proportion; a new entry starts
            // with 1 at the same position in both arrays.
            if (!box.flexible_rows.Exists(child)) {
                box.flexible_rows.AddElement(child);
                box.flexible_rows_prop.AddElement(1);
            }
        } else if (box.flexible_rows.Exists(child)) {
            // The position is looked up before either removal, since both arrays must lose the
            // same one.
            const uint32_t at = box.flexible_rows.Find(child);
            box.flexible_rows.RemoveElement(at);
            box.flexible_rows_prop.RemoveElement(at);
        }
    }
    index -= children.GetSize();
    if (index < box.flexible_rows.GetSize()) {
        // Has to be the same ascending order OnAppendParameters listed, or the value would go to
        // another child.
        const MyArray<uint32_t> ascending = box.flexible_rows.SortingMatrix();
        box.flexible_rows_prop.GetElement(ascending.GetElement(index)) = value.number;
    }
    index -= box.flexible_rows.GetSize();
    ReconfigureSizer(true);
}

// Rebuilds the toolkit items from `children` and the record. Nested sizers are rebuilt first, with
// `layout` false, so that only the call made with true computes positions, after all items are in
// place.
void BaseBoxSizer::ReconfigureSizer(bool layout)
{
    wxBoxSizer* box = GetBoxSizer();
    ReconfigureNestedAndDetachAll(*box);
    box->SetOrientation(box_configuration.orientation);
    for (uint32_t i = 0; i < children.GetSize(); ++i) {
        Elt* record = children.GetElement(i);
        Element* element = record->GetElement();
        wxWindow* own = element->GetWindowPtrForParent();
        wxSizer* sizer = element->GetSizerPtrForParent();
        // A child with nothing to show gets no item but still uses up its index, so the marks of
        // later children keep naming the right ones.
        if (own == nullptr && sizer == nullptr)
            continue;
        const int32_t child = static_cast<int32_t>(i);
        // A child without a mark gets proportion 0: it keeps its minimal size along the box.
        const int proportion = box_configuration.flexible_rows.Exists(child)
                                   ? box_configuration.flexible_rows_prop.GetElement(box_configuration.flexible_rows.Find(child))
                                   : 0;
        const int flags = element->IsExtendable() ? (wxALL | wxEXPAND) : wxALL;
        const int border = static_cast<int>(element->GetMargin());
        // A nested sizer that has its own window is added as that window; otherwise its toolkit
        // sizer is added directly.
        if (record->is_sizer) {
            if (own != nullptr)
                box->Add(own, proportion, flags, border);
            else
                box->Add(sizer, proportion, flags, border);
            continue;
        }
        GuiElement* gui = static_cast<Gui*>(record)->element;
        wxWindow* label = gui->GetLabelPtr();
        const LabelPosition_t position = gui->GetLabelPosition();
        // A hidden label gets no item below, so it must also be hidden as a window or it would
        // stay visible outside the layout.
        if (label != nullptr)
            label->Show(position != NO_LABEL);
        // Along the box the label comes before the control: above it in a column, left of it in
        // a row. The other place takes a line of the two across the box.
        const bool column = box_configuration.orientation != wxHORIZONTAL;
        const LabelPosition_t across = column ? LABEL_LEFT : LABEL_ABOVE;
        if (label != nullptr && own != nullptr && position == across) {
            // The border goes to the line's contents, so the line itself is added with border 0
            // and the margin is not counted twice. Being extendable stretches the control along
            // the line, and a proportion above 0 stretches it across.
            box->Add(MakeLabelLine(column ? wxHORIZONTAL : wxVERTICAL, label, own, element->IsExtendable(),
                                   proportion > 0, border),
                     proportion, wxEXPAND, 0);
        } else {
            if (label != nullptr && position != NO_LABEL)
                box->Add(label, 0, wxALL, border);
            if (own != nullptr)
                box->Add(own, proportion, flags, border);
            if (sizer != nullptr)
                box->Add(sizer, proportion, flags, border);
        }
        // The button follows as an item of its own with proportion 0, so it does not grow along
        // the box.
        if (wxWindow* button = gui->GetButtonPtr())
            box->Add(button, 0, wxALL, border);
    }
    if (layout) {
        box->Layout();
        wxWindow* host = GetWindowPtrForChildren();
        // Fits the host window only when this box is its top sizer; a box nested in another sizer
        // must not resize the window they share.
        if (host != nullptr && host->GetSizer() == box) {
            host->Layout();
            host->Fit();
        }
    }
}

// --- description ------------------------------------------------------------------------------

void BaseBoxSizer::HtmlGenerator(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated,
                                 const MyString& type_name, bool with_fieldset)
{
    // Both parses read the same buffer, and the box record lies behind the element's, so the
    // element's part comes first.
    generated.elementConfiguration = Element::ParseElementConfiguration(data.configuration);
    const Configuration_t record = GetConfiguration(data.configuration);
    // Leaves the "children" array open; DescribeBoxChildren runs before the closing "]}" is
    // written, so the children land inside it.
    generated.json.Append("{\"type\":\"%s\",\"element\":%s,\"config\":{\"orientation\":%d,\"flexible_rows\":%s,"
                          "\"flexible_rows_prop\":%s},\"children\":[",
                          type_name.GetCString(),
                          HtmlGeneratorGeneratedData_t::ConvertToJson(generated.elementConfiguration).GetCString(),
                          record.orientation,
                          HtmlGeneratorGeneratedData_t::ConvertToJson(record.flexible_rows).GetCString(),
                          HtmlGeneratorGeneratedData_t::ConvertToJson(record.flexible_rows_prop).GetCString());

    if (with_fieldset) {
        generated.html.Append("<div class='fieldset'><h1><span>%s</span></h1>",
                              HtmlGeneratorEscape(generated.elementConfiguration.name).GetCString());
    }
    // The text is a format string, so each doubled percent sign comes out as a single one in the
    // style.
    generated.html.Append("<table class='base_box_sizer %s' style='height:100%%;width:100%%;'><tr "
                          "style='height:100%%;width:100%%;'><td style='height:100%%;width:100%%;'>\n",
                          type_name.GetCString());
    DescribeBoxChildren(data, generated, record.orientation);
    generated.json << "]}";
    generated.html << "</td></tr></table>\n";
    if (with_fieldset)
        generated.html << "</div>";
}

}  // namespace ConfigurableWindow
