/*
 * Keeps one handler for the whole process behind a mutex and calls it as BusyCursor objects begin
 * and end.
 */
#include "data/busy_cursor.h"

#include <mutex>

namespace kit {
namespace {

std::mutex& Guard() {
  static std::mutex m;
  return m;
}

std::function<void(bool)>& Handler() {
  static std::function<void(bool)> h;
  return h;
}

void Show(bool busy) {
  std::function<void(bool)> h;
  {
    std::lock_guard<std::mutex> g(Guard());
    // Copied so that the handler runs outside the lock and may itself call SetBusyCursorHandler.
    h = Handler();
  }
  if (h) h(busy);
}

}  // namespace

void SetBusyCursorHandler(std::function<void(bool busy)> handler) {
  std::lock_guard<std::mutex> g(Guard());
  Handler() = std::move(handler);
}

BusyCursor::BusyCursor() { Show(true); }
BusyCursor::~BusyCursor() { Show(false); }

}  // namespace kit
