#pragma once
// "&New Cue File" and "&Open Cue File": choosing the current cue file. The
// file dialogs go through one interface so that tests can answer them.
#include <functional>
#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace tessaly {

class MainWindow;
class RecentFilesMenu;

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Each returns the chosen path, or an empty text when cancelled.
    virtual QString existingDirectory(QWidget* parent, const QString& title,
                                      const QString& start) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& title, const QString& start,
                                 const QString& filter) = 0;
    virtual QString openFileName(QWidget* parent, const QString& title, const QString& start,
                                 const QString& filter) = 0;
    // Several files at once; empty when cancelled.
    virtual QStringList openFileNames(QWidget* parent, const QString& title, const QString& start,
                                      const QString& filter);
};

// The dialogs in use: the real ones until a test installs its own.
FileDialogs& fileDialogs();
void installFileDialogs(FileDialogs* dialogs);

class FileCommands : public QObject {
    Q_OBJECT
public:
    FileCommands(MainWindow& window, RecentFilesMenu& recent);

    // Closes the video players before another show is made current; filled
    // in by the video link.
    std::function<void()> closeVideoPlayers;

    void newCueFile();
    void openCueFile();

private:
    void leaveCurrentFile();
    bool createCueFile(const QString& path);
    QString showsFolder() const;

    MainWindow& window_;
    RecentFilesMenu& recent_;
};

} // namespace tessaly
