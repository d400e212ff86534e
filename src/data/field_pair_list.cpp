/*
 * Keeps lists of field references and compares, blanks or copies whole lists in one call. The
 * pairs refer to the caller's fields, so each operation works on their current values, and those
 * fields must outlive the list. The buffered list adds a saved value per pair and shares one
 * vector between LIST and REALLIST, so the base operations work on it too. Setup must come before
 * any append.
 */
#include "data/field_pair_list.h"

namespace kit {
namespace {

using Pairs = FieldPairList::Pairs;

// The getter picks which two members of a pair to compare, as pointers, so one loop serves every
// comparison.
template <class Get>
bool AllSame(const Pairs* list, Get get) {
  if (!list) return true;
  for (const auto& p : *list) {
    auto [a, b] = get(*p);
    if (a->Compare(*b) != 0) return false;
  }
  return true;
}

// The cast holds because REALLIST is filled only by the buffered AppendPair.
const BufferedFieldPair& Buffered(const FieldPair& p) { return static_cast<const BufferedFieldPair&>(p); }

}  // namespace

FieldPairList::~FieldPairList() { FieldPairList::Shutdown(); }

void FieldPairList::Setup() {
  Shutdown();
  LIST = new Pairs();
}

void FieldPairList::Shutdown() {
  delete LIST;
  LIST = nullptr;
}

void FieldPairList::AppendPair(const rt::AnyRef& left, const rt::AnyRef& right) {
  if (!LIST) return;
  auto p = std::make_unique<FieldPair>();
  p->LEFT = left;
  p->RIGHT = right;
  LIST->push_back(std::move(p));
}

bool FieldPairList::LeftEqualsRight() const {
  return AllSame(LIST, [](const FieldPair& p) { return std::pair(&p.LEFT, &p.RIGHT); });
}

void FieldPairList::BlankLeft() {
  if (LIST) for (auto& p : *LIST) p->LEFT.Clear();
}

void FieldPairList::BlankRight() {
  if (LIST) for (auto& p : *LIST) p->RIGHT.Clear();
}

void FieldPairList::SetLeftFromRight() {
  if (LIST) for (auto& p : *LIST) p->LEFT.Assign(p->RIGHT);
}

void FieldPairList::SetRightFromLeft() {
  if (LIST) for (auto& p : *LIST) p->RIGHT.Assign(p->LEFT);
}

// ---------------------------------------------------------------------------

BufferedFieldPairList::~BufferedFieldPairList() { BufferedFieldPairList::Shutdown(); }

void BufferedFieldPairList::Setup() {
  Shutdown();
  REALLIST = new Pairs();
  LIST = REALLIST;
}

void BufferedFieldPairList::Shutdown() {
  delete REALLIST;
  REALLIST = nullptr;
  // LIST names the same vector, so it must be cleared as well; the base destructor runs next and
  // would otherwise delete that vector again.
  LIST = nullptr;
}

void BufferedFieldPairList::AppendPair(const rt::AnyRef& left, const rt::AnyRef& right) {
  if (!REALLIST) return;
  auto p = std::make_unique<BufferedFieldPair>();
  p->LEFT = left;
  p->RIGHT = right;
  rt::FieldDesc desc;
  desc.type = right.Type();
  desc.size = right.Size();
  desc.places = static_cast<uint8_t>(right.Places());
  p->storage.resize(right.Size());
  // BUFFER points into storage, so storage must not be resized after this. Moving the owning
  // pointer into the list leaves the pair, and so the address, in place.
  p->BUFFER = rt::AnyRef(p->storage.data(), desc);
  // The saved value is the blank value of right's type; right keeps its own.
  if (!right.IsNull()) {
    // Clearing r writes to the caller's own field, because r refers to the same memory. The bytes
    // are held first and copied back once BUFFER has taken the blank value.
    std::vector<std::byte> held(right.Data(), right.Data() + right.Size());
    rt::AnyRef r = right;
    r.Clear();
    p->BUFFER.Assign(r);
    std::copy(held.begin(), held.end(), right.Data());
  }
  REALLIST->push_back(std::move(p));
}

bool BufferedFieldPairList::LeftEqualsBuffer() const {
  return AllSame(REALLIST, [](const FieldPair& p) { return std::pair(&p.LEFT, &Buffered(p).BUFFER); });
}

bool BufferedFieldPairList::RightEqualsBuffer() const {
  return AllSame(REALLIST, [](const FieldPair& p) { return std::pair(&p.RIGHT, &Buffered(p).BUFFER); });
}

void BufferedFieldPairList::SetBufferFromLeft() {
  if (REALLIST) for (auto& p : *REALLIST) static_cast<BufferedFieldPair&>(*p).BUFFER.Assign(p->LEFT);
}

void BufferedFieldPairList::SetBufferFromRight() {
  if (REALLIST) for (auto& p : *REALLIST) static_cast<BufferedFieldPair&>(*p).BUFFER.Assign(p->RIGHT);
}

void BufferedFieldPairList::SetLeftFromBuffer() {
  if (REALLIST) for (auto& p : *REALLIST) p->LEFT.Assign(static_cast<BufferedFieldPair&>(*p).BUFFER);
}

void BufferedFieldPairList::SetRightFromBuffer() {
  if (REALLIST) for (auto& p : *REALLIST) p->RIGHT.Assign(static_cast<BufferedFieldPair&>(*p).BUFFER);
}

}  // namespace kit
