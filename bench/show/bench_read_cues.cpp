// Reading a 10,000-cue show into the cue table and the grid's model, from the
// page cache. Prints "name: value unit" lines.
#include <algorithm>
#include <cstdio>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <vector>

#include "app/CueListModel.h"
#include "core/RuntimeDir.h"
#include "show/CueFile.h"
#include "show/CueTypes.h"
#include "show/Show.h"

using namespace tessaly;
using namespace tessaly::show;

int main(int argc, char** argv) {
    // The offscreen platform lets the view be shown and repainted without a display, and the
    // runtime folder is ensured before QApplication starts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ensureRuntimeDir();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.cue"));
    std::vector<CueRecord> records(10000);
    for (int i = 0; i < 10000; ++i) {
        CueRecord& r = records[i];
        r.setText(Field::Description,
                  QStringLiteral("Q%1-Cue number %1 with a description").arg(i + 1));
        r.setText(Field::FileName, QStringLiteral("%1").arg(i)); // control cues: no file checks
        r.setText(Field::CueType, CueCode::Sound);
        r.setText(Field::CueAction, QStringLiteral("3"));
        r.setInteger(Field::LeftLevel, 80);
        r.setInteger(Field::CueKey, i % 15);
        r.setReal(Field::StopTime, 12.5);
    }
    writeAllRecords(path, records);

    Show show;
    show.setPath(path);
    CueListModel model(show.table());
    QTableView view;
    view.setModel(&model);
    view.resize(1000, 700);
    view.show();
    ReadHooks hooks;
    // The hooks let readCues tell the grid's model when the table begins and ends its change.
    hooks.beginTableChange = [&] { model.beginTableChange(); };
    hooks.endTableChange = [&] { model.endTableChange(); };

    std::vector<double> ms;
    for (int run = 0; run < 25; ++run) {
        QElapsedTimer t;
        t.start();
        // Each run times a full read with no settle delay plus a synchronous repaint of the
        // visible rows, so the model and the view's work are included.
        show.readCues(hooks, /*settleMs=*/0);
        view.viewport()->repaint();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    // The list is sorted once: with 25 runs the median is index 12, the minimum is the front, and
    // the maximum is the back.
    std::sort(ms.begin(), ms.end());
    std::printf("read_cues_10000_rows: %d rows\n", show.table().rowCount());
    std::printf("read_cues_10000_median: %.2f ms\n", ms[ms.size() / 2]);
    std::printf("read_cues_10000_min: %.2f ms\n", ms.front());
    std::printf("read_cues_10000_max: %.2f ms\n", ms.back());
    // The exit status is nonzero unless every one of the 10,000 rows was read.
    return show.table().rowCount() == 10000 ? 0 : 1;
}
