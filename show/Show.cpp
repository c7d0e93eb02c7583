#include "show/Show.h"

#include <cmath>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/Helpers.h"
#include "core/Log.h"
#include "core/Prompter.h"
#include "core/Wait.h"
#include "show/CueTypes.h"
#include "show/LegacyConvert.h"
#include "show/MediaPath.h"

namespace tessaly::show {
namespace {
const QString kLoadTitle = QStringLiteral("Loading Cue File error");

template <typename F, typename... A> void call(const F& f, A&&... args) {
    if (f)
        f(std::forward<A>(args)...);
}
} // namespace

Show::Show() = default;

QString Show::folder() const {
    return path_.isEmpty() ? QString() : QFileInfo(path_).absolutePath();
}

void Show::readCues(const ReadHooks& hooks, int settleMs) {
    // 1. Never re-entered while a read is running (waits process events).
    if (reading_)
        return;
    call(hooks.disableWebRemote);
    reading_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{reading_};

    // 2. Missing file.
    if (path_.isEmpty() || !QFileInfo(path_).isFile()) {
        tell(kLoadTitle,
             QStringLiteral(
                 "Could not find the Cue file. Please use the menu option to locate your file."),
             MsgKind::Error);
        path_.clear();
        call(hooks.captionChanged);
        loadFinished_ = true;
        return;
    }

    // 3. Open it.
    loadFinished_ = false;
    file_.close();
    call(hooks.stopRunTimer);
    stopChecking_ = false;
    path_ = QFileInfo(path_).absoluteFilePath();
    QDir::setCurrent(folder());
    QString error;
    if (!file_.open(path_, &error)) {
        tell(kLoadTitle, error, MsgKind::Error);
        return;
    }
    QCoreApplication::processEvents();

    const qint64 size = QFileInfo(path_).size();
    auto convertLegacy = [&]() {
        file_.close();
        QString why;
        if (!convertLegacyCueFile(path_, &why))
            Log(QStringLiteral("Cue file conversion failed: ") + why);
        tell(QStringLiteral("Tessaly file updated"),
             QStringLiteral("Cue file was from an earlier version. It has been updated.\n\rYou may "
                            "want to edit each cue to check."),
             MsgKind::Information);
        file_.open(path_, &why);
    };

    // 4. No cues. A single record of the earlier 380-byte layout is shorter
    // than one record and is converted rather than deleted.
    int count = file_.count();
    if (count < 1 && size >= kLegacyRecordSize) {
        convertLegacy();
        count = file_.count();
    }
    if (count < 1) {
        call(hooks.beginTableChange);
        table_.clear();
        call(hooks.endTableChange);
        file_.close();
        tell(kLoadTitle,
             QStringLiteral("The Cue file has no cues! It will now be deleted to enable proper "
                            "creation with at least one cue."),
             MsgKind::Error);
        QFile::remove(path_);
        path_.clear();
        call(hooks.captionChanged);
        return;
    }

    // 5. The earlier layout shows itself in record 0's start time. The power
    // cue sits at the same place in both layouts, so a file that fails the
    // version check (step 6) is rejected before anything converts it.
    CueRecord first;
    bool formatOk = file_.read(0, first, &error);
    auto versionOk = [&] {
        const QString power = first.text(Field::PowerCue);
        return power.isEmpty() || QStringLiteral("1234").contains(power[0]);
    };
    if (formatOk && versionOk()) {
        const double start = first.real(Field::StartTime);
        formatOk = std::isfinite(start); // a start time that cannot be shown: rejected
        if (formatOk && FormatGeneral(start).contains(QLatin1Char('E'))) {
            convertLegacy();
            count = file_.count();
            formatOk = count > 0 && file_.read(0, first, &error);
        }
    }

    // 6. Version check.
    if (!formatOk || !versionOk()) {
        tell(QStringLiteral("Tessaly file mismatch"),
             QStringLiteral("Cue file appears to be from an earlier version. Please import it "
                            "before use."),
             MsgKind::Error);
        file_.close();
        loadFinished_ = true;
        return;
    }

    // 7.-9. Rebuild the table record by record.
    call(hooks.beginTableChange);
    table_.beginRebuild(count);
    const RowContext ctx{folder(), logLevel() > 0};
    std::vector<CueRecord> records;
    if (!file_.readAll(records, &error))
        Log(error);
    for (int i = 0; i < static_cast<int>(records.size()) && i < count; ++i) {
        const CueRecord& rec = records[i];
        table_.setRowFromRecord(i, rec, ctx);
        call(hooks.offerMasterLevel, rec.integer(Field::MasterLevel));
        if (!checkMissingFile(i, hooks))
            break;
    }
    call(hooks.endTableChange);

    // 10. Video players and the blackout screen.
    call(hooks.startVideoPlayers, table_.facts());

    // 11.
    Wait(settleMs);
    call(hooks.finished);
    loadFinished_ = true;
    call(hooks.captionChanged);
}

bool Show::checkMissingFile(int i, const ReadHooks&) {
    const QString type = table_.cell(Col::CueType, i);
    const QString name = table_.cell(Col::FileName, i);
    if (!needsFile(type) || IsNumeric(name) || name.contains(QLatin1String(".com")) ||
        stopChecking_)
        return true;
    if (!resolveMediaFile(name, folder()).isEmpty())
        return true;
    if (logLevel() > 0)
        Log(QStringLiteral("File,Cue,Home,Here: %1 %2 %3 %4")
                .arg(name, folder(), programFolder_, QDir::currentPath()));
    const MsgButton answer =
        ask(QStringLiteral("Missing Sound File"),
            QStringLiteral("Unable to find file:\n\r") + name.toLower() + QStringLiteral("\n\r") +
                QStringLiteral("for Cue # ") + QString::number(i + 1) + QStringLiteral("\n\n\r") +
                QStringLiteral("Should loading continue?") + QStringLiteral("\n\r") +
                QStringLiteral("(Cancel to stop checking)"),
            MsgKind::Question, BtnYes | BtnNo | BtnCancel, BtnYes);
    if (answer == BtnNo)
        return false;
    if (answer == BtnCancel)
        stopChecking_ = true;
    return true;
}

} // namespace tessaly::show
