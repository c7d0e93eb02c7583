#pragma once
// An in-memory INI file: loaded whole, changed in memory, written whole.
// Section and key names are compared without regard to case and keep their
// order (and first spelling). UTF-8. Booleans are "1"/"0"; an integer or
// Boolean whose text does not parse reads as the caller's default.
#include <QString>
#include <QStringList>
#include <vector>

namespace tessaly {

// Told of every key a program looks up in any settings file, when set (the
// user guide's test learns from it which settings the program really has).
// Set it before the reads it is to see; the UI thread only.
using IniReadWatcher = void (*)(const QString& section, const QString& key);
void setIniReadWatcher(IniReadWatcher watcher);

class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const QString& path) { load(path); }

    // A missing file loads as empty (not an error); an unreadable one returns false.
    bool load(const QString& path);
    // Writes the whole file atomically (a new file renamed over the old one).
    bool save(QString* error = nullptr) const;
    bool saveAs(const QString& path, QString* error = nullptr) const;
    const QString& path() const { return path_; }

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;

    QString readString(const QString& section, const QString& key, const QString& def) const;
    int readInteger(const QString& section, const QString& key, int def) const;
    bool readBool(const QString& section, const QString& key, bool def) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

    void eraseSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);

    QByteArray toText() const;
    void fromText(const QByteArray& text);

private:
    struct Entry {
        QString key, value;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };
    const Section* find(const QString& section) const;
    Section& findOrAdd(const QString& section);

    QString path_;
    std::vector<Section> sections_;
};

} // namespace tessaly
