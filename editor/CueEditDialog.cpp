#include "editor/CueEditDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tessaly::editor {

CueEditDialog::CueEditDialog(EditorHost& host, QWidget* parent) : QDialog(parent), host_(host) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

CueEditDialog::~CueEditDialog() = default;

bool CueEditDialog::openCue(const EditRequest& request) {
    request_ = request;
    setWindowTitle(request.caption);
    if (request.mode == EditMode::Insert) {
        setModal(false);
        show();
        return false;
    }
    return exec() == QDialog::Accepted;
}

} // namespace tessaly::editor
