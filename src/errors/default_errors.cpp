/*
 * Holds the built-in message texts as a readable table and turns them into one packed byte string.
 * DefaultErrorTable runs Pack on its first call and keeps the result; Pack walks the rows in order
 * and writes each through PutWord and PutText. The packed form has no separators or field tags, so
 * a reader finds its place only by the lengths and the fixed order of the parts.
 */
#include "errors/default_errors.h"

#include <cstdint>
#include <string_view>

namespace kit {
namespace {

// One message before packing. The views point at string literals, so they stay valid for the whole
// run and need no copy until Pack appends them.
struct Row {
  // Identifies the row. The table is not sorted by it (30, 29, 12 come first), so a row's position
  // says nothing about its number.
  uint16_t number;
  uint8_t severity;
  // Not unique: numbers 18, 19 and 20 share "Range Error", so a title cannot be used to find a
  // row.
  std::string_view title;
  // Placeholders such as %File and %ErrorText are packed as they stand; nothing here fills them
  // in.
  std::string_view message;
};

// Texts exactly as the users have always seen them, trailing and double
// blanks included.  A "|" is a line break of the message box.
constexpr Row kRows[] = {
    {30, 5, "Invalid Key",
     "%File key file is invalid. Key must be rebuilt."},
    {29, 3, "Key was not built",
     "Error: (%ErrorText) repairing key for %File."},
    {12, 3, "File Creation Error",
     "Error: (%ErrorText) creating %File."},
    {27, 5, "Procedure not defined",
     "The Procedure %Message has not been defined."},
    {19, 5, "Range Error",
     "The value of %Field must be lower than %Message."},
    {20, 5, "Range Error",
     "The value of %Field must be higher than %Message."},
    {18, 5, "Range Error",
     "The value of %Field must be in range %Message."},
    {16, 5, "Field contents error",
     "The value of %Field must be found in the %Message file."},
    {34, 5, "Referential Integrity Update Error",
     "This record is referenced from the file %File. Linking field(s) have been restricted from change and have been reset to original values."},
    {33, 5, "Referential Integrity Delete Error",
     "This record is referenced from the file %File. This record cannot be deleted while these references exist."},
    {4, 5, "Record Insert Error",
     "An error was experienced during the creation of a record.|File: %File|Error: %ErrorText."},
    {7, 5, "Record Was Not Updated",
     "This record was changed by another station."},
    {8, 5, "Record Was Not Updated",
     "This record was changed by another station. Those changes will now be displayed. Use the Ditto Button or Ctrl+H to recall your changes."},
    {37, 1, "Record Update Error",
     "An error was experienced changing this record. Do you want to try to save again?"},
    {36, 1, "Record Delete Error",
     "An error was experienced deleting this record. Do you want to try to delete it again?"},
    {23, 5, "Invalid Request",
     "This form cannot be used to insert a record"},
    {41, 5, "Invalid Request",
     "This form cannot be used to update a record"},
    {14, 5, "Invalid Request",
     "This form cannot be used to delete a record"},
    {10, 1, "Changes will be lost!",
     "Are you sure you want to cancel?"},
    {15, 5, "Duplicate Key Error",
     "Adding this record creates a duplicate entry for the key: %Message"},
    {35, 1, "Auto Increment Error",
     "Attempts to automatically number this record have failed.|File: %File|Key: %Key|Error: %ErrorText.|Try Again?"},
    {21, 5, "File Load Error",
     "%File File Load Error.  Error: %ErrorText."},
    {39, 1, "Beginning of File Error",
     "The beginning of the file %File was encountered. Do you want to start again from the end of the file?"},
    {40, 1, "End of File Error",
     "The end of the file %File was encountered. Do you want to start again from the beginning?"},
    {6, 5, "File Access Error",
     "File %File could not be closed.  Error: %ErrorText."},
    {26, 3, "File Access Error",
     "File %File could not be opened.  Error: %ErrorText."},
    {28, 5, "Record was not updated",
     "An error (%ErrorText) was experienced when making changes to the %File file."},
    {13, 5, "Record was not deleted",
     "An error (%ErrorText) was experienced when deleting a record from the %File file."},
    {11, 1, "Confirm Delete",
     "Are you sure you want to delete the highlighted record?"},
    {38, 1, "Save Record",
     "Do you want to save the changes to this record?"},
    {24, 5, "Transaction cancelled",
     "Error: (%ErrorText) attempting to frame the transaction on %File."},
    {1, 5, "Record Retrieval Error",
     "Error: (%ErrorText) attempting to access a record from the %File file.  Returning to previous window."},
    {43, 5, "View Open Error",
     "Error: (%ErrorText) attempting to open the current VIEW. Filter and Range Limits ignored."},
    {3, 1, "Record Added",
     "This record has been added to the file. Do you want to add another record?"},
    {31, 5, "Record not read",
     "A record held by another station was encountered reading from the %File file."},
    {5, 5, "Add New Record?",
     "Record match not found, do you wish to add a new one?"},
    {17, 5, "Value Error",
     "The value of %Field must be in the list : %Message."},
    {25, 5, "No Records",
     "There are no records available to process."},
    {2, 5, "Access Denied",
     "Could not get write access to %File so trying read-only."},
    {42, 2, "File Usage Error",
     "Attempt to use file (%File) before it was opened"},
    {44, 5, "Unsupported QBE Column",
     "The saved QBE column, %Field is not supported. It will be dropped from the query."},
    {45, 5, "SMTP Error",
     "The following SMTP Error occurred: %Message "},
    {46, 5, "NNTP Error",
     "%Message "},
    {47, 5, "Winsock Error",
     "%Message "},
    {49, 3, "WMF Parser Error",
     "The File %File is not a valid WMF file."},
    {22, 3, "WMF Parser Error",
     "Get next record from file %File failed."},
    {51, 3, "WMF Parser Error",
     "Cannot find %Field id. Parsing %File."},
    {50, 3, "WMF Parser Error",
     "Invalid %Field control found. Parsing %File."},
    {48, 3, "WMF Parser Error",
     "Adding record to queue failed. Parsing %File."},
    {52, 5, "Report Writer Error",
     "Poorly Formed Comment String \"%Message\" at Position %Field."},
    {53, 5, "Report Writer Error",
     "Unknown Property %Message."},
    {9, 5, "Record Retrieval Error",
     "This record was changed or deleted by another station.|Error: (%ErrorText) attempting to access a record from the %File file."},
};

// Writes the low byte first whatever the byte order of the machine: 300 (0x012C) becomes 2C 01.
void PutWord(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

// The length goes into a single byte, so a text may have at most 255 bytes. A longer one would get
// a length that has wrapped round, 260 becoming 4, while all its bytes were still appended, and
// every part after it would be read from the wrong place.
void PutText(std::string& out, std::string_view text) {
  out.push_back(static_cast<char>(static_cast<uint8_t>(text.size())));
  out.append(text);
}

// As an example, row 30 packs to 63 bytes: 1E 00 for the number, 05 for the severity, 0B and the
// 11 bytes of the title, then 2F and the 47 bytes of the message.
std::string Pack() {
  std::string out;
  // Taken from the array itself, so a row added to the table is counted without a change here.
  PutWord(out, static_cast<uint16_t>(std::size(kRows)));
  for (const Row& row : kRows) {
    // The severity is written with one push_back. Widening the field would silently cut its value,
    // so the build stops instead.
    static_assert(sizeof(row.severity) == 1);
    PutWord(out, row.number);
    out.push_back(static_cast<char>(row.severity));
    PutText(out, row.title);
    PutText(out, row.message);
  }
  return out;
}

}  // namespace

// The string contains zero bytes, such as the high byte of small numbers, so pass it on with its
// size and not as a C string. The static is initialised once even if several threads make the
// first call together.
const std::string& DefaultErrorTable() {
  static const std::string table = Pack();
  return table;
}

}  // namespace kit
