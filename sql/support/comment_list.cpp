#include "sql/support/comment_list.h"

namespace vantrel {

// Shared by every empty list; no one changes it.
const std::vector<std::string> CommentList::kEmpty;

}  // namespace vantrel
