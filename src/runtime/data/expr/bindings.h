// Names that expressions may use: variables, the fields of record groups and
// procedures, bound in scopes.
//
// A Bindings object is a stack of scopes.  Push opens a scope; Pop drops
// every name bound since the matching Push.  A name bound in an inner scope
// hides the same name of an outer one; binding a name again in the same
// scope replaces it.  Names are matched case-insensitively.
//
// Each runtime thread has its own table (ThreadBindings), because windows on
// different threads bind their own variables; the free functions BIND,
// PUSHBIND and POPBIND work on it.  A storage driver that evaluates a filter
// against a record of its own builds a private Bindings instead.
//
// Bindings refer to memory they do not own: the bound variable or record
// buffer must outlive the binding (or be unbound by Pop first).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/data/any_ref.h"
#include "runtime/data/record_layout.h"
#include "runtime/data/value.h"

namespace rt {

// What a name stands for.  For a record group field, `ref` already points
// into the group's current record.
struct Binding {
  enum class Kind : uint8_t { Variable, Procedure };
  Kind kind = Kind::Variable;
  AnyRef ref;                        // Variable
  std::function<Value()> procedure;  // Procedure
};

class Bindings {
 public:
  Bindings() = default;
  Bindings(const Bindings&) = delete;
  Bindings& operator=(const Bindings&) = delete;

  // An empty or malformed name (see the name syntax in parser.h) is
  // refused: false, nothing bound.
  bool Bind(std::string_view name, const AnyRef& ref);
  bool Bind(std::string_view name, std::function<Value()> procedure);
  // Every field of `layout` in `record`, by its label ("PID:SKU") and by its
  // bare label ("SKU").  A null record or an empty layout binds nothing and
  // answers false.
  bool BindGroup(const RecordLayout& layout, void* record);

  void Push();
  // False when there is no open scope (nothing is dropped).
  bool Pop();
  int Depth() const { return static_cast<int>(marks_.size()); }

  // The innermost binding of name, or null.
  const Binding* Find(std::string_view name) const;

  // Changes on every Bind, Push and Pop, so that a compiled expression
  // notices that the names it resolved may now mean something else.
  uint64_t Generation() const { return generation_; }

 private:
  struct Entry {
    std::string key;  // upper-cased name
    Binding binding;
  };
  bool Add(std::string_view name, Binding b);

  std::vector<Entry> entries_;
  std::vector<size_t> marks_;  // entries_.size() at each Push
  std::unordered_map<std::string, std::vector<uint32_t>> index_;  // key -> entries, innermost last
  uint64_t generation_ = 1;
};

// The calling thread's table.
Bindings& ThreadBindings();

// BIND, PUSHBIND and POPBIND on the thread's table.  Each sets the thread's
// error state: success clears it, a refused name or an unmatched POPBIND
// sets ErrBadParameter.
bool BIND(std::string_view name, const AnyRef& ref);
bool BIND(std::string_view name, std::function<Value()> procedure);
bool BIND(const RecordLayout& layout, void* record);
void PUSHBIND();
bool POPBIND();

}  // namespace rt
