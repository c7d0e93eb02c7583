#pragma once
// "Check show": the pre-show check's window. One line per problem with the
// cue it belongs to; a double click on a line (or Enter) opens that cue in
// the cue edit dialog. The program's surroundings (devices, ports, links) are read from
// the main window's subsystems each time the check runs.
#include <functional>
#include <QDialog>
#include <vector>

#include "playback/ShowCheck.h"

class QLabel;
class QTreeWidget;

namespace tessaly {

class MainWindow;

// What the main window knows of the program's surroundings.
playback::CheckSurroundings gatherSurroundings(MainWindow& window);

class ShowCheckWindow : public QDialog {
    Q_OBJECT
public:
    explicit ShowCheckWindow(MainWindow& window);

    // Checks the open show and shows what was found (window not modal).
    void runCheck();
    const std::vector<playback::ShowProblem>& problems() const { return problems_; }
    QTreeWidget* list() const { return list_; }
    // Opens a problem's cue in the cue edit dialog (the double click).
    void openProblem(int index);

private:
    MainWindow& window_;
    QLabel* summary_ = nullptr;
    QTreeWidget* list_ = nullptr;
    std::vector<playback::ShowProblem> problems_;
};

} // namespace tessaly
