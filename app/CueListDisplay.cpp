#include "app/CueListDisplay.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QColorDialog>
#include <QEvent>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>

#include "app/AppSettings.h"
#include "app/Colors.h"
#include "app/ColorSchemes.h"
#include "app/CueListModel.h"
#include "app/CueListView.h"
#include "app/TransportBar.h"
#include "editor/Legibility.h"

namespace tessaly {
namespace {
void setRoleColor(QWidget* w, QPalette::ColorRole role, const QColor& color) {
    if (!w)
        return;
    QPalette p = w->palette();
    p.setColor(role, color);
    w->setPalette(p);
}
} // namespace

CueListDisplay::CueListDisplay(Parts parts, AppSettings& settings, std::function<void()> rereadCues,
                               std::function<void(int)> clockColorChanged, QObject* parent)
    : QObject(parent), parts_(parts), settings_(settings), rereadCues_(std::move(rereadCues)),
      clockColorChanged_(std::move(clockColorChanged)) {
    // Every rebuild of the table paints the lines afresh under the scheme.
    if (CueListModel* model = parts_.list->cueModel())
        connect(model, &CueListModel::tableRebuilt, this, [this] {
            parts_.list->SetColor(schemeOf(settings_.darkColor), settings_.bgndColor);
            parts_.list->rehighlight();
        });
    if (parts_.transport)
        for (QSlider* s : {parts_.transport->leftSlider(), parts_.transport->rightSlider()})
            s->installEventFilter(this);
}

void CueListDisplay::buildMenus(QMenu* menu) {
    QMenu* background = menu->addMenu(QStringLiteral("Set Background"));
    auto* group = new QActionGroup(background);
    const char* names[3] = {"Light", "Dark", "Black"};
    const int current = static_cast<int>(schemeOf(settings_.darkColor));
    for (int i = 0; i < 3; ++i) {
        QAction* a = background->addAction(QString::fromLatin1(names[i]));
        a->setCheckable(true);
        a->setChecked(i == current);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { setScheme(i); });
    }
    menu->addAction(QStringLiteral("Set Cue Text Font"), this, &CueListDisplay::changeFont);
    menu->addAction(QStringLiteral("Change Clock Color"), this, &CueListDisplay::changeClockColor);
}

void CueListDisplay::setScheme(int darkColor) {
    settings_.darkColor = darkColor;
    SetColor();
}

void CueListDisplay::paintWindow(int background, int text, int clockBackground, int cueTimeColor) {
    const QPalette app = QApplication::palette();
    if (parts_.area) {
        QPalette p = parts_.area->palette();
        p.setColor(QPalette::Window, colorOf(background, app));
        p.setColor(QPalette::WindowText, colorOf(text, app));
        parts_.area->setPalette(p);
        parts_.area->setAutoFillBackground(true);
    }
    if (parts_.clock) {
        setRoleColor(parts_.clock, QPalette::Window, colorOf(clockBackground, app));
        parts_.clock->setAutoFillBackground(true);
    }
    if (parts_.transport)
        setRoleColor(parts_.transport->cueTimeLabel(), QPalette::WindowText,
                     colorOf(cueTimeColor, app));
}

void CueListDisplay::SetColor() {
    const ColorScheme scheme = schemeOf(settings_.darkColor);
    if (scheme == ColorScheme::Black) {
        Blackbackground();
    } else {
        // Labels and captions in the style's own text colour for its button
        // face, which is black on a light style.
        const int face =
            scheme == ColorScheme::Dark ? SchemeColor::ButtonShadow : SchemeColor::ButtonFace;
        const int text = colorValueOf(QApplication::palette().color(QPalette::ButtonText));
        paintWindow(face, text, face, text);
        parts_.list->SetColor(scheme, settings_.bgndColor);
    }
    applyClockColor();
    // The focus indicator's green, as dark or light as the background needs.
    if (auto* focus = parts_.list->window()->findChild<QLabel*>(QStringLiteral("FocusIndicator")))
        setRoleColor(focus, QPalette::WindowText,
                     legibleOn(QColor(0x00, 0xc0, 0x00), focus->palette().color(QPalette::Window)));
    parts_.list->rehighlight();
}

void CueListDisplay::Blackbackground() {
    // The clock stands on the black window like everything else (a grey box
    // behind it is the brightest thing in a dark booth).
    paintWindow(SchemeColor::Black, SchemeColor::White, SchemeColor::Black, SchemeColor::Cream);
    parts_.list->SetColor(ColorScheme::Black, settings_.bgndColor);
}

void CueListDisplay::applyClockColor() {
    const QColor color = colorOf(settings_.clkColor, QApplication::palette());
    // The clock colour in its own hue, as light or dark as it takes to read
    // on what is behind each text (yellow on a light grey, say).
    auto paint = [&color](QWidget* w, QPalette::ColorRole text, QPalette::ColorRole behind) {
        if (w)
            setRoleColor(w, text, legibleOn(color, w->palette().color(behind)));
    };
    paint(parts_.clock, QPalette::WindowText, QPalette::Window);
    if (parts_.transport)
        paint(parts_.transport->timeLeftLabel(), QPalette::WindowText, QPalette::Window);
    // The timer display and the "Cue List " group's buttons, where the window has them.
    QWidget* window = parts_.list->window();
    paint(window->findChild<QLabel*>(QStringLiteral("ShowTimer")), QPalette::WindowText,
          QPalette::Window);
    // The Playing area's large time left, as the list's times.
    paint(window->findChild<QLabel*>(QStringLiteral("BigTimeLeft")), QPalette::WindowText,
          QPalette::Window);
    for (QWidget* group : {static_cast<QWidget*>(parts_.cueGroup),
                           window->findChild<QWidget*>(QStringLiteral("cueListGroup"))})
        if (group)
            for (QPushButton* b : group->findChildren<QPushButton*>())
                paint(b, QPalette::ButtonText, QPalette::Button);
}

void CueListDisplay::setClockColor(int color) {
    settings_.clkColor = color;
    applyClockColor();
    if (clockColorChanged_)
        clockColorChanged_(color);
}

void CueListDisplay::changeClockColor() {
    const QColor chosen =
        QColorDialog::getColor(colorOf(settings_.clkColor, QApplication::palette()),
                               parts_.list->window(), QStringLiteral("Change Clock Color"));
    if (chosen.isValid())
        setClockColor(colorValueOf(chosen));
}

void CueListDisplay::setListFont(const QFont& font) {
    applyFontToSpec(font, settings_.font);
    parts_.list->setListFont(font);
    if (rereadCues_)
        rereadCues_();
}

void CueListDisplay::changeFont() {
    // The dialog is given the font the list really shows (its family and
    // style as found on this machine): a family that is not installed made
    // it choose a style of its own, an oblique one that a size change kept.
    QFont current = parts_.list->font();
    const QFontInfo shown(current);
    current.setFamily(shown.family());
    current.setStyleName(shown.styleName());
    bool ok = false;
    QFont font = QFontDialog::getFont(&ok, current, parts_.list->window(),
                                      QStringLiteral("Set Cue Text Font"));
    if (!ok)
        return;
    const bool italic = font.italic();
    font.setStyleName(QString()); // bold and italic say it from here on
    font.setItalic(italic);
    setListFont(font);
}

bool CueListDisplay::eventFilter(QObject* watched, QEvent* event) {
    // The pointer over a level slider gives it the keyboard; leaving gives it
    // back to the cue list, unless a dialog has the operator's attention.
    const bool enter = event->type() == QEvent::Enter;
    const bool leave = event->type() == QEvent::Leave;
    if ((enter || leave) && !QApplication::activeModalWidget() &&
        QApplication::activeWindow() == parts_.list->window()) {
        if (enter)
            static_cast<QWidget*>(watched)->setFocus();
        else
            parts_.list->setFocus();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tessaly
