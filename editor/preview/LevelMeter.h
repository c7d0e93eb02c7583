#pragma once
// A vertical bar meter 0..100 on black: lime below 35, red from 35 up, drawn
// in bars of 5.
#include <QWidget>

namespace tessaly::editor::preview {

class LevelMeter : public QWidget {
    Q_OBJECT
public:
    explicit LevelMeter(QWidget* parent = nullptr);
    int value() const { return value_; }
    void setValue(int value);
    QSize sizeHint() const override { return {10, 100}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int value_ = 0;
};

} // namespace tessaly::editor::preview
