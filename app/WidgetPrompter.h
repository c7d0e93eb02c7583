#pragma once
#include "core/Prompter.h"

class QWidget;

namespace tessaly {

// Shows each message as a real modal box over the main window.
class WidgetPrompter final : public Prompter {
public:
    explicit WidgetPrompter(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    MsgButton ask(const Message& message) override;

private:
    QWidget* parent_;
};

} // namespace tessaly
