/*
 * Looks for the directories a layer word implies as one unbroken run in the model's path. If the
 * run is missing or split, it builds a message and a suggested path that gathers the layer
 * directories in one place and keeps the others in order. The directory pieces are views into the
 * caller's path, and the returned texts are fresh strings.
 */
#include "native/services/rules/project/layer_folder.h"

#include <algorithm>
#include <vector>

#include "native/services/rules/project/texts.h"

namespace vantrel::rules {

namespace {

std::vector<std::string_view> expected_folders(std::string_view layer) {
  if (layer == "stg" || layer == "stg_v") return {"staging"};
  // int_v needs only the intermediate directory, so it may sit at any depth beneath it.
  if (layer == "int_v") return {"intermediate"};
  if (layer == "int_clean") return {"intermediate", "clean"};
  if (layer == "int_enriched") return {"intermediate", "enriched"};
  return {"mart"};
}

std::string join(const std::vector<std::string_view>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out.push_back('/');
    out += parts[i];
  }
  return out;
}

}  // namespace

std::optional<std::pair<std::string, std::string>> check_layer_folder_contiguity(std::string_view model_name,
                                                                                 std::string_view path,
                                                                                 std::string_view layer) {
  std::vector<std::string_view> parts = split_pieces(path, "/");
  // Relies on the split giving at least one piece; the last is the file name and takes no part in
  // the search.
  std::string_view file = parts.back();
  std::vector<std::string_view> dirs(parts.begin(), parts.end() - 1);
  std::vector<std::string_view> expected = expected_folders(layer);
  // The run may start at any directory, the first included.
  if (std::search(dirs.begin(), dirs.end(), expected.begin(), expected.end()) != dirs.end()) return std::nullopt;
  auto is_expected = [&](std::string_view d) {
    return std::find(expected.begin(), expected.end(), d) != expected.end();
  };
  // b is where the layer folder goes in the suggestion: at the first directory that belongs to it,
  // or after the last directory if none does.
  std::size_t b = dirs.size();
  if (parts.size() >= 2) {
    auto first = std::find_if(dirs.begin(), dirs.end(), is_expected);
    b = static_cast<std::size_t>(first - dirs.begin());
  }
  std::vector<std::string_view> suggested(dirs.begin(), dirs.begin() + static_cast<std::ptrdiff_t>(b));
  suggested.insert(suggested.end(), expected.begin(), expected.end());
  // Stray layer directories after b are dropped because the full run was just inserted. For
  // int_clean, models/intermediate/sales/clean/x.sql gives b = 1 and becomes
  // models/intermediate/clean/sales/x.sql.
  for (std::size_t i = b; i < dirs.size(); ++i)
    if (!is_expected(dirs[i])) suggested.push_back(dirs[i]);
  suggested.push_back(file);
  std::string layer_text = join(expected);
  std::string message = std::string(layer) + " model " + std::string(model_name) + " must keep layer folder " +
                        layer_text + " contiguous";
  std::string remediation = "Move the model to " + join(suggested) + "; preserve subject folders outside " +
                            layer_text +
                            ". Use rules.layout with VNTRPROJECT201-204 to enforce domain and subdomain ordering.";
  return std::make_pair(std::move(message), std::move(remediation));
}

}  // namespace vantrel::rules
