#include "runtime/storage/filter_sql.h"

#include <optional>

#include "runtime/storage/sqlite/sqlite_schema.h"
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
    std::string col = sql::FieldColumn(c.field);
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
    const Expr* l = e.arg(0);
    const Expr* r = e.arg(1);
    ExprOp op = e.op();
    auto lc = ColumnOf(*l);
    if (!lc) {
      std::swap(l, r);
      op = Flipped(op);
      lc = ColumnOf(*l);
      if (!lc) return std::nullopt;
    }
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
      if (r->kind() != ExprKind::String) return std::nullopt;
      std::string lit = r->text();
      if (Decimal::Parse(lit)) return std::nullopt;
      while (!lit.empty() && lit.back() == ' ') lit.pop_back();
      args.emplace_back(std::move(lit));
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
};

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
  for (const Expr* term : terms) {
    auto c = t.Cond(*term, out.args);
    if (!c) {
      out.complete = false;
      continue;
    }
    out.condition += out.condition.empty() ? *c : " AND " + *c;
  }
  return out;
}

}  // namespace rt
