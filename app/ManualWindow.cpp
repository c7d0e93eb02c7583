/*
 * A Markdown manual viewer: GuideBrowser is a QTextBrowser that reworks each page it loads. It
 * gives every heading an anchor name, colours the links and shrinks pictures to the viewport
 * width, and it refits the pictures whenever the width changes. ManualWindow wraps the browser
 * with Contents and Back buttons and a find field that Ctrl+F focuses. load() opens a Markdown
 * file, guidePath() finds the bundled guide, and findNext() wraps its search back to the start.
 */
#include "app/ManualWindow.h"

#include <algorithm>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSet>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QVBoxLayout>
#include <utility>
#include <vector>

#include "core/ProgramFiles.h"

namespace tessaly {

GuideBrowser::GuideBrowser(QWidget* parent) : QTextBrowser(parent) {
    setOpenExternalLinks(true);
}

// Lowercases the heading, keeps letters, digits, hyphens and underscores, turns spaces into
// hyphens and drops everything else; "Cue List (2)" becomes "cue-list-2".
QString GuideBrowser::headingAnchor(const QString& heading) {
    QString anchor;
    for (const QChar c : heading.toLower()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            anchor += c;
        else if (c == QLatin1Char(' '))
            anchor += QLatin1Char('-');
    }
    return anchor;
}

void GuideBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type) {
    // The base load replaces the document, so the three passes below must run after it; scrolling
    // comes last because heading anchors only exist once nameHeadings has run.
    QTextBrowser::doSetSource(name, type);
    nameHeadings();
    colourLinks();
    fitPictures();
    // The page's own targets exist only now.
    if (!name.fragment().isEmpty())
        scrollToAnchor(name.fragment());
}

void GuideBrowser::resizeEvent(QResizeEvent* event) {
    QTextBrowser::resizeEvent(event);
    // Only a width change alters the room pictures may take, so a height-only resize skips the
    // refit.
    if (event->size().width() != event->oldSize().width())
        fitPictures();
}

void GuideBrowser::nameHeadings() {
    QSet<QString> taken;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        // Headings with no text would give an empty anchor, so they get none.
        if (block.blockFormat().headingLevel() == 0 || block.text().isEmpty())
            continue;
        const QString base = headingAnchor(block.text());
        QString anchor = base;
        // Repeated headings get numbered suffixes: a second "Setup" becomes "setup-1", a third
        // "setup-2".
        for (int n = 1; taken.contains(anchor); ++n)
            anchor = base + QLatin1Char('-') + QString::number(n);
        taken.insert(anchor);
        QTextCursor cursor(block);
        cursor.setPosition(block.position());
        // A block's length counts its trailing separator, so the selection stops one short to
        // cover only the heading text.
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        QTextCharFormat target;
        target.setAnchor(true);
        target.setAnchorNames({anchor});
        cursor.mergeCharFormat(target);
    }
}

void GuideBrowser::colourLinks() {
    // Links in a blue that reads on the page, light or dark (the window
    // styles give no link colour of their own).
    const bool darkPage = palette().color(QPalette::Base).lightness() < 128;
    QTextCharFormat link;
    link.setForeground(darkPage ? QColor(0x8a, 0xb4, 0xf8) : QColor(0x06, 0x45, 0xad));
    // The link spans are gathered first and recoloured afterwards, so the walk over fragments
    // never runs over a document that is being reformatted.
    std::vector<std::pair<int, int>> spans;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.isValid() && f.charFormat().isAnchor() && !f.charFormat().anchorHref().isEmpty())
                spans.emplace_back(f.position(), f.length());
        }
    for (const auto& [position, length] : spans) {
        QTextCursor cursor(document());
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(link);
    }
}

void GuideBrowser::fitPictures() {
    // Room is the viewport width minus the document margin on both sides and 8 more pixels, never
    // under 64: a 900-pixel viewport with a margin of 4 leaves 884.
    const int room =
        std::max(64, viewport()->width() - 2 * static_cast<int>(document()->documentMargin()) - 8);
    struct Picture {
        int position, length;
        QTextImageFormat format;
    };
    std::vector<Picture> pictures;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.isValid() && f.charFormat().isImageFormat())
                pictures.push_back({f.position(), f.length(), f.charFormat().toImageFormat()});
        }
    for (Picture& p : pictures) {
        const QImage image = document()
                                 ->resource(QTextDocument::ImageResource, QUrl(p.format.name()))
                                 .value<QImage>();
        // An image the document cannot supply is left at whatever size the page gave it.
        if (image.isNull())
            continue;
        // The scale is capped at 1, so pictures only shrink: with 884 pixels of room, a 1768-wide
        // image is drawn at half size and a 400-wide one stays as it is.
        const double scale = std::min(1.0, double(room) / image.width());
        p.format.setWidth(image.width() * scale);
        p.format.setHeight(image.height() * scale);
        QTextCursor cursor(document());
        cursor.setPosition(p.position);
        cursor.setPosition(p.position + p.length, QTextCursor::KeepAnchor);
        // The whole image format is written back, name included, so the fragment still points at
        // the same picture resource.
        cursor.setCharFormat(p.format);
    }
}

ManualWindow::ManualWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Tessaly Manual"));
    // Reading the manual never keeps the program alive once the main window closes.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* contents = new QPushButton(QStringLiteral("Contents"), this);
    auto* back = new QPushButton(QStringLiteral("Back"), this);
    find_ = new QLineEdit(this);
    find_->setPlaceholderText(QStringLiteral("Find in the manual (Ctrl+F)"));
    find_->setClearButtonEnabled(true);
    bar->addWidget(contents);
    bar->addWidget(back);
    bar->addWidget(find_, 1);
    layout->addLayout(bar);
    browser_ = new GuideBrowser(this);
    layout->addWidget(browser_, 1);

    connect(contents, &QPushButton::clicked, browser_, &QTextBrowser::home);
    connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
    // Back starts disabled; the backwardAvailable connection then enables it once there is an
    // earlier page.
    back->setEnabled(false);
    connect(find_, &QLineEdit::returnPressed, this, [this] { findNext(find_->text()); });
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, [this] {
        find_->setFocus();
        find_->selectAll();
    });

    // A reading size that fits the screen the window opens on.
    QSize size(900, 760);
    // The size is held within 90% of the primary screen's available area; without a primary screen
    // it stays 900 by 760.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    resize(size);
}

QString ManualWindow::guidePath() {
    const QString path = QDir(dataFolder()).filePath(QStringLiteral("guide/guide.md"));
    // An empty string means no guide was found in the data folder.
    return QFileInfo(path).isFile() ? path : QString();
}

bool ManualWindow::load(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !info.isReadable())
        return false;
    browser_->setSource(QUrl::fromLocalFile(info.absoluteFilePath()),
                        QTextDocument::MarkdownResource);
    // The load counts as a success only if the document has content afterwards.
    return !browser_->document()->isEmpty();
}

bool ManualWindow::findNext(const QString& text) {
    if (text.isEmpty())
        return false;
    if (browser_->find(text))
        return true;
    // Searching runs onward from the cursor; on a miss it restarts once from the top, so false
    // means the text is not on the page at all.
    browser_->moveCursor(QTextCursor::Start);
    return browser_->find(text);
}

} // namespace tessaly
