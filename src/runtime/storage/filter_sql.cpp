#include "runtime/storage/filter_sql.h"

#include <map>
#include <optional>

#include "runtime/storage/table_columns.h"
#include "runtime/storage/str_cat.h"

namespace rt {
namespace {

struct Column {
  int field = 0;
  const FieldDesc* desc = nullptr;
  bool upper = false;  // UPPER(field)
};

class Translator {
 public:
  explicit Translator(const FileDecl& decl) : decl_(decl) {
    keyField_.assign(decl.Layout().FieldCount() + 1, false);
    for (int k = 1; k <= decl.KeyCount(); ++k) {
      for (const auto& c : decl.Key(k)->components) keyField_[c.field] = true;
    }
    noCaseKeyField_.assign(decl.Layout().FieldCount() + 1, false);
    for (int k = 1; k <= decl.KeyCount(); ++k) {
      for (const auto& part : KeyOrderOf(decl, k)) {
        if (part.noCase) noCaseKeyField_[part.field] = true;
      }
    }
  }

  // The condition for `e`, appending its parameters to `args`; nullopt when
  // it does not translate.
  std::optional<std::string> Cond(const Expr& e, std::vector<SqlValue>& args) const {
    switch (e.kind()) {
      case ExprKind::Binary: {
        if (e.op() == ExprOp::And || e.op() == ExprOp::Or) {
          size_t mark = args.size();
          auto a = Cond(*e.arg(0), args);
          auto b = a ? Cond(*e.arg(1), args) : std::nullopt;
          if (!a || !b) {
            args.resize(mark);
            return std::nullopt;
          }
          return "(" + *a + (e.op() == ExprOp::And ? " AND " : " OR ") + *b + ")";
        }
        if (IsComparison(e.op())) return Comparison(e, args);
        return std::nullopt;
      }
      case ExprKind::Unary: {
        if (e.op() != ExprOp::Not) return std::nullopt;
        auto a = Cond(*e.arg(0), args);
        if (!a) return std::nullopt;
        return "(NOT " + *a + ")";
      }
      case ExprKind::Name: {
        auto c = ColumnOf(e);
        if (!c || c->upper) return std::nullopt;
        if (IsText(*c)) return StrCat("(", Ref(*c), " <> '')");
        if (SqlKindOf(*c->desc) != SqlKind::Integer) return std::nullopt;
        return StrCat("(", Ref(*c), " <> 0)");
      }
      default:
        return std::nullopt;
    }
  }

 private:
  static bool IsText(const Column& c) {
    return c.desc->type == FieldType::String || c.desc->type == FieldType::CString;
  }

  std::optional<Column> ColumnOf(const Expr& e) const {
    if (e.kind() == ExprKind::Call && e.func() == ExprFunc::Upper && e.args().size() == 1) {
      auto c = ColumnOf(*e.arg(0));
      if (!c || c->upper || !IsText(*c)) return std::nullopt;
      c->upper = true;
      return c;
    }
    if (e.kind() != ExprKind::Name) return std::nullopt;
    int f = decl_.Layout().FindField(e.text());
    if (f == 0) return std::nullopt;
    return Column{f, decl_.Layout().Field(f), false};
  }

  // Key fields are never stored NULL; other fields may be (SETNULLS), and
  // the runtime reads a NULL field as blank.
  std::string Ref(const Column& c) const {
    std::string col = FieldColumn(c.field);
    if (!keyField_[c.field]) col = "IFNULL(" + col + (IsText(c) ? ", '')" : ", 0)");
    return c.upper ? "upper(" + col + ")" : col;
  }

  static const char* Sql(ExprOp op) {
    switch (op) {
      case ExprOp::Eq: return " = ";
      case ExprOp::Ne: return " <> ";
      case ExprOp::Lt: return " < ";
      case ExprOp::Le: return " <= ";
      case ExprOp::Gt: return " > ";
      case ExprOp::Ge: return " >= ";
      default: return nullptr;
    }
  }

  static ExprOp Flipped(ExprOp op) {
    switch (op) {
      case ExprOp::Lt: return ExprOp::Gt;
      case ExprOp::Le: return ExprOp::Ge;
      case ExprOp::Gt: return ExprOp::Lt;
      case ExprOp::Ge: return ExprOp::Le;
      default: return op;
    }
  }

  // A comparison read with its column first ("5 < A" as "A > 5"); lc is
  // empty when neither side is a column.
  struct Sides {
    const Expr* l;
    const Expr* r;
    ExprOp op;
    std::optional<Column> lc;
  };
  Sides ColumnFirst(const Expr& e) const {
    Sides s{e.arg(0), e.arg(1), e.op(), ColumnOf(*e.arg(0))};
    if (!s.lc) {
      std::swap(s.l, s.r);
      s.op = Flipped(s.op);
      s.lc = ColumnOf(*s.l);
    }
    return s;
  }

  // An integer column holds units of 10^-places: a literal translates when
  // it is exactly a whole number of them.
  static std::optional<int64_t> Units(const Decimal& d, const FieldDesc& f) {
    int places = f.type == FieldType::Decimal ? f.places : 0;
    Decimal r = d.Rescaled(places);
    if (r.Overflowed() || !(r == d)) return std::nullopt;
    __int128 u = r.Units();
    if (u > INT64_MAX || u < INT64_MIN) return std::nullopt;
    return static_cast<int64_t>(u);
  }

  std::optional<std::string> Comparison(const Expr& e, std::vector<SqlValue>& args) const {
    auto [l, r, op, lc] = ColumnFirst(e);
    if (!lc) return std::nullopt;
    const char* sqlOp = Sql(op);
    if (!sqlOp) return std::nullopt;
    if (auto rc = ColumnOf(*r)) {
      // Two numeric fields of one scale; texts could both read as numbers.
      if (IsText(*lc) || IsText(*rc) || SqlKindOf(*lc->desc) != SqlKind::Integer ||
          SqlKindOf(*rc->desc) != SqlKind::Integer)
        return std::nullopt;
      int pl = lc->desc->type == FieldType::Decimal ? lc->desc->places : 0;
      int pr = rc->desc->type == FieldType::Decimal ? rc->desc->places : 0;
      if (pl != pr) return std::nullopt;
      return StrCat("(", Ref(*lc), sqlOp, Ref(*rc), ")");
    }
    if (IsText(*lc)) {
      auto lit = TextLiteral(*r);
      if (!lit) return std::nullopt;
      args.emplace_back(std::move(*lit));
      return StrCat("(", Ref(*lc), sqlOp, "?)");
    }
    if (lc->upper || r->kind() != ExprKind::Number || SqlKindOf(*lc->desc) != SqlKind::Integer) {
      return std::nullopt;
    }
    auto units = Units(r->number(), *lc->desc);
    if (!units) return std::nullopt;
    args.emplace_back(*units);
    return StrCat("(", Ref(*lc), sqlOp, "?)");
  }

  const FileDecl& decl_;
  std::vector<bool> keyField_;
  std::vector<bool> noCaseKeyField_;

 public:
  // A string literal, or UPPER of one, as the runtime compares it (upper-
  // cased, trailing blanks dropped); nullopt for a text that reads as a
  // number, which the runtime would compare numerically.
  static std::optional<std::string> TextLiteral(const Expr& e) {
    bool upper = false;
    const Expr* x = &e;
    if (x->kind() == ExprKind::Call && x->func() == ExprFunc::Upper && x->args().size() == 1) {
      upper = true;
      x = x->arg(0);
    }
    if (x->kind() != ExprKind::String) return std::nullopt;
    std::string lit = x->text();
    if (upper) {
      for (char& ch : lit) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
      }
    }
    if (Decimal::Parse(lit)) return std::nullopt;
    while (!lit.empty() && lit.back() == ' ') lit.pop_back();
    if (Decimal::Parse(lit)) return std::nullopt;
    return lit;
  }

  // What a top-level term tells about a text component of a
  // case-insensitive key: field op literal, or UPPER(field) op literal.
  struct Hint {
    int field = 0;
    ExprOp op = ExprOp::Eq;
    std::string value;
    bool upper = false;
  };
  std::optional<Hint> HintOf(const Expr& e) const {
    if (e.kind() != ExprKind::Binary || !IsComparison(e.op()) || e.op() == ExprOp::Ne) return std::nullopt;
    auto [l, r, op, lc] = ColumnFirst(e);
    if (!lc || !IsText(*lc) || !noCaseKeyField_[lc->field]) return std::nullopt;
    auto lit = TextLiteral(*r);
    if (!lit) return std::nullopt;
    // Plain text compares byte by byte, which orders unlike the key; only
    // its equality narrows the key's range.
    if (!lc->upper && op != ExprOp::Eq) return std::nullopt;
    return Hint{lc->field, op, std::move(*lit), lc->upper};
  }

};

// Seeking on a case-insensitive key.  Its index collates NOCASE, which
// folds letters to lower case, while UPPER(field) compares folded to upper
// case: the two orders agree except where one of [ \ ] ^ _ ` meets a
// letter (below the letters in one, above them in the other).  So the
// exact comparison stays in the condition, and beside it goes a range of
// the index that holds every row it can accept, which SQLite seeks to.
bool IsLetter(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool IsBetweenCases(unsigned char c) { return c >= 0x5B && c <= 0x60; }
unsigned char Lower(unsigned char c) { return IsLetter(c) ? static_cast<unsigned char>(c + 32) : c; }
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(Lower(static_cast<unsigned char>(c)));
  return out;
}
bool HasLowerCase(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 'a' && c <= 'z') return true;
  }
  return false;
}
// The least text above every text that begins with s; nullopt when none.
std::optional<std::string> AfterPrefix(std::string s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) == 0xFF) s.pop_back();
  if (s.empty()) return std::nullopt;
  s.back() = static_cast<char>(static_cast<unsigned char>(s.back()) + 1);
  return s;
}

struct IndexRange {
  std::optional<std::string> low;   // field >= low
  std::optional<std::string> high;  // field < high, or <= when highInclusive
  bool highInclusive = false;
  // Where low passed a letter of the lower bound: the beginnings before
  // it, the first first.  A text that begins with one and goes on with a
  // character between the cases passes too, below low; the statement
  // looks for one and, where there is, starts at its beginning instead.
  std::vector<std::string> detours;
};

// The bounds for one side alone: UPPER(field) >= lo, or <= hi, character
// by character.  Texts that pass in upper case go on passing folded to
// lower case as long as the character is neutral.  Above a letter of lo
// lie, in upper case, the six characters between the cases, which fold to
// below it: a detour (IndexRange::detours).  Above one of those six lie no
// letters, so it goes on.  Below a letter of hi lie only
// letters and neutral characters below the letters, which stay below it:
// it goes on; below one of the six lie all the letters, which fold to
// above it: the range ends after the small letters.
std::string LowFrom(const std::string& before, std::string_view lo, std::vector<std::string>& detours) {
  std::string out = before;
  for (unsigned char c : lo) {
    if (IsLetter(c)) detours.push_back(out);
    out += static_cast<char>(Lower(c));
  }
  return out;
}
std::string HighFrom(std::string_view hi, bool* inclusive) {
  std::string out;
  *inclusive = false;
  for (unsigned char c : hi) {
    if (IsBetweenCases(c)) return out + '{';
    out += static_cast<char>(Lower(c));
  }
  *inclusive = true;
  return out;
}

// For upper-cased texts lo <= UPPER(field) <= hi (either may be absent).
IndexRange RangeFor(const std::optional<std::string>& lo, const std::optional<std::string>& hi) {
  IndexRange r;
  if (lo && hi) {
    // Every text between two texts begins with their common beginning;
    // where they part, at k, its character c lies between theirs, a and
    // b.  One with c = a goes on only above lo's rest, one with c = b only
    // below hi's, one in between takes any rest.  Folded to lower case, c
    // lies between a and b folded, except that from a letter a up to a
    // character b beyond the letters the six characters between the cases
    // come in, below the letters in lower case, and from below the
    // letters up to a b between the cases the letters come in, above b.
    size_t k = 0;
    while (k < lo->size() && k < hi->size() && (*lo)[k] == (*hi)[k]) ++k;
    std::string prefix = Lower(lo->substr(0, k));
    bool loEnds = k == lo->size(), hiEnds = k == hi->size();
    unsigned char a = loEnds ? 0 : (*lo)[k], b = hiEnds ? 0 : (*hi)[k];
    if (hiEnds || (!loEnds && a > b)) {
      // lo = hi, or lo above hi: no text beyond the one equal to both.
      r.low = r.high = Lower(*hi);
      r.highInclusive = true;
      return r;
    }
    if (loEnds) {
      r.low = prefix;
    } else {
      if (IsLetter(a) && !IsLetter(b)) r.detours.push_back(prefix);
      r.low = LowFrom(prefix + static_cast<char>(Lower(a)), std::string_view(*lo).substr(k + 1), r.detours);
    }
    if (IsBetweenCases(b) && (loEnds || a <= 'Z')) {
      r.high = AfterPrefix(prefix + 'z');
    } else {
      r.high = prefix + static_cast<char>(Lower(b)) + HighFrom(std::string_view(*hi).substr(k + 1), &r.highInclusive);
    }
    return r;
  }
  if (lo) r.low = LowFrom("", *lo, r.detours);
  if (hi) r.high = HighFrom(*hi, &r.highInclusive);
  return r;
}

void Conjuncts(const Expr* e, std::vector<const Expr*>& out) {
  if (e->kind() == ExprKind::Binary && e->op() == ExprOp::And) {
    Conjuncts(e->arg(0), out);
    Conjuncts(e->arg(1), out);
  } else {
    out.push_back(e);
  }
}

}  // namespace

FilterSql TranslateFilter(const Expr* root, const FileDecl& decl) {
  FilterSql out;
  if (!root) {
    out.complete = true;
    return out;
  }
  Translator t(decl);
  std::vector<const Expr*> terms;
  Conjuncts(root, terms);
  out.complete = true;
  std::map<int, std::vector<Translator::Hint>> hints;
  for (const Expr* term : terms) {
    if (auto h = t.HintOf(*term)) hints[h->field].push_back(std::move(*h));
  }
  auto add = [&](std::string c) { out.condition += out.condition.empty() ? c : " AND " + c; };
  for (auto& [field, list] : hints) {
    std::string col = StrCat(FieldColumn(field), " COLLATE NOCASE");
    std::optional<std::string> eq, lo, hi;
    for (const auto& h : list) {
      if (h.op == ExprOp::Eq) eq = h.value;
      if (!h.upper || HasLowerCase(h.value)) continue;
      if (h.op == ExprOp::Ge || h.op == ExprOp::Gt) lo = h.value;
      if (h.op == ExprOp::Le || h.op == ExprOp::Lt) hi = h.value;
    }
    if (eq) {
      add(StrCat("(", col, " = ?)"));
      out.args.emplace_back(*eq);
      continue;
    }
    IndexRange r = RangeFor(lo, hi);
    if (r.low && r.detours.empty()) {
      add(StrCat("(", col, " >= ?)"));
      out.args.emplace_back(*r.low);
    } else if (r.low) {
      // One look in the index per detour, in the same statement (so the
      // same snapshot); without such texts the range starts at low.
      std::string start = "CASE";
      for (const std::string& d : r.detours) {
        start += StrCat(" WHEN EXISTS (SELECT 1 FROM records WHERE ", col, " >= ? AND ", col, " < ?) THEN ?");
        out.args.emplace_back(d + '[');
        out.args.emplace_back(d + 'a');
        out.args.emplace_back(d + '[');
      }
      add(StrCat("(", col, " >= ", start, " ELSE ? END)"));
      out.args.emplace_back(*r.low);
    }
    if (r.high) {
      add(StrCat("(", col, r.highInclusive ? " <= ?)" : " < ?)"));
      out.args.emplace_back(*r.high);
    }
  }
  for (const Expr* term : terms) {
    auto c = t.Cond(*term, out.args);
    if (!c) {
      out.complete = false;
      continue;
    }
    add(*c);
  }
  return out;
}

}  // namespace rt
