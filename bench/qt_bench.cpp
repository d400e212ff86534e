// The desktop presenter's latencies, on Qt's offscreen platform, with a
// list of 40 visible rows on a runtime thread:
//   BM_KeyToRuntimeEvent   a key pressed on the list until the window's
//                          accept loop holds the scroll event it means;
//   BM_ModelChangeToScreen the program pages the list until the new page
//                          is painted on the GUI thread;
//   BM_ApplyAndPaint       the GUI thread's share of that: a new page of 40
//                          rows applied to the list and painted.
// The goal for each is well under one frame (16 ms).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "runtime/core/runtime_thread.h"
#include "runtime/data/queue.h"
#include "runtime/data/record_layout.h"
#include "runtime/qt/paged_list.h"
#include "runtime/qt/qt_presenter.h"
#include "runtime/qt/qt_window.h"
#include "runtime/ui/accept.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/windows.h"

namespace {

constexpr int kPageRows = 40;
constexpr int kPageEvent = 0x500;  // the program's own: show the next page

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_qt";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QApplication(argc, argv);
  }();
  return *app;
}

// A list window on its own runtime thread over 2000 rows, 40 of them shown.
class ListScreen {
 public:
  ListScreen() : rows_(Layout()) {
    App();
    presenter_ = rt::QtPresenter::Install();
    for (int i = 1; i <= 2000; ++i) {
      rows_.What(1).SetText("SKU" + std::to_string(100000 + i));
      rows_.What(2).SetText("Item number " + std::to_string(i));
      rows_.What(3).SetText(std::to_string(i % 97) + ".25");
      rows_.Add();
    }
    rt::Start([this] { Procedure(); });
    while (Window() == nullptr) Pump();
    list_ = qobject_cast<rt::PagedList*>(Window()->Control(1));
    while (list_->State().rows.size() < kPageRows) Pump();
  }

  ~ListScreen() {
    rt::RawInput close;
    close.kind = rt::InputKind::Close;
    close.window = id_;
    rt::PostInput(close);
    while (rt::LiveThreadCount() > 0) Pump();
    presenter_->Shutdown();
    rt::SetPresenter(nullptr);
  }

  void Pump() {
    QCoreApplication::processEvents();
    presenter_->ProcessPending();
  }

  rt::QtWindow* Window() {
    const std::vector<int> all = presenter_->Windows();
    if (all.empty()) return nullptr;
    id_ = all.front();
    return presenter_->Window(id_);
  }

  rt::PagedList* List() { return list_; }
  rt::QtPresenter& Presenter() { return *presenter_; }
  int Thread() const { return thread_.load(); }
  long ScrollEvents() const { return scrolls_.load(std::memory_order_acquire); }

 private:
  static rt::RecordLayout Layout() {
    rt::RecordLayout l;
    l.AddString("SKU", 16);
    l.AddString("DESCRIPTION", 30);
    l.AddDecimal("QTY", 7, 2);
    return l;
  }

  void Procedure() {
    thread_ = rt::Thread();
    // The list's height in dialog units that shows exactly 40 rows.
    const rt::FontSpec font{"Arial", 9, 700};
    const rt::ScreenMetrics m = rt::CurrentPresenter()->Metrics(font);
    int height = 1;
    while ((rt::DialogUnitsToPixelsY(height + 1, m.font) - m.listHeaderHeight) / m.listRowHeight <=
           kPageRows) {
      ++height;
    }
    rt::WindowDef def = rt::WindowDef::Window("Bench", {0, 0, 340, height + 10});
    def.font = font;
    def.Add(rt::ControlDef::List(1, "?LIST", {4, 4, 330, height},
                                 "80L(2)|~SKU~@s16@140L(2)|~Description~@s30@60R(4)~Qty~@n-_9.2@"))
        .Rows(&rows_)
        .Immediate()
        .VScroll();
    const int w = rt::Open(def);
    rt::Select(1, 1);
    rt::AcceptLoop loop(w);
    long top = 1;
    while (loop.Next()) {
      const int e = rt::CurrentEvent();
      if (e == rt::EventScrollDown) scrolls_.fetch_add(1, std::memory_order_release);
      if (e == kPageEvent) {
        top = top + kPageRows > 1900 ? 1 : top + kPageRows;
        rt::SetProp(1, rt::PropListTop, top);
        rt::Select(1, top);
      }
      loop.Done(0);
    }
  }

  rt::Queue rows_;
  std::shared_ptr<rt::QtPresenter> presenter_;
  rt::PagedList* list_ = nullptr;
  int id_ = 0;
  std::atomic<int> thread_{0};
  std::atomic<long> scrolls_{0};
};

ListScreen& Screen() {
  static ListScreen* screen = new ListScreen;
  return *screen;
}

void BM_KeyToRuntimeEvent(benchmark::State& state) {
  ListScreen& s = Screen();
  for (auto _ : state) {
    const long before = s.ScrollEvents();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(s.List(), &down);
    while (s.ScrollEvents() == before) std::this_thread::yield();
  }
  s.Pump();
}
BENCHMARK(BM_KeyToRuntimeEvent)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ModelChangeToScreen(benchmark::State& state) {
  ListScreen& s = Screen();
  rt::PagedList* list = s.List();
  for (auto _ : state) {
    const long before = list->State().top;
    rt::Post(kPageEvent, 0, s.Thread());
    while (list->State().top == before) {
      s.Presenter().ProcessPending();
      std::this_thread::yield();
    }
    list->repaint();
  }
  if (list->State().rows.size() != kPageRows) state.SkipWithError("the page is not 40 rows");
}
BENCHMARK(BM_ModelChangeToScreen)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ApplyAndPaint(benchmark::State& state) {
  ListScreen& s = Screen();
  rt::PagedList* list = s.List();
  auto a = std::make_shared<rt::ListState>(list->State());
  auto b = std::make_shared<rt::ListState>(*a);
  for (rt::ListRowState& row : b->rows) row.cells[1] += " (changed)";
  bool flip = false;
  for (auto _ : state) {
    list->SetState((flip = !flip) ? b : a);
    list->repaint();
  }
}
BENCHMARK(BM_ApplyAndPaint)->Unit(benchmark::kMicrosecond);

}  // namespace
