// The desktop's answers to print requests: Qt's print preview and print
// dialog, PDF written at once, and the file dialog for a name to save as.
// On the GUI thread; each shows its dialog and returns, and answers the
// reply when the user is done.
#pragma once

#include <memory>

#include "runtime/ui/presenter.h"

class QWidget;

namespace rt {

void ShowPrintDialog(const PrintRequest& request, std::shared_ptr<ModalReply> reply, QWidget* over);
void ShowSaveFileDialog(const FileDialogRequest& request, std::shared_ptr<ModalReply> reply, QWidget* over);

}  // namespace rt
