/*
 * Carries out New and Open on the main window's current show through the replaceable file dialogs.
 * Both first leave the current file, which gives it a backup and a recent-files entry. They also
 * close the video players when the show has video cues. Open sets the chosen path and has the
 * window open it. New asks for a folder and a name, creates an empty file and makes it the
 * current, empty show.
 */
#include "app/FileCommands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTableView>

#include "app/CueListModel.h"
#include "app/MainWindow.h"
#include "app/RecentFiles.h"
#include "core/Prompter.h"
#include "playback/Player.h"

namespace tessaly {
namespace {
const QString kCueFilter = QStringLiteral("Cue Files (*.cue *.CUE);;All Files (*)");

class RealFileDialogs final : public FileDialogs {
public:
    QString existingDirectory(QWidget* parent, const QString& title,
                              const QString& start) override {
        return QFileDialog::getExistingDirectory(parent, title, start);
    }
    QString saveFileName(QWidget* parent, const QString& title, const QString& start,
                         const QString& filter) override {
        return QFileDialog::getSaveFileName(parent, title, start, filter);
    }
    QString openFileName(QWidget* parent, const QString& title, const QString& start,
                         const QString& filter) override {
        return QFileDialog::getOpenFileName(parent, title, start, filter);
    }
};

// Not owned; null selects the built-in real dialogs, so installFileDialogs(nullptr) brings them
// back.
FileDialogs* installed = nullptr;
} // namespace

// The one method with a body of its own: a test double that doesn't override it still gets the
// real multi-file dialog.
QStringList FileDialogs::openFileNames(QWidget* parent, const QString& title, const QString& start,
                                       const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, title, start, filter);
}

FileDialogs& fileDialogs() {
    static RealFileDialogs real;
    return installed ? *installed : real;
}

void installFileDialogs(FileDialogs* dialogs) {
    installed = dialogs;
}

FileCommands::FileCommands(MainWindow& window, RecentFilesMenu& recent)
    : QObject(&window), window_(window), recent_(recent) {}

// The current show gets a backup copy and goes to the top of the recent files.
void FileCommands::leaveCurrentFile() {
    show::Show& s = window_.currentShow();
    if (s.path().isEmpty())
        return;
    window_.requestBackup(true);
    recent_.add(s.path());
}

void FileCommands::openCueFile() {
    // Done before the dialog, so the backup and the recent entry happen even when the operator
    // cancels.
    leaveCurrentFile();
    show::Show& s = window_.currentShow();
    const show::ShowFacts& facts = s.table().facts();
    // closeVideoPlayers may be unset; the players are closed only when the show has primary or
    // secondary video cues.
    if ((facts.hasVideoCues || facts.hasSecondaryVideoCues) && closeVideoPlayers)
        closeVideoPlayers();
    const QString start = s.folder().isEmpty() ? QDir::currentPath() : s.folder();
    const QString path =
        fileDialogs().openFileName(&window_, QStringLiteral("Select Cue file"), start, kCueFilter);
    if (path.isEmpty())
        return;
    s.setPath(path);
    window_.openCurrentCueFile();
}

void FileCommands::newCueFile() {
    // Saved before anything can change the current directory, so a cancelled folder choice or a
    // failed creation can restore it.
    const QString previousFolder = QDir::currentPath();
    leaveCurrentFile();
    QString title = QStringLiteral("Select Directory and Enter new File Name");
    QString start = previousFolder;
    // Yes is the default answer; on Yes the save dialog starts in the chosen folder and gets the
    // shorter title.
    if (ask(QStringLiteral("Create a new Directory?"),
            QStringLiteral("To start, do you want a new directory\rfor this cue file?"),
            MsgKind::Question, BtnYes | BtnNo, BtnYes) == BtnYes) {
        const QString folder = fileDialogs().existingDirectory(
            &window_, QStringLiteral("Select or create the show's directory"), showsFolder());
        if (folder.isEmpty()) {
            QDir::setCurrent(previousFolder);
            return;
        }
        start = folder;
        title = QStringLiteral("Enter new File Name");
    }
    QString path = fileDialogs().saveFileName(&window_, title, start, kCueFilter);
    if (path.isEmpty())
        return;
    const show::ShowFacts& facts = window_.currentShow().table().facts();
    if ((facts.hasVideoCues || facts.hasSecondaryVideoCues) && closeVideoPlayers)
        closeVideoPlayers();
    // Only the text before the first carriage return is kept, e.g. "Gala.cue\rx" becomes
    // "Gala.cue"; a name with none stays whole.
    path = path.section(QLatin1Char('\r'), 0, 0);
    // "Gala" becomes "Gala.cue", but "Gala.v2" keeps its suffix "v2" unchanged.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".cue");
    // Checked here to give a clear message; the NewOnly open in createCueFile would refuse an
    // existing file as well.
    if (QFileInfo::exists(path)) {
        tell(QStringLiteral("Duplicate file name"),
             QStringLiteral("A file with that name already exists.\n\rPlease choose another name."),
             MsgKind::Error);
        return;
    }
    if (!createCueFile(path)) {
        tell(QStringLiteral("File Creation problem"),
             QStringLiteral("There was an error in either the file location or name."),
             MsgKind::Error);
        QDir::setCurrent(previousFolder);
        return;
    }
    window_.AddClick();
}

// Where the folder dialog of a new show starts: a folder that exists (the
// dialog cannot choose one that does not): "Shows" beside the program when
// it is there, else the folder that holds the current show's folder (the new
// show's folder goes beside it), else the user's documents or home folder.
QString FileCommands::showsFolder() const {
    const QString shows =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Shows"));
    if (QFileInfo(shows).isDir())
        return shows;
    const QString current = window_.currentShow().folder();
    if (!current.isEmpty()) {
        QDir parent(current);
        if (parent.cdUp())
            return parent.absolutePath();
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// An empty cue file becomes the current, open one with an empty list; the
// operator's first Add writes its first record.
bool FileCommands::createCueFile(const QString& path) {
    QFile f(path);
    // NewOnly makes the open fail if the file already exists, so this open never truncates an
    // existing show.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    f.close();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    show::Show& s = window_.currentShow();
    // Nothing of the previous show keeps playing once its rows are gone.
    if (auto* p = window_.services().player.get()) {
        p->btnStopAllClick();
        playback::EngineState& st = p->state();
        // Each tracked row index goes to -1, so none refers to a row of the table that is about to
        // be cleared.
        st.lastSoundRow = st.lastVideoRow = st.displayedRow = st.fadingRow = st.lastEndedRow = -1;
        st.selectedRow = -1;
    }
    s.file().close();
    if (!s.file().open(absolute)) {
        // A file that cannot be opened is deleted again, so no empty file is left behind; the
        // caller then reports the failure.
        QFile::remove(absolute);
        return false;
    }
    s.setPath(absolute);
    // With a CueListModel, the clear is bracketed by beginTableChange/endTableChange so the list
    // view learns of it; any other model gets a bare clear.
    if (auto* model = qobject_cast<CueListModel*>(window_.cueList()->model())) {
        model->beginTableChange();
        s.table().clear();
        model->endTableChange();
    } else {
        s.table().clear();
    }
    window_.updateCaption();
    recent_.add(absolute);
    // The process's current directory and the player's cue folder both move to the new show's
    // folder.
    QDir::setCurrent(s.folder());
    if (auto* p = window_.services().player.get())
        p->setCueFolder(s.folder());
    return true;
}

} // namespace tessaly
