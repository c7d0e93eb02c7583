#include "app/NextPanel.h"

#include <QGridLayout>
#include <QLabel>

#include "core/Helpers.h"
#include "show/CueTable.h"
#include "show/CueTypes.h"

namespace tessaly {

using show::Col;

NextPanel::NextPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("NextPanel"));
    setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(this);
    auto* caption = new QLabel(QStringLiteral("Next"), this);
    caption->setObjectName(QStringLiteral("NextCaption"));
    number_ = new QLabel(this);
    number_->setObjectName(QStringLiteral("NextNumber"));
    description_ = new QLabel(this);
    description_->setObjectName(QStringLiteral("NextDescription"));
    notes_ = new QLabel(this);
    notes_->setObjectName(QStringLiteral("NextNotes"));
    QFont big = font();
    big.setPointSizeF(font().pointSizeF() * 2.0);
    big.setBold(true);
    number_->setFont(big);
    description_->setFont(big);
    QFont mid = font();
    mid.setPointSizeF(font().pointSizeF() * 1.25);
    notes_->setFont(mid);
    description_->setTextFormat(Qt::PlainText);
    notes_->setTextFormat(Qt::PlainText);
    // Long descriptions are cut at the panel's edge rather than widening the window.
    description_->setMinimumWidth(1);
    notes_->setMinimumWidth(1);
    grid->addWidget(caption, 0, 0, 1, 2);
    grid->addWidget(number_, 1, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(description_, 1, 1);
    grid->addWidget(notes_, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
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
    if (advance > 0 && advance < advances.size())
        notes << advances[advance];
    const QString key = show::hotKeyText(IntOf(table.cell(Col::CueKey, row)));
    if (!key.isEmpty())
        notes << QStringLiteral("Hot key ") + key;
    return notes.join(QStringLiteral("  ·  "));
}

void NextPanel::showCue(const show::CueTable& table, int row) {
    if (!table.isRow(row)) {
        number_->setText(QStringLiteral("–"));
        description_->setText(QStringLiteral("No cue selected"));
        notes_->clear();
        return;
    }
    number_->setText(QStringLiteral("#%1").arg(row + 1));
    description_->setText(table.description(row));
    notes_->setText(notesOf(table, row));
}

} // namespace tessaly
