// Count lines in and out on the desktop, and the first run's way in.
//
// "ImportCountLines" and "ExportCountLines" are the Count menu's "&Import
// Count Lines..." and "E&xport Count Lines...": a file dialog names the CSV
// file, the import or export runs on the procedure's own thread as the
// command line's `import` and `export` do (import.cpp, count_data.cpp), and a
// message gives their summary, the rows skipped included.
//
// "FirstRun" is what the frame opens when the data holds no count lines: a
// window "Getting Started" saying "No count lines in FOLDER yet." with
// "&Import Count Lines...", "&Sample Lines" (the demo's lines, then Count
// Lines) and "&Close".
#pragma once

#include <string>

namespace app {

inline constexpr const char* kGettingStartedCaption = "Getting Started";

void ImportCountLines();
void ExportCountLines();
void FirstRun();

// Whether the data holds a count line; on the calling thread, whose
// dictionary need not be open.
bool HasCountLines();

// Where the count lines are, as a person names it: the data folder's full
// path, or the database.
std::string CountLinesPlace();

}  // namespace app
