#pragma once
// Help > Manual: the user guide (Markdown with its pictures, installed with
// the program) shown in a window of the program's own, through Qt's Markdown
// support, so that it reads the same on a booth machine that has no browser
// or file viewer. The window does not keep the program running on its own
// and does not stay above the main window: an operator can read beside the
// running show.
#include <QString>
#include <QTextBrowser>
#include <QWidget>

class QLineEdit;
class QResizeEvent;

namespace tessaly {

// A browser of Markdown pages: headings become link targets named as on the
// usual Markdown hosts ("Running a show" -> "#running-a-show"), pictures
// shrink to the page's width, and links to the web open outside.
class GuideBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit GuideBrowser(QWidget* parent = nullptr);
    // The link-target name of a heading's text.
    static QString headingAnchor(const QString& heading);

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void nameHeadings();
    void colourLinks();
    void fitPictures();
};

class ManualWindow : public QWidget {
    Q_OBJECT
public:
    explicit ManualWindow(QWidget* parent = nullptr);

    // The installed (or built) guide; empty when it is not there.
    static QString guidePath();
    // Shows the guide's page; false when it cannot be read.
    bool load(const QString& path);
    GuideBrowser* browser() const { return browser_; }
    // Finds the next place with the text (from the top again after the last).
    bool findNext(const QString& text);

private:
    GuideBrowser* browser_ = nullptr;
    QLineEdit* find_ = nullptr;
};

} // namespace tessaly
