// List format strings: the column layout of a list control, parsed once.
//
// A format is a sequence of columns, optionally gathered in groups:
//
//   format  := { column | '[' { column } ']' [ '(' width ')' ] group-tail }
//   column  := [width] [align ['(' indent ')']] { modifier }
//              [ '~' header '~' [align ['(' indent ')']] ] { modifier }
//              [ '@' picture '@' ]
//   align   := 'L' | 'R' | 'C' | 'D'         (left, right, centred, decimal)
//
// "49R(4)|FM~Old On Hand~L(2)@n-_9.2@" is a 49 dialog-unit column, right
// aligned with indent 4, with a right border, fixed and resizable, headed
// "Old On Hand" left aligned with indent 2, showing its field through the
// picture n-_9.2.  A header without its own alignment is aligned like the
// column.  A missing width is 0 (the column is hidden); a missing alignment
// is 'L'.
//
// Modifiers (letters are case-insensitive):
//   '|' right border            'M' resizable       'F' fixed
//   '_' underline               '/' starts a new line of the row
//   '?' locator column          'S(n)' scroll bar, n dialog units of text
//   'Z(n)' style of the column  '#n#' field number of the column
//   '*' colours: 4 more fields (text, background, selected text, selected
//       background, all LONG)
//   'I' or 'J' icon: 1 more field (J: transparent)
//   'T' tree: 1 more field (level); 'T(' flags ')' accepted
//   'Y' style: 1 more field     'P' tooltip: 1 more field
//
// Every column shows one field of the row queue, counted from 1 in column
// order; the extra fields of a column follow its own field in the order
// colours, icon, tree, style, tooltip.  '#n#' makes the column show field n
// and the counting continue after it.
//
// A format that does not follow the grammar parses to valid = false, with
// the columns read before the fault and an error text naming its offset.

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui/format/picture.h"

namespace rt {

struct ListColumn {
  int width = 0;            // dialog units; 0 hides the column
  char align = 'L';         // 'L', 'R', 'C' or 'D'
  int indent = 0;
  std::string header;
  char headerAlign = 'L';
  int headerIndent = 0;
  std::string pictureText;  // as written between the '@'s, e.g. "n-_9.2"
  Picture picture;          // parsed pictureText; String s255 when none given

  bool rightBorder = false; // '|'
  bool resizable = false;   // 'M'
  bool fixed = false;       // 'F'
  bool underline = false;   // '_'
  bool newLine = false;     // '/'
  bool locator = false;     // '?'
  int scrollWidth = 0;      // 'S(n)'; 0 without
  int style = 0;            // 'Z(n)'

  int fieldNumber = 0;      // 1-based field of the row queue
  int colorField = 0;       // first of 4 colour fields; 0 without '*'
  int iconField = 0;        // 'I'/'J'; 0 without
  bool transparentIcon = false;
  int treeField = 0;        // 'T'
  std::string treeFlags;    // inside 'T(...)'
  int styleField = 0;       // 'Y'
  int tipField = 0;         // 'P'

  int group = 0;            // 1-based index into ListFormat::groups; 0 none

  // Number of queue fields the column uses: its own plus the extras.
  int FieldCount() const;
};

struct ListGroup {
  std::string header;
  char headerAlign = 'L';
  int headerIndent = 0;
  int width = 0;
  bool rightBorder = false;
  int firstColumn = 0;      // 1-based
  int columnCount = 0;
};

struct ListFormat {
  std::vector<ListColumn> columns;
  std::vector<ListGroup> groups;
  bool valid = true;
  std::string error;        // empty when valid

  // Queue fields used by all columns (the highest field number used).
  int FieldCount() const;
};

ListFormat ParseListFormat(std::string_view format);

}  // namespace rt
