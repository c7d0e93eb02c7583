/*
 * Holds one performance's entries and writes them beside the show as a CSV table and as an HTML
 * page with a summary. measure runs after the performance. For each GO whose sound was heard on a
 * device with a capture recording, findOnset scans that recording from the GO's device position
 * for the first sharp rise in level, and the distance becomes the measured latency. Negative times
 * mean "not known" throughout and are written as empty fields.
 */
#include "playback/PerformanceReport.h"

#include <algorithm>
#include <cmath>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "audio/io/WavFile.h"
#include "audio/sources/Source.h"
#include "core/WholeFile.h"

namespace tessaly::playback {
namespace {

constexpr double kRate = audio::kEngineRate;
// How far after a GO its sound is looked for in a capture.
constexpr std::uint64_t kSearchFrames = audio::kEngineRate * 10;
// The recording is judged in blocks, each against the few before it.
constexpr std::size_t kBlock = 32;
constexpr std::size_t kBlocksBefore = 4;
// The window starts kBlock × kBlocksBefore = 128 frames before the GO, so the first searched block
// has blocks before it to compare with.
constexpr std::uint64_t kLookBack = kBlock * kBlocksBefore;
// A sound rises at least this far above silence (about -54 dB).
constexpr float kFloor = 0.002f;

QString timeText(const QDateTime& t) {
    return t.isValid() ? t.toString(QStringLiteral("HH:mm:ss.zzz")) : QString();
}

// A negative value marks a time never found and gives an empty cell; others get one decimal.
QString msText(double ms) {
    return ms < 0 ? QString() : QString::number(ms, 'f', 1);
}

// Only fields with a comma, quote or newline are quoted, and inner quotes are doubled: a"b becomes
// "a""b".
QString csvField(const QString& s) {
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) &&
        !s.contains(QLatin1Char('\n')))
        return s;
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Ten columns, in the order in which csv and html fill their cells; the loop in html counts to 10
// over this order.
const QStringList kColumns = {
    QStringLiteral("Time"),
    QStringLiteral("Elapsed (s)"),
    QStringLiteral("Event"),
    QStringLiteral("Cue"),
    QStringLiteral("Description"),
    QStringLiteral("Action"),
    QStringLiteral("Trigger"),
    QStringLiteral("Heard at"),
    QStringLiteral("Heard after GO (ms)"),
    QStringLiteral("Measured latency (ms)"),
};

} // namespace

// The files are named from the show's base name, " performance " and the start time to the second,
// in the show's folder, so two performances started in the same second share files.
PerformanceReport::PerformanceReport(const QString& showPath, const QDateTime& start)
    : showPath_(showPath), start_(start) {
    const QFileInfo show(showPath);
    const QString base = QDir(show.absolutePath())
                             .filePath(show.completeBaseName() + QStringLiteral(" performance ") +
                                       start.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")));
    csvPath_ = base + QStringLiteral(".csv");
    htmlPath_ = base + QStringLiteral(".html");
}

// Returns the capture frame of the onset, or -1 for an empty range, an unreadable file or no rise
// found. The read ends at until or at from + kSearchFrames, whichever comes first.
std::int64_t findOnset(const QString& wavPath, std::uint64_t from, std::uint64_t until) {
    if (until <= from)
        return -1;
    const std::uint64_t first = from > kLookBack ? from - kLookBack : 0;
    const std::uint64_t last = std::min(until, from + kSearchFrames);
    audio::WavData w;
    if (!audio::readWavFrames(QFile::encodeName(wavPath).toStdString(), first,
                              static_cast<std::size_t>(last - first), w) ||
        w.channels < 1)
        return -1;
    const std::size_t c = static_cast<std::size_t>(w.channels);
    const std::size_t frames = w.frames();
    // The peak of each block of the window.
    std::vector<float> peak((frames + kBlock - 1) / kBlock, 0.0f);
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t ch = 0; ch < c; ++ch)
            peak[f / kBlock] = std::max(peak[f / kBlock], std::fabs(w.samples[f * c + ch]));
    // A sound begins where the recording jumps well above what it held just
    // before (silence, or the tail of another sound): a block louder than
    // twice the blocks before it, at its first frame that is.
    const std::size_t startBlock = static_cast<std::size_t>(from - first) / kBlock;
    for (std::size_t b = std::max<std::size_t>(startBlock, 1); b < peak.size(); ++b) {
        float before = 0;
        for (std::size_t k = b >= kBlocksBefore ? b - kBlocksBefore : 0; k < b; ++k)
            before = std::max(before, peak[k]);
        // A block peaking at 0.01 after blocks peaking at 0.004 at most passes, since 0.01 >
        // 0.008; the floor keeps near-silence from counting.
        const float threshold = std::max(kFloor, 2.0f * before);
        if (peak[b] <= threshold)
            continue;
        // Frames of the block before from are skipped, and the first sample over the threshold on
        // any channel is the onset.
        const std::size_t begin = std::max(b * kBlock, static_cast<std::size_t>(from - first));
        for (std::size_t f = begin; f < std::min(frames, (b + 1) * kBlock); ++f)
            for (std::size_t ch = 0; ch < c; ++ch)
                if (std::fabs(w.samples[f * c + ch]) > threshold)
                    return static_cast<std::int64_t>(first + f);
    }
    return -1;
}

void PerformanceReport::measure(const std::map<int, QString>& captures) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        PerformanceEntry& e = entries_[i];
        // Entries without a heard device, a GO position or a capture of that device keep their
        // measured value.
        const auto capture = captures.find(e.device);
        if (e.event != QLatin1String("GO") || e.heardAfterMs < 0 || e.goPosition < 0 ||
            capture == captures.end())
            continue;
        const auto from = static_cast<std::uint64_t>(std::floor(e.goPosition));
        // Up to the next GO heard on the same device: its sound is not this one's.
        std::uint64_t until = from + kSearchFrames;
        // The window stops at the next GO heard later on the same device, since that GO's sound
        // would otherwise be taken for this one.
        for (std::size_t j = i + 1; j < entries_.size(); ++j)
            if (entries_[j].event == QLatin1String("GO") && entries_[j].device == e.device &&
                entries_[j].heardAfterMs >= 0 && entries_[j].goPosition > e.goPosition) {
                until = std::min(until, static_cast<std::uint64_t>(entries_[j].goPosition));
                break;
            }
        const std::int64_t onset = findOnset(capture->second, from, until);
        // Latency is the onset minus the GO position, in ms at kRate, clamped to 0; no onset gives
        // -1, which the files show empty.
        e.measuredMs =
            onset < 0 ? -1
                      : std::max(0.0, (static_cast<double>(onset) - e.goPosition) * 1000.0 / kRate);
    }
}

QString PerformanceReport::csv() const {
    // Elapsed is seconds since the start with three decimals. The heard-at time is the entry's
    // time plus heardAfterMs rounded to whole ms.
    QString out = kColumns.join(QLatin1Char(',')) + QLatin1Char('\n');
    for (const PerformanceEntry& e : entries_) {
        const QStringList fields = {
            e.at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
            QString::number(start_.msecsTo(e.at) / 1000.0, 'f', 3),
            e.event,
            e.cue > 0 ? QString::number(e.cue) : QString(),
            e.description,
            e.action,
            e.trigger,
            e.heardAfterMs >= 0 ? timeText(e.at.addMSecs(std::llround(e.heardAfterMs))) : QString(),
            msText(e.heardAfterMs),
            msText(e.measuredMs),
        };
        QStringList quoted;
        for (const QString& f : fields)
            quoted << csvField(f);
        out += quoted.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return out;
}

QString PerformanceReport::html() const {
    // The heard count takes any entry with a heard time. The mean and longest cover only entries
    // with a measured latency, and their line is left out when there are none.
    int gos = 0, heard = 0;
    double sum = 0, worst = 0;
    int measured = 0;
    for (const PerformanceEntry& e : entries_) {
        if (e.event == QLatin1String("GO"))
            ++gos;
        if (e.heardAfterMs >= 0)
            ++heard;
        if (e.measuredMs >= 0) {
            ++measured;
            sum += e.measuredMs;
            worst = std::max(worst, e.measuredMs);
        }
    }
    const QString show = QFileInfo(showPath_).fileName().toHtmlEscaped();
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<title>Performance "
                        "report: %1, %2</title>\n")
             .arg(show, start_.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    h += QStringLiteral(
        "<style>body{font-family:sans-serif;margin:2em}table{border-collapse:collapse}"
        "th,td{border:1px solid #999;padding:2px 8px;text-align:left}th{background:#ddd}"
        "td.n{text-align:right}tr.go{background:#f4fff4}</style>\n</head><body>\n");
    h += QStringLiteral("<h1>Performance report</h1>\n<p>Show: %1<br>\nBegan: %2<br>\nEnded: "
                        "%3<br>\nGOs: %4; sounds heard: %5")
             .arg(QDir::toNativeSeparators(showPath_).toHtmlEscaped(),
                  start_.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                  end_.isValid() ? end_.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                 : QStringLiteral("(still running)"))
             .arg(gos)
             .arg(heard);
    if (measured > 0)
        h += QStringLiteral("<br>\nMeasured latency of %1 GOs: mean %2 ms, longest %3 ms")
                 .arg(measured)
                 .arg(sum / measured, 0, 'f', 1)
                 .arg(worst, 0, 'f', 1);
    h += QStringLiteral("</p>\n<table>\n<tr>");
    for (const QString& c : kColumns)
        h += QStringLiteral("<th>") + c.toHtmlEscaped() + QStringLiteral("</th>");
    h += QStringLiteral("</tr>\n");
    for (const PerformanceEntry& e : entries_) {
        h += e.event == QLatin1String("GO") ? QStringLiteral("<tr class=\"go\">")
                                            : QStringLiteral("<tr>");
        // These are the same cells as in the CSV, except that Elapsed has one decimal here.
        const QString cells[] = {
            timeText(e.at),
            QString::number(start_.msecsTo(e.at) / 1000.0, 'f', 1),
            e.event,
            e.cue > 0 ? QString::number(e.cue) : QString(),
            e.description,
            e.action,
            e.trigger,
            e.heardAfterMs >= 0 ? timeText(e.at.addMSecs(std::llround(e.heardAfterMs))) : QString(),
            msText(e.heardAfterMs),
            msText(e.measuredMs),
        };
        // Elapsed, Cue and both ms columns (indexes 1, 3, 8 and 9) are right-aligned, and every
        // cell is escaped.
        for (int i = 0; i < 10; ++i)
            h += (i == 1 || i == 3 || i >= 8 ? QStringLiteral("<td class=\"n\">")
                                             : QStringLiteral("<td>")) +
                 cells[i].toHtmlEscaped() + QStringLiteral("</td>");
        h += QStringLiteral("</tr>\n");
    }
    h += QStringLiteral("</table>\n</body></html>\n");
    return h;
}

bool PerformanceReport::write(QString* error) const {
    QString why;
    // The CSV is written first; when it fails, the HTML is not tried, and a non-null error gets
    // the failing save's reason.
    if (!saveWholeFile(csvPath_, csv().toUtf8(), &why) ||
        !saveWholeFile(htmlPath_, html().toUtf8(), &why)) {
        if (error)
            *error = why;
        return false;
    }
    return true;
}

} // namespace tessaly::playback
