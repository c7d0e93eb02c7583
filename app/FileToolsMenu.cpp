/*
 * Builds the File menu's tool items and wires each to a handler. The handlers share three helpers.
 * defaults() turns the program settings into record defaults for new cues. progress() wraps a
 * window-modal progress dialog in a callback the tool polls. report() shows a failure box and
 * tells the handler whether to go on. A show a tool wrote is reread with ReadCues when it is the
 * open one; otherwise it is opened through the window.
 */
#include "app/FileToolsMenu.h"

#include <memory>
#include <optional>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>

#include "app/CueListEditing.h"
#include "app/FileCommands.h"
#include "app/MainWindow.h"
#include "app/PlaylistOptionsDialog.h"
#include "app/RecentFiles.h"
#include "audio/sources/MediaDuration.h"
#include "core/Prompter.h"
#include "core/Wait.h"
#include "show/tools/AppendCueFile.h"
#include "show/tools/CreateFromFiles.h"
#include "show/tools/Exports.h"
#include "show/tools/ImportOldLayout.h"
#include "show/tools/PlaylistFromFolder.h"
#include "show/tools/Relocate.h"

namespace tessaly {
namespace {

using show::tools::ToolResult;

const QString kCueFilter = QStringLiteral("Cue Files (*.cue *.CUE);;All Files (*)");
// All Files comes first, so it is the filter the dialog starts with.
const QString kMediaFilter = QStringLiteral(
    "All Files (*);;Sound Files (*.wav *.mp3 *.wma *.ogg *.mid *.cda *.m3u *.m4a *.flac *.ac3 "
    "*.aif *.aiff);;Video Files (*.mpg *.avi *.divx *.wmv *.mov *.mp4 *.mpv *.mkv *.m4v *.mpeg "
    "*.vob *.jpg *.jpeg *.jfif *.bmp *.gif *.png *.tif)");

// Keeps the text before the first carriage return: "Gala.cue\rx" gives "Gala.cue", and a name with
// none is returned whole.
QString cutAtCr(const QString& name) {
    return name.section(QLatin1Char('\r'), 0, 0);
}

// Adds the suffix only when the name has none: "Gala" with ".cue" gives "Gala.cue", while
// "Gala.old" stays as it is.
QString withSuffix(const QString& name, const QString& suffix) {
    return QFileInfo(name).suffix().isEmpty() ? name + suffix : name;
}

} // namespace

FileToolsMenu::FileToolsMenu(MainWindow& window)
    : QObject(&window), window_(window), options_(new PlaylistOptionsDialog(&window)) {
    // The length the movie's container tells (FFmpeg).
    movieSeconds = [](const QString& path) {
        // encodeName gives the path in the file system's 8-bit encoding for the std::string
        // interface.
        return audio::mediaDurationSeconds(QFile::encodeName(path).toStdString());
    };
}

void FileToolsMenu::addTo(QMenu* file) {
    file->addAction(QStringLiteral("Import Tessaly file"), this, &FileToolsMenu::importTessalyFile);
    file->addAction(QStringLiteral("Import Tessaly Pro file"), this,
                    &FileToolsMenu::importTessalyProFile);
    file->addAction(QStringLiteral("&Create Cue File from files"), this,
                    &FileToolsMenu::createFromFiles);
    file->addAction(QStringLiteral("&Append a Cue File"), this, &FileToolsMenu::appendCueFile);
    file->addAction(QStringLiteral("Create &Playlist from Folder"), this,
                    &FileToolsMenu::playlistFromFolder);
    file->addAction(QStringLiteral("&Relocate Cue File Files"), this,
                    &FileToolsMenu::relocateFiles);
    file->addAction(QStringLiteral("E&xport Cue File to CSV"), this, &FileToolsMenu::exportCsv);
    file->addAction(QStringLiteral("Export Cue Descriptions"), this,
                    &FileToolsMenu::exportDescriptions);
}

show::tools::RecordDefaults FileToolsMenu::defaults() const {
    const AppSettings& s = window_.settings();
    show::tools::RecordDefaults d;
    d.fadeDur = s.fadeDur;
    // typeList maps the cueType index setting to a code; an index with no code falls back to "2".
    const QString type = window_.typeList().codeAt(s.cueType);
    d.cueType = type.isEmpty() ? QStringLiteral("2") : type;
    d.advance = QString::number(s.advance);
    d.textColor = s.textColor;
    d.bgndColor = s.bgndColor;
    // The device setting is held in 1..9, e.g. 0 gives "1" and 12 gives "9".
    d.device = QString::number(std::clamp(s.device, 1, 9));
    d.speakers = s.speakers;
    d.masterLevel = window_.masterLevel();
    return d;
}

bool FileToolsMenu::report(const ToolResult& result) {
    // Only a failed outcome shows a box; any other outcome passes silently, and the caller
    // continues only when result.done() is true.
    if (result.outcome == ToolResult::Outcome::Failed)
        tell(result.title, result.message, MsgKind::Error);
    return result.done();
}

show::tools::Progress FileToolsMenu::progress(const QString& label) {
    // The callback holds the dialog by shared pointer, so it lives as long as the tool keeps that
    // callback; its range starts at 0..0.
    auto dialog =
        std::make_shared<QProgressDialog>(label, QStringLiteral("Cancel"), 0, 0, &window_);
    dialog->setWindowTitle(QStringLiteral("Working"));
    dialog->setWindowModality(Qt::WindowModal);
    // It appears only when the work lasts longer than 400 ms.
    dialog->setMinimumDuration(400);
    return [dialog](int done, int total) {
        // A known total sets the maximum once it differs; with no total the value given is done %
        // 100, e.g. 250 done gives 50.
        if (total > 0 && dialog->maximum() != total)
            dialog->setMaximum(total);
        dialog->setValue(total > 0 ? done : (done % 100));
        // Processing events here keeps the dialog drawn and lets a click on Cancel be seen, which
        // the call then reports as false.
        QApplication::processEvents();
        return !dialog->wasCanceled();
    };
}

void FileToolsMenu::importTessalyFile() {
    importOld(false);
}

void FileToolsMenu::importTessalyProFile() {
    importOld(true);
}

void FileToolsMenu::importOld(bool pro) {
    show::Show& s = window_.currentShow();
    const QString start = s.folder().isEmpty() ? QDir::currentPath() : s.folder();
    const QString old =
        fileDialogs().openFileName(&window_,
                                   pro ? QStringLiteral("Select existing Tessaly Pro file")
                                       : QStringLiteral("Select existing Tessaly file"),
                                   start, kCueFilter);
    if (old.isEmpty())
        return;
    QString target = fileDialogs().saveFileName(
        &window_, QStringLiteral("Select Directory and Enter File name of new file"),
        QFileInfo(old).absolutePath(), kCueFilter);
    if (target.isEmpty())
        return;
    target = withSuffix(cutAtCr(target), QStringLiteral(".cue"));
    // The show in use is never the file written over.
    if (!s.path().isEmpty() &&
        QFileInfo(target).absoluteFilePath() == QFileInfo(s.path()).absoluteFilePath()) {
        tell(QStringLiteral("Unable to Import"),
             QStringLiteral("The new file cannot be the Cue file in use. Please try again with a "
                            "different name or location."),
             MsgKind::Error);
        return;
    }
    const auto layout =
        pro ? show::tools::OldLayout::TessalyPro308 : show::tools::OldLayout::Tessaly328;
    // The tool reads the old file and writes target; the new show is opened only when it
    // completed.
    if (!report(show::tools::importOldLayout(layout, old, target, defaults())))
        return;
    window_.openCueFile(QFileInfo(target).absoluteFilePath());
}

void FileToolsMenu::createFromFiles() {
    show::Show& s = window_.currentShow();
    // The show being left gets a backup and a recent-files entry, even if the operator then
    // cancels.
    if (!s.path().isEmpty()) {
        window_.requestBackup(true);
        window_.recentFiles()->add(s.path());
    }
    const QString start = s.folder().isEmpty() ? QDir::currentPath() : s.folder();
    const QStringList files = fileDialogs().openFileNames(
        &window_, QStringLiteral("Select the Files for the Cue list"), start, kMediaFilter);
    if (files.isEmpty())
        return;
    // Files that do not look numbered need a Yes to go on in the order found; No ends here.
    if (!show::tools::filesLookNumbered(files) &&
        ask(QStringLiteral("Cue file ordering?"),
            QStringLiteral("It does not appear that the files are numbered.\rShould the program "
                           "continue with the order it finds?"),
            MsgKind::Question, BtnYes | BtnNo, BtnYes) != BtnYes)
        return;
    QString target = fileDialogs().saveFileName(
        &window_, QStringLiteral("Cuefile Name and Location to Save everything to"),
        QFileInfo(files.front()).absolutePath(), kCueFilter);
    if (target.isEmpty())
        return;
    // Made absolute before comparing, so a relative or differently written path to the open show
    // is still caught.
    target = QFileInfo(withSuffix(cutAtCr(target), QStringLiteral(".cue"))).absoluteFilePath();
    if (!s.path().isEmpty() && target == QFileInfo(s.path()).absoluteFilePath()) {
        tell(QStringLiteral("File Problem"),
             QStringLiteral("The new file cannot be the Cue file in use. Please try again with a "
                            "different name or location."),
             MsgKind::Error);
        return;
    }
    // Cancelling the options dialog stops before anything is written.
    if (options_->exec() != QDialog::Accepted)
        return;

    show::tools::CreateFromFilesJob job;
    job.files = files;
    job.cuePath = target;
    job.options = options_->options();
    job.defaults = defaults();
    job.movieSeconds = movieSeconds;
    const ToolResult r = show::tools::createCueFileFromFiles(
        job, progress(QStringLiteral("Making the cue file from %1 files ...").arg(files.size())));
    if (!report(r))
        return;
    // The current directory, the show path and the open show all move to the new file.
    QDir::setCurrent(QFileInfo(target).absolutePath());
    s.setPath(target);
    window_.openCurrentCueFile();
}

void FileToolsMenu::appendCueFile() {
    show::Show& s = window_.currentShow();
    // Appending needs a show that is both named and loaded, since the other file is added onto the
    // current show's file.
    if (s.path().isEmpty() || !s.loaded()) {
        tell(QStringLiteral("Append problem"),
             QStringLiteral("Please open the Cue file to add on to first."), MsgKind::Error);
        return;
    }
    const QString other = fileDialogs().openFileName(
        &window_, QStringLiteral("Select Cue file to Add on"), s.folder(), kCueFilter);
    if (other.isEmpty())
        return;
    // The change, labelled for example "Append of Extra.cue", stays in scope across the tool's
    // rewrite of the file and the reread.
    show::ShowChange change(s, QStringLiteral("Append of %1").arg(QFileInfo(other).fileName()));
    if (!report(show::tools::appendCueFile(s.path(), other)))
        return;
    window_.ReadCues();
}

void FileToolsMenu::playlistFromFolder() {
    show::Show& s = window_.currentShow();
    const QString start = s.folder().isEmpty() ? QDir::currentPath() : s.folder();
    const QString folder = fileDialogs().existingDirectory(
        &window_, QStringLiteral("Select the folder of the sound files"), start);
    if (folder.isEmpty())
        return;
    // On success, the playlist path is put in the cue editor's Edit2 field when an editing panel
    // exists.
    if (report(show::tools::createPlaylistFromFolder(folder))) {
        // The next cue added can play it.
        if (CueListEditing* e = window_.cueListEditing())
            e->dialog().widgets().Edit2->setText(show::tools::playlistPathOf(folder));
    }
    // Whatever the tool did, the current directory goes back to the show's folder when it has one.
    if (!s.folder().isEmpty())
        QDir::setCurrent(s.folder());
}

void FileToolsMenu::relocateFiles() {
    show::Show& s = window_.currentShow();
    const QString start = s.folder().isEmpty() ? QDir::currentPath() : s.folder();
    const QString cue = fileDialogs().openFileName(
        &window_, QStringLiteral("Select existing Cue file"), start, kCueFilter);
    if (cue.isEmpty())
        return;
    const QString folder = fileDialogs().existingDirectory(
        &window_, QStringLiteral("What directory are the files in now?"),
        QFileInfo(cue).absolutePath());
    if (folder.isEmpty())
        return;
    const QString label = QStringLiteral("Relocate");
    // Absolute paths decide whether the chosen file is the open show; that decides how the step is
    // recorded and how the result is shown.
    const bool current =
        QFileInfo(cue).absoluteFilePath() == QFileInfo(s.path()).absoluteFilePath();
    std::optional<show::ShowChange> change;
    if (current)
        change.emplace(s, label);
    // Another show keeps the step in its own history, for when it is opened.
    QByteArray before;
    // For another show, the whole file is read before the tool runs and recorded afterwards into
    // that file's own history under the same label.
    if (!current)
        show::ShowHistory::readWhole(cue, before);
    const ToolResult r = show::tools::relocateCueFile(
        cue, folder, progress(QStringLiteral("Finding the files ...")));
    if (!current) {
        show::ShowHistory other;
        other.attach(cue);
        other.record(label, before);
    }
    if (!report(r))
        return;
    const QString path = QFileInfo(cue).absoluteFilePath();
    // The open show is reread in place; any other file is opened and becomes current.
    if (path == QFileInfo(s.path()).absoluteFilePath())
        window_.ReadCues();
    else
        window_.openCueFile(path);
    // A completed relocation's message, when there is one, goes to an information box.
    if (!r.message.isEmpty())
        tell(QStringLiteral("Relocation"), r.message, MsgKind::Information);
}

void FileToolsMenu::exportCsv() {
    show::Show& s = window_.currentShow();
    if (s.path().isEmpty())
        return;
    const QFileInfo cue(s.path());
    // The name offered is the show's name cut at its first dot, e.g. "Gala.v2.cue" offers "Gala"
    // in the same folder; ".csv" is added when the typed name has no suffix.
    QString target = fileDialogs().saveFileName(
        &window_, QStringLiteral("Export Cue File to ..."),
        QDir(cue.absolutePath()).filePath(cue.fileName().section(QLatin1Char('.'), 0, 0)),
        QStringLiteral("CSV files (*.csv);;All files (*)"));
    if (target.isEmpty())
        return;
    target = withSuffix(cutAtCr(target), QStringLiteral(".csv"));
    report(show::tools::exportCsv(s.table(), target));
}

void FileToolsMenu::exportDescriptions() {
    show::Show& s = window_.currentShow();
    if (s.path().isEmpty())
        return;
    // No dialog is shown: descriptionsPath derives the target from the show's path, and the tool's
    // message is shown on success.
    const QString path = show::tools::descriptionsPath(s.path());
    const ToolResult r = show::tools::exportDescriptions(s.table(), path);
    if (report(r))
        tell(QStringLiteral("Export complete"), r.message, MsgKind::Information);
}

} // namespace tessaly
