// One QApplication for every test of the Qt presenter, on the offscreen
// platform unless the caller asked for another.

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

// For builds with the thread sanitizer (-DRUD_SANITIZE=thread); unused
// otherwise.  Debian's Qt is not built with the sanitizer, so the only
// accesses it sees inside Qt are those of its interceptors (memmove, malloc,
// free) called from Qt's code, while Qt's own locks are futexes it cannot
// see: Qt's worker threads then seem to race with the GUI thread, wholly
// inside Qt.  Ignoring what Qt calls hides nothing the sanitizer could
// judge.  Our code stays instrumented, and every hand-over of ours between
// runtime threads and the GUI thread goes through a std::mutex.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libQt6Core.so.6\n"
         "called_from_lib:libQt6Gui.so.6\n"
         "called_from_lib:libQt6Widgets.so.6\n";
}

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
