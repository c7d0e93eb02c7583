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
#include "show/Repairs.h"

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
    loaded_ = false;
    repaired_ = false;
    // The report of repairs is shown once per file opened, not at every
    // read of the same file after an edit.
    if (path_ != lastPath_) {
        lastPath_ = path_;
        reportedRepairsOf_.clear();
    }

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
    // The program began to close while events ran: nothing more is read.
    if (applicationTerminating()) {
        file_.close();
        return;
    }

    const qint64 size = QFileInfo(path_).size();
    // A file that is not a show is reported and left on disk as it is.
    auto refuse = [&](const QString& text) {
        file_.close();
        tell(kLoadTitle, text, MsgKind::Error);
        path_.clear();
        call(hooks.captionChanged);
    };
    auto tooMany = [&](qint64 records) {
        refuse(QStringLiteral("The Cue file holds %1 cues, more than the %2 a show can have. It "
                              "has not been opened and is left as it is.")
                   .arg(records)
                   .arg(kMaxCues));
    };
    // Converts the earlier layout; false (said to the operator) when the file
    // could not be converted, which leaves it untouched and unread.
    auto convertLegacy = [&]() {
        file_.close();
        if (size / kLegacyRecordSize > kMaxCues) {
            tooMany(size / kLegacyRecordSize);
            return false;
        }
        QString why;
        if (!convertLegacyCueFile(path_, &why)) {
            if (logLevel() > 0)
                Log(QStringLiteral("Cue file conversion failed: ") + why);
            tell(QStringLiteral("Tessaly file update problem"),
                 QStringLiteral("Cue file is from an earlier version and could not be "
                                "updated:\n\r%1\n\rIt has been left as it was.")
                     .arg(why),
                 MsgKind::Error);
            return false;
        }
        tell(QStringLiteral("Tessaly file updated"),
             QStringLiteral("Cue file was from an earlier version. It has been updated.\n\rYou may "
                            "want to edit each cue to check."),
             MsgKind::Information);
        if (!file_.open(path_, &why)) {
            tell(kLoadTitle, why, MsgKind::Error);
            return false;
        }
        return true;
    };

    // 4. No cues: an empty file is deleted (a new show starts from nothing);
    // anything else too short to hold one cue is not a cue file.
    int count = file_.count();
    if (size == 0) {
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
    if (size < kLegacyRecordSize) {
        call(hooks.beginTableChange);
        table_.clear();
        call(hooks.endTableChange);
        refuse(QStringLiteral("The Cue file has no cues! %1 is not a cue file (%2 bytes, less "
                              "than one cue). It has been left as it is.")
                   .arg(QFileInfo(path_).fileName())
                   .arg(size));
        return;
    }
    if (count > kMaxCues) {
        tooMany(count);
        return;
    }

    // 5. The earlier layout shows itself in record 0's start time, or in a
    // file shorter than one record that holds one earlier record. The power
    // cue sits at the same place in both layouts, so a file that fails the
    // version check (step 6) is rejected before anything converts it.
    CueRecord first;
    bool legacy = count < 1;
    bool formatOk = legacy ? readLeadingBytes(first) : file_.read(0, first, &error);
    auto versionOk = [&] {
        const QString power = first.text(Field::PowerCue);
        return power.isEmpty() || QStringLiteral("1234").contains(power[0]);
    };
    if (formatOk && versionOk()) {
        if (!legacy) {
            const double start = first.real(Field::StartTime);
            formatOk = std::isfinite(start); // a start time that cannot be shown: rejected
            // Junk behind a valid first byte is no earlier show: it is read
            // as it is, with repairs.
            legacy = formatOk && FormatGeneral(start).contains(QLatin1Char('E')) &&
                     looksLikeEarlierLayout(wholeFile());
        }
        if (legacy) {
            if (!convertLegacy())
                return;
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
    std::vector<CueRecord> records;
    if (!file_.readAll(records, &error)) {
        file_.close();
        tell(kLoadTitle, error, MsgKind::Error);
        return;
    }
    // A damaged file still plays: what was repaired is told (once per file)
    // and logged, and it is not copied into the backups until saved.
    QStringList repairs;
    const qint64 partial = QFileInfo(path_).size() % kRecordSize;
    if (partial > 0)
        repairs << QStringLiteral("The last %1 bytes (a cue cut short) were left out").arg(partial);
    for (int i = 0; i < static_cast<int>(records.size()); ++i)
        repairRecord(records[i], i, repairs);
    repaired_ = !repairs.isEmpty();
    if (repaired_ && !offerRepairs(repairs, records)) {
        file_.close();
        return;
    }
    call(hooks.beginTableChange);
    table_.beginRebuild(count);
    const RowContext ctx{folder(), logLevel() > 0};
    bool closing = false;
    for (int i = 0; i < static_cast<int>(records.size()) && i < count; ++i) {
        const CueRecord& rec = records[i];
        table_.setRowFromRecord(i, rec, ctx);
        call(hooks.offerMasterLevel, rec.integer(Field::MasterLevel));
        if (!checkMissingFile(i, hooks))
            break;
        // A question lets events run; the program may have begun to close.
        if ((closing = applicationTerminating()))
            break;
    }
    call(hooks.endTableChange);
    if (closing) {
        file_.close();
        return;
    }
    loaded_ = true;
    history_.attach(path_);

    // 10. Video players and the blackout screen.
    call(hooks.startVideoPlayers, table_.facts());

    // 11.
    Wait(settleMs);
    call(hooks.finished);
    loadFinished_ = true;
    call(hooks.captionChanged);
}

bool Show::restoreStep(ShowHistory::Direction d, QString* error) {
    if (reading_ || changing() || path_.isEmpty() || !file_.isOpen()) {
        if (error)
            *error = QStringLiteral("No cue file is open.");
        return false;
    }
    history_.attach(path_);
    QByteArray bytes;
    if (!history_.prepare(d, bytes, error))
        return false;
    if (!file_.replaceContent(bytes, error))
        return false;
    history_.commit(d);
    return true;
}

bool Show::offerRepairs(const QStringList& repairs, const std::vector<CueRecord>& records) {
    if (logLevel() > 0)
        Log(QStringLiteral("Cue file read with %1 repairs: ").arg(repairs.size()) +
            repairs.mid(0, 20).join(QStringLiteral("; ")));
    if (reportedRepairsOf_ == path_)
        return true;
    reportedRepairsOf_ = path_;
    const QString name = QFileInfo(path_).fileName();
    if (ask(QStringLiteral("Cue file repaired"), repairReport(name, repairs), MsgKind::Question,
            BtnYes | BtnNo, BtnNo) != BtnYes)
        return !applicationTerminating();
    // Saved: the damaged file stays beside it, the show is whole again.
    QString error;
    const QString kept = path_ + QStringLiteral(".damaged");
    QFile::remove(kept);
    file_.close();
    if (CopyFileTo(path_, kept, &error) && file_.open(path_, &error) &&
        file_.replaceAll(records, &error)) {
        repaired_ = false;
        Log(QStringLiteral("Repaired show saved; the damaged file is kept as ") + kept);
    } else {
        if (!file_.isOpen())
            file_.open(path_);
        tell(QStringLiteral("Cue file repaired"),
             QStringLiteral("The repaired show could not be saved:\n\r") + error, MsgKind::Error);
    }
    return !applicationTerminating();
}

QByteArray Show::wholeFile() const {
    QFile f(path_);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Show::readLeadingBytes(CueRecord& record) const {
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 n = f.read(reinterpret_cast<char*>(record.bytes().data()), kRecordSize);
    return n >= kLegacyRecordSize;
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
