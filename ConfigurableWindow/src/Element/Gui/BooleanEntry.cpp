#include "ConfigurableWindow/src/Element/Gui/BooleanEntry.h"

#include <cerrno>
#include <cinttypes>
#include <cstdlib>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/Element/Sizer/ChildDescriptions.h"
#include "Utilities/Bool.h"

namespace ConfigurableWindow {

// --- boolean --------------------------------------------------------------------------------

BooleanEntry::BooleanEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                           const Row_t& row)
    : wxCheckBox(parent->GetWindowPtrForChildren(), wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                 wxDefaultValidator, wxCheckBoxNameStr),
      FieldEntry(window, configurator, parent, row, true, this)
{
    LoadConfiguration(row.DisplayData);
    Bind(wxEVT_CHECKBOX, &BooleanEntry::OnGuiChangeEntry, this, GetId());
    // What a new row of the table takes for the field; a shown record is not changed.
    if (ShowsRecord())
        HandledRecord().SetDefaultTextEntries(MyString("0"), field.subTableId, field.subTableIndex);
    ChangeEntry();
}

BooleanEntry::~BooleanEntry()
{
    Unbind(wxEVT_CHECKBOX, &BooleanEntry::OnGuiChangeEntry, this, GetId());
}

NormalGuiElement* BooleanEntry::Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                             SizerElement* parent, const Row_t& row)
{
    return Instanciate<BooleanEntry>(window, configurator, parent, row, Configuration::TextStorageType,
                                     {Configuration::BoolFieldType});
}

void BooleanEntry::HtmlGenerator(const HtmlGeneratorGuiElementData_t& data, HtmlGeneratorGeneratedData_t& generated)
{
    data.configuration.ResetSeekPosition();
    DescribeAsNotSupported(data.configuration, generated, "BooleanEntry");
}

void BooleanEntry::ChangeEntry()
{
    bool ticked = false;
    if (ShowsRecord()) {
        try {
            ticked = HandledRecord().GetBooleanEntries(field.subTableId, field.subTableIndex).GetValue();
        } catch (const Bool::InvalidFormat&) {
            // An empty or foreign stored text: shown as false, kept until the user clicks.
        }
    }
    SetValue(ticked);
}

void BooleanEntry::OnGuiChangeEntry(wxCommandEvent&)
{
    const Bool ticked(GetValue());
    WriteOwnValue([this, &ticked](ConfigurableWindowDataAccess& record) {
        record.SetBooleanEntries(ticked, field.subTableId, field.subTableIndex);
    });
}

void BooleanEntry::OnGetSearchCriterions(SearchCriterions& criterions, const RelationPath& prefix)
{
    AddCriterion(criterions, prefix, SearchCriterions::Criterion(SearchCriterions::Equals,
                                                                 MyString(GetValue() ? "'1'" : "'0'")));
}

void BooleanEntry::OnSetDefaultSearchParameterValue(const Buffer& value)
{
    Bool ticked(false);
    if (ReadSearchValue(value, ticked))
        SetValue(ticked.GetValue());
}

// --- one bit of a mask ------------------------------------------------------------------------

namespace {

// The stored mask with every bit the field holds: a decimal text up to 64 bits (beyond, all
// bits set), a negative one wrapped to 32 bits as GetUnsignedLong reads it, anything else 0.
uint64_t StoredMask(const MyString& text)
{
    const char* start = text.GetCString();
    while (*start == ' ' || *start == '\t')
        ++start;
    if (*start == '-')
        return text.GetUnsignedLong();
    errno = 0;
    return std::strtoull(start, nullptr, 10);
}

}  // namespace

BitwiseBooleanEntry::BitwiseBooleanEntry(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                         SizerElement* parent, const Row_t& row)
    : wxCheckBox(parent->GetWindowPtrForChildren(), wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                 wxDefaultValidator, wxCheckBoxNameStr),
      FieldEntry(window, configurator, parent, row, true, this)
{
    LoadConfiguration(row.DisplayData);
    Bind(wxEVT_CHECKBOX, &BitwiseBooleanEntry::OnGuiChangeEntry, this, GetId());
    ChangeEntry();
}

BitwiseBooleanEntry::~BitwiseBooleanEntry()
{
    Unbind(wxEVT_CHECKBOX, &BitwiseBooleanEntry::OnGuiChangeEntry, this, GetId());
}

NormalGuiElement* BitwiseBooleanEntry::Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                                    SizerElement* parent, const Row_t& row)
{
    return Instanciate<BitwiseBooleanEntry>(window, configurator, parent, row, Configuration::TextStorageType,
                                            {Configuration::BitwiseBoolFieltType});
}

void BitwiseBooleanEntry::HtmlGenerator(const HtmlGeneratorGuiElementData_t& data,
                                        HtmlGeneratorGeneratedData_t& generated)
{
    data.configuration.ResetSeekPosition();
    DescribeAsNotSupported(data.configuration, generated, "BitwiseBooleanEntry");
}

uint32_t BitwiseBooleanEntry::ParseBitNumber(const Buffer& buffer)
{
    return ReadOwnSection(buffer, {VERSION}, uint32_t{0}, [](const Buffer& in, uint32_t) {
        uint32_t bit = 0;
        in >> bit;
        return bit;
    });
}

void BitwiseBooleanEntry::ChangeEntry()
{
    bool ticked = false;
    if (ShowsRecord())
        ticked = (StoredMask(HandledRecord().GetTextEntries(field.subTableId, field.subTableIndex)) &
                  MaskOf(bitNumber)) != 0;
    SetValue(ticked);
}

void BitwiseBooleanEntry::OnGuiChangeEntry(wxCommandEvent&)
{
    const bool ticked = GetValue();
    WriteOwnValue([this, ticked](ConfigurableWindowDataAccess& record) {
        // The record's current mask, so that the other entries' bits survive, those above the
        // 32 that an entry can edit among them.
        uint64_t mask = StoredMask(record.GetTextEntries(field.subTableId, field.subTableIndex));
        const uint64_t own = MaskOf(bitNumber);
        mask = ticked ? (mask | own) : (mask & ~own);
        record.SetTextEntries(MyString("%" PRIu64, mask), field.subTableId, field.subTableIndex);
    });
}

void BitwiseBooleanEntry::OnGetSearchCriterions(SearchCriterions& criterions, const RelationPath& prefix)
{
    AddCriterion(criterions, prefix,
                 SearchCriterions::Criterion(GetValue() ? SearchCriterions::AnyBitSet : SearchCriterions::NoBitSet,
                                             MyString("%" PRIu32, MaskOf(bitNumber))));
}

void BitwiseBooleanEntry::OnSetDefaultSearchParameterValue(const Buffer& value)
{
    Bool ticked(false);
    if (ReadSearchValue(value, ticked))
        SetValue(ticked.GetValue());
}

void BitwiseBooleanEntry::OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& rows)
{
    rows.AddElement(ViewConfigurator::ParameterEntry_t::Number(MyString("Bit :"), static_cast<int32_t>(bitNumber), 0, 31));
}

void BitwiseBooleanEntry::OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value)
{
    ParameterWalk walk(index);
    if (walk.Take())
        bitNumber = static_cast<uint32_t>(value.number);
}

void BitwiseBooleanEntry::OnLoadConfiguration(const Buffer& buffer)
{
    bitNumber = ParseBitNumber(buffer);
}

void BitwiseBooleanEntry::OnSaveConfiguration(Buffer& buffer)
{
    buffer << VERSION << bitNumber;
}

}  // namespace ConfigurableWindow
