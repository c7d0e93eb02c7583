#pragma once
// Answers the program's file dialogs from fields the test sets, and records
// the title of every dialog that was asked.
#include <QString>
#include <QStringList>

#include "app/FileCommands.h"

namespace tessaly::test {

class ScriptedFileDialogs final : public FileDialogs {
public:
    ScriptedFileDialogs() { installFileDialogs(this); }
    ~ScriptedFileDialogs() override { installFileDialogs(nullptr); }
    QString directory, save, open;
    QStringList openMany;
    QStringList titles;
    QString existingDirectory(QWidget*, const QString& title, const QString&) override {
        titles << title;
        return directory;
    }
    QString saveFileName(QWidget*, const QString& title, const QString&, const QString&) override {
        titles << title;
        return save;
    }
    QString openFileName(QWidget*, const QString& title, const QString&, const QString&) override {
        titles << title;
        return open;
    }
    QStringList openFileNames(QWidget*, const QString& title, const QString&,
                              const QString&) override {
        titles << title;
        return openMany;
    }
};

} // namespace tessaly::test
