// Requests that wait for the user while a report prints: preview, print,
// save as PDF, and the file dialogs that name a file to write or to read.
//
// Like MESSAGE they hand the request to the presenter and block the
// calling runtime thread, idle meanwhile, until it answers.  The headless
// presenter answers at once and deterministically (it records what was
// asked); the desktop one shows Qt's print preview, print dialog or file
// dialog.  Without a presenter nothing prints and no name is chosen.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "runtime/ui/presenter.h"
#include "runtime/ui/print/page_data.h"

namespace rt::print {

enum PrintResult : int { PrintDone = 0, PrintCancelled = 1, PrintFailed = 2 };

int PrintDocument(PrintAction action, std::shared_ptr<const Document> document, std::string_view pdfPath = {});

// The chosen file's path, or "" when the user cancelled.  filter is a Qt
// style name filter, such as "PDF files (*.pdf)".
std::string AskSaveFileName(std::string_view caption, std::string_view suggested, std::string_view filter);
// The same for a file to read: the dialog offers only files that are there.
std::string AskOpenFileName(std::string_view caption, std::string_view suggested, std::string_view filter);

}  // namespace rt::print
