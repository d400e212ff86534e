/*
 * Builds the main window's description as data: a caption, a size, two flags and a tree of menus.
 * Nothing is opened or run here; the caller gets the finished value and hands it on. Menu items
 * come in two kinds. Those given an rt::Std action carry their behaviour with them, while those
 * given a constant from the header carry only a number, so the code that starts the procedures has
 * to tell them apart by that number.
 */
#include "app/frame_window.h"

namespace app {

using rt::MenuDef;

// Each call fills a new WindowDef and returns it by value, so a caller may change its own without
// affecting a later call. No state is kept between calls.
rt::WindowDef AppFrameDefinition() {
  // The first two values are the position, left to the runtime, and the last two the width and
  // height.
  rt::WindowDef frame = rt::WindowDef::Frame("RUD Erez", {rt::kDefault, rt::kDefault, 381, 268});
  frame.statusBar = true;
  frame.resizable = true;
  // The order of this list sets the order of the menus, not the control numbers: Count is -16 yet
  // stands between File (-1) and Edit (-6). A new item needs a number not yet taken; -1 to -19,
  // -25 to -27, -40 and -41 are in use. Window and Help both have number 0 and an empty name, so
  // neither can be picked out by number. Window also differs in that the menu itself, not one of
  // its items, is given an action, rt::StdWindowList.
  frame.menu = {
      MenuDef::Menu(-1, "?FILEMENU", "&File",
                    {
                        MenuDef::Item(kFileStandardEipBrowse, "?FILESTANDARDEIPBROWSE",
                                      "Standard EIP Browse"),
                        MenuDef::Item(kFileSavingTheUserFromHimself,
                                      "?FILESAVINGTHEUSERFROMHIMSELF",
                                      "Saving the User From Himself"),
                        MenuDef::Item(-4, "?PRINTSETUP", "P&rint Setup...", "Setup Printer",
                                      rt::StdPrintSetup),
                        MenuDef::Separator(),
                        MenuDef::Item(-5, "?EXIT", "E&xit", "Exit this application",
                                      rt::StdClose),
                    }),
      MenuDef::Menu(-16, "?COUNTMENU", "&Count",
                    {
                        MenuDef::Item(kCountLines, "?COUNTLINES", "Count &Lines",
                                      "Add, change or delete count lines"),
                        MenuDef::Item(kCountScan, "?COUNTSCAN", "&Scan Count",
                                      "Count by scanning bar codes"),
                        MenuDef::Item(kCountReport, "?COUNTREPORT", "Count &Report",
                                      "The count's differences and their value"),
                        MenuDef::Item(kCountReview, "?COUNTREVIEW", "Count Re&view",
                                      "Recount or accept the lines outside tolerance"),
                        MenuDef::Item(kCountSettings, "?COUNTSETTINGS", "Count &Settings...",
                                      "Tolerances and blind counting for every station"),
                        MenuDef::Item(kCountHistory, "?COUNTHISTORY", "Count &History",
                                      "Who changed which line, when and from where"),
                        MenuDef::Separator(),
                        MenuDef::Item(kCountImport, "?COUNTIMPORT", "&Import Count Lines...",
                                      "Load count lines from a CSV file"),
                        MenuDef::Item(kCountExport, "?COUNTEXPORT", "E&xport Count Lines...",
                                      "Write every count line to a CSV file"),
                    }),
      MenuDef::Menu(-6, "?EDITMENU", "&Edit",
                    {
                        MenuDef::Item(-7, "?CUT", "Cu&t", "Remove item to Windows Clipboard",
                                      rt::StdCut),
                        MenuDef::Item(-8, "?COPY", "&Copy", "Copy item to Windows Clipboard",
                                      rt::StdCopy),
                        MenuDef::Item(-9, "?PASTE", "&Paste",
                                      "Paste contents of Windows Clipboard", rt::StdPaste),
                    }),
      MenuDef::Menu(0, "", "&Window",
                    {
                        MenuDef::Item(-10, "?TILE", "T&ile", "Make all open windows visible",
                                      rt::StdTileWindow),
                        MenuDef::Item(-11, "?CASCADE", "&Cascade", "Stack all open windows",
                                      rt::StdCascadeWindow),
                        MenuDef::Item(-12, "?ARRANGE", "&Arrange Icons",
                                      "Align all window icons", rt::StdArrangeIcons),
                    },
                    "Create and Arrange windows", rt::StdWindowList),
      MenuDef::Menu(0, "", "&Help",
                    {
                        MenuDef::Item(-13, "?HELPINDEX", "&Contents",
                                      "View the contents of the help file", rt::StdHelpIndex),
                        MenuDef::Item(-14, "?HELPSEARCH", "&Search for Help On...",
                                      "Search for help on a subject", rt::StdHelpSearch),
                        MenuDef::Item(-15, "?HELPONHELP", "&How to Use Help",
                                      "How to use Windows Help", rt::StdHelpOnHelp),
                    },
                    "Windows Help"),
  };
  return frame;
}

}  // namespace app
