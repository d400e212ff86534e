/*
 * Stores bound names in one flat vector, in the order they were bound, with a map from the
 * upper-cased name to a stack of indices into that vector. The Bind forms and BindGroup end in
 * Add, Find reads the top of a name's index stack, and Pop cuts the vector back to the last mark.
 * Vector and index stacks must change together, because Pop relies on the newest entry being the
 * last index of its key.
 */
#include "runtime/data/expr/bindings.h"

#include "runtime/core/error_state.h"

namespace rt {
namespace {

bool ValidName(std::string_view name) {
  if (name.empty()) return false;
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!alpha(name[0])) return false;
  for (char c : name)
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != ':') return false;
  return true;
}

std::string Key(std::string_view name) {
  std::string k(name);
  for (char& c : k)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return k;
}

}  // namespace

bool Bindings::Add(std::string_view name, Binding b) {
  if (!ValidName(name)) return false;
  std::string key = Key(name);
  ++generation_;
  auto& stack = index_[key];
  // Entries from the last mark on belong to the current scope. With a mark of 3, a name whose
  // latest index is 1 is an outer one and gets a new entry that hides it, while index 3 or more is
  // overwritten in place.
  size_t scopeStart = marks_.empty() ? 0 : marks_.back();
  if (!stack.empty() && stack.back() >= scopeStart) {
    entries_[stack.back()].binding = std::move(b);
    return true;
  }
  stack.push_back(static_cast<uint32_t>(entries_.size()));
  entries_.push_back(Entry{std::move(key), std::move(b)});
  return true;
}

bool Bindings::Bind(std::string_view name, const AnyRef& ref) {
  // Evaluation reads a bound variable without testing for null, so a null reference is stopped
  // here.
  if (ref.IsNull()) return false;
  Binding b;
  b.kind = Binding::Kind::Variable;
  b.ref = ref;
  return Add(name, std::move(b));
}

bool Bindings::Bind(std::string_view name, std::function<Value()> procedure) {
  if (!procedure) return false;
  Binding b;
  b.kind = Binding::Kind::Procedure;
  b.procedure = std::move(procedure);
  return Add(name, std::move(b));
}

bool Bindings::BindGroup(const RecordLayout& layout, void* record) {
  if (!record) return false;
  bool any = false;
  for (const FieldDesc& f : layout.Fields()) {
    AnyRef ref = AnyRef::InRecord(record, f);
    if (Bind(f.label, ref)) any = true;
    std::string_view bare = RecordLayout::BareLabel(f.label);
    // Equal sizes mean the label has no prefix and is already bound. When two fields share a bare
    // label, the later field wins.
    if (bare.size() != f.label.size() && Bind(bare, ref)) any = true;
  }
  return any;
}

void Bindings::Push() {
  ++generation_;
  marks_.push_back(entries_.size());
}

bool Bindings::Pop() {
  if (marks_.empty()) return false;
  ++generation_;
  size_t mark = marks_.back();
  marks_.pop_back();
  // Going from newest to oldest keeps each entry's index on top of its key's stack, so popping
  // that stack uncovers the outer binding.
  while (entries_.size() > mark) {
    auto it = index_.find(entries_.back().key);
    it->second.pop_back();
    if (it->second.empty()) index_.erase(it);
    entries_.pop_back();
  }
  return true;
}

const Binding* Bindings::Find(std::string_view name) const {
  auto it = index_.find(Key(name));
  if (it == index_.end() || it->second.empty()) return nullptr;
  return &entries_[it->second.back()].binding;
}

Bindings& ThreadBindings() {
  thread_local Bindings bindings;
  return bindings;
}

namespace {
bool Report(bool ok) {
  if (ok) ClearError();
  else SetError(ErrBadParameter);
  return ok;
}
}  // namespace

bool BIND(std::string_view name, const AnyRef& ref) { return Report(ThreadBindings().Bind(name, ref)); }
bool BIND(std::string_view name, std::function<Value()> procedure) {
  return Report(ThreadBindings().Bind(name, std::move(procedure)));
}
bool BIND(const RecordLayout& layout, void* record) {
  return Report(ThreadBindings().BindGroup(layout, record));
}
void PUSHBIND() {
  ThreadBindings().Push();
  ClearError();
}
bool POPBIND() { return Report(ThreadBindings().Pop()); }

}  // namespace rt
