#pragma once
// The cue list commands of the main window: the "Cue List " group's buttons
// (Add, Insert, Edit, Delete, Copy, Paste), the "Renumber Cue Calls" menu and
// files dropped on the cue list. Add, Insert and Edit prepare a request for
// the cue edit dialog, which writes the record itself; Delete, Copy, Paste and
// Renumber change the open cue file directly (show/CueListEdit) and re-read it.
// The main window owns one of these and forwards its handlers here.
#include <memory>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include "editor/CueEditDialog.h"
#include "show/CueListEdit.h"

class QGroupBox;
class QMenu;
class QPushButton;

namespace tessaly::playback {
class AudioDevices;
class Player;
class PlayerView;
} // namespace tessaly::playback

namespace tessaly::editor::preview {
class PreviewHost;
}

namespace tessaly {

class MainWindow;
struct AppSettings;

class CueListEditing : public QObject {
    Q_OBJECT
public:
    // Builds the "Cue List " group (not yet placed), the cue edit dialog and
    // the "Renumber Cue Calls" menu (under Options when the window has one),
    // and accepts files dropped on the cue list.
    CueListEditing(MainWindow& window, AppSettings& settings, QString settingsPath);
    ~CueListEditing() override;

    // The "Cue List " group with its six buttons ("btnAdd", "btnInsert",
    // "btnEdit", "btnDelete", "btnCopy", "btnPaste").
    QGroupBox* group() const { return group_; }
    QPushButton* button(const char* objectName) const;
    editor::CueEditDialog& dialog() { return *dialog_; }
    QMenu* renumberMenu() const { return renumberMenu_; }
    show::Scratchpad& scratchpad() { return scratchpad_; }

    // Add: a new cue at the end; `droppedPath` prefills description and file.
    // Returns true when the operator saved.
    bool add(const QString& droppedPath = QString());
    void insert();
    void edit();
    void deleteSelected();
    void copy();
    void paste();
    void renumber(int step);
    // Files dropped on the cue list: one Add per media file, in order.
    void dropFiles(const QStringList& paths);

    // The requests Add and Insert hand to the dialog.
    editor::EditRequest addRequest(const QString& droppedPath = QString());

    // The dialog's audio preview plays through the show's player.
    void attachPlayer(playback::Player& player, playback::AudioDevices& audio,
                      playback::PlayerView& view);
    void detachPlayer();
    editor::EditRequest insertRequest(int row);
    // "Stop all when editing": opening the dialog for Add or Edit stops every cue.
    bool stopsShowWhenEditing() const;
    void stopEverything();
    // Arms the selected cue afresh once the work under way (a re-read of the
    // show) is over.
    void armSelectedLater();
    // A new cue's fields from the defaults of the settings store.
    show::CueRecord newCueDefaults() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool showIsOpen() const;
    class Host;
    void buildGroup();
    // Add, Insert, Edit, Delete, Copy, Paste (0..5) on the window.
    void runEditCommand(int command);
    void buildRenumberMenu();
    // The same commands in an "&Edit" menu with shortcuts, so a show can be
    // built from the keyboard alone.
    void buildEditMenu();
    // Options and placement of the dialog before it opens.
    void prepareDialog();
    // The selected range (rows a..b) when Shift-clicking chose one.
    bool selectedRange(int& first, int& last) const;
    // The Shift range, or else the selected row alone; false when neither is a cue.
    bool selectedCues(int& first, int& last, bool& range) const;
    void reRead();
    // Rows of each hot key in use (F1..F12, k, l).
    static QMap<int, QList<int>> hotKeyUse(const show::CueTable& table);
    void warnOfSharedHotKeys(const QMap<int, QList<int>>& before);
    void selectAfterChange(int row);
    int topRow() const;
    void scrollToTop(int row);

    MainWindow& window_;
    AppSettings& settings_;
    QString settingsPath_;
    show::Scratchpad scratchpad_;
    QGroupBox* group_ = nullptr;
    QMenu* renumberMenu_ = nullptr;
    // The host goes after the dialog that refers to it.
    std::unique_ptr<Host> host_;
    std::unique_ptr<editor::CueEditDialog> dialog_;
    std::unique_ptr<editor::preview::PreviewHost> previewHost_;
};

} // namespace tessaly
