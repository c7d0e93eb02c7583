#pragma once
// The recent-files list under "&Most Recent files": newest first, loaded
// from and saved to the settings store's "RecentFiles" section (AppSettings
// does the reading and writing), limited by MRUMax.
#include <functional>
#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;

namespace tessaly {

// Puts `path` at the top: every entry equal to it (ignoring case) goes, and
// with maxEntries > 0 entries are dropped from the end while more than
// maxEntries remain, before the insert; so the list can hold maxEntries + 1.
void addRecentFile(QStringList& list, const QString& path, int maxEntries);

// Menu caption of entry `index` (0-based): its 1-based number in hexadecimal,
// " - " and the path with every "&" doubled.
QString recentFileCaption(int index, const QString& path);

class RecentFilesMenu : public QObject {
    Q_OBJECT
public:
    // `list` and `maxEntries` are the settings' own; `open` makes a file
    // current and opens it.
    RecentFilesMenu(QMenu* menu, QStringList& list, const int& maxEntries,
                    std::function<QString()> currentFile, std::function<void(const QString&)> open,
                    QObject* parent = nullptr);

    void add(const QString& path);
    // Removes the generated items and adds one per entry.
    void rebuild();
    // A recent-file item was chosen.
    void choose(int index);
    QMenu* menu() const { return menu_; }

private:
    QMenu* menu_;
    QStringList& list_;
    const int& maxEntries_;
    std::function<QString()> currentFile_;
    std::function<void(const QString&)> open_;
    QList<QAction*> items_;
};

} // namespace tessaly
