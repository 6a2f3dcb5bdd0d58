/*
 * A second, plain XML reader and writer that rebuilds what TXMLObject does on RefNode trees, plus
 * helpers that run both and report where they first disagree. RefParse clamps the range and hands
 * it to Parse. Parse finds each '<', reads a tag name and its properties, then recurses into the
 * stretch up to the matching end tag. Property reading (RefReadProperties, RefExtractProperty) and
 * all tag searches go through the quote-aware RefFindString. One RefContext is shared by the whole
 * recursion: it holds the root for handler paths, collects special-tag calls and counts created
 * nodes, which CompareParse checks against the fast reader along with the trees and RefAsString
 * output.
 */
#include "xml/XMLReference.h"

#include <algorithm>
#include <sstream>

namespace corvandel::xmlref {

namespace {

// Nesting limit below the root: the root parses at depth 0, so an element whose parent already
// sits at depth 256 makes that parent fail with error 6.
constexpr int kMaxDepth = 256;

// The byte at a 1-based position, or -1 outside the text.
int At(std::string_view text, Pos p) {
  // The cast to unsigned char keeps bytes 0x80 to 0xFF positive, so -1 always means outside the
  // text.
  return p >= 1 && p <= static_cast<Pos>(text.size()) ? static_cast<unsigned char>(text[p - 1]) : -1;
}

// Letters, digits and ! - : ? _ may form a tag name, so "!--" or "?xml" read as names; any other
// byte ends the name.
bool IsTagChar(int c) {
  return c == '!' || c == '-' || (c >= '0' && c <= '9') || c == ':' || c == '?' || (c >= 'A' && c <= 'Z') ||
         c == '_' || (c >= 'a' && c <= 'z');
}

// The whitespace trimmed from both ends of a text run before it becomes a value.
bool IsSkipChar(char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// Inclusive range, so Sub(text, 3, 2) is empty and Sub(text, 3, 3) is one byte.
std::string Sub(std::string_view text, Pos from, Pos to) {
  std::string out;
  for (Pos p = from; p <= to; ++p)
    out.push_back(static_cast<char>(At(text, p)));
  return out;
}

// Child indexes from root down to e, found by walking up Parent links; empty when e is root or has
// no parent.
std::vector<std::size_t> PathOf(const RefNode* e, const RefNode* root) {
  std::vector<std::size_t> path;
  while (e && e != root && e->Parent) {
    const auto& siblings = e->Parent->Childs;
    for (std::size_t i = 0; i < siblings.size(); ++i) {
      // The walk goes upward, so each index goes to the front: a grandchild at index 2 under child
      // 0 yields {0, 2}.
      if (siblings[i].get() == e) path.insert(path.begin(), i);
    }
    e = e->Parent;
  }
  return path;
}

// The same path for the fast reader's tree, read through GetChildCount and GetChilds.
std::vector<std::size_t> PathOf(const TXMLObject* e, const TXMLObject* root) {
  std::vector<std::size_t> path;
  while (e && e != root && e->Parent) {
    const TXMLObject* parent = e->Parent;
    for (int i = 0; i < parent->GetChildCount(); ++i) {
      if (parent->GetChilds(i) == e) path.insert(path.begin(), static_cast<std::size_t>(i));
    }
    e = parent;
  }
  return path;
}

// Each round takes the text before the next '<' as a value candidate, then reads one tag. Errors
// stop at once: 2 for an empty name, 1 for a bad byte after the name, 4 for a missing '>', 6 for
// too much depth, 3 for a missing end tag; a child's error is copied upward.
void Parse(RefNode& e, std::string_view text, Pos first, Pos last, RefContext& context, int depth) {
  // With no error, ErrorPos stays at first unless a recursed child overwrites it later.
  e.ErrorCode = 0;
  e.ErrorPos = first;
  Pos pos = first;
  while (pos <= last) {
    Pos lt = 0;
    for (Pos k = pos; k <= last; ++k) {
      if (At(text, k) == '<') {
        lt = k;
        break;
      }
    }
    // Without a further '<' the run reaches last.
    std::string run = Sub(text, pos, lt ? lt - 1 : last);
    while (!run.empty() && IsSkipChar(run.front()))
      run.erase(run.begin());
    while (!run.empty() && IsSkipChar(run.back()))
      run.pop_back();
    // Only non-empty runs assign, so in "a<c/>b" the value is first "a", then "b"; whitespace-only
    // runs leave the value as it was.
    if (!run.empty()) e.Value = run;
    if (lt == 0) return;
    Pos p = lt + 1;
    // The scan stops before last, so the byte at last never joins the name: "<ab" with last on 'b'
    // gives name "a" and error 1 at 'b'.
    while (p < last && IsTagChar(At(text, p)))
      ++p;
    const std::string name = Sub(text, lt + 1, p - 1);
    // "<>" or "< a>" gives an empty name.
    if (name.empty()) {
      e.ErrorCode = 2;
      e.ErrorPos = lt + 1;
      return;
    }
    const int terminator = At(text, p);
    // A tab or newline right after the name is error 1, not a separator.
    if (terminator != ' ' && terminator != '/' && terminator != '>') {
      e.ErrorCode = 1;
      e.ErrorPos = p;
      return;
    }
    // The node is counted before it is known to be special, so discarded special tags count too.
    auto x = std::make_unique<RefNode>();
    ++context.Creations;
    x->Name = name;
    x->Parent = &e;
    // Children inherit the handler flag, as CompareNodes expects.
    x->Handler = e.Handler;
    Pos gt = p;
    if (terminator == ' ' || terminator == '/') {
      // The quote-aware search means a '>' inside a quoted value does not end the tag.
      gt = RefFindString(">", text, p + 1, last);
      if (gt == 0) {
        e.ErrorCode = 4;
        e.ErrorPos = last;
        return;
      }
      // For "/>" the '/' is left out of the property stretch: in `<b x="2"/>` properties end on
      // the closing quote.
      RefReadProperties(*x, text, p + 1, At(text, gt - 1) == '/' ? gt - 2 : gt - 1);
    }
    // Tags starting with '!' or '?' are never kept as children and need no end tag; x is freed
    // when the round ends.
    if (name[0] == '!' || name[0] == '?') {
      if (e.Handler) context.Calls.push_back({PathOf(&e, context.Root), x->Name, x->Props, true});
      pos = gt + 1;
      continue;
    }
    // Checked after special tags, so those never hit the limit.
    if (depth + 1 > kMaxDepth) {
      e.ErrorCode = 6;
      e.ErrorPos = lt;
      return;
    }
    // The reference stays valid after the move because the unique_ptr keeps the node at the same
    // address.
    RefNode& child = *x;
    e.Childs.push_back(std::move(x));
    // With terminator '>' the byte before gt is the last name byte, which is never '/', so only
    // "/>" takes this path.
    if (At(text, gt - 1) == '/') {
      pos = gt + 1;
      continue;
    }
    // Exact-case, quote-aware, and the first occurrence after the start tag; same-named nested
    // elements are not counted.
    const Pos end = RefFindString("</" + name + ">", text, gt + 1, last);
    if (end == 0) {
      e.ErrorCode = 3;
      e.ErrorPos = last;
      return;
    }
    // The content is the stretch strictly between the start tag's '>' and the end tag's '<'.
    Parse(child, text, gt + 1, end - 1, context, depth + 1);
    // Copied on success too, so ErrorPos can end up as the last child's value.
    e.ErrorCode = child.ErrorCode;
    e.ErrorPos = child.ErrorPos;
    if (e.ErrorCode != 0) return;
    // Skips "</", the name and ">", that is name length plus 3 bytes.
    pos = end + static_cast<Pos>(name.size()) + 3;
  }
}

// ASCII only; bytes outside a-z stay as they are.
std::string Upper(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

// Only Type 0 properties, separated by single spaces, with upper-cased names.
std::string Attributes(const RefNode& e) {
  std::string out;
  int written = 0;
  for (const RefProp& p : e.Props) {
    if (p.Type != 0) continue;
    std::string value;
    // Each quote is doubled: say "hi" becomes say ""hi"".
    for (char c : p.Value)
      value += c == '"' ? std::string("\"\"") : std::string(1, c);
    out += (written++ ? " " : "") + Upper(p.Name) + "=\"" + value + "\"";
  }
  return out;
}

// {0, 2} becomes "/0/2/".
std::string Describe(const std::vector<std::size_t>& path) {
  std::string out = "/";
  for (std::size_t i : path)
    out += std::to_string(i) + "/";
  return out;
}

// Fields of this node are checked in a fixed order and only the first mismatch is reported. Then
// properties by index and children depth first, returning the first difference with its path.
std::string CompareNodes(const TXMLObject& a, const RefNode& b, const std::string& where) {
  std::ostringstream out;
  if (a.Name != b.Name)
    out << where << ": name '" << a.Name << "' vs '" << b.Name << "'";
  else if (a.GetValue() != b.Value)
    out << where << ": value '" << a.GetValue() << "' vs '" << b.Value << "'";
  else if (a.ErrorCode != b.ErrorCode || a.ErrorPos != b.ErrorPos)
    out << where << ": error " << a.ErrorCode << "@" << a.ErrorPos << " vs " << b.ErrorCode << "@"
        << b.ErrorPos;
  else if (static_cast<bool>(a.OnSpecialTag) != b.Handler)
    out << where << ": handler differs";
  else if (a.GetPropCount() != static_cast<int>(b.Props.size()))
    out << where << ": " << a.GetPropCount() << " props vs " << b.Props.size();
  else if (a.GetChildCount() != static_cast<int>(b.Childs.size()))
    out << where << ": " << a.GetChildCount() << " children vs " << b.Childs.size();
  // Counts are equal past this point, so every index below exists in both trees.
  if (!out.str().empty()) return out.str();
  for (int i = 0; i < a.GetPropCount(); ++i) {
    const TXMLProperty& p = *a.GetProps(i);
    const RefProp& q = b.Props[static_cast<std::size_t>(i)];
    // The type is compared too, though the message shows only names and values.
    if (p.Name() != q.Name || p.Value() != q.Value || static_cast<int>(p.PropType()) != q.Type) {
      out << where << ": prop " << i << " '" << p.Name() << "'='" << p.Value() << "' vs '" << q.Name << "'='"
          << q.Value << "'";
      return out.str();
    }
  }
  for (int i = 0; i < a.GetChildCount(); ++i) {
    const TXMLObject& c = *a.GetChilds(i);
    const RefNode& d = *b.Childs[static_cast<std::size_t>(i)];
    // Under "/" the second child's path is "/1/".
    const std::string at = where + std::to_string(i) + "/";
    // Each side is checked on whether the child points back to its own parent.
    if ((c.Parent == &a) != (d.Parent == &b)) return at + ": parent link differs";
    std::string diff = CompareNodes(c, d, at);
    if (!diff.empty()) return diff;
  }
  return {};
}

// CR and LF are shown as \r and \n so mismatched layouts print readably.
std::string Show(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

}  // namespace

// Returns the 1-based start of the first match outside double quotes, or 0. Quote state starts
// fresh at the search start, so quotes before first are not counted.
Pos RefFindString(std::string_view pattern, std::string_view text, Pos first, Pos last) {
  const auto n = static_cast<Pos>(text.size());
  const auto m = static_cast<Pos>(pattern.size());
  // An empty pattern, empty text, or a pattern longer than the text finds nothing.
  if (m == 0 || n == 0 || m > n) return 0;
  Pos p = first;
  if (p < 1) {
    // Candidates before the text neither flip nor match; the first one is examined regardless.
    if (last - m + 1 < 1) return 0;
    p = 1;
  }
  bool inside = false;
  // The do-while tests the first candidate even when it leaves too little room before last, so
  // that match may run past last; later candidates must fit before last.
  do {
    if (p > n) break;
    // The toggle comes before the match test, so a candidate on an opening quote already counts as
    // inside.
    if (At(text, p) == '"') inside = !inside;
    if (!inside) {
      bool match = true;
      for (Pos k = 0; k < m && match; ++k)
        match = At(text, p + k) == static_cast<unsigned char>(pattern[k]);
      if (match) return p;
    }
    ++p;
  } while (p <= last - m + 1);
  return 0;
}

// The name is everything before the first unquoted '=', untrimmed. Without '=' nothing is added;
// x=1 gives name x and an empty value.
void RefExtractProperty(RefNode& e, std::string_view text, Pos first, Pos last) {
  first = std::max<Pos>(first, 1);
  last = std::min<Pos>(last, static_cast<Pos>(text.size()));
  if (last < first) return;
  const Pos eq = RefFindString("=", text, first, last);
  if (eq == 0) return;
  RefProp prop;
  prop.Name = Sub(text, first, eq - 1);
  // A value is read only when a quote directly follows '='.
  if (eq + 1 <= last && At(text, eq + 1) == '"') {
    Pos i = eq + 2;
    while (i <= last) {
      if (At(text, i) == '"') {
        // A doubled quote inside the value stands for one quote; a single quote ends the value,
        // and so does reaching last.
        if (i + 1 <= last && At(text, i + 1) == '"') {
          prop.Value += '"';
          i += 2;
          continue;
        }
        break;
      }
      prop.Value += static_cast<char>(At(text, i));
      ++i;
    }
  }
  // Added even with an empty value; Type stays 0.
  e.Props.push_back(prop);
}

// Splits the range at unquoted spaces, so spaces inside a quoted value do not split. Extra spaces
// give pieces without '=' that add nothing.
void RefReadProperties(RefNode& e, std::string_view text, Pos first, Pos last) {
  first = std::max<Pos>(first, 1);
  last = std::min<Pos>(last, static_cast<Pos>(text.size()));
  Pos s = first;
  while (s <= last) {
    const Pos space = RefFindString(" ", text, s, last);
    // Each piece ends before its space, the final one at last.
    RefExtractProperty(e, text, s, space ? space - 1 : last);
    if (space == 0) break;
    s = space + 1;
  }
}

// The root is stored so handler calls can give their sender's path from it.
void RefParse(RefNode& root, std::string_view text, Pos first, Pos last, RefContext& context) {
  context.Root = &root;
  first = std::max<Pos>(first, 1);
  last = std::min<Pos>(last, static_cast<Pos>(text.size()));
  Parse(root, text, first, last, context, 0);
}

// Type 0 uses LF and no indent; other types use CRLF and one space per level. Type 2 writes "name
// = value" lines without tags or attributes. Children and Type 1 properties make an element
// complex; those properties are written after the children as child tags.
std::string RefAsString(const RefNode& e, int level, int type) {
  const std::string nl = type == 0 ? "\n" : "\r\n";
  // Level 0 or below never indents.
  const auto indent = [&](int n) { return type == 0 || n <= 0 ? std::string() : std::string(n, ' '); };
  bool complex = !e.Childs.empty();
  bool attributes = false;
  for (const RefProp& p : e.Props) {
    complex = complex || p.Type == 1;
    attributes = attributes || p.Type == 0;
  }
  std::string out;
  if (complex || !e.Value.empty()) {
    if (type == 2) {
      // List lines keep the name's case.
      out = indent(level) + e.Name + " = " + e.Value;
    } else {
      out = indent(level) + "<" + Upper(e.Name) + (attributes ? " " + Attributes(e) : "") + ">" + e.Value;
    }
    if (complex) {
      out += nl;
      for (const auto& c : e.Childs)
        out += RefAsString(*c, level + 1, type) + nl;
      for (const RefProp& p : e.Props) {
        if (p.Type != 1) continue;
        // An empty Type 1 property is written as a self-closing tag.
        if (p.Value.empty()) {
          out += indent(level + 1) + "<" + Upper(p.Name) + "/" + ">" + nl;
        } else {
          out +=
              indent(level + 1) + "<" + Upper(p.Name) + ">" + p.Value + "<" + "/" + Upper(p.Name) + ">" + nl;
        }
      }
      out += indent(level);
    }
    // The list layout has no closing tags.
    if (type != 2) out += "<" + std::string("/") + Upper(e.Name) + ">";
    return out;
  }
  if (type == 2) return {};
  // There is a space before "/>" only with attributes: `<RWY LEN="100" />` but `<RWY/>`.
  if (attributes) return indent(level) + "<" + Upper(e.Name) + " " + Attributes(e) + " " + "/" + ">";
  return indent(level) + "<" + Upper(e.Name) + "/" + ">";
}

// Stages run in order: tree, factory count, handler calls, then the three layouts; the first
// difference is returned with its stage name.
std::string CompareParse(std::string_view text, const DiffOptions& options) {
  long creations = 0;
  std::unique_ptr<TXMLObject> root =
      options.Derived ? std::make_unique<TCountingXMLObject>(&creations) : std::make_unique<TXMLObject>();
  std::vector<RefSpecialCall> calls;
  if (options.Handler) {
    const TXMLObject* top = root.get();
    // Records the sender's path from the root, the tag's name and properties. TagLinked holds only
    // if the tag's Parent is the sender and the tag carries a handler.
    root->OnSpecialTag = [&calls, top](TXMLObject& sender, TXMLObject& tag) {
      RefSpecialCall call{PathOf(&sender, top), std::string(tag.Name), {}, tag.Parent == &sender && tag.OnSpecialTag};
      for (int i = 0; i < tag.GetPropCount(); ++i) {
        const TXMLProperty& p = *tag.GetProps(i);
        call.Props.push_back({std::string(p.Name()), std::string(p.Value()), p.PropType()});
      }
      calls.push_back(call);
    };
  }
  RefNode ref;
  // The reference children inherit this flag, so the handler field compares equal in CompareNodes.
  ref.Handler = options.Handler;
  // Both trees get the same child and value before parsing, so they are compared on what parsing
  // keeps of existing contents.
  if (options.Preload) {
    root->ChildAdd("pre", "loaded");
    root->SetValue("old");
    auto child = std::make_unique<RefNode>();
    child->Name = "pre";
    child->Value = "loaded";
    ref.Childs.push_back(std::move(child));
    ref.Value = "old";
  }
  // Last -1 means the whole text.
  const Pos last = options.Last < 0 ? static_cast<Pos>(text.size()) : options.Last;
  root->XMLParse(text, options.First, last);
  RefContext context;
  RefParse(ref, text, options.First, last, context);

  std::string diff = CompareNodes(*root, ref, "/");
  if (!diff.empty()) return "tree " + diff;
  // The factory count is compared only when the counting class is used.
  if (options.Derived && creations != context.Creations) {
    return "factory calls " + std::to_string(creations) + " vs " + std::to_string(context.Creations);
  }
  if (calls.size() != context.Calls.size()) {
    return "handler calls " + std::to_string(calls.size()) + " vs " + std::to_string(context.Calls.size());
  }
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const RefSpecialCall& a = calls[i];
    const RefSpecialCall& b = context.Calls[i];
    // TagLinked must hold on the fast side; property types are not compared here.
    bool same =
        a.SenderPath == b.SenderPath && a.Name == b.Name && a.TagLinked && a.Props.size() == b.Props.size();
    for (std::size_t k = 0; same && k < a.Props.size(); ++k) {
      same = a.Props[k].Name == b.Props[k].Name && a.Props[k].Value == b.Props[k].Value;
    }
    if (!same) {
      return "handler call " + std::to_string(i) + ": " + Describe(a.SenderPath) + a.Name + " vs " +
             Describe(b.SenderPath) + b.Name;
    }
  }
  // All three layouts are compared from level 0.
  for (int type = 0; type < 3; ++type) {
    const std::string a = root->AsString(0, static_cast<TXMLOutputType>(type));
    const std::string b = RefAsString(ref, 0, type);
    if (a != b) return "writer layout " + std::to_string(type) + ":\n" + Show(a) + "\nvs\n" + Show(b);
  }
  return {};
}

// Both searches get the same arguments; the message gives both results.
std::string CompareFindString(std::string_view pattern, std::string_view text, Pos first, Pos last) {
  const Pos a = FindString(pattern, text, first, last);
  const Pos b = RefFindString(pattern, text, first, last);
  if (a == b) return {};
  return "FindString('" + std::string(pattern) + "', " + std::to_string(first) + ", " + std::to_string(last) +
         ") = " + std::to_string(a) + " vs " + std::to_string(b);
}

// Whole nodes are compared, so name, value, error fields and children must agree too, not just the
// properties.
std::string CompareReadProperties(std::string_view text, Pos first, Pos last) {
  TXMLObject a;
  a.XMLReadProperties(text, first, last);
  RefNode b;
  RefReadProperties(b, text, first, last);
  return CompareNodes(a, b, "properties ");
}

// The document node has an empty name, so its dump starts with "{".
std::string Dump(const TXMLObject& e) {
  std::string out(e.Name);
  if (e.GetPropCount() > 0) {
    out += "(";
    for (int i = 0; i < e.GetPropCount(); ++i) {
      const TXMLProperty& p = *e.GetProps(i);
      // Properties of type prAttr are marked with '@'.
      out += (i ? " " : "") + std::string(p.PropType() == prAttr ? "@" : "");
      out.append(p.Name()).append("=\"").append(p.Value()).append("\"");
    }
    out += ")";
  }
  // Values are shown unescaped: a value say "hi" appears as ="say "hi"".
  if (!e.GetValue().empty()) out += "=\"" + e.GetValue() + "\"";
  if (e.GetChildCount() > 0) {
    out += "{";
    for (int i = 0; i < e.GetChildCount(); ++i)
      out += (i ? " " : "") + Dump(*e.GetChilds(i));
    out += "}";
  }
  return out;
}

}  // namespace corvandel::xmlref
