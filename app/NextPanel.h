#pragma once
// The "Next" panel above the transport: the cue the Play key will execute,
// in a font big enough to read from arm's length in a dark booth: its number,
// cue call and description, a line of notes (type, file, how it starts and
// moves the show on), the cue after it, and a line that says why the Play
// key would do nothing, or why a GO was just ignored.
#include <QElapsedTimer>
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

    // Shows cue `row` of `table` (-1 or no such row: nothing selected);
    // `playing`: that cue is a sound playing now (the Play key then does
    // nothing: the panel says so).
    void showCue(const show::CueTable& table, int row, bool playing = false);
    // A note for the operator that shows for `ms` (a GO that was ignored),
    // in place of the reason line.
    void showNotice(const QString& text, int ms);

    QString numberText() const;
    QString descriptionText() const;
    QString notesText() const;
    QString thenText() const;
    QString reasonText() const;

    // The notes line of a cue: its type, its file or target, its start and advance.
    static QString notesOf(const show::CueTable& table, int row);
    // The line of the cue after `row`: "Then #5 Description", or the show's end.
    static QString thenOf(const show::CueTable& table, int row);
    // Why the Play key does nothing on a cue that plays now.
    static QString playingReason();

private:
    QLabel* number_ = nullptr;
    QLabel* description_ = nullptr;
    QLabel* notes_ = nullptr;
    QLabel* then_ = nullptr;
    QLabel* reason_ = nullptr;
    QString notice_;
    QElapsedTimer noticeShown_;
    int noticeMs_ = 0;
};

} // namespace tessaly
