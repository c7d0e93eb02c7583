#pragma once
// The cue list grid: six fixed-width columns whose widths follow the list
// font, lines 1.8 font heights tall, the colour scheme's cell colours, the
// cream highlight of the selected line and the silver Shift range, and the
// mouse and wheel rules of the list. Playing cues is not its business: it
// tells the main window what the operator did through its signals.
#include <QTableView>

#include "app/ColorSchemes.h"
#include "app/ListSelection.h"

namespace tessaly {

class CueListModel;
class CueListDelegate;
struct FontSpec;

class CueListView : public QTableView {
    Q_OBJECT
public:
    explicit CueListView(ListSelection& selection, QWidget* parent = nullptr);

    // Sets the model and the delegate that paints it.
    void setCueModel(CueListModel* model);
    CueListModel* cueModel() const { return model_; }

    // The list font: the widths of columns 0, 3, 4 and 5 and the line height
    // follow it.
    void setListFont(const QFont& font);
    // 1.8 x the font's character height in pixels, rounded, at least 24.
    static int rowHeightFor(const QFont& font);
    static int pixelHeightOf(const QFont& font);

    // Run mode (Runmode): Theatre (1) and Laptop/Theater (5) hide the cue
    // number column and ignore the right button; Build/Static (3) shows the
    // alternative status pictures.
    void setRunMode(int mode);
    int runMode() const { return runMode_; }
    // The run mode setting the list follows: each rebuild of the table takes
    // its current value (the run mode menu re-reads the cue file).
    void followRunMode(const int* runMode) { runModeSource_ = runMode; }
    bool theatreMode() const { return runMode_ == 1 || runMode_ == 5; }

    // ReDraw: the Description column takes the width the others leave.
    void ReDraw();
    // SetColor for the list: every line painted under the scheme, the list's
    // own colours, and the saved highlight colour.
    void SetColor(ColorScheme scheme, int defaultBgnd);
    ColorScheme scheme() const { return scheme_; }
    // ColorLines: the highlight moves to `row` (every selection change).
    void ColorLines(int row);
    // After SetColor painted every line afresh: the highlight back on the
    // selected line (or, when a rebuild of the table left the grid without
    // one, on the line last highlighted) and the Shift range in silver.
    void rehighlight();
    // Scroll one line: when the selected row is more than 10 below the top
    // row and the lines do not all fit, the top row moves down by one.
    void Scroll();
    int topRow() const;

    // True while a mouse action is changing the selection; the main window
    // then leaves the arming to rowClicked.
    bool selectingByMouse() const { return selectingByMouse_; }

signals:
    // A left click (or a right-button edit) selected `row`: arm it (ClickCueList).
    void rowClicked(int row);
    // Right button up without Shift: open the cue edit dialog for the selection.
    void editRequested(int row);
    // Right button up with Shift: delete the selected cue(s).
    void deleteRequested(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool isRow(int row) const;
    void paintLine(int row, int color);
    template <typename Select> void selectByMouse(int row, Select select);
    void applyColumnWidths();

    ListSelection& selection_;
    CueListModel* model_ = nullptr;
    CueListDelegate* delegate_ = nullptr;
    ColorScheme scheme_ = ColorScheme::Light;
    int runMode_ = 0;
    const int* runModeSource_ = nullptr;
    int wheelRemainder_ = 0;
    bool selectingByMouse_ = false;
};

// The list font as the settings store keeps it, and back.
QFont fontOfSpec(const FontSpec& spec);
void applyFontToSpec(const QFont& font, FontSpec& spec);

} // namespace tessaly
