// Every save of the main window whose dialog adds an extension to a name typed without one: the
// file that name reaches is asked about before it is replaced, No keeps it byte for byte, Yes
// replaces it.
#include "formmainfixture.h"

#include "archiveviewer.h"
#include "auditpage.h"
#include "auditview.h"
#include "modbuspage.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

constexpr char kOld[] = "old contents, to be kept";
constexpr char kConfigQuestion[] = "File with this name already exists, do you want to overwrite?\n";

// Reads a whole file. A file that cannot be opened, such as one never written, reads as an empty
// array, so it never matches kOld.
QByteArray content(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Collects the kind of every dialog the scripted service has shown since its last clear, in the
// order shown, so a test can check the whole sequence at once.
std::vector<DialogService::Kind> kinds()
{
    std::vector<DialogService::Kind> out;
    for (const auto& shown : testenv::dialogs().shown())
        out.push_back(shown.kind);
    return out;
}

// The three accessors look their frames up on each call, so they follow the window the fixture
// built for the current test.
class SaveFiles : public FormMainFixture {
protected:
    TfraArchiveViewer* archive() const { return form->findChild<TfraArchiveViewer*>("fraArchiveViewer"); }
    TAuditView* events() const { return qobject_cast<TfrmAudit*>(form->Frame(TfrmAudit::kDecl.tab))->View(); }
    TfraModbus* modbus() const { return qobject_cast<TfraModbus*>(form->Frame(TfraModbus::kDecl.tab)); }
};

TEST_F(SaveFiles, ANameWithoutExtensionOverAnExistingFileIsAskedAbout)
{
    using Kind = DialogService::Kind;
    // The CSV exports then ask for their columns.
    const ScriptedModals::Answer columns = ScriptedModals::press("SaveExit");
    // The savers differ in their question. For the configuration saves the question is
    // kConfigQuestion and No abandons the save. For the others the question names the file with
    // its extension, and No reopens the file dialog.
    const struct {
        const char* saver;
        const char* extension;
        std::function<void()> save;
        const char* caption;  // of the question
        bool noEndsTheSave;   // else No goes back to the file dialog
        bool asksColumns;
    } savers[] = {
        {"archive XML file", "xml", [&] { archive()->SaveLogFile(); }, "Save Sentrel515 Archive File", false, false},
        {"archive grid file", "tvar", [&] { archive()->mnuSaveFileClick(); }, "Save As", false, false},
        {"archive legal CSV", "csv", [&] { archive()->SaveasCSVClick(); }, "Save As", false, true},
        {"archive packet CSV", "csv", [&] { archive()->SaveAsPacketCSVClick(); }, "Save As", false, true},
        {"archive spreadsheet", "xlsx", [&] { archive()->mnuSaveasXLSClick(); }, "Save As", false, false},
        {"event report", "tvau", [&] { events()->mnuSaveFileClick(); }, "Save As", false, false},
        {"event CSV", "csv", [&] { events()->SaveasCSVClick(); }, "Save As", false, false},
        {"event spreadsheet", "xlsx", [&] { events()->mnuSaveasXLSClick(); }, "Save As", false, false},
        {"Modbus list", "515mb", [&] { modbus()->mnuSaveModbusListClick(); }, "Save This Modbus List to a File", false,
         false},
        // Save first: after a save it writes to the current file without a dialog.
        {"configuration Save", "cfg", [&] { form->tbtnSaveClick(); }, "Warning", true, false},
        {"configuration Save As", "cfg", [&] { form->tbtnSaveAsClick(); }, "Warning", true, false},
    };
    ASSERT_TRUE(archive() && events() && modbus());
    for (const auto& s : savers) {
        SCOPED_TRACE(s.saver);
        QTemporaryDir dir;
        const QString typed = dir.filePath("out");
        // The dialog is answered with "out", so the save must add the extension itself. For the
        // archive XML file, "out" becomes out.xml, which is the file written just below.
        const QString file = typed + '.' + s.extension;
        {
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write(kOld);
        }
        const QString question =
            s.noEndsTheSave ? QString(kConfigQuestion)
                            : QStringLiteral("out.%1 already exists.\nDo you want to replace it?").arg(s.extension);

        auto& dialogs = testenv::dialogs();
        dialogs.clear();
        // The answers are used in order: the name without an extension, No to the question, then
        // an empty name that cancels the reopened dialog where there is one.
        dialogs.answerText(typed);
        dialogs.answerButton(QMessageBox::No);
        dialogs.answerText(QString());  // back in the dialog, cancelled
        s.save();
        EXPECT_EQ(content(file), kOld);
        // shown()[0] is the file dialog, so the question is the second entry.
        ASSERT_GE(dialogs.shown().size(), 2u);
        EXPECT_EQ(dialogs.shown()[1].caption, s.caption);
        EXPECT_EQ(dialogs.shown()[1].text, question);
        // The archive XML saver, for example, gives SaveFile, Message, SaveFile. The two
        // configuration saves stop after the Message.
        EXPECT_EQ(kinds(), s.noEndsTheSave ? std::vector<Kind>({Kind::SaveFile, Kind::Message})
                                           : std::vector<Kind>({Kind::SaveFile, Kind::Message, Kind::SaveFile}));

        dialogs.clear();
        dialogs.answerText(typed);
        dialogs.answerButton(QMessageBox::Yes);
        // Only the CSV exports that ask for columns get the press. The others must open no modal,
        // and the empty answers list checked afterwards shows that too.
        if (s.asksColumns)
            modals.answers = {columns};
        s.save();
        EXPECT_NE(content(file), kOld);
        EXPECT_FALSE(content(file).isEmpty());
        // The save must write only to the name with the extension, never to the bare typed name.
        EXPECT_FALSE(QFile::exists(typed));
        ASSERT_GE(dialogs.shown().size(), 2u);
        EXPECT_EQ(dialogs.shown()[1].text, question);
        // An answer left over would mean the column dialog never opened.
        EXPECT_TRUE(modals.answers.empty());
    }
}

// The file dialogs of the log pages and the Modbus list start where Save As does, in the data
// directory, wherever the program was started from.
TEST_F(SaveFiles, EveryFileDialogStartsInTheDataDirectory)
{
    // Records the start folder passed to every open or save file dialog, then hands the call on to
    // the scripted service, which has no answers queued and so cancels.
    struct StartFolders : ScriptedDialogService {
        QStringList dirs;
        QString openFileName(const QString& caption, const QString& dir, const QString& filter) override
        {
            dirs << dir;
            return ScriptedDialogService::openFileName(caption, dir, filter);
        }
        QString saveFileName(const QString& caption, const QString& dir, const QString& filter) override
        {
            dirs << dir;
            return ScriptedDialogService::saveFileName(caption, dir, filter);
        }
    } folders;
    const struct {
        const char* dialog;
        std::function<void()> run;
    } dialogs[] = {
        {"archive XML file", [&] { archive()->SaveLogFile(); }},
        {"archive XML file opened", [&] { archive()->LoadXmlArchive(); }},
        {"archive grid file", [&] { archive()->mnuSaveFileClick(); }},
        {"archive grid file opened", [&] { archive()->mnuLoadFileClick(); }},
        {"archive legal CSV", [&] { archive()->SaveasCSVClick(); }},
        {"archive packet CSV", [&] { archive()->SaveAsPacketCSVClick(); }},
        {"archive spreadsheet", [&] { archive()->mnuSaveasXLSClick(); }},
        {"event report", [&] { events()->mnuSaveFileClick(); }},
        {"event report opened", [&] { events()->mnuLoadFileClick(); }},
        {"event CSV", [&] { events()->SaveasCSVClick(); }},
        {"event spreadsheet", [&] { events()->mnuSaveasXLSClick(); }},
        {"Modbus list", [&] { modbus()->mnuSaveModbusListClick(); }},
        {"Modbus list opened", [&] { modbus()->mnuLoadModbusListClick(); }},
        {"configuration Save As", [&] { form->tbtnSaveAsClick(); }},
    };
    ASSERT_TRUE(archive() && events() && modbus());
    // The expected start folder is the KVT515 folder under the data home, wherever the current
    // directory is.
    const QString dataDirectory = QDir(testenv::dataHome()).filePath("KVT515");
    QTemporaryDir startedIn;
    ScriptedDialogService& scripted = testenv::dialogs();
    DialogService::install(&folders);
    for (const auto& d : dialogs) {
        // The current directory is moved to an unrelated temporary folder before each dialog, so a
        // dialog that starts in the current directory fails the check.
        QDir::setCurrent(startedIn.path());
        folders.dirs.clear();
        d.run();  // cancelled
        EXPECT_EQ(folders.dirs, QStringList{dataDirectory}) << d.dialog;
    }
    // The recording service is local to this test, so the scripted one is put back before the test
    // ends.
    DialogService::install(&scripted);
}

// Save As refused over an existing file leaves no current file: the next Save asks for a name
// instead of replacing the file the user refused.
TEST_F(SaveFiles, ARefusedConfigurationFileIsNotSavedByTheNextSave)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("kept.cfg");
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(kOld);
    }
    auto& dialogs = testenv::dialogs();
    dialogs.answerText(file);
    dialogs.answerButton(QMessageBox::No);
    // Save As is given the existing kept.cfg and refused with No.
    form->tbtnSaveAsClick();
    dialogs.clear();
    form->tbtnSaveClick();  // its dialog cancelled
    EXPECT_EQ(content(file), kOld);
    // The following Save must open a file dialog, and only that, rather than writing over the
    // refused file.
    EXPECT_EQ(kinds(), std::vector<DialogService::Kind>{DialogService::Kind::SaveFile});
}

}  // namespace
