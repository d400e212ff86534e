// A small stock list for in-place editing: a queue-backed list of four
// columns (SKU, description, a hidden code of zero width, quantity), a
// further entry and a button beside it, and a record buffer that mirrors
// a row.  The window runs a plain accept loop on its own runtime thread;
// program code runs there through Call.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/field_pair_list.h"
#include "runtime/data/queue.h"
#include "runtime/ui/ui_test_support.h"

namespace inplace_test {

using namespace std::chrono_literals;

inline constexpr int kList = 1;
inline constexpr int kFind = 2;   // an entry beside the list
inline constexpr int kOther = 3;  // a button beside the list
inline constexpr char kCaption[] = "Stock Lines";

// Columns and the queue fields they show (column n shows field n).
enum Column : int { ColSku = 1, ColDesc = 2, ColCode = 3, ColQty = 4 };

inline rt::RecordLayout StockLayout() {
  rt::RecordLayout l;
  l.AddString("SKU", 8);
  l.AddString("DESC", 20);
  l.AddString("CODE", 4);
  l.AddLong("QTY");
  return l;
}

class StockListTest : public rt_ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    AddRow("A-100", "Hammer", "H1", 10);
    AddRow("B-200", "Saw", "S2", 20);
    AddRow("C-300", "Drill", "D3", 30);
    fields_.Setup();
    for (int n = 1; n <= 4; ++n) fields_.AppendPair(Record(n), rows_.What(n));
  }
  void TearDown() override {
    CloseAll();
    fields_.Shutdown();
    UiTest::TearDown();
  }

  void AddRow(const std::string& sku, const std::string& desc, const std::string& code, int qty) {
    rows_.What(ColSku).SetText(sku);
    rows_.What(ColDesc).SetText(desc);
    rows_.What(ColCode).SetText(code);
    rows_.What(ColQty).SetText(std::to_string(qty));
    rows_.Add();
  }

  rt::WindowDef Def(const std::string& format = kFormat) {
    rt::WindowDef w = rt::WindowDef::Window(kCaption, {0, 0, 260, 140});
    w.resizable = true;
    w.Add(rt::ControlDef::List(kList, "?LIST", {4, 4, 240, 80}, format)).Rows(&rows_);
    w.Add(rt::ControlDef::Entry(kFind, "?FIND", "@s10", {4, 90, 60, 10}, find_[1]));
    w.Add(rt::ControlDef::Button(kOther, "?OTHER", "O&ther", {80, 90, 40, 14}));
    return w;
  }

  // Opens the list window with row `row` highlighted and the list focused.
  int Open(long row = 1, const std::string& format = kFormat) {
    window_ = Run(Def(format), nullptr, [row] { rt::Select(kList, row); });
    return window_;
  }

  // Field n of the record that mirrors a row.
  rt::AnyRef Record(int n) { return record_[n]; }
  // Field n of stored row `row`, as text.
  std::string Row(long row, int n) {
    const std::byte* r = rows_.Row(row);
    if (r == nullptr) return "<no row>";
    rt::AnyRef f = rt::WhatField(const_cast<std::byte*>(r), rows_.Layout(), n);
    std::string t = f.Text();
    return t.substr(0, t.find_last_not_of(' ') + 1);
  }
  std::string Trimmed(const rt::AnyRef& f) {
    std::string t = f.Text();
    return t.substr(0, t.find_last_not_of(' ') + 1);
  }

  // The focused control of the list window; 0 none.
  int Focused() {
    for (const auto& c : screen_->Controls(window_)) {
      if (c.focused) return c.number;
    }
    return 0;
  }
  std::string Prop(int control, int prop, int index = 0) {
    return rt::GetPropOf(window_, control, prop, index);
  }

  void Press(int key, int control = 0) {
    ASSERT_TRUE(screen_->PressKey(window_, key, control)) << screen_->LastRefusal();
    Settle();
  }
  void Type(int control, const std::string& text) {
    ASSERT_TRUE(screen_->TypeText(window_, control, text)) << screen_->LastRefusal();
    Settle();
  }

  // SKU 40 wide, description 60, the code hidden (width 0), quantity 30.
  static constexpr char kFormat[] = "40L~SKU~@s8@60L~Description~@s20@0L~Code~@s4@30R~Qty~@n5@";

  rt::Queue rows_{StockLayout()};
  rt_ui_test::Vars record_ = [] {
    rt_ui_test::Vars v;
    v.String("SKU", 8);
    v.String("DESC", 20);
    v.String("CODE", 4);
    v.Long("QTY");
    return v;
  }();
  rt_ui_test::Vars find_ = [] {
    rt_ui_test::Vars v;
    v.String("FIND", 10);
    return v;
  }();
  kit::FieldPairList fields_;
  int window_ = 0;
};

}  // namespace inplace_test
