// The text picture of a window that tests and scripted runs print.
#include <sstream>

#include "runtime/ui/headless/headless_presenter.h"

namespace rt {

namespace {

std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Icon references are bytes, not text.
std::string Printable(const std::string& s) {
  std::string out;
  // The bytes are read as unsigned so that those above 0x7F compare correctly and ch >> 4 stays
  // within the 16 hex digits. A byte 0x9F comes out as \x9F.
  for (unsigned char ch : s) {
    if (ch >= 0x20 && ch < 0x7F) {
      out += static_cast<char>(ch);
    } else {
      static const char* hex = "0123456789ABCDEF";
      out += "\\x";
      out += hex[ch >> 4];
      out += hex[ch & 15];
    }
  }
  return out;
}

// Submenus follow their parent directly, two blanks further in per level; Dump starts at depth 1.
void DumpMenu(std::ostringstream& o, const std::vector<MenuState>& items, int depth) {
  for (const MenuState& m : items) {
    o << std::string(2 * depth, ' ') << (m.separator ? "-" : m.text);
    if (m.number != 0) o << " [" << m.number << "]";
    if (m.disabled) o << " disabled";
    o << "\n";
    DumpMenu(o, m.items, depth + 1);
  }
}

}  // namespace

std::string HeadlessPresenter::Dump(int window) const {
  // Window locks only while it copies the shared pointer. The state then stays alive for the whole
  // dump even if the window changes or closes meanwhile.
  std::shared_ptr<const WindowState> w = Window(window);
  if (!w) return "(no window " + std::to_string(window) + ")\n";
  std::ostringstream o;
  o << "window " << w->id << " '" << w->caption << "' thread " << w->thread << " at " << w->at.x
    << "," << w->at.y << " size " << w->at.width << "x" << w->at.height;
  if (w->maximized) o << " maximized";
  if (w->iconized) o << " iconized";
  o << "\n";
  if (!w->menu.empty()) DumpMenu(o, w->menu, 1);
  for (const ControlState& c : w->controls) {
    o << "  [" << c.number << "] " << ControlTypeName(c.type);
    if (!c.use.empty()) o << " " << c.use;
    o << " '" << Printable(c.text) << "'";
    if (!c.visible) o << " hidden";
    if (c.disabled) o << " disabled";
    if (c.focused) o << " focused";
    if (c.isDefault) o << " default";
    if (c.type == ControlType::Sheet) o << " tab " << c.selected;
    if (c.placement.list != 0) o << " over " << c.placement.list << ":" << c.placement.column;
    o << "\n";
    // The rows of a hidden list are left out, though its control line above is still printed.
    if (c.list && c.visible) {
      const ListState& l = *c.list;
      if (l.hasHeaders) {
        o << "    |";
        for (const ListColumnState& col : l.columns) {
          // Columns of width 0 are skipped here and in the rows below; both tests must agree or
          // cells would stand under the wrong header.
          if (col.width > 0) o << " " << col.header << " |";
        }
        o << "\n";
      }
      for (const ListRowState& r : l.rows) {
        // The '>' marks the selected row by its number in the list, not by its position on the
        // screen, so no row is marked when the selection is scrolled out of view.
        o << (r.row == l.selected ? "  > |" : "    |");
        for (std::size_t i = 0; i < r.cells.size() && i < l.columns.size(); ++i) {
          if (l.columns[i].width > 0) o << " " << Trim(r.cells[i]) << " |";
        }
        o << "\n";
      }
    }
  }
  if (w->statusBar) o << "  status '" << w->statusText << "'\n";
  return o.str();
}

}  // namespace rt
