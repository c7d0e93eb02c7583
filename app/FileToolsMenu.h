#pragma once
// The file tools of the "&File" menu: imports of earlier layouts, creating a
// show from files, appending a show, a playlist from a folder, relocating a
// show's files and the two exports. Each handler asks for its files, runs
// the tool (show/tools) and reads the resulting show; long work shows a
// progress dialog that can be cancelled.
#include <functional>
#include <QObject>
#include <QString>

#include "show/tools/NewRecord.h"
#include "show/tools/ToolResult.h"

class QMenu;

namespace tessaly {

class MainWindow;
class PlaylistOptionsDialog;

class FileToolsMenu : public QObject {
    Q_OBJECT
public:
    explicit FileToolsMenu(MainWindow& window);

    // Adds the items to the File menu.
    void addTo(QMenu* file);

    // A movie's length in seconds (0 or less when unknown).
    std::function<double(const QString&)> movieSeconds;

    void importTessalyFile();
    void importTessalyProFile();
    void createFromFiles();
    void appendCueFile();
    void playlistFromFolder();
    void relocateFiles();
    void exportCsv();
    void exportDescriptions();

    PlaylistOptionsDialog* optionsDialog() const { return options_; }

private:
    void importOld(bool pro);
    show::tools::RecordDefaults defaults() const;
    // Shows a failure's box; true when the tool completed.
    bool report(const show::tools::ToolResult& result);
    // A progress dialog for long work; the returned function updates it and
    // tells whether to go on.
    show::tools::Progress progress(const QString& label);

    MainWindow& window_;
    PlaylistOptionsDialog* options_;
};

} // namespace tessaly
