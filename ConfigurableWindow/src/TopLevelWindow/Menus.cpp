/*
 * Files seven design commands in the main window's configuration category and carries them out.
 * The handlers keep no state: they take the triggering window from the callback data and pass the
 * work to a configurator, a dialog or the database facades. After the tables, the windows or a
 * patch have been dealt with, the open windows are reloaded, and for tables and patches the
 * database views are regenerated as well. The patch command is a chain of synchronising, fetching,
 * confirming, applying, refreshing and reporting, where the steps before the refresh can end it.
 */
#include "ConfigurableWindow/src/TopLevelWindow/Menus.h"

#include <exception>
#include <memory>
#include <optional>

#include <wx/busyinfo.h>
#include <wx/msgdlg.h>

#include "ConfigurableWindow/src/Application/SynchronisationManager.h"
#include "ConfigurableWindow/src/Configuration/ConfigurableSet.h"
#include "ConfigurableWindow/src/Configurator/SelectorConfigurator.h"
#include "ConfigurableWindow/src/Configurator/TablesConfigurator.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/Lua/LuaEditor.h"
#include "ConfigurableWindow/src/Plugins/UpdateManager.h"
#include "ConfigurableWindow/src/TopLevelWindow/ConfigurationPatch.h"
#include "ConfigurableWindow/src/TopLevelWindow/DebugWindow.h"
#include "ConfigurableWindow/src/TopLevelWindow/ElementTreeDialog.h"
#include "ConfigurableWindow/src/TopLevelWindow/MainWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyException.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/HtmlDialog.h"

// The facade of the database every patch statement goes to.
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"

namespace ConfigurableWindow {

namespace {

using MenusData_t = TopLevelWindow::ActionCallbackData_t;

// One row of the command table. The texts stay untranslated here and are translated when
// SetDefaultMenu builds the real entries.
struct MenusEntry_t {
    uint32_t order;
    const char* label;
    const char* help;
    void (*handler)(const MenusData_t&);
};

const char* const kPatchCaption = "Application d'un patch";

// Translates the text and the caption, and returns the button pressed, so it serves both for plain
// notices and for yes/no questions.
int PatchNotice(const char* text, long style, wxWindow* parent)
{
    return wxMessageBox(wxString(TranslatedString(text)), wxString(TranslatedString(kPatchCaption)), style, parent);
}

}  // namespace

void Menus::SetDefaultMenu()
{
    const MenusEntry_t entries[] = {
        {500, "Configurer les tables", "Permet de configurer les differentes tables du systeme", &Menus::OnConfigureTables},
        {501, "Configurer les fenetre", "Permet de configurer les differentes fenetre du systeme", &Menus::OnConfigureViews},
        {503, "Generer les vues DB", "Generer les vues de la base de donnees", &Menus::OnGenerateViews},
        {504, "Generer l'arbre des elements graphiques",
         "Afficher l'arbre des elements graphiques de la fenetre, pour le lire et le copier", &Menus::OnPrintElementsTree},
        {505, "Configurer les jeux de configuration", "Configurer les jeux de configuration",
         &Menus::OnConfigureConfigurableSets},
        {506, "Console Lua", "Console Lua", &Menus::OnLuaConsole},
        {507, "Appliquer un patch", "Appliquer un patch depuis le serveur", &Menus::OnApplyPatches},
    };
    MyArray<MainWindow::MenuEntry> list(50u);
    for (const MenusEntry_t& source : entries) {
        MainWindow::MenuEntry entry;
        entry.subMenu = 0;
        entry.orderNumber = source.order;
        // The entries all ask for menu mode 2, so the value is set here and not in the rows.
        entry.minimumMenuMode = 2;
        entry.label = TranslatedString(source.label);
        entry.helpText = TranslatedString(source.help);
        entry.callback = Callback<MenusData_t>(source.handler);
        list.AddElement(entry);
    }
    MainWindow::AppendMenuCategory(MainWindow::ConfigMenuCategory, list);
}

void Menus::OnConfigureTables(const MenusData_t& data)
{
    TablesConfigurator::Edit(data.parentWindow);
    // Done whether or not something was changed, as the configurator's outcome is not looked at
    // here.
    ConfigurableWindow::ReloadAll();
    ConfigurableWindowTypeAccess::GenerateViews(nullptr);
}

void Menus::OnConfigureViews(const MenusData_t& data)
{
    SelectorConfigurator::EditSelectors(data.parentWindow);
    ConfigurableWindow::ReloadAll();
}

void Menus::OnGenerateViews(const MenusData_t& data)
{
    const wxString caption(TranslatedString("Generer les vues DB"));
    if (IsRemoteDatabase()) {
        wxMessageBox(wxString(TranslatedString("En mode base de donnees distante, les vues ne sont pas generees : "
                                               "rien n'a ete ecrit.")),
                     caption, wxOK | wxICON_INFORMATION, data.parentWindow);
        return;
    }
    ConfigurableWindowTypeAccess::GenerateViews(data.parentWindow);
    // What the run left, read back: the views in the cache's file, their description beside.
    DataBase& database = ConfigurableWindowGUIEntryAccess::GetDatabase();
    // GLOB is case-sensitive and takes the underscore literally, where LIKE would let it match one
    // arbitrary character: `CW_Client` is counted, `CWxClient` and `cw_client` are not.
    const auto views = database.Execute("SELECT count(*) FROM sqlite_master WHERE type = 'view' AND name GLOB 'CW_*';");
    // SQLite answers with one row per open database, holding its sequence number, its name and its
    // file, the main one first.
    const auto files = database.Execute("PRAGMA database_list;");
    const MyString count = views.GetSize() > 0 ? views.GetElement(0).GetElement(0).value : MyString("0");
    // Column 2 of the first row is the file path. The size test comes before the access, and a
    // missing row or column gives an empty name in the message.
    const MyString file = files.GetSize() > 0 && files.GetElement(0).GetSize() > 2 ? files.GetElement(0).GetElement(2).value
                                                                                    : MyString();
    const MyString description =
        MyFileSystemAccess::GetFullName("Tulvo.xml", ConfigurationManager::ReadPath("General", "Data_Dir"));
    // The three arguments are matched by position: a translation has to keep three `%s` in the
    // order count, database file, description file.
    const MyString text(KYL_GET_TRANSLATION("%s vues generees dans la base %s.\nLeur description est dans %s."),
                        count.GetCString(), file.GetCString(), description.GetCString());
    MyMessageDialog::Box(wxString(text), caption, wxOK | wxICON_INFORMATION, data.parentWindow);
}

void Menus::OnPrintElementsTree(const MenusData_t& data)
{
    // Without a top-level window a null window is passed on to both displays.
    wxWindow* window = data.topLevelWindow != nullptr ? data.topLevelWindow->GetConfigurableWindow() : nullptr;
    DebugWindow::DisplayWindowTree(window);
    ElementTreeDialog::ShowTree(data.parentWindow, window);
}

void Menus::OnConfigureConfigurableSets(const MenusData_t& data)
{
    ConfigurableSet::Configure(data.topLevelWindow != nullptr ? data.topLevelWindow->GetConfigurableWindow() : nullptr);
}

void Menus::OnLuaConsole(const MenusData_t& data)
{
    // Local and empty at each opening: the text typed in the console is not kept by this command
    // once the editor returns.
    MyString script;
    LuaEditor::OnEditFormula(data.parentWindow, script, data.configurableWindow, nullptr, nullptr, true, true);
}

void Menus::OnApplyPatches(const MenusData_t& data)
{
    wxWindow* parent = data.parentWindow;
    // The statements are those of the local cache (its bookkeeping columns, X'' blobs).
    auto* database = IsRemoteDatabase() ? nullptr
                                        : dynamic_cast<SQLiteDataBase*>(&ConfigurableWindowGUIEntryAccess::GetDatabase());
    // Null in remote mode, and also when the facade's database is not an SQLite one, because a
    // pointer dynamic_cast gives null on a mismatch. Both cases end here, before synchronisation
    // starts.
    if (database == nullptr) {
        PatchNotice("L'application d'un patch n'est pas disponible en mode base de donnees distante.", wxOK | wxCENTRE,
                    parent);
        return;
    }
    // A non-zero result means the synchronisation did not succeed, and only then is the question
    // evaluated. An answer other than Yes stops the command before a patch is requested.
    if (MainWindow::GetInstance().GetSynchronisationManager().Synchronise(parent, true, true, true) != 0 &&
        PatchNotice("La synchronisation de vos donnees avec le serveur n'a pas pu etre realisee.\n\n"
                    "Voulez-vous neanmoins appliuer le patch .",
                    wxYES_NO | wxCENTRE, parent) != wxYES)
        return;

    const KylClient::GetNextPatchStatus_t next = UpdateManager::GetNextPatch();
    // Status 0 means there is nothing to apply and 1 that `next` holds a patch; other values are
    // treated as a failed fetch.
    if (next.status == 0) {
        PatchNotice("Lapplication est a jour. Auncun patch n'est disponible.", wxOK | wxCENTRE, parent);
        return;
    }
    if (next.status != 1) {
        PatchNotice("Une erreur est survenue pendant la recuperation du patch.\n\n"
                    "L'application du patch ne peut pas avoir lieu.",
                    wxOK | wxCENTRE, nullptr);
        return;
    }
    const MyString confirm(KYL_GET_TRANSLATION("Voulez-vous patcher l'application a la version %d ?"), next.version);
    if (wxMessageBox(wxString(confirm), wxString(TranslatedString(kPatchCaption)), wxYES_NO, parent) != wxYES)
        return;

    // Declared outside the try block because it is read after the refresh, once the patch has been
    // applied.
    ConfigurationPatch::Report_t report;
    // A wxBusyInfo is visible from its construction to its destruction. The optional lets it
    // appear after the questions and disappear before a message box or the report opens.
    std::optional<wxBusyInfo> wait;
    // Shows what failed over the parent; the wait notice goes first.
    const auto showFailure = [&](const char* description, bool applied) {
        wait.reset();
        MyException::Log("Menus", MyException::ERROR, MyString("Patch to version %d : %s", next.version, description));
        // `applied` chooses the wording: once the patch is in, the description is shown alone,
        // since the text saying that it could not be applied would be untrue.
        const MyString shown = applied ? MyString("%s", description)
                                       : MyString(KYL_GET_TRANSLATION("Le patch n'a pas pu etre applique :\n\n%s"),
                                                  description);
        MyMessageDialog::Box(wxString(shown), wxString(TranslatedString(kPatchCaption)), wxOK | wxCENTRE | wxICON_ERROR,
                             parent);
    };
    try {
        // Built inside the try block so that an error raised while the patch is being prepared is
        // reported like one from Apply.
        ConfigurationPatch patch(*database, next.patch, next.version);
        // Asked before the transaction opens: the questions' event loop lets timers write.
        patch.AskAboutModifiedRows([](const MyString& question) {
            // Yes writes the patch over a row changed here: No is the default.
            return MyMessageDialog::Box(wxString(question), wxString(TranslatedString("Confirm")),
                                        wxYES_NO | wxNO_DEFAULT) == wxYES;
        });
        wait.emplace(wxString(TranslatedString("Veuillez attendre pendant l'application du patch.")));
        report = patch.Apply();
    } catch (const MyException& error) {
        // Returns after telling the user, so the refresh and the report below run only for a patch
        // that was applied.
        showFailure(error.GetDescription().GetCString(), false);
        return;
    } catch (const std::exception& error) {
        showFailure(error.what(), false);
        return;
    }
    // The patch is in: a failed refresh is shown, and the report still follows.
    try {
        ConfigurableWindow::ReloadAll();
        ConfigurableWindowTypeAccess::GenerateViews(nullptr);
    } catch (const MyException& error) {
        // No return here, unlike the handlers above: the changes are stored and the user still
        // gets the report.
        showFailure(error.GetDescription().GetCString(), true);
    } catch (const std::exception& error) {
        showFailure(error.what(), true);
    }
    // Does nothing when showFailure has already removed the notice; otherwise it must go before
    // the modal report opens.
    wait.reset();

    // The patch decides through `show` whether its HTML report is displayed; without it a short
    // confirmation is given.
    if (report.show) {
        auto* dialog = new HtmlDialog(parent, "ConfigurableWindowMenusPatchDlg", TranslatedString(kPatchCaption),
                                      report.html, false, false);
        dialog->ShowModal();
        // ShowModal only hides the dialog on closing, so the heap-allocated window has to be
        // destroyed explicitly.
        dialog->Destroy();
    } else {
        PatchNotice("Le patch a ete correctement applique", wxOK | wxCENTRE, parent);
    }
}

}  // namespace ConfigurableWindow
