#pragma once

// A deliberately plain second reader: it follows the parsing procedure step by step (each element
// searches its end tag with the quote-aware search, then its content is parsed recursively inside
// that stretch) on a tree of its own. Tests and the fuzz target compare the fast reader with it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xml/TXMLObject.h"

namespace corvandel::xmlref {

using Pos = std::int64_t;

struct RefProp {
  std::string Name;
  std::string Value;
  int Type = 0;
};

struct RefNode {
  std::string Name;
  std::string Value;
  std::vector<RefProp> Props;
  std::vector<std::unique_ptr<RefNode>> Childs;
  RefNode* Parent = nullptr;
  bool Handler = false;
  int ErrorCode = 0;
  Pos ErrorPos = 0;
};

// One call of the special-tag handler: where it stood (child indexes from the root), the tag.
struct RefSpecialCall {
  std::vector<std::size_t> SenderPath;
  std::string Name;
  std::vector<RefProp> Props;
  bool TagLinked = true;  // the tag's Parent was the sender and it carried the handler
};

struct RefContext {
  const RefNode* Root = nullptr;
  std::vector<RefSpecialCall> Calls;
  long Creations = 0;
};

Pos RefFindString(std::string_view pattern, std::string_view text, Pos first, Pos last);
void RefExtractProperty(RefNode& e, std::string_view text, Pos first, Pos last);
void RefReadProperties(RefNode& e, std::string_view text, Pos first, Pos last);
// Positions are clamped to the text as the fast reader does.
void RefParse(RefNode& root, std::string_view text, Pos first, Pos last, RefContext& context);
std::string RefAsString(const RefNode& e, int level, int type);

// An element class whose factory counts its calls, to check that the parser builds through it.
class TCountingXMLObject : public TXMLObject {
 public:
  explicit TCountingXMLObject(long* counter, std::string_view name = {})
      : TXMLObject(name), Counter(counter) {}
  std::unique_ptr<TXMLObject> CreateNewTag(std::string_view name) override {
    ++*Counter;
    return std::make_unique<TCountingXMLObject>(Counter, name);
  }

 private:
  long* Counter;
};

struct DiffOptions {
  bool Handler = false;  // set a special-tag handler on the root
  bool Derived = false;  // parse into TCountingXMLObject
  bool Preload = false;  // the root already has a child and a value (as with a second LoadFromStream)
  Pos First = 1;
  Pos Last = -1;  // -1: the text's length
};

// Parses text with both readers and compares trees, error fields, handler calls, factory calls and
// the writer's output in all three layouts. Empty when they agree, else the first difference.
std::string CompareParse(std::string_view text, const DiffOptions& options);
// Compares FindString and XMLReadProperties with their plain counterparts.
std::string CompareFindString(std::string_view pattern, std::string_view text, Pos first, Pos last);
std::string CompareReadProperties(std::string_view text, Pos first, Pos last);

// A one-line picture of a tree for test tables: name(prop="v" @attr="v")="value"{child child}.
std::string Dump(const TXMLObject& e);

}  // namespace corvandel::xmlref
