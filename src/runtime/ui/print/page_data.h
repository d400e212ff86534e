// A printed report as data: pages of positioned text, lines and boxes, in
// points (1/72 inch) from the top left corner of the paper.
//
// Programs above the runtime build these; the runtime's renderer paints
// them on a printer, into a preview or into a PDF, all through one painter,
// so what is previewed is what prints and what is saved.  Nothing here
// knows a font's metrics: a text is given the width of its column and the
// renderer cuts (or, for a number, shrinks) what does not fit, so a long
// text never runs into the next column whatever font the printer ends up
// using.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace rt::print {

enum class Align { Left, Right, Center };

struct Text {
  double x = 0, y = 0;   // top left of the text's box
  double width = 0;      // the box's width; the text is cut to it
  double height = 12;    // the box's height (a line)
  std::string text;      // UTF-8, one line
  Align align = Align::Left;
  double size = 9;       // points
  bool bold = false;
  // What does not fit its box: cut short (a description), or drawn
  // smaller until it fits (a number, which must never lose a digit).
  bool shrinkToFit = false;
};

struct Line {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double width = 0.5;    // points
};

struct Box {
  double x = 0, y = 0, width = 0, height = 0;
  bool filled = false;   // a light grey fill; otherwise an outline
};

struct Page {
  std::vector<Text> texts;
  std::vector<Line> lines;
  std::vector<Box> boxes;
};

// The paper a page is laid out for, in points (portrait).
struct PaperSize {
  double width = 595.0;   // A4
  double height = 842.0;
};

// The station's paper: its LC_PAPER locale's (Letter in en_US, A4 in most
// others and in the C locale), A4 where the locale says nothing.
PaperSize StationPaper();

// A whole document.  Paper sizes are in points; A4 portrait by default.
struct Document {
  std::string title;     // the print job's name
  double paperWidth = 595.0;
  double paperHeight = 842.0;
  std::vector<Page> pages;
};

// Where pages go one at a time, so a long report never has to be held
// whole.  Begin, Add for each page in order, then Finish; a false answer
// stops the job (Error says why).
class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual bool Begin(const Document& header) = 0;  // header.pages is ignored
  virtual bool Add(const Page& page) = 0;
  virtual bool Finish() = 0;
  virtual std::string Error() const = 0;
};

// A sink for a PDF file, made by the renderer the program installed (the
// Qt one on the desktop and for the command line); nullptr when none is.
using PdfSinkFactory = std::unique_ptr<PageSink> (*)(const std::string& path);
void SetPdfSinkFactory(PdfSinkFactory factory);
std::unique_ptr<PageSink> OpenPdfSink(const std::string& path);

}  // namespace rt::print
