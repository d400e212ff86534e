// The numbers of the window runtime: events, keys, properties, control
// types and the few other codes that programs compare against.
//
// Key codes combine a key with 0x100 for Shift and 0x200 for Ctrl (so
// KeyShiftTab is 0x109).  Letters and digits are their upper-case ASCII
// codes ('A' is 0x41), as are the other keys of a US keyboard.
#pragma once

namespace rt {

// Events.
inline constexpr int EventAccepted = 0x01;
inline constexpr int EventNewSelection = 0x02;
inline constexpr int EventScrollUp = 0x03;
inline constexpr int EventScrollDown = 0x04;
inline constexpr int EventPageUp = 0x05;
inline constexpr int EventPageDown = 0x06;
inline constexpr int EventScrollTop = 0x07;
inline constexpr int EventScrollBottom = 0x08;
inline constexpr int EventLocate = 0x09;
inline constexpr int EventAlertKey = 0x0F;
inline constexpr int EventScrollDrag = 0x14;
inline constexpr int EventRejected = 0x1A;
inline constexpr int EventSelected = 0x101;
inline constexpr int EventCloseWindow = 0x201;
inline constexpr int EventCloseDown = 0x202;
inline constexpr int EventOpenWindow = 0x203;
inline constexpr int EventLoseFocus = 0x205;
inline constexpr int EventGainFocus = 0x206;
inline constexpr int EventNotify = 0x20A;
inline constexpr int EventTimer = 0x20B;        // a window's timer ran out
inline constexpr int EventDataChanged = 0x20C;  // another station changed a file this thread has open (idle_check.h)
inline constexpr int EventMoved = 0x221;        // the user moved the window
inline constexpr int EventIconized = 0x223;     // minimised
inline constexpr int EventRestored = 0x224;     // back from minimised or maximised
inline constexpr int EventCompleted = 0x225;
inline constexpr int EventSized = 0x231;
inline constexpr int EventResizeRequest = 0x3FF;

// Keys.
inline constexpr int KeyShift = 0x100;
inline constexpr int KeyCtrl = 0x200;

inline constexpr int KeyMouseLeft = 0x01;
inline constexpr int KeyDoubleClick = 0x05;
inline constexpr int KeyBackspace = 0x08;
inline constexpr int KeyTab = 0x09;
inline constexpr int KeyEnter = 0x0D;
inline constexpr int KeyEscape = 0x1B;
inline constexpr int KeySpace = 0x20;
inline constexpr int KeyPgUp = 0x21;
inline constexpr int KeyPgDn = 0x22;
inline constexpr int KeyEnd = 0x23;
inline constexpr int KeyHome = 0x24;
inline constexpr int KeyLeft = 0x25;
inline constexpr int KeyUp = 0x26;
inline constexpr int KeyRight = 0x27;
inline constexpr int KeyDown = 0x28;
inline constexpr int KeyInsert = 0x2D;
inline constexpr int KeyDelete = 0x2E;
inline constexpr int KeyF1 = 0x70;               // F2 is 0x71, ... F12 0x7B
inline constexpr int KeyMouseRight = 0x82;
inline constexpr int KeyShiftTab = KeyShift | KeyTab;        // 0x109
inline constexpr int KeyShiftEnter = KeyShift | KeyEnter;    // 0x10D
inline constexpr int KeyCtrlEnter = KeyCtrl | KeyEnter;      // 0x20D
inline constexpr int KeyCtrlHome = KeyCtrl | KeyHome;        // 0x224
inline constexpr int KeyCtrlEnd = KeyCtrl | KeyEnd;          // 0x223

// Properties of windows and controls.  Flags read "1" when set and blank
// when not; numbers read as decimal text.
inline constexpr int PropText = 0x7C00;
inline constexpr int PropType = 0x7C01;
inline constexpr int PropXPos = 0x7C02;
inline constexpr int PropYPos = 0x7C03;
inline constexpr int PropWidth = 0x7C04;
inline constexpr int PropHeight = 0x7C05;
inline constexpr int PropResize = 0x7C1A;
inline constexpr int PropMouseDownRow = 0x7C20;
inline constexpr int PropMouseDownColumn = 0x7C25;
inline constexpr int PropMouseDownZone = 0x7C26;
inline constexpr int PropDefault = 0x7C5E;
inline constexpr int PropDisable = 0x7C5F;
inline constexpr int PropIcon = 0x7C68;
inline constexpr int PropIconize = 0x7C69;
inline constexpr int PropMaximize = 0x7C6F;
inline constexpr int PropReadOnly = 0x7C7B;
inline constexpr int PropVScroll = 0x7C8B;
inline constexpr int PropItems = 0x7C8E;
inline constexpr int PropSelected = 0x7C8F;
inline constexpr int PropAcceptAll = 0x7C9A;
inline constexpr int PropVScrollPos = 0x7C9E;
inline constexpr int PropToolTip = 0x7CA0;
inline constexpr int PropVisible = 0x7CA7;
inline constexpr int PropUse = 0x7A10;
inline constexpr int PropListProc = 0x7A1C;
inline constexpr int PropListSource = 0x7A1D;
inline constexpr int PropColumnEditControl = 0x7D05;
inline constexpr int PropAlert = 0x7D06;
inline constexpr int PropColumnPicture = 0x7E05;
inline constexpr int PropColumnCount = 0x7E0A;
inline constexpr int PropColumnField = 0x7E0E;
inline constexpr int PropColumnTextColor = 0x7E28;  // indexed by column; -1 the list's own

// Further properties of this runtime.
inline constexpr int PropFeq = 0x7A11;           // the control's own number; blank when none
inline constexpr int PropListTop = 0x7A44;       // list: first row shown (1-based)
inline constexpr int PropImmediate = 0x7C4D;     // list: scroll keys raise events
inline constexpr int PropScreenText = 0x7C4E;    // entry: what the control shows
inline constexpr int PropMsg = 0x7C4F;           // status bar text while the control has focus
inline constexpr int PropBarAlways = 0x7CFD;     // list: 0 hides the highlight bar while unfocused
inline constexpr int PropColumnWidth = 0x7E04;   // list column width; 0 = hidden, not editable
inline constexpr int PropColumnHeader = 0x7E06;  // list column header text

// System properties (GetSystemProp): not of any window.
inline constexpr int PropMenuStyle = 0x7A39;     // style text menus are drawn with
inline constexpr int PropTarget = 0x7A45;        // the calling thread's target window

// Control types (PropType).
inline constexpr int CreatePrompt = 1;
inline constexpr int CreateImage = 2;
inline constexpr int CreateEntry = 8;
inline constexpr int CreateButton = 9;
inline constexpr int CreateGroup = 10;
inline constexpr int CreateCheck = 12;
inline constexpr int CreateList = 11;
inline constexpr int CreateSheet = 37;
inline constexpr int CreateTab = 38;
inline constexpr int CreateMenu = 50;
inline constexpr int CreateItem = 51;

// PropMouseDownZone of a list.
inline constexpr int ZoneNowhere = 0;
inline constexpr int ZoneRow = 1;       // a cell of a row
inline constexpr int ZoneHeader = 2;    // the column headers
inline constexpr int ZoneBelow = 3;     // the empty area below the last row

// Button codes of MESSAGE; a set of buttons is their sum.
inline constexpr int ButtonOk = 1;
inline constexpr int ButtonYes = 2;
inline constexpr int ButtonNo = 4;
inline constexpr int ButtonAbort = 8;
inline constexpr int ButtonRetry = 16;
inline constexpr int ButtonIgnore = 32;
inline constexpr int ButtonCancel = 64;
inline constexpr int ButtonHelp = 128;

// Standard actions of menu items: performed by the presenter, never seen
// by the program.
inline constexpr int StdWindowList = 1;
inline constexpr int StdTileWindow = 2;
inline constexpr int StdCascadeWindow = 3;
inline constexpr int StdArrangeIcons = 4;
inline constexpr int StdHelpIndex = 5;
inline constexpr int StdHelpOnHelp = 6;
inline constexpr int StdHelpSearch = 7;
inline constexpr int StdCut = 10;
inline constexpr int StdCopy = 11;
inline constexpr int StdPaste = 12;
inline constexpr int StdClose = 15;
inline constexpr int StdPrintSetup = 16;

// A coordinate or size left to the runtime (the default position).
inline constexpr int kDefault = static_cast<int>(0x80000000u);

// Icon and cursor references: four bytes FF 01 nn 7F.
inline constexpr char IconQuestion[] = "\xFF\x01\x03\x7F";
inline constexpr char IconExclamation[] = "\xFF\x01\x04\x7F";
inline constexpr char IconAsterisk[] = "\xFF\x01\x05\x7F";
inline constexpr char CursorBusy[] = "\xFF\x01\x03\x7F";

}  // namespace rt
