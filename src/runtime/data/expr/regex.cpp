/*
 * Finds the leftmost match of a pattern and, among matches starting there, the longest one.
 * RegexFind drives the work: Compiler parses the pattern into nodes and emits them as a Program of
 * instructions, stopping at the first fault, and Matcher then runs that program over the text.
 * Compiler and Matcher meet only in the Program, whose instruction indices serve as thread
 * positions. A bad pattern is reported both in the returned match and in the error state, while a
 * search that merely finds nothing leaves that state cleared.
 */
#include "runtime/data/expr/regex.h"

#include <bitset>
#include <string>
#include <vector>

#include "runtime/core/error_state.h"

// A Thompson-style matcher: the pattern becomes a small program whose
// threads advance together one character at a time, so no input can make it
// backtrack or recurse.
namespace rt {
namespace {

constexpr int kMaxGroupNesting = 100;

// Upper case is the common form: noCase patterns store folded letters, so the text must be folded
// before comparing. Only ASCII letters change.
unsigned char Fold(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

enum class Op : uint8_t { Char, Any, Set, Bol, Eol, Split, Jmp, Match };

// c belongs to Char, and set, an index into Program::sets, to Set. Jmp continues at x, Split at
// both x and y, and every other op but Match at the next instruction.
struct Inst {
  Op op;
  unsigned char c = 0;
  int set = -1;
  int x = 0, y = 0;
};

struct Program {
  std::vector<Inst> code;
  std::vector<std::bitset<256>> sets;
  // The characters a match can begin with away from the search start (an
  // empty match or $ allows any).  Lets the search skip text that cannot
  // start a match instead of stepping through it.
  std::bitset<256> first;

  // Walks from instruction 0 through everything that takes no character and collects what the
  // first consuming instructions accept: ab\|cd gives a and c. seen stops loops such as that of a
  // repeated empty group.
  void ComputeFirst() {
    std::vector<bool> seen(code.size(), false);
    std::vector<int> stack{0};
    while (!stack.empty()) {
      int at = stack.back();
      stack.pop_back();
      if (seen[static_cast<size_t>(at)]) continue;
      seen[static_cast<size_t>(at)] = true;
      const Inst& in = code[static_cast<size_t>(at)];
      switch (in.op) {
        case Op::Char: first.set(in.c); break;
        case Op::Set: first |= sets[static_cast<size_t>(in.set)]; break;
        case Op::Any: case Op::Eol: case Op::Match: first.set(); break;
        case Op::Bol: break;  // never true away from the start
        case Op::Jmp: stack.push_back(in.x); break;
        case Op::Split:
          stack.push_back(in.x);
          stack.push_back(in.y);
          break;
      }
    }
  }
};

// Pattern syntax tree, kept in an arena.
struct Node {
  enum Kind { Char, Any, Set, Bol, Eol, Cat, Alt, Star, Plus, Quest } kind = Char;
  unsigned char c = 0;
  int set = -1;
  std::vector<int> kids;
};

class Compiler {
 public:
  Compiler(std::string_view p, bool noCase) : p_(p), noCase_(noCase) {}

  bool Build(Program* out) {
    prog_ = out;
    int root = ParseAlt(0);
    if (failed_) return false;
    if (pos_ < p_.size()) return Fail("unmatched \\)");
    Emit(root);
    // Branches and loops at the end of the pattern jump to the index after their code, so an
    // instruction must be there; ComputeFirst also needs the complete program.
    prog_->code.push_back(Inst{Op::Match});
    prog_->ComputeFirst();
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  bool Fail(const std::string& what) {
    if (!failed_) {
      failed_ = true;
      error_ = "Regular expression error at position " + std::to_string(pos_ + 1) + ": " + what;
    }
    return false;
  }

  int New(Node::Kind k) {
    Node n;
    n.kind = k;
    nodes_.push_back(std::move(n));
    return static_cast<int>(nodes_.size()) - 1;
  }

  bool At(std::string_view s) const { return p_.substr(pos_, s.size()) == s; }
  bool BranchEnds() const { return pos_ >= p_.size() || At("\\|") || At("\\)"); }

  int ParseAlt(int depth) {
    if (depth > kMaxGroupNesting) return Fail("groups nested too deeply"), -1;
    int alt = New(Node::Alt);
    for (;;) {
      int branch = ParseCat(depth);
      if (failed_) return -1;
      nodes_[static_cast<size_t>(alt)].kids.push_back(branch);
      if (!At("\\|")) break;
      pos_ += 2;
    }
    return alt;
  }

  int ParseCat(int depth) {
    int cat = New(Node::Cat);
    // Only at the start of a branch is ^ an anchor; elsewhere ParseAtom takes it as a plain
    // character.
    if (pos_ < p_.size() && p_[pos_] == '^') {
      ++pos_;
      int anchor = New(Node::Bol);  // may move nodes_
      nodes_[static_cast<size_t>(cat)].kids.push_back(anchor);
    }
    while (!BranchEnds()) {
      char c = p_[pos_];
      if (c == '$') {
        // $ is an anchor only at the end of a branch, so the parser steps over it to look; in a$b
        // it steps back and the dollar is literal.
        ++pos_;
        if (BranchEnds()) {
          int anchor = New(Node::Eol);  // may move nodes_
          nodes_[static_cast<size_t>(cat)].kids.push_back(anchor);
          break;
        }
        --pos_;
      }
      if (c == '*' || c == '+' || c == '?') return Fail("nothing to repeat"), -1;
      int atom = ParseAtom(depth);
      if (failed_) return -1;
      // Each further sign wraps the atom built so far: a+? is an optional a+, not a shortest-match
      // form.
      while (pos_ < p_.size() && (p_[pos_] == '*' || p_[pos_] == '+' || p_[pos_] == '?')) {
        char q = p_[pos_++];
        int rep = New(q == '*' ? Node::Star : q == '+' ? Node::Plus : Node::Quest);
        nodes_[static_cast<size_t>(rep)].kids.push_back(atom);
        atom = rep;
      }
      nodes_[static_cast<size_t>(cat)].kids.push_back(atom);
    }
    return cat;
  }

  int Literal(unsigned char c) {
    int n = New(Node::Char);
    nodes_[static_cast<size_t>(n)].c = noCase_ ? Fold(c) : c;
    return n;
  }

  int ParseAtom(int depth) {
    char c = p_[pos_];
    if (c == '.') {
      ++pos_;
      return New(Node::Any);
    }
    if (c == '[') return ParseSet();
    if (c == '\\') {
      if (pos_ + 1 >= p_.size()) return Fail("trailing \\"), -1;
      char e = p_[pos_ + 1];
      // A backslash gives ( its group meaning but takes the special meaning from other characters,
      // so \. is a dot and \d is the letter d.
      if (e == '(') {
        pos_ += 2;
        int inner = ParseAlt(depth + 1);
        if (failed_) return -1;
        if (!At("\\)")) return Fail("missing \\)"), -1;
        pos_ += 2;
        return inner;
      }
      pos_ += 2;
      return Literal(static_cast<unsigned char>(e));
    }
    ++pos_;
    return Literal(static_cast<unsigned char>(c));
  }

  int ParseSet() {
    size_t open = pos_++;
    std::bitset<256> set;
    bool negate = false;
    if (pos_ < p_.size() && p_[pos_] == '^') {
      negate = true;
      ++pos_;
    }
    bool first = true;
    for (;;) {
      if (pos_ >= p_.size()) {
        pos_ = open;
        return Fail("unterminated ["), -1;
      }
      unsigned char c = static_cast<unsigned char>(p_[pos_]);
      // A ] in first place is a member, so []a] holds ] and a.
      if (c == ']' && !first) {
        ++pos_;
        break;
      }
      first = false;
      if (c == '\\' && pos_ + 1 < p_.size()) c = static_cast<unsigned char>(p_[++pos_]);
      ++pos_;
      unsigned char hi = c;
      if (pos_ + 1 < p_.size() && p_[pos_] == '-' && p_[pos_ + 1] != ']') {
        hi = static_cast<unsigned char>(p_[pos_ + 1]);
        if (hi == '\\' && pos_ + 2 < p_.size()) {
          hi = static_cast<unsigned char>(p_[pos_ + 2]);
          ++pos_;
        }
        if (hi < c) return Fail("bad range in [...]"), -1;
        pos_ += 2;
      }
      // v is an int because an unsigned char would wrap at 255 and the loop would not end.
      for (int v = c; v <= hi; ++v) set.set(static_cast<size_t>(v));
    }
    // Must come before the flip: flipping [^a] first would leave A in the set, and this loop would
    // then put a back.
    if (noCase_) {
      for (int v = 'a'; v <= 'z'; ++v) {
        bool either = set.test(static_cast<size_t>(v)) || set.test(static_cast<size_t>(v - 32));
        set.set(static_cast<size_t>(v), either);
        set.set(static_cast<size_t>(v - 32), either);
      }
    }
    if (negate) set.flip();
    int n = New(Node::Set);
    nodes_[static_cast<size_t>(n)].set = static_cast<int>(prog_->sets.size());
    prog_->sets.push_back(set);
    return n;
  }

  int Here() const { return static_cast<int>(prog_->code.size()); }
  int Put(Inst i) {
    prog_->code.push_back(i);
    return Here() - 1;
  }

  // Depth of this recursion is that of the pattern's groups, bounded above.
  void Emit(int id) {
    const Node& n = nodes_[static_cast<size_t>(id)];
    auto& code = prog_->code;
    switch (n.kind) {
      case Node::Char: Put(Inst{Op::Char, n.c}); break;
      case Node::Any: Put(Inst{Op::Any}); break;
      case Node::Set: Put(Inst{Op::Set, 0, n.set}); break;
      case Node::Bol: Put(Inst{Op::Bol}); break;
      case Node::Eol: Put(Inst{Op::Eol}); break;
      case Node::Cat:
        for (int k : n.kids) Emit(k);
        break;
      // a\|b becomes 0 Split 1,3; 1 Char a; 2 Jmp 4; 3 Char b. The Jmp targets are set last, when
      // the common end is known.
      case Node::Alt: {
        std::vector<int> jumps;
        for (size_t i = 0; i < n.kids.size(); ++i) {
          if (i + 1 == n.kids.size()) {
            Emit(n.kids[i]);
            break;
          }
          int split = Put(Inst{Op::Split});
          code[static_cast<size_t>(split)].x = Here();
          Emit(n.kids[i]);
          jumps.push_back(Put(Inst{Op::Jmp}));
          code[static_cast<size_t>(split)].y = Here();
        }
        for (int j : jumps) code[static_cast<size_t>(j)].x = Here();
        break;
      }
      // a* becomes 0 Split 1,3; 1 Char a; 2 Jmp 0, so the choice comes before the first pass and
      // zero repeats are possible.
      case Node::Star: {
        int split = Put(Inst{Op::Split});
        code[static_cast<size_t>(split)].x = Here();
        Emit(n.kids[0]);
        Put(Inst{Op::Jmp, 0, -1, split});
        code[static_cast<size_t>(split)].y = Here();
        break;
      }
      // a+ becomes 0 Char a; 1 Split 0,2: the body runs once before any choice.
      case Node::Plus: {
        int top = Here();
        Emit(n.kids[0]);
        int split = Put(Inst{Op::Split});
        code[static_cast<size_t>(split)].x = top;
        code[static_cast<size_t>(split)].y = Here();
        break;
      }
      case Node::Quest: {
        int split = Put(Inst{Op::Split});
        code[static_cast<size_t>(split)].x = Here();
        Emit(n.kids[0]);
        code[static_cast<size_t>(split)].y = Here();
        break;
      }
    }
  }

  std::string_view p_;
  bool noCase_;
  size_t pos_ = 0;
  std::vector<Node> nodes_;
  Program* prog_ = nullptr;
  bool failed_ = false;
  std::string error_;
};

struct Thread {
  int pc;
  size_t start;
};

class Matcher {
 public:
  Matcher(const Program& p, std::string_view text, size_t from, bool noCase)
      : prog_(p), text_(text), from_(from), noCase_(noCase), mark_(p.code.size(), 0) {}

  // from_ must not exceed the text size. Threads in clist are ordered by start, because survivors
  // keep their order and a new attempt joins last.
  RegexMatch Run() {
    std::vector<Thread> clist, nlist;
    size_t pos = from_;
    ++gen_;
    Add(clist, 0, pos, pos);
    while (pos < text_.size() && !(clist.empty() && found_)) {
      // first ignores ^, so the search start itself must not be skipped.
      if (!found_ && pos > from_ && OnlyStartedAt(clist, pos) && !CanStart(pos)) {
        // Nothing in flight: jump to the next character that can begin a
        // match (or the end, where $ or an empty match may still hold).
        while (pos < text_.size() && !CanStart(pos)) ++pos;
        // A new generation is needed, or Add would find instruction 0 already marked and add
        // nothing.
        ++gen_;
        clist.clear();
        Add(clist, 0, pos, pos);
        continue;
      }
      unsigned char c = static_cast<unsigned char>(text_[pos]);
      if (noCase_) c = Fold(c);
      ++gen_;
      nlist.clear();
      for (const Thread& t : clist) {
        // A later start cannot beat a match already found; an equal or earlier one still can.
        if (found_ && t.start > bestStart_) continue;
        const Inst& in = prog_.code[static_cast<size_t>(t.pc)];
        bool ok = (in.op == Op::Char && in.c == c) || in.op == Op::Any ||
                  (in.op == Op::Set && prog_.sets[static_cast<size_t>(in.set)].test(c));
        if (ok) Add(nlist, t.pc + 1, t.start, pos + 1);
      }
      ++pos;
      if (!found_) Add(nlist, 0, pos, pos);
      clist.swap(nlist);
    }
    RegexMatch m;
    if (found_) {
      m.position = static_cast<int>(bestStart_) + 1;
      m.length = static_cast<int>(bestEnd_ - bestStart_);
    }
    return m;
  }

 private:
  bool CanStart(size_t pos) const {
    unsigned char c = static_cast<unsigned char>(text_[pos]);
    return prog_.first.test(noCase_ ? Fold(c) : c);
  }
  // Threads that started at pos have taken no character, so dropping them loses nothing when that
  // character cannot start a match.
  static bool OnlyStartedAt(const std::vector<Thread>& list, size_t pos) {
    for (const Thread& t : list)
      if (t.start != pos) return false;
    return true;
  }

  // Follows every empty transition from pc at pos; threads waiting for a
  // character join `list`.  A pc already reached at this position is not
  // taken again: the thread that got there first started earlier.
  void Add(std::vector<Thread>& list, int pc, size_t start, size_t pos) {
    stack_.clear();
    stack_.push_back(pc);
    while (!stack_.empty()) {
      int at = stack_.back();
      stack_.pop_back();
      // Also ends cycles of empty transitions, as in \(a*\)*.
      if (mark_[static_cast<size_t>(at)] == gen_) continue;
      mark_[static_cast<size_t>(at)] = gen_;
      const Inst& in = prog_.code[static_cast<size_t>(at)];
      switch (in.op) {
        case Op::Jmp: stack_.push_back(in.x); break;
        case Op::Split:
          stack_.push_back(in.y);
          stack_.push_back(in.x);
          break;
        case Op::Bol:
          // ^ holds at the search start, which need not be the start of the text.
          if (pos == from_) stack_.push_back(at + 1);
          break;
        case Op::Eol:
          if (pos == text_.size()) stack_.push_back(at + 1);
          break;
        case Op::Match:
          if (!found_ || start < bestStart_ || (start == bestStart_ && pos > bestEnd_)) {
            found_ = true;
            bestStart_ = start;
            bestEnd_ = pos;
          }
          break;
        default: list.push_back(Thread{at, start}); break;
      }
    }
  }

  const Program& prog_;
  std::string_view text_;
  size_t from_;
  bool noCase_;
  // The generation in which each instruction was last reached; raising gen_ clears all marks at
  // once. gen_ is raised before the first Add, so the initial zeros count as unmarked.
  std::vector<uint64_t> mark_;
  uint64_t gen_ = 0;
  std::vector<int> stack_;
  bool found_ = false;
  size_t bestStart_ = 0, bestEnd_ = 0;
};

}  // namespace

RegexMatch RegexFind(std::string_view pattern, std::string_view text, int start, bool noCase) {
  RegexMatch m;
  if (pattern.size() > kMaxRegexPattern) {
    m.error = ErrBadParameter;
    SetError(m.error, "Regular expression error: pattern longer than " +
                          std::to_string(kMaxRegexPattern) + " characters");
    return m;
  }
  Program prog;
  Compiler compiler(pattern, noCase);
  if (!compiler.Build(&prog)) {
    m.error = ErrBadParameter;
    SetError(m.error, compiler.error());
    return m;
  }
  ClearError();
  // Positions are 1-based and anything below 1 means the start. With a text of 3 characters, start
  // 4 still permits an empty match at the end, and 5 finds nothing without an error.
  size_t from = start < 1 ? 0 : static_cast<size_t>(start) - 1;
  if (from > text.size()) return m;
  return Matcher(prog, text, from, noCase).Run();
}

int RegexSearch(std::string_view pattern, std::string_view text, int start, bool noCase) {
  // A bad pattern can be told from a missing match by the error state RegexFind leaves.
  return RegexFind(pattern, text, start, noCase).position;
}

std::string RegexEscape(std::string_view text) {
  std::string r;
  for (char c : text) {
    // Parentheses and | stay as they are, because a backslash would make them special here.
    if (std::string_view(".[]*+?^$\\").find(c) != std::string_view::npos) r += '\\';
    r += c;
  }
  return r;
}

}  // namespace rt
