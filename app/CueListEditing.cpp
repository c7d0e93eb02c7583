/*
 * Cue list editing on the main window. It holds the "Cue List " group buttons, the Edit and
 * Renumber menus, file drops on the list, and the Host through which the cue edit dialog reaches
 * the window and the player. Add, Insert and Edit build an EditRequest and open the dialog.
 * Delete, Paste and Renumber change the cue file directly inside a ShowChange, then read the cues
 * again and reselect a row. After the dialog saves or closes, the selected cue is armed again on a
 * queued call. attachPlayer and detachPlayer hand the dialog its preview host.
 */
#include "app/CueListEditing.h"

#include <iterator>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QUrl>

#include "app/AppSettings.h"
#include "app/MainWindow.h"
#include "app/VideoSubsystem.h"
#include "audio/sources/FileSource.h"
#include "audio/sources/MediaDuration.h"
#include "core/Helpers.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/Prompter.h"
#include "core/Wait.h"
#include "editor/preview/PreviewHost.h"
#include "playback/AudioDevices.h"
#include "playback/FileTypes.h"
#include "playback/Player.h"
#include "playback/SoundLoader.h"
#include "video/VideoLink.h"

namespace tessaly {

using show::CueRecord;
using show::Field;

// What the cue edit dialog needs from the main window.
class CueListEditing::Host final : public editor::EditorHost {
public:
    Host(MainWindow& window, CueListEditing& editing) : window_(window), editing_(editing) {}
    show::Show& show() override { return window_.currentShow(); }
    void reReadCues() override { window_.ReadCues(); }
    void requestBackup(bool force) override { window_.requestBackup(force); }
    void selectRow(int row) override { window_.selectRow(row); }

    // Exit's Stop; running cues play on when editing leaves them alone (the
    // dialog stops its own test sound).
    void stopPlayback() override {
        // With "Stop all when editing" off, the dialog's Stop leaves running cues alone.
        if (!editing_.stopsShowWhenEditing())
            return;
        if (playback::Player* p = window_.services().player.get())
            p->btnStopClick();
    }
    // Rows are about to move under the cues: nothing may play on them.
    void rowsWillMove() override {
        if (window_.cuesRunning())
            editing_.stopEverything();
    }
    bool deleteCue(int row) override {
        show::Show& s = window_.currentShow();
        if (!s.table().isRow(row))
            return false;
        // The count is taken first, so a delete that was answered No shows up as no change.
        const int before = s.file().count();
        // Clearing the range makes deleteSelected act on this one row only.
        window_.listSelection().rangeSelected = false;
        window_.selectRow(row);
        editing_.deleteSelected();
        // The delete counts as done if the file lost a cue or is no longer open.
        return s.file().count() < before || !s.file().isOpen();
    }
    int masterLevel() const override { return window_.masterLevel(); }
    void setGlobalFadeTime(int ms) override {
        if (playback::Player* p = window_.services().player.get())
            p->state().fadeTimeMs = ms;
    }
    double mediaLength(const QString& path) override {
        // A stream is not opened here: connecting could hold the dialog.
        if (audio::isNetworkAddress(path.toStdString()))
            return -1;
        const std::unique_ptr<audio::Source> src = playback::openForFacts(path);
        // If there is no source, or its length is unknown, the file's media duration is used
        // instead.
        if (!src || src->lengthFrames() < 0)
            return audio::mediaDurationSeconds(
                QFile::encodeName(path).toStdString()); // a silent video
        // The length in frames is divided by the engine's frame rate to give seconds.
        return static_cast<double>(src->lengthFrames()) / audio::kEngineRate;
    }
    bool parseMidi(const QString& command) override {
        playback::Player* p = window_.services().player.get();
        // With no player, or no MIDI link, any command is accepted.
        if (!p || !p->links().midi)
            return true;
        playback::MidiBytes bytes;
        return p->links().midi->ParseMidi(command, bytes);
    }
    bool parseMutes(const QString& command) override {
        playback::Player* p = window_.services().player.get();
        // With no player, or no mixer link, any mute command is accepted.
        if (!p || !p->links().mixer)
            return true;
        return p->links().mixer->ParseMutes(command);
    }
    // The video cue loaded on the player that "pause", "resume" and "stop"
    // of the video edit dialog reach: the secondary for a secondary cue.
    QString loadedVideoFile() const override {
        const video::VideoLink* link = videoLink();
        const playback::Player* p = window_.services().player.get();
        if (!link || !p)
            return {};
        // fileOf is passed whether the player's videoType is anything other than 5.
        return link->fileOf(p->state().videoType != 5);
    }
    void sendVideoCommand(const QString& command) override {
        if (video::VideoLink* link = videoLink())
            link->SendMsg(command);
    }
    QString auditionOutput() const override {
        playback::AudioDevices* audio = window_.services().audio.get();
        const int n = audio ? audio->auditionDevice() : 0;
        // Audition device numbers count from 1, so zero or less means no audition output.
        if (n <= 0)
            return {};
        // An absent device has no name libmpv could reach: the preview is silent.
        return audio->deviceNames().value(n - 1, QStringLiteral("(absent audition output)"));
    }
    bool nextAddRequest(editor::EditRequest& request) override {
        // Each call hands over a fresh Add request and always reports one.
        request = editing_.addRequest();
        return true;
    }
    // The dialog re-reads the show as it closes: the selected cue is armed
    // again from what is now stored, once that read is over, so that the
    // next GO plays the cue as saved (or as it was, after Exit).
    void editorClosed() override { editing_.armSelectedLater(); }

private:
    video::VideoLink* videoLink() const {
        VideoSubsystem* v = window_.subsystem<VideoSubsystem>();
        return v ? v->link() : nullptr;
    }
    MainWindow& window_;
    CueListEditing& editing_;
};

namespace {
// The longest dropped file path accepted, as the message in dropFiles states.
constexpr int kMaxPathLength = 120;
} // namespace

// host_ is made in the initialiser list because the dialog created below takes it by reference.
CueListEditing::CueListEditing(MainWindow& window, AppSettings& settings, QString settingsPath)
    : QObject(&window), window_(window), settings_(settings),
      settingsPath_(std::move(settingsPath)), host_(std::make_unique<Host>(window, *this)) {
    dialog_ = std::make_unique<editor::CueEditDialog>(*host_, &window);
    // A save with the dialog left open (Save/Add, an Insert) changes the show too.
    connect(dialog_.get(), &editor::CueEditDialog::cueSaved, this, [this] { armSelectedLater(); });
    buildGroup();
    buildEditMenu();
    buildRenumberMenu();
    // Drag events reach the viewport, not the view, so drops are enabled and filtered there.
    if (QTableView* list = window_.cueList()) {
        list->setAcceptDrops(true);
        list->viewport()->setAcceptDrops(true);
        list->viewport()->installEventFilter(this);
    }
}

// Detaching first clears the dialog's pointer to the preview host before that host is destroyed.
CueListEditing::~CueListEditing() {
    detachPlayer();
}

void CueListEditing::attachPlayer(playback::Player& player, playback::AudioDevices& audio,
                                  playback::PlayerView& view) {
    auto host = std::make_unique<editor::preview::PlayerPreviewHost>(player, audio, view);
    // The lambda reads the setting on each call, so a later change to "Stop all when editing"
    // takes effect at once.
    host->setLeaveShowAlone(window_.currentShow().table(),
                            [this] { return !settings_.stopAllWhenEditing; });
    previewHost_ = std::move(host);
    dialog_->setPlayback(previewHost_.get());
}

void CueListEditing::detachPlayer() {
    if (dialog_)
        dialog_->setPlayback(nullptr);
    previewHost_.reset();
}

void CueListEditing::buildGroup() {
    // CueListDisplay finds this group by the name "cueListGroup" to colour its buttons.
    group_ = new QGroupBox(QStringLiteral("Cue List "), &window_);
    group_->setObjectName(QStringLiteral("cueListGroup"));
    auto* row = new QHBoxLayout(group_);
    struct ButtonDef {
        const char* name;
        const char* caption;
        const char* hint;
    };
    const ButtonDef defs[] = {
        {"btnAdd", "Add", "Add a new cue at the end of the list"},
        {"btnInsert", "Insert", "Insert a new cue at the selected line"},
        {"btnEdit", "Edit", "Edit the selected cue"},
        {"btnDelete", "Delete", "Delete the selected cue(s)"},
        {"btnCopy", "Copy", "Save the selected cue(s) to the scratchpad"},
        {"btnPaste", "Paste", "Insert the cue(s) from the scratchpad"},
    };
    // The index i matches the order of the handlers in runEditCommand.
    for (int i = 0; i < static_cast<int>(std::size(defs)); ++i) {
        const ButtonDef& d = defs[i];
        auto* b = new QPushButton(QString::fromLatin1(d.caption), group_);
        b->setObjectName(QString::fromLatin1(d.name));
        b->setToolTip(QString::fromLatin1(d.hint));
        b->setFocusPolicy(Qt::NoFocus); // the Play key stays with the cue list
        connect(b, &QPushButton::clicked, this, [this, i] { runEditCommand(i); });
        row->addWidget(b);
    }
}

// The handlers of Add, Insert, Edit, Delete, Copy and Paste, in that order
// (the buttons' and the Edit menu's). Handlers are looked up here by number:
// a lambda capturing a member function pointer is miscompiled under GCC's
// sanitizer instrumentation (its captured object reads as null).
void CueListEditing::runEditCommand(int command) {
    // The order must match the buttons in buildGroup and the items in buildEditMenu.
    static constexpr void (MainWindow::*handlers[])() = {
        &MainWindow::AddClick,    &MainWindow::InsertClick, &MainWindow::EditClick,
        &MainWindow::DeleteClick, &MainWindow::CopyClick,   &MainWindow::PasteClick,
    };
    // A number outside the table does nothing.
    if (command >= 0 && command < static_cast<int>(std::size(handlers)))
        (window_.*handlers[command])();
}

void CueListEditing::buildEditMenu() {
    QMenuBar* bar = window_.menuBar();
    auto* menu = new QMenu(QStringLiteral("&Edit"), &window_);
    QAction* before = nullptr;
    for (QAction* a : bar->actions())
        if (a->menu() && a->text() == QLatin1String("&Options"))
            before = a;
    // With no "&Options" menu, before stays null and Qt appends the Edit menu at the end of the
    // bar.
    bar->insertMenu(before, menu);
    struct ItemDef {
        const char* caption;
        QKeySequence keys;
    };
    const ItemDef items[] = {
        {"&Add Cue", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"&Insert Cue", QKeySequence(Qt::CTRL | Qt::Key_I)},
        {"&Edit Cue", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {"&Delete Cue", QKeySequence(Qt::CTRL | Qt::Key_D)},
        {"&Copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"&Paste", QKeySequence(Qt::CTRL | Qt::Key_V)},
    };
    for (int i = 0; i < static_cast<int>(std::size(items)); ++i) {
        QAction* a = menu->addAction(QString::fromLatin1(items[i].caption));
        a->setShortcut(items[i].keys);
        // Editing belongs to the run modes that show the "Cue List " group.
        connect(a, &QAction::triggered, this, [this, i] {
            // Shortcuts fire even while the group is hidden, so the check is repeated here.
            if (!group_->isHidden())
                runEditCommand(i);
        });
    }
    // Enabled states are refreshed each time the menu opens, following whether the group is shown.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction* a : menu->actions())
            a->setEnabled(!group_->isHidden());
    });
}

void CueListEditing::buildRenumberMenu() {
    QMenu* parent = nullptr;
    if (QMenuBar* bar = window_.menuBar())
        for (QAction* a : bar->actions())
            if (a->menu() && a->text() == QLatin1String("&Options"))
                parent = a->menu();
    // With no "&Options" menu, the Renumber menu goes on the menu bar itself.
    renumberMenu_ = parent ? parent->addMenu(QStringLiteral("Renumber Cue Calls"))
                           : window_.menuBar()->addMenu(QStringLiteral("Renumber Cue Calls"));
    for (int step : {1, 2, 5, 10})
        renumberMenu_->addAction(QStringLiteral("By %1").arg(step), this,
                                 [this, step] { renumber(step); });
}

QPushButton* CueListEditing::button(const char* objectName) const {
    return group_->findChild<QPushButton*>(QString::fromLatin1(objectName));
}

bool CueListEditing::stopsShowWhenEditing() const {
    return settings_.stopAllWhenEditing;
}

void CueListEditing::stopEverything() {
    if (playback::Player* p = window_.services().player.get())
        p->btnStopAllClick();
}

bool CueListEditing::selectedRange(int& first, int& last) const {
    const MainWindow::ListSelection& sel = window_.listSelection();
    if (!sel.rangeSelected)
        return false;
    // The range may have been dragged upward, so its ends are put in order.
    first = std::min(sel.rangeStart, sel.rangeEnd);
    last = std::max(sel.rangeStart, sel.rangeEnd);
    // The range counts only if both ends are rows of the table.
    return first >= 0 && window_.currentShow().table().isRow(last);
}

bool CueListEditing::selectedCues(int& first, int& last, bool& range) const {
    range = selectedRange(first, last);
    // Without a range, the single selected row is both first and last.
    if (!range)
        first = last = window_.selectedRow();
    return window_.currentShow().table().isRow(first);
}

void CueListEditing::armSelectedLater() {
    // Queued, so the arming runs after the current event is handled, such as the dialog's re-read.
    QMetaObject::invokeMethod(
        this, [this] { window_.armAfresh(window_.selectedRow()); }, Qt::QueuedConnection);
}

void CueListEditing::reRead() {
    window_.ReadCues();
}

void CueListEditing::selectAfterChange(int row) {
    const int count = window_.currentShow().table().rowCount();
    if (count < 1)
        return;
    // For example, deleting cue #1 passes -1, which is clamped to row 0.
    row = std::clamp(row, 0, count - 1);
    // The rows moved under the selection: its cue is armed afresh.
    window_.armAfresh(row);
    window_.listSelection().highlighted = row;
    if (QTableView* list = window_.cueList())
        list->setFocus();
}

void CueListEditing::prepareDialog() {
    editor::EditorOptions o;
    o.types = window_.typeList();
    if (playback::AudioDevices* audio = window_.services().audio.get()) {
        const QStringList names = audio->deviceNames();
        if (!names.isEmpty())
            o.deviceNames = names;
    }
    o.addControl = settings_.addControl;
    o.autoColor = settings_.autoColor;
    o.actionReminder = settings_.reminder;
    o.logVolumeScale = settings_.volumeCurve == 1;
    // darkColor 2 is the Black scheme, as in the "Set Background" items.
    o.blackScheme = settings_.darkColor == 2;
    dialog_->setOptions(o);
    // The dialog opens where the operator last left it, else near the window.
    const QPoint at = settings_.editTop >= 0 && settings_.editLeft >= 0
                          ? QPoint(settings_.editLeft, settings_.editTop)
                          : window_.geometry().topLeft() + QPoint(100, 100);
    dialog_->move(at);
}

int CueListEditing::topRow() const {
    QTableView* list = window_.cueList();
    // rowAt(0) is -1 for an empty list, which is clamped to row 0.
    return list ? std::max(list->rowAt(0), 0) : 0;
}

void CueListEditing::scrollToTop(int row) {
    QTableView* list = window_.cueList();
    if (list && window_.currentShow().table().isRow(row))
        list->scrollTo(list->model()->index(row, 0), QAbstractItemView::PositionAtTop);
}

// New cues take their levels, fade time, type, advance, colours, speakers and device from the
// settings. Everything else gets a fixed value.
CueRecord CueListEditing::newCueDefaults() const {
    CueRecord r;
    const int volume = settings_.cueVolume;
    for (Field f : {Field::LeftLevel, Field::RightLevel, Field::EndLeftLevel, Field::EndRightLevel})
        r.setInteger(f, volume);
    r.setInteger(Field::MixTime, 0);
    r.setText(Field::LoopMode, QStringLiteral("0"));
    r.setInteger(Field::FadeTime, settings_.fadeDur);
    r.setInteger(Field::ReverbMix, -20);
    r.setInteger(Field::ReverbTime, 0);
    r.setText(Field::CueType, window_.typeList().codeAt(settings_.cueType));
    r.setText(Field::Advance, QString::number(settings_.advance));
    r.setText(Field::AutoPlay, QStringLiteral("0"));
    r.setInteger(Field::TextColor, settings_.textColor);
    r.setInteger(Field::BgndColor, settings_.bgndColor);
    r.setInteger(Field::Speakers, settings_.speakers);
    r.setInteger(Field::CueKey, 0);
    r.setText(Field::Device, QString::number(settings_.device));
    r.setText(Field::CueAction, QStringLiteral("0"));
    r.setText(Field::Stereo, QStringLiteral("1"));
    r.setText(Field::XFade, QStringLiteral("0"));
    r.setInteger(Field::VideoLeft, 0);
    r.setInteger(Field::VideoTop, 0);
    r.setInteger(Field::VideoRight, 100);
    r.setInteger(Field::VideoBottom, 100);
    r.setFlag(Field::TimeLine, false);
    // An empty trigger cue and time are stored as -1.
    r.setInteger(Field::TriggerCue, -1);
    r.setReal(Field::TriggerTime, -1);
    r.setInteger(Field::XFadeCue, 0);
    r.setFlag(Field::Mask, false);
    return r;
}

editor::EditRequest CueListEditing::addRequest(const QString& droppedPath) {
    show::CueFile& file = window_.currentShow().file();
    editor::EditRequest req;
    req.mode = editor::EditMode::Add;
    // The row equals the cue count, so the new cue goes at the end.
    req.row = file.count();
    req.caption = QStringLiteral("Adding a new Cue");
    req.record = newCueDefaults();
    req.fromDrop = !droppedPath.isEmpty();
    const QString call =
        settings_.autoIncrement ? show::autoCueCall(file, settings_.autoIncVal) : QString();
    const QString text = req.fromDrop ? QFileInfo(droppedPath).fileName() : QString();
    // The description joins the cue call and the dropped file's name with a dash. For example, a
    // call "5" with "door.wav" gives "5-door.wav", and a call without a drop gives "5-".
    req.record.setText(Field::Description, call.isEmpty() ? text : call + QLatin1Char('-') + text);
    req.record.setText(Field::FileName, droppedPath);
    return req;
}

editor::EditRequest CueListEditing::insertRequest(int row) {
    editor::EditRequest req;
    req.mode = editor::EditMode::Insert;
    req.row = row;
    req.caption = QStringLiteral("Inserting a new Cue");
    req.record = newCueDefaults();
    return req;
}

// Without an open cue file there is nowhere to put a cue: the operator is
// told where to get one.
bool CueListEditing::showIsOpen() const {
    if (window_.currentShow().file().isOpen())
        return true;
    tell(QStringLiteral("No cue file open"),
         QStringLiteral("Please open a cue file (File > Open Cue File) or make a new one (File > "
                        "New Cue File) before adding cues."),
         MsgKind::Warning);
    return false;
}

bool CueListEditing::add(const QString& droppedPath) {
    show::Show& s = window_.currentShow();
    if (!showIsOpen())
        return false;
    // Cues are stopped only when the table has more than one row and the setting asks for it.
    if (s.table().rowCount() > 1 && settings_.stopAllWhenEditing)
        stopEverything();
    prepareDialog();
    return dialog_->openCue(addRequest(droppedPath));
}

void CueListEditing::insert() {
    show::Show& s = window_.currentShow();
    if (!showIsOpen())
        return;
    // The rows below move down: nothing may play on them, whatever
    // "Stop all when editing" says.
    stopEverything();
    Wait(0);
    // Clamping to the count lets a cue be inserted after the last one.
    const int row = std::clamp(window_.selectedRow(), 0, s.file().count());
    prepareDialog();
    dialog_->openCue(insertRequest(row));
}

void CueListEditing::edit() {
    show::Show& s = window_.currentShow();
    if (settings_.stopAllWhenEditing)
        stopEverything();
    // The top visible row is kept and scrolled back to once openCue returns.
    const int top = topRow();
    const int row = window_.selectedRow();
    // A row with an empty description counts as no cue.
    if (!s.table().isRow(row) || s.table().description(row).isEmpty()) {
        tell(QStringLiteral("No cue selected"),
             QStringLiteral("Please click on a cue line to be edited."), MsgKind::Warning);
        return;
    }
    editor::EditRequest req;
    req.mode = editor::EditMode::Edit;
    req.row = row;
    req.caption = QStringLiteral("Edit an existing Cue");
    QString error;
    if (!s.file().read(row, req.record, &error)) {
        tell(QStringLiteral("Unable to Edit"), error, MsgKind::Error);
        return;
    }
    prepareDialog();
    dialog_->openCue(req);
    scrollToTop(top);
}

void CueListEditing::deleteSelected() {
    show::Show& s = window_.currentShow();
    if (!s.file().isOpen())
        return;
    int first = 0, last = 0;
    bool range = false;
    if (!selectedCues(first, last, range))
        return;
    const QString title =
        range ? QStringLiteral("Deleting Multiple Cues") : QStringLiteral("Deleting a Cue");
    const QString question =
        range ? QStringLiteral("Delete Cues #%1 thru #%2?").arg(first + 1).arg(last + 1)
              : QStringLiteral("Delete Cue #%1?").arg(first + 1);
    // No is the default button, so a stray Enter keeps the cues.
    if (ask(title, question, MsgKind::Question, BtnYes | BtnNo, BtnNo) != BtnYes)
        return;
    // A playing cue would keep its mixer on a row that now holds another cue.
    stopEverything();
    // The ShowChange lives until the function returns, so it covers the re-read too. Its name
    // carries the one-based first cue and the number of cues.
    show::ShowChange change(
        s, show::ShowHistory::changeName(QStringLiteral("Delete"), first + 1, last - first + 1));
    QString error;
    const bool ok = range ? show::deleteCueRange(s.file(), first, last, &error)
                          : show::deleteCue(s.file(), first, &error);
    // The cues are read again even after a failed change.
    if (!ok)
        tell(title, QStringLiteral("The cue file could not be changed:\n") + error, MsgKind::Error);
    if (range)
        window_.listSelection().rangeSelected = false;
    reRead();
    // The selection moves to the line above the first deleted cue.
    selectAfterChange(first - 1);
}

void CueListEditing::copy() {
    show::Show& s = window_.currentShow();
    if (!s.file().isOpen())
        return;
    int first = 0, last = 0;
    bool range = false;
    if (!selectedCues(first, last, range))
        return;
    QString error;
    if (!show::copyCues(s.file(), scratchpad_, first, last, range, &error))
        tell(QStringLiteral("Copy"), error, MsgKind::Warning);
}

void CueListEditing::paste() {
    show::Show& s = window_.currentShow();
    if (!s.file().isOpen())
        return;
    const int count = s.file().count();
    int r = window_.selectedRow();
    // With no selection, or one past the end, the cues are pasted after the last cue.
    if (r < 0 || r >= count)
        r = count - 1;
    // Rows move under the cues: nothing may play on them meanwhile.
    stopEverything();
    // The pasted cues start one line below row r, at one-based number r + 2. For example, pasting
    // at row 3 (cue #4) starts at #5.
    const int pasting = scratchpad_.rangeCopied ? scratchpad_.count : 1;
    show::ShowChange change(s,
                            show::ShowHistory::changeName(QStringLiteral("Paste"), r + 2, pasting));
    QString error;
    if (!show::pasteCues(s.file(), scratchpad_, r, &error)) {
        tell(QStringLiteral("Paste"), error, MsgKind::Warning);
        // A failure that added no cues ends here. A partial paste goes on to be read and checked.
        if (s.file().count() == count)
            return;
    }
    // The table still holds the pre-paste rows until reRead, so this records the hot keys in use
    // before the paste.
    const QMap<int, QList<int>> before = hotKeyUse(s.table());
    Wait(50);
    reRead();
    selectAfterChange(r + 2);
    warnOfSharedHotKeys(before);
}

QMap<int, QList<int>> CueListEditing::hotKeyUse(const show::CueTable& table) {
    QMap<int, QList<int>> use;
    for (int row = 0; row < table.rowCount(); ++row) {
        const int key = IntOf(table.cell(show::Col::CueKey, row));
        // Keys whose hot key text is empty are not counted as hot keys.
        if (!show::hotKeyText(key).isEmpty())
            use[key] << row;
    }
    return use;
}

// A hot key fires one cue: a paste that gave a second cue the same key says so.
void CueListEditing::warnOfSharedHotKeys(const QMap<int, QList<int>>& before) {
    const QMap<int, QList<int>> after = hotKeyUse(window_.currentShow().table());
    QStringList shared;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        // Keys held by one cue only, or used no more often than before the paste, are skipped.
        if (it.value().size() < 2 || before.value(it.key()).size() >= it.value().size())
            continue;
        QStringList cues;
        for (int row : it.value())
            cues << QString::number(row + 1);
        // Each line reads, for example, "<KEY> on cues 3, 9", using one-based cue numbers.
        shared << QStringLiteral("%1 on cues %2")
                      .arg(show::hotKeyText(it.key()).toUpper(), cues.join(QStringLiteral(", ")));
    }
    if (!shared.isEmpty())
        tell(QStringLiteral("Hot key used twice"),
             QStringLiteral("The pasted cues share a hot key with other cues:\n%1\nA hot key "
                            "fires only one of them. Please edit the cues to give each its own.")
                 .arg(shared.join(QLatin1Char('\n'))),
             MsgKind::Warning);
}

void CueListEditing::renumber(int step) {
    show::Show& s = window_.currentShow();
    if (!s.file().isOpen() || s.file().count() == 0)
        return;
    const int selected = window_.selectedRow();
    show::ShowChange change(s, QStringLiteral("Renumber Cue Calls by %1").arg(step));
    QString error;
    if (!show::renumberCueCalls(s.file(), step, &error))
        tell(QStringLiteral("Renumber Cue Calls"), error, MsgKind::Error);
    // The step becomes the auto-increment value for new cue calls and is written to the settings
    // file at once. A failed write is only logged.
    settings_.autoIncVal = step;
    IniFile ini(settingsPath_);
    ini.writeInteger(QStringLiteral("Settings"), QStringLiteral("AutoIncVal"), step);
    if (!ini.save(&error))
        Log(QStringLiteral("Cannot write the settings: ") + error);
    reRead();
    selectAfterChange(selected);
}

void CueListEditing::dropFiles(const QStringList& paths) {
    // Folders and other non-media paths are skipped with a warning. A path that is too long, or a
    // cancelled or failed add, stops the rest of the drop.
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            tell(QStringLiteral("Not a media file"),
                 QStringLiteral("\"%1\" is a folder. Only sound, video and picture files can be "
                                "dropped on the cue list; it was skipped.")
                     .arg(path),
                 MsgKind::Warning);
            continue;
        }
        if (!info.isFile() || playback::IsCommand(path)) {
            tell(QStringLiteral("Not a media file"),
                 QStringLiteral("\"%1\" is not a sound, video or picture file; it was skipped.")
                     .arg(path),
                 MsgKind::Warning);
            continue;
        }
        if (path.size() > kMaxPathLength) {
            tell(QStringLiteral("Unable to Save"),
                 QStringLiteral(
                     "Cue file path and name is too long (>120 letters). Please shorten it."),
                 MsgKind::Error);
            return;
        }
        if (!add(path))
            return;
    }
}

bool CueListEditing::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDropEvent*>(event);
        // Drags are accepted only when they carry URLs and a cue file is open. Either way the
        // event is consumed here.
        if (e->mimeData()->hasUrls() && window_.currentShow().file().isOpen()) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else {
            e->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        QStringList paths;
        // Only local files are kept. Other URLs in the drop are ignored.
        for (const QUrl& url : e->mimeData()->urls())
            if (url.isLocalFile())
                paths << QFileInfo(url.toLocalFile()).absoluteFilePath();
        e->setDropAction(Qt::CopyAction);
        e->accept();
        // The dialog is modal: it runs after the drop has been answered.
        QMetaObject::invokeMethod(
            this, [this, paths] { dropFiles(paths); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace tessaly
