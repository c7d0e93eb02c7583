#pragma once
// "Check show": the pre-show check's window. One line per problem with the
// cue it belongs to; a double click on a line (or Enter) opens that cue in
// the cue edit dialog. The program's surroundings (devices, ports, links) are read from
// the main window's subsystems each time the check runs.
#include <functional>
#include <QDialog>
#include <thread>
#include <vector>

#include "playback/ShowCheck.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace tessaly {

class MainWindow;

// What the main window knows of the program's surroundings.
playback::CheckSurroundings gatherSurroundings(MainWindow& window);

class ShowCheckWindow : public QDialog {
    Q_OBJECT
public:
    explicit ShowCheckWindow(MainWindow& window);
    ~ShowCheckWindow() override;

    // Checks the open show and shows what was found (window not modal). The
    // media files are probed on a thread of its own: the show plays on.
    void runCheck();
    bool checking() const { return checking_; }
    const std::vector<playback::ShowProblem>& problems() const { return problems_; }
    QTreeWidget* list() const { return list_; }
    // Opens a problem's cue in the cue edit dialog (the double click).
    void openProblem(int index);

private:
    void showResults(std::vector<playback::ShowProblem> problems, const QString& name);

    MainWindow& window_;
    QLabel* summary_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QPushButton* again_ = nullptr;
    std::vector<playback::ShowProblem> problems_;
    std::thread worker_;
    bool checking_ = false;
};

} // namespace tessaly
