/*
 * Ties the code of each built-in element kind to the function that builds the element and the one
 * that writes its HTML description, adding for field entries the field types they can show. Make
 * writes the whole table out in one pass, and Get runs it on first use and hands out that same
 * read-only result afterwards. The table holds only references to functions, so filling it creates
 * no window or sizer; that happens when a caller invokes a row's function. Adding a kind means
 * adding a row to its family and including the header that declares its functions.
 */
#include "ConfigurableWindow/src/Window/BuiltInElementKinds.h"

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Element/Gui/BooleanEntry.h"
#include "ConfigurableWindow/src/Element/Gui/DateEntry.h"
#include "ConfigurableWindow/src/Element/Gui/FormattedTextEntry.h"
#include "ConfigurableWindow/src/Element/Gui/FormattedTextLibrary.h"
#include "ConfigurableWindow/src/Element/Gui/HourEntry.h"
#include "ConfigurableWindow/src/Element/Gui/ImageEntry.h"
#include "ConfigurableWindow/src/Element/Gui/NormalGuiElement.h"
#include "ConfigurableWindow/src/Element/Gui/NumberEntry.h"
#include "ConfigurableWindow/src/Element/Gui/SpecialGuiElement.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/ActionButton.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/DateSelectionElement.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/HtmlWindowElement.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/TabbedSearchElement.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/TableContentCopy.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/WindowContainer.h"
#include "ConfigurableWindow/src/Element/Gui/TableEntry.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinkElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ManyToXEntry.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/OneToXEntry.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/SearchResultEntry.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/XToManyEntry.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ZeroOrOneToXEntry.h"
#include "ConfigurableWindow/src/Element/Gui/TextEntry.h"
#include "ConfigurableWindow/src/Element/Sizer/BoxSizers.h"
#include "ConfigurableWindow/src/Element/Sizer/FlexGridSizer.h"
#include "ConfigurableWindow/src/Element/Sizer/GridBagSizer.h"
#include "ConfigurableWindow/src/Element/Sizer/NormalSizer.h"
#include "ConfigurableWindow/src/Element/Sizer/Notebook.h"
#include "ConfigurableWindow/src/Element/Sizer/Spacer.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"

namespace ConfigurableWindow {

namespace {

// The action buttons have no description of their own: their generator writes nothing.
void DescribeNothing(const HtmlGeneratorSpecialGuiElementData_t&, HtmlGeneratorGeneratedData_t&) {}

// Builds the table by value, one family after another, starting from empty vectors. Every row is
// an aggregate filled by position, so its values must follow the member order of its struct. The
// compiler catches a label put where a function belongs, but not two members of the same type
// exchanged, such as the two field type lists of an entry. A member added to a struct needs its
// value at the same place in each row of that family.
BuiltInElementKinds Make()
{
    using C = Configuration;
    using N = NormalGuiElement;
    using S = SizerElement;
    using L = TableLinkElement;
    using P = SpecialGuiElement;
    // The entry, relation and special classes fill their rows as they join the program.
    BuiltInElementKinds kinds;
    // The first list is for ordinary windows, the second for search windows, and an empty list
    // keeps the kind out of that sort of window. An e-mail field thus matches the e-mail row in an
    // ordinary window but the plain text row in a search, the only one whose second list names
    // EMailFieldType. Phone, fax and image fields are in no second list, so no row offers them for
    // a search. An integer field matches two rows in either window, the spin control first. The
    // text, integer and float rows share TextEntry's text functions, so a change there reaches all
    // three.
    kinds.gui = {
        {N::TextType, "Texte", {C::TextFieldType, C::PhoneticTextFieldType},
         {C::TextFieldType, C::PhoneticTextFieldType, C::MultilineTextFieldType, C::FormattedTextFieldType,
          C::EMailFieldType},
         &TextEntry::TextInstanciator, &TextEntry::TextHtmlGenerator},
        {N::MultiLineTextType, "Texte multi-ligne", {C::MultilineTextFieldType}, {}, &TextEntry::MultiLineInstanciator,
         &TextEntry::MultiLineHtmlGenerator},
        {N::FormattedTextType, "Texte Formate", {C::FormattedTextFieldType}, {}, &FormattedTextLibrary::Instanciator,
         &FormattedTextEntry::HtmlGenerator},
        {N::EMailType, "E-Mail", {C::EMailFieldType}, {}, &TextEntry::EMailInstanciator, &TextEntry::EMailHtmlGenerator},
        {N::PhoneNrType, "Telephone", {C::PhoneFieldType}, {}, &TextEntry::PhoneInstanciator,
         &TextEntry::PhoneHtmlGenerator},
        {N::FaxNrType, "Fax", {C::FaxFieldType}, {}, &TextEntry::FaxInstanciator, &TextEntry::FaxHtmlGenerator},
        {N::DateType, "Date", {C::DateFieldType}, {C::DateFieldType}, &DateEntry::MandatoryInstanciator,
         &DateEntry::MandatoryHtmlGenerator},
        {N::OptionalDateType, "Date optionnelle", {C::OptionalDateFieldType},
         {C::DateFieldType, C::OptionalDateFieldType}, &DateEntry::OptionalInstanciator,
         &DateEntry::OptionalHtmlGenerator},
        {N::BooleanType, "Booleen", {C::BoolFieldType}, {C::BoolFieldType}, &BooleanEntry::Instanciator,
         &BooleanEntry::HtmlGenerator},
        {N::HourType, "Heure", {C::TimeFieldType}, {C::TimeFieldType}, &HourEntry::Instanciator,
         &HourEntry::HtmlGenerator},
        {N::TableType, "Table", {C::TableFieldType}, {C::TableFieldType}, &TableEntry::Instanciator,
         &TableEntry::HtmlGenerator},
        {N::SpinCtrlType, "Nombre entier (spin ctrl)", {C::IntegerFieldType}, {C::IntegerFieldType},
         &NumberEntry::Instanciator, &NumberEntry::HtmlGenerator},
        {N::IntegerType, "Nombre entier (text ctrl)", {C::IntegerFieldType}, {C::IntegerFieldType},
         &TextEntry::TextInstanciator, &TextEntry::TextHtmlGenerator},
        {N::FloatType, "Nombre virgule", {C::FloatFieldType}, {C::FloatFieldType}, &TextEntry::TextInstanciator,
         &TextEntry::TextHtmlGenerator},
        {N::TableSearchType, "Table (liste de check-boxes)", {}, {C::TableFieldType}, &TableSearchEntry::Instanciator,
         &TableSearchEntry::HtmlGenerator},
        {N::ImageType, "Image", {C::ImageFieldType}, {}, &ImageEntry::Instanciator, &ImageEntry::HtmlGenerator},
        {N::BitwiseBooleanType, "Booleen bitwise", {C::BitwiseBoolFieltType}, {C::BitwiseBoolFieltType},
         &BitwiseBooleanEntry::Instanciator, &BitwiseBooleanEntry::HtmlGenerator},
    };
    // The start-up order of the sizers; designers see them newest first.
    kinds.sizers = {
        {S::NotebookSizer, "Onglets", &Notebook::Instanciator, &Notebook::HtmlGenerator},
        {S::SpacerSizer, "Espaceur", &Spacer::Instanciator, &Spacer::HtmlGenerator},
        {S::StaticBoxSizer, "Encadre", &StaticBoxSizer::Instanciator, &StaticBoxSizer::HtmlGenerator},
        {S::BoxSizer, "Box", &BoxSizer::Instanciator, &BoxSizer::HtmlGenerator},
        {S::WrapSizer, "Wrap", &WrapSizer::Instanciator, &WrapSizer::HtmlGenerator},
        {S::GidBagSizer, "Grid-Bag", &GridBagSizer::Instanciator, &GridBagSizer::HtmlGenerator},
        {S::FlexGridSizer, "Flex-Grid", &FlexGridSizer::Instanciator, &FlexGridSizer::HtmlGenerator},
        {S::NormalSizer, "Box in window", &NormalSizer::Instanciator, &NormalSizer::HtmlGenerator},
    };
    // These rows carry no label and no field types, just the code and its two functions. The two
    // OneToX kinds share one Instanciate and differ only in their generator, so the function alone
    // does not tell which of them is being built, and a change to it affects both. Each other row
    // has its own pair, even where one class serves two kinds, as XToManyEntry does for the normal
    // and tabbed forms.
    kinds.tableLinks = {
        {L::NormalXToManyType, &XToManyEntry::InstanciateNormal, &XToManyEntry::HtmlGeneratorNormal},
        {L::TabbedXToManyType, &XToManyEntry::InstanciateTabbed, &XToManyEntry::HtmlGeneratorTabbed},
        {L::SearchResultType, &SearchResultEntry::InstanciateNormal, &SearchResultEntry::HtmlGeneratorNormal},
        {L::ThumbSearchResultType, &SearchResultEntry::InstanciateThumb, &SearchResultEntry::HtmlGeneratorThumb},
        {L::OneToXTxtType, &OneToXEntry::Instanciate, &OneToXEntry::HtmlGeneratorTxt},
        {L::OneToXChoiceType, &OneToXEntry::Instanciate, &OneToXEntry::HtmlGeneratorChoice},
        {L::NormalManyToXType, &ManyToXEntry::InstanciateNormal, &ManyToXEntry::HtmlGeneratorNormal},
        {L::TabbedManyToXType, &ManyToXEntry::InstanciateTabbed, &ManyToXEntry::HtmlGeneratorTabbed},
        {L::ZeroOrOneToXType, &ZeroOrOneToXEntry::InstanciateZeroOrOneToX,
         &ZeroOrOneToXEntry::HtmlGeneratorZeroOrOneToX},
        {L::XToZeroOrOneType, &ZeroOrOneToXEntry::InstanciateXToZeroOrOne,
         &ZeroOrOneToXEntry::HtmlGeneratorXToZeroOrOne},
    };
    // The tabbed search is built and described like any other, yet offered for no table.
    kinds.specials = {
        {P::TabbedSearchType, "Fenetre de recherche tabulee", false, &TabbedSearchElement::Instanciator,
         &TabbedSearchElement::HtmlGenerator},
        {P::WindowContainerType, "Conteneur de fenetre", true, &WindowContainer::Instanciator,
         &WindowContainer::HtmlGenerator},
        {P::TextActionButtonType, "Bouton d'action texte", true, &TextActionButton::Instanciator, &DescribeNothing},
        {P::BitmapActionButtonType, "Bouton d'action bitmap", true, &BitmapActionButton::Instanciator,
         &DescribeNothing},
        {P::HtmlWindowType, "Fenetre HTML", true, &HtmlWindowElement::Instanciator, &HtmlWindowElement::HtmlGenerator},
        {P::DateSelectionType, "Selecteur de date (calendrier)", true, &DateSelection::Instanciator,
         &DateSelection::HtmlGenerator},
        {P::TableContentCopyType, "Selecteur de copieur de champ de table", true, &TableContentCopy::Instanciator,
         &TableContentCopy::HtmlGenerator},
    };
    // The labels leave here as bare pointers, which stay valid because string literals last as
    // long as the program. A label made from a temporary string would dangle after this return.
    return kinds;
}

}  // namespace

// Making the table on demand keeps it out of this file's own static initialisation, where
// constants defined in other files might not be set yet. The same risk returns if another file's
// static initialiser calls this method.
const BuiltInElementKinds& BuiltInElementKinds::Get()
{
    // The language runs this initialisation once, even when several threads arrive together. If
    // Make throws, for instance when memory runs out, nothing is kept and the next call tries
    // again.
    static const BuiltInElementKinds kinds = Make();
    // The vectors never change after this point, so references to their rows stay good until
    // static objects are destroyed at program exit.
    return kinds;
}

}  // namespace ConfigurableWindow
