/*
 * Writes a show's cue table out as text in two forms: a CSV of every cue with codes turned into
 * names, and a list of descriptions with their file names. The text is built first, then converted
 * to ANSI and written whole by save().
 */
#include "show/tools/Exports.h"

#include <cstdlib>

#include "core/Ansi.h"
#include "core/Helpers.h"
#include "core/WholeFile.h"
#include "show/CueTypes.h"

namespace tessaly::show::tools {
namespace {

const QString kExportTitle = QStringLiteral("Export problem");
const QString kEol = QStringLiteral("\r\n");

// The name of a code in a list of names by code ("0", "1", ...); empty for others.
QString named(const QString& code,
              std::initializer_list<std::pair<const char*, const char*>> list) {
    // Returns the name with a leading comma for appending; a code not in the list gives an empty
    // string.
    for (const auto& [c, name] : list)
        if (code == QLatin1String(c))
            return QLatin1Char(',') + QLatin1String(name);
    return {};
}

QString yesNo(bool yes) {
    return yes ? QStringLiteral(",Yes") : QStringLiteral(",No");
}

ToolResult save(const QString& path, const QString& text) {
    QString why;
    if (!saveWholeFile(path, toAnsi(text), &why))
        return ToolResult::failed(kExportTitle,
                                  QStringLiteral("Cannot write %1: %2").arg(path, why));
    return {};
}

} // namespace

// Inner quotes are doubled: He said "hi" becomes "He said ""hi""".
QString csvField(const QString& text) {
    // The description and the file name are always quoted; other fields only
    // when they must be.
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csvText(const CueTable& t) {
    QString out = QStringLiteral("Cue Name, Cue Sound File, SVR, SVL, EVR, EVL, Cross, Loop, EQ1, "
                                 "EQ2, EQ3, EQ4, EQ5, RB1, RB2, Fade, A-Fade, Type, Advance, "
                                 "A-Play, Spkrs, F key, Output, DMX") +
                  kEol;
    auto plain = [](const QString& s) {
        // Values with a comma, quote, CR or LF are quoted so they stay in one CSV cell.
        const bool needsQuotes = s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) ||
                                 s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
        return needsQuotes ? csvField(s) : s;
    };
    for (int r = 0; r < t.rowCount(); ++r) {
        auto c = [&](int col) { return t.cell(col, r); };
        QString line = csvField(t.description(r)) + QLatin1Char(',') + csvField(c(Col::FileName));
        // This relies on the Col values from LeftLevel to MixTime being consecutive and in the
        // header's column order.
        for (int col = Col::LeftLevel; col <= Col::MixTime; ++col)
            line += QLatin1Char(',') + plain(c(col));
        line += yesNo(c(Col::LoopMode) != QLatin1String("0"));
        for (int col = Col::Eq80; col <= Col::ReverbTime; ++col)
            line += QLatin1Char(',') + plain(c(col));
        // The sign carries the A-Fade flag: -30 is written as "30,Yes" and 30 as "30,No".
        const int fade = IntOf(c(Col::FadeTime));
        line += QLatin1Char(',') + QString::number(std::abs(static_cast<long long>(fade)));
        line += yesNo(fade < 0);
        line += named(c(Col::CueType), {{"0", "Norm"},
                                        {"1", "Bkgd"},
                                        {"2", "Inde"},
                                        {"3", "DVD"},
                                        {"4", "Video"},
                                        {"5", "Scnd V"},
                                        {"8", "Net Video"}});
        line += named(c(Col::Advance), {{"0", "None"},
                                        {"1", "End"},
                                        {"2", "Start"},
                                        {"3", "Fade"},
                                        {"4", "Pause"},
                                        {"5", "Load"}});
        line += yesNo(c(Col::AutoPlay) != QLatin1String("0"));
        line +=
            named(c(Col::Speakers), {{"0", "All"}, {"1", "Front"}, {"2", "Rear"}, {"3", "Center"}});
        line += QLatin1Char(',') + hotKeyText(IntOf(c(Col::CueKey)));
        line += QLatin1Char(',') + plain(c(Col::Device));
        // DMX cues get one extra column holding their file name field.
        if (c(Col::CueType) == CueCode::Dmx)
            line += QLatin1Char(',') + plain(c(Col::FileName));
        out += line + kEol;
    }
    return out;
}

ToolResult exportCsv(const CueTable& table, const QString& path) {
    return save(path, csvText(table));
}

QString descriptionsText(const CueTable& t) {
    QString out = QStringLiteral("Next Track") + kEol;
    for (int r = 0; r < t.rowCount(); ++r) {
        const QString file = t.cell(Col::FileName, r);
        out += t.description(r);
        // Numeric file names, such as the cue number stored by a fade cue, are left out of the
        // list.
        if (!IsNumeric(file))
            out += QStringLiteral("  --  ") + file;
        out += kEol;
    }
    return out;
}

QString descriptionsPath(const QString& cueFile) {
    // The suffix is appended to the whole name and the cue file's own extension is kept.
    return cueFile + QStringLiteral(".txt");
}

ToolResult exportDescriptions(const CueTable& table, const QString& path) {
    ToolResult r = save(path, descriptionsText(table));
    // The confirmation message is set only when the write succeeded; a failure keeps the error
    // message from save().
    if (r.done())
        r.message = QStringLiteral("Cue descriptions saved to:\n\r") + path;
    return r;
}

} // namespace tessaly::show::tools
