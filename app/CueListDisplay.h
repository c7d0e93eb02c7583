#pragma once
// The cue list's look on the main window: the colour scheme on the window and
// the list (SetColor, Blackbackground), the clock colour and its picker, the
// cue list font and its dialog, and the level sliders taking the focus while
// the pointer is over them. The main window creates one and wires it.
#include <functional>
#include <QObject>

class QGroupBox;
class QLabel;
class QMenu;
class QWidget;

namespace tessaly {

struct AppSettings;
class CueListView;
class TransportBar;

class CueListDisplay : public QObject {
    Q_OBJECT
public:
    struct Parts {
        QWidget* area = nullptr; // the window's central area
        CueListView* list = nullptr;
        QGroupBox* cueGroup = nullptr; // the "Cue List " group and its buttons
        QLabel* clock = nullptr;
        TransportBar* transport = nullptr;
    };

    // `rereadCues` reads the cue file again (after a font change);
    // `clockColorChanged` passes a new clock colour on to the run timer display.
    CueListDisplay(Parts parts, AppSettings& settings, std::function<void()> rereadCues,
                   std::function<void(int)> clockColorChanged, QObject* parent = nullptr);

    // "Set Background", "Set Cue Text Font" and "Change Clock Color".
    void buildMenus(QMenu* menu);

    // SetColor: the DarkColor setting's scheme on the window and every line,
    // the highlight kept on the selected line.
    void SetColor();
    // The "Set Background" items: 0 Light, 1 Dark, 2 Black.
    void setScheme(int darkColor);
    // The clock colour on the clock, the time-left label and the cue list buttons.
    void applyClockColor();
    void setClockColor(int color);

    // "Set Cue Text Font": the list font from the dialog, kept in the settings;
    // the widths and line height follow and the cue file is read again.
    void setListFont(const QFont& font);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Blackbackground();
    void paintWindow(int background, int text, int clockBackground, int cueTimeColor);
    void changeFont();
    void changeClockColor();

    Parts parts_;
    AppSettings& settings_;
    std::function<void()> rereadCues_;
    std::function<void(int)> clockColorChanged_;
};

} // namespace tessaly
