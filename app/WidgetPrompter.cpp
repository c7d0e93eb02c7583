/*
 * Turns a Message into a modal QMessageBox over the parent widget, then maps the button that was
 * pressed back to the program's own MsgButton value.
 */
#include "app/WidgetPrompter.h"

#include <QMessageBox>

namespace tessaly {

MsgButton WidgetPrompter::ask(const Message& m) {
    QMessageBox box(parent_);
    box.setWindowTitle(m.title);
    QString text = m.text;
    // "\n\r" pairs are collapsed before lone '\r' are turned into '\n'; the other order would make
    // "a\n\rb" show an empty line between a and b.
    text.replace(QLatin1String("\n\r"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(text);
    switch (m.kind) {
    case MsgKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgKind::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    }
    // One table serves three ways: the flags to show, the default button, and turning the pressed
    // button back into ours.
    const std::pair<MsgButton, QMessageBox::StandardButton> map[] = {
        {BtnYes, QMessageBox::Yes},
        {BtnNo, QMessageBox::No},
        {BtnOk, QMessageBox::Ok},
        {BtnCancel, QMessageBox::Cancel}};
    QMessageBox::StandardButtons buttons;
    for (auto [ours, theirs] : map)
        if (m.buttons & ours)
            buttons |= theirs;
    box.setStandardButtons(buttons);
    for (auto [ours, theirs] : map)
        if (ours == m.defaultButton)
            box.setDefaultButton(theirs);
    const int pressed = box.exec();
    for (auto [ours, theirs] : map)
        if (pressed == theirs)
            return ours;
    // Closed with Escape or the window's close box.
    return (m.buttons & BtnCancel) ? BtnCancel : (m.buttons & BtnNo) ? BtnNo : m.defaultButton;
}

} // namespace tessaly
