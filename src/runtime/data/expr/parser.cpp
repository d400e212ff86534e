/*
 * Turns a filter or an order text into an expression tree by recursive descent, lexing one token
 * at a time instead of the whole text up front. ParseBinary climbs precedence levels and gets its
 * operands from ParseUnary, which falls to ParsePrimary for literals, names, calls and
 * parentheses. These methods share the current token cur_, so each must leave it on the first
 * token it did not use. A null node means that Fail has recorded an error, and callers pass the
 * null up. ParseExpression and ParseOrder then copy that error into the result or hand over the
 * finished tree.
 */
#include "runtime/data/expr/parser.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

#include "runtime/core/error_state.h"

namespace rt {
namespace {

enum class Tok { End, Number, String, Ident, Op, LParen, RParen, Comma, Bad };

struct Token {
  Tok kind = Tok::End;
  size_t pos = 0;  // 0-based start
  // Advance resumes here; a default Token has end 0, which makes the first Advance read the start
  // of the text.
  size_t end = 0;  // one past the end
  std::string_view text;  // the token as written
  std::string value;      // String: the literal's text; Bad: what is wrong
};

bool IsAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return IsAlpha(c) || IsDigit(c) || c == ':'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Lexing is a pure function of the position, so the parser can look ahead
// by lexing again.
Token Lex(std::string_view s, size_t pos) {
  while (pos < s.size() && IsBlank(s[pos])) ++pos;
  Token t;
  t.pos = pos;
  // The End token sits one past the last byte, so "1+" reports its missing operand at column 3.
  if (pos >= s.size()) {
    t.end = pos;
    return t;
  }
  char c = s[pos];
  size_t i = pos;
  if (IsDigit(c) || (c == '.' && pos + 1 < s.size() && IsDigit(s[pos + 1]))) {
    while (i < s.size() && IsDigit(s[i])) ++i;
    if (i < s.size() && s[i] == '.') {
      ++i;
      while (i < s.size() && IsDigit(s[i])) ++i;
    }
    // An exponent counts only when a digit follows; "2e" is the number 2 and then the name e.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
      size_t j = i + 1;
      if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
      if (j < s.size() && IsDigit(s[j])) {
        while (j < s.size() && IsDigit(s[j])) ++j;
        i = j;
      }
    }
    t.kind = Tok::Number;
  } else if (IsAlpha(c)) {
    while (i < s.size() && IsNameChar(s[i])) ++i;
    t.kind = Tok::Ident;
  } else if (c == '\'') {
    ++i;
    for (;;) {
      if (i >= s.size()) {
        t.kind = Tok::Bad;
        t.value = "unterminated string";
        break;
      }
      if (s[i] == '\'') {
        // A doubled quote is one quote of the text, so 'O''B' yields O'B; a single one ends the
        // literal.
        if (i + 1 < s.size() && s[i + 1] == '\'') {
          t.value += '\'';
          i += 2;
          continue;
        }
        ++i;
        t.kind = Tok::String;
        break;
      }
      t.value += s[i++];
    }
  } else if (c == '(') {
    t.kind = Tok::LParen;
    ++i;
  } else if (c == ')') {
    t.kind = Tok::RParen;
    ++i;
  } else if (c == ',') {
    t.kind = Tok::Comma;
    ++i;
  } else {
    // Pairs are tried before single characters, or "<=" would split into "<" and "=". substr
    // clamps at the end of the text, so an operator in the last position needs no extra check.
    static constexpr std::string_view kTwo[] = {"<>", "<=", ">=", "=<", "=>", "~=", "~<", "~>"};
    t.kind = Tok::Op;
    i = pos + 1;
    for (std::string_view two : kTwo) {
      if (s.substr(pos, 2) == two) {
        i = pos + 2;
        break;
      }
    }
    if (i == pos + 1 && std::string_view("=<>~+-*/%&").find(c) == std::string_view::npos) {
      t.kind = Tok::Bad;
      t.value = "unexpected character '" + std::string(1, c) + "'";
    }
  }
  t.end = i;
  t.text = s.substr(pos, i - pos);
  return t;
}

struct FunctionInfo {
  std::string_view name;
  ExprFunc func;
  int minArgs;
  int maxArgs;
};

constexpr FunctionInfo kFunctions[] = {
    {"UPPER", ExprFunc::Upper, 1, 1},       {"LOWER", ExprFunc::Lower, 1, 1},
    {"CLIP", ExprFunc::Clip, 1, 1},         {"LEFT", ExprFunc::Left, 1, 2},
    {"RIGHT", ExprFunc::Right, 1, 2},       {"SUB", ExprFunc::Sub, 2, 3},
    {"INSTRING", ExprFunc::InString, 2, 4}, {"LEN", ExprFunc::Len, 1, 1},
    {"ABS", ExprFunc::Abs, 1, 1},           {"INT", ExprFunc::Int, 1, 1},
    {"ROUND", ExprFunc::Round, 1, 2},       {"VAL", ExprFunc::Val, 1, 1},
    {"CHR", ExprFunc::Chr, 1, 1},           {"NUMERIC", ExprFunc::Numeric, 1, 1},
};

const FunctionInfo* FindFunction(std::string_view name) {
  for (const auto& f : kFunctions)
    if (SameWord(f.name, name)) return &f;
  return nullptr;
}

// Binary operators by precedence, loosest first.
// NOT (3) sits between AND and the comparisons; it is a prefix, parsed in
// ParseUnary.
constexpr int kPrecOr = 1, kPrecAnd = 2, kPrecCompare = 4, kPrecConcat = 5,
              kPrecSum = 6, kPrecProduct = 7;

int Precedence(ExprOp op) {
  switch (op) {
    case ExprOp::Or: return kPrecOr;
    case ExprOp::And: return kPrecAnd;
    case ExprOp::Concat: return kPrecConcat;
    case ExprOp::Add: case ExprOp::Sub: return kPrecSum;
    case ExprOp::Mul: case ExprOp::Div: case ExprOp::Mod: return kPrecProduct;
    default: return IsComparison(op) ? kPrecCompare : 0;
  }
}

// The ~ spellings read as negations: ~< is not less, hence Ge, and ~> is not greater, hence Le.
// Arithmetic operators, & and a lone ~ give nullopt.
std::optional<ExprOp> ComparisonOf(std::string_view op) {
  if (op == "=") return ExprOp::Eq;
  if (op == "<>" || op == "~=") return ExprOp::Ne;
  if (op == "<") return ExprOp::Lt;
  if (op == "<=" || op == "=<" || op == "~>") return ExprOp::Le;
  if (op == ">") return ExprOp::Gt;
  if (op == ">=" || op == "=>" || op == "~<") return ExprOp::Ge;
  return std::nullopt;
}

// What NOT followed by a comparison means.
ExprOp Negated(ExprOp op) {
  switch (op) {
    case ExprOp::Eq: return ExprOp::Ne;
    case ExprOp::Lt: return ExprOp::Ge;
    case ExprOp::Gt: return ExprOp::Le;
    default: return ExprOp::None;  // NOT <> and friends are not written
  }
}

class Parser {
 public:
  explicit Parser(std::string_view text) : src_(text) {}

  // Parses one expression; the caller checks what follows it.
  const Expr* ParseTop() {
    Advance();
    return ParseBinary(kPrecOr);
  }

  bool failed() const { return failed_; }
  int errorColumn() const { return errColumn_; }
  const std::string& errorMessage() const { return errMessage_; }
  const Token& current() const { return cur_; }
  void Advance() { cur_ = Lex(src_, cur_.end); }
  ExprTreeBuilder& builder() { return b_; }

  // A run of the same AND, OR or & ("a OR b OR c ...") becomes a balanced
  // tree: it means the same (these are associative, and evaluation still
  // goes left to right) but stays shallow however long the run, so a
  // generated filter with hundreds of terms neither hits the depth limit nor
  // makes an evaluator recurse deeply.  Other operators associate left.
  const Expr* ParseBinary(int minPrec) {
    const Expr* first = ParseUnary();
    if (!first) return nullptr;
    std::vector<const Expr*> run{first};
    std::vector<int> columns{0};  // columns[i]: the operator before run[i]
    ExprOp runOp = ExprOp::None;
    for (;;) {
      int column = Column(cur_.pos);
      ExprOp op = PeekBinary();
      int prec = Precedence(op);
      if (op == ExprOp::None || prec < minPrec) break;
      ConsumeBinary();
      const Expr* right = ParseBinary(prec + 1);
      if (!right) return nullptr;
      // A change of operator, or a repeat of one that must associate left, folds what is collected
      // into the new left operand. With "1-2-3" the run [1, 2] becomes the node 1-2 before 3 joins
      // it, giving (1-2)-3. On the first operator the run holds one node, which Fold returns as it
      // is.
      if (op != runOp || !Associative(op)) {
        const Expr* left = Fold(runOp, run, columns, 0, run.size());
        if (!left) return nullptr;
        run.assign({left});
        columns.assign({0});
        runOp = op;
      }
      run.push_back(right);
      columns.push_back(column);
    }
    return Fold(runOp, run, columns, 0, run.size());
  }

  // Keeps the first fault only, so a later call cannot replace the column and message. The false
  // it returns is dropped by callers that return a null node.
  bool Fail(size_t pos, std::string what) {
    if (!failed_) {
      failed_ = true;
      errColumn_ = Column(pos);
      errMessage_ = "Expression error at column " + std::to_string(errColumn_) + ": " + what;
    }
    return false;
  }

 private:
  int Column(size_t pos) const { return static_cast<int>(pos) + 1; }

  // Keeps the depth of every node so that over-deep trees are refused
  // before anything walks them recursively.
  const Expr* Track(const Expr* e, std::initializer_list<const Expr*> children) {
    int d = 0;
    for (const Expr* c : children) d = std::max(d, depth_[static_cast<size_t>(c->id())]);
    return Note(e, d + 1);
  }
  const Expr* Note(const Expr* e, int depth) {
    if (depth_.size() <= static_cast<size_t>(e->id())) depth_.resize(static_cast<size_t>(e->id()) + 1);
    depth_[static_cast<size_t>(e->id())] = depth;
    // A depth of 256 passes and 257 fails at the node's own column, turned back into a 0-based
    // position.
    if (depth > kMaxExprTreeDepth) {
      Fail(static_cast<size_t>(e->column() - 1), "expression too complex");
      return nullptr;
    }
    return e;
  }

  static bool Associative(ExprOp op) {
    return op == ExprOp::And || op == ExprOp::Or || op == ExprOp::Concat;
  }

  // run[lo, hi) joined by op, split in the middle.
  const Expr* Fold(ExprOp op, const std::vector<const Expr*>& run, const std::vector<int>& columns,
                   size_t lo, size_t hi) {
    if (hi - lo == 1) return run[lo];
    // The left half takes the odd node: three terms split as (a, b) and c, four as (a, b) and (c,
    // d). At least two nodes remain here, so mid lies above lo and columns[0], a filler, is not
    // read. The new node takes the column of the operator before run[mid], which joins the halves.
    size_t mid = lo + (hi - lo + 1) / 2;
    const Expr* left = Fold(op, run, columns, lo, mid);
    const Expr* right = left ? Fold(op, run, columns, mid, hi) : nullptr;
    if (!right) return nullptr;
    return Track(b_.Binary(op, left, right, columns[mid]), {left, right});
  }

  bool IsKeyword(const Token& t, std::string_view word) const {
    return t.kind == Tok::Ident && SameWord(t.text, word);
  }

  ExprOp PeekBinary() {
    if (cur_.kind == Tok::Op) {
      if (auto c = ComparisonOf(cur_.text)) return *c;
      switch (cur_.text[0]) {
        case '+': return ExprOp::Add;
        case '-': return ExprOp::Sub;
        case '*': return ExprOp::Mul;
        case '/': return ExprOp::Div;
        case '%': return ExprOp::Mod;
        case '&': return ExprOp::Concat;
        default: return ExprOp::None;
      }
    }
    if (IsKeyword(cur_, "AND")) return ExprOp::And;
    if (IsKeyword(cur_, "OR")) return ExprOp::Or;
    if (IsKeyword(cur_, "NOT")) {
      // Looks past NOT without moving cur_; NOT is a binary operator only when a comparison
      // follows.
      Token next = Lex(src_, cur_.end);
      if (next.kind == Tok::Op)
        if (auto c = ComparisonOf(next.text)) return Negated(*c);
    }
    return ExprOp::None;
  }

  // Call only after PeekBinary has returned an operator; "NOT =" takes two tokens and the others
  // take one.
  void ConsumeBinary() {
    if (IsKeyword(cur_, "NOT")) Advance();
    Advance();
  }

  // Counts nesting that costs a level of recursion.
  struct Nest {
    explicit Nest(Parser* p) : p_(p) { ++p_->nesting_; }
    ~Nest() { --p_->nesting_; }
    Parser* p_;
  };
  bool TooDeep() {
    // Level 200 is accepted and 201 refused. Fail returns false, so its negation reports true
    // here.
    if (nesting_ <= kMaxExprDepth) return false;
    return !Fail(cur_.pos, "expression nested too deeply");
  }

  const Expr* ParseUnary() {
    // Parentheses, call arguments and prefix operators all come back through here, so counting in
    // this one method bounds the recursion.
    Nest nest(this);
    if (TooDeep()) return nullptr;
    int column = Column(cur_.pos);
    if (cur_.kind == Tok::Op && (cur_.text == "-" || cur_.text == "+")) {
      bool neg = cur_.text == "-";
      Advance();
      // Calls itself so that signs may repeat, as in "--1". The sign binds before any binary
      // operator: "-2*3" is (-2)*3. A plus adds no node.
      const Expr* operand = ParseUnary();
      if (!operand) return nullptr;
      if (!neg) return operand;
      return Track(b_.Unary(ExprOp::Neg, operand, column), {operand});
    }
    if (IsKeyword(cur_, "NOT") || (cur_.kind == Tok::Op && cur_.text == "~")) {
      Advance();
      // The operand reaches through comparisons but stops at AND and OR: "NOT A = 1 AND B" is (NOT
      // (A = 1)) AND B.
      const Expr* operand = ParseBinary(kPrecCompare);
      if (!operand) return nullptr;
      return Track(b_.Unary(ExprOp::Not, operand, column), {operand});
    }
    return ParsePrimary();
  }

  const Expr* ParsePrimary() {
    // A copy, because Advance overwrites cur_; ParseName and ParseSql also rely on it while they
    // move on.
    Token t = cur_;
    int column = Column(t.pos);
    switch (t.kind) {
      case Tok::Number: {
        auto d = Decimal::Parse(t.text);
        if (!d || d->Overflowed()) return Fail(t.pos, "number out of range"), nullptr;
        Advance();
        return Note(b_.Number(*d, column), 1);
      }
      case Tok::String:
        Advance();
        return Note(b_.String(std::move(t.value), column), 1);
      case Tok::Bad:
        Fail(t.pos, t.value);
        return nullptr;
      case Tok::LParen: {
        Advance();
        const Expr* e = ParseBinary(kPrecOr);
        if (!e) return nullptr;
        if (cur_.kind != Tok::RParen) return Fail(cur_.pos, "expected ')'"), nullptr;
        Advance();
        return e;
      }
      case Tok::Ident:
        return ParseName(t, column);
      case Tok::End:
        Fail(t.pos, "expected an expression");
        return nullptr;
      default:
        Fail(t.pos, "expected an expression, found '" + std::string(t.text) + "'");
        return nullptr;
    }
  }

  const Expr* ParseName(const Token& t, int column) {
    if (IsKeyword(t, "AND") || IsKeyword(t, "OR") || IsKeyword(t, "NOT")) {
      Fail(t.pos, "expected an expression, found '" + std::string(t.text) + "'");
      return nullptr;
    }
    Advance();
    // Without a parenthesis even a function's name is a plain name, so LEFT alone gives a Name
    // node.
    if (cur_.kind != Tok::LParen) return Note(b_.Name(std::string(t.text), column), 1);
    if (SameWord(t.text, "SQL")) return ParseSql(t, column);
    const FunctionInfo* f = FindFunction(t.text);
    if (!f) {
      // NAME() calls a bound procedure: the same as naming it.
      Token next = Lex(src_, cur_.end);
      if (next.kind == Tok::RParen) {
        cur_ = next;
        Advance();
        return Note(b_.Name(std::string(t.text), column), 1);
      }
      Fail(t.pos, "unknown function '" + std::string(t.text) + "'");
      return nullptr;
    }
    Advance();  // past '('
    std::vector<const Expr*> args;
    int depth = 0;
    if (cur_.kind != Tok::RParen) {
      for (;;) {
        const Expr* a = ParseBinary(kPrecOr);
        if (!a) return nullptr;
        args.push_back(a);
        depth = std::max(depth, depth_[static_cast<size_t>(a->id())]);
        if (cur_.kind == Tok::Comma) {
          Advance();
          continue;
        }
        if (cur_.kind != Tok::RParen) return Fail(cur_.pos, "expected ')'"), nullptr;
        break;
      }
    }
    // Too few arguments are reported at the closing parenthesis, where the next one is missing,
    // and too many at the function name: SUB('a') fails at column 8.
    size_t closePos = cur_.pos;
    Advance();  // past ')'
    int n = static_cast<int>(args.size());
    if (n < f->minArgs || n > f->maxArgs) {
      std::string count = f->minArgs == f->maxArgs
                              ? std::to_string(f->minArgs)
                              : std::to_string(f->minArgs) + " to " + std::to_string(f->maxArgs);
      Fail(n < f->minArgs ? closePos : t.pos,
           std::string(f->name) + " takes " + count + (f->maxArgs == 1 ? " argument" : " arguments"));
      return nullptr;
    }
    return Note(b_.Call(f->func, std::string(t.text), std::move(args), column), depth + 1);
  }

  // SQL( raw text ): everything up to the matching ')' is kept as written;
  // quoted parts (with ' or ") may hold any parenthesis.
  const Expr* ParseSql(const Token& t, int column) {
    // Scans the source itself, as the lexer would refuse characters that raw SQL may contain. cur_
    // must still be the opening parenthesis. For SQL(a(b)c) depth goes 1, 2, 1, 0 and the raw text
    // is a(b)c.
    size_t i = cur_.end;  // just past '('
    size_t begin = i;
    int depth = 1;
    char quote = 0;
    for (; i < src_.size(); ++i) {
      char c = src_[i];
      if (quote) {
        if (c == quote) quote = 0;  // a doubled quote closes and reopens
        continue;
      }
      if (c == '\'' || c == '"') quote = c;
      else if (c == '(') ++depth;
      else if (c == ')' && --depth == 0) break;
    }
    if (i >= src_.size()) {
      Fail(t.pos, quote ? "unterminated string in SQL(...)" : "expected ')' to close SQL(");
      return nullptr;
    }
    std::string raw(src_.substr(begin, i - begin));
    // Puts the lexer just past the closing parenthesis, so that Advance does not tokenize the raw
    // text.
    cur_.end = i + 1;
    Advance();
    return Note(b_.Sql(std::move(raw), column), 1);
  }

  // src_ and the token texts are views, so the caller's text must outlive the parser.
  std::string_view src_;
  Token cur_;
  ExprTreeBuilder b_;
  std::vector<int> depth_;
  int nesting_ = 0;
  bool failed_ = false;
  int errColumn_ = 0;
  std::string errMessage_;
};

// Works for both result types, which share field names but no base. It runs before any lexing, and
// a text of exactly kMaxExprText bytes passes.
template <typename Result>
bool RefuseLong(std::string_view text, Result& r) {
  if (text.size() <= kMaxExprText) return false;
  r.error = ErrExpression;
  r.column = 1;
  r.message = "Expression error at column 1: expression longer than " +
              std::to_string(kMaxExprText) + " characters";
  return true;
}

template <typename Result>
void TakeError(const Parser& p, Result& r) {
  r.error = ErrExpression;
  r.column = p.errorColumn();
  r.message = p.errorMessage();
}

}  // namespace

ExprParse ParseExpression(std::string_view text) {
  ExprParse r;
  if (RefuseLong(text, r)) return r;
  Parser p(text);
  const Expr* root = p.ParseTop();
  // A complete expression must use up the text: "1 2" parses 1 and fails at column 3.
  if (root && p.current().kind != Tok::End) {
    const Token& t = p.current();
    if (t.kind == Tok::Bad) p.Fail(t.pos, t.value);
    else if (t.kind == Tok::RParen) p.Fail(t.pos, "unbalanced ')'");
    else p.Fail(t.pos, "unexpected '" + std::string(t.text) + "'");
  }
  if (p.failed()) {
    TakeError(p, r);
    return r;
  }
  r.tree = p.builder().Finish(root, std::string(text));
  return r;
}

OrderParse ParseOrder(std::string_view text) {
  OrderParse r;
  if (RefuseLong(text, r)) return r;
  Parser p(text);
  std::vector<OrderTerm> terms;
  // Peeks without moving the parser: a blank text has no terms and is valid, whereas ParseBinary
  // would demand an expression.
  if (Lex(text, 0).kind != Tok::End) {
    p.Advance();
    for (;;) {
      OrderTerm term;
      const Token& t = p.current();
      // The sign is taken here, before ParseBinary can see it, so "-A+B" sorts descending by A+B
      // and not by (-A)+B. t refers to cur_, so descending must be set before Advance changes it.
      if (t.kind == Tok::Op && (t.text == "+" || t.text == "-")) {
        term.descending = t.text == "-";
        p.Advance();
      }
      term.expr = p.ParseBinary(kPrecOr);
      if (!term.expr) break;
      terms.push_back(term);
      if (p.current().kind == Tok::Comma) {
        // A term must follow, so "A," fails at column 3.
        p.Advance();
        continue;
      }
      if (p.current().kind != Tok::End) {
        const Token& c = p.current();
        p.Fail(c.pos, c.kind == Tok::Bad ? c.value : "expected ',' or the end of the order text");
      }
      break;
    }
  }
  if (p.failed()) {
    TakeError(p, r);
    return r;
  }
  // There is no single root; the terms point into the tree, which keeps their nodes alive. terms
  // moves over only on success, so a failed result has none.
  r.tree = p.builder().Finish(nullptr, std::string(text));
  r.terms = std::move(terms);
  return r;
}

}  // namespace rt
