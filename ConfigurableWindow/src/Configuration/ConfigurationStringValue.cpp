// The display strings of record fields: the part of the configuration model that needs the
// toolkit's core (images) and the rich-text library (RichTextLibrary.h).

#include <string>

#include <wx/image.h>
#include <wx/log.h>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "Utilities/CodePage.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyStringUtility.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/Controls/RichTextLibrary.h"
#include "Utilities/wxWidgets/Widgets/ImageFromBuffer.h"
#include "Utilities/wxWidgets/Widgets/PictureWait.h"

namespace ConfigurableWindow {

namespace {

bool IsHtml(Configuration::StringMode_t mode)
{
    return mode == 1;
}

// Line breaks of a multi-line text as HTML: "\r\n" and a lone "\n" break the line, a lone
// "\r" goes.
MyString BreakLines(const MyString& text)
{
    std::string out;
    const char* bytes = text.GetCString();
    for (uint32_t i = 0; i < text.Size(); ++i) {
        if (bytes[i] == '\n')
            out += "</br>";
        else if (bytes[i] != '\r')
            out += bytes[i];
    }
    return MyString::OfBytes(out.data(), static_cast<uint32_t>(out.size()));
}

// A toolkit text as program text. A character Windows-1252 has no byte for becomes a
// numeric character reference in HTML and "?" in plain text, rather than emptying the text.
MyString FromToolkit(const wxString& text, bool html)
{
    std::string out;
    for (wxUniChar character : text) {
        unsigned char byte = 0;
        if (CodePage::FromUnicode(character.GetValue(), byte))
            out += static_cast<char>(byte);
        else if (html)
            out += "&#" + std::to_string(character.GetValue()) + ";";
        else
            out += '?';
    }
    return MyString::OfBytes(out.data(), static_cast<uint32_t>(out.size()));
}

void LogDebug(const MyString& text)
{
    if (wxLog::IsLevelEnabled(wxLOG_Debug, wxLOG_COMPONENT))
        wxLogGeneric(wxLOG_Debug, "%s", static_cast<wxString>(text));
}

MyString FormattedText(const MyString& stored, Configuration::StringMode_t mode)
{
    const Buffer bytes(stored);
    if (bytes.GetSize() == 0)
        return MyString();
    const MyString result = FromToolkit(RichTextLibrary::ToText(bytes, IsHtml(mode)), IsHtml(mode));
    LogDebug(stored);
    LogDebug(result);
    return result;
}

// `image` as it shows over a white page: JPEG holds no transparency, and the colour under a
// transparent part is whatever its writer, or the reduction, left there.
void OverWhite(wxImage& image)
{
    if (image.HasMask())
        image.InitAlpha();
    if (!image.HasAlpha())
        return;
    unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.GetAlpha();
    const size_t pixels = static_cast<size_t>(image.GetWidth()) * static_cast<size_t>(image.GetHeight());
    for (size_t p = 0; p < pixels; ++p)
        for (size_t c = 3 * p; c < 3 * p + 3; ++c)
            rgb[c] = static_cast<unsigned char>((rgb[c] * alpha[p] + 255 * (255 - alpha[p]) + 127) / 255);
    image.ClearAlpha();
}

MyString Image(const ConfigurableWindowDataAccess& record, const SubTableId& subTableId,
               const SubTableIndex& subTableIndex, Configuration::StringMode_t mode)
{
    if (!IsHtml(mode))
        return MyString("%s", "N/A");
    // The page shows it at its own size, within what a screen shows; a slow one shows the
    // wait dialog while the page waits for it.
    wxImage image = ImageFromBufferWaiting(record.GetBufferEntries(subTableId, subTableIndex),
                                           wxSize(LARGEST_SHOWN_SIDE, LARGEST_SHOWN_SIDE), ImageFit_t::Inside);
    if (!image.IsOk())
        return MyString();
    OverWhite(image);
    // In the private temporary folder, left for whoever renders the page.
    const MyString file =
        MyFileSystemAccess::GetFullName(MyFileSystemAccess::GetTemporaryFileName(MyString("%s", "jpeg")));
    {
        wxLogNull quiet;
        if (!image.SaveFile(static_cast<wxString>(file), wxBITMAP_TYPE_JPEG))
            return MyString();
    }
    return MyString("<img src=\"file://%s\" alt=\"image\"/>", MyStringUtility::EscapeHtml(file, true).GetCString());
}

}  // namespace

bool Configuration::ShowsStoredText(const FieldType& type)
{
    return type == TextFieldType || type == IntegerFieldType || type == FloatFieldType || type == EMailFieldType ||
           type == PhoneFieldType || type == FaxFieldType || type == BitwiseBoolFieltType ||
           type == DateTimeFieltType || type == MultilineTextFieldType || type == PhoneticTextFieldType;
}

MyString Configuration::GetStringValue(ConfigurableWindowDataAccess& record, FieldType type, SubTableId subTableId,
                                       SubTableIndex subTableIndex, StringMode_t mode)
{
    const bool html = IsHtml(mode);
    const auto text = [&](const MyString& stored) { return html ? MyStringUtility::EscapeHtml(stored, true) : stored; };

    if (type == TextFieldType || type == IntegerFieldType || type == FloatFieldType || type == EMailFieldType ||
        type == PhoneFieldType || type == FaxFieldType || type == BitwiseBoolFieltType || type == DateTimeFieltType)
        return text(record.GetTextEntries(subTableId, subTableIndex));
    if (type == MultilineTextFieldType) {
        const MyString stored = record.GetTextEntries(subTableId, subTableIndex);
        return html ? BreakLines(MyStringUtility::EscapeHtml(stored, true)) : stored;
    }
    if (type == PhoneticTextFieldType)
        return text(record.GetPhoneticTextEntries(subTableId, subTableIndex));
    if (type == BoolFieldType) {
        bool value = false;
        try {
            value = record.GetBooleanEntries(subTableId, subTableIndex).GetValue();
        } catch (const Bool::InvalidFormat&) {
            value = false;
        }
        return MyString("%s", value ? KYL_GET_TRANSLATION("Oui") : KYL_GET_TRANSLATION("Non"));
    }
    if (type == FormattedTextFieldType)
        return FormattedText(record.GetTextEntries(subTableId, subTableIndex), mode);
    if (type == TableFieldType)
        return text(GetInstance().GetTableEntry(record.GetAccessor().GetTableId(), subTableId, subTableIndex,
                                                record.GetTableEntries(subTableId, subTableIndex)));
    if (type == DateFieldType)
        return record.GetDateEntries(subTableId, subTableIndex).ToString();
    if (type == OptionalDateFieldType) {
        const MyDate date = record.GetOptionalDateEntries(subTableId, subTableIndex);
        return date == MyDate::INVALID_DATE ? TranslatedString("N/A") : date.ToString();
    }
    if (type == TimeFieldType)
        return record.GetTimeEntries(subTableId, subTableIndex).ToString(false);
    if (type == ImageFieldType)
        return Image(record, subTableId, subTableIndex, mode);

    Configuration& registry = GetInstance();
    if (!registry.stringValueCallbacks.Exists(type))
        throw MyException(MyString("%s", "Configuration"), MyString("%s", "GetStringValue"),
                          MyString("%s", "Type not allowed"));
    GetStringValueCallback_t data{record, type, subTableId, subTableIndex, mode, MyString()};
    registry.stringValueCallbacks.Get(type)(data);
    return data.result;
}

}  // namespace ConfigurableWindow
