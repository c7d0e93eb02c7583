// The user guide (docs/guide.md) against the program it describes: every
// menu item it names (written **Menu > Item**), every key (<kbd>Key</kbd>)
// and every setting (`Key=value`) must exist in the running program: its
// menus as built, its key map, and the keys its settings files are read for.
// Pictures and links within the guide must lead somewhere, as Help > Manual
// shows them.
#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QShortcut>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include "app/AppSettings.h"
#include "app/KeyMap.h"
#include "app/ManualWindow.h"
#include "core/IniFile.h"
#include "support/ShowWindow.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

QString guideText() {
    QFile f(QStringLiteral(TESSALY_GUIDE));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << TESSALY_GUIDE;
    return QString::fromUtf8(f.readAll());
}

// Every capture of `pattern` in the guide, once each.
QStringList named(const QString& text, const QString& pattern) {
    QStringList out;
    for (auto it = QRegularExpression(pattern).globalMatch(text); it.hasNext();) {
        const QString s = it.next().captured(1).simplified();
        if (!out.contains(s))
            out << s;
    }
    return out;
}

QString caption(const QAction* a) {
    return a->text().remove(QLatin1Char('&')).simplified();
}

// "File > Open Cue File": the menu path exists in the menu bar as built.
bool hasMenuPath(const QList<QAction*>& top, const QStringList& path) {
    QList<QAction*> level = top;
    for (const QString& step : path) {
        const QAction* found = nullptr;
        for (const QAction* a : level)
            if (!a->isSeparator() && caption(a) == step)
                found = a;
        if (!found)
            return false;
        level = found->menu() ? found->menu()->actions() : QList<QAction*>{};
    }
    return true;
}

// What the program is told of its settings files' keys.
QSet<QString>& keysRead() {
    static QSet<QString> keys;
    return keys;
}
void noteRead(const QString&, const QString& key) {
    keysRead().insert(key.toLower());
}

// A key as the guide writes it: "Ctrl+N", "F1", "Esc", "Keypad +".
QKeyCombination parseKey(const QString& text) {
    static const QString keypad = QStringLiteral("Keypad ");
    if (text.startsWith(keypad)) {
        const QKeySequence k = QKeySequence::fromString(text.mid(keypad.size()));
        return k.isEmpty()
                   ? QKeyCombination()
                   : QKeyCombination(k[0].keyboardModifiers() | Qt::KeypadModifier, k[0].key());
    }
    if (text == QLatin1String("Page Down"))
        return QKeyCombination(Qt::Key_PageDown);
    const QKeySequence k = QKeySequence::fromString(text);
    return k.count() == 1 ? k[0] : QKeyCombination();
}

// The key does something in the main window in some run mode and Play-key
// choice.
bool inKeyMap(QKeyCombination key) {
    for (int mode = 0; mode <= 5; ++mode)
        for (int playKey : {13, 32})
            for (bool pageDown : {false, true}) {
                const KeyMapping m =
                    mapKey(key.key(), key.keyboardModifiers(), KeyOptions{mode, playKey, pageDown});
                if (m.action != KeyAction::None && m.action != KeyAction::Swallow)
                    return true;
            }
    return false;
}

// Menu shortcuts, the menus' own Alt+letter, and the shortcuts of the
// window's and the manual's controls.
QSet<QKeyCombination> shortcuts(QWidget* window, QWidget* manual) {
    QSet<QKeyCombination> keys;
    for (QWidget* w : {window, manual}) {
        for (const QAction* a : w->findChildren<QAction*>())
            for (const QKeySequence& s : a->shortcuts())
                if (s.count() == 1)
                    keys.insert(s[0]);
        for (const QShortcut* s : w->findChildren<QShortcut*>())
            for (const QKeySequence& k : s->keys())
                if (k.count() == 1)
                    keys.insert(k[0]);
    }
    if (auto* main = qobject_cast<QMainWindow*>(window))
        for (const QAction* a : main->menuBar()->actions()) {
            const QKeySequence m = QKeySequence::mnemonic(a->text());
            if (m.count() == 1)
                keys.insert(m[0]);
        }
    return keys;
}

class UserGuide : public ::testing::Test {
protected:
    void SetUp() override {
        keysRead().clear();
        setIniReadWatcher(&noteRead);
        // The program's settings as start-up reads them, then the window,
        // whose subsystems read their own keys at their start.
        AppSettings settings;
        settings.load(IniFile(folder.path(QStringLiteral("t.ini"))));
        window = std::make_unique<ShowWindow>(folder);
        setIniReadWatcher(nullptr);
        // The manual window as Help > Manual opens it (the program finds the
        // installed guide from its own folder; this test's folder is not the
        // program's, so it is given the guide itself).
        ASSERT_TRUE(manual.load(QStringLiteral(TESSALY_GUIDE)));
        manual.show();
    }
    void TearDown() override { setIniReadWatcher(nullptr); }

    ShowFolder folder{2};
    std::unique_ptr<ShowWindow> window;
    ManualWindow manual;
    const QString guide = guideText();
};

TEST_F(UserGuide, NamesOnlyMenuItemsKeysAndSettingsTheProgramHas) {
    ASSERT_FALSE(guide.isEmpty());
    QStringList missing;

    const QStringList menus = named(guide, QStringLiteral("\\*\\*([^*]+ > [^*]+)\\*\\*"));
    EXPECT_GT(menus.size(), 20) << "the guide names few menu items: is the **A > B** form kept?";
    for (const QString& m : menus)
        if (!hasMenuPath(window->w->menuBar()->actions(), m.split(QStringLiteral(" > "))))
            missing << QStringLiteral("menu item **%1**").arg(m);

    const QStringList keys = named(guide, QStringLiteral("<kbd>([^<]+)</kbd>"));
    EXPECT_GT(keys.size(), 20) << "the guide names few keys: is the <kbd>Key</kbd> form kept?";
    const QSet<QKeyCombination> programKeys = shortcuts(window->w.get(), &manual);
    for (const QString& k : keys) {
        const QKeyCombination key = parseKey(k);
        if (key.key() == Qt::Key_unknown || key.toCombined() == 0 ||
            (!inKeyMap(key) && !programKeys.contains(key)))
            missing << QStringLiteral("key <kbd>%1</kbd>").arg(k);
    }

    const QStringList settings = named(guide, QStringLiteral("`([A-Za-z][A-Za-z0-9 ]*)=[^`\\n]*`"));
    EXPECT_GT(settings.size(), 10) << "the guide names few settings: is the `Key=value` form kept?";
    for (const QString& s : settings)
        if (!keysRead().contains(s.toLower()))
            missing << QStringLiteral("setting `%1`").arg(s);

    EXPECT_TRUE(missing.isEmpty()) << "named in the guide, not in the program:\n"
                                   << missing.join(QLatin1Char('\n')).toStdString();
}

// Help > Manual shows the guide with every picture, and every link within
// it leads to a heading of the guide.
TEST_F(UserGuide, ManualShowsEveryPictureAndEveryLinkLeadsToAHeading) {
    const QTextDocument* doc = manual.browser()->document();
    QSet<QString> anchors;
    QStringList links, pictures;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            for (const QString& name : f.anchorNames())
                anchors.insert(name);
            if (f.isAnchor() && !f.anchorHref().isEmpty())
                links << f.anchorHref();
            if (f.isImageFormat())
                pictures << f.toImageFormat().name();
        }
    EXPECT_FALSE(pictures.isEmpty());
    for (const QString& p : pictures)
        EXPECT_FALSE(doc->resource(QTextDocument::ImageResource, QUrl(p)).value<QImage>().isNull())
            << "picture not shown: " << p.toStdString();
    EXPECT_GT(links.size(), 5);
    for (const QString& l : links) {
        if (l.startsWith(QLatin1String("http")))
            continue;
        EXPECT_TRUE(l.startsWith(QLatin1Char('#')) && anchors.contains(l.mid(1)))
            << "link to nowhere: " << l.toStdString();
    }
    // Every picture in docs/images is one the guide shows.
    const QDir images(QFileInfo(QStringLiteral(TESSALY_GUIDE)).dir().filePath("images"));
    for (const QString& png : images.entryList({QStringLiteral("*.png")}, QDir::Files))
        EXPECT_TRUE(guide.contains(QStringLiteral("images/") + png))
            << "picture the guide does not show: " << png.toStdString();
}

} // namespace
