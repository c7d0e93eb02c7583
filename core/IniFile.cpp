/*
 * Keeps an INI file in memory as an ordered list of sections, each an ordered list of key/value
 * entries, with every name matched without regard to case. load and fromText fill sections_, the
 * read and write methods work on that list alone, and save and saveAs turn it back into text with
 * toText for saveWholeFile. Integer and Boolean reads go through readString, so the read watcher
 * hears of each of them once; the exists and listing methods never report.
 */
#include "core/IniFile.h"

#include <QFile>

#include "core/Helpers.h"
#include "core/WholeFile.h"

namespace tessaly {

namespace {
IniReadWatcher g_readWatcher = nullptr;
}

void setIniReadWatcher(IniReadWatcher watcher) {
    g_readWatcher = watcher;
}

// path_ is kept even for a missing file, so a later save creates it there; sections_ is cleared
// first, so a failed open leaves the file empty rather than holding old contents.
bool IniFile::load(const QString& path) {
    path_ = path;
    sections_.clear();
    QFile f(path);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly))
        return false;
    fromText(f.readAll());
    return true;
}

void IniFile::fromText(const QByteArray& raw) {
    sections_.clear();
    QByteArray text = raw;
    // A UTF-8 byte order mark is dropped so that it does not become part of the first line.
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    Section* current = nullptr;
    for (const QByteArray& rawLine : text.split('\n')) {
        // Splitting on '\n' and then trimming also removes a trailing '\r', so CR LF text parses
        // the same.
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // A repeated section header merges into the first section of that name, keeping its
            // spelling and place.
            current = &findOrAdd(line.mid(1, line.size() - 2).trimmed());
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // Lines with no '=', with '=' first (an empty key), or before any section header are
        // skipped.
        if (eq <= 0 || !current)
            continue;
        const QString key = line.left(eq).trimmed();
        // Only the whole line was trimmed, so blanks right after '=' stay in the value: "a = b"
        // gives key "a" and value " b".
        const QString value = line.mid(eq + 1);
        // For a key repeated within a section, the later value wins and the first spelling and
        // position stay.
        bool replaced = false;
        for (Entry& e : current->entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
                e.value = value;
                replaced = true;
                break;
            }
        if (!replaced)
            current->entries.push_back({key, value});
    }
}

QByteArray IniFile::toText() const {
    QByteArray out;
    for (const Section& s : sections_) {
        out += '[' + s.name.toUtf8() + "]\n";
        for (const Entry& e : s.entries)
            out += e.key.toUtf8() + '=' + e.value.toUtf8() + '\n';
        // A blank line follows each section; comments and skipped lines of the loaded text are not
        // written back.
        out += '\n';
    }
    return out;
}

bool IniFile::save(QString* error) const {
    return saveAs(path_, error);
}

bool IniFile::saveAs(const QString& path, QString* error) const {
    return saveWholeFile(path, toText(), error);
}

const IniFile::Section* IniFile::find(const QString& section) const {
    for (const Section& s : sections_)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

IniFile::Section& IniFile::findOrAdd(const QString& section) {
    for (Section& s : sections_)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            return s;
    sections_.push_back({section, {}});
    return sections_.back();
}

bool IniFile::sectionExists(const QString& section) const {
    return find(section) != nullptr;
}

bool IniFile::valueExists(const QString& section, const QString& key) const {
    if (const Section* s = find(section))
        for (const Entry& e : s->entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

QStringList IniFile::sections() const {
    QStringList out;
    for (const Section& s : sections_)
        out << s.name;
    return out;
}

QStringList IniFile::keys(const QString& section) const {
    QStringList out;
    if (const Section* s = find(section))
        for (const Entry& e : s->entries)
            out << e.key;
    return out;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    if (g_readWatcher)
        g_readWatcher(section, key);
    if (const Section* s = find(section))
        for (const Entry& e : s->entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return e.value;
    return def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    int v = 0;
    return TryIntOf(readString(section, key, QString()), v) ? v : def;
}

// Any nonzero integer reads as true; text that does not parse takes def, so "yes" with def false
// reads as false.
bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

// Creates the section when it is missing; an existing key keeps its spelling and place and only
// takes the new value.
void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    Section& s = findOrAdd(section);
    for (Entry& e : s.entries)
        if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
            e.value = value;
            return;
        }
    s.entries.push_back({key, value});
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::eraseSection(const QString& section) {
    std::erase_if(sections_, [&](const Section& s) {
        return s.name.compare(section, Qt::CaseInsensitive) == 0;
    });
}

// A missing section or key changes nothing, and a section emptied here stays in the list.
void IniFile::deleteKey(const QString& section, const QString& key) {
    for (Section& s : sections_)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            std::erase_if(s.entries, [&](const Entry& e) {
                return e.key.compare(key, Qt::CaseInsensitive) == 0;
            });
}

} // namespace tessaly
