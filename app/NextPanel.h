#pragma once
// The "Next" panel above the transport: the cue the Play key will execute,
// in a font big enough to read from arm's length in a dark booth: its number,
// cue call and description, and a line of notes (type, file, how it starts
// and moves the show on).
#include <QFrame>

class QLabel;

namespace tessaly::show {
class CueTable;
}

namespace tessaly {

class NextPanel : public QFrame {
    Q_OBJECT
public:
    explicit NextPanel(QWidget* parent = nullptr);

    // Shows cue `row` of `table` (-1 or no such row: nothing selected).
    void showCue(const show::CueTable& table, int row);

    QString numberText() const;
    QString descriptionText() const;
    QString notesText() const;

    // The notes line of a cue: its type, its file or target, its start and advance.
    static QString notesOf(const show::CueTable& table, int row);

private:
    QLabel* number_ = nullptr;
    QLabel* description_ = nullptr;
    QLabel* notes_ = nullptr;
};

} // namespace tessaly
