/*
 * Binds the policy package's two skill functions to one fixed owner and producer and reduces their
 * results to plain strings.
 */
#include "native/bindings/skill_functions.h"

#include "policy/lifecycle/skills.h"
#include "sql/support/utf8.h"

namespace vantrel::py {

namespace {

// The tool's skill files are owned by it and written by its rules producer.
constexpr std::string_view kSkillOwner = "vantrel";
constexpr std::string_view kSkillProducer = "vantrel-rules";

}  // namespace

Result<std::string, std::string> render_owned_skill_call(std::string_view content, std::string_view input_fingerprint) {
  // Content comes last here but first in skill_freshness_core; the arguments are all text, so a
  // swap could still compile.
  auto rendered = policy::render_owned_skill_core(kSkillOwner, kSkillProducer, input_fingerprint, content);
  if (!rendered.ok()) return make_err(rendered.error().to_string());
  if (!utf8::is_valid(*rendered)) return make_err(std::string("rendered skill is not valid UTF-8"));
  return std::move(rendered).value();
}

std::string skill_freshness_call(std::optional<std::string_view> content, std::string_view input_fingerprint) {
  policy::SkillFreshness state = policy::skill_freshness_core(content, kSkillOwner, kSkillProducer, input_fingerprint);
  std::string name = policy::skill_freshness_name(state);
  // Changes ASCII letters only, independent of the locale: 'F' becomes 'f', while '_' stays.
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return name;
}

}  // namespace vantrel::py
