#pragma once
// The large time of the Playing area: for the running cue nearest its end,
// its time left in digits big enough to read from two metres in a dark
// booth (at least three times the height of the cue list's digits), its
// number and name, and the fade under way with how long it still takes.
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace tessaly {

struct RunningCue;

class CountdownDisplay : public QWidget {
    Q_OBJECT
public:
    explicit CountdownDisplay(QWidget* parent = nullptr);

    // The cue to show (null: none runs).
    void showCue(const RunningCue* cue);
    // Sizes the digits from the cue list's font: three times its digits' height.
    void followListFont(const QFont& listFont);

    QString digitsText() const;
    QString captionText() const;
    QString titleText() const;
    QString fadeText() const;
    QLabel* digits() const { return digits_; }
    // The line above the cue's name, beside the digits (the area's caption).
    QHBoxLayout* header() const { return header_; }

    // The fade line of a cue: "Fading out 00:03", "Fading 00:02", or empty.
    static QString fadeTextOf(const RunningCue& cue);

private:
    QLabel* title_ = nullptr;
    QLabel* caption_ = nullptr;
    QLabel* fade_ = nullptr;
    QLabel* digits_ = nullptr;
    QHBoxLayout* header_ = nullptr;
    int listDigitsHeight_ = 0;
};

} // namespace tessaly
