#include "app/CueListDisplay.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QColorDialog>
#include <QEvent>
#include <QFontDialog>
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
    parts_.list->rehighlight();
}

void CueListDisplay::Blackbackground() {
    paintWindow(SchemeColor::Black, SchemeColor::White, SchemeColor::GrayText, SchemeColor::Cream);
    parts_.list->SetColor(ColorScheme::Black, settings_.bgndColor);
}

void CueListDisplay::applyClockColor() {
    const QColor color = colorOf(settings_.clkColor, QApplication::palette());
    setRoleColor(parts_.clock, QPalette::WindowText, color);
    if (parts_.transport)
        setRoleColor(parts_.transport->timeLeftLabel(), QPalette::WindowText, color);
    // The timer display and the "Cue List " group's buttons, where the window has them.
    QWidget* window = parts_.list->window();
    setRoleColor(window->findChild<QLabel*>(QStringLiteral("ShowTimer")), QPalette::WindowText,
                 color);
    for (QWidget* group : {static_cast<QWidget*>(parts_.cueGroup),
                           window->findChild<QWidget*>(QStringLiteral("cueListGroup"))})
        if (group)
            for (QPushButton* b : group->findChildren<QPushButton*>())
                setRoleColor(b, QPalette::ButtonText, color);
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
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, parts_.list->font(), parts_.list->window(),
                                            QStringLiteral("Set Cue Text Font"));
    if (ok)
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
