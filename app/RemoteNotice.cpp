/*
 * Shows notices in one label. showNotice joins the title and text and counts consecutive repeats.
 * It restarts a single-shot timer whose timeout hides the label and forgets the last line, so the
 * count starts at 1 again after a notice expires.
 */
#include "app/RemoteNotice.h"

namespace tessaly {

RemoteNotice::RemoteNotice(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("RemoteNotice"));
    setFocusPolicy(Qt::NoFocus);
    setTextFormat(Qt::PlainText);
    // Long texts are cut at the window's edge rather than widening it; the
    // whole text is in the tool tip.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The style is scoped by object name, so it applies to this label only.
    setStyleSheet(QStringLiteral("QLabel#RemoteNotice { background: #ffe08a; color: #3a2a00;"
                                 " border: 1px solid #c9a227; border-radius: 3px;"
                                 " padding: 2px 8px; font-weight: bold; }"));
    hide();
    timer_.setSingleShot(true);
    timer_.setInterval(kShowMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        hide();
        clear();
        last_.clear();
        repeats_ = 0;
    });
}

void RemoteNotice::showNotice(const QString& title, const QString& text) {
    // simplified() collapses line breaks and runs of spaces, so a multi-line text stays on one
    // line. An empty title gives the text alone.
    const QString line =
        title.isEmpty() ? text.simplified() : title + QStringLiteral(": ") + text.simplified();
    // Only an identical line directly before counts: "A", "A", "A" shows "A  (3×)", while "A",
    // "B", "A" starts over at 1.
    repeats_ = line == last_ ? repeats_ + 1 : 1;
    last_ = line;
    const QString shown = repeats_ > 1 ? line + QStringLiteral("  (") + QString::number(repeats_) +
                                             QStringLiteral("\u00d7)")
                                       : line;
    setText(shown);
    setToolTip(shown);
    show();
    // start() restarts a running timer, so each notice gets the full display time.
    timer_.start();
}

} // namespace tessaly
