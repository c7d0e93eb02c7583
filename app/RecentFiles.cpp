/*
 * Keeps the recent-files list and its menu in step. addRecentFile edits the list and rebuild makes
 * one action per entry. choose opens an entry, or, when its file is gone, drops it and falls back
 * to the current cue file. The list and the limit are references into the settings, so every
 * change lands there directly.
 */
#include "app/RecentFiles.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include "core/Prompter.h"

namespace tessaly {

void addRecentFile(QStringList& list, const QString& path, int maxEntries) {
    // The comparison ignores case, so "C:\A.cue" and "c:\a.cue" count as one entry.
    list.removeIf([&path](const QString& p) { return p.compare(path, Qt::CaseInsensitive) == 0; });
    if (maxEntries > 0)
        while (list.size() > maxEntries)
            list.removeLast();
    list.prepend(path);
}

QString recentFileCaption(int index, const QString& path) {
    QString p = path;
    p.replace(QLatin1Char('&'), QLatin1String("&&"));
    // Index 9 gives "A - path". The doubled "&" keeps Qt from taking it as a mnemonic marker.
    return QString::number(index + 1, 16).toUpper() + QStringLiteral(" - ") + p;
}

RecentFilesMenu::RecentFilesMenu(QMenu* menu, QStringList& list, const int& maxEntries,
                                 std::function<QString()> currentFile,
                                 std::function<void(const QString&)> open, QObject* parent)
    : QObject(parent), menu_(menu), list_(list), maxEntries_(maxEntries),
      currentFile_(std::move(currentFile)), open_(std::move(open)) {
    rebuild();
}

void RecentFilesMenu::add(const QString& path) {
    if (path.isEmpty())
        return;
    addRecentFile(list_, path, maxEntries_);
    rebuild();
}

void RecentFilesMenu::rebuild() {
    for (QAction* a : items_) {
        menu_->removeAction(a);
        // deleteLater is used because choose() runs from one of these actions' triggered signal
        // and calls rebuild.
        a->deleteLater();
    }
    items_.clear();
    for (int i = 0; i < list_.size(); ++i) {
        QAction* a = menu_->addAction(recentFileCaption(i, list_[i]));
        // The index is captured by value, so the actions must be rebuilt after every change to the
        // list, as add and choose do.
        connect(a, &QAction::triggered, this, [this, i] { choose(i); });
        items_ << a;
    }
    menu_->setEnabled(!list_.isEmpty());
}

void RecentFilesMenu::choose(int index) {
    if (index < 0 || index >= list_.size())
        return;
    QString path = list_[index];
    if (!QFileInfo(path).isFile()) {
        tell(QStringLiteral("Could not Open"),
             QStringLiteral("Unable to find the file\r\n") + path + QLatin1Char('.'),
             MsgKind::Error);
        list_.removeAt(index);
        // The current cue file is opened again instead.
        path = currentFile_ ? currentFile_() : QString();
    }
    if (path.isEmpty()) {
        rebuild();
        return;
    }
    addRecentFile(list_, path, maxEntries_);
    rebuild();
    if (open_)
        open_(path);
}

} // namespace tessaly
