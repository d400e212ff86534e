// Paints the runtime's page data (print/page_data.h) with a QPainter: the
// one painter behind print preview, the printer and PDF, so all three
// show the same pages.
#pragma once

#include <memory>
#include <string>

#include "runtime/ui/print/page_data.h"

#include <QFont>
#include <QString>

#include <utility>

class QPainter;
class QPaintDevice;
class QPagedPaintDevice;

namespace rt {

// Paints one page on painter's device, whose (0, 0) is the paper's top
// left corner; positions in points are scaled to the device's resolution.
// A text is cut (with an ellipsis) to the width of its box, or drawn
// smaller until it fits when it asks to be.
void PaintPage(QPainter& painter, const print::Page& page);

// The font and the text PaintPage draws for t on device.
std::pair<QFont, QString> FittedText(const print::Text& t, QPaintDevice* device);

// Paints every page of document, a new page on device between them.
void PaintDocument(QPainter& painter, QPagedPaintDevice& device, const print::Document& document);

// A PDF sink (QPdfWriter) for OpenPdfSink.  Its work runs on the thread of
// the QGuiApplication: a call from another thread waits there for it, so a
// runtime thread never touches a Qt object itself.  Needs a running Qt event
// loop on that thread when called from elsewhere.
std::unique_ptr<print::PageSink> NewPdfSink(const std::string& path);

// Makes NewPdfSink the process's PDF sink factory.
void InstallPdfSink();

}  // namespace rt
