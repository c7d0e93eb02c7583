/*
 * Prints the main window's menus to standard output for a person to read, and checks nothing. It
 * prints each menu bar title, then that menu's actions indented two spaces per level with their
 * shortcut and a checkable note, and then every menu object whose parent is not a menu.
 */
#include <gtest/gtest.h>
#include <QMenu>
#include <QMenuBar>
#include <cstdio>
#include "support/ShowWindow.h"
using namespace tessaly; using namespace tessaly::test;
static void dump(QMenu* m, int depth) {
    for (QAction* a : m->actions()) {
        if (a->isSeparator()) { std::printf("%*s----\n", depth*2, ""); continue; }
        std::printf("%*s%s   [%s]%s\n", depth*2, "", qPrintable(a->text()), qPrintable(a->shortcut().toString()), a->isCheckable()?" (check)":"");
        if (a->menu()) dump(a->menu(), depth+1);
    }
}
TEST(Dump, Menus) {
    ShowFolder f(3);
    ShowWindow w(f);
    for (QAction* a : w.w->menuBar()->actions()) {
        std::printf("%s\n", qPrintable(a->text()));
        if (a->menu()) dump(a->menu(), 1);
    }
    // A parentless menu passes the first test, so the cast only runs on menus that have a parent.
    for (QMenu* m : w.w->findChildren<QMenu*>()) if (!m->parent() || !qobject_cast<QMenu*>(m->parent())) std::printf("menu obj: %s title=%s\n", qPrintable(m->objectName()), qPrintable(m->title()));
}
