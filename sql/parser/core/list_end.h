// Errors a reader made at the end of its token list. Over a text read a piece
// at a time (parse_sql_each_in_pieces) the list's end may not be the text's:
// a statement that made such an error, even one a fallback swallowed, is read
// again over more of the text.
#pragma once

namespace varilex {

// Counted per thread, where the parsers run one at a time.
void note_list_end_error();
void forget_list_end_errors();
bool list_end_error_made();

}  // namespace varilex
