/*
 * Owns the process's Qt application object and what depends on it. A host comes in three sizes: a
 * QApplication with a presenter for the desktop, a QGuiApplication with the PDF sink for painting,
 * or a bare QCoreApplication for events. Run and Quit serve all three, but DesktopScreen and
 * SaveScreen use the presenter and so need a host from ForDesktop.
 */
#include "runtime/qt/qt_host.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMetaObject>

#include <cstdio>
#include <cstdlib>

#include "runtime/qt/print_painter.h"
#include "runtime/qt/qt_presenter.h"
#include "runtime/qt/qt_script_screen.h"

namespace rt {

struct QtHost::Parts {
  std::unique_ptr<QCoreApplication> application;
  std::shared_ptr<QtPresenter> presenter;
  std::unique_ptr<QtScriptScreen> screen;
};

namespace {

// The message handler cannot carry state, so the one start-up that looks
// for a display at a time keeps it here.
std::vector<std::string> held;
// Set only while ForDesktop constructs its QApplication.
const DesktopStart* looking = nullptr;

// Qt aborts after a fatal message's handler returns, so noDisplay must be told here. It gets the
// earliest held message, or the fatal one if none came before.
void WhileLookingForDisplay(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg && looking != nullptr && looking->noDisplay) {
    looking->noDisplay(held.empty() ? message.toStdString() : held.front());
  }
  held.push_back(message.toStdString());
}

// A variable that is set but empty counts as not set.
bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

}  // namespace

QtHost::QtHost(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

QtHost::~QtHost() {
  // The presenter shuts down while everything still exists. The screen was built on the presenter,
  // so it goes first, and the application outlives both.
  if (parts_->presenter) parts_->presenter->Shutdown();
  parts_->screen.reset();
  parts_->presenter.reset();
  parts_->application.reset();
}

std::unique_ptr<QtHost> QtHost::ForDesktop(int& argc, char** argv, const DesktopStart& start) {
  // One of the three variables is enough to let Qt try. If noDisplay returns, start-up goes on.
  if (!Set("QT_QPA_PLATFORM") && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && start.noDisplay) {
    start.noDisplay("DISPLAY and WAYLAND_DISPLAY are not set");
  }
  auto parts = std::make_unique<Parts>();
  looking = &start;
  QtMessageHandler previous = qInstallMessageHandler(WhileLookingForDisplay);
  // Qt keeps referring to argc and argv, so both must outlive the host.
  auto application = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(previous);
  looking = nullptr;
  QIcon icon;
  for (int size : start.iconSizes) {
    // The size replaces %1 in the pattern: "icon%1.png" with 32 gives "icon32.png".
    icon.addFile(QString::fromStdString(start.iconPattern).arg(size), QSize(size, size));
  }
  application->setWindowIcon(icon);
  // Messages held back during a successful start are printed now rather than lost.
  for (const std::string& m : held) std::fprintf(stderr, "%s\n", m.c_str());
  held.clear();
  parts->application = std::move(application);
  parts->presenter = QtPresenter::Install();
  return std::unique_ptr<QtHost>(new QtHost(std::move(parts)));
}

std::unique_ptr<QtHost> QtHost::ForPainting(int& argc, char** argv) {
  // Must precede the application's constructor, which reads it; a platform already chosen is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  auto parts = std::make_unique<Parts>();
  parts->application = std::make_unique<QGuiApplication>(argc, argv);
  InstallPdfSink();
  return std::unique_ptr<QtHost>(new QtHost(std::move(parts)));
}

std::unique_ptr<QtHost> QtHost::ForEvents(int& argc, char** argv) {
  auto parts = std::make_unique<Parts>();
  parts->application = std::make_unique<QCoreApplication>(argc, argv);
  return std::unique_ptr<QtHost>(new QtHost(std::move(parts)));
}

void QtHost::Run() { QCoreApplication::exec(); }

void QtHost::Quit() {
  // Queued, so a quit asked before the loop runs ends it as it starts.
  QMetaObject::invokeMethod(parts_->application.get(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

void QtHost::QuitOnlyWhenTold() { QGuiApplication::setQuitOnLastWindowClosed(false); }

ScriptScreen& QtHost::DesktopScreen() {
  if (!parts_->screen) parts_->screen = std::make_unique<QtScriptScreen>(*parts_->presenter);
  return *parts_->screen;
}

bool QtHost::SaveScreen(const std::string& path) {
  // Called for its side effect: it creates the screen on first use.
  DesktopScreen();
  return parts_->screen->SaveScreen(path);
}

}  // namespace rt
