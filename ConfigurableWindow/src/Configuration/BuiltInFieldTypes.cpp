#include "ConfigurableWindow/src/Configuration/BuiltInFieldTypes.h"

#include "ConfigurableWindow/src/Database/ConfigurableWindowTypeAccess.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

namespace {

using Info = Configuration::FieldTypeInfo;
using Access = ConfigurableWindowTypeAccess;

// A descriptor on the operations of one bank.
#define KYL_BANK_DESCRIPTOR(label, id, storage, Name)                                                          \
    Info(TranslatedString(label), id, storage, &Access::Get##Name##EntriesLabelsMinSimplifiedIndex, \
         &Access::Get##Name##EntriesLabelsMaxSimplifiedIndex, &Access::Get##Name##EntriesFullIndex,           \
         &Access::Get##Name##EntriesSimplifiedIndex, &Access::Append##Name##EntriesAdditionalFields,           \
         &Access::Get##Name##EntriesLabels, &Access::Set##Name##EntriesLabels, &Access::Get##Name##EntriesTypes, \
         &Access::Set##Name##EntriesTypes, &Access::Get##Name##EntriesUsed, &Access::Set##Name##EntriesUsed)

Info Text(const char* label, const FieldType& id)
{
    return KYL_BANK_DESCRIPTOR(label, id, Configuration::TextStorageType, Text);
}
Info PhoneticText(const char* label, const FieldType& id)
{
    return KYL_BANK_DESCRIPTOR(label, id, Configuration::PhoneticTextStorageType, PhoneticText);
}
Info Table(const char* label, const FieldType& id)
{
    return KYL_BANK_DESCRIPTOR(label, id, Configuration::TableStorageType, Table);
}
Info Buffer(const char* label, const FieldType& id)
{
    return KYL_BANK_DESCRIPTOR(label, id, Configuration::BufferStorageType, Buffer);
}

#undef KYL_BANK_DESCRIPTOR

}  // namespace

void AppendBuiltInFieldTypes(MyArray<Configuration::FieldTypeInfo>& list)
{
    list.AddElement(Text("Texte", Configuration::TextFieldType));
    list.AddElement(PhoneticText("Texte (phonetique)", Configuration::PhoneticTextFieldType));
    list.AddElement(Text("Texte (formate)", Configuration::FormattedTextFieldType));
    list.AddElement(Text("Texte (multi-ligne)", Configuration::MultilineTextFieldType));
    list.AddElement(Text("E-Mail", Configuration::EMailFieldType));
    list.AddElement(Text("Telephone", Configuration::PhoneFieldType));
    list.AddElement(Text("Booleen", Configuration::BoolFieldType));
    list.AddElement(Text("Date", Configuration::DateFieldType));
    list.AddElement(Text("Date (optionnelle)", Configuration::OptionalDateFieldType));
    list.AddElement(Text("Heure", Configuration::TimeFieldType));
    list.AddElement(Table("Table", Configuration::TableFieldType));
    list.AddElement(Text("Fax", Configuration::FaxFieldType));
    list.AddElement(Buffer("Image", Configuration::ImageFieldType));
    list.AddElement(Text("Nombre entier", Configuration::IntegerFieldType));
    list.AddElement(Text("Nombre virgule", Configuration::FloatFieldType));
    list.AddElement(Text("Booleens bitwise", Configuration::BitwiseBoolFieltType));
    list.AddElement(Text("Date/Time", Configuration::DateTimeFieltType));
}

}  // namespace ConfigurableWindow
