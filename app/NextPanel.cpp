/*
 * Builds the Next panel as a five-row grid (caption, number beside description, notes, then,
 * reason) and fills it from a cue table. showCue picks the texts through the static notesOf,
 * thenOf and playingReason. showNotice puts a timed message on the reason line. No timer clears
 * that message: the first showCue after its time has run out drops it, so a notice lasts at least
 * its ms and until the next refresh.
 */
#include "app/NextPanel.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>

#include "app/AmberText.h"
#include "app/Scale.h"
#include "core/Helpers.h"
#include "show/CueTable.h"
#include "show/CueTypes.h"

namespace tessaly {

using show::Col;

NextPanel::NextPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("NextPanel"));
    setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(Scale(8), Scale(4), Scale(8), Scale(4));
    auto* caption = new QLabel(QStringLiteral("Next"), this);
    caption->setObjectName(QStringLiteral("NextCaption"));
    number_ = new QLabel(this);
    number_->setObjectName(QStringLiteral("NextNumber"));
    description_ = new QLabel(this);
    description_->setObjectName(QStringLiteral("NextDescription"));
    notes_ = new QLabel(this);
    notes_->setObjectName(QStringLiteral("NextNotes"));
    then_ = new QLabel(this);
    then_->setObjectName(QStringLiteral("NextThen"));
    // Plain text, so a description holding markup characters shows them as typed.
    then_->setTextFormat(Qt::PlainText);
    then_->setMinimumWidth(1);
    reason_ = new QLabel(this);
    reason_->setObjectName(QStringLiteral("NextReason"));
    reason_->setTextFormat(Qt::PlainText);
    reason_->setMinimumWidth(1);
    // The sizes follow the widget's own font: at 10 pt, the number and description use 20 pt bold,
    // and the notes, then and reason lines use 12.5 pt.
    QFont big = font();
    big.setPointSizeF(font().pointSizeF() * 2.0);
    big.setBold(true);
    number_->setFont(big);
    description_->setFont(big);
    QFont mid = font();
    mid.setPointSizeF(font().pointSizeF() * 1.25);
    notes_->setFont(mid);
    then_->setFont(mid);
    QFont reasonFont = mid;
    reasonFont.setBold(true);
    reason_->setFont(reasonFont);
    description_->setTextFormat(Qt::PlainText);
    notes_->setTextFormat(Qt::PlainText);
    // Long descriptions are cut at the panel's edge rather than widening the window.
    description_->setMinimumWidth(1);
    notes_->setMinimumWidth(1);
    grid->addWidget(caption, 0, 0, 1, 2);
    grid->addWidget(number_, 1, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(description_, 1, 1);
    // Every line keeps its place, shown or empty: the panel never changes height.
    for (QLabel* l : {notes_, then_, reason_})
        l->setMinimumHeight(QFontMetrics(l->font()).height());
    grid->addWidget(notes_, 2, 0, 1, 2);
    grid->addWidget(then_, 3, 0, 1, 2);
    grid->addWidget(reason_, 4, 0, 1, 2);
    // Only the description column stretches, so the number keeps its natural width.
    grid->setColumnStretch(1, 1);
    grid->setVerticalSpacing(0);
    // Starts empty with row -1, so the panel first reads "No cue selected".
    showCue(show::CueTable(), -1);
}

QString NextPanel::numberText() const {
    return number_->text();
}
QString NextPanel::descriptionText() const {
    return description_->text();
}
QString NextPanel::notesText() const {
    return notes_->text();
}
QString NextPanel::thenText() const {
    return then_->text();
}
QString NextPanel::reasonText() const {
    return reason_->text();
}

// Cues are numbered from 1, so the cue after row 3 is row 4, shown as "Then #5 …". Gives an empty
// string for an invalid row and the end-of-show line for the last row.
QString NextPanel::thenOf(const show::CueTable& table, int row) {
    if (!table.isRow(row))
        return {};
    if (!table.isRow(row + 1))
        return QStringLiteral("Then: the end of the show");
    return QStringLiteral("Then #%1 %2").arg(row + 2).arg(table.description(row + 1));
}

QString NextPanel::playingReason() {
    return QStringLiteral(
        "Playing now: Play does nothing until it ends. Down arrow: the next cue.");
}

// Restarts the clock for each notice. An empty text removes the amber highlight, and the other
// lines are left untouched.
void NextPanel::showNotice(const QString& text, int ms) {
    notice_ = text;
    noticeMs_ = ms;
    noticeShown_.start();
    reason_->setText(text);
    showAmber(reason_, !text.isEmpty());
}

// The file cell picks one of three cases. "0" is a wait, timed from the mix-time cell in tenths,
// so 25 reads "Wait 2.5 s". A number with a non-command type points at another cue. Anything else
// shows the type's name followed by the file.
QString NextPanel::notesOf(const show::CueTable& table, int row) {
    if (!table.isRow(row))
        return {};
    const QString type = table.cell(Col::CueType, row).trimmed();
    const QString file = table.cell(Col::FileName, row).trimmed();
    QStringList notes;
    if (file == QLatin1String("0"))
        notes << QStringLiteral("Wait %1 s").arg(FloatOf(table.cell(Col::MixTime, row)) / 10.0);
    else if (IsNumeric(file) && !show::isCommandCode(type))
        notes << QStringLiteral("Acts on cue %1").arg(file);
    else {
        // codes and items are parallel lists. A type with no matching code adds no name, so only
        // the file shows.
        const show::TypeList types = show::buildTypeList(true, true);
        for (std::size_t i = 0; i < types.codes.size(); ++i)
            if (types.codes[i] == type)
                notes << types.items[static_cast<int>(i)];
        notes << file;
    }
    if (table.cell(Col::AutoPlay, row) == QLatin1String("1"))
        notes << QStringLiteral("Auto Play");
    const QStringList advances = show::advanceModes();
    const int advance = show::advanceShown(IntOf(table.cell(Col::Advance, row)));
    // Advance index 0 and out-of-range values add nothing.
    if (advance > 0 && advance < advances.size())
        notes << advances[advance];
    const QString key = show::hotKeyText(IntOf(table.cell(Col::CueKey, row)));
    if (!key.isEmpty())
        notes << QStringLiteral("Hot key ") + key;
    return notes.join(QStringLiteral("  ·  "));
}

void NextPanel::showCue(const show::CueTable& table, int row, bool playing) {
    // Skips setText when the text is unchanged, so repeated refreshes with the same cue leave the
    // labels alone.
    auto set = [](QLabel* l, const QString& text) {
        if (l->text() != text)
            l->setText(text);
    };
    if (!notice_.isEmpty() && noticeShown_.elapsed() >= noticeMs_)
        notice_.clear();
    if (!table.isRow(row)) {
        set(number_, QStringLiteral("–"));
        set(description_, QStringLiteral("No cue selected"));
        set(notes_, QString());
        set(then_, QString());
        set(reason_, notice_);
        showAmber(reason_, !notice_.isEmpty());
        return;
    }
    set(number_, QStringLiteral("#%1").arg(row + 1));
    set(description_, table.description(row));
    set(notes_, notesOf(table, row));
    set(then_, thenOf(table, row));
    set(reason_, !notice_.isEmpty() ? notice_ : playing ? playingReason() : QString());
    showAmber(reason_, !reason_->text().isEmpty());
}

} // namespace tessaly
