#pragma once
// Every message box of the program goes through this one interface: a title,
// a text, a kind and fixed buttons in, the pressed button out. The window
// shows a real modal box, --batch prints to standard error and takes the
// default button, and tests install a scripted responder.
#include <QString>

namespace tessaly {

enum class MsgKind { Error, Warning, Information, Question };

enum MsgButton : unsigned {
    NoButton = 0,
    BtnOk = 1,
    BtnCancel = 2,
    BtnYes = 4,
    BtnNo = 8,
};

struct Message {
    QString title;
    QString text;
    MsgKind kind = MsgKind::Information;
    unsigned buttons = BtnOk;
    MsgButton defaultButton = BtnOk;
};

class Prompter {
public:
    virtual ~Prompter() = default;
    virtual MsgButton ask(const Message& message) = 0;
};

// The prompter in use; prompts go to the batch prompter until one is installed.
Prompter& prompter();
void installPrompter(Prompter* p);

// Shorthands. The default button is the first of Yes / Ok unless given.
MsgButton ask(const QString& title, const QString& text, MsgKind kind, unsigned buttons,
              MsgButton defaultButton = NoButton);
void tell(const QString& title, const QString& text, MsgKind kind = MsgKind::Information);

// Prints "<Kind>: <title>: <text>" to standard error and answers the default.
class BatchPrompter final : public Prompter {
public:
    MsgButton ask(const Message& message) override;
};

QString kindName(MsgKind kind);

} // namespace tessaly
