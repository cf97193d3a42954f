/*
 * Filters each page font stack down to the families fontconfig can supply on this machine and
 * writes the result as a script that sets properties on the root element. A list is split at its
 * unquoted commas, an item stays when it is an unquoted generic or when its bare name passes the
 * caller's test, and what is left is joined again. For the page's own stacks that test accepts the
 * families the page serves first and asks fontconfig only about the rest. The outcome is worked
 * out once and later callers share it by reference.
 */
#include "platform/font_stacks.hpp"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <memory>

#include "platform/json_text.hpp"

namespace ostrane::platform {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only ASCII letters fold, so the other bytes of a UTF-8 name must be equal and the locale plays
// no part.
bool ascii_iequal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

// The keywords CSS gives a generic meaning when unquoted; the engine resolves them itself.
bool is_generic(std::string_view bare) {
  static constexpr std::array<std::string_view, 13> kGeneric{
      "serif",   "sans-serif", "monospace", "cursive",    "fantasy", "system-ui", "ui-serif",
      "ui-sans-serif", "ui-monospace", "ui-rounded", "math", "emoji", "fangsong"};
  return std::any_of(kGeneric.begin(), kGeneric.end(), [&](std::string_view g) { return ascii_iequal(g, bare); });
}

// A quoted name without its quotes and escapes; a bare name with its inner spaces made single.
std::string family_name(std::string_view item) {
  std::string out;
  if (!item.empty() && (item.front() == '"' || item.front() == '\'')) {
    const char quote = item.front();
    for (std::size_t i = 1; i < item.size(); ++i) {
      // The character after a backslash is taken as it stands, so an escaped quote does not end
      // the name.
      if (item[i] == '\\' && i + 1 < item.size()) out += item[++i];
      else if (item[i] == quote) break;
      else out += item[i];
    }
    return out;
  }
  // A run of spaces is only noted here and written before the next character, so "  Noto   Sans "
  // becomes "Noto Sans" with nothing at either end.
  bool gap = false;
  for (char c : item) {
    if (is_space(c)) {
      gap = !out.empty();
      continue;
    }
    if (gap) out += ' ';
    gap = false;
    out += c;
  }
  return out;
}

struct PatternFree {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

// The pattern for the family after the configuration's substitutions, as the engine builds it.
Pattern configured_pattern(const std::string& family) {
  Pattern p(FcPatternCreate());
  if (!p) return p;
  FcPatternAddBool(p.get(), FC_SCALABLE, FcTrue);
  if (!FcPatternAddString(p.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()))) return nullptr;
  // The configuration's rules go first and the defaults then fill in what they left unset;
  // fontconfig wants both done before FcFontMatch.
  FcConfigSubstitute(nullptr, p.get(), FcMatchPattern);
  FcDefaultSubstitute(p.get());
  return p;
}

// The string belongs to the pattern, so it is copied and may outlive it; a pattern without a
// family gives an empty name.
std::string first_family(FcPattern* p) {
  FcChar8* s = nullptr;
  if (FcPatternGetString(p, FC_FAMILY, 0, &s) != FcResultMatch || !s) return {};
  return reinterpret_cast<const char*>(s);
}

// The families the configuration binds to `family` as well as weakly: every one up to the last
// that is not weak (later weak ones are the configuration's defaults, not aliases).
bool strongly_aliased(const std::string& family, const std::string& other) {
  Pattern p = configured_pattern(family);
  if (!p) return false;
  std::vector<std::string> names;
  // With bindings strong, weak, strong, weak this ends at 2: names 0 to 2 count, the weak one
  // between included, and name 3 does not. When all are weak it stays -1 and the search below
  // looks at nothing.
  int last_strong = -1;
  FcValue value;
  FcValueBinding binding;
  for (int id = 0; FcPatternGetWithBinding(p.get(), FC_FAMILY, id, &value, &binding) == FcResultMatch; ++id) {
    // A value that is not a string still takes a place, so positions in names stay equal to the
    // fontconfig ids.
    names.emplace_back(value.type == FcTypeString ? reinterpret_cast<const char*>(value.u.s) : "");
    if (binding != FcValueBindingWeak) last_strong = id;
  }
  for (int id = 0; id <= last_strong; ++id)
    if (names[static_cast<std::size_t>(id)] == other) return true;
  return false;
}

// The pattern goes to FcFontList without substitutions, so aliases from the configuration do not
// count as installed here.
bool fontconfig_lists(const std::string& family) {
  Pattern p(FcPatternCreate());
  if (!p || !FcPatternAddString(p.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()))) return false;
  FcObjectSet* only_family = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* found = FcFontList(nullptr, p.get(), only_family);
  const bool any = found && found->nfont > 0;
  if (found) FcFontSetDestroy(found);
  FcObjectSetDestroy(only_family);
  return any;
}

}  // namespace

std::vector<std::string> split_font_list(std::string_view list) {
  std::vector<std::string> out;
  std::size_t start = 0;
  char quote = 0;
  // The loop takes one step past the end, so the last item, which no comma follows, is cut off by
  // the same lines as the others.
  for (std::size_t i = 0; i <= list.size(); ++i) {
    if (i < list.size()) {
      const char c = list[i];
      if (quote) {
        if (c == '\\') ++i;
        else if (c == quote) quote = 0;
        continue;
      }
      if (c == '"' || c == '\'') {
        quote = c;
        continue;
      }
      if (c != ',') continue;
    }
    std::string_view item = trim(list.substr(start, i - start));
    // Items that are empty after trimming are dropped, so "a, ,b" gives two; callers may rely on
    // each item having a first character.
    if (!item.empty()) out.emplace_back(item);
    start = i + 1;
  }
  return out;
}

std::string keep_usable_families(std::string_view list, const std::function<bool(std::string_view)>& usable) {
  std::string out;
  for (const std::string& item : split_font_list(list)) {
    const bool quoted = item.front() == '"' || item.front() == '\'';
    // A quoted "serif" skips the generic test and is judged by name like any other family.
    const bool keep = (!quoted && is_generic(item)) || usable(family_name(item));
    if (!keep) continue;
    if (!out.empty()) out += ", ";
    out += item;
  }
  return out;
}

bool fontconfig_can_use(std::string_view family) {
  const std::string name(family);
  if (name.empty()) return false;
  if (fontconfig_lists(name)) return true;
  Pattern p = configured_pattern(name);
  if (!p) return false;
  // FcFontMatch returns the nearest font it has whatever was asked for, so a match alone proves
  // nothing. The matched family must be the one that stands first after substitution, or a strong
  // alias of it.
  const std::string configured = first_family(p.get());
  FcResult result;
  Pattern match(FcFontMatch(nullptr, p.get(), &result));
  if (!match) return false;
  const std::string matched = first_family(match.get());
  if (matched.empty()) return false;
  return ascii_iequal(configured, matched) || strongly_aliased(configured, matched);
}

const std::vector<FontStack>& resolved_font_stacks() {
  // The static's initialiser runs once, even when several threads make the first call together;
  // fonts installed later are not noticed.
  static const std::vector<FontStack> resolved = [] {
    const auto& served = page_served_families();
    auto usable = [&](std::string_view family) {
      for (const std::string& s : served)
        if (ascii_iequal(s, family)) return true;
      return fontconfig_can_use(family);
    };
    std::vector<FontStack> out;
    // A stack that loses every family stays in the result with an empty list. setProperty with an
    // empty value removes the inline property, so the style sheet's own value then applies.
    for (const FontStack& s : page_font_stacks()) out.push_back({s.property, keep_usable_families(s.list, usable)});
    return out;
  }();
  return resolved;
}

std::string font_stacks_script(const std::vector<FontStack>& stacks) {
  // The function wrapper keeps r out of the page's globals, and the script does nothing while
  // there is no root element.
  std::string out = "(function(){var r=document.documentElement;if(!r)return;";
  for (const FontStack& s : stacks) out += "r.style.setProperty(" + json_quote(s.property) + "," + json_quote(s.list) + ");";
  out += "})();";
  return out;
}

}  // namespace ostrane::platform
