// Whether a model file sits in the layer folder its layer word implies, as
// one unbroken run of directories, and where it should move otherwise.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vantrel::rules {

// The message and remediation of a broken or missing layer folder, or
// nothing when the path keeps it contiguous.
std::optional<std::pair<std::string, std::string>> check_layer_folder_contiguity(std::string_view model_name,
                                                                                 std::string_view path,
                                                                                 std::string_view layer);

}  // namespace vantrel::rules
