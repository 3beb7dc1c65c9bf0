// Reads slot_templates.txt (the reference list of child slots per kind) and
// expands a kind's slots into the templates that a walk of a fully filled node
// must produce: every optional present, every list of length one, and for each
// choice record the alternative that a fill plan names.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace varilex::testing_slots {

struct OracleEntry {
  bool pass_through = false;
  std::string choice_payload;           // `Kind = @Record`
  std::vector<std::string> templates;   // raw templates, `?` marks included
};

class SlotOracle {
 public:
  // Loads the file; an unreadable or malformed file gives an error text.
  static std::optional<SlotOracle> load(const std::string& path, std::string& error);

  const std::map<std::string, OracleEntry>& kinds() const { return kinds_; }
  bool has_kind(const std::string& k) const { return kinds_.count(k) != 0; }
  bool is_choice(const std::string& record) const;
  // Alternatives of a choice record that have slots, in file order.
  std::vector<std::string> alternatives_with_slots(const std::string& record) const;
  // Every alternative named in the file ("*" excluded), in file order.
  std::vector<std::string> alternatives(const std::string& record) const;
  // The choice records reached from a kind's slots (transitively).
  std::vector<std::string> choices_reached(const std::string& kind) const;

  // Templates of a fully filled node of `kind` with `?` marks removed, in walk
  // order. `plan` names the alternative of each choice record; a choice record
  // met inside itself takes an alternative without slots. A pass-through kind
  // yields one empty template. Empty optional when the plan or the file lacks
  // something; `error` then says what.
  // With `minimal`, the templates of a node whose optionals are all absent
  // and lists all empty: only slots that are always present.
  std::optional<std::vector<std::string>> expand_kind(const std::string& kind,
                                                      const std::map<std::string, std::string>& plan,
                                                      std::string& error, bool minimal = false) const;

 private:
  bool expand_record(const std::string& name, const std::string& prefix,
                     const std::map<std::string, std::string>& plan, std::vector<std::string>& stack,
                     std::vector<std::string>& out, std::string& error) const;
  bool expand_list(const std::vector<std::string>& templates, const std::string& prefix,
                   const std::map<std::string, std::string>& plan, std::vector<std::string>& stack,
                   std::vector<std::string>& out, std::string& error) const;

  bool minimal_ = false;  // set for the duration of one minimal expansion
  std::map<std::string, OracleEntry> kinds_;
  std::vector<std::string> kind_order_;
  std::map<std::string, std::vector<std::string>> records_;                    // @Record
  std::map<std::string, std::vector<std::pair<std::string, std::vector<std::string>>>> choices_;  // @Record|Alt
};

}  // namespace varilex::testing_slots
