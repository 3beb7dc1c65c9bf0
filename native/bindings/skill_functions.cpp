#include "native/bindings/skill_functions.h"

#include <optional>
#include <string>
#include <string_view>

#include "native/bindings/call.h"
#include "native/bindings/convert.h"
#include "policy/lifecycle/skills.h"
#include "sql/support/utf8.h"

namespace vantrel::py {

namespace {

// The tool's skill files are owned by it and written by its rules producer.
constexpr std::string_view kSkillOwner = "vantrel";
constexpr std::string_view kSkillProducer = "vantrel-rules";

const FunctionDescription kRenderOwnedSkill{"render_owned_skill", {"content", "input_fingerprint"}};
const FunctionDescription kSkillFreshness{"skill_freshness", {"content", "input_fingerprint"}};

Outcome render_owned_skill_wrapper(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return text_call(
      kRenderOwnedSkill, args, nargs, kwnames,
      [](const std::string_view* t) -> Result<std::string, std::string> {
        auto rendered = policy::render_owned_skill_core(kSkillOwner, kSkillProducer, t[1], t[0]);
        if (!rendered.ok()) return make_err(rendered.error().to_string());
        if (!utf8::is_valid(*rendered)) return make_err(std::string("rendered skill is not valid UTF-8"));
        return std::move(rendered).value();
      },
      /*release_lock=*/false);
}

// No guard: the freshness check has no failure of its own to report.
Outcome skill_freshness_wrapper(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  PyObject* bound[2];
  if (!bind_arguments(kSkillFreshness, args, nargs, kwnames, bound)) return Outcome::python_error();
  std::optional<std::string_view> content;
  if (bound[0] != Py_None) {
    content = text_from_python(bound[0]);
    if (!content) {
      prefix_argument_error("content");
      return Outcome::python_error();
    }
  }
  std::optional<std::string_view> input_fingerprint = text_from_python(bound[1]);
  if (!input_fingerprint) {
    prefix_argument_error("input_fingerprint");
    return Outcome::python_error();
  }
  policy::SkillFreshness state =
      policy::skill_freshness_core(content, kSkillOwner, kSkillProducer, *input_fingerprint);
  std::string name = policy::skill_freshness_name(state);
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  PyObject* result = to_python(std::string_view(name));
  return result != nullptr ? Outcome::ok(result) : Outcome::python_error();
}

}  // namespace

PyObject* render_owned_skill_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return fastcall_entry<render_owned_skill_wrapper>(self, args, nargs, kwnames);
}

PyObject* skill_freshness_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return fastcall_entry<skill_freshness_wrapper>(self, args, nargs, kwnames);
}

}  // namespace vantrel::py
