/*
 * Returns the path in VANTREL_CORPUS_DIR, which the build must define.
 */
#include "tools/dev/corpus_location.h"

namespace vantrel_corpus {

std::filesystem::path corpus_dir() { return VANTREL_CORPUS_DIR; }

}  // namespace vantrel_corpus
