// What the undo history adds to a change of the show and what an undo costs,
// on shows of 1,000, 10,000 and 100,000 cues (the largest a show may have),
// from the page cache: recording a step (the show read before and after,
// hashed, stored beside it) and putting the previous show back (read,
// checked, written whole). Prints "name: value unit" lines (medians).
#include <algorithm>
#include <cstdio>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <vector>

#include "show/CueFile.h"
#include "show/CueTypes.h"
#include "show/Show.h"

using namespace tessaly;
using namespace tessaly::show;

namespace {
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    for (int cues : {1000, 10000, 100000}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("show.cue"));
        std::vector<CueRecord> records(static_cast<std::size_t>(cues));
        for (int i = 0; i < cues; ++i) {
            records[static_cast<std::size_t>(i)].setText(Field::Description,
                                                         QStringLiteral("Q%1-cue").arg(i + 1));
            records[static_cast<std::size_t>(i)].setText(Field::CueType, CueCode::Sound);
        }
        writeAllRecords(path, records);
        Show show;
        show.setPath(path);
        show.file().open(path);
        show.history().attach(path);
        const int runs = cues >= 100000 ? 5 : 15;
        std::vector<double> plain, recorded, undo;
        for (int run = 0; run < runs; ++run) {
            records[0].setText(Field::Description, QStringLiteral("Q1-take %1").arg(run));
            QElapsedTimer t;
            t.start();
            show.file().replaceAll(records);
            plain.push_back(t.nsecsElapsed() / 1e6);
            records[0].setText(Field::Description, QStringLiteral("Q1-again %1").arg(run));
            t.restart();
            {
                ShowChange change(show, QStringLiteral("Edit of cue 1"));
                show.file().replaceAll(records);
            }
            recorded.push_back(t.nsecsElapsed() / 1e6);
        }
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer t;
            t.start();
            QString why;
            if (!show.restoreStep(ShowHistory::Direction::Undo, &why)) {
                std::printf("undo failed: %s\n", qPrintable(why));
                return 1;
            }
            undo.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("change without history, %d cues: %.1f ms\n", cues, median(plain));
        std::printf("change recorded as a step, %d cues: %.1f ms\n", cues, median(recorded));
        std::printf("undo (file written, not re-read), %d cues: %.1f ms\n", cues, median(undo));
    }
    return 0;
}
